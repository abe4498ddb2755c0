/*
 * Steps the velocity of a car or ball by one frame. The three car entry points fill a Policy and
 * go through Move, so a change there reaches all of them. The result goes back into the state
 * passed in; the caller must save its x and z first, since they come back as the distance moved
 * instead of the position.
 */
#include "race/car/CCarPhysics.h"

#include "engine/info/KCarInfo.h"
#include "race/history/FrameRecord.h"
#include "race/math/KVector2.h"

#include <algorithm>
#include <cmath>

void ScaleToLength(float& vx, float& vz, float k) {
    const float len = std::sqrt(vx * vx + vz * vz);
    if (len == 0.0f) {
        vx = vz = 0.0f;
        return;
    }
    vx = vx / len * k;
    vz = vz / len * k;
}

float CCarPhysics::TopSpeed(const KCarInfo* car) {
    // A maxSpeed of 60000 gives 1000 units per second; a null car gives 0.
    return static_cast<float>(car ? car->maxSpeed : 0u) * 60.0f / 3600.0f;
}

void CCarPhysics::MoveCar(CarFrameState* s, const KCarInfo* car, float dt, u8 ground) const {
    Move(s, car, dt, ground, Policy{});
}

void CCarPhysics::MoveBattleCar(CarFrameState* s, const KCarInfo* car, float dt, u8 ground) const {
    Policy p;
    p.topSpeedFactor = 0.7f;
    Move(s, car, dt, ground, p);
}

void CCarPhysics::MoveSoccerCar(CarFrameState* s, const KCarInfo* car, float dt, u8, u8 holdsBall) const {
    Policy p;
    p.allStateFactors = false;
    p.groundLimit = false;
    p.forwardLimit = holdsBall ? 0.4f : 0.7f;
    Move(s, car, dt, 0, p);
}

void CCarPhysics::Move(CarFrameState* s, const KCarInfo* car, float dt, u8 ground, const Policy& policy) const {
    const float heading = s->heading;
    const float c = std::cos(heading), sn = std::sin(heading);
    float vx = s->vx, vz = s->vz;
    const float speed0 = std::sqrt(vx * vx + vz * vz);
    float vmax = TopSpeed(car);
    if (policy.topSpeedFactor != 1.0f) vmax = vmax * policy.topSpeedFactor;
    const bool reversing = (s->flags & 1) != 0;

    const float push = s->thrust * dt;
    if (!reversing) {
        vx += push * sn;
        vz += push * c;
    } else {
        vx -= push * sn;
        vz -= push * c;
    }
    const float speed1 = std::sqrt(vx * vx + vz * vz);
    if (speed1 > kRestSpeed) {
        // Friction takes 48 units per second, 1.92 in a 0.04 s step; the floor at 0 keeps it from
        // pushing a slow car backwards.
        ScaleToLength(vx, vz, std::max(0.0f, speed1 - 48.0f * dt));
        if (vx * vx + vz * vz > 0.0f && s->brake > 0.0f && speed0 > 0.0f) {
            s->thrust = 0.0f;
            // Braking starts from speed0, the speed before push and friction, so neither counts in
            // a braked step. brake is an amount per step, not per second: 300 with a brake of 8
            // becomes 292.
            ScaleToLength(vx, vz, std::max(0.0f, speed0 - s->brake));
        }
        switch (s->state) {
        case 8: vmax = vmax * 1.2f; break;
        case 26: vmax = vmax * 1.05f; break;
        case 27:
            if (policy.allStateFactors) vmax = vmax * 1.12f;
            break;
        case 28:
            if (policy.allStateFactors) vmax = vmax * 1.2f;
            break;
        default: break;
        }
        const float len = std::sqrt(vx * vx + vz * vz);
        if (!reversing) {
            // For the battle car in state 8 vmax is already 0.7 * 1.2 = 0.84 of the top speed, and
            // rough ground allows 0.9 of that.
            const float limit = policy.groundLimit && IsRough(ground) ? 0.9f * vmax : policy.forwardLimit * vmax;
            if (len > limit) ScaleToLength(vx, vz, limit);
        } else if (len > 500.0f) {
            ScaleToLength(vx, vz, 500.0f);
        }
    }
    // The distance uses the velocity before the turn; the new direction counts from the next step.
    s->x = dt * vx;
    s->z = dt * vz;
    float v[2] = {vx, vz};
    RotateVector2(v, s->turnRate);
    s->vx = v[0];
    s->vz = v[1];
    s->heading = heading + s->turnRate;
}

void CCarPhysics::MoveBall(BallFrameState* b, float dt, u8) const {
    float vx = b->vx, vz = b->vz;
    const float push = b->push * dt;
    vx += push * std::sin(b->heading);
    vz += push * std::cos(b->heading);
    const float speed = std::sqrt(vx * vx + vz * vz);
    // Tested before friction, so a ball that friction brings to rest changes to state 1 one step
    // later.
    if (speed <= 0.0f && b->state != 33) b->state = 1;
    if (speed > kRestSpeed) {
        ScaleToLength(vx, vz, std::max(0.0f, speed - 1200.0f * dt));
        if (vx * vx + vz * vz > 2500.0f * 2500.0f) ScaleToLength(vx, vz, 2500.0f);
    }
    b->vx = vx;
    b->vz = vz;
    b->x = dt * vx;
    b->z = dt * vz;
}
