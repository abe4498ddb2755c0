#pragma once
// The world a relayed record must lie in. The game server relays what the
// clients report, so a record's floats are a peer's: a NaN, an infinity or
// 3e38 in a position, a heading or a speed would run through the physics
// into every later frame (the own car's reports included) and into the
// drawing's float-to-int conversions. A record whose floats are not finite
// or lie outside these limits is dropped as a relay that never came: every
// client drops the same records by the same limits, so they still agree,
// and the cars' next reports (every 0.8 s) bring them together as after any
// lost relay.
//
// The limits, from the track and the physics:
//  - positions: the track's grid, -15360 .. 15360 on x and z (KMap); nothing
//    of a race lies off it (the observer's parking spot, far outside, is
//    never reported by this program);
//  - car speed: a step leaves at most 1.2 x the car's top speed forward (the
//    booster's factor in the mover), 500 in reverse, 1000 off a wall; a
//    contact gives at most three times the faster car's speed (the lighter
//    car 2V, the other 2V + V, by the restitution of MovingCircleHit), and
//    contacts in consecutive steps may add to that, so the limit is four
//    times the largest of 1.2 x the fastest top speed of the race and 1000;
//  - ball speed: the same, and at least the mover's cap of 2500;
//  - ball push: the shot's 4800 / 0.04 s, the largest the ball step sets;
//  - headings: they are not wrapped, and a step turns a car by at most 10
//    degrees: 65536 radians is over four hours of turning one way at that
//    rate, and beyond it a float keeps less than half a degree of the angle.
#include "race/protocol/GameRecords.h"

struct WorldLimits {
    static constexpr float kExtent = 15360.0f;
    static constexpr float kHeading = 65536.0f;
    static constexpr float kPush = 4800.0f / 0.04f;
    static constexpr float kBallCap = 2500.0f;

    // The limits of a race whose fastest car has this top speed (world
    // units per second, CCarPhysics::TopSpeed); 0 before the set-up.
    static WorldLimits ForTopSpeed(float fastestTopSpeed);

    bool Admits(const CarStateEvent& e) const;
    bool Admits(const ItemEvent& e) const;
    bool Admits(const BallStateEvent& e) const;

    float carSpeed = 0.0f;
    float ballSpeed = 0.0f;
};
