// Showing the port pane and waiting out its second device listing.
#pragma once

#include <QTimer>
#include <QWidget>
#include <QtCore/qtestsupport_core.h>

#include <memory>

namespace velmtest {

// The pane lists the devices once more 0.3 s after it loads. Qt fires timers
// in the order they fall due, so once a 0.3 s timer started now has fired, so
// has the pane's, however late a loaded machine runs them: nothing a test
// does then is overwritten by that listing. False when it never came.
inline bool showPortPaneRelisted(QWidget* pane)
{
    // Shared: a timer that fires after the wait gave up finds it still there.
    const auto relisted = std::make_shared<bool>(false);
    QTimer::singleShot(300, pane, [relisted] { *relisted = true; });
    pane->resize(pane->sizeHint());
    pane->show();
    return QTest::qWaitFor([relisted] { return *relisted; }, 60000);
}

} // namespace velmtest
