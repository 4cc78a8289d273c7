// Waiting for a new session-bus subscription to be in place.
#pragma once

#include <QElapsedTimer>
#include <QtCore/qtestsupport_core.h>

#include <functional>

namespace velmtest {

// The bus takes a subscription in its own time and drops what was posted
// before it: post until the subscriber sees one come back (up to 60 s).
// False when none did.
inline bool postUntilBack(const std::function<void()>& post, const std::function<bool()>& back)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        post();
        if (QTest::qWaitFor(back, 100))
            return true;
    }
    return false;
}

} // namespace velmtest
