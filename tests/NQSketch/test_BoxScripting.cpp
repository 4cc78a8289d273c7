/*
 * Drives the script properties and commands of a box: rhythm, channel, view, orientation and
 * rotation. Some are read from the box's bounds, while others act on the analyzer windows through
 * global variables. A window is addressed by setting graphicWindowClass or by asking a document
 * for its window elements, and an accepted channel or view code then uses that address up. Since
 * the globals outlive a test, the tests set them before acting and put several back to 0 at the
 * end. Refused calls are recognised by their error number and by what they leave unchanged.
 */
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSketch/DocumentModel/SketchVariables.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/DocumentModel/VELM4LiveWindowBoxes.h"
#include "NQSketch/DocumentModel/VELM4Rectangle.h"
#include "NQSketch/DocumentModel/VELM4RectangleScripting.h"
#include "studio/graphs/NQ2DBarGraphView.h"
#include "studio/graphs/NQRawwaveGraphView.h"
#include "studio/shell/SetFFTController.h"
#include "studio/waterfall/NQ2DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace studio;
using namespace studio::boxscripting;

namespace {

// Sets the bounds directly, without a document, which is enough for the properties that only read
// or change the box's own geometry.
GraphicPtr boxAt(QRectF r)
{
    auto g = VELM4Graphic::make<VELM4Rectangle>();
    g->setBounds(r);
    return g;
}

QRectF boundsOf(const GraphicPtr& g)
{
    return g->bounds();
}

} // namespace

// All four numbers count. Starting from the kEye box {40, 78, 19, 177}, changing only x to 10, y
// to 70 or height to 211 gives kGamma, the answer for bounds that match no other band. Width
// separates bands that share an x: at 205, a width of 239 is kBeta and 47 is kBetaL.
TEST(BoxScripting, BrainRhythmOfTheBounds)
{
    struct Case {
        QRectF r;
        uint32_t want;
    } cases[] = {
        {{40, 78, 19, 177}, kEye},   {{205, 78, 239, 177}, kBeta}, {{205, 78, 47, 177}, kBetaL},
        {{10, 78, 19, 177}, kGamma}, {{62, 78, 19, 177}, kGamma},  {{63, 78, 40, 177}, kDelta},
        {{151, 78, 52, 177}, kAlpha}, {{40, 70, 19, 177}, kGamma}, {{40, 78, 19, 211}, kGamma},
        {{415, 78, 32, 177}, kGamma}, {{313, 78, 99, 177}, kBetaH},
    };
    for (const Case& c : cases)
        EXPECT_EQ(brainRhythm(*boxAt(c.r)), c.want) << c.r.x() << "," << c.r.width();
}

// Each band's script makes a box that reads back as that band.
TEST(BoxScripting, BandScriptsMakeBoxesOfTheirBand)
{
    // The pattern fixes y at 78 and the height at 177, so only x (capture 2) and width (capture 3)
    // differ between bands. Capture 1 is the class word, which may be box or rectangle.
    const QRegularExpression re(
        QStringLiteral("^tell application \"VELM4\"\nmake new (box|rectangle) at end of document 1 with properties "
                       "\\{fill color:\\{\\d+, \\d+, \\d+\\},x position:(\\d+), y position:78, width:(\\d+), "
                       "height:177\\}\nend tell$"));
    for (uint32_t band : {kEye, kDelta, kTheta, kAlpha, kBeta, kBetaL, kBetaM, kBetaH, kGamma}) {
        const auto m = re.match(QString::fromLatin1(bandScript(band)));
        ASSERT_TRUE(m.hasMatch()) << bandScript(band);
        // Closes the circle without running a script: kEye's text gives x 40 and width 19, and a
        // box with those bounds must read back as kEye.
        EXPECT_EQ(brainRhythm(*boxAt({m.captured(2).toDouble(), 78, m.captured(3).toDouble(), 177})), band);
    }
    EXPECT_STREQ(bandScript(kEye), "tell application \"VELM4\"\nmake new box at end of document 1 with properties "
                                   "{fill color:{65535, 65535, 400},x position:40, y position:78, width:19, "
                                   "height:177}\nend tell");
    EXPECT_NE(QString::fromLatin1(bandScript(kDelta)).indexOf("make new rectangle"), -1);
    EXPECT_NE(QString::fromLatin1(bandScript(kTheta)).indexOf("{65535, 45535, 400},x position:105"), -1);
    EXPECT_STREQ(bandScript(fourCC("xxxx")), "");
}

// With the script switch off nothing is made, and the receiver stays as it is.
TEST(BoxScripting, SetBrainRhythmIsInertWhileScriptsAreOff)
{
    // The box is put into a document so that a script that did run would show as a second graphic.
    VELM4DrawDocument doc;
    auto b = boxAt({1, 2, 3, 4});
    doc.insertGraphic(b, 0);
    EXPECT_TRUE(setBrainRhythm(*b, kTheta).ok());
    // The code is checked even though nothing is run: one that is no band gets an error, while
    // kTheta above succeeds without effect.
    EXPECT_EQ(setBrainRhythm(*b, fourCC("bcha")).errorNumber, -1700);
    EXPECT_EQ(doc.graphics().size(), 1u);
    EXPECT_EQ(boundsOf(b), QRectF(1, 2, 3, 4));
}

// Only x 152 with width 20 reads as kCh1 here. One step off in either, 151 or 21, falls back to
// kChC34, which a live window box also reports.
TEST(BoxScripting, BrainChannelAndViewRead)
{
    EXPECT_EQ(brainChannel(*boxAt({152, 0, 20, 200})), kCh1);
    EXPECT_EQ(brainChannel(*boxAt({151, 0, 20, 200})), kChC34);
    EXPECT_EQ(brainChannel(*boxAt({152, 0, 21, 200})), kChC34);
    EXPECT_EQ(brainChannel(*VELM4Graphic::make<VELM4BargraphWindow>()), kChC34);
    EXPECT_EQ(view(*boxAt({0, 0, 5, 5})), kViewNormal);
}

// The pinned numbers per window; the shared views get them when addressed.
TEST(BoxScripting, ChannelAndViewCodesReachTheAddressedWindow)
{
    // One code and the number it stands for in each window class: class w, from 1 to 4, reads n[w
    // - 1]. kCh1 is thus 2 for class 1 but 4 for class 2.
    struct Row {
        uint32_t code;
        int n[4];
    };
    const Row channels[] = {
        {kCh12, {0, 0, 0, 0}}, {kCh34, {1, 2, 1, 1}}, {kCh1, {2, 4, 2, 2}},   {kCh2, {3, 5, 3, 3}},
        {kCh3, {4, 6, 4, 4}},  {kCh4, {5, 7, 5, 5}},  {kChC12, {6, 1, 6, 6}}, {kChC34, {7, 3, 7, 7}},
    };
    // The last two columns differ for some views and must not be swapped: kViewFront is 1 for
    // class 3 and 0 for class 4, kViewTop the reverse.
    const Row views[] = {
        {kViewNormal, {10, 10, 10, 10}},   {kViewFull, {11, 11, 11, 11}},     {kViewAlphaMax, {12, 12, 12, 12}},
        {kViewAlphaHigh, {13, 13, 13, 13}}, {kViewAlphaMid, {14, 14, 14, 14}}, {kViewAlphaLow, {16, 16, 16, 16}},
        {kViewAlphaAnime, {17, 17, 17, 17}}, {kViewFront, {7, 3, 1, 0}},       {kViewLeft, {7, 3, 3, 3}},
        {kViewRight, {7, 3, 2, 2}},         {kViewTop, {7, 3, 0, 1}},
    };
    auto b = boxAt({0, 0, 10, 10});
    for (const Row& r : channels)
        for (int w = 1; w <= 4; ++w) {
            EXPECT_EQ(channelDemoNumber(r.code, w), r.n[w - 1]);
            // No row contains -1, so a number left over from the round before cannot pass for a
            // new one.
            setDemoNumberRawA = -1, setDemoNumberBarA = -1, setDemoNumberA = -1, setDemoNumber2DA = -1;
            graphicWindowClass = w;
            ASSERT_TRUE(setBrainChannel(*b, r.code).ok());
            // An accepted code clears the address, so it has to be set again before every call.
            EXPECT_EQ(graphicWindowClass, 0);
            if (w == 1) {
                EXPECT_EQ(setDemoNumberRawA, r.n[0]);
            }
            if (w == 2) {
                EXPECT_EQ(setDemoNumberBarA, r.n[1]);
            }
            if (w == 3) {
                EXPECT_EQ(setDemoNumber2DA.load(), r.n[2]);
            }
            if (w == 4) {
                EXPECT_EQ(setDemoNumberA, r.n[3]);
            }
        }
    for (const Row& r : views)
        for (int w = 1; w <= 4; ++w) {
            EXPECT_EQ(viewDemoNumber(r.code, w), r.n[w - 1]);
            // The views have their own set of variables, separate from the channel ones, with
            // class 3 reading setDemoNumber2B and class 4 setDemoNumber3B.
            setDemoNumberRawB = -1, setDemoNumberBarB = -1, setDemoNumber3B = -1, setDemoNumber2B = -1;
            graphicWindowClass = w;
            ASSERT_TRUE(setView(*b, r.code).ok());
            EXPECT_EQ(graphicWindowClass, 0);
            if (w == 1) {
                EXPECT_EQ(setDemoNumberRawB, r.n[0]);
            }
            if (w == 2) {
                EXPECT_EQ(setDemoNumberBarB, r.n[1]);
            }
            if (w == 3) {
                EXPECT_EQ(setDemoNumber2B.load(), r.n[2]);
            }
            if (w == 4) {
                EXPECT_EQ(setDemoNumber3B, r.n[3]);
            }
        }
    // Not addressed: nothing sent. A refused code keeps the window chosen.
    setDemoNumberBarA = -1;
    // The loops leave graphicWindowClass at 0, so this call succeeds but reaches no window.
    EXPECT_TRUE(setBrainChannel(*b, kCh1).ok());
    EXPECT_EQ(setDemoNumberBarA, -1);
    graphicWindowClass = 2;
    EXPECT_EQ(setView(*b, fourCC("bcha")).errorNumber, -1700);
    EXPECT_EQ(setBrainChannel(*b, fourCC("vien")).errorNumber, -1700);
    EXPECT_EQ(graphicWindowClass, 2);
    graphicWindowClass = 0;
}

// Asking the document for its window elements is what addresses the window here;
// graphicWindowClass is not set by hand.
TEST(BoxScripting, AnalyzerCodesOnlyThroughALiveWindowElement)
{
    VELM4DrawDocument doc;
    auto b = boxAt({0, 0, 10, 10});
    doc.insertGraphic(b, 0);
    // Starts at a value other than the expected 1, so that the change can be seen.
    FFTpointX = 3;
    ASSERT_EQ(doc.elements(ElementKey::RawwaveWindows).size(), 1u);
    EXPECT_TRUE(setBrainChannel(*b, kFFT256).ok());
    EXPECT_EQ(FFTpointX, 1);
    EXPECT_EQ(graphicWindowClass, 0);
    // The code before used the address up, so this one is accepted but leaves FFTpointX at 1.
    EXPECT_TRUE(setBrainChannel(*b, kFFT1024).ok());
    EXPECT_EQ(FFTpointX, 1);

    // Pause pauses, whatever the transport's flag was.
    for (int before : {0, 1}) {
        // Trying both start values tells setting from toggling: a toggle would turn 1 into 0.
        setPauseX = before;
        // Addresses the window afresh in each round, because the previous code cleared it.
        doc.elements(ElementKey::BargraphWindows);
        EXPECT_TRUE(setBrainChannel(*b, kPause).ok());
        EXPECT_EQ(setPauseX, 1) << before;
    }
    ploop = 77;
    doc.elements(ElementKey::BargraphWindows);
    EXPECT_TRUE(setBrainChannel(*b, kBegin).ok());
    EXPECT_EQ(ploop, 0);
    graphicWindowClassActive = 0;
}

// Boxes that stand for a live window accept the eight channel codes without passing them on. They
// refuse kPause and kFFT256, which a plain box accepts in the test before.
TEST(BoxScripting, LiveWindowBoxesTakeOnlyChannelCodes)
{
    for (auto g : {GraphicPtr(VELM4Graphic::make<VELM4RawwaveWindow>()),
                   GraphicPtr(VELM4Graphic::make<VELM4BargraphWindow>()),
                   GraphicPtr(VELM4Graphic::make<VELM4WaterFallWindow>()),
                   GraphicPtr(VELM4Graphic::make<VELM4WaterFallBSWindow>())}) {
        // Class 2 is addressed on purpose: if a box did forward a channel, setDemoNumberBarA would
        // no longer be -1.
        graphicWindowClass = 2;
        setDemoNumberBarA = -1;
        for (uint32_t c : {kCh1, kCh2, kCh3, kCh4, kCh12, kCh34, kChC12, kChC34})
            EXPECT_TRUE(setBrainChannel(*g, c).ok());
        EXPECT_EQ(setDemoNumberBarA, -1);
        for (uint32_t c : {kPortON, kPause, kFFT256, fourCC("zzzz")})
            EXPECT_EQ(setBrainChannel(*g, c).errorNumber, -1700);
    }
    graphicWindowClass = 0;
}

// Changing the orientation swaps width and height and keeps the corner: 40 by 20 at (5, 5) becomes
// 20 by 40 at (5, 5). A square accepts all three values unchanged, but a box with unequal sides
// cannot be made square and gives -10025. Errors leave the bounds alone.
TEST(BoxScripting, Orientation)
{
    struct Case {
        QRectF r;
        uint32_t set;
        int error;
        QRectF after;
    } cases[] = {
        {{5, 5, 30, 30}, kPortrait, 0, {5, 5, 30, 30}},   {{5, 5, 30, 30}, kLandscape, 0, {5, 5, 30, 30}},
        {{5, 5, 30, 30}, kSquare, 0, {5, 5, 30, 30}},     {{5, 5, 40, 20}, kSquare, -10025, {5, 5, 40, 20}},
        {{5, 5, 40, 20}, kPortrait, 0, {5, 5, 20, 40}},   {{5, 5, 40, 20}, kLandscape, 0, {5, 5, 40, 20}},
        {{5, 5, 20, 40}, kLandscape, 0, {5, 5, 40, 20}},  {{5, 5, 40, 20}, fourCC("vien"), -1700, {5, 5, 40, 20}},
    };
    for (const Case& c : cases) {
        auto b = boxAt(c.r);
        EXPECT_EQ(setOrientation(*b, c.set).errorNumber, c.error);
        EXPECT_EQ(boundsOf(b), c.after);
    }
    EXPECT_EQ(orientation(*boxAt({0, 0, 30, 30})), kSquare);
    EXPECT_EQ(orientation(*boxAt({0, 0, 20, 40})), kPortrait);
    EXPECT_EQ(orientation(*boxAt({0, 0, 40, 20})), kLandscape);

    // The swap goes through the scripted setters.
    windowSetupActive = 0;
    auto b = boxAt({5, 5, 40, 20});
    setOrientation(*b, kPortrait);
    // 2 is the value left after a change of size, and the new width and height are found in the
    // globals beside it.
    EXPECT_EQ(windowSetupActive, 2);
    EXPECT_EQ(setWidthX, 20);
    EXPECT_EQ(setHeightX, 40);
    windowSetupActive = 0;
}

// Quarter turns keep the centre. The box {100, 100, 40, 20} has its centre at (120, 110); turned,
// it is 20 by 40, so its corner is at 120 - 10 = 110 and 110 - 20 = 90. The direction makes no
// difference, and half or full turns change nothing. An angle such as 45 is refused with -10000,
// while a missing angle is accepted and does nothing.
TEST(BoxScripting, Rotate)
{
    struct Case {
        std::optional<double> degrees;
        int error;
        QRectF after;
    } cases[] = {
        {90, 0, {110, 90, 20, 40}},   {270, 0, {110, 90, 20, 40}}, {-90, 0, {110, 90, 20, 40}},
        {180, 0, {100, 100, 40, 20}}, {-360, 0, {100, 100, 40, 20}}, {45, -10000, {100, 100, 40, 20}},
        {std::nullopt, 0, {100, 100, 40, 20}},
    };
    for (const Case& c : cases) {
        windowSetupActive = 0;
        auto b = boxAt({100, 100, 40, 20});
        EXPECT_EQ(rotate(*b, c.degrees).errorNumber, c.error);
        // The -1 only labels the missing angle in a failure message.
        EXPECT_EQ(boundsOf(b), c.after) << (c.degrees ? *c.degrees : -1);
    }
    windowSetupActive = 0;
    auto b = boxAt({100, 100, 40, 20});
    rotate(*b, 90);
    // Unlike the orientation change, which ends at 2, a quarter turn also moves the corner and
    // ends at 4, with the new position in the globals.
    EXPECT_EQ(windowSetupActive, 4);
    EXPECT_EQ(setXPositionX, 110);
    EXPECT_EQ(setYPositionX, 90);
    windowSetupActive = 0;
}
