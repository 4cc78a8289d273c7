// In-process named notifications. They carry no values (the values travel in
// shared variables) and are delivered synchronously on the posting thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::foundation {

class NotificationCenter {
public:
    using Handler = std::function<void()>;

    static NotificationCenter& defaultCenter();

    // Returns a token for removeObserver. `owner` groups observers so an
    // object can drop all of its own at once. With a `sender` the observer
    // hears only that sender's posts.
    int addObserver(const std::string& name, Handler handler, const void* owner = nullptr,
                    const void* sender = nullptr);
    void removeObserver(int token);
    void removeObserversOf(const void* owner);

    // Calls every observer of `name` in the order they were added, save those
    // waiting for another sender. An observer may add or remove observers
    // (also itself) while being called.
    void postNotificationName(const std::string& name, const void* sender = nullptr);

    // Number of observers of `name` (for tests and diagnostics).
    int observerCount(const std::string& name) const;

private:
    struct Entry {
        int token;
        std::string name;
        const void* owner;
        const void* sender;
        std::shared_ptr<Handler> handler;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    int nextToken_ = 1;
};

} // namespace platform::foundation
