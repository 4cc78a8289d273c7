/*
 * Sends and receives named notifications as D-Bus signals, over two separate connections. Posting
 * builds the message with libdbus and writes it out on the caller's thread, under the poster's
 * mutex. Receiving goes through QtDBus: the first addObserver starts a thread and makes one
 * subscription for all names, and deliver then decodes each signal and picks the matching
 * observers. The observer list is shared between callers and the receiving thread and is guarded
 * by its own mutex, which is released before handlers run. Because of the two connections, deliver
 * compares a sender with both bus names to tell whether this process posted it.
 */
#include "platform/foundation/DistributedNotificationCenter.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QObject>
#include <QThread>

#include <dbus/dbus.h>

#include <memory>
#include <mutex>
#include <vector>

namespace platform::foundation {

namespace {

const char* const kPath = "/org/velm4/DistributedNotificationCenter";
const char* const kInterface = "org.velm4.DistributedNotificationCenter";
const char* const kMember = "Notification";

// Posting goes through a bus connection of its own (libdbus, no event loop):
// QtDBus hands every message to its connection thread, which costs many times
// what the message does, and a publisher posts up to 188 of them per tick.
class Poster {
public:
    // Sends one notification; false when there is no connection or it failed.
    bool send(const std::string& name, const std::string& object, const DistributedNotificationCenter::UserInfo& info)
    {
        // Held from connecting to flushing, so concurrent posts go out one after another and none
        // sees connection_ while it is being replaced.
        std::lock_guard lock(mutex_);
        if (!connect())
            return false;
        DBusMessage* m = dbus_message_new_signal(kPath, kInterface, kMember);
        if (!m)
            return false;
        DBusMessageIter args, dict, entry, variant;
        dbus_message_iter_init_append(m, &args);
        // The container signature "{sv}" is that of one array element; together with the two
        // strings the body becomes ssa{sv}, the form deliver() insists on.
        bool ok = appendString(&args, name) && appendString(&args, object) &&
                  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
        for (const auto& [key, value] : info) {
            if (!ok)
                break;
            // A null d means that the value is a text. It decides both the variant's signature and
            // what is appended, and the two must agree: 0.5 goes out as "d" with a double, "on" as
            // "s" with a string.
            const double* d = std::get_if<double>(&value);
            ok = dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
                 appendString(&entry, key) &&
                 dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, d ? "d" : "s", &variant) &&
                 (d ? dbus_message_iter_append_basic(&variant, DBUS_TYPE_DOUBLE, d)
                    : appendString(&variant, std::get<std::string>(value))) &&
                 dbus_message_iter_close_container(&entry, &variant) && dbus_message_iter_close_container(&dict, &entry);
        }
        // Sending only queues the message and takes a reference of its own, so ours can be dropped
        // right after.
        ok = ok && dbus_message_iter_close_container(&args, &dict) && dbus_connection_send(connection_, m, nullptr);
        dbus_message_unref(m);
        if (ok)
            dbus_connection_flush(connection_);
        return ok;
    }
    // Empty until the first post has connected. The lock makes a reader wait for a post in
    // progress, and connect() sets the name before anything is sent, so a signal of ours cannot
    // arrive ahead of it.
    std::string uniqueName()
    {
        std::lock_guard lock(mutex_);
        return name_;
    }

private:
    // Called with mutex_ held. Reuses a live connection and replaces one that was lost, so posting
    // recovers by itself with the next send.
    bool connect()
    {
        if (connection_ && dbus_connection_get_is_connected(connection_))
            return true;
        if (connection_) {
            // A private connection may be released without closing it only once it is
            // disconnected, which the check above has established.
            dbus_connection_unref(connection_);
            connection_ = nullptr;
        }
        // Only where QtDBus found the bus, so libdbus never starts one of its own.
        if (!QDBusConnection::sessionBus().isConnected())
            return false;
        DBusError error;
        dbus_error_init(&error);
        connection_ = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
        dbus_error_free(&error);
        if (!connection_)
            return false;
        // By default libdbus ends the whole process when a bus connection of this kind is lost.
        dbus_connection_set_exit_on_disconnect(connection_, false);
        const char* unique = dbus_bus_get_unique_name(connection_);
        name_ = unique ? unique : "";
        return true;
    }
    // libdbus refuses text that is not UTF-8: such bytes become U+FFFD.
    static bool appendString(DBusMessageIter* it, const std::string& s)
    {
        // Going through c_str() cuts the text at its first NUL, which a D-Bus string cannot hold:
        // "ab\0cd" is sent as "ab".
        std::string text = s.c_str();
        if (!dbus_validate_utf8(text.c_str(), nullptr))
            text = QString::fromUtf8(text.c_str()).toStdString();
        // For strings libdbus wants the address of the pointer, not the pointer; it copies the
        // text, so the local may go away afterwards.
        const char* p = text.c_str();
        return dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &p);
    }

    std::mutex mutex_;
    DBusConnection* connection_ = nullptr;
    std::string name_;
};

Poster& poster()
{
    static Poster* p = new Poster;  // never destroyed, like the centre
    return *p;
}

// The a{sv} user info, entry by entry, so the order is kept.
DistributedNotificationCenter::UserInfo readUserInfo(const QDBusArgument& arg)
{
    DistributedNotificationCenter::UserInfo info;
    arg.beginMap();
    while (!arg.atEnd()) {
        QString key;
        QDBusVariant value;
        arg.beginMapEntry();
        arg >> key >> value;
        arg.endMapEntry();
        const QVariant v = value.variant();
        // Other programs may send integers, so these number types all become double; 64-bit values
        // beyond 2^53 can lose their last digits. Entries of other types, such as booleans or
        // arrays, are left out without failing the rest.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || v.typeId() == QMetaType::Int ||
            v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::ULongLong)
            info.emplace_back(key.toStdString(), v.toDouble());
        else if (v.typeId() == QMetaType::QString)
            info.emplace_back(key.toStdString(), v.toString().toStdString());
    }
    arg.endMap();
    return info;
}

} // namespace

// Lives on the receiving thread; QtDBus delivers the signal there.
class DistributedReceiver : public QObject {
    Q_OBJECT
public:
    // Set before the receiving thread starts and not changed afterwards, so handle() reads it
    // without a lock.
    std::function<void(const QDBusMessage&)> onMessage;
public slots:
    void handle(const QDBusMessage& message)
    {
        if (onMessage)
            onMessage(message);
    }
};

struct DistributedNotificationCenter::Private {
    struct Observer {
        int token;
        std::string name;
        std::string object;
        // Only compared in removeObservers, not dereferenced here.
        const void* owner;
        bool onlyOwn;
        // Shared so that deliver() can keep a handler alive while calling it, even if its observer
        // is removed meanwhile.
        std::shared_ptr<Handler> handler;
    };
    std::mutex mutex;
    std::vector<Observer> observers;
    // Starts at 1 because addObserver returns 0 for failure.
    int nextToken = 1;
    QThread* thread = nullptr;
    DistributedReceiver* receiver = nullptr;
    bool subscribed = false;

    void deliver(const QDBusMessage& message)
    {
        // Anything else on the interface (another body) is not a notification.
        if (message.signature() != QLatin1String("ssa{sv}"))
            return;
        const QList<QVariant> args = message.arguments();
        Notification n;
        n.name = args.at(0).toString().toStdString();
        n.object = args.at(1).toString().toStdString();
        n.userInfo = readUserInfo(args.at(2).value<QDBusArgument>());
        n.sender = message.service().toStdString();
        // Ours when it came from either of this process's bus connections.
        const QString own = QDBusConnection::sessionBus().baseService();
        const std::string posted = poster().uniqueName();
        // The empty checks matter: without a bus name on either side, two empty strings would
        // otherwise count as a match.
        n.fromThisProcess = (!own.isEmpty() && message.service() == own) || (!posted.empty() && n.sender == posted);

        std::vector<std::shared_ptr<Handler>> targets;
        {
            std::lock_guard lock(mutex);
            // An observer of "tick" with an empty object gets "tick" for object "A"; one
            // registered for object "B" does not. Names must match exactly.
            for (const auto& o : observers)
                if (o.name == n.name && (o.object.empty() || o.object == n.object) && (!o.onlyOwn || n.fromThisProcess))
                    targets.push_back(o.handler);
        }
        // Called without the lock, so a handler may add or remove observers; the mutex is not
        // recursive and would block. Removal therefore does not wait for a delivery under way, and
        // a handler already picked can still run once afterwards.
        for (const auto& h : targets)
            (*h)(n);
    }
};

const DistributedNotificationCenter::Value* DistributedNotificationCenter::Notification::find(const std::string& key) const
{
    // With duplicate keys the first entry wins. The pointer leads into userInfo and is valid only
    // as long as that stays unchanged.
    for (const auto& [k, v] : userInfo)
        if (k == key)
            return &v;
    return nullptr;
}

std::string DistributedNotificationCenter::Notification::text(const std::string& key) const
{
    const Value* v = find(key);
    return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : std::string();
}

DistributedNotificationCenter& DistributedNotificationCenter::defaultCenter()
{
    // Never destroyed: the receiving thread may outlive static destruction.
    static DistributedNotificationCenter* center = new DistributedNotificationCenter;
    return *center;
}

DistributedNotificationCenter::DistributedNotificationCenter() : d_(new Private) {}

DistributedNotificationCenter::~DistributedNotificationCenter() { delete d_; }

bool DistributedNotificationCenter::isConnected() const { return QDBusConnection::sessionBus().isConnected(); }

std::string DistributedNotificationCenter::uniqueName() const
{
    // This is the name of the QtDBus connection. Notifications sent by postNotification carry the
    // posting connection's name as sender, so use fromThisProcess rather than comparing with this.
    return QDBusConnection::sessionBus().baseService().toStdString();
}

bool DistributedNotificationCenter::postNotification(const std::string& name, const std::string& object,
                                                     const UserInfo& userInfo)
{
    return poster().send(name, object, userInfo);
}

int DistributedNotificationCenter::addObserver(const std::string& name, const std::string& object, Handler handler,
                                               bool onlyFromThisProcess, const void* owner)
{
    if (!handler || !QCoreApplication::instance())
        return 0;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 0;
    // Held through the subscription too, so two first callers cannot both set it up, and a signal
    // that arrives at once waits in deliver() until the new observer is listed.
    std::lock_guard lock(d_->mutex);
    if (!d_->subscribed) {
        d_->thread = new QThread;
        d_->thread->setObjectName(QStringLiteral("DistributedNotificationCenter"));
        d_->receiver = new DistributedReceiver;
        Private* d = d_;
        d_->receiver->onMessage = [d](const QDBusMessage& m) { d->deliver(m); };
        // QtDBus calls the slot on the thread the receiver belongs to, which is what puts handlers
        // on this thread.
        d_->receiver->moveToThread(d_->thread);
        d_->thread->start();
        // The empty service name accepts signals from any sender. No notification name is given to
        // the bus either; deliver() sorts by name, so later observers need no further
        // subscription.
        if (!bus.connect(QString(), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                         QString::fromLatin1(kMember), d_->receiver, SLOT(handle(QDBusMessage))))
            return 0;
        d_->subscribed = true;
    }
    const int token = d_->nextToken++;
    d_->observers.push_back({token, name, object, owner, onlyFromThisProcess, std::make_shared<Handler>(std::move(handler))});
    return token;
}

void DistributedNotificationCenter::removeObserver(int token)
{
    std::lock_guard lock(d_->mutex);
    // An unknown token, 0 included, removes nothing. The thread and the bus subscription remain
    // even when the list becomes empty.
    std::erase_if(d_->observers, [token](const Private::Observer& o) { return o.token == token; });
}

void DistributedNotificationCenter::removeObservers(const void* owner, const std::string& name, const std::string& object)
{
    std::lock_guard lock(d_->mutex);
    std::erase_if(d_->observers, [&](const Private::Observer& o) {
        // With a name given the object must match exactly: an empty object removes only
        // subscriptions made for any object, not those for a particular one. A null owner matches
        // the observers that were added without one.
        return o.owner == owner && (name.empty() || (o.name == name && o.object == object));
    });
}

} // namespace platform::foundation

#include "DistributedNotificationCenter.moc"
