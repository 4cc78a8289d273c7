/*
 * Checks the colour tables behind the mesh and the functions that turn a level, an amplitude and a
 * map number into a vertex colour. The tables are process-wide state filled by reInitColorXZNb, so
 * each test that reads them has them built first. Table-driven cases pin chosen palette rows and
 * blend entries to literal numbers. The colouring tests then compare results with those same
 * tables, so they check which row is picked rather than its colour. Widening a short colour to
 * RGBA needs no tables and is tested alone.
 */
#include "plugins/solid/MeshColour.h"

#include <gtest/gtest.h>

using namespace velmsolid;

namespace {

struct RampCase {
    int ramp;
    int level;
    float r, g, b;
};

// Telling rows of the six palettes.
const RampCase kRampCases[] = {
    {0, 0, 1, 1, 1},
    {0, 255, 1, 1, 1},
    {1, 0, 0, 0, 0},
    {1, 36, 0, 0, 1.0f},
    {1, 51, 0, 0.2456f, 0.7368f},
    {1, 93, 0, 0.98246f, 0},
    {1, 158, 0.98462f, 0, 0},
    {1, 159, 1, 0, 0},
    {1, 210, 1, 0.78462f, 0},
    {1, 211, 1, 1, 0},
    {1, 255, 1, 1, 0.77193f},
    {2, 36, 1.0f, 0, 0},
    {2, 120, 0, 0.58462f, 0.4f},
    {2, 255, 1, 1, 0.77193f},
    {3, 0, 0.5f, 0, 0},
    {3, 159, 1.0433f, 0, 0},
    {3, 252, 0.09f, 1, 1},
    {4, 0, 0, 0.99609f, 0.89648f},
    {4, 234, 0.5f, 0.08203f, 0.07383f},
    {4, 255, 1, 0, 0},
    {5, 0, 1, 1, 0},
    {5, 200, 1, 0.58333f, 0.26906f},
    {5, 255, 1, 0, 0.68070f},
};

// Runs once per row of kRampCases. The cases only read the tables, so one build before the first
// of them serves the whole suite.
class RampTest : public ::testing::TestWithParam<RampCase> {
protected:
    static void SetUpTestSuite() { reInitColorXZNb(); }
};

TEST_P(RampTest, DiffuseAndAmbientHoldThePalette)
{
    const RampCase& c = GetParam();
    const float* d = (*rampDiffuse(c.ramp))[c.level];
    const float* a = (*rampAmbient(c.ramp))[c.level];
    // The expected numbers are rounded decimals, such as 0.2456, hence the tolerance; alpha and
    // the ambient copy are compared exactly.
    EXPECT_NEAR(d[0], c.r, 1e-4);
    EXPECT_NEAR(d[1], c.g, 1e-4);
    EXPECT_NEAR(d[2], c.b, 1e-4);
    EXPECT_EQ(d[3], 1.0f);
    EXPECT_EQ(a[0], d[0]);
    EXPECT_EQ(a[1], d[1]);
    EXPECT_EQ(a[2], d[2]);
    EXPECT_EQ(a[3], 0.0f); // ambient carries no alpha
}

INSTANTIATE_TEST_SUITE_P(Palettes, RampTest, ::testing::ValuesIn(kRampCases));

struct BlendCase {
    int table;
    int level;
    int amp;
    float r, g, b;
};

// An amplitude of 50 leaves a palette colour unchanged and 100 doubles it: ramp 4 at level 255 has
// red 1, so table 4 holds 2 there. Values above 1 are therefore expected and not clamped in the
// table.
const BlendCase kBlendCases[] = {
    {0, 0, 0, 1, 1, 1},       // table 0 is white at every amplitude
    {0, 200, 100, 1, 1, 1},
    {1, 30, 50, 0, 0, 1.0f},  // its own palette
    {1, 100, 100, 1.6f, 0.4444f, 0},
    {1, 200, 25, 0.5f, 0.25f, 0.2f},
    {1, 253, 50, 0.5f, 0.5f, 0.5f},
    {2, 36, 50, 1.0f, 0, 0},  // ramp 2 times a / 50
    {3, 252, 50, 0.5f, 0.5f, 0.5f}, // grey, unlike ramp 3 at 252
    {3, 252, 100, 1, 1, 1},
    {4, 255, 100, 2, 0, 0},
    {5, 0, 0, 0, 0, 0},
};

TEST(BlendTables, EntriesScaleThePaletteByAmplitude)
{
    reInitColorXZNb();
    for (const BlendCase& c : kBlendCases) {
        SCOPED_TRACE(testing::Message() << "table " << c.table << " level " << c.level << " amp " << c.amp);
        const float* e = (*blendTable(c.table))[c.level][c.amp];
        EXPECT_NEAR(e[0], c.r, 1e-4);
        EXPECT_NEAR(e[1], c.g, 1e-4);
        EXPECT_NEAR(e[2], c.b, 1e-4);
        EXPECT_EQ(e[3], 1.0f);
    }
    // The work ramp and table keep palette 5 after building.
    EXPECT_EQ(difmatAXNb[0][2], 0.0f);
    // Amplitude 50 scales by one, so this is the blue of ramp 5 at level 255, 0.68070.
    EXPECT_NEAR(difmatFAXNb[255][50][2], 0.6807f, 1e-4);
}

TEST(Colouring, ClampsLevelAmplitudeAndMap)
{
    reInitColorXZNb();
    struct Case { int n, c; int level, map; };
    // The row read is n + 1 held to 0..255: 50 reads 51, while 254 and 400 both read 255. The map
    // is held to 0..5, so 7 reads 5 and -3 reads 0.
    const Case power[] = {{-1, 1, 0, 1}, {-50, 1, 0, 1}, {254, 1, 255, 1}, {400, 1, 255, 1},
                          {50, 1, 51, 1}, {10, 7, 11, 5}, {10, -3, 11, 0}};
    for (const Case& c : power) {
        const VertexColour v = powerColouring(c.n, c.c);
        const float* want = (*rampDiffuse(c.map))[c.level];
        // No port colour is passed, so even the case that ends on map 0 has three components.
        EXPECT_EQ(v.components, 3);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(v.diffuse[k], want[k]) << c.n << "," << c.c;
            EXPECT_EQ(v.ambient[k], (*rampAmbient(c.map))[c.level][k]);
        }
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(v.colour[k], want[k]);
    }
    // Amplitude 150 reads 100, -20 reads 0 (black, except table 0).
    VertexColour hi = frequencyColouring(99, 150, 2);
    // Level 99 reads row 100 here too, the same shift by one as in the power colouring.
    EXPECT_EQ(hi.diffuse[0], (*blendTable(2))[100][100][0]);
    VertexColour lo = frequencyColouring(99, -20, 2);
    EXPECT_EQ(lo.diffuse[0], 0.0f);
    EXPECT_EQ(lo.diffuse[1], 0.0f);
    VertexColour white = frequencyColouring(99, -20, 0);
    EXPECT_EQ(white.diffuse[0], 1.0f);
    EXPECT_EQ(white.ambient[2], 1.0f);
}

TEST(Colouring, MapZeroTakesThePortColour)
{
    reInitColorXZNb();
    const Rgba port{{0.2f, 0.4f, 0.6f, 0.5f}};
    const VertexColour p = powerColouring(10, 0, &port);
    EXPECT_EQ(p.components, 4);
    EXPECT_EQ(p.colour[3], 0.5f);
    EXPECT_EQ(p.diffuse[0], 1.0f); // the material stays ramp 0's white
    // Map -2 is held to 0 before the port is considered, so it takes the port colour as well.
    const VertexColour f = frequencyColouring(10, 50, -2, &port);
    EXPECT_EQ(f.colour[1], 0.4f);
    // Other maps ignore the port.
    const VertexColour q = powerColouring(10, 1, &port);
    EXPECT_EQ(q.components, 3);
}

TEST(Colouring, ShortColoursAreWidenedToRgba)
{
    // One component is grey, two are grey and alpha, three get alpha 1, and a fifth is dropped.
    struct Case { std::vector<float> in; float out[4]; };
    const Case cases[] = {
        {{}, {0, 0, 0, 1}},
        {{0.5f}, {0.5f, 0.5f, 0.5f, 1}},
        {{0.25f, 0.75f}, {0.25f, 0.25f, 0.25f, 0.75f}},
        {{0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f, 1}},
        {{0.1f, 0.2f, 0.3f, 0.4f}, {0.1f, 0.2f, 0.3f, 0.4f}},
        {{0.1f, 0.2f, 0.3f, 0.4f, 0.9f}, {0.1f, 0.2f, 0.3f, 0.4f}},
    };
    for (const Case& c : cases) {
        // Heap copies of the exact size, so a read past the end shows under ASan.
        std::unique_ptr<float[]> buf(new float[c.in.size() + (c.in.empty() ? 1 : 0)]);
        std::copy(c.in.begin(), c.in.end(), buf.get());
        // The empty case passes null with a count of 0 and must give opaque black.
        const Rgba r = toRgba(c.in.empty() ? nullptr : buf.get(), static_cast<int>(c.in.size()));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(r.c[k], c.out[k]) << c.in.size() << " components, index " << k;
    }
}

} // namespace
