#pragma once
// The soccer ball (id 120). Its state is the ball entry of every history
// frame (BallFrameState): each step loads the entry of frame F, runs the ball
// step and stores the result into F + 1. Nothing else changes the ball: cars,
// items and the input controller report takes, knocks and shots
// (BallStateReport), the server relays them, the history writes each into
// the ball entry of its frame and the scene re-steps the ball from there.
//
// The ball step, by state: 0x24 (taken) gives the ball to the car the record
// names (every other car lets go) and holds it (2), which follows its holder;
// 0x1f (shot) and 0x22 (knocked loose) are pushed along the heading and roll
// (0x20, 0x23) until they rest (1). The mover adds the push, slows by 1200
// units/s per second and caps at 2500; walls slide the ball, goal cells let
// it in. A ball whose step starts in a goal cell ('2': side 1 scores, '3':
// side 0) is in the goal (0x21) and its last holder's client reports the
// goal, once until the next kick-off even when a replay steps that frame
// again. The kick-off puts it on the kicking slot's start spot, held.
//
// Outside the history: the holder (kept after a shot or a knock, so the goal
// is credited to it), the kick-off slot, the goal-reported flag and the roll
// animation.
#include "race/history/FrameRecord.h"
#include "race/world/KC3DObject.h"

class KCar_Soccer;
class KSprite;

class KBall_Soccer : public KC3DObject {
    K_DECLARE_CLASS(KBall_Soccer)

public:
    static constexpr float kRadius = 60.0f;
    enum State : u8 {
        kFree = 1,
        kHeld = 2,
        kShot = 0x1f,
        kShotRolling = 0x20,
        kGoal = 0x21,
        kKnocked = 0x22,
        kLooseRolling = 0x23,
        kTaken = 0x24,
    };
    static KObject* CreateObject();

    KBall_Soccer();
    ~KBall_Soccer() override;

    bool Create(const char* params) override;
    void Reset() override;
    void Update(float dt) override;
    void Render(KViewport* v) override;
    void OnEvent(const char*, const char*) override {}

    // Loads the entry of frame; with step, steps it by dt into frame + 1 and
    // moves the object there.
    void SyncFromFrame(u32 frame, u8 step, float dt);
    // The new position (x, z) after the wall test of the displacement in s.x, s.z.
    virtual void CollideSlide(float result[2], const float start[2], BallFrameState& s, u32 ignored, float dt);

    void SetHolder(KCar_Soccer* car);
    KCar_Soccer* Holder() const { return holder_; }
    void SetHolderSlot(u8 slot) { kickOffSlot_ = slot; }
    u8 HolderSlot() const { return kickOffSlot_; }
    void PlaceForKickOff();

    const BallFrameState& Working() const { return work_; }
    int RollFrame() const { return rollFrame_; }
    s8 GroundCode() const { return ground_; }

private:
    void Step(float dt, BallFrameState& s);
    void AnimateRoll(float dt);
    // "soccer_get" and "soccer_crush" sound on the clients of the holder's side.
    bool OwnSideHolds() const;
    void SetAllCarsHolding(u8 holderId);

    u8 kickOffSlot_ = 0;
    BallFrameState work_;
    s8 ground_ = 0;
    KCar_Soccer* holder_ = nullptr;
    float rollTime_ = 0.0f;
    s32 rollFrame_ = 0;
    KSprite* sprite_ = nullptr;
    u8 goalReported_ = 0;  // a GoalReport went out since the last kick-off
};
