// Nib loading: a window or pane laid out in a Qt Designer file, embedded as a
// Qt resource ":/<bundle>/<name>.ui", is built at run time and wired to its
// owner and to the objects it creates.
//
// Wiring, as a nib does it:
// - Outlets: every NibObject of the nib (the File's Owner included) declares
//   outlet pointers by name in nibConnections(). A name is resolved to the
//   object of that objectName in the loaded tree; the name "owner" means the
//   File's Owner. An outlet whose object is missing or of another type stays
//   as it was (a message to it then does nothing).
// - Actions: a control carries the dynamic string property "action" (and
//   optionally "target", the objectName of a nib object; default the File's
//   Owner). Its user signal calls the target's action of that name with the
//   control as sender. A container with an "action" (a radio matrix: a group
//   box of radio buttons with integer "tag" properties) sends it from each
//   button inside, with the container as sender.
// - Custom classes: a .ui may use classes registered with registerNibClass()
//   as widget classes; the top widget's string property "nibObjects" lists
//   registered non-widget classes to create as children (named after their
//   class).
// - After wiring, awakeFromNib() runs on every object the nib created (not
//   on the File's Owner, which existed before).
// - A top widget with the bool property "releasedWhenClosed" is deleted when
//   its window closes.
// - Drawers: a widget with the string property "drawer" ("left", "right",
//   "top", "bottom") becomes the content of a Drawer of the top window, an
//   object named by its "drawerName" property (default: widget name +
//   "Drawer") that outlets can name.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace platform::appkit {

class NibObject;

class NibConnections {
public:
    using Action = std::function<void(QObject* sender)>;

    template <class T>
    void outlet(const QString& name, T*& slot)
    {
        T** where = &slot;
        outlets_.push_back({name, [where](QObject* q, NibObject* n) {
                                T* t = nullptr;
                                if (q)
                                    t = dynamic_cast<T*>(q);
                                if (!t && n)
                                    t = dynamic_cast<T*>(n);
                                if (t)
                                    *where = t;
                                return t != nullptr;
                            }});
    }

    void action(const QString& name, Action fn) { actions_.push_back({name, std::move(fn)}); }

    // Used by the loader.
    struct Outlet {
        QString name;
        std::function<bool(QObject*, NibObject*)> bind;
    };
    struct NamedAction {
        QString name;
        Action fn;
    };
    const std::vector<Outlet>& outlets() const { return outlets_; }
    const Action* findAction(const QString& name) const;

private:
    std::vector<Outlet> outlets_;
    std::vector<NamedAction> actions_;
};

class NibObject {
public:
    virtual ~NibObject() = default;
    virtual void nibConnections(NibConnections&) {}
    virtual void awakeFromNib() {}
};

using NibFactory = std::function<QObject*(QWidget* parent)>;

// Registers a class a .ui may name. Registering a name again replaces it.
void registerNibClass(const QString& className, NibFactory factory);

template <class T>
void registerNibClass(const QString& className)
{
    registerNibClass(className, [](QWidget* parent) -> QObject* { return new T(parent); });
}

// Loads ":/<bundle>/<name>.ui" with `owner` as File's Owner (may be null) and
// returns its top widget. On failure prints "Failed to load <name>.nib" and
// beeps (unless `reportFailure` is false) and returns nullptr.
QWidget* loadNibNamed(const QString& name, NibObject* owner, const QString& bundle = QStringLiteral("velmstudio"),
                      bool reportFailure = true);

// What the loads so far left unconnected, one item a line ("action A of C in
// N.nib", "outlet O in N.nib"): a name in a .ui or a controller that the
// other side does not have.
QStringList unconnectedNibItems();

// The system beep (does nothing without a QApplication).
void beep();

} // namespace platform::appkit
