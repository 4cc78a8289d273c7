/*
 * Checks the quaternion functions against hand-worked rotations and against each other: products
 * against rotations in sequence, matrices against direct vector rotation, and an inverse against
 * its original. The last test needs a GL context, since it watches the model-view stack while a
 * MatrixFrame pushes, transforms and pops. Vectors count as rows here, so in a product of matrices
 * the leftmost acts first.
 */
#include "studio/glkit/GlkitQuat.h"

#include "GlkitGLTest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using studio::Quat;
using studio::Vec;

constexpr float kHalfPi = 1.5707964f;

Quat about(float x, float y, float z, float angle)
{
    Quat q;
    const Vec axis(x, y, z);
    studio::Q3Quaternion_SetRotateAboutAxis(&q, &axis, angle);
    return q;
}

// Compares component by component, so q and -q count as different although they rotate alike. A
// tolerance of 0 asks for exact equality.
void expectQuat(const Quat& q, float w, float x, float y, float z, float tol = 1e-6f)
{
    EXPECT_NEAR(q.w, w, tol);
    EXPECT_NEAR(q.x, x, tol);
    EXPECT_NEAR(q.y, y, tol);
    EXPECT_NEAR(q.z, z, tol);
}

// A point as a row vector times the matrix, as OpenGL applies it.
Vec rowTimes(const Vec& v, const studio::Matrix& m)
{
    // Row 3, the translation, is left out because only the rotation part is under test.
    const float(&a)[4][4] = m.value;
    return Vec(v.x * a[0][0] + v.y * a[1][0] + v.z * a[2][0],
               v.x * a[0][1] + v.y * a[1][1] + v.z * a[2][1],
               v.x * a[0][2] + v.y * a[1][2] + v.z * a[2][2]);
}

TEST(Quaternion, MultiplyAppliesTheFirstRotationFirst)
{
    const Quat q1 = about(1, 0, 0, kHalfPi);
    const Quat q2 = about(0, 1, 0, kHalfPi);
    Quat r;
    studio::Q3Quaternion_Multiply(&q1, &q2, &r);
    // q2 (x) q1 = (1/2)(1, 1, 1, -1); q1 (x) q2 would end in +1.
    expectQuat(r, 0.5f, 0.5f, 0.5f, -0.5f);

    // Rotating z by the product equals rotating by q1, then by q2.
    const Vec z(0, 0, 1);
    Vec step, both;
    studio::Q3Vector3D_TransformQuaternion(&z, &q1, &step);
    // Input and output are the same vector here, so the function must read all of v before it
    // writes the result.
    studio::Q3Vector3D_TransformQuaternion(&step, &q2, &step);
    studio::Q3Point3D_TransformQuaternion(&z, &r, &both);
    EXPECT_NEAR(both.x, step.x, 1e-6);
    EXPECT_NEAR(both.y, step.y, 1e-6);
    EXPECT_NEAR(both.z, step.z, 1e-6);
    EXPECT_NEAR(step.x, 0.0f, 1e-6); // (0, 0, 1) -> (0, -1, 0) -> (0, -1, 0)
    EXPECT_NEAR(step.y, -1.0f, 1e-6);
}

TEST(Quaternion, NormalizeScalesOnlyWhatIsNeitherZeroNorUnit)
{
    struct Case { Quat in; Quat out; };
    // The lengths are 2, 0, 5 and 1e-4. The threshold applies to the squared length: 1e-4 squared
    // is 1e-8, under 2^-23 (about 1.2e-7), though 1e-4 itself is above it.
    const Case cases[] = {
        {Quat(2, 0, 0, 0), Quat(1, 0, 0, 0)},
        {Quat(0, 0, 0, 0), Quat(0, 0, 0, 0)},
        {Quat(0, 3, 0, 4), Quat(0, 0.6f, 0, 0.8f)},
        {Quat(1e-4f, 0, 0, 0), Quat(1e-4f, 0, 0, 0)}, // below 2^-23: copied
    };
    for (const Case& c : cases) {
        Quat r;
        studio::Q3Quaternion_Normalize(&c.in, &r);
        expectQuat(r, c.out.w, c.out.x, c.out.y, c.out.z);
    }
    // In place.
    Quat q(0, 0, 5, 0);
    studio::Q3Quaternion_Normalize(&q, &q);
    expectQuat(q, 0, 0, 1, 0);
}

TEST(Quaternion, SlerpWithItselfPicksAnEndAndOtherwiseInterpolates)
{
    const Quat q = about(0, 0, 1, 0.7f);
    // Equal ends have no angle between them, and the usual slerp weights would become 0 / 0. The
    // result must therefore be an exact copy for every t, and the nines in r would show if nothing
    // were written.
    for (float t : {0.0f, 0.3f, 0.5f, 0.51f, 1.0f}) {
        Quat r(9, 9, 9, 9);
        studio::Q3Quaternion_InterpolateLinear(&q, &q, t, &r);
        expectQuat(r, q.w, q.x, q.y, q.z, 0.0f);
    }
    const Quat a = about(0, 0, 1, 0.0f), b = about(0, 0, 1, kHalfPi);
    Quat mid, fast;
    studio::Q3Quaternion_InterpolateLinear(&a, &b, 0.5f, &mid);
    const Quat quarter = about(0, 0, 1, kHalfPi / 2);
    expectQuat(mid, quarter.w, quarter.x, quarter.y, quarter.z);
    // At t = 0.5 both ends weigh the same, so a normalized linear blend meets the slerp result
    // exactly; at other values of t the two would drift apart.
    studio::Q3Quaternion_InterpolateFast(&a, &b, 0.5f, &fast);
    expectQuat(fast, quarter.w, quarter.x, quarter.y, quarter.z);
}

TEST(Quaternion, MatrixRotatesRowVectorsLikeTheQuaternion)
{
    // One turn about x, one about y beyond a quarter, and a negative one about a tilted axis of
    // unit length (0.36 + 0.64 = 1), so a transposed matrix or a wrong sign cannot pass.
    const Quat qs[] = {about(1, 0, 0, 0.4f), about(0, 1, 0, 2.0f),
                       about(0.6f, 0, 0.8f, -1.1f)};
    const Vec vs[] = {Vec(1, 0, 0), Vec(0, 2, 0), Vec(0.3f, -1, 4)};
    for (const Quat& q : qs)
        for (const Vec& v : vs) {
            Vec want;
            studio::Q3Vector3D_TransformQuaternion(&v, &q, &want);
            const Vec got = rowTimes(v, q.GetMatrix());
            EXPECT_NEAR(got.x, want.x, 1e-5);
            EXPECT_NEAR(got.y, want.y, 1e-5);
            EXPECT_NEAR(got.z, want.z, 1e-5);
        }
}

TEST(Quaternion, VectorToVectorAndInverse)
{
    const Vec a(1, 0, 0), b(0, 0, 1);
    Quat q;
    studio::Q3Quaternion_SetRotateVectorToVector(&q, &a, &b);
    Vec r;
    studio::Q3Vector3D_TransformQuaternion(&a, &q, &r);
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.z, 1, 1e-6);
    Quat inv;
    studio::Q3Quaternion_Invert(&q, &inv);
    // Undoes the turn in place: z goes back to x.
    studio::Q3Vector3D_TransformQuaternion(&r, &inv, &r);
    EXPECT_NEAR(r.x, 1, 1e-6);
    EXPECT_NEAR(r.z, 0, 1e-6);
}

using MatrixFrameTest = glkittest::GlkitGLTest;

TEST_F(MatrixFrameTest, PopsOnceAndAppliesScaleRotateMove)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const int depth = modelViewDepth();
    {
        studio::MatrixFrame frame;
        EXPECT_EQ(modelViewDepth(), depth + 1);
        studio::QMatrix m;
        m.position = Vec(5, 0, 0);
        m.rotation = about(0, 0, 1, kHalfPi);
        m.scale = Vec(2, 2, 2);
        frame << m;
        float mv[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, mv);
        // (1, 0, 0) -> scaled (2, 0, 0) -> turned (0, 2, 0) -> moved (5, 2, 0).
        EXPECT_NEAR(mv[0] + mv[12], 5.0f, 1e-5);
        // GL stores matrices by column, so the image of (1, 0, 0) is the first column plus the
        // fourth: x = mv[0] + mv[12] = 0 + 5 and y = mv[1] + mv[13] = 2 + 0.
        EXPECT_NEAR(mv[1] + mv[13], 2.0f, 1e-5);
        frame.UnFrame();
        EXPECT_EQ(modelViewDepth(), depth);
        // A second push that the frame does not own must survive its end.
        glPushMatrix();
    }
    // UnFrame has already popped the frame's own matrix. If the destructor popped again, it would
    // take the extra push and the depth would be back at its starting value.
    EXPECT_EQ(modelViewDepth(), depth + 1);
    glPopMatrix();
    {
        studio::MatrixFrame frame;
        glMatrixMode(GL_PROJECTION); // the frame pops the model-view stack anyway
    }
    EXPECT_EQ(modelViewDepth(), depth);
}

} // namespace
