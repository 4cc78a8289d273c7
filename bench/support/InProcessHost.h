// velmhost in the benchmark's process: Qt, GLUT, the bundles of the build
// (loaded once, as velmhost does) and eegsim streaming into a private device
// folder; and velmhost's frame clock. Needs VELM4_BINARY_DIR and
// VELM4_PLUGIN_DIR (the target's compile definitions).
#pragma once

#include "host/BundleLoader.h"
#include "host/CompositionRunner.h"
#include "host/HostWindow.h"
#include "tests/support/EegsimProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>

#include <GL/freeglut.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velm4bench {

struct InProcessHost {
    velmtest::DeviceFolder devices;
    std::unique_ptr<velmtest::Eegsim> sim;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<velmhost::BundleLoader> bundles = std::make_unique<velmhost::BundleLoader>();

    // The first call makes it: programName must outlive the process (Qt
    // keeps argv), eegsimArgs follow "--kind 0 --dir DEVICES".
    static InProcessHost& shared(const char* programName = "bench", std::vector<std::string> eegsimArgs = {})
    {
        if (!instance())
            instance().reset(new InProcessHost(programName, std::move(eegsimArgs)));
        return *instance();
    }
    // Before main returns: Qt must not be torn down among the statics.
    static void end() { instance().reset(); }

    ~InProcessHost()
    {
        sim.reset();
        bundles.reset();
        app.reset();
    }

private:
    static std::unique_ptr<InProcessHost>& instance()
    {
        static std::unique_ptr<InProcessHost> host;
        return host;
    }

    InProcessHost(const char* programName, std::vector<std::string> eegsimArgs)
    {
        setenv("VELM4_DEVICE_DIR", devices.path.c_str(), 1);
        std::vector<std::string> args{"--kind", "0", "--dir", devices.path};
        args.insert(args.end(), eegsimArgs.begin(), eegsimArgs.end());
        sim = std::make_unique<velmtest::Eegsim>(args);
        static int argc = 1;
        static char* argv[] = {const_cast<char*>(programName), nullptr};
        velmhost::setHostGLDefaults();
        app = std::make_unique<QApplication>(argc, argv);
        int glutArgc = 1;
        char* glutArgv[] = {const_cast<char*>(programName), nullptr};
        glutInit(&glutArgc, glutArgv);
        // VELM4_PLUGIN_DIR in the environment compares other builds of the bundles.
        const QString folder = qEnvironmentVariable("VELM4_PLUGIN_DIR", QStringLiteral(VELM4_PLUGIN_DIR));
        bundles->loadFolder(folder);
    }
};

// velmhost's frame loop: the clock queues a tick (one at a time), the tick
// renders a frame and tells the window, then sets the clock to the next
// frame's time by the wall clock (at once when that has passed).
struct FrameClock {
    velmhost::CompositionRunner& runner;
    velmhost::HostWindow* window = nullptr;
    QTimer clock;
    QElapsedTimer sinceFirstFrame;
    long firstFrame = 0;
    bool queued = false, failed = false;
    std::function<void()> afterFrame; // told after each tick

    explicit FrameClock(velmhost::CompositionRunner& r, velmhost::HostWindow* w = nullptr) : runner(r), window(w)
    {
        clock.setTimerType(Qt::PreciseTimer);
        clock.setInterval(int(1000 / velmhost::CompositionRunner::kFrameRate));
        QObject::connect(&clock, &QTimer::timeout, [this] {
            if (queued)
                return;
            queued = true;
            QMetaObject::invokeMethod(
                &clock, [this] { tick(); }, Qt::QueuedConnection);
        });
    }
    void start() { clock.start(); }
    void stop() { clock.stop(); }

private:
    void tick()
    {
        queued = false;
        if (!sinceFirstFrame.isValid()) {
            sinceFirstFrame.start();
            firstFrame = runner.frameCount();
        }
        if (!runner.renderFrame())
            failed = true;
        if (window)
            window->frameRendered();
        if (afterFrame)
            afterFrame();
        if (!clock.isActive())
            return;
        clock.start(velmhost::CompositionRunner::msUntilFrame(runner.frameCount() - firstFrame,
                                                              sinceFirstFrame.nsecsElapsed()));
    }
};

} // namespace velm4bench
