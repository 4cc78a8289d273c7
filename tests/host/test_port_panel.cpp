// The host window's port panel: output values refreshed in place look
// exactly like a panel built anew with the same values and painted by the
// style's own item delegate, whatever the texts (row heights, elision, the
// cells repainted).

#include "host/CompositionRunner.h"
#include "host/HostWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QSurfaceFormat>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include "tests/support/NeedsDisplay.h"

#include <cstdlib>
#include <memory>
#include <utility>

using namespace platform::qc;
using namespace velmhost;

namespace {

class Outputs : public QCPlugIn {
public:
    Outputs()
    {
        addInputPort("inputFlag", PortType::Boolean);
        for (const char* k : {"outputA", "outputB", "outputC", "outputD"}) addOutputPort(k, PortType::Number);
        addOutputPort("outputCount", PortType::Index);
        addOutputPort("outputText", PortType::String);
        addOutputPort("outputLong", PortType::String);
        addOutputPort("outputE", PortType::Number);
    }
    PlugInAttributes attributes() const override { return {"Outputs", ""}; }
    ExecutionMode executionMode() const override { return ExecutionMode::Processor; }
    bool execute(QCPlugInContext*, double, const QVariantMap&) override { return true; }
};

struct Values {
    double a, b, c, d;
    unsigned count;
    const char* text;
    QString longText;
    double e;
};

void publish(Outputs* p, const Values& v)
{
    p->setOutputNumber("outputA", v.a);
    p->setOutputNumber("outputB", v.b);
    p->setOutputNumber("outputC", v.c);
    p->setOutputNumber("outputD", v.d);
    p->setOutputIndex("outputCount", v.count);
    p->setOutputString("outputText", QString::fromUtf8(v.text));
    p->setOutputString("outputLong", v.longText);
    p->setOutputNumber("outputE", v.e);
}

// The panel as the window's backing store holds it: what was painted.
// A loaded machine may paint late: the picture counts once a round of
// events leaves it as it was.
QImage shownPanel(HostWindow& w)
{
    auto* tree = w.findChild<QTreeWidget*>();
    auto grab = [&] {
        const QPoint at = tree->mapTo(&w, QPoint(0, 0));
        return w.windowHandle()->screen()->grabWindow(w.winId(), at.x(), at.y(), tree->width(), tree->height()).toImage();
    };
    QApplication::processEvents();
    QTest::qWait(100);
    QImage shown = grab();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QTest::qWait(100);
        QImage again = grab();
        if (again == shown || clock.elapsed() > 60000)
            return again;
        shown = std::move(again);
    }
}

// The runner with its GL and one patch "p" of kind P, which it returns;
// null (and why in error) without GL.
template <class P>
P* withPatch(CompositionRunner& runner, QString* error)
{
    if (!runner.initializeGL(error)) return nullptr;
    runner.setFrameSize(QSize(64, 48));
    auto owned = std::make_unique<P>();
    P* plugIn = owned.get();
    runner.addPatch("p", std::move(owned));
    return plugIn;
}

std::unique_ptr<HostWindow> shownWindow(CompositionRunner& runner, bool styleDelegate = false)
{
    auto w = std::make_unique<HostWindow>(&runner, "panel.json");
    if (styleDelegate) {
        auto* tree = w->findChild<QTreeWidget*>();
        tree->setItemDelegate(new QStyledItemDelegate(tree));
    }
    w->resize(1000, 520);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return w;
}

}  // namespace

TEST(PortPanel, ValuesRefreshedInPlaceLookAsAPanelBuiltAnew)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    CompositionRunner runner;
    QString error;
    Outputs* plugIn = withPatch<Outputs>(runner, &error);
    ASSERT_TRUE(plugIn) << error.toStdString();
    const QString longText = QStringLiteral("1CF 1DE 201 200\\r").repeated(40);
    publish(plugIn, {0.5, 1, 2, 3, 7, "start", longText, 9});
    ASSERT_TRUE(runner.renderFrame());

    auto window = shownWindow(runner);
    // Each step changes some outputs: next to unchanged ones, to and from
    // texts of other scripts (rows measured again) and long elided texts.
    const Values steps[] = {
        {0.051400046795606, 1, 2.25, 3, 8, "start", longText, 9},
        {0.016419269144535, 1.5, 2.25, 4, 9, "\"plain\"", longText + "A", 10},
        {0.016419269144535, 1.5, 2.25, 4, 9, "Gr\u00fc\u00dfe \U0001D400\U0001D401 \u2a0c", "short", 10},
        {11.392712593078613, 1.5, 2.5, 4, 10, "Gr\u00fc\u00dfe \U0001D400\U0001D401 \u2a0c", "short", 11},
        {11.392712593078613, 0, 2.5, 4.75, 10, "back to ASCII", longText, 11},
        {11.392712593078613, 0, 2.5, 4.75, 10, "back to ASCII", longText, 11},
    };
    int step = 0;
    for (const Values& v : steps) {
        publish(plugIn, v);
        window->refreshPorts();
        const QImage refreshed = shownPanel(*window);
        // A panel built anew, shown alone as the refreshed one was.
        window->hide();
        auto fresh = shownWindow(runner, true);
        const QImage built = shownPanel(*fresh);
        fresh.reset();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_FALSE(refreshed.isNull());
        EXPECT_EQ(refreshed, built) << "step " << step;
        if (refreshed != built) {
            refreshed.save(QStringLiteral("port-panel-refreshed-%1.png").arg(step));
            built.save(QStringLiteral("port-panel-built-%1.png").arg(step));
        }
        ++step;
    }
}

// A patch with a state line of its own (a device missing or lost).
class Saying : public QCPlugIn {
public:
    PlugInAttributes attributes() const override { return {"Saying", ""}; }
    ExecutionMode executionMode() const override { return ExecutionMode::Processor; }
    bool execute(QCPlugInContext*, double, const QVariantMap&) override { return true; }
    QString statusMessage() const override { return line; }
    QString line;
};

TEST(PortPanel, APatchsStateLineStandsInTheStatusBar)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    CompositionRunner runner;
    QString error;
    Saying* plugIn = withPatch<Saying>(runner, &error);
    ASSERT_TRUE(plugIn) << error.toStdString();
    ASSERT_TRUE(runner.renderFrame());
    auto window = shownWindow(runner);
    auto shown = [&] {
        window->refreshPorts();
        QApplication::processEvents();
        auto* label = window->statusBar()->findChild<QLabel*>(QStringLiteral("patchStatus"));
        return label && label->isVisible() ? label->text().toStdString() : std::string();
    };
    EXPECT_EQ(shown(), "");
    for (const QString& line : {QStringLiteral("No EEG device found"),
                               QStringLiteral("Device Wendr1 disconnected \u2014 reconnecting"), QString()}) {
        plugIn->line = line;
        EXPECT_EQ(shown(), line.toStdString());
    }
    // A passing message (an input that was refused) leaves it standing.
    plugIn->line = QStringLiteral("Device Wendr1 connected");
    window->statusBar()->showMessage(QStringLiteral("refused"), 5000);
    EXPECT_EQ(shown(), plugIn->line.toStdString());

    // A line longer than the window is wide reads whole on more lines, inside
    // the window, and a short one takes one line again.
    plugIn->line = QStringLiteral("Device usbserial-0 not opened: permission denied on /dev/ttyUSB0 (crw-rw---- root "
                                  "dialout): as root, usermod -aG dialout someone, then log in again; ")
                       .repeated(3) + QStringLiteral("the end");
    auto* label = window->statusBar()->findChild<QLabel*>(QStringLiteral("patchStatus"));
    for (int frame = 0; frame < 3; ++frame)
        shown();
    ASSERT_TRUE(label);
    const QRect inWindow(label->mapTo(window.get(), QPoint(0, 0)), label->size());
    EXPECT_TRUE(window->rect().contains(inWindow)) << inWindow.right() << " " << window->width();
    const QRect text = label->fontMetrics().boundingRect(QRect(0, 0, label->contentsRect().width(), 1 << 20),
                                                         Qt::TextWordWrap, label->text());
    EXPECT_LE(text.height(), label->contentsRect().height());
    EXPECT_GT(text.height(), 2 * label->fontMetrics().height());
    plugIn->line = QStringLiteral("Device Wendr1 connected");
    for (int frame = 0; frame < 3; ++frame)
        shown();
    EXPECT_LT(label->height(), 2 * label->fontMetrics().height());
}

int main(int argc, char** argv)
{
    if (auto rc = velm4test::runWithoutDisplay(argc, argv))
        return *rc;
    // Windows of the offscreen platform are images of their own: other
    // programs' windows on the display cannot cover them (GL still comes
    // from the display).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QSurfaceFormat f;
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(f);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
