// velmhost run as a program in a scratch folder: bundles of the build linked
// into its plugins/ folder, eegsim streaming into its devices/ folder, and
// runs that must end by themselves.
#pragma once

#include "HostPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <list>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace velmtest {

// What a velmhost run left behind.
struct HostRun {
    bool timedOut = false;
    int exitCode = -1; // -1 when it crashed or timed out
    double seconds = 0; // from start to end
    QByteArray out;
    QString err;
};

// The "key = value" lines --print-outputs wrote whose key starts with prefix
// (an empty one takes them all).
inline std::map<std::string, std::string> printedOutputs(const QByteArray& out, const QByteArray& prefix = {})
{
    std::map<std::string, std::string> values;
    for (const QByteArray& line : out.split('\n')) {
        const int eq = line.indexOf(" = ");
        if (eq > 0 && !line.startsWith(' ') && line.startsWith(prefix))
            values[line.left(eq).toStdString()] = line.mid(eq + 3).toStdString();
    }
    return values;
}

// An output as a number; NaN when it was not printed.
inline double outputNumber(const std::map<std::string, std::string>& values, const std::string& key)
{
    const auto it = values.find(key);
    return it == values.end() ? std::nan("") : std::strtod(it->second.c_str(), nullptr);
}

// The bands a patch prints, by the names in its outputs' keys.
inline const char* const kBandNames[9] = {"eye", "delta", "theta", "alpha", "lowbeta",
                                          "midbeta", "highbeta", "gamma", "ac"};

// The band whose output before + band + "Peak" + after is the largest.
inline std::string largestBand(const std::map<std::string, std::string>& values, const std::string& before,
                               const std::string& after = {})
{
    std::string best;
    double v = -1;
    for (const char* b : kBandNames) {
        const double x = outputNumber(values, before + b + "Peak" + after);
        if (x > v) {
            v = x;
            best = b;
        }
    }
    return best;
}

class HostOnDevice : public ::testing::Test {
protected:
    // bundles: file names under the build's plugins/ folder, the only ones the runs load.
    explicit HostOnDevice(QStringList bundles) : bundles_(std::move(bundles)) {}

    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(devices()));
        ASSERT_TRUE(QDir().mkpath(plugins()));
        for (const QString& b : bundles_)
            ASSERT_TRUE(QFile::link(kPlugins + b, plugins() + '/' + b));
    }
    void TearDown() override
    {
        stop(sim_);
        for (QProcess& p : more_)
            stop(p);
    }

    QString devices() const { return dir_.filePath("devices"); }
    QString plugins() const { return dir_.filePath("plugins"); }

    // eegsim as a kind-0 device of this name in devices(), with these further
    // options; back once its terminal is there.
    void startDevice(const QString& name, const QStringList& options) { launch(sim_, name, options); }
    // One more simulated device beside the first, a simulator of its own.
    void addDevice(const QString& name, const QStringList& options)
    {
        more_.emplace_back();
        launch(more_.back(), name, options);
    }
    // Every simulated device unplugged.
    void stopDevices()
    {
        stop(sim_);
        for (QProcess& p : more_)
            stop(p);
        more_.clear();
    }
    // One simulated device unplugged; replugDevices() plugs it in again.
    void unplugDevice(const QString& name)
    {
        for (QProcess* p : allDevices()) {
            const QStringList args = p->arguments();
            const int at = args.indexOf("--name");
            if (at >= 0 && args.value(at + 1) == name) {
                stop(*p);
                for (int i = 0; i < 100 && QFile::exists(devices() + "/cu." + name); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ASSERT_FALSE(QFile::exists(devices() + "/cu." + name));
                return;
            }
        }
        ADD_FAILURE() << "no device " << name.toStdString();
    }
    // Every simulated device plugged in again for the next session: a real
    // adapter is free once the program has ended, the simulator's terminal
    // (which it holds open) only when it starts anew.
    void replugDevices()
    {
        for (QProcess* p : allDevices()) {
            const QStringList args = p->arguments();
            stop(*p);
            const int at = args.indexOf("--name");
            ASSERT_GE(at, 0);
            QStringList options = args.mid(at + 2);
            launch(*p, args.at(at + 1), options, args.mid(0, at));
        }
    }

    // The options that give a run a composition and the scratch bundles.
    QStringList bundleArgs(const QString& composition) const
    {
        return {composition, "--plugins", plugins()};
    }
    // The options that give a run the scratch devices and its length.
    QStringList deviceArgs(double seconds) const
    {
        return {"--device-dir", devices(), "--seconds", QString::number(seconds)};
    }

    // velmhost with these arguments in env_; killed, and a failure, past timeoutMs.
    HostRun runHost(const QStringList& args, int timeoutMs = 120000)
    {
        QProcess p;
        p.setProcessEnvironment(env_);
        QElapsedTimer clock;
        clock.start();
        p.start(kBin + "velmhost", args);
        HostRun r;
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "velmhost timed out";
            r.timedOut = true;
            r.err = "timed out";
            return r;
        }
        r.seconds = clock.elapsed() / 1000.0;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    // The standard output of a run that must end well (empty when it timed out).
    QByteArray runWell(const QStringList& args)
    {
        const HostRun r = runHost(args);
        if (!r.timedOut) {
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        }
        return r.out;
    }

    QTemporaryDir dir_;
    QProcess sim_;
    QProcessEnvironment env_ = QProcessEnvironment::systemEnvironment();

private:
    // Starts eegsim as `kind` (the options before --name: --kind, --dir) and
    // waits for its terminal.
    void launch(QProcess& p, const QString& name, const QStringList& options, QStringList before = {})
    {
        if (before.isEmpty())
            before = QStringList{"--kind", "0", "--dir", devices()};
        const QString log = dir_.filePath("eegsim-" + name);
        p.setStandardOutputFile(log + ".out");
        p.setStandardErrorFile(log + ".log");
        p.start(kBin + "eegsim", before + QStringList{"--name", name} + options);
        ASSERT_TRUE(p.waitForStarted());
        const QString terminal = devices() + "/cu." + name;
        for (int i = 0; i < 1200 && !QFile::exists(terminal); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(QFile::exists(terminal));
    }
    // The first device if it was started, and every one added (unplugged or not).
    std::vector<QProcess*> allDevices()
    {
        std::vector<QProcess*> all;
        if (sim_.state() != QProcess::NotRunning)
            all.push_back(&sim_);
        for (QProcess& p : more_)
            all.push_back(&p);
        return all;
    }
    static void stop(QProcess& p)
    {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        if (!p.waitForFinished(5000))
            p.kill();
        p.waitForFinished();
    }

    QStringList bundles_;
    std::list<QProcess> more_;
};

} // namespace velmtest
