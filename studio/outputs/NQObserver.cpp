/*
 * Ties one process-wide listener, never deleted, to the level notification under the fixed name
 * "velm", whatever int the caller passes; a destroyed listener first withdraws itself.
 */
#include "studio/outputs/NQObserver.h"

#include "studio/outputs/VelmNotification.h"

namespace studio {

NQObserver& NQObserver::sharedNQObserver()
{
    static NQObserver* shared = new NQObserver;  // lives for the process
    return *shared;
}

void NQObserver::addVelm(int) { AddVelmNotificationObserver(this, "velm"); }

void NQObserver::removeVelm(int) { RemoveVelmNotificationObserver(this, "velm"); }

NQObserver::~NQObserver() { RemoveObserverForAllVelm(this); }

} // namespace studio
