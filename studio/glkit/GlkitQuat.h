// Vector, quaternion and 4 x 4 matrix values of the image-sprite kit, the
// scoped model-view frame that applies them to OpenGL, and plain functions
// with the argument order of the classic 3D math calls.
#pragma once

namespace studio {

struct Vec {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    Vec() = default;
    Vec(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
};

struct Matrix;

// w is the scalar part; the default is the identity.
struct Quat {
    float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;
    Quat() = default;
    Quat(float aw, float ax, float ay, float az) : w(aw), x(ax), y(ay), z(az) {}
    Matrix GetMatrix() const;
};

// Sixteen floats row after row, row-vector convention (v' = v M), so the
// storage order is what glMultMatrixf takes for the same transform.
struct Matrix {
    float value[4][4];
    Matrix();
};

// A sprite's placement: rotation, position, scale.
struct QMatrix {
    Quat rotation;
    Vec position;
    Vec scale{1.0f, 1.0f, 1.0f};
    QMatrix() { Init(); }
    void Init();
};

// a (x) b, the Hamilton product: the rotation b followed by a.
Quat hamiltonProduct(const Quat& a, const Quat& b);

// Pushes the model-view matrix for its life; UnFrame pops it early, once.
class MatrixFrame {
public:
    MatrixFrame();
    ~MatrixFrame();
    MatrixFrame(const MatrixFrame&) = delete;
    MatrixFrame& operator=(const MatrixFrame&) = delete;

    void UnFrame();
    // Multiplies the current matrix by the rotation.
    MatrixFrame& operator<<(const Quat& q);
    // Translate, rotate, then scale: vertices are scaled first.
    MatrixFrame& operator<<(const QMatrix& m);

private:
    int pushed_ = 0;
};

Matrix* Q3Matrix4x4_SetIdentity(Matrix* m);
Quat* Q3Quaternion_SetIdentity(Quat* q);
Matrix* Q3Matrix4x4_SetQuaternion(Matrix* m, const Quat* q);
Quat* Q3Quaternion_Invert(const Quat* q, Quat* result);
Quat* Q3Quaternion_Normalize(const Quat* q, Quat* result);
// result = q2 (x) q1: the rotation q1 followed by q2.
Quat* Q3Quaternion_Multiply(const Quat* q1, const Quat* q2, Quat* result);
float Q3Quaternion_Dot(const Quat* q1, const Quat* q2);
Quat* Q3Quaternion_SetRotateAboutAxis(Quat* q, const Vec* axis, float angle);
Quat* Q3Quaternion_SetRotateVectorToVector(Quat* q, const Vec* a, const Vec* b);
Quat* Q3Quaternion_InterpolateFast(const Quat* q1, const Quat* q2, float t, Quat* result);
Quat* Q3Quaternion_InterpolateLinear(const Quat* q1, const Quat* q2, float t, Quat* result);
Vec* Q3Vector3D_TransformQuaternion(const Vec* v, const Quat* q, Vec* result);
Vec* Q3Point3D_TransformQuaternion(const Vec* p, const Quat* q, Vec* result);

} // namespace studio
