#pragma once
// A 4 x 4 float matrix in row-major order; points are row vectors multiplied
// on the left, so a translation lives in m[12], m[13], m[14]. The viewport,
// the track code and the race camera share it.
#include "platform/Types.h"

struct KMatrix4 {
    float m[16] = {};

    KMatrix4& Set(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8, float m9,
                  float m10, float m11, float m12, float m13, float m14, float m15);
    KMatrix4& Copy(const KMatrix4& from);
    // A rotation by angle about x (axis 0), z (axis 2) or y (any other value).
    static KMatrix4* MakeRotation(KMatrix4* out, float angle, s8 axis);
};
