// The level notification: one distributed notification, "Velm Level Changed
// Notification", whose object is a symbol ("peakLV", "BS3V0", ...) and whose
// user info holds "Velm Symbol" (the symbol) and "New Level" (a double), in
// that order. Other programs of the login subscribe to it; the analyzer's
// own subscribers react only to the reserved symbol "velm", which, sent by
// this process, drops the device data the reader has gathered and not yet
// decoded.
//
// Observers are opaque keys: nothing dereferences them.
#pragma once

#include "platform/foundation/DistributedNotificationCenter.h"

#include <string>

namespace studio {

// Posts one level. False when it could not be sent (no session bus).
bool SendNotification(const std::string& symbol, double level);
// Subscribes myCallback for the observer to that symbol; "velm" means every symbol.
void AddVelmNotificationObserver(const void* observer, const std::string& symbol);
// Subscribes myCallback for the observer to every symbol.
void AddVelmNotificationObserverX(const void* observer);
// Removes the observer's subscription to that symbol ("velm": the one to every symbol).
void RemoveVelmNotificationObserver(const void* observer, const std::string& symbol);
void RemoveObserverForAllVelm(const void* observer);
// The receive step: "velm" from this process drops the waiting batch; any
// other symbol, another program's "velm", or a notification without a
// symbol changes nothing.
void myCallback(const platform::foundation::DistributedNotificationCenter::Notification& n);

} // namespace studio
