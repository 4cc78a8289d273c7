/*
 * Wraps the distributed notification centre for one notification name: posting, subscribing and
 * unsubscribing by symbol. Subscriptions made here lead to myCallback, which calls putToDataX only
 * for the reserved symbol sent by this process.
 */
#include "studio/outputs/VelmNotification.h"

#include "NQSerialFFT/NQInputStream.h"

namespace studio {

using platform::foundation::DistributedNotificationCenter;

namespace {

constexpr const char* kEverySymbol = "velm";

// Maps the reserved symbol to an empty filter and passes other symbols through unchanged. Adding
// and removing must both use this mapping, or a removal would ask for a different filter than the
// one subscribed.
std::string filterOf(const std::string& symbol) { return symbol == kEverySymbol ? std::string() : symbol; }

} // namespace

bool SendNotification(const std::string& symbol, double level)
{
    return DistributedNotificationCenter::defaultCenter().postNotification(
        kVelmLevelNotification, symbol, {{kVelmSymbolKey, symbol}, {kVelmLevelKey, level}});
}

void AddVelmNotificationObserver(const void* observer, const std::string& symbol)
{
    DistributedNotificationCenter::defaultCenter().addObserver(kVelmLevelNotification, filterOf(symbol), myCallback,
                                                               false, observer);
}

void AddVelmNotificationObserverX(const void* observer) { AddVelmNotificationObserver(observer, kEverySymbol); }

void RemoveVelmNotificationObserver(const void* observer, const std::string& symbol)
{
    DistributedNotificationCenter::defaultCenter().removeObservers(observer, kVelmLevelNotification,
                                                                   filterOf(symbol));
}

void RemoveObserverForAllVelm(const void* observer)
{
    // No name or symbol is given here, unlike the removal above, which is limited to one symbol of
    // the level notification.
    DistributedNotificationCenter::defaultCenter().removeObservers(observer);
}

void myCallback(const DistributedNotificationCenter::Notification& n)
{
    // Only this process may acknowledge device data: another program's
    // "velm" would make the reader drop samples.
    if (n.fromThisProcess && n.text(kVelmSymbolKey) == kEverySymbol)
        putToDataX();
}

} // namespace studio
