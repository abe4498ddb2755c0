/*
 * Implements the vector and matrix arithmetic shared by the race code. Matrices follow the
 * row-vector convention throughout, and RotateVector2 turns (x, z) exactly as MakeRotation does
 * about y.
 */
#include "race/math/KMatrix4.h"
#include "race/math/KVector2.h"
#include "race/math/KVector3.h"

#include <cmath>

void KVector3::Normalize() {
    const float len = std::sqrt(x * x + y * y + z * z);
    if (len == 0.0f) {
        x = y = z = 0.0f;
        return;
    }
    const float inv = 1.0f / len;
    x *= inv;
    y *= inv;
    z *= inv;
}

KVector3* KVector3::TransformCoord(KVector3* out, const KVector3* v, const KMatrix4* mat) {
    const float* m = mat->m;
    // All four sums are finished before out is written, so out may be the same vector as v.
    const float x = v->x * m[0] + v->y * m[4] + v->z * m[8] + m[12];
    const float y = v->x * m[1] + v->y * m[5] + v->z * m[9] + m[13];
    const float z = v->x * m[2] + v->y * m[6] + v->z * m[10] + m[14];
    const float w = v->x * m[3] + v->y * m[7] + v->z * m[11] + m[15];
    out->x = x / w;
    out->y = y / w;
    out->z = z / w;
    return out;
}

KMatrix4& KMatrix4::Set(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
                        float m9, float m10, float m11, float m12, float m13, float m14, float m15) {
    const float v[16] = {m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15};
    for (int i = 0; i < 16; ++i) m[i] = v[i];
    return *this;
}

KMatrix4& KMatrix4::Copy(const KMatrix4& from) {
    for (int i = 0; i < 16; ++i) m[i] = from.m[i];
    return *this;
}

KMatrix4* KMatrix4::MakeRotation(KMatrix4* out, float angle, s8 axis) {
    const float c = std::cos(angle), s = std::sin(angle);
    // In each case the positive sine sits where row vectors need it. A quarter turn about y takes
    // (1, 0, 0) to (0, 0, -1), and one about z takes it to (0, 1, 0).
    if (axis == 0)
        out->Set(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    else if (axis == 2)
        out->Set(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    else
        out->Set(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

float Distance2D(float x1, float z1, float x2, float z2) {
    const float dx = x2 - x1, dz = z2 - z1;
    const float sum = dx * dx + dz * dz;
    if (sum < 0.0f) return 0.0f;
    return std::sqrt(sum);
}

void RotateVector2(float v[2], float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    // Both inputs are saved because the second result needs the old v[0]. A quarter turn takes (1,
    // 0) to (0, -1).
    const float a = v[0], b = v[1];
    v[0] = a * c + b * s;
    v[1] = b * c - a * s;
}
