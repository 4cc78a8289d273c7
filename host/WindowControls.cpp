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
#include <QTabWidget>
#include <QTimer>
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
class MouseDrag : public QObject {
public:
    static constexpr int kMoves = 4;
    static constexpr int kFrameMs = 17;           // one frame at 60 per second
    static constexpr int kFramesWithoutPaint = 6;

    MouseDrag(QWidget* target, QPointF from, QPointF to)
        : QObject(target), target_(target), from_(from), to_(to), fromOnScreen_(target->mapToGlobal(from))
    {
        target->installEventFilter(this);
        send(QEvent::MouseButtonPress, from_);
        connect(&clock_, &QTimer::timeout, this, [this] { step(); });
        clock_.start(kFrameMs);
    }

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
        send(QEvent::MouseButtonRelease, to_);
        deleteLater();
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
    bool painted_ = false;
};

// Presses and releases each key of a comma-separated list, as typed.
bool typeKeys(QWidget* w, const QString& text)
{
    QList<QKeyCombination> keys;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // One key per part (a sequence holds at most four).
        const QKeySequence k = QKeySequence::fromString(part.trimmed(), QKeySequence::PortableText);
        if (k.count() != 1 || k[0].key() == Qt::Key_unknown) return false;
        keys.append(k[0]);
    }
    if (keys.isEmpty()) return false;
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
    if (auto* w = window->findChild<QWidget*>(name)) return w;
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

}  // namespace

bool operateControl(const QString& spec, QString* error)
{
    const qsizetype eq = spec.indexOf('=');
    const QString path = eq < 0 ? spec : spec.left(eq);
    const QString value = eq < 0 ? QString() : spec.mid(eq + 1);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0 || slash == path.size() - 1) {
        *error = QStringLiteral("give Window/control[=value]");
        return false;
    }
    QWidget* window = shownWindow(path.left(slash));
    if (!window) {
        *error = QStringLiteral("no shown window \"%1\"").arg(path.left(slash));
        return false;
    }
    QWidget* control = findControl(window, path.mid(slash + 1));
    if (!control) {
        *error = QStringLiteral("no control \"%1\" in \"%2\"").arg(path.mid(slash + 1), path.left(slash));
        return false;
    }
    if (value.startsWith(QLatin1String("key:"))) {
        if (!typeKeys(control, value.mid(4))) {
            *error = QStringLiteral("give %1=key:KEYS (such as Ctrl+C)").arg(path);
            return false;
        }
    } else if (auto* popup = qobject_cast<QComboBox*>(control)) {
        const int at = popup->findText(value);
        if (at < 0) {
            *error = QStringLiteral("\"%1\" has no item \"%2\"").arg(path, value);
            return false;
        }
        popup->setCurrentIndex(at);
        emit popup->activated(at);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
        int at = -1;
        for (int i = 0; i < tabs->count() && at < 0; ++i)
            if (tabs->tabText(i) == value) at = i;
        if (at < 0) {
            *error = QStringLiteral("\"%1\" has no tab \"%2\"").arg(path, value);
            return false;
        }
        tabs->setCurrentIndex(at);
    } else if (auto* view = qobject_cast<QAbstractItemView*>(control); view && !value.startsWith(QLatin1String("drag:"))) {
        // A path of item titles from the top, "/"-separated; a leading "/"
        // is the root's own title in a file browser and is skipped.
        QModelIndex at;
        const QAbstractItemModel* model = view->model();
        for (const QString& name : value.split('/', Qt::SkipEmptyParts)) {
            QModelIndex found;
            for (int r = 0; model && r < model->rowCount(at) && !found.isValid(); ++r)
                if (model->index(r, 0, at).data(Qt::DisplayRole).toString() == name) found = model->index(r, 0, at);
            if (!found.isValid()) {
                *error = QStringLiteral("\"%1\" has no item \"%2\"").arg(path, value);
                return false;
            }
            at = found;
        }
        if (!at.isValid()) {
            *error = QStringLiteral("give %1=item/path").arg(path);
            return false;
        }
        view->setCurrentIndex(at);
        view->scrollTo(at);
        emit view->clicked(at);
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(control); slider && !value.startsWith(QLatin1String("drag:"))) {
        // (A drag across a slider is a mouse drag like any other, below.)
        // Slider positions count in steps of 1/scale (see platform/appkit/Controls.h).
        double v = 0;
        if (!toNumber(value, &v)) {
            *error = QStringLiteral("give %1=NUMBER").arg(path);
            return false;
        }
        bool scaled = false;
        double scale = slider->property("scale").toDouble(&scaled);
        if (!scaled || !(scale > 0)) scale = 1;
        const int position = int(std::lround(std::clamp(v * scale, double(slider->minimum()), double(slider->maximum()))));
        // As a hand drags it: pressed, moved, released.
        slider->setSliderDown(true);
        slider->setSliderPosition(position);
        slider->setSliderDown(false);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        double v = 0;
        if (!toNumber(value, &v)) {
            *error = QStringLiteral("give %1=NUMBER").arg(path);
            return false;
        }
        if (auto* whole = qobject_cast<QSpinBox*>(spin))
            whole->setValue(int(std::lround(v)));
        else if (auto* real = qobject_cast<QDoubleSpinBox*>(spin))
            real->setValue(v);
        else if (auto* text = spin->findChild<QLineEdit*>())
            text->setText(value);
        emit spin->editingFinished();
    } else if (auto* field = qobject_cast<QLineEdit*>(control)) {
        field->setText(value);
        emit field->editingFinished();
    } else if (control->metaObject()->indexOfMethod("chooseColor(QColor)") >= 0 && value.startsWith('#')) {
        // A colour well takes the colour as if chosen in its colour panel.
        const QColor colour = QColor::fromString(value);
        if (!colour.isValid()) {
            *error = QStringLiteral("give %1=#RRGGBB").arg(path);
            return false;
        }
        QMetaObject::invokeMethod(control, "chooseColor", Q_ARG(QColor, colour));
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        const bool toState = value == QLatin1String("1");
        if (value.isEmpty() || !button->isCheckable() || button->isChecked() != toState) button->click();
    } else if (const QList<QAbstractButton*> cells = radioCells(control); !cells.isEmpty() && !value.isEmpty() &&
                                                                        !value.startsWith(QLatin1String("drag:"))) {
        // A radio group: the cell of that title, or of that tag.
        QAbstractButton* cell = nullptr;
        for (QAbstractButton* b : cells)
            if (!cell && withoutMnemonic(b->text()) == value) cell = b;
        bool isTag = false;
        const int tag = value.toInt(&isTag);
        for (QAbstractButton* b : cells)
            if (!cell && isTag && b->property("tag").toInt() == tag && b->property("tag").isValid()) cell = b;
        if (!cell) {
            *error = QStringLiteral("\"%1\" has no cell \"%2\"").arg(path, value);
            return false;
        }
        if (!cell->isChecked()) cell->click();
    } else if (value.startsWith(QLatin1String("drag:"))) {
        const QStringList n = value.mid(5).split(',');
        bool ok = n.size() == 4;
        double v[4] = {};
        for (int i = 0; ok && i < 4; ++i) v[i] = n[i].trimmed().toDouble(&ok);
        if (!ok) {
            *error = QStringLiteral("give %1=drag:X1,Y1,X2,Y2").arg(path);
            return false;
        }
        new MouseDrag(control, QPointF(v[0], v[1]), QPointF(v[2], v[3]));
    } else {
        *error = QStringLiteral("\"%1\" is no button, pop-up, slider, spin box, radio group, tab view, item view or "
                                "text field (or give "
                                "drag:X1,Y1,X2,Y2 or key:KEYS)").arg(path);
        return false;
    }
    return true;
}

}  // namespace velmhost
