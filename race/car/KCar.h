#pragma once
// One player's car (ids 0..7, the room slots). Every step of every car, own
// or remote, goes from its entry of frame F in the history to F + 1
// (StepFrame): DriveStep turns the frame's input bits into motion (steering,
// throttle, brake and reverse, the state's demands), the mover of CCarPhysics
// integrates it, and MoveWithCollision sweeps the displacement against walls
// and objects (CGameScene::SweepCar). Remote cars are predicted by carrying
// their last input forward; a relayed input or car state rewrites the past
// and the scene re-steps from there. Update then does what is not history:
// wrong way, finish-line crossings and laps, the finish, speed zones, hit
// reactions, sounds and effects (KCarDraw.cpp), the sprite frame.
//
// Car states: 1 driving, 4 left, 6 spin after a hit, 7 dung slide, 8 booster,
// 11 finished or out, 12 over without finishing, 13 lightning spin,
// 26..28 speed-zone boost, 30 shielded.
//
// Soccer and battle cars (KCar_Soccer, KCar_Battle) are this car with the
// arena rules (arena_): the turn rate held within 3 degrees per step and the
// cornering drag at that limit (CornerDrag), the arena sweep
// (CGameScene::SweepArenaCar), no laps and no markers over other cars; they
// choose their mover (Mover), what they draw over other cars (DrawMarkers)
// and what an item hit costs them (ItemActs, OnItemHit).
#include "client/services/RaceServices.h"
#include "client/title/TitleRecords.h"
#include "race/car/KItemSlots.h"
#include "race/effects/KEffect.h"
#include "race/history/FrameRecord.h"
#include "race/world/KC3DObject.h"

class KSprite;
struct KCarInfo;

class KCar : public KC3DObject {
    K_DECLARE_CLASS(KCar)

public:
    static constexpr float kRadius = 48.0f;
    static constexpr s32 kNotFinished = 999999;
    static KObject* CreateObject();

    KCar();
    ~KCar() override;

    // ---- life cycle ----
    void SetPlayerData(const PlayerInfo* record);
    bool Create(const char* params) override;
    void Reset() override;
    void Update(float dt) override;
    void Render(KViewport* target) override;
    void OnEvent(const char* name, const char* params) override;

    // ---- the step (history frame to frame) ----
    virtual void DriveStep(CarFrameState* s, u8 input, const KCarInfo* car, u32 frame, float dt);
    // The new position (x, z) after sweeping the displacement in s->x, s->z.
    virtual void MoveWithCollision(float out[2], const float old[2], CarFrameState* s, u32 frame, u32 unused,
                                   float dt);
    virtual void HitReaction(float dt);
    void StepFrame(u32 frame, u8 copyInput, float dt);
    void StepFrameFromState(u32 frame, float dt);
    // The car where its entry of that frame puts it (position and heading),
    // as a step to that frame leaves it: what other cars' sweeps see of it.
    void PlaceAt(u32 frame);
    void SetOwnInput(u8 bits);
    // What the car keeps outside history that a step reads (the soccer car's
    // hold on the ball): a replay (BeginReplay, ReplayFrame for each frame it
    // re-steps, EndReplay) sees it as the first pass of each frame saw it and
    // leaves the present as it found it. The race car keeps nothing of that.
    virtual void BeginReplay() {}
    virtual void ReplayFrame(u32) {}
    virtual void EndReplay() {}

    // ---- drawing and sound (KCarDraw.cpp) ----
    void UpdateSounds(float speed, float dt);
    void UpdateEffects(float speed, float dt);
    void UpdateBounce(float dt);
    int GetViewDirectionFrame() const;
    int GetSpriteFrame() const;

    // ---- what others read ----
    bool IsOwnCar() const;
    const OwnCarRef* Ref() const { return &ref_; }
    const PlayerInfo& Player() const { return player_; }
    const KCarInfo& CarRecord() const { return player_.car; }
    KItemSlots& Slots() { return slots_; }
    const CarFrameState& Working() const { return work_; }
    float HandlingBonus() const { return handlingBonus_; }
    float AccelBonus() const { return accelBonus_; }
    s32 LapsCounted() const { return lapsCounted_; }
    s32 Crossings() const { return crossings_; }
    s32 FinishTime() const { return finishTime_; }
    u8 WrongWay() const { return wrongWay_; }
    // Seconds into the current speed-zone boost.
    float BoostTimer() const { return boostTimer_; }
    KSprite* CarSprite() const { return carSprite_; }
    u8 GroundCode() const { return static_cast<u8>(groundCode_); }
    int SpriteFrame() const { return spriteFrame_; }
    int BouncePhase() const { return bouncePhase_; }
    KCarEffect& CarEffect() { return carEffect_; }
    KSpeechEffect& SpeechEffect() { return speechEffect_; }
    KEventEffect& EventEffect() { return eventEffect_; }
    // Tests place a car on a lap, or the wrong way, directly.
    void SetWrongWay(u8 wrongWay) { wrongWay_ = wrongWay; }
    void SetLapState(s32 laps, s32 crossings) {
        lapsCounted_ = laps;
        crossings_ = crossings;
    }
    // A battle car's remaining energy (the battle car keeps its own; every
    // battle car starts with 3).
    virtual s32 Energy() const { return 3; }
    // The track progress of a move from the last position to the position:
    // wrong way, crossings, laps, the finish (Update runs it after each step).
    void TrackProgress();
    void SetLastPosition(float x, float z) {
        lastPosition_[0] = x;
        lastPosition_[2] = z;
    }
    static void BonusFromStats(u8 stats, float* handling, float* accel);

protected:
    // The mover of this kind of car (the race car's here).
    virtual void Mover(CarFrameState* s, const KCarInfo* car, float dt, u8 ground);
    // The cornering drag in units/s per second (the arena cars' at the turn limit).
    virtual float CornerDrag() const { return 50.0f; }
    // The rank badges or team marks over other cars, after the car sprite.
    virtual void DrawMarkers(KViewport* target);
    // Items of this type act on the car; a hit that gets through (no shield
    // stops it; dung always) is told before the car spins or slides.
    virtual bool ItemActs(u8 type) const { return true; }
    virtual void OnItemHit(const class KItem& item) {}
    void Finish();
    // Frame 0's entry from the position and heading, state 1, at rest.
    CarFrameState WriteStartEntry();
    void SpeedZone(float dt);
    void StartEvent(int type);
    float Volume() const { return IsOwnCar() ? 1.0f : 0.7f; }
    const char* Sound(const char* format) const;

    s32 bouncePhase_ = 0;
    s32 spriteFrame_ = 0;
    KSprite* carSprite_ = nullptr;
    KSprite* displaySprites_ = nullptr;
    CarFrameState work_;
    KItemSlots slots_;
    PlayerInfo player_;
    s8 groundCode_ = 0;
    float handlingBonus_ = 0.0f;
    float accelBonus_ = 0.0f;
    float lastPosition_[3] = {0.0f, 0.0f, 0.0f};
    KCarEffect carEffect_;
    KSpeechEffect speechEffect_;
    KEventEffect eventEffect_;
    float spinTimer_ = 0.0f;
    float bounceTimer_ = 0.0f;
    float boostTimer_ = 0.0f;
    s32 lapsCounted_ = 0;
    s32 crossings_ = 0;
    s32 spinTicks_ = 0;
    u8 wrongWay_ = 0;
    u8 bounceRising_ = 1;
    s32 finishTime_ = kNotFinished;
    OwnCarRef ref_;
    bool arena_ = false;  // the soccer and battle rules (above)
    float debugLine_[2][3] = {};
    // The names of the sounds a step may play, made once (steps are replayed often).
    char brakeSound_[24] = {};
    char hitSound_[24] = {};
};
