/*
 * Passes a symbol and its level on to SendNotification unchanged, through one instance that is
 * never deleted.
 */
#include "studio/outputs/NQvelm.h"

#include "studio/outputs/VelmNotification.h"

namespace studio {

NQvelm& NQvelm::sharedNQvelm()
{
    static NQvelm* shared = new NQvelm;  // lives for the process
    return *shared;
}

void NQvelm::sendNotificationX(const std::string& symbol, double level) { SendNotification(symbol, level); }

} // namespace studio
