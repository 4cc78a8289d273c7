/*
 * Keeps observers in one list under one mutex and calls them when a name is posted. Posting takes
 * a snapshot of the matching entries, then looks up each token again just before its call. Removal
 * by an earlier handler thus takes effect within the same post, while an observer added during it
 * waits for the next one.
 */
#include "NotificationCenter.h"

#include <algorithm>

namespace platform::foundation {

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: threads may post while the process exits.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

int NotificationCenter::addObserver(const std::string& name, Handler handler, const void* owner,
                                    const void* sender)
{
    std::lock_guard lock(mutex_);
    int token = nextToken_++;
    // The handler is shared so that a post still holds it when its entry is removed, even by the
    // handler itself while it runs.
    entries_.push_back({token, name, owner, sender, std::make_shared<Handler>(std::move(handler))});
    return token;
}

void NotificationCenter::removeObserver(int token)
{
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::removeObserversOf(const void* owner)
{
    // Null is what observers added without an owner carry, so going on would remove them all.
    if (!owner)
        return;
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [owner](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::postNotificationName(const std::string& name, const void* sender)
{
    // Copy the matching handlers so observers run without the lock held and
    // may change the observer list themselves.
    std::vector<std::pair<int, std::shared_ptr<Handler>>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const Entry& e : entries_)
            if (e.name == name && (!e.sender || e.sender == sender))
                targets.emplace_back(e.token, e.handler);
    }
    for (auto& [token, handler] : targets) {
        bool stillObserving;
        {
            std::lock_guard lock(mutex_);
            // The lock is taken afresh for each target and let go before the call, since a handler
            // may need the same mutex.
            stillObserving = std::any_of(entries_.begin(), entries_.end(),
                                         [t = token](const Entry& e) { return e.token == t; });
        }
        if (stillObserving)
            (*handler)();
    }
}

int NotificationCenter::observerCount(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    return int(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; }));
}

} // namespace platform::foundation
