/*
 * Turns the race's fastest top speed into speed limits and tests each kind of relayed record
 * against these and the fixed limits, refusing it when one float fails.
 */
#include "race/scene/WorldLimits.h"

#include "engine/graphics/KMap.h"

#include <algorithm>
#include <cmath>

static_assert(WorldLimits::kExtent == KMap::kGridHalf, "the limits follow the track's grid");

namespace {

// False for NaN and the infinities too.
bool Within(float v, float limit) { return std::fabs(v) <= limit; }

bool Place(float x, float z) { return Within(x, WorldLimits::kExtent) && Within(z, WorldLimits::kExtent); }

// The pair is tested as a vector too: 3000 and 3000 each pass a limit of 4000, but 18,000,000
// exceeds 16,000,000.
bool Speed(float vx, float vz, float limit) {
    return Within(vx, limit) && Within(vz, limit) && vx * vx + vz * vz <= limit * limit;
}

}  // namespace

WorldLimits WorldLimits::ForTopSpeed(float fastestTopSpeed) {
    WorldLimits w;
    // A top speed of 0 or a non-finite one falls back to 1000, giving 4000 for cars and ball.
    const float step = std::isfinite(fastestTopSpeed) ? std::max(1.2f * fastestTopSpeed, 1000.0f) : 1000.0f;
    w.carSpeed = 4.0f * step;
    w.ballSpeed = std::max(w.carSpeed, kBallCap);
    return w;
}

bool WorldLimits::Admits(const CarStateEvent& e) const {
    return Place(e.x, e.z) && Within(e.heading, kHeading) && Speed(e.vx, e.vz, carSpeed);
}

bool WorldLimits::Admits(const ItemEvent& e) const { return Place(e.x, e.z) && Within(e.heading, kHeading); }

bool WorldLimits::Admits(const BallStateEvent& e) const {
    return Place(e.x, e.z) && Within(e.heading, kHeading) && Within(e.push, kPush) && Speed(e.vx, e.vz, ballSpeed);
}
