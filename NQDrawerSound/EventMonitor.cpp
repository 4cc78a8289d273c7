#include "NQDrawerSound/EventMonitor.h"

#include "NQDrawerSound/DesktopInput.h"

#include "platform/appkit/KeyCodes.h"
#include "platform/appkit/Controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QWheelEvent>

#include <cstdio>

namespace studio {

unsigned char gApplicationActive = 1;
unsigned char gProcessForegroundEvents = 0;

namespace {

constexpr int kNotHandled = -9874;

struct Command {
    unsigned id, eventClass;
    int kind;
};
constexpr Command kCommands[] = {
    {fourCC("KYDN"), fourCC("keyb"), 1}, {fourCC("KYRP"), fourCC("keyb"), 2}, {fourCC("KYUP"), fourCC("keyb"), 3},
    {fourCC("KYMC"), fourCC("keyb"), 4}, {fourCC("MODN"), fourCC("mous"), 1}, {fourCC("MOUP"), fourCC("mous"), 2},
    {fourCC("MOMO"), fourCC("mous"), 5}, {fourCC("MODR"), fourCC("mous"), 6}, {fourCC("MOWH"), fourCC("mous"), 10},
    {fourCC("TBPT"), fourCC("tblt"), 1}, {fourCC("TBPR"), fourCC("tblt"), 2},
};

bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
        key == Qt::Key_CapsLock || key == Qt::Key_AltGr;
}

} // namespace

std::string eventMonitorLine(unsigned eventClass, int kind, const std::string& prefix)
{
    const char* cls = nullptr;
    const char* what = nullptr;
    if (eventClass == fourCC("mous")) {
        cls = "Mouse";
        switch (kind) {
        case 1: what = "MouseDown"; break;
        case 2: what = "MouseUp"; break;
        case 5: what = "MouseMoved"; break;
        case 6: what = "MouseDragged"; break;
        case 10: what = "MouseWheel"; break;
        default: break;
        }
    } else if (eventClass == fourCC("tblt")) {
        cls = "Tablet";
        what = kind == 1 ? "TabletPoint" : kind == 2 ? "TabletProximity" : nullptr;
    } else if (eventClass == fourCC("keyb")) {
        cls = "Keyboard";
        switch (kind) {
        case 1: what = "KeyDown"; break;
        case 2: what = "KeyRepeat"; break;
        case 3: what = "KeyUp"; break;
        case 4: what = "ModifiersChanged"; break;
        default: break;
        }
    }
    return prefix + "event class = " + (cls ? cls : "<unknown>") + ", kind = " + (what ? what : "<unknown>");
}

EventMonitor::EventMonitor(QObject* parent)
    : QObject(parent)
{
}

EventMonitor::~EventMonitor()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void EventMonitor::nibConnections(platform::appkit::NibConnections& c)
{
    c.action("command", [this](QObject* sender) {
        const QString id = sender ? sender->property("command").toString() : QString();
        if (id.size() != 4)
            return;
        const QByteArray b = id.toLatin1();
        const unsigned cmd = (unsigned(uchar(b[0])) << 24) | (unsigned(uchar(b[1])) << 16) |
            (unsigned(uchar(b[2])) << 8) | unsigned(uchar(b[3]));
        CmdHandler(cmd, platform::appkit::integerValue(sender));
    });
}

void EventMonitor::awakeFromNib()
{
    window_ = qobject_cast<QWidget*>(parent());
    if (qApp)
        qApp->installEventFilter(this);
    // Other applications' events: every one of a ticked type while the
    // window is open, whether this application is in front or not.
    desktop_ = new DesktopInput(
        [this](unsigned cls, int kind) { return window_ && window_->isVisible() && isReporting(cls, kind); },
        [](const DesktopInput::Event& e) {
            if (!e.own || (gApplicationActive && gProcessForegroundEvents))
                std::fprintf(stderr, "%s\n", eventMonitorLine(e.eventClass, e.kind, e.prefix).c_str());
        },
        this);
    if (auto* help = window_ ? window_->findChild<QLabel*>(QStringLiteral("monitorHelp")) : nullptr) {
        help->setWordWrap(true);
        help->setText(desktop_->watching()
                          ? QStringLiteral("Events are written to standard error: those of every application on "
                                           "this display, this one's with \"This application too\".")
                          : QStringLiteral("Events are written to standard error. Other applications' events "
                                           "cannot be watched here (%1): only this application's are, with "
                                           "\"This application too\".")
                                .arg(desktop_->why()));
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        gApplicationActive = app->applicationState() == Qt::ApplicationActive ? 1 : gApplicationActive;
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) { SuspendResumeHandler(s == Qt::ApplicationActive); });
    }
}

void EventMonitor::SuspendResumeHandler(bool front)
{
    gApplicationActive = front ? 1 : 0;
    std::fprintf(stderr, front ? "Application is now frontmost\n" : "Application is now in the background\n");
}

int EventMonitor::CmdHandler(unsigned command, int value)
{
    std::fprintf(stderr, "CmdHandler called - cmd.commandID is %c%c%c%c\n", char(command >> 24), char(command >> 16),
                 char(command >> 8), char(command));
    if (command == fourCC("FORE")) {
        gProcessForegroundEvents = value != 0 ? 1 : 0;
        return kNotHandled;
    }
    for (const Command& c : kCommands)
        if (c.id == command) {
            if (value != 0) {
                types_.insert({c.eventClass, c.kind});
                std::fprintf(stderr, "ok adding event type\n");
            } else {
                types_.erase({c.eventClass, c.kind});
            }
            return 0;
        }
    return kNotHandled;
}

bool EventMonitor::isReporting(unsigned eventClass, int kind) const { return types_.count({eventClass, kind}) != 0; }

bool EventMonitor::eventFilter(QObject* watched, QEvent* event)
{
    // A closed window stops reporting; only this application's widgets are watched.
    if (window_ && window_->isVisible() && watched->isWidgetType() && gApplicationActive && gProcessForegroundEvents)
        report(static_cast<QWidget*>(watched), event);
    return QObject::eventFilter(watched, event);
}

void EventMonitor::report(QWidget* receiver, QEvent* event)
{
    unsigned cls = 0;
    int kind = 0;
    std::string prefix;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(event);
        cls = fourCC("keyb");
        if (isModifierKey(k->key())) {
            // The keyboard's own state says these where it can be watched.
            if (desktop_ && desktop_->reportsModifiers())
                return;
            // Otherwise the change this key makes: Qt may give the state
            // from before it. Caps Lock's state is not known here.
            const Qt::KeyboardModifiers held = k->modifiers();
            Qt::KeyboardModifiers bit = Qt::NoModifier;
            switch (k->key()) {
            case Qt::Key_Shift: bit = Qt::ShiftModifier; break;
            case Qt::Key_Control: bit = Qt::ControlModifier; break;
            case Qt::Key_Alt: bit = Qt::AltModifier; break;
            case Qt::Key_Meta: bit = Qt::MetaModifier; break;
            default: break;
            }
            const Qt::KeyboardModifiers after = event->type() == QEvent::KeyPress ? held | bit : held & ~bit;
            const int mods = platform::appkit::macModifiers(after & Qt::ShiftModifier, after & Qt::ControlModifier,
                                                            after & Qt::AltModifier, after & Qt::MetaModifier, false);
            if (mods == lastModifiers_)
                return;
            lastModifiers_ = mods;
            kind = 4;
            char m[32];
            std::snprintf(m, sizeof m, "0x%x - ", static_cast<unsigned>(mods));
            prefix = m;
        } else {
            kind = event->type() == QEvent::KeyRelease ? 3 : (k->isAutoRepeat() ? 2 : 1);
            prefix = "keycode - " + std::to_string(platform::appkit::macKeyCode(k)) + " - ";
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(event);
        cls = fourCC("mous");
        if (event->type() == QEvent::MouseButtonPress)
            kind = 1;
        else if (event->type() == QEvent::MouseButtonRelease)
            kind = 2;
        else
            kind = m->buttons() == Qt::NoButton ? 5 : 6;
        if (kind == 5) {
            const QPoint g = m->globalPosition().toPoint();
            prefix = "location - " + std::to_string(g.y()) + ", " + std::to_string(g.x()) + " - ";
        }
        break;
    }
    case QEvent::Wheel:
        cls = fourCC("mous");
        kind = 10;
        break;
    case QEvent::TabletMove:
        cls = fourCC("tblt");
        kind = 1;
        break;
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity:
        cls = fourCC("tblt");
        kind = 2;
        break;
    default:
        return;
    }
    if (!isReporting(cls, kind))
        return;
    // An event travelling up to the parent widgets is reported once. A new
    // event may reuse the address and time stamp of the last one (synthetic
    // events do): only its arrival at a parent marks the same event. A mouse
    // event reaches each parent as a copy of its own, so its address is not
    // compared.
    const auto* input = static_cast<const QInputEvent*>(event);
    const bool copied = cls == fourCC("mous");
    if ((copied || event == last_) && input->timestamp() == lastStamp_ && event->type() == lastType_ &&
        lastReceiver_ && receiver != lastReceiver_ && receiver->isAncestorOf(lastReceiver_))
        return;
    last_ = event;
    lastStamp_ = input->timestamp();
    lastType_ = event->type();
    lastReceiver_ = receiver;
    std::fprintf(stderr, "%s\n", eventMonitorLine(cls, kind, prefix).c_str());
}

QWidget* DomainEventMonitor()
{
    QWidget* w = platform::appkit::loadNibNamed(QStringLiteral("mainEventMonitor"), nullptr);
    if (w)
        w->show();
    return w;
}

} // namespace studio
