// velmhost, a process that never held the note, run on it as a hand would.
#pragma once

#include "tests/support/HostPaths.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

// velmhost on the studio composition, its home in `home`: opens the note,
// then the given actions (`window`: in its windows, else with none); its
// standard output.
inline QString driveInANewProcess(const QString& note, const QString& home, const QStringList& actions, double seconds,
                                  bool window = true)
{
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + "/config");
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + "/data");
    env.insert(QStringLiteral("VELM4_RECORD_ALERTS"), QStringLiteral("1"));
    QDir(home).mkpath(QStringLiteral("devices"));
    env.insert(QStringLiteral("VELM4_DEVICE_DIR"), home + "/devices");
    host.setProcessEnvironment(env);
    QStringList args{velmtest::kComposition, QStringLiteral("--plugins"), velmtest::kPlugins};
    if (!window)
        args << QStringLiteral("--no-window");
    args << QStringLiteral("--set") << QStringLiteral("studio.inputPortON=false") << QStringLiteral("--open") << note;
    host.start(velmtest::kBin + QStringLiteral("velmhost"),
               args + actions + QStringList{QStringLiteral("--seconds"), QString::number(seconds)});
    EXPECT_TRUE(host.waitForFinished(120000)) << "velmhost did not end";
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
    return QString::fromUtf8(host.readAllStandardOutput());
}

// Opens the note, saves it over its file with Brain Note > Save, ends.
inline QString openAndSaveInANewProcess(const QString& note, const QString& home)
{
    return driveInANewProcess(note, home, {QStringLiteral("--menu"), QStringLiteral("Brain Note/Save@1")}, 1.5, false);
}
