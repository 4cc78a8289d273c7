// Every nib of velmstudio loads, and every outlet that an object of the nib
// (its File's Owner included) declares finds an object of the right type.
//
// To cover a new nib, add one row to `nibs` below.
#include "studio/exportwindow/DataExport.h"
#include "NQSerialFFT/URLControllerWindow.h"
#include "platform/appkit/Nib.h"
#include "studio/mixer/BezierView.h"
#include "studio/shell/SubViewController.h"
#include "studio/shell/WindowController.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTabWidget>
#include <QPointer>
#include <QTest>

#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace appkit = platform::appkit;
using studio::SubViewController;

namespace {

enum class Owner {
    None, // a window nib that makes its own controller
    Pane, // a preferences pane: a SubViewController is the File's Owner
};

struct NibRow {
    const char* nib;
    Owner owner;
    const char* codeObject; // name of the object the nib must build from our class
    std::set<std::string> optional = {}; // outlets the class accepts missing ("holder.outlet")
};

const NibRow nibs[] = {
    {"Preferences", Owner::None, "WindowController"},
    {"SetDisplay", Owner::Pane, "view"},
    {"SetFFT", Owner::Pane, "SetFFTController"},
    {"SetPort", Owner::Pane, "SetPortView"},
    {"SetInternet", Owner::Pane, "view"},
    {"MainExportdata", Owner::None, "DataExport"},
    {"MainMenuBezierPath", Owner::None, "BezierView"},
    {"NQDownload", Owner::None, "NQDownload"},
    {"URLController", Owner::None, "URLController"},
};

QObject* findNamed(const QList<QObject*>& all, const QString& name)
{
    for (QObject* o : all)
        if (o->objectName() == name)
            return o;
    return nullptr;
}

// "holder.outlet" of every declared outlet that no object of the nib fits.
std::vector<std::string> unboundOutlets(QWidget* top, appkit::NibObject* owner)
{
    QList<QObject*> all{top};
    all += top->findChildren<QObject*>();
    std::vector<std::pair<QString, appkit::NibObject*>> holders;
    if (owner)
        holders.push_back({"File's Owner", owner});
    for (QObject* o : all)
        if (auto* n = dynamic_cast<appkit::NibObject*>(o))
            holders.push_back({o->objectName(), n});

    std::vector<std::string> missing;
    for (const auto& [holder, nib] : holders) {
        appkit::NibConnections c;
        nib->nibConnections(c);
        for (const auto& out : c.outlets()) {
            bool bound = false;
            if (out.name == QLatin1String("owner")) {
                bound = owner && out.bind(dynamic_cast<QObject*>(owner), owner);
            } else if (QObject* target = findNamed(all, out.name)) {
                bound = out.bind(target, dynamic_cast<appkit::NibObject*>(target));
            }
            if (!bound)
                missing.push_back((holder + "." + out.name).toStdString());
        }
    }
    return missing;
}

TEST(Nibs, EveryNibLoadsWithItsOutletsBound)
{
    studio::registerMixerNibClasses();
    // The export window's class is registered when the window is first asked for.
    studio::DataExport::registerClass();
    studio::URLControllerWindow::registerNibClass();
    studio::TabNX = 0;
    for (const NibRow& row : nibs) {
        SCOPED_TRACE(row.nib);
        QPointer<QWidget> top;
        std::unique_ptr<SubViewController> paneOwner;
        appkit::NibObject* owner = nullptr;
        if (row.owner == Owner::Pane) {
            paneOwner = std::make_unique<SubViewController>(row.nib, nullptr);
            owner = paneOwner.get();
            top = paneOwner->view();
        } else {
            top = appkit::loadNibNamed(row.nib, nullptr);
        }
        ASSERT_TRUE(top) << "did not load";

        QObject* code = top->objectName() == row.codeObject ? top.data() : top->findChild<QObject*>(row.codeObject);
        EXPECT_TRUE(dynamic_cast<appkit::NibObject*>(code)) << row.codeObject << " is not built from its class";
        const auto missing = unboundOutlets(top, owner);
        for (const auto& m : missing)
            if (!row.optional.count(m))
                ADD_FAILURE() << "unbound outlet " << m;

        // A window kept for its next opening is not released by closing it.
        if (row.owner == Owner::Pane || !top->property("releasedWhenClosed").toBool()) {
            delete top.data();
        } else {
            top->close();
            ASSERT_TRUE(QTest::qWaitFor([&] { return top.isNull(); }, 60000));
        }
    }

    // Nibs without a row are not checked yet; say so.
    std::set<std::string> listed;
    for (const NibRow& row : nibs)
        listed.insert(row.nib);
    for (const QString& file : QDir(":/velmstudio").entryList({"*.ui"}, QDir::Files)) {
        const std::string name = file.chopped(3).toStdString();
        if (!listed.count(name))
            std::cout << "[ NOTE     ] nib without a row in test_Nibs: " << name << "\n";
    }
}

// Not a check: pictures of the preferences window on each tab, to look at.
// Run with --gtest_also_run_disabled_tests; writes <tmp>/velm-shots/tab-N.png.
TEST(Nibs, DISABLED_PreferencesTabScreenshots)
{
    studio::TabNX = 0;
    QPointer<QWidget> window = appkit::loadNibNamed("Preferences", nullptr);
    ASSERT_TRUE(window);
    auto* tabs = window->findChild<QTabWidget*>("multipleNibTabView");
    ASSERT_TRUE(tabs);
    const QString dir = QDir::temp().filePath("velm-shots");
    QDir().mkpath(dir);
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QTest::qWait(100);
        const QString file = QDir(dir).filePath(QString("tab-%1.png").arg(i + 1));
        EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
        std::cout << file.toStdString() << " " << window->width() << "x" << window->height() << "\n";
    }
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 60000));
}

} // namespace
