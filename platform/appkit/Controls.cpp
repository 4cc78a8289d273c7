/*
 * Reads and sets the value of a control known only as a QObject, choosing by qobject_cast what its
 * class can hold. Buttons, sliders and spin boxes give their number directly; other controls go
 * through their text, so integerValue falls back on floatValue and that on stringValue, while the
 * number setters end in setStringValue. Nothing is kept here: the state is in the widgets and
 * their "scale" and "tag" properties.
 */
#include "platform/appkit/Controls.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::appkit {
namespace {

double scaleOf(const QObject* o)
{
    // A missing, non-numeric or zero scale counts as 1, so callers may divide by the result.
    bool ok = false;
    const double s = o->property("scale").toDouble(&ok);
    return ok && s != 0.0 ? s : 1.0;
}

double parseC(const QString& text, bool* ok)
{
    // The C locale makes "1.5" read the same whatever the user's decimal sign is; spaces around
    // the number are dropped first.
    return QLocale::c().toDouble(text.trimmed(), ok);
}

} // namespace

int integerValue(const QObject* control)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(control))
        return b->isChecked() ? 1 : 0;
    // Rounds to the nearest whole value: position 250 at scale 100 is 2.5 and gives 3.
    if (auto* s = qobject_cast<const QAbstractSlider*>(control))
        return static_cast<int>(std::lround(s->value() / scaleOf(s)));
    if (auto* s = qobject_cast<const QSpinBox*>(control))
        return s->value();
    // Text is cut toward zero, not rounded: "2.9" gives 2. Text that is no number arrives as NaN
    // and gives 0.
    const float f = floatValue(control);
    return std::isfinite(f) ? static_cast<int>(f) : 0;
}

float floatValue(const QObject* control)
{
    if (auto* s = qobject_cast<const QAbstractSlider*>(control))
        return static_cast<float>(s->value() / scaleOf(s));
    if (auto* s = qobject_cast<const QSpinBox*>(control))
        return static_cast<float>(s->value());
    // Buttons must be caught before the text fallback, which would try to parse their titles.
    if (auto* b = qobject_cast<const QAbstractButton*>(control))
        return b->isChecked() ? 1.0f : 0.0f;
    // Without this test a null control would reach the parser as empty text and give NaN instead
    // of 0.
    if (!control)
        return 0.0f;
    bool ok = false;
    const double v = parseC(stringValue(control), &ok);
    return ok ? static_cast<float>(v) : std::numeric_limits<float>::quiet_NaN();
}

QString stringValue(const QObject* control)
{
    if (auto* e = qobject_cast<const QLineEdit*>(control))
        return e->text();
    if (auto* l = qobject_cast<const QLabel*>(control))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(control))
        return b->text();
    if (auto* p = qobject_cast<const QComboBox*>(control))
        return p->currentText(); // a pop-up's value is its chosen item's title
    return {};
}

void setIntegerValue(QObject* control, int v)
{
    if (!control)
        return;
    // The blocker restores the state it found, so the nested one in setStringValue does not
    // unblock the control early.
    QSignalBlocker block(control);
    if (auto* b = qobject_cast<QAbstractButton*>(control))
        b->setChecked(v != 0);
    else if (auto* s = qobject_cast<QAbstractSlider*>(control))
        s->setValue(static_cast<int>(std::lround(v * scaleOf(s))));
    else if (auto* s = qobject_cast<QSpinBox*>(control))
        s->setValue(v);
    else
        setStringValue(control, QString::number(v));
}

void setFloatValue(QObject* control, float v)
{
    if (!control)
        return;
    QSignalBlocker block(control);
    // The inverse of the read: 2.5 at scale 100 sets position 250.
    if (auto* s = qobject_cast<QAbstractSlider*>(control))
        s->setValue(static_cast<int>(std::lround(v * scaleOf(s))));
    else if (auto* s = qobject_cast<QSpinBox*>(control))
        s->setValue(static_cast<int>(std::lround(v)));
    else if (auto* b = qobject_cast<QAbstractButton*>(control))
        b->setChecked(v != 0.0f);
    else
        setStringValue(control, formatNumber(v));
}

void setStringValue(QObject* control, const QString& s)
{
    QSignalBlocker block(control);
    if (auto* e = qobject_cast<QLineEdit*>(control))
        e->setText(s);
    else if (auto* l = qobject_cast<QLabel*>(control))
        l->setText(s);
    else if (auto* b = qobject_cast<QAbstractButton*>(control))
        b->setText(s);
}

int indexOfSelectedItem(const QObject* popup)
{
    auto* c = qobject_cast<const QComboBox*>(popup);
    return c ? c->currentIndex() : -1;
}

void selectItemAtIndex(QObject* popup, int index)
{
    auto* c = qobject_cast<QComboBox*>(popup);
    if (!c)
        return;
    QSignalBlocker block(c);
    // Index -1 clears the choice in a QComboBox.
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

void removeAllItems(QObject* popup)
{
    if (auto* c = qobject_cast<QComboBox*>(popup)) {
        QSignalBlocker block(c);
        c->clear();
    }
}

void addItemWithTitle(QObject* popup, const QString& title)
{
    if (auto* c = qobject_cast<QComboBox*>(popup)) {
        QSignalBlocker block(c);
        // Qt may make the first item added to an empty pop-up current, so a choice is set after
        // filling, as fillPopup does.
        c->addItem(title);
    }
}

int selectedTag(const QObject* matrix)
{
    if (!matrix)
        return -1;
    // Searches nested children too; the first checked button decides.
    for (auto* b : matrix->findChildren<QAbstractButton*>())
        if (b->isChecked())
            return b->property("tag").toInt();
    return -1;
}

bool selectCellWithTag(QObject* matrix, int tag)
{
    if (!matrix)
        return false;
    for (auto* b : matrix->findChildren<QAbstractButton*>()) {
        bool ok = false;
        // A button without a tag also converts to 0; ok keeps it from matching a search for tag 0.
        if (b->property("tag").toInt(&ok) == tag && ok) {
            QSignalBlocker block(b);
            b->setChecked(true);
            return true;
        }
    }
    return false;
}

void showTransferProgress(QObject* bar, bool running, bool complete, int64_t received, int64_t expected)
{
    auto* b = qobject_cast<QProgressBar*>(bar);
    if (!b)
        return;
    constexpr int kSteps = 1000;
    if (running && expected <= 0) {
        b->setRange(0, 0); // a busy bar
        return;
    }
    // Restoring a real range also ends the busy state an earlier call may have set.
    b->setRange(0, kSteps);
    // The division is reached only with expected above 0. Receiving 3 of 8 bytes gives 0.375, step
    // 375; more bytes than expected stay at full.
    const double part = running ? std::min(1.0, double(received) / double(expected)) : complete ? 1.0 : 0.0;
    b->setValue(int(part * kSteps));
}

QString formatNumber(double v)
{
    // Six significant digits hide the float's rounding: 1.88f widened to double still prints as
    // "1.88".
    return QLocale::c().toString(v, 'g', 6);
}

} // namespace platform::appkit
