/*
 * Supplies quaternion and matrix arithmetic and applies it to OpenGL's modelview stack. A
 * MatrixFrame pushes the matrix when built and pops it when destroyed; transforms streamed in
 * between multiply onto the top. Rotations reach OpenGL through Quat::GetMatrix. The Q3 functions
 * write to the object the caller passes and return its pointer, so calls can be nested.
 */
#include "studio/glkit/GlkitQuat.h"

#include <GL/gl.h>

#include <cmath>

namespace studio {

namespace {

constexpr float kTiny = 1.1920929e-7f; // 2^-23
constexpr float kBelowOne = 0.99999988f;
constexpr float kAboveOne = 1.0000001f;

// Computes q v q*, treating v as a quaternion with w = 0. The conjugate equals the inverse only
// for a unit q; any other length scales the result by its square.
Vec rotateByQuat(const Vec& v, const Quat& q)
{
    const Quat conj(q.w, -q.x, -q.y, -q.z);
    const Quat r = hamiltonProduct(hamiltonProduct(q, Quat(0.0f, v.x, v.y, v.z)), conj);
    return Vec(r.x, r.y, r.z);
}

} // namespace

Matrix::Matrix()
{
    Q3Matrix4x4_SetIdentity(this);
}

Matrix Quat::GetMatrix() const
{
    Matrix m;
    Q3Matrix4x4_SetQuaternion(&m, this);
    return m;
}

void QMatrix::Init()
{
    rotation = Quat();
    position = Vec(0.0f, 0.0f, 0.0f);
    scale = Vec(1.0f, 1.0f, 1.0f);
}

// Order matters: used as a rotation, a times b applies b first and then a.
Quat hamiltonProduct(const Quat& a, const Quat& b)
{
    return Quat(a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
                a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x);
}

MatrixFrame::MatrixFrame()
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    pushed_ = 1;
}

MatrixFrame::~MatrixFrame()
{
    UnFrame();
}

void MatrixFrame::UnFrame()
{
    // The flag lets UnFrame be called early without the destructor popping a second time.
    if (!pushed_)
        return;
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    pushed_ = 0;
}

MatrixFrame& MatrixFrame::operator<<(const Quat& q)
{
    const Matrix m = q.GetMatrix();
    // Each row of value holds the image of one axis, so its memory order is the column-major order
    // OpenGL expects and no transpose is needed.
    glMultMatrixf(&m.value[0][0]);
    return *this;
}

MatrixFrame& MatrixFrame::operator<<(const QMatrix& m)
{
    // OpenGL applies the last multiplication first, so points are scaled, then rotated, then
    // moved.
    glTranslatef(m.position.x, m.position.y, m.position.z);
    *this << m.rotation;
    glScalef(m.scale.x, m.scale.y, m.scale.z);
    return *this;
}

Matrix* Q3Matrix4x4_SetIdentity(Matrix* m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m->value[r][c] = r == c ? 1.0f : 0.0f;
    return m;
}

Quat* Q3Quaternion_SetIdentity(Quat* q)
{
    *q = Quat();
    return q;
}

Matrix* Q3Matrix4x4_SetQuaternion(Matrix* m, const Quat* q)
{
    const float w = q->w, x = q->x, y = q->y, z = q->z;
    float(&v)[4][4] = m->value;
    // Holds for a unit quaternion. A quarter turn about z has w = z = 0.7071, so v[0][0] is 0 and
    // v[0][1] is 1: x turns to y.
    v[0][0] = 1 - 2 * y * y - 2 * z * z;
    v[0][1] = 2 * x * y + 2 * w * z;
    v[0][2] = 2 * x * z - 2 * w * y;
    v[1][0] = 2 * x * y - 2 * w * z;
    v[1][1] = 1 - 2 * x * x - 2 * z * z;
    v[1][2] = 2 * y * z + 2 * w * x;
    v[2][0] = 2 * x * z + 2 * w * y;
    v[2][1] = 2 * y * z - 2 * w * x;
    v[2][2] = 1 - 2 * x * x - 2 * y * y;
    v[0][3] = v[1][3] = v[2][3] = 0.0f;
    v[3][0] = v[3][1] = v[3][2] = 0.0f;
    v[3][3] = 1.0f;
    return m;
}

Quat* Q3Quaternion_Invert(const Quat* q, Quat* result)
{
    *result = Quat(q->w, -q->x, -q->y, -q->z);
    return result;
}

Quat* Q3Quaternion_Normalize(const Quat* q, Quat* result)
{
    const float s = q->w * q->w + q->x * q->x + q->y * q->y + q->z * q->z;
    // A near-zero quaternion is copied as it is, which avoids dividing by zero; one already at
    // unit length is copied to avoid needless rounding.
    if (s < kTiny || (s > kBelowOne && s < kAboveOne)) {
        *result = *q;
        return result;
    }
    const float f = static_cast<float>(1.0 / std::sqrt(static_cast<double>(s)));
    *result = Quat(q->w * f, q->x * f, q->y * f, q->z * f);
    return result;
}

// The operands are swapped for the product, so the result rotates by q1 first and then by q2.
Quat* Q3Quaternion_Multiply(const Quat* q1, const Quat* q2, Quat* result)
{
    *result = hamiltonProduct(*q2, *q1);
    return result;
}

float Q3Quaternion_Dot(const Quat* q1, const Quat* q2)
{
    return q1->w * q2->w + q1->x * q2->x + q1->y * q2->y + q1->z * q2->z;
}

Quat* Q3Quaternion_SetRotateAboutAxis(Quat* q, const Vec* axis, float angle)
{
    // The angle is in radians and the axis must have unit length. Half the angle is used because
    // the rotation formula applies q twice.
    const float s = std::sin(angle * 0.5f);
    *q = Quat(std::cos(angle * 0.5f), s * axis->x, s * axis->y, s * axis->z);
    return q;
}

Quat* Q3Quaternion_SetRotateVectorToVector(Quat* q, const Vec* a, const Vec* b)
{
    const Vec bb = *b;
    // For unit a and b, h points halfway between them; its dot and cross products with b give the
    // cosine and sine of half the angle. From x to y this yields w = z = 0.7071, a quarter turn
    // about z.
    Vec h(a->x + bb.x, a->y + bb.y, a->z + bb.z);
    const float len = std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
    if (len >= kTiny)
        h = Vec(h.x / len, h.y / len, h.z / len);
    *q = Quat(h.x * bb.x + h.y * bb.y + h.z * bb.z,
              h.y * bb.z - h.z * bb.y,
              h.z * bb.x - h.x * bb.z,
              h.x * bb.y - h.y * bb.x);
    return q;
}

Quat* Q3Quaternion_InterpolateFast(const Quat* q1, const Quat* q2, float t, Quat* result)
{
    const Quat mix(q1->w + t * (q2->w - q1->w), q1->x + t * (q2->x - q1->x),
                   q1->y + t * (q2->y - q1->y), q1->z + t * (q2->z - q1->z));
    // The straight blend falls short of unit length between its ends, so it is normalised.
    return Q3Quaternion_Normalize(&mix, result);
}

Quat* Q3Quaternion_InterpolateLinear(const Quat* q1, const Quat* q2, float t, Quat* result)
{
    const float c = Q3Quaternion_Dot(q1, q2);
    // Here sin(theta) nears 0, and rounding could push c outside the range of acos, so the nearer
    // end is returned instead.
    if (c <= -kBelowOne || c >= kBelowOne) {
        *result = t <= 0.5f ? *q1 : *q2;
        return result;
    }
    const float theta = std::acos(c);
    const float k = 1.0f / std::sin(theta);
    // The weights keep unit length: halfway with theta at 45 degrees, both are 0.541.
    const float a = std::sin((1.0f - t) * theta) * k;
    const float b = std::sin(t * theta) * k;
    *result = Quat(a * q1->w + b * q2->w, a * q1->x + b * q2->x, a * q1->y + b * q2->y,
                   a * q1->z + b * q2->z);
    return result;
}

Vec* Q3Vector3D_TransformQuaternion(const Vec* v, const Quat* q, Vec* result)
{
    *result = rotateByQuat(*v, *q);
    return result;
}

Vec* Q3Point3D_TransformQuaternion(const Vec* p, const Quat* q, Vec* result)
{
    *result = rotateByQuat(*p, *q);
    return result;
}

} // namespace studio
