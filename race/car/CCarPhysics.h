#pragma once
// The movers: one step of velocity, friction, braking and speed limits for
// a car's motion state (CarFrameState), leaving the step's displacement in x
// and z for the collision step, then turning the velocity with the car. One
// mechanism, parameterised by the mode's policy: the race car, the battle car
// (70 % of the top speed) and the soccer car (70 %, 40 % with the ball, no
// ground limit) differ only in their limits; the ball has its own friction.
//
// All single precision in the written order (the rollback re-steps past
// frames and every client must get the same bits); nothing allocated.
#include "client/services/RaceServices.h"
#include "platform/Types.h"

struct CarFrameState;
struct BallFrameState;
struct KCarInfo;

class CCarPhysics final : public ICarPhysics {
public:
    // What a mode changes in the car mover.
    struct Policy {
        float topSpeedFactor = 1.0f;  // before the state factors
        bool allStateFactors = true;  // 8, 26, 27, 28; else only 8 and 26
        bool groundLimit = true;      // 0.9 of the top speed on rough ground
        float forwardLimit = 1.0f;    // of the top speed, forward
    };
    static constexpr float kRestSpeed = 0.00001f;

    void MoveCar(CarFrameState* s, const KCarInfo* car, float dt, u8 ground) const;
    void MoveBattleCar(CarFrameState* s, const KCarInfo* car, float dt, u8 ground) const;
    void MoveSoccerCar(CarFrameState* s, const KCarInfo* car, float dt, u8 ground, u8 holdsBall) const;
    void MoveBall(BallFrameState* b, float dt, u8 ground) const;
    void Move(CarFrameState* s, const KCarInfo* car, float dt, u8 ground, const Policy& policy) const;

    // The top speed in world units per second from the car record (metres per hour).
    static float TopSpeed(const KCarInfo* car);
    static bool IsRough(u8 ground) { return ground >= 0x3C && ground <= 0x3F; }
};

// v scaled to length k; the zero vector stays zero.
void ScaleToLength(float& vx, float& vz, float k);
