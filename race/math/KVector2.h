#pragma once
// Two floats of the race plane (x, z stored as first, second) and the small
// vector functions of the movers and the collision code. None allocates.
#include <cmath>

struct KVector2 {
    float first = 0.0f, second = 0.0f;

    float LengthSquared() const { return first * first + second * second; }
};

inline KVector2 operator+(KVector2 a, KVector2 b) { return {a.first + b.first, a.second + b.second}; }
inline KVector2 operator-(KVector2 a, KVector2 b) { return {a.first - b.first, a.second - b.second}; }
inline KVector2 operator*(float s, KVector2 v) { return {s * v.first, s * v.second}; }
inline KVector2 operator/(KVector2 v, float s) { return {v.first / s, v.second / s}; }

// sqrt((x2 - x1)^2 + (z2 - z1)^2); 0 when the sum compares below 0 (NaN-free inputs never do).
float Distance2D(float x1, float z1, float x2, float z2);
// (a, b) becomes (a cos t + b sin t, b cos t - a sin t): the velocity turning with a car.
void RotateVector2(float v[2], float angle);
// (x, z) scaled to length 1; (0, 0) when its length is 0.
inline void Normalize2D(float& x, float& z) {
    const float len = std::sqrt(x * x + z * z);
    if (len != 0.0f) {
        x = x / len;
        z = z / len;
    } else {
        x = z = 0.0f;
    }
}
