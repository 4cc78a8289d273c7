#include "host/WindowControls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLocale>
#include <QSpinBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QValidator>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace velmhost {

namespace {

QWidget* shownWindow(const QString& name)
{
    // Of several windows with that title, the one in front: a modal dialog
    // first, as a person can reach nothing else while it is up.
    const auto named = [&](const QWidget* w) {
        return w && w->isVisible() && (w->windowTitle() == name || w->objectName() == name);
    };
    if (named(QApplication::activeModalWidget())) return QApplication::activeModalWidget();
    if (named(QApplication::activeWindow())) return QApplication::activeWindow();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->windowTitle() == name || w->objectName() == name)) return w;
    return nullptr;
}

// A left-button drag in the widget's own coordinates, spread over frames as a
// hand's is: the press at once, then moves along the line and the release,
// each a frame or more after the one before and once the view has drawn since
// (views that steer at their frames while the button is down see every step).
// A view that does not redraw gets the next step after a few frames.
// Until the release the hand is busy: the count tells the timed actions.
int handsDragging = 0;

class MouseDrag : public QObject {
public:
    static constexpr int kMoves = 4;
    static constexpr int kFrameMs = 17;           // one frame at 60 per second
    static constexpr int kFramesWithoutPaint = 6;

    MouseDrag(QWidget* target, QPointF from, QPointF to)
        : QObject(target), target_(target), from_(from), to_(to), fromOnScreen_(target->mapToGlobal(from))
    {
        ++handsDragging;
        target->installEventFilter(this);
        send(QEvent::MouseButtonPress, from_);
        connect(&clock_, &QTimer::timeout, this, [this] { step(); });
        clock_.start(kFrameMs);
    }
    // Also when the view goes away mid-drag.
    ~MouseDrag() override { letGo(); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) painted_ = true;
        return false;
    }

private:
    void step()
    {
        if (!painted_ && ++idleFrames_ < kFramesWithoutPaint) return;
        painted_ = false;
        idleFrames_ = 0;
        if (++moves_ <= kMoves) {
            send(QEvent::MouseMove, from_ + (to_ - from_) * moves_ / kMoves);
            return;
        }
        clock_.stop();
        target_->removeEventFilter(this);
        // Free before the release: a dialog it opens is for later actions to answer.
        letGo();
        send(QEvent::MouseButtonRelease, to_);
        deleteLater();
    }
    void letGo()
    {
        if (!released_) --handsDragging;
        released_ = true;
    }
    void send(QEvent::Type type, QPointF at)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        // The hand moves over the screen: a view that moves under it (the
        // edge of a drawer being resized) sees the same screen points.
        const QPointF onScreen = fromOnScreen_ + (at - from_);
        QMouseEvent e(type, target_->mapFromGlobal(onScreen), onScreen, button, held, {});
        QApplication::sendEvent(target_, &e);
    }

    QWidget* target_;  // the parent: the drag ends with it
    QPointF from_, to_, fromOnScreen_;
    QTimer clock_;
    int moves_ = 0, idleFrames_ = 0;
    bool painted_ = false, released_ = false;
};

// The keys of a comma-separated list ("Ctrl+C, Del"); empty when one is no key.
QList<QKeyCombination> parseKeys(const QString& text)
{
    QList<QKeyCombination> keys;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // One key per part (a sequence holds at most four).
        const QKeySequence k = QKeySequence::fromString(part.trimmed(), QKeySequence::PortableText);
        if (k.count() != 1 || k[0].key() == Qt::Key_unknown) return {};
        keys.append(k[0]);
    }
    return keys;
}

// Presses and releases each key, as typed into the control after a click on
// it: its window is the active one and it has the focus (when a click gives
// it), so the window's shortcuts take their keys first, as from a keyboard
// (a key pressed into a widget goes to the shortcuts unless the widget
// claims it; those of another window do not see it).
void typeKeys(QWidget* w, const QList<QKeyCombination>& keys)
{
    QWidget* window = w->window();
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        // The window system tells of the activation later; the keys follow the click now.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(window);
        QT_WARNING_POP
    }
    if ((w->focusPolicy() & Qt::ClickFocus) && !w->isAncestorOf(QApplication::focusWidget()))
        w->setFocus(Qt::MouseFocusReason);
    for (const QKeyCombination k : keys) {
        // A plain letter or digit also carries its text, as the keyboard sends it.
        QString typed;
        const Qt::KeyboardModifiers mods = k.keyboardModifiers();
        if (!(mods & ~Qt::ShiftModifier) && k.key() >= Qt::Key_Space && k.key() <= Qt::Key_AsciiTilde) {
            typed = QChar(char16_t(k.key()));
            if (!(mods & Qt::ShiftModifier)) typed = typed.toLower();
        }
        QKeyEvent press(QEvent::KeyPress, k.key(), mods, typed);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, k.key(), mods, typed);
        QApplication::sendEvent(w, &release);
    }
}

// "drag:X1,Y1,X2,Y2": false when it is not four numbers.
bool parseDrag(const QString& value, QPointF* from, QPointF* to)
{
    const QStringList n = value.mid(5).split(',');
    if (n.size() != 4) return false;
    double v[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = QLocale::c().toDouble(n[i].trimmed(), &ok);
        if (!ok || !std::isfinite(v[i])) return false;
    }
    *from = QPointF(v[0], v[1]);
    *to = QPointF(v[2], v[3]);
    return true;
}

// "dclick:X,Y": false when it is not two numbers.
bool parseDoubleClick(const QString& value, QPointF* at)
{
    QPointF unused;
    return parseDrag(QStringLiteral("drag:") + value.mid(7) + QStringLiteral(",0,0"), at, &unused);
}

// A double click as a hand gives it: press, release, the second press the
// view is told is a double click, release.
void doubleClick(QWidget* w, QPointF at)
{
    const QPointF onScreen = w->mapToGlobal(at);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                    QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, onScreen, Qt::LeftButton, held, {});
        QApplication::sendEvent(w, &e);
    }
}

// The parts of "Window/control[=value]"; false with *error when it has not that shape.
bool splitSpec(const QString& spec, QString* window, QString* control, QString* value, QString* error)
{
    const qsizetype eq = spec.indexOf('=');
    const QString path = eq < 0 ? spec : spec.left(eq);
    *value = eq < 0 ? QString() : spec.mid(eq + 1);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0 || slash == path.size() - 1) {
        *error = QStringLiteral("give Window/control[=value]");
        return false;
    }
    *window = path.left(slash);
    *control = path.mid(slash + 1);
    QPointF from, to;
    if (value->startsWith(QLatin1String("drag:")) && !parseDrag(*value, &from, &to)) {
        *error = QStringLiteral("\"%1\" is no drag: give %2=drag:X1,Y1,X2,Y2").arg(*value, path);
        return false;
    }
    if (value->startsWith(QLatin1String("dclick:")) && !parseDoubleClick(*value, &from)) {
        *error = QStringLiteral("\"%1\" is no double click: give %2=dclick:X,Y").arg(*value, path);
        return false;
    }
    if (value->startsWith(QLatin1String("key:")) && parseKeys(value->mid(4)).isEmpty()) {
        *error = QStringLiteral("\"%1\" are no keys: give %2=key:KEYS (such as Ctrl+C, a comma between keys)")
                     .arg(*value, path);
        return false;
    }
    return true;
}

QString withoutMnemonic(QString text)
{
    text.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0xE000), QLatin1Char('&'));
    return text;
}

// A control by its object name; else a button by its title (dialogs name
// their buttons by title only); in a file dialog "fileName" is the field
// where the file's name is typed.
QWidget* findControl(QWidget* window, const QString& name)
{
    if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog && name == QLatin1String("fileName"))
        if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) return field;
    // A shown one first: a cell editor that just closed stays, hidden, until
    // its deferred delete, beside the one a hand now types into.
    const QList<QWidget*> named = window->findChildren<QWidget*>(name);
    for (QWidget* w : named)
        if (w->isVisible()) return w;
    if (!named.isEmpty()) return named.first();
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && withoutMnemonic(b->text()) == name) return b;
    return nullptr;
}

bool toNumber(const QString& text, double* v)
{
    bool ok = false;
    *v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(*v);
}

// The radio buttons directly inside a container (a radio group), if any.
QList<QAbstractButton*> radioCells(QWidget* group)
{
    QList<QAbstractButton*> cells;
    for (QAbstractButton* b : group->findChildren<QAbstractButton*>())
        if (b->isCheckable() && b->autoExclusive()) cells.append(b);
    return cells;
}

// What a hand can operate in a window, by the names --control takes: each
// control by its object name (Qt's own parts, "qt_...", left out), a button
// without one by its title; labels and plain containers are no controls.
QString controlsOf(QWidget* window)
{
    QStringList names, titles;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        bool radioGroup = false;
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
            radioGroup = radioGroup || (b->isCheckable() && b->autoExclusive());
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)
                             || qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w)
                             || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractItemView*>(w)
                             || qobject_cast<QTabWidget*>(w) || radioGroup
                             || w->metaObject()->indexOfMethod("chooseColor(QColor)") >= 0
                             || (w->focusPolicy() & Qt::ClickFocus);
        if (!control || name.startsWith(QLatin1String("qt_"))) continue;
        // Parts of a control (a pop-up's list, a spin box's field, a tab
        // bar's scroll buttons) are its own.
        bool part = false;
        for (QWidget* up = w->parentWidget(); up && up != window && !part; up = up->parentWidget())
            part = qobject_cast<QComboBox*>(up) || qobject_cast<QAbstractSpinBox*>(up) || qobject_cast<QTabBar*>(up);
        if (part) continue;
        if (!name.isEmpty()) {
            if (!names.contains(name)) names << name;
        } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && !withoutMnemonic(b->text()).isEmpty()) {
            const QString title = QLatin1Char('"') + withoutMnemonic(b->text()) + QLatin1Char('"');
            if (!titles.contains(title)) titles << title;
        }
    }
    if (names.isEmpty() && titles.isEmpty()) return QStringLiteral("it has no controls");
    QString said;
    if (!names.isEmpty()) said = QStringLiteral("its controls are ") + names.join(QStringLiteral(", "));
    if (!titles.isEmpty())
        said += (said.isEmpty() ? QStringLiteral("its buttons are ") : QStringLiteral("; its unnamed buttons are "))
                + titles.join(QStringLiteral(", "));
    return said;
}

// The titles of the shown windows, for a refusal to name.
QString shownTitles()
{
    QStringList titles;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (!w->isVisible() || type == Qt::Popup || type == Qt::ToolTip || w->windowTitle().isEmpty()) continue;
        const QString title = QLatin1Char('"') + w->windowTitle() + QLatin1Char('"');
        if (!titles.contains(title)) titles << title;
    }
    return titles.isEmpty() ? QStringLiteral("no window is shown")
                            : QStringLiteral("the shown windows are ") + titles.join(QStringLiteral(", "));
}

QString sizeText(QSize s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

}  // namespace

bool parseWindowSize(const QString& spec, QString* title, QSize* size, QString* error)
{
    constexpr int kMost = 8192;
    const qsizetype eq = spec.lastIndexOf('=');
    if (eq <= 0) {
        *error = QStringLiteral("give TITLE=WxH, the window's size in pixels (each 1..%1)").arg(kMost);
        return false;
    }
    const QString text = spec.mid(eq + 1);
    const QStringList wh = text.split(QLatin1Char('x'));
    bool okW = false, okH = false;
    const int w = wh.size() == 2 ? wh[0].toInt(&okW) : 0;
    const int h = wh.size() == 2 ? wh[1].toInt(&okH) : 0;
    if (!okW || !okH || w < 1 || h < 1 || w > kMost || h > kMost) {
        *error = QStringLiteral("\"%1\" is no size: give %2=WxH, each 1..%3 pixels").arg(text, spec.left(eq)).arg(kMost);
        return false;
    }
    *title = spec.left(eq);
    *size = QSize(w, h);
    return true;
}

bool resizeWindow(const QString& spec, QString* said, QString* error)
{
    QString title;
    QSize asked;
    if (!parseWindowSize(spec, &title, &asked, error)) return false;
    QWidget* window = shownWindow(title);
    if (!window) {
        *error = QStringLiteral("no shown window \"%1\": %2").arg(title, shownTitles());
        return false;
    }
    // What the window tells the window manager, which holds a dragged corner to it.
    const QSize least = window->minimumSize(), most = window->maximumSize();
    if (least == most && asked != least) {
        *error = QStringLiteral("\"%1\" has a fixed size, %2: a hand cannot resize it").arg(title, sizeText(least));
        return false;
    }
    QSize size = asked.expandedTo(least).boundedTo(most);
    // The corner is dragged on the screen: a window that would leave it is
    // first moved up and left, as far as needed and no further than its edge,
    // and it grows no larger than the screen, as a window manager holds it
    // (a window far larger takes memory and time for every frame it draws).
    const QRect inner = window->geometry(), frame = window->frameGeometry();
    QPoint at = frame.topLeft();
    bool screenHeld = false;
    if (const QScreen* screen = window->screen()) {
        const QRect room = screen->availableGeometry();
        const QSize roomInside = (room.size() - (frame.size() - inner.size())).expandedTo(QSize(1, 1));
        if (size.width() > roomInside.width() || size.height() > roomInside.height()) {
            size = size.boundedTo(roomInside).expandedTo(least);
            screenHeld = true;
        }
        const QSize decorated = size + frame.size() - inner.size();
        at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - decorated.width())));
        at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - decorated.height())));
    }
    const bool moved = at != frame.topLeft();
    if (moved) window->move(at);
    window->resize(size);
    QStringList why;
    if (size.width() > asked.width() || size.height() > asked.height())
        why << QStringLiteral("its least size is %1").arg(sizeText(least));
    if (screenHeld)
        why << QStringLiteral("held to the screen's %1").arg(sizeText(window->screen()->availableGeometry().size()));
    else if (size.width() < asked.width() || size.height() < asked.height())
        why << QStringLiteral("its greatest size is %1").arg(sizeText(most));
    if (moved) why << QStringLiteral("moved to %1,%2 to stay on the screen").arg(at.x()).arg(at.y());
    *said = QStringLiteral("\"%1\" is %2").arg(title, sizeText(window->size()));
    if (!why.isEmpty()) *said += QStringLiteral(" (%1)").arg(why.join(QStringLiteral("; ")));
    return true;
}

int dragsUnderWay() { return handsDragging; }

bool checkControlSpec(const QString& spec, QString* error)
{
    QString window, control, value;
    return splitSpec(spec, &window, &control, &value, error);
}

bool operateControl(const QString& spec, QString* error)
{
    QString windowName, controlName, value;
    if (!splitSpec(spec, &windowName, &controlName, &value, error)) return false;
    const QString path = windowName + QLatin1Char('/') + controlName;
    QWidget* window = shownWindow(windowName);
    if (!window) {
        *error = QStringLiteral("no shown window \"%1\"").arg(windowName);
        return false;
    }
    QWidget* control = findControl(window, controlName);
    if (!control) {
        *error = QStringLiteral("no control \"%1\" in \"%2\": %3").arg(controlName, windowName, controlsOf(window));
        return false;
    }
    // A hand gets nothing out of a disabled control: clicks and keys go nowhere.
    if (!control->isEnabled()) {
        *error = QStringLiteral("\"%1\" is disabled").arg(path);
        return false;
    }
    auto refuse = [&](const QString& why) {
        *error = why;
        return false;
    };
    const auto enabled = [](const QModelIndex& i) { return bool(i.flags() & Qt::ItemIsEnabled); };
    if (value.startsWith(QLatin1String("key:"))) {
        typeKeys(control, parseKeys(value.mid(4)));
    } else if (value.startsWith(QLatin1String("dclick:"))) {
        QPointF at;
        parseDoubleClick(value, &at);
        doubleClick(control, at);
    } else if (value.startsWith(QLatin1String("drag:"))) {
        // Any control takes a drag as a hand gives it: a view, a slider's
        // handle, a button pressed and released.
        QPointF from, to;
        parseDrag(value, &from, &to);
        new MouseDrag(control, from, to);
    } else if (auto* popup = qobject_cast<QComboBox*>(control)) {
        const int at = popup->findText(value);
        if (at < 0) {
            // Name what there is, so the next try need not guess.
            constexpr int kShown = 60;
            QStringList items;
            for (int i = 0; i < popup->count() && i < kShown; ++i) items << QLatin1Char('"') + popup->itemText(i) + QLatin1Char('"');
            if (popup->count() > kShown) items << QStringLiteral("and %1 more").arg(popup->count() - kShown);
            return refuse(popup->count() == 0
                              ? QStringLiteral("\"%1\" has no item \"%2\": it has no items").arg(path, value)
                              : QStringLiteral("\"%1\" has no item \"%2\": its items are %3")
                                    .arg(path, value, items.join(QStringLiteral(", "))));
        }
        if (!enabled(popup->model()->index(at, popup->modelColumn(), popup->rootModelIndex())))
            return refuse(QStringLiteral("the item \"%1\" of \"%2\" is disabled").arg(value, path));
        popup->setCurrentIndex(at);
        emit popup->activated(at);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
        int at = -1;
        for (int i = 0; i < tabs->count() && at < 0; ++i)
            if (tabs->tabText(i) == value) at = i;
        if (at < 0) return refuse(QStringLiteral("\"%1\" has no tab \"%2\"").arg(path, value));
        if (!tabs->isTabEnabled(at))
            return refuse(QStringLiteral("the tab \"%1\" of \"%2\" is disabled").arg(value, path));
        tabs->setCurrentIndex(at);
    } else if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
        // A path of item titles from the top, "/"-separated; a leading "/"
        // is the root's own title in a file browser and is skipped.
        QModelIndex at;
        const QAbstractItemModel* model = view->model();
        for (const QString& name : value.split('/', Qt::SkipEmptyParts)) {
            QModelIndex found;
            for (int r = 0; model && r < model->rowCount(at) && !found.isValid(); ++r)
                if (model->index(r, 0, at).data(Qt::DisplayRole).toString() == name) found = model->index(r, 0, at);
            if (!found.isValid()) return refuse(QStringLiteral("\"%1\" has no item \"%2\"").arg(path, value));
            at = found;
        }
        if (!at.isValid()) return refuse(QStringLiteral("give %1=item/path").arg(path));
        if (!enabled(at)) return refuse(QStringLiteral("the item \"%1\" of \"%2\" is disabled").arg(value, path));
        view->setCurrentIndex(at);
        view->scrollTo(at);
        emit view->clicked(at);
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        // Slider positions count in steps of 1/scale (see platform/appkit/Controls.h).
        double v = 0;
        if (!toNumber(value, &v)) return refuse(QStringLiteral("give %1=NUMBER").arg(path));
        bool scaled = false;
        double scale = slider->property("scale").toDouble(&scaled);
        if (!scaled || !(scale > 0)) scale = 1;
        // Within half a step of an end is that end; beyond, the hand cannot go.
        const double position = v * scale;
        if (position < slider->minimum() - 0.5 || position > slider->maximum() + 0.5)
            return refuse(QStringLiteral("%1 is outside \"%2\", which goes from %3 to %4")
                              .arg(value.trimmed(), path, QString::number(slider->minimum() / scale),
                                   QString::number(slider->maximum() / scale)));
        // As a hand drags it: pressed, moved, released.
        slider->setSliderDown(true);
        slider->setSliderPosition(int(std::clamp(std::lround(position), long(slider->minimum()), long(slider->maximum()))));
        slider->setSliderDown(false);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        double v = 0;
        if (!toNumber(value, &v)) return refuse(QStringLiteral("give %1=NUMBER").arg(path));
        auto outside = [&](double low, double high) {
            return refuse(QStringLiteral("%1 is outside \"%2\", which goes from %3 to %4")
                              .arg(value.trimmed(), path, QString::number(low), QString::number(high)));
        };
        if (auto* whole = qobject_cast<QSpinBox*>(spin)) {
            if (v != std::round(v)) return refuse(QStringLiteral("\"%1\" takes whole numbers, not %2").arg(path, value.trimmed()));
            if (v < whole->minimum() || v > whole->maximum()) return outside(whole->minimum(), whole->maximum());
            whole->setValue(int(v));
        } else if (auto* real = qobject_cast<QDoubleSpinBox*>(spin)) {
            // Its shown decimals decide what "at the end" is.
            const double half = 0.5 * std::pow(10.0, -real->decimals());
            if (v < real->minimum() - half || v > real->maximum() + half) return outside(real->minimum(), real->maximum());
            real->setValue(v);
        } else if (auto* text = spin->findChild<QLineEdit*>()) {
            text->setText(value);
        }
        emit spin->editingFinished();
    } else if (auto* field = qobject_cast<QLineEdit*>(control)) {
        if (field->isReadOnly()) return refuse(QStringLiteral("\"%1\" cannot be typed into").arg(path));
        if (value.size() > field->maxLength())
            return refuse(QStringLiteral("\"%1\" takes at most %2 characters").arg(path).arg(field->maxLength()));
        // What its checker refuses, a hand cannot finish typing.
        if (const QValidator* checker = field->validator()) {
            QString text = value;
            int at = 0;
            if (checker->validate(text, at) != QValidator::Acceptable) {
                checker->fixup(text);
                if (checker->validate(text, at) != QValidator::Acceptable)
                    return refuse(QStringLiteral("\"%1\" does not take \"%2\"").arg(path, value));
            }
        }
        field->setText(value);
        emit field->editingFinished();
    } else if (control->metaObject()->indexOfMethod("chooseColor(QColor)") >= 0 && !value.isEmpty()) {
        // A colour well takes the colour as if chosen in its colour panel.
        const QColor colour = value.startsWith('#') ? QColor::fromString(value) : QColor();
        if (!colour.isValid()) return refuse(QStringLiteral("give %1=#RRGGBB").arg(path));
        QMetaObject::invokeMethod(control, "chooseColor", Q_ARG(QColor, colour));
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        if (!button->isCheckable()) {
            if (!value.isEmpty())
                return refuse(QStringLiteral("\"%1\" is a button: give %1 alone (or =key:KEYS, =drag:X1,Y1,X2,Y2)").arg(path));
            button->click();
        } else if (value.isEmpty()) {
            button->click();
        } else {
            if (value != QLatin1String("1") && value != QLatin1String("0"))
                return refuse(QStringLiteral("\"%1\" is a check box: give %1=1 or %1=0, not =%2").arg(path, value));
            const bool toState = value == QLatin1String("1");
            // A click does not clear a radio button: another cell of its group
            // does. Clicking one already on still sends its action.
            if (button->autoExclusive() && button->isChecked() && !toState)
                return refuse(QStringLiteral("\"%1\" is a radio button: choose another cell of its group").arg(path));
            if (button->isChecked() != toState || button->autoExclusive()) button->click();
        }
    } else if (const QList<QAbstractButton*> cells = radioCells(control); !cells.isEmpty() && !value.isEmpty()) {
        // A radio group: the cell of that title, or of that tag.
        QAbstractButton* cell = nullptr;
        for (QAbstractButton* b : cells)
            if (!cell && withoutMnemonic(b->text()) == value) cell = b;
        bool isTag = false;
        const int tag = value.toInt(&isTag);
        for (QAbstractButton* b : cells)
            if (!cell && isTag && b->property("tag").toInt() == tag && b->property("tag").isValid()) cell = b;
        if (!cell) return refuse(QStringLiteral("\"%1\" has no cell \"%2\"").arg(path, value));
        if (!cell->isEnabled()) return refuse(QStringLiteral("the cell \"%1\" of \"%2\" is disabled").arg(value, path));
        // As a hand's click: the cell already chosen sends its action again.
        cell->click();
    } else {
        return refuse(QStringLiteral("\"%1\" is no button, pop-up, slider, spin box, radio group, tab view, item "
                                     "view, text field or colour well: give %1=drag:X1,Y1,X2,Y2 or %1=key:KEYS")
                          .arg(path));
    }
    return true;
}

}  // namespace velmhost
