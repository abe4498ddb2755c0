// The movement and lap queries on a loaded track. Single-precision
// arithmetic throughout, as the race's collision and lap counting were tuned
// with it.
#include "engine/graphics/KMap.h"

#include <cmath>

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kThreeHalfPi = 4.712389f;
// Code 0 stops every movement; the two goal codes below stop one only when the caller passes
// goalsBlock.
constexpr s8 kWall = 0;
constexpr s8 kGoalA = 0x32;
constexpr s8 kGoalB = 0x33;
// Probes of one movement: a movement longer than the grid's diagonal leaves
// the grid for good long before this many cells.
constexpr int kMaxProbes = 8192;

// atan(|a / b|), defined where the ratio is not: a zero divisor gives a
// quarter turn (or 0 when both are zero), so the angle at the track centre
// and on the axes through it is a number.
float AtanRatio(float a, float b) {
    float fa = std::fabs(a), fb = std::fabs(b);
    if (fb == 0.0f) return fa == 0.0f ? 0.0f : kHalfPi;
    return std::atan(fa / fb);
}

// The sign tells on which side of v the vector u lies; parallel vectors give zero.
float Cross(float ux, float uz, float vx, float vz) { return ux * vz - uz * vx; }

// Keeps the length of v; negating sn turns the other way. out must not be v itself, as v[0] is
// read again after out[0] is written.
void Turn(const float v[2], float cs, float sn, float out[2]) {
    out[0] = v[0] * cs + v[1] * sn;
    out[1] = v[1] * cs - v[0] * sn;
}

}  // namespace

s8 KMap::GetCellAttribute(float x, float z) const {
    // Written so that NaN falls on the outside.
    if (!(x > -kGridHalf && x < kGridHalf && z > -kGridHalf && z < kGridHalf)) return -1;
    // Columns grow with x but rows grow against z: the point (30, 30) is column 1026, row 1022.
    int column = static_cast<int>(x / kCellSize + 1024.0f);
    int row = static_cast<int>(1024.0f - z / kCellSize);
    // Rounding just inside the edges can give 2048.
    if (column > kGridSize - 1) column = kGridSize - 1;
    if (row > kGridSize - 1) row = kGridSize - 1;
    if (column < 0) column = 0;
    if (row < 0) row = 0;
    return codes_[static_cast<std::size_t>(row) * kGridSize + column];
}

bool KMap::Blocks(float x, float z, bool goalsBlock) const {
    s8 code = GetCellAttribute(x, z);
    return code == kWall || (goalsBlock && (code == kGoalA || code == kGoalB));
}

// Walks the movement in steps of one cell and returns the share of delta that is free, from 0 to
// 1. The probes start radius ahead of the position, so the body's front edge is tested and not its
// middle. A blocked movement gives less than 1, which the TraceMove functions rely on.
float KMap::MoveFraction(const float position[3], const float delta[3], float radius, bool goalsBlock) const {
    if (std::fabs(delta[0]) < 0.00001f && std::fabs(delta[2]) < 0.00001f) return 1.0f;
    // Height counts in the length, so a climbing movement covers less ground per probe.
    float length = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    if (!std::isfinite(length)) return 1.0f;
    float dir[3] = {0.0f, 0.0f, 0.0f};
    if (length != 0.0f)
        for (int i = 0; i < 3; ++i) dir[i] = delta[i] / length;
    float ox = position[0] + dir[0] * radius;
    float oz = position[2] + dir[2] * radius;
    if (length >= kCellSize) {
        float steps = length / kCellSize;
        // The cap is compared as a float before the cast, because converting a float too large for
        // int is undefined.
        int probes = steps >= static_cast<float>(kMaxProbes) ? kMaxProbes : static_cast<int>(steps);
        float norm = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        for (int i = 1; i <= probes; ++i) {
            float d = kCellSize * static_cast<float>(i);
            if (Blocks(ox + dir[0] * d, oz + dir[2] * d, goalsBlock)) {
                if (i == 1) return 0.0f;
                // Stops one cell short of the blocked probe: with length 60 and the third probe
                // blocked, (45 - 15) / 60 gives 0.5.
                float f = (d * norm - kCellSize) / length;
                return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
            }
        }
        return 1.0f;
    }
    // A movement shorter than a cell is all or nothing, decided by its end point alone.
    return Blocks(ox + dir[0] * length, oz + dir[2] * length, goalsBlock) ? 0.0f : 1.0f;
}

float KMap::GetMoveFraction(const float position[3], const float delta[3], float radius) const {
    return MoveFraction(position, delta, radius, false);
}

float KMap::GetMoveFractionGoals(const float position[3], const float delta[3], float radius) const {
    return MoveFraction(position, delta, radius, true);
}

// Tries rest turned to both sides by 45, then 90, then 135 degrees, and takes the first angle at
// which just one side is clear of walls. The result keeps the length of rest; with no such angle
// it is rest reversed.
void KMap::FindSlideDirection(const float hit[2], const float rest[2], float out[2]) const {
    // cos and sin of 45, 90 and 135 degrees in single precision.
    static const float kCos[3] = {std::cos(0.7853982f), std::cos(kHalfPi), std::cos(2.3561945f)};
    static const float kSin[3] = {std::sin(0.7853982f), std::sin(kHalfPi), std::sin(2.3561945f)};
    auto wall = [this, hit](const float r[2], float scale) {
        return GetCellAttribute(hit[0] + r[0] * scale, hit[1] + r[1] * scale) == kWall;
    };
    for (int a = 0; a < 3; ++a) {
        float plus[2], minus[2];
        Turn(rest, kCos[a], kSin[a], plus);
        Turn(rest, kCos[a], -kSin[a], minus);
        bool bp = wall(plus, 1.0f), bm = wall(minus, 1.0f);
        const float* pick = nullptr;
        if (bp && !bm) pick = minus;
        else if (bm && !bp) pick = plus;
        else if (!bp && !bm) {
            // Both sides are open close by, so a look ten times as far decides between them. Walls
            // on both sides there lead on to the next wider angle.
            bool fp = wall(plus, 10.0f), fm = wall(minus, 10.0f);
            if (fp && !fm) pick = minus;
            else if (fm && !fp) pick = plus;
            else if (!fp && !fm) break;  // open both ways: turn back
        }
        if (pick) {
            out[0] = pick[0];
            out[1] = pick[1];
            return;
        }
    }
    out[0] = -rest[0];
    out[1] = -rest[1];
}

float KMap::TraceMove(const float position[3], const float delta[3], float radius, float slide[2]) const {
    float f = GetMoveFraction(position, delta, radius);
    // slide is left unwritten on a free movement, so callers must check the result before reading
    // it.
    if (f >= 1.0f) return f;
    float hit[2] = {position[0] + f * delta[0], position[2] + f * delta[2]};
    // The part of the movement not yet made: with f 0.25 and a delta of 20 along x, hit is 5
    // further on and rest is 15.
    float rest[2] = {(1.0f - f) * delta[0], (1.0f - f) * delta[2]};
    FindSlideDirection(hit, rest, slide);
    return f;
}

float KMap::TraceMoveGoalsBlock(const float position[3], const float delta[3], float radius, float slide[2]) const {
    float f = GetMoveFractionGoals(position, delta, radius);
    if (f >= 1.0f) return f;
    float hit[2] = {position[0] + f * delta[0], position[2] + f * delta[2]};
    float rest[2] = {(1.0f - f) * delta[0], (1.0f - f) * delta[2]};
    FindSlideDirection(hit, rest, slide);
    return f;
}

// Needs lines[0] and centre in place, and must run before GetTrackAngle, which reads both results.
// Quadrants count from +x towards +z, and startAngle is what remains from the line's midpoint to
// the end of its quadrant.
void KMap::InitStartAngle() {
    float mx = (lines[0].a[0] + lines[0].b[0]) * 0.5f;
    float mz = (lines[0].a[2] + lines[0].b[2]) * 0.5f;
    float dx = mx - centre[0], dz = mz - centre[2];
    if (dx < 0.0f && dz >= 0.0f) {
        startQuadrant = 2;
        startAngle = AtanRatio(dz, dx);
    } else if (dx < 0.0f && dz < 0.0f) {
        startQuadrant = 3;
        startAngle = AtanRatio(dx, dz);
    } else if (dz >= 0.0f) {
        startQuadrant = 1;
        startAngle = AtanRatio(dx, dz);
    } else {
        startQuadrant = 4;
        startAngle = AtanRatio(dz, dx);
    }
    // A NaN midpoint (damaged line) reads as quadrant 1, angle 0.
    if (std::isnan(dx) || std::isnan(dz)) {
        startQuadrant = 1;
        startAngle = 0.0f;
    }
}

// Gives the turn made around the centre since the start line, in radians. Here w is measured from
// the beginning of the point's quadrant, the opposite end to startAngle, so the two add up with
// the whole quadrants between them.
float KMap::GetTrackAngle(const float position[3]) const {
    float dx = position[0] - centre[0], dz = position[2] - centre[2];
    if (std::isnan(dx) || std::isnan(dz)) dx = dz = 0.0f;
    int q;
    float w;
    if (dx < 0.0f && dz < 0.0f) {
        q = 3;
        w = AtanRatio(dz, dx);
    } else if (dx < 0.0f) {
        q = 2;
        w = AtanRatio(dx, dz);
    } else if (dz >= 0.0f) {
        q = 1;
        w = AtanRatio(dz, dx);
    } else {
        q = 4;
        w = AtanRatio(dx, dz);
    }
    int k = q - startQuadrant;
    float s = startAngle;
    // Start in quadrant 4, point in quadrant 3: k is -1, and quadrants 1 and 2 lie between, hence
    // two quarter turns.
    if (k < 0) return static_cast<float>(k + 3) * kHalfPi + w + s;
    if (k > 0) return static_cast<float>(k - 1) * kHalfPi + w + s;
    // In the start's own quadrant, d is where the start lies. A point at or before it has nearly
    // gone round, so exactly at the start the result is a full turn, not zero.
    float d = kHalfPi - s;
    return w > d ? w - d : w + s + kThreeHalfPi;
}

// True when going from a to b turns around the centre against the growth of GetTrackAngle; false
// when both are in line with the centre.
bool KMap::IsPointLeftOf(const float a[3], const float b[3]) const {
    return (centre[2] - a[2]) * (centre[0] - b[0]) - (centre[0] - a[0]) * (centre[2] - b[2]) > 0.0f;
}

// Tests the path against lines[0] only: 0 is no crossing, 1 a crossing in the direction in which
// GetTrackAngle grows, 2 any other crossing.
int KMap::CrossFinishLine(const float from[3], const float to[3]) const {
    const float p1x = lines[0].a[0], p1z = lines[0].a[2];
    const float p2x = lines[0].b[0], p2z = lines[0].b[2];
    const float ax = from[0], az = from[2], bx = to[0], bz = to[2];
    auto between = [](float v, float e1, float e2) { return (v >= e1 && v <= e2) || (v >= e2 && v <= e1); };
    bool crossing;
    // When path and line lie along the same axis the cross products below are all zero, so overlap
    // is compared directly.
    if (p1x == p2x && ax == bx) {
        crossing = ax == p1x && (between(az, p1z, p2z) || between(bz, p1z, p2z));
    } else if (p1z == p2z && az == bz) {
        crossing = az == p1z && (between(ax, p1x, p2x) || between(bx, p1x, p2x));
    } else {
        float sa = Cross(ax - p2x, az - p2z, p1x - p2x, p1z - p2z);
        float sb = Cross(bx - p2x, bz - p2z, p1x - p2x, p1z - p2z);
        float s1 = Cross(p1x - bx, p1z - bz, ax - bx, az - bz);
        float s2 = Cross(p2x - bx, p2z - bz, ax - bx, az - bz);
        // Both conditions are needed: the first alone would accept a path that passes beyond the
        // ends of the line.
        crossing = ((sa < 0.0f && sb > 0.0f) || (sa > 0.0f && sb < 0.0f)) &&
                   ((s1 < 0.0f && s2 > 0.0f) || (s1 > 0.0f && s2 < 0.0f));
    }
    if (!crossing) return 0;
    float side = (centre[2] - from[2]) * (centre[0] - to[0]) - (centre[0] - from[0]) * (centre[2] - to[2]);
    return side < 0.0f ? 1 : 2;
}
