/*
 * Builds a widget tree from a .ui resource and wires it up at run time. loadNibNamed lets Loader
 * create the widgets, adds the objects named in nibObjects and the drawers, and only then lists
 * the whole tree. It collects the outlets and actions that the owner and the nib objects declare,
 * binds outlets by object name, connects controls to actions, and last calls awakeFromNib. The
 * class registry and the list of failed connections are shared by all loads, and one mutex guards
 * both.
 */
#include "platform/appkit/Nib.h"

#include "platform/appkit/ColorWell.h"
#include "platform/appkit/Drawer.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QSpinBox>
#include <QUiLoader>

#include <cstdio>

namespace platform::appkit {

// The first action of that name wins. The pointer leads into actions_, so it holds only until
// another action is added or this object goes.
const NibConnections::Action* NibConnections::findAction(const QString& name) const
{
    for (const auto& a : actions_)
        if (a.name == name)
            return &a.fn;
    return nullptr;
}

namespace {

QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QMap<QString, NibFactory>& registry()
{
    static QMap<QString, NibFactory> classes;
    return classes;
}

// Returns a copy and drops the lock before the factory runs. A factory may therefore register
// classes or load another nib, which would deadlock if the non-recursive mutex were still held.
NibFactory factoryFor(const QString& className)
{
    QMutexLocker lock(&registryMutex());
    return registry().value(className);
}

class Loader : public QUiLoader {
public:
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        // Registered names are tried first, so one equal to a standard class name replaces that
        // class. A factory whose object is not a widget yields nullptr, and the object is deleted.
        if (NibFactory f = factoryFor(className)) {
            QObject* o = f(parent);
            if (auto* w = qobject_cast<QWidget*>(o)) {
                w->setObjectName(name);
                return w;
            }
            delete o;
            return nullptr;
        }
        return QUiLoader::createWidget(className, parent, name);
    }
};

// Every object of the tree, the top first.
QList<QObject*> treeOf(QWidget* top)
{
    QList<QObject*> all{top};
    all += top->findChildren<QObject*>();
    return all;
}

QObject* findNamed(const QList<QObject*>& all, const QString& name)
{
    for (QObject* o : all)
        if (o->objectName() == name)
            return o;
    return nullptr;
}

// Picks the signal by the control's type, with the plain QWidget test last because it would also
// match the widgets above it. In a matrix, buttons with an action property of their own are left
// out, as loadNibNamed handles them separately. A null target is not guarded, so an owner that is
// not a QObject must outlive the controls.
void connectControl(QObject* control, QObject* sender, QObject* target, std::function<void(QObject*)> fire)
{
    // A target that is a QObject may go before its controls: then the
    // action is dropped instead of reaching a dead object.
    const bool guarded = target != nullptr;
    QPointer<QObject> alive(target);
    auto call = [fire, sender, guarded, alive] {
        if (!guarded || alive)
            fire(sender);
    };
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        QObject::connect(combo, &QComboBox::activated, combo, call);
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        // Unlike activated or clicked, valueChanged also fires when code sets a new value, so the
        // action runs then too. The same holds for the spin box below.
        QObject::connect(slider, &QAbstractSlider::valueChanged, slider, call);
    } else if (auto* stepper = qobject_cast<QSpinBox*>(control)) {
        QObject::connect(stepper, &QSpinBox::valueChanged, stepper, call);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QObject::connect(edit, &QLineEdit::editingFinished, edit, call);
    } else if (auto* well = qobject_cast<ColorWell*>(control)) {
        QObject::connect(well, &ColorWell::colorChanged, well, call);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QObject::connect(button, &QAbstractButton::clicked, button, call);
    } else if (auto* act = qobject_cast<QAction*>(control)) {
        QObject::connect(act, &QAction::triggered, act, call);
    } else if (auto* box = qobject_cast<QWidget*>(control)) {
        // A matrix: every button inside sends the container's action.
        for (auto* b : box->findChildren<QAbstractButton*>())
            if (!b->property("action").isValid())
                QObject::connect(b, &QAbstractButton::clicked, box, call);
    }
}

QStringList& unconnected()
{
    static QStringList items;
    return items;
}

void noteUnconnected(const QString& item)
{
    QMutexLocker lock(&registryMutex());
    unconnected().append(item);
}

void failed(const QString& name)
{
    std::printf("Failed to load %s.nib\n", name.toLocal8Bit().constData());
    std::fflush(stdout);
    beep();
}

} // namespace

QStringList unconnectedNibItems()
{
    QMutexLocker lock(&registryMutex());
    return unconnected();
}

void registerNibClass(const QString& className, NibFactory factory)
{
    QMutexLocker lock(&registryMutex());
    registry().insert(className, std::move(factory));
}

void beep()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

// The tree is loaded without a parent, so the caller owns the returned widget, unless
// releasedWhenClosed makes it delete itself on closing.
QWidget* loadNibNamed(const QString& name, NibObject* owner, const QString& bundle, bool reportFailure)
{
    QFile file(QStringLiteral(":/%1/%2.ui").arg(bundle, name));
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !file.open(QIODevice::ReadOnly)) {
        if (reportFailure)
            failed(name);
        return nullptr;
    }
    Loader loader;
    QWidget* top = loader.load(&file);
    if (!top) {
        if (reportFailure)
            failed(name);
        return nullptr;
    }

    // Non-widget objects of the nib.
    const QStringList extra = top->property("nibObjects").toString().split(',', Qt::SkipEmptyParts);
    // "Foo, Bar" makes two objects named Foo and Bar. If a class is listed twice, both get the
    // same name and outlets find the first.
    for (const QString& raw : extra) {
        const QString cls = raw.trimmed();
        NibFactory f = factoryFor(cls);
        QObject* o = f ? f(top) : nullptr;
        if (!o) {
            std::printf("Unknown class %s in %s.nib\n", cls.toLocal8Bit().constData(), name.toLocal8Bit().constData());
            continue;
        }
        // Without a parent the object would be missing from the tree listed below and would not be
        // deleted with the window.
        if (!o->parent())
            o->setParent(top);
        o->setObjectName(cls);
    }
    // Drawers: a widget marked with the edge it hangs from leaves the window's
    // layout for a drawer of that window, named by "drawerName" (default: the
    // widget's name + "Drawer").
    for (QWidget* content : top->findChildren<QWidget*>()) {
        const QString edgeName = content->property("drawer").toString().toLower();
        if (edgeName.isEmpty())
            continue;
        // The text was lowercased, so "Left" gives the left edge. Any word other than left, top
        // and bottom gives the right edge.
        const Drawer::Edge edge = edgeName == "left" ? Drawer::Left
            : edgeName == "top"                      ? Drawer::Top
            : edgeName == "bottom"                   ? Drawer::Bottom
                                                     : Drawer::Right;
        if (QWidget* holder = content->parentWidget(); holder && holder->layout())
            holder->layout()->removeWidget(content);
        auto* drawer = new Drawer(top, content, edge);
        // A widget named info without a drawerName gives infoDrawer.
        const QString drawerName = content->property("drawerName").toString();
        drawer->setObjectName(drawerName.isEmpty() ? content->objectName() + "Drawer" : drawerName);
    }
    if (top->property("releasedWhenClosed").toBool())
        top->setAttribute(Qt::WA_DeleteOnClose);

    const QList<QObject*> all = treeOf(top);
    QObject* ownerObject = dynamic_cast<QObject*>(owner);

    // Nib objects and their declared connections.
    struct Member {
        QObject* object;
        NibObject* nib;
        NibConnections connections;
    };
    // Filled completely before any address is taken: conns and fn below point into its entries,
    // which would move if the vector grew.
    std::vector<Member> members;
    for (QObject* o : all)
        if (auto* n = dynamic_cast<NibObject*>(o))
            members.push_back({o, n, {}});
    NibConnections ownerConnections;
    if (owner)
        owner->nibConnections(ownerConnections);
    for (auto& m : members)
        m.nib->nibConnections(m.connections);

    auto bindOutlets = [&](const NibConnections& c) {
        for (const auto& out : c.outlets()) {
            // A class in several nibs declares outlets some of them lack;
            // an object of that name that does not fit is a fault.
            QObject* target = out.name == QLatin1String("owner") ? ownerObject : findNamed(all, out.name);
            // An owner that is not a QObject has a null target but still a nib, so bind gets both
            // pointers and tries each. A name with neither is skipped silently, while a type
            // mismatch is recorded.
            NibObject* nib = out.name == QLatin1String("owner") ? owner : dynamic_cast<NibObject*>(target);
            if (!target && !nib)
                continue;
            if (!out.bind(target, nib)) {
                const QString item = QStringLiteral("outlet %1 in %2.nib").arg(out.name, name);
                std::printf("Could not connect the %s\n", item.toLocal8Bit().constData());
                std::fflush(stdout);
                noteUnconnected(item);
            }
        }
    };
    if (owner)
        bindOutlets(ownerConnections);
    for (auto& m : members)
        bindOutlets(m.connections);

    for (QObject* control : all) {
        const QString act = control->property("action").toString();
        if (act.isEmpty())
            continue;
        const QString targetName = control->property("target").toString();
        const NibConnections* conns = nullptr;
        QObject* targetObject = nullptr;
        if (targetName.isEmpty() || targetName == QLatin1String("owner")) {
            conns = owner ? &ownerConnections : nullptr;
            targetObject = ownerObject;
        } else {
            for (auto& m : members)
                if (m.object->objectName() == targetName) {
                    conns = &m.connections;
                    targetObject = m.object;
                }
        }
        const NibConnections::Action* fn = conns ? conns->findAction(act) : nullptr;
        if (!fn) {
            noteUnconnected(QStringLiteral("action %1 of %2 in %3.nib").arg(act, control->objectName(), name));
            std::printf("Could not connect the action %s of %s in %s.nib\n", act.toLocal8Bit().constData(),
                        control->objectName().toLocal8Bit().constData(), name.toLocal8Bit().constData());
            std::fflush(stdout);
            continue;
        }
        // The function is copied, because the NibConnections that hold it end with this call while
        // the signal connections live on.
        connectControl(control, control, targetObject, *fn);
    }

    // Runs after all wiring, so an object can already use its outlets here. It must not delete
    // another nib object, since members keeps raw pointers.
    for (auto& m : members)
        m.nib->awakeFromNib();
    return top;
}

} // namespace platform::appkit
