#include "host/WindowControls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace velmhost {

namespace {

QWidget* shownWindow(const QString& name)
{
    // Of several windows with that title, the one in front.
    const auto named = [&](const QWidget* w) {
        return w && w->isVisible() && (w->windowTitle() == name || w->objectName() == name);
    };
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
        : QObject(target), target_(target), from_(from), to_(to)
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
        QMouseEvent e(type, at, target_->mapToGlobal(at), button, held, {});
        QApplication::sendEvent(target_, &e);
    }

    QWidget* target_;  // the parent: the drag ends with it
    QPointF from_, to_;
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
    QWidget* control = window->findChild<QWidget*>(path.mid(slash + 1));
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
    } else if (auto* field = qobject_cast<QLineEdit*>(control)) {
        field->setText(value);
        emit field->editingFinished();
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        const bool toState = value == QLatin1String("1");
        if (value.isEmpty() || !button->isCheckable() || button->isChecked() != toState) button->click();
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
    } else if (qobject_cast<QAbstractSlider*>(control) || qobject_cast<QSpinBox*>(control)) {
        // A value as the control reports it; a slider's "scale" turns it into a position.
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok) {
            *error = QStringLiteral("give %1=NUMBER").arg(path);
            return false;
        }
        if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
            const QVariant scale = slider->property("scale");
            slider->setValue(int(std::lround(v * (scale.isValid() ? scale.toDouble() : 1.0))));
        } else {
            static_cast<QSpinBox*>(control)->setValue(int(std::lround(v)));
        }
    } else {
        *error = QStringLiteral("\"%1\" is no button, pop-up, tab view, item view, slider, stepper or text field (or give "
                                "drag:X1,Y1,X2,Y2 or key:KEYS)").arg(path);
        return false;
    }
    return true;
}

}  // namespace velmhost
