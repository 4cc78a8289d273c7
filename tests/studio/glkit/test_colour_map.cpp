// The colour-map editions: lookups set the front material of a real context
// and are read back; the builders are checked on their tables.
#include "studio/glkit/ColourMapEditions.h"

#include "GlkitGLTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using glkittest::expectRgba;

class ColourMapTest : public glkittest::GlkitGLTest {
protected:
    // Builds the tables of all four editions once, before the first lookup reads them.
    static void SetUpTestSuite()
    {
        studio::reInitColorX();
        studio::reInitColorXZZ();
        studio::reInitColorXZN();
        studio::reInitColorXZNb();
    }

    // Marks the front diffuse and ambient so that a lookup that sets nothing
    // shows.
    void clearMaterial()
    {
        // Material colours are not clamped by glMaterialfv, so -1 reads back as -1 and stands
        // apart from the colours expected here.
        const float mark[4] = {-1, -1, -1, -1};
        glMaterialfv(GL_FRONT, GL_DIFFUSE, mark);
        glMaterialfv(GL_FRONT, GL_AMBIENT, mark);
    }

    // Marks the material, runs the lookup and returns the front diffuse, so one check can serve
    // every edition.
    std::array<float, 4> diffuseAfter(const std::function<void()>& lookup)
    {
        clearMaterial();
        lookup();
        return material(GL_FRONT, GL_DIFFUSE);
    }
};

TEST_F(ColourMapTest, LookupsClampLevelAmplitudeAndMap)
{
    struct Case {
        const char* what;
        // Stored as a function so that it runs only after the material has been marked.
        std::function<void()> lookup;
        float r, g, b, a;
    };
    // A level reads the row one above it: -1 reads row 0, 35 reads row 36, and from 254 upwards it
    // is row 255. Amplitude is limited to 0..100 and scales the colour by amplitude / 50, so 50
    // gives the base colour and 100 doubles it, which is why a red of 2 is correct. Values above 1
    // are kept, both in the ramps and after scaling.
    const Case cases[] = {
        {"C(-1, 1): row 0 of ramp 1", [] { studio::sirel_CtextureNX(-1, 1); }, 0, 0, 0, 1},
        {"C(254, 1)", [] { studio::sirel_CtextureNX(254, 1); }, 1, 1, 44.0f / 45, 1},
        {"C(1000, 1)", [] { studio::sirel_CtextureNX(1000, 1); }, 1, 1, 44.0f / 45, 1},
        {"CB(35, 50, 1): ramp-2 row 36", [] { studio::sirel_CBtextureNX(35, 50, 1); }, 1, 0, 0, 1},
        {"CB amplitude 100", [] { studio::sirel_CBtextureNX(35, 100, 1); }, 2, 0, 0, 1},
        {"CB amplitude 180 as 100", [] { studio::sirel_CBtextureNX(35, 180, 1); }, 2, 0, 0, 1},
        {"CB amplitude -7", [] { studio::sirel_CBtextureNX(35, -7, 1); }, 0, 0, 0, 1},
        {"X table 2 grey top", [] { studio::sirel_CBtextureNX(253, 100, 2); }, 1, 1, 1, 1},
        {"N table 0 ignores amplitude", [] { studio::sirel_CBtextureNXN(10, 0, 0); }, 1, 1, 1, 1},
        {"N table 1 at amplitude 0", [] { studio::sirel_CBtextureNXN(10, 0, 1); }, 0, 0, 0, 1},
        {"XZ ramp 1 row 50", [] { studio::sirel_CtextureNXZ(49, 1); }, 0, 0.228f, 0.754f, 1},
        {"XZ table 1 row 50 at 50 %", [] { studio::sirel_CBtextureNXZ(49, 50, 1); }, 0.754f, 0.228f, 0, 1},
        {"XZ table 1 row 200", [] { studio::sirel_CBtextureNXZ(199, 50, 1); }, 0.788f, 0.788f, 0.212f, 1},
        {"XZ ramp 3 row 226 above 1", [] { studio::sirel_CtextureNXZ(225, 3); }, 6.78f, 1, 1, 1},
        {"X ramp 3 row 159 above 1", [] { studio::sirel_CtextureNX(158, 3); }, 1.0433f, 0, 0, 1},
        {"XZ ramp 4 top", [] { studio::sirel_CtextureNXZ(255, 4); }, 1, 0.996f, 0.896f, 1},
        {"N ramp 1 top", [] { studio::sirel_CtextureNXN(300, 1); }, 1, 1, 44.0f / 57, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectRgba(diffuseAfter(c.lookup), c.r, c.g, c.b, c.a);
    }
}

TEST_F(ColourMapTest, MapNumbersOutsideTheRangeTakeTheNearest)
{
    // Compares exactly and without tolerance, because both calls should end up at the same table
    // row.
    const auto same = [this](const std::function<void()>& a, const std::function<void()>& b) {
        const auto x = diffuseAfter(a);
        const auto y = diffuseAfter(b);
        EXPECT_EQ(x, y);
    };
    for (int level : {0, 70, 200}) {
        SCOPED_TRACE(level);
        same([=] { studio::sirel_CtextureNXZ(level, -2); }, [=] { studio::sirel_CtextureNXZ(level, 0); });
        same([=] { studio::sirel_CtextureNXZ(level, 7); }, [=] { studio::sirel_CtextureNXZ(level, 5); });
        // -4 goes to map 0, which in the X edition holds the same values as map 5, so the
        // comparison is made with 5.
        same([=] { studio::sirel_CtextureNX(level, -4); }, [=] { studio::sirel_CtextureNX(level, 5); });
        same([=] { studio::sirel_CBtextureNXN(level, 40, -2); },
             [=] { studio::sirel_CBtextureNXN(level, 40, 0); });
        same([=] { studio::sirel_CBtextureNXN(level, 40, 9); },
             [=] { studio::sirel_CBtextureNXN(level, 40, 5); });
    }
}

TEST_F(ColourMapTest, EditionsMakeTheirOwnCalls)
{
    // X and XZ plain lookups set the diffuse only.
    clearMaterial();
    studio::sirel_textureNX(10);
    // Still the mark from clearMaterial. The next check relies on it too, as nothing sets the
    // ambient in between.
    expectRgba(material(GL_FRONT, GL_AMBIENT), -1, -1, -1, -1);
    studio::sirel_textureNXZ(10);
    expectRgba(material(GL_FRONT, GL_AMBIENT), -1, -1, -1, -1);
    // N sets diffuse and ambient (alpha of the ambient ramp stays 0).
    studio::sirel_textureNXN(10);
    // Level 10 reads row 11. The reference also serves the Nb check below, because both editions
    // hold the same values.
    const auto& w = studio::colourMapN().workingDiffuse()[11];
    expectRgba(material(GL_FRONT, GL_AMBIENT), w[0], w[1], w[2], 0);
    // Nb sets the current colour to the row first.
    glColor3f(0.25f, 0.25f, 0.25f);
    studio::sirel_textureNXNb(10);
    expectRgba(currentColour(), w[0], w[1], w[2], 1);
    // Set back to grey, so that a call which leaves the current colour alone is noticed.
    glColor3f(0.25f, 0.25f, 0.25f);
    studio::sirel_CtextureNXNb(100, 2);
    const auto& r = studio::colourMapNb().diffuse(2)[101];
    expectRgba(currentColour(), r[0], r[1], r[2], 1);
    glColor3f(0.25f, 0.25f, 0.25f);
    studio::sirel_CtextureNXN(100, 2);
    // The N edition touches only the material, so the grey stays; its alpha of 1 comes from
    // glColor3f.
    expectRgba(currentColour(), 0.25f, 0.25f, 0.25f, 1);
}

bool sameTable(const studio::ColourMap::Table& a, const studio::ColourMap::Table& b)
{
    // Compares every byte, so two tables count as equal only if each float has the same bits.
    return std::memcmp(&a, &b, sizeof(studio::ColourMap::Table)) == 0;
}
bool sameRamp(const studio::ColourMap::Ramp& a, const studio::ColourMap::Ramp& b)
{
    return std::memcmp(&a, &b, sizeof(studio::ColourMap::Ramp)) == 0;
}

TEST(ColourMapBuild, WorkingSetEndsOnFiveAndBadSchemesChangeNothing)
{
    studio::reInitColorX();
    studio::ColourMap& x = studio::colourMapX();
    // The X edition has no scheme 0 of its own; slot 0 holds the same ramps and table as 5.
    EXPECT_TRUE(sameRamp(x.diffuse(0), x.diffuse(5)));
    EXPECT_TRUE(sameTable(x.table(0), x.table(5)));
    // Shows that the maps really differ; if all were alike, the two checks above would prove
    // nothing.
    EXPECT_FALSE(sameTable(x.table(4), x.table(5)));

    // A copy of the whole working table as floats; the division by 4 turns its bytes into a number
    // of floats.
    const std::vector<float> before(&x.workingTable()[0][0][0],
                                    &x.workingTable()[0][0][0] + sizeof(studio::ColourMap::Table) / 4);
    // Valid schemes for X are 1 to 5, so these calls must leave the working set on 5.
    for (int n : {0, 6, -1}) {
        studio::resetColorX(n);
        studio::resetBColorX(n);
        studio::resetColorXZZ(n);
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), &x.workingTable()[0][0][0]));
    EXPECT_TRUE(sameRamp(x.workingDiffuse(), x.diffuse(5)));

    // N has a map 0: white ramps and a white table at every amplitude.
    studio::resetColorXZN(0);
    const studio::ColourMap& n = studio::colourMapN();
    EXPECT_EQ(n.workingDiffuse()[0][0], 1.0f);
    // The second index is the amplitude. Other maps are black at amplitude 0, but map 0 ignores it
    // and stays white.
    EXPECT_EQ(n.workingTable()[255][0][2], 1.0f);
    EXPECT_EQ(n.workingTable()[0][100][1], 1.0f);

    // Rebuilding the working set for scheme 2 does not touch the copies.
    studio::resetColorX(2);
    EXPECT_TRUE(sameRamp(x.workingDiffuse(), x.diffuse(2)));
    // If the rebuild had written into the stored copies, map 5 could now hold scheme 2.
    EXPECT_FALSE(sameRamp(x.diffuse(2), x.diffuse(5)));
    // Puts the shared working set back on scheme 5.
    studio::reInitColorX();
}

TEST(ColourMapBuild, NAndNbHoldIdenticalValues)
{
    // Both are rebuilt here, so the comparison does not depend on what earlier tests left in these
    // global tables.
    studio::reInitColorXZN();
    studio::reInitColorXZNb();
    const studio::ColourMap& n = studio::colourMapN();
    const studio::ColourMap& nb = studio::colourMapNb();
    for (int m = 0; m <= 5; ++m) {
        SCOPED_TRACE(m);
        EXPECT_TRUE(sameRamp(n.diffuse(m), nb.diffuse(m)));
        EXPECT_TRUE(sameRamp(n.ambient(m), nb.ambient(m)));
        EXPECT_TRUE(sameTable(n.table(m), nb.table(m)));
    }
}

TEST(ColourMapBuild, EveryTableEntryIsTheBaseScaledByAmplitude)
{
    studio::reInitColorXZZ();
    const studio::ColourMap& xz = studio::colourMapXZ();
    for (int m = 1; m <= 5; ++m)
        for (int level : {0, 37, 159, 226, 255}) {
            // Column 50 holds the unscaled colour, since the factor is amplitude / 50.
            const float* base = xz.table(m)[level][50];
            for (int a : {0, 25, 100}) {
                const float* e = xz.table(m)[level][a];
                // A base value of 0.754 becomes 0 at amplitude 0, 0.377 at 25 and 1.508 at 100;
                // the result is not limited to 1.
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(e[c], base[c] * a / 50.0f, 1e-5f) << m << " " << level << " " << a;
                // Alpha is not scaled, so even the black entry at amplitude 0 is opaque.
                EXPECT_EQ(e[3], 1.0f);
            }
        }
}

} // namespace
