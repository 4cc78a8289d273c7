// Notifications between programs of one desktop session, carried on the D-Bus
// session bus: a named notification with a dictionary of strings.
//
// Observers are called on the center's own receiving thread. Each received
// notification says whether this process sent it (the D-Bus sender is this
// process's own bus connection), so an observer can refuse what other
// programs send.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace platform::foundation {

class DistributedNotificationCenter {
public:
    using UserInfo = std::map<std::string, std::string>;
    struct Notification {
        std::string name;
        UserInfo userInfo;
        std::string sender;       // unique bus name of the posting connection
        bool fromThisProcess = false;
    };
    using Handler = std::function<void(const Notification&)>;

    static DistributedNotificationCenter& defaultCenter();

    // False when there is no session bus.
    bool isConnected() const;
    // This process's unique name on the session bus ("" without a bus).
    std::string uniqueName() const;

    // Sends the notification to every observer of every program on the bus,
    // this one included. False when it could not be sent.
    bool postNotification(const std::string& name, const UserInfo& userInfo = {});

    // Subscribes to a notification name; with onlyFromThisProcess the handler
    // never sees what another program posted. Needs an application object
    // whose event loop runs on the main thread (QtDBus sets the bus up there)
    // and a session bus; returns a token for removeObserver, or 0 when it
    // could not subscribe.
    int addObserver(const std::string& name, Handler handler, bool onlyFromThisProcess = false);
    void removeObserver(int token);

    DistributedNotificationCenter(const DistributedNotificationCenter&) = delete;
    DistributedNotificationCenter& operator=(const DistributedNotificationCenter&) = delete;

private:
    DistributedNotificationCenter();
    ~DistributedNotificationCenter();
    struct Private;
    Private* d_;
};

} // namespace platform::foundation
