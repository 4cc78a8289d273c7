/*
 * Checks the mapping between boxes drawn on the sketch page and the brain switch table, in both
 * directions. setBrainSWrect turns a box's pixels into the shared FL, FH, PL, PH and time values,
 * flags whether its position is valid, and writes a valid box as a switch into its source's
 * brainSWX record. Switches are numbered over successive calls, so the order of positions matters.
 * brainSwitchBoxFor and the script builders go back from values to pixels and script text.
 */
#include "NQSketch/VELM4BrainSwitchBoxes.h"
#include "studio/analysis/BrainSwitchTable.h"

#include <gtest/gtest.h>

#include <QRect>

using namespace studio;

namespace {

using R = BrainSwitchRecord;

struct BoxMapping : ::testing::Test {
    VELM4BrainSwitchBoxes m;
    void SetUp() override
    {
        // The records are global and keep what an earlier test wrote. Blanking comes first, as
        // afterwards it would erase what initbrainSWX sets.
        for (auto& r : brainSWX)
            r = BrainSwitchRecord();
        initbrainSWX();
        m.resetMapping();
    }
};

TEST_F(BoxMapping, ForwardMappingSnapsAndDecidesValidity)
{
    struct Case {
        QRectF box;
        int source;
        bool valid;
        float fl, fh, pl, ph;
    };
    // Marks a column the row leaves unchecked; the lowest value expected below is -0.01, so the
    // two cannot be confused.
    const float any = -999;
    // Frequency is (x - 36) / 13.8 and power (300 - y) / 11.1, so x 37 gives 0.0725 and a bottom
    // edge at 299 gives 0.09. A left or bottom edge that maps to 0 makes the box invalid. A slight
    // power overshoot snaps to the limit, y 77.9 giving 20 and not 20.009; a large one becomes the
    // limit plus 0.01. For source 5 the limit is 10 instead of 20.
    const Case cases[] = {
        {{36, 78, 138, 222}, 0, false, 0, any, any, 20},
        {{37, 78, 138, 222}, 0, false, 0.0725f, 10.07f, 0, 20},
        {{37, 78, 138, 221}, 0, true, 0.0725f, 10.07f, 0.09f, 20},
        {{40, 133, 19, 139}, 0, true, 0.290f, 1.667f, 2.52f, 15.05f},
        {{40, 77.9, 19, 100}, 0, true, any, any, any, 20},
        {{40, 50, 19, 100}, 0, true, any, any, any, 20.01f},
        {{40, 187, 19, 50}, 5, true, any, any, any, 10},
        {{40, 50, 19, 100}, 5, true, any, any, any, 10.01f},
        {{30, 100, 40, 50}, 0, false, 0, any, any, any},
        {{20, 100, 40, 50}, 0, false, -0.01f, any, any, any},
        {{40, 400, 19, 100}, 0, false, any, any, -0.01f, -0.01f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.x() << "," << c.box.y() << " source " << c.source);
        m.setBrainSWrect(c.box, 0, c.source);
        EXPECT_EQ(BSCHXZ[0], c.valid ? 1 : 0);
        for (auto [want, got] : {std::pair{c.fl, FL}, {c.fh, FH}, {c.pl, PL}, {c.ph, PH}})
            if (want != any) {
                EXPECT_NEAR(got, want, 0.005f);
            }
    }
    // Frequencies left of 0 Hz reach the time-frequency cells as 0.
    m.setBrainSWrect({20, 100, 40, 50}, 0, 0);
    EXPECT_EQ(FTL, 0.0f);
    // A box in the time-frequency area gives times but no switch.
    m.setBrainSWrect({40, 400, 19, 100}, 0, 0);
    EXPECT_NEAR(TL, 2.55f, 0.01f);
    EXPECT_NEAR(TH, 8.92f, 0.01f);
}

TEST_F(BoxMapping, InverseMappingAndScripts)
{
    // Edges are cut to whole pixels: the top, 300 - 15.05 * 11.1 = 132.9, becomes 132 while the
    // bottom stays 272, hence height 140 where the forward test had 133 and 139.
    EXPECT_EQ(brainSwitchBoxFor(2.52, 15.05, 0.29, 1.667), QRect(40, 132, 19, 140));
    EXPECT_EQ(brainSwitchBoxFor(0, 20, 0, 10), QRect(36, 78, 138, 221));

    const std::string move = setBSrectangleScript(3, 0, 20, 0, 10);
    EXPECT_EQ(move.size(), 142u);
    EXPECT_EQ(move, "tell application \"VELM4\"\nset the properties of box 3 of front document to {x position:  36, "
                    "y position:  78, width: 138, height: 221}\nend tell");
    // A five-digit x keeps its first four digits.
    const float fl = (12345.5f - 36.0f) / 13.8f;
    EXPECT_NE(setBSrectangleScript(1, 1, 2, fl, fl + 1).find("x position:1234,"), std::string::npos);

    const std::string make2 = drawBSrectangleScript(2, 2.52, 15.05, 0.29, 1.667);
    EXPECT_EQ(make2.size(), 180u);
    EXPECT_EQ(make2, "tell application \"VELM4\"\nmake new box at end of front document with properties {fill "
                     "color:{65535,  2909,   400},x position:  40, y position: 132, width:  19, height: 140}\nend tell");
    EXPECT_NE(drawBSrectangleScript(9, 1, 2, 3, 4).find("{65535, 65535,   400}"), std::string::npos);
    EXPECT_NE(drawBSrectangleScript(1, 1, 2, 3, 4).find("{65535,     0, 50400}"), std::string::npos);
    // Nothing runs the scripts here: the runner answers its error status.
    EXPECT_EQ(setBSrectangle(1, 1, 2, 3, 4), -50);
    EXPECT_EQ(drawBSrectangle(1, 1, 2, 3, 4), -50);
}

TEST_F(BoxMapping, ValidBoxesAreNumberedAndWrittenIntoTheirSource)
{
    // Nine valid boxes and one invalid one between them.
    for (int i = 0; i < 10; ++i)
        m.setBrainSWrect(i == 3 ? QRectF(20, 100, 10, 10) : QRectF(40 + 14 * i, 133, 19, 139), i, 1);
    // The ninth valid box would be number 8, but numbers stop at 7, so positions 8 and 9 share
    // that switch. Position 3 is invalid and uses up no number.
    const int expected[10] = {0, 1, 2, 0, 3, 4, 5, 6, 7, 7};
    for (int i = 0; i < 10; ++i)
        if (i != 3) {
            EXPECT_EQ(BSCHXY[std::size_t(i)], expected[i]) << i;
        }
    EXPECT_EQ(m.BSCHX, 7);
    // The later of the two boxes on switch 7 was written last.
    const float fl9 = (40 + 14 * 9 - 36) / 13.8f;
    EXPECT_NEAR(brainSWX[1].floatCell(R::kFLCell + 7), fl9, 0.001f);
    // 2 marks the switch written last; the earlier ones hold 1.
    EXPECT_EQ(brainSWX[1].intCell(R::kShowCell + 7), 2);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(brainSWX[1].intCell(R::kShowCell + k), 1) << k;
    EXPECT_EQ(brainSWX[1].intCell(R::kSourceCell), 1);
    EXPECT_EQ(brainSWX[1].intCell(R::kSelectedSwitchCell), 7);
    EXPECT_EQ(TargetBrainCH.load(), 1);

    // A new pass with fewer boxes: the deleted ones leave the numbering.
    m.setBrainSWrect({40, 133, 19, 139}, 0, 1);
    m.setBrainSWrect({60, 133, 19, 139}, 1, 1);
    EXPECT_EQ(m.BSCHX, 2);
    EXPECT_EQ(BSCHXZ[5], 0);
    // Positions beyond the arrays are left out.
    m.setBrainSWrect({40, 133, 19, 139}, kBoxPositions, 1);
    EXPECT_EQ(m.BSCHX, 2);
}

TEST_F(BoxMapping, WritingASourceKeepsTheOtherSourcesSwitches)
{
    m.setBrainSWrect({147, 78, 27, 220}, 0, 0);
    EXPECT_NEAR(brainSWX[0].floatCell(R::kFLCell), 8.04f, 0.01f);
    EXPECT_NEAR(brainSWX[0].floatCell(R::kFHCell), 10.0f, 0.01f);
    EXPECT_NEAR(brainSWX[0].floatCell(R::kPLCell), 0.18f, 0.01f);
    EXPECT_EQ(brainSWX[0].floatCell(R::kPHCell), 20.0f);
    const float source1Switch5 = brainSWX[1].floatCell(R::kFLCell + 5);
    brainSWX[1].setFloatCell(R::kFLCell + 5, source1Switch5 + 3);
    m.setBrainSWrect({60, 100, 30, 100}, 0, 1);
    // Record 1 was loaded first, not filled from record 0's copy.
    EXPECT_EQ(brainSWX[1].floatCell(R::kFLCell + 5), source1Switch5 + 3);
    EXPECT_NEAR(brainSWX[0].floatCell(R::kFLCell), 8.04f, 0.01f);

    // The set button writes the chosen switch without raising its flag.
    m.setBrainSWrect({40, 133, 19, 139}, 0, 2);
    // Assigned after setBrainSWrect, which itself sets TargetBrainCH to the source of its box. The
    // write then goes to record 3, switch 4, with the frequencies still held from that box: 23 /
    // 13.8 = 1.667.
    TargetBrainCH = 3;
    BrainSWCH = 4;
    m.setSetBS(0);
    EXPECT_NEAR(brainSWX[3].floatCell(R::kFHCell + 4), 1.667f, 0.001f);
    EXPECT_EQ(brainSWX[3].intCell(R::kSelectedSwitchCell), 4);
    EXPECT_NE(brainSWX[3].intCell(R::kShowCell + 4), 2);
}

TEST_F(BoxMapping, DisplayMappingEnablesOnlySensibleFields)
{
    auto d = m.setBrainSWrectA({40, 133, 19, 139}, 2, 0);
    EXPECT_TRUE(d.frequencyPowerEnabled);
    EXPECT_FALSE(d.timeEnabled);
    EXPECT_NEAR(d.PH, 15.05f, 0.01f);
    // The top edge gives (300 - 200) / 11.1 = 9.01, which source 4 shows multiplied by ten.
    d = m.setBrainSWrectA({40, 200, 19, 60}, 2, 4);
    EXPECT_NEAR(d.PH, 90.1f, 0.1f); // coherence shown as percent
    EXPECT_TRUE(d.frequencyPowerEnabled);
    // This box lies wholly below the zero of the power axis at y 300, so only its times are
    // meaningful.
    d = m.setBrainSWrectA({40, 400, 19, 100}, 2, 0);
    EXPECT_FALSE(d.frequencyPowerEnabled);
    EXPECT_TRUE(d.timeEnabled);
    // The display mapping writes neither flags nor the table.
    EXPECT_EQ(BSCHXZ[2], 0);
}

} // namespace
