#include "platform/foundation/DistributedNotificationCenter.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMap>
#include <QObject>
#include <QThread>

#include <memory>
#include <mutex>
#include <vector>

namespace platform::foundation {

namespace {

const char* const kPath = "/org/velm4/DistributedNotificationCenter";
const char* const kInterface = "org.velm4.DistributedNotificationCenter";
const char* const kMember = "Notification";

using StringMap = QMap<QString, QString>;

void registerTypes()
{
    static std::once_flag once;
    std::call_once(once, [] { qDBusRegisterMetaType<StringMap>(); });
}

} // namespace

// Lives on the receiving thread; QtDBus delivers the signal there.
class DistributedReceiver : public QObject {
    Q_OBJECT
public:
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
        bool onlyOwn;
        std::shared_ptr<Handler> handler;
    };
    std::mutex mutex;
    std::vector<Observer> observers;
    int nextToken = 1;
    QThread* thread = nullptr;
    DistributedReceiver* receiver = nullptr;
    bool subscribed = false;

    void deliver(const QDBusMessage& message)
    {
        const QList<QVariant> args = message.arguments();
        if (args.size() < 1)
            return;
        Notification n;
        n.name = args.at(0).toString().toStdString();
        if (args.size() >= 2) {
            StringMap map;
            const QVariant& v = args.at(1);
            if (v.canConvert<QDBusArgument>()) {
                const QDBusArgument arg = v.value<QDBusArgument>();
                if (arg.currentSignature() == QLatin1String("a{ss}"))
                    arg >> map;
            }
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                n.userInfo[it.key().toStdString()] = it.value().toStdString();
        }
        n.sender = message.service().toStdString();
        const QString own = QDBusConnection::sessionBus().baseService();
        n.fromThisProcess = !own.isEmpty() && message.service() == own;

        std::vector<std::shared_ptr<Handler>> targets;
        {
            std::lock_guard lock(mutex);
            for (const auto& o : observers)
                if (o.name == n.name && (!o.onlyOwn || n.fromThisProcess))
                    targets.push_back(o.handler);
        }
        for (const auto& h : targets)
            (*h)(n);
    }
};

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
    return QDBusConnection::sessionBus().baseService().toStdString();
}

bool DistributedNotificationCenter::postNotification(const std::string& name, const UserInfo& userInfo)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    registerTypes();
    StringMap map;
    for (const auto& [key, value] : userInfo)
        map.insert(QString::fromStdString(key), QString::fromStdString(value));
    QDBusMessage message =
        QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kInterface), QString::fromLatin1(kMember));
    message << QString::fromStdString(name) << QVariant::fromValue(map);
    return bus.send(message);
}

int DistributedNotificationCenter::addObserver(const std::string& name, Handler handler, bool onlyFromThisProcess)
{
    if (!handler || !QCoreApplication::instance())
        return 0;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 0;
    registerTypes();
    std::lock_guard lock(d_->mutex);
    if (!d_->subscribed) {
        d_->thread = new QThread;
        d_->thread->setObjectName(QStringLiteral("DistributedNotificationCenter"));
        d_->receiver = new DistributedReceiver;
        Private* d = d_;
        d_->receiver->onMessage = [d](const QDBusMessage& m) { d->deliver(m); };
        d_->receiver->moveToThread(d_->thread);
        d_->thread->start();
        if (!bus.connect(QString(), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                         QString::fromLatin1(kMember), d_->receiver, SLOT(handle(QDBusMessage))))
            return 0;
        d_->subscribed = true;
    }
    const int token = d_->nextToken++;
    d_->observers.push_back({token, name, onlyFromThisProcess, std::make_shared<Handler>(std::move(handler))});
    return token;
}

void DistributedNotificationCenter::removeObserver(int token)
{
    std::lock_guard lock(d_->mutex);
    std::erase_if(d_->observers, [token](const Private::Observer& o) { return o.token == token; });
}

} // namespace platform::foundation

#include "DistributedNotificationCenter.moc"
