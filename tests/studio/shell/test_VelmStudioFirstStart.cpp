// The first start of the analyzer in a process: one program, one case, so
// that it really is the first.
#include "studio/shell/VelmStudioPlugIn.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/qc/QCPlugInContext.h"
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/shell/NQAppController.h"

#include <gtest/gtest.h>

#include <QOpenGLContext>

#include <string>
#include <vector>

#include <unistd.h>

using namespace studio;
using platform::qc::Value;

TEST(VelmStudioFirstStart, StartsTheAnalyzerOnceWithTheSavedInputs)
{
    int autoPortON = 0;
    std::vector<std::string> nibs, steps;
    auto& n = velmStudioNeighbours();
    n.setAutoPortON = [&] {
        ++autoPortON;
        steps.push_back("Port ON");
        openPort = 1; // what a found device does
    };
    n.autoLoadPreference = [&](const std::string& path) { steps.push_back("load " + path); };
    n.loadNib = [&](const QString& name, platform::appkit::NibObject*) -> QWidget* {
        nibs.push_back(name.toStdString());
        return nullptr;
    };
    n.waven3DBSQC = [](int) {};

    VelmStudioPlugIn a;
    a.applyPortDefaults();
    for (const char* k : {"inputPortON", "inputRawdata", "inputBarGraph", "inputPreferences", "inputAutoIphoneConnection",
                          "inputAutoLoadPreferance"})
        a.setValueForInputKey(k, Value(true));

    platform::qc::QCPlugInContext noGL;
    EXPECT_FALSE(a.startExecution(&noGL));
    EXPECT_EQ(firsttimestartmainloopX.load(), 1);

    QOpenGLContext gl;
    platform::qc::QCPlugInContext ctx(&gl, QRectF(0, 0, 64, 64));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(a.startExecution(&ctx));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("firstTimeRunAplication"), std::string::npos);
    EXPECT_EQ(log.find("showToolPaletteAction"), std::string::npos);
    EXPECT_EQ(firsttimestartmainloopX.load(), 0);
    EXPECT_EQ(autoPortON, 1);
    // The saved preferences first: Port ON looks for the device kind they bring back.
    const std::string prefs = "load " + *preferenceFilePath(QStringLiteral("com.tarnwick.VELM4.prefs.plist"));
    EXPECT_EQ(steps, (std::vector<std::string>{prefs, "Port ON"}));
    EXPECT_FALSE(a.inputBool("inputRawdata"));
    EXPECT_FALSE(a.inputBool("inputBarGraph"));
    EXPECT_FALSE(a.inputBool("inputAutoIphoneConnection"));
    EXPECT_TRUE(a.inputBool("inputPreferences"));
    {
        // A fresh start ends each line with CR alone.
        int fd[2];
        ASSERT_EQ(::pipe(fd), 0);
        fileDescriptor5 = fd[1];
        openPort5 = 1;
        NQSerialPort::sharedNQSerialPort().sendSerialOutBS("string0");
        openPort5 = 0;
        fileDescriptor5 = -1;
        char got[16] = {};
        EXPECT_EQ(::read(fd[0], got, sizeof got), 8);
        EXPECT_EQ(std::string(got), "string0\r");
        ::close(fd[0]);
        ::close(fd[1]);
    }
    EXPECT_FLOAT_EQ(brainSWX[0].PL(1), 1.0f); // the level inputs went into BS1 of CH1
    EXPECT_FLOAT_EQ(brainSWX[0].FH(1), 60.0f);
    EXPECT_GT(NQSerialPort::sharedNQSerialPort().bufferEntries(1), maxploop.load());

    // The first call sees no change of Port ON or of the auto-load; the
    // forced-off windows stay shut.
    ASSERT_TRUE(a.execute(&ctx, 0, {}));
    EXPECT_EQ(autoPortON, 1);
    EXPECT_EQ(steps.size(), 2u);
    EXPECT_EQ(nibs, std::vector<std::string>{"Preferences"});

    // Another patch of the same process starts nothing more.
    VelmStudioPlugIn b;
    b.applyPortDefaults();
    b.setValueForInputKey("inputPortON", Value(true));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(b.startExecution(&ctx));
    log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("firstTimeRunAplication"), std::string::npos);
    ASSERT_TRUE(b.execute(&ctx, 0, {})); // sees Port ON as changed, but port 1 is open
    EXPECT_EQ(autoPortON, 1);
    EXPECT_EQ(platform::foundation::NotificationCenter::defaultCenter().observerCount("needUpdateQCDataBuffer"), 1);
    openPort = 0;
}
