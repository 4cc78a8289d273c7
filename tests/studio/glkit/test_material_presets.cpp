// Material presets, checked by the GL state they leave in a real context.
#include "studio/glkit/MaterialPresets.h"

#include "GlkitGLTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using glkittest::expectRgba;

class MaterialPresetTest : public glkittest::GlkitGLTest {
protected:
    // Everything a preset may touch, front and back.
    static std::vector<float> state()
    {
        // The values go into one flat list in a fixed order, so two states can be compared with a
        // single ==. Enable flags and enum values become floats for the same reason.
        std::vector<float> s;
        for (GLenum face : {GL_FRONT, GL_BACK})
            for (GLenum what : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION}) {
                const auto v = material(face, what);
                s.insert(s.end(), v.begin(), v.end());
            }
        float shin = 0;
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &shin);
        s.push_back(shin);
        s.push_back(glIsEnabled(GL_COLOR_MATERIAL));
        s.push_back(glIsEnabled(GL_BLEND));
        GLint v = 0;
        glGetIntegerv(GL_BLEND_SRC, &v);
        s.push_back(static_cast<float>(v));
        glGetIntegerv(GL_BLEND_DST, &v);
        s.push_back(static_cast<float>(v));
        glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &v);
        s.push_back(static_cast<float>(v));
        return s;
    }

    // A state no preset produces.
    static void scramble()
    {
        // Tracking has to be off while the materials are set, because GL ignores glMaterial calls
        // for a parameter that follows the current colour.
        glDisable(GL_COLOR_MATERIAL);
        glColor4f(0.5f, 0.6f, 0.7f, 0.8f);
        glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        const float odd[4] = {0.11f, 0.22f, 0.33f, 0.44f};
        for (GLenum what : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION})
            glMaterialfv(GL_FRONT_AND_BACK, what, odd);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 17.0f);
        // Switching tracking on copies the current colour into the tracked parameter at once, so
        // diffuse ends as (0.5, 0.6, 0.7, 0.8) while ambient, specular and emission keep the odd
        // values.
        glEnable(GL_COLOR_MATERIAL);
        // Blending is left on with a function other than ONE, ONE, so a preset that forgets to set
        // either one shows up in the state.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
    }
};

TEST_F(MaterialPresetTest, OutOfRangePresetsMakeNoCall)
{
    // 0 and 13 sit just outside the valid range of 1 to 12; the other two are far from it or
    // negative.
    for (int p : {0, 13, -1, 1000}) {
        scramble();
        const auto before = state();
        studio::setMaterial(p);
        studio::setMaterial2D(p);
        studio::setMaterialBrain(p);
        EXPECT_EQ(state(), before) << p;
    }
}

TEST_F(MaterialPresetTest, ThreeEditionsLeaveTheSameState)
{
    void (*const editions[])(int) = {studio::setMaterial, studio::setMaterial2D,
                                     studio::setMaterialBrain};
    for (int p = 1; p <= 12; ++p) {
        std::vector<std::vector<float>> seen;
        for (auto edition : editions) {
            // Starting each edition from the same scrambled state keeps a call missing in one
            // edition from being hidden by what the edition before it left behind.
            scramble();
            edition(p);
            seen.push_back(state());
        }
        EXPECT_EQ(seen[0], seen[1]) << p;
        EXPECT_EQ(seen[0], seen[2]) << p;
    }
    scramble();
    // Presets 9 and 3 must agree in the whole recorded state, back face and blend function
    // included, not just in the front values listed in the table below.
    studio::setMaterial(9);
    const auto nine = state();
    scramble();
    studio::setMaterial(3);
    EXPECT_EQ(state(), nine);
}

TEST_F(MaterialPresetTest, GlowPresetsBlendAdditivelyUntilAPlainPreset)
{
    scramble();
    studio::setMaterial(6);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    GLint src = 0, dst = 0, param = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &param);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE);
    // Only the ambient colour follows glColor under a glow preset; diffuse and specular keep the
    // values the preset gave them.
    EXPECT_EQ(param, GL_AMBIENT);
    float shin = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shin);
    EXPECT_EQ(shin, 5.0f);

    // No scramble comes between the two presets, so preset 2 itself has to switch off the blending
    // and colour tracking that preset 6 switched on, and replace the dark diffuse (0.1, 0.1, 0.1)
    // with its own.
    studio::setMaterial2D(2);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
    expectRgba(material(GL_FRONT, GL_DIFFUSE), 0.1f, 0.5f, 0.8f, 1);
    expectRgba(material(GL_FRONT, GL_SPECULAR), 1, 1, 1, 1);
}

TEST_F(MaterialPresetTest, PresetValues)
{
    struct Case { int preset; float ambient[4]; float diffuse[4]; float specular[4];
                  float shininess; float emission[4]; };
    // The rows form groups. Presets 1 to 4 have black ambient and step through no highlight,
    // shininess 5, shininess 100, and emission without highlight. Presets 5 to 8 repeat those
    // steps of shininess and emission with the glow colours, and 10 to 12 repeat steps 2 to 4 with
    // grey ambient.
    const Case cases[] = {
        {1, {0, 0, 0, 1}, {0.1f, 0.5f, 0.8f, 1}, {0, 0, 0, 1}, 0, {0, 0, 0, 1}},
        {2, {0, 0, 0, 1}, {0.1f, 0.5f, 0.8f, 1}, {1, 1, 1, 1}, 5, {0, 0, 0, 1}},
        {3, {0, 0, 0, 1}, {0.1f, 0.5f, 0.8f, 1}, {1, 1, 1, 1}, 100, {0, 0, 0, 1}},
        {4, {0, 0, 0, 1}, {0.1f, 0.5f, 0.8f, 1}, {0, 0, 0, 1}, 0, {0.3f, 0.2f, 0.2f, 0}},
        // The glow replaces the front diffuse and specular.
        {5, {0.8f, 0.8f, 0.2f, 1}, {0.1f, 0.1f, 0.1f, 1}, {0.1f, 0.1f, 0.1f, 1}, 0, {0, 0, 0, 1}},
        {6, {0.8f, 0.8f, 0.2f, 1}, {0.1f, 0.1f, 0.1f, 1}, {0.1f, 0.1f, 0.1f, 1}, 5, {0, 0, 0, 1}},
        {7, {0.8f, 0.8f, 0.2f, 1}, {0.1f, 0.1f, 0.1f, 1}, {0.1f, 0.1f, 0.1f, 1}, 100, {0, 0, 0, 1}},
        {8, {0.8f, 0.8f, 0.2f, 1}, {0.1f, 0.1f, 0.1f, 1}, {0.1f, 0.1f, 0.1f, 1}, 0, {0.3f, 0.2f, 0.2f, 0}},
        // Nine is three again, not the grey ambient of ten to twelve.
        {9, {0, 0, 0, 1}, {0.1f, 0.5f, 0.8f, 1}, {1, 1, 1, 1}, 100, {0, 0, 0, 1}},
        {10, {0.7f, 0.7f, 0.7f, 1}, {0.1f, 0.5f, 0.8f, 1}, {1, 1, 1, 1}, 5, {0, 0, 0, 1}},
        {11, {0.7f, 0.7f, 0.7f, 1}, {0.1f, 0.5f, 0.8f, 1}, {1, 1, 1, 1}, 100, {0, 0, 0, 1}},
        {12, {0.7f, 0.7f, 0.7f, 1}, {0.1f, 0.5f, 0.8f, 1}, {0, 0, 0, 1}, 0, {0.3f, 0.2f, 0.2f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        scramble();
        studio::setMaterial(c.preset);
        const bool glow = c.preset >= 5 && c.preset <= 8;
        EXPECT_EQ(glIsEnabled(GL_COLOR_MATERIAL), glow);
        EXPECT_EQ(glIsEnabled(GL_BLEND), glow);
        // GL keeps the last tracked values when tracking is switched off, so the reads that follow
        // still see what the preset left.
        glDisable(GL_COLOR_MATERIAL);
        const auto a = material(GL_FRONT, GL_AMBIENT);
        // Under a glow preset the ambient comes from the current colour, so the table's ambient is
        // compared only for the plain presets.
        if (c.preset < 5 || c.preset > 8) // glow ambient follows the colour
            expectRgba(a, c.ambient[0], c.ambient[1], c.ambient[2], c.ambient[3]);
        expectRgba(material(GL_FRONT, GL_DIFFUSE), c.diffuse[0], c.diffuse[1], c.diffuse[2], c.diffuse[3]);
        expectRgba(material(GL_FRONT, GL_SPECULAR), c.specular[0], c.specular[1], c.specular[2], c.specular[3]);
        expectRgba(material(GL_FRONT, GL_EMISSION), c.emission[0], c.emission[1], c.emission[2], c.emission[3]);
        // GL shininess lies between 0 and 128, so -1 cannot be taken for a real reading in the
        // rows that expect 0.
        float shin = -1;
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &shin);
        EXPECT_EQ(shin, c.shininess);
    }
}

} // namespace
