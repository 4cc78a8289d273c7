// Notifications between programs of one desktop session, carried on the D-Bus
// session bus: a named notification with an object (a string) and a user-info
// dictionary of typed values. On the bus it is the signal
// org.velm4.DistributedNotificationCenter.Notification on the path
// /org/velm4/DistributedNotificationCenter with the body (s name, s object,
// a{sv} user info), the entries in the order they were inserted; a number is
// a D-Bus double, a text a string.
//
// Observers are called on the center's own receiving thread. Each received
// notification says whether this process sent it (the D-Bus sender is this
// process's own bus connection), so an observer can refuse what other
// programs send.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform::foundation {

class DistributedNotificationCenter {
public:
    using Value = std::variant<std::string, double>;
    // Entries in insertion order.
    using UserInfo = std::vector<std::pair<std::string, Value>>;
    struct Notification {
        std::string name;
        std::string object;
        UserInfo userInfo;
        std::string sender;       // unique bus name of the posting connection
        bool fromThisProcess = false;
        // The entry of that key; null when there is none.
        const Value* find(const std::string& key) const;
        // The entry of that key when it is a text; "" otherwise.
        std::string text(const std::string& key) const;
    };
    using Handler = std::function<void(const Notification&)>;

    static DistributedNotificationCenter& defaultCenter();

    // False when there is no session bus.
    bool isConnected() const;
    // This process's unique name on the session bus ("" without a bus).
    std::string uniqueName() const;

    // Sends the notification to every observer of every program on the bus,
    // this one included. False when it could not be sent.
    bool postNotification(const std::string& name, const std::string& object, const UserInfo& userInfo = {});

    // Subscribes to a notification name, for one object (an empty object: any
    // object); with onlyFromThisProcess the handler never sees what another
    // program posted. `owner` is a key for removeObservers. Needs an
    // application object whose event loop runs on the main thread (QtDBus
    // sets the bus up there) and a session bus; returns a token for
    // removeObserver, or 0 when it could not subscribe.
    int addObserver(const std::string& name, const std::string& object, Handler handler,
                    bool onlyFromThisProcess = false, const void* owner = nullptr);
    void removeObserver(int token);
    // Removes the owner's subscriptions to that name and object; every one of
    // the owner's when the name is empty.
    void removeObservers(const void* owner, const std::string& name = {}, const std::string& object = {});

    DistributedNotificationCenter(const DistributedNotificationCenter&) = delete;
    DistributedNotificationCenter& operator=(const DistributedNotificationCenter&) = delete;

private:
    DistributedNotificationCenter();
    ~DistributedNotificationCenter();
    struct Private;
    Private* d_;
};

} // namespace platform::foundation
