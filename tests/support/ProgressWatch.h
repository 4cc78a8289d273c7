// What a window's progress bar and progress text showed while a transfer
// ran, looked at as a user sees them: every change of the bar's value, and
// the bar and the text at each turn of the event loop.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <functional>

namespace velm4test {

struct ProgressWatch {
    int valueChanges = 0;
    bool sawPart = false; // a determinate bar between empty and full
    bool sawBusy = false; // a busy bar (no length known)
    QStringList texts;    // each text shown, in order, once per change
    qint64 elapsedMs = 0;

    // Watches until done() holds (true) or timeoutMs passed (false).
    bool watch(QProgressBar* bar, const std::function<QString()>& text, const std::function<bool()>& done,
               int timeoutMs)
    {
        if (!bar)
            return false;
        QMetaObject::Connection c = QObject::connect(bar, &QProgressBar::valueChanged, [this] { ++valueChanges; });
        QElapsedTimer clock;
        clock.start();
        bool ended = false;
        while (!(ended = done()) && clock.elapsed() < timeoutMs) {
            look(bar, text());
            QTest::qWait(5);
        }
        look(bar, text());
        elapsedMs = clock.elapsed();
        QObject::disconnect(c);
        return ended;
    }

    // The most changes a window may show in that time when it hears a
    // transfer a few times a second (200 ms apart), with what it showed
    // before, its start, its first report and its last.
    int fewPerSecond() const { return int(elapsedMs / 200) + 4; }

    // Texts seen that start with prefix.
    QStringList startingWith(const QString& prefix) const
    {
        return texts.filter(QRegularExpression("^" + QRegularExpression::escape(prefix)));
    }

    // A text told part of a body of size bytes while it came: "Received N of
    // SIZE bytes" when the length was announced, else "Received N bytes".
    bool toldPartOf(qint64 size, bool announced) const
    {
        const QRegularExpression told(announced ? QStringLiteral("^Received (\\d+) of %1 bytes$").arg(size)
                                                : QStringLiteral("^Received (\\d+) bytes$"));
        for (const QString& t : texts) {
            const auto m = told.match(t);
            if (m.hasMatch() && m.captured(1).toLongLong() > 0 && m.captured(1).toLongLong() < size)
                return true;
        }
        return false;
    }

private:
    void look(QProgressBar* bar, const QString& t)
    {
        if (bar->maximum() == 0)
            sawBusy = true;
        else if (bar->value() > bar->minimum() && bar->value() < bar->maximum())
            sawPart = true;
        if (texts.isEmpty() || texts.back() != t)
            texts << t;
    }
};

} // namespace velm4test
