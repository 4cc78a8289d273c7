// Whether an open drawer shows its whole contents to a person: the panel is
// on the screen, and every control in it lies inside the part of the panel
// that is seen, or the drawer has a scroll bar that reaches it. A control cut
// by the box it sits in, or a label or check box whose text is wider than the
// control, counts as cut too.
#pragma once

#include "platform/appkit/Drawer.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

namespace velmtest {

inline QString describe(const QWidget* w)
{
    QString s = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        s += " \"" + b->text() + "\"";
    if (const auto* l = qobject_cast<const QLabel*>(w); l && !l->text().isEmpty())
        s += " \"" + l->text() + "\"";
    return s;
}

// The text a control shows in one line, and the width it has for it.
inline bool textCut(const QWidget* w, QString* why)
{
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText)
            return false;
        const int need = l->fontMetrics().horizontalAdvance(l->text()) + 2 * l->margin();
        if (need <= l->contentsRect().width())
            return false;
        *why = QString("text needs %1, has %2").arg(need).arg(l->contentsRect().width());
        return true;
    }
    const bool check = qobject_cast<const QCheckBox*>(w) != nullptr;
    if (check || qobject_cast<const QRadioButton*>(w)) {
        const auto* b = static_cast<const QAbstractButton*>(w);
        if (b->text().isEmpty())
            return false;
        // Where the style puts the text beside the box, and the text's width.
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        const QRect text = b->style()->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                                                      &opt, b);
        const int need = text.left() + b->fontMetrics().horizontalAdvance(b->text().remove('&'));
        if (need <= b->width())
            return false;
        *why = QString("text needs %1, has %2").arg(need).arg(b->width());
        return true;
    }
    return false;
}

// Lets the event loop run until the drawer's panel is on the screen.
inline bool waitUntilShown(const platform::appkit::Drawer* d, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    const auto shown = [d] {
        const QWidget* p = d->panel();
        return p && p->isVisible() && p->windowHandle() && p->windowHandle()->isExposed();
    };
    while (!shown() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return shown();
}

inline testing::AssertionResult showsWholeContents(const platform::appkit::Drawer* d)
{
    const QString name = d->objectName();
    QWidget* panel = d->panel();
    if (!panel || !panel->isVisible())
        return testing::AssertionFailure() << name.toStdString() << " is not shown";
    if (const QScreen* s = panel->screen(); s && !s->availableGeometry().contains(panel->frameGeometry()))
        return testing::AssertionFailure() << name.toStdString() << " lies partly off the screen";
    auto* area = panel->findChild<QScrollArea*>();
    if (!area || !area->widget())
        return testing::AssertionFailure() << name.toStdString() << " has no contents";
    if (!panel->rect().contains(area->geometry()))
        return testing::AssertionFailure() << name.toStdString() << ": the contents' area sticks out of the panel";
    QWidget* content = area->widget();
    const QWidget* viewport = area->viewport();
    // How far a person sees into the contents, scrolled to the end where the
    // drawer scrolls; never past the contents' own rectangle.
    const QScrollBar* h = area->horizontalScrollBar();
    const QScrollBar* v = area->verticalScrollBar();
    const int reachW = viewport->width() + (h->isVisible() ? h->maximum() : 0);
    const int reachH = viewport->height() + (v->isVisible() ? v->maximum() : 0);
    const QRect seen(0, 0, std::min(reachW, content->width()), std::min(reachH, content->height()));
    testing::AssertionResult result = testing::AssertionSuccess();
    bool failed = false;
    const auto fail = [&](const QWidget* c, const QString& how) {
        if (!failed)
            result = testing::AssertionFailure() << name.toStdString() << " (contents " << content->width() << "x"
                                                 << content->height() << ", seen " << seen.width() << "x"
                                                 << seen.height() << "):";
        failed = true;
        result << "\n  " << describe(c).toStdString() << " " << how.toStdString();
    };
    for (QWidget* c : content->findChildren<QWidget*>()) {
        if (c->isWindow() || !c->isVisibleTo(content))
            continue;
        const QRect r(c->mapTo(content, QPoint(0, 0)), c->size());
        QString why;
        if (!seen.contains(r))
            fail(c, QString("at %1,%2 %3x%4 is out of reach").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
        else if (c->parentWidget() != content && !c->parentWidget()->rect().contains(c->geometry()))
            fail(c, "is cut by " + describe(c->parentWidget()));
        else if (textCut(c, &why))
            fail(c, why);
    }
    return result;
}

} // namespace velmtest
