// The uninstall runs as root on a list in the build folder: whatever lines
// are added to it, it removes only what the install wrote, under the install
// prefix and the udev rules file, and names the lines it left alone.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kCMake = QStringLiteral(VELM4_CMAKE);

struct CMakeRun {
    int exitCode = -1;
    QString output;
};

CMakeRun cmake(const QStringList& args, const QString& destdir = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!destdir.isEmpty()) env.insert("DESTDIR", destdir);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(kCMake, args);
    CMakeRun r;
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        r.output = "timed out";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromUtf8(p.readAll());
    return r;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Files and links under a folder (links not followed).
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

TEST(Uninstall, RemovesOnlyWhatTheInstallWroteWhateverTheListSays)
{
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const QString t = top.path();
    // The install as the uninstall finds it: its files under the prefix and
    // the udev rules in their own folder (staged under t/stage).
    const QString stage = t + "/stage";
    const CMakeRun installed = cmake({"--install", VELM4_BINARY_DIR, "--prefix", "/opt/velm4"}, stage);
    ASSERT_EQ(installed.exitCode, 0) << installed.output.toStdString();
    const QString prefix = stage + "/opt/velm4";
    const QStringList files = filesUnder(stage);
    QString rules;
    for (const QString& f : files)
        if (f.endsWith("/rules.d/99-velm4-serial.rules")) rules = f;
    ASSERT_FALSE(rules.isEmpty()) << files.join('\n').toStdString();
    ASSERT_TRUE(QFileInfo::exists(prefix + "/bin/velmhost"));

    // What lies outside: a system file, a home folder, a rules file copied by
    // hand, and a link inside the prefix that leads into the home folder.
    const QStringList outside{t + "/etc/velm4.conf", t + "/home/user/notes.txt",
                              t + "/etc/udev/rules.d/99-velm4-serial.rules"};
    for (const QString& f : outside) ASSERT_TRUE(writeFile(f, "keep me\n")) << f.toStdString();

    // The list the install writes (as if it made every folder of the
    // prefix), then lines added to it.
    QStringList list{"# prefix: " + prefix};
    list << files << prefix + "/" << rules.section('/', 0, -2) + "/";
    QDirIterator folders(prefix, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (folders.hasNext()) list << folders.next() + "/";
    const QStringList hostile{
        t + "/etc/velm4.conf",
        t + "/home/user/notes.txt",
        t + "/home/user/",
        t + "/etc/udev/rules.d/99-velm4-serial.rules",
        prefix + "/share/../../../../etc/velm4.conf",
        prefix + "/../../../home/user/",
        prefix + "/homelink/notes.txt",
        prefix + "/homelink/",
        "home/user/notes.txt",
        "# prefix: " + t,
    };
    list << hostile;
    ASSERT_TRUE(QFile::link(t + "/home/user", prefix + "/homelink"));
    const QString listFile = t + "/velm4-installed-files.txt";
    ASSERT_TRUE(writeFile(listFile, (list.join('\n') + '\n').toUtf8()));

    const CMakeRun r = cmake({"-DLIST=" + listFile, "-DPREFIX=" + prefix, "-DRULES=" + rules, "-P",
                         VELM4_SOURCE_DIR "/cmake/Uninstall.cmake"});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();

    for (const QString& f : outside) EXPECT_EQ(readFile(f), "keep me\n") << f.toStdString() << "\n" << r.output.toStdString();
    EXPECT_TRUE(QFileInfo(t + "/home/user").isDir());
    // Of the install, nothing is left; the prefix stays for the link in it.
    EXPECT_EQ(filesUnder(stage), QStringList{}) << r.output.toStdString();
    EXPECT_EQ(QDir(prefix).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"homelink"});
    EXPECT_FALSE(QFileInfo::exists(rules.section('/', 0, -2)));
    // Every line left alone is named.
    for (const QString& line : hostile.mid(0, hostile.size() - 1))
        EXPECT_TRUE(r.output.contains(line)) << line.toStdString() << "\nin: " << r.output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(listFile + ".uninstalled"));
}

// A build configured with the prefix at the root could have a list naming
// any file: nothing is removed.
TEST(Uninstall, RefusesAPrefixAtTheRoot)
{
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const QString file = top.filePath("victim.txt");
    ASSERT_TRUE(writeFile(file, "keep me\n"));
    const QString listFile = top.filePath("velm4-installed-files.txt");
    for (const QString& prefix : {QString("/"), QString("/tmp/..")}) {
        ASSERT_TRUE(writeFile(listFile, ("# prefix: " + prefix + '\n' + file + '\n').toUtf8()));
        const CMakeRun r = cmake({"-DLIST=" + listFile, "-DPREFIX=" + prefix, "-P", VELM4_SOURCE_DIR "/cmake/Uninstall.cmake"});
        EXPECT_NE(r.exitCode, 0) << prefix.toStdString();
        EXPECT_TRUE(r.output.contains("Nothing removed")) << r.output.toStdString();
        EXPECT_EQ(readFile(file), "keep me\n") << prefix.toStdString();
    }
}

// The list is the user's to change, the prefix the build was configured
// with is not: a list that names another prefix, however written, is refused
// whole; under the configured one, a line whose `..` leads out of it is left
// alone and named, and the rest goes.
TEST(Uninstall, JudgesEveryLineByTheConfiguredPrefix)
{
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const QString t = top.path();
    const QString configured = t + "/usr/local";
    const QString installed = configured + "/bin/velmhost";
    const QString victim = t + "/etc/passwd";
    const struct {
        const char* name;
        QString prefixLine;
        QString line;
        bool refused;
    } cases[] = {
        {"another prefix", "# prefix: " + t + "/etc", victim, true},
        {"another prefix by `..`", "# prefix: " + configured + "/../../etc", victim, true},
        {"another prefix with a slash", "# prefix: " + t + "/etc/", victim, true},
        {"the prefix, a line out of it by `..`", "# prefix: " + configured, configured + "/../../etc/passwd", false},
        {"the prefix with a slash, a line out of it", "# prefix: " + configured + "/", victim, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFile(victim, "root:x:0:0\n"));
        ASSERT_TRUE(writeFile(installed, "program\n"));
        const QString listFile = t + "/velm4-installed-files.txt";
        QFile::remove(listFile + ".uninstalled");
        ASSERT_TRUE(writeFile(listFile, (c.prefixLine + '\n' + installed + '\n' + c.line + '\n').toUtf8()));
        const CMakeRun r = cmake({"-DLIST=" + listFile, "-DPREFIX=" + configured, "-P",
                                  VELM4_SOURCE_DIR "/cmake/Uninstall.cmake"});
        EXPECT_EQ(readFile(victim), "root:x:0:0\n") << c.name << "\n" << r.output.toStdString();
        if (c.refused) {
            EXPECT_NE(r.exitCode, 0) << c.name;
            EXPECT_TRUE(r.output.contains("Nothing removed")) << c.name << "\n" << r.output.toStdString();
            EXPECT_TRUE(r.output.contains(configured)) << c.name << "\n" << r.output.toStdString();
            EXPECT_TRUE(QFileInfo::exists(installed)) << c.name;
            EXPECT_TRUE(QFileInfo::exists(listFile)) << c.name;
        } else {
            EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.output.toStdString();
            EXPECT_TRUE(r.output.contains(c.line)) << c.name << "\n" << r.output.toStdString();
            EXPECT_FALSE(QFileInfo::exists(installed)) << c.name;
        }
    }
}

}  // namespace
