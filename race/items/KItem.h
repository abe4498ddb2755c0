#pragma once
// A car's item (ids 8..39: 8 + 4 x car slot + item slot, owner slot
// (id - 8) / 4). The race set-up makes all 32 with their slot's type (255
// idle) and an item-box grant re-creates one in place; an item is idle until
// its launch is relayed, runs its type's machine, and resets itself to idle.
//
// The item's behaviour state is its 16-byte entry of the history
// (ItemFrameState: state, target, x, z, heading): StepFrame(F) copies the
// entry of frame F into the working state, ApplyFrame steps it by one frame
// and StepFrame stores it into F + 1, so a relayed event for an earlier
// frame rewrites the item's past and the scene replays it (SceneReplay.cpp).
// What lives outside the history, as on every client alike: the type, the
// timers, the animation and the armed flag. Each step keeps them as it found
// them, by frame, in a ring of the history's length, and a replay of the
// item (a relayed event for it) steps it from its event's frame with them as
// the first pass had them there: a hit relayed after a missile's flight ran
// out on this client (it flew on and exploded there) still hits, and the
// frames after the one where a replay ends the item are left as a run that
// ended it there left them, so every client ends with the same records. A
// grant that re-created the item since that frame keeps the present. A run
// without replays computes the same either way.
//
// Authority: every client steps every item alike; only the owner's client
// decides the missiles' hits and the first-place missile's lock and hit, and
// reports each (ItemEventReport, at the newest frame) at most once per
// creation of the item. Nothing acts until the relay comes back.
//
// States (ItemFrameState::itemState): 0 waiting for a relay, 4 finished,
// 14 launched, 15 launch animation, 17 active, 18 second phase, 19 contact or
// hit, 20 ended or bang, 21 counting to the lock, 22 locked, 23 lock
// announced, 24 lock-on animation.
//
// The soccer and battle items (KItem_Soccer, KItem_Battle) are this item
// with the arena rules (arena_): a giant bomb and dung (contact radius 120,
// lying animations "giant_bomb" and "giant_dung", gone silently 30 s after
// the drop), no first-place missile, and the "team_item" marker over every
// lying bomb or dung of the viewer's side. OnHitReported lets the soccer item
// knock the ball loose when its missile hits the carrier.
#include "race/effects/KEffect.h"
#include "race/history/CHistoryBuffer.h"
#include "race/history/FrameRecord.h"
#include "race/world/KC3DObject.h"

class KCar;
class KSprite;
struct KSpriteAnimation;

class KItem : public KC3DObject {
    K_DECLARE_CLASS(KItem)

public:
    static constexpr u8 kIdle = 255;
    enum Type : u8 {
        kBomb = 1,
        kMissile = 2,
        kFirstMissile = 4,
        kHomingMissile = 5,
        kDung = 128,
        kBooster = 131,
        kShield = 132,
    };
    static constexpr float kContactRadius = 30.0f;
    static constexpr float kGiantRadius = 120.0f;
    static constexpr float kGiantLife = 30.0f;
    static KObject* CreateObject();

    bool Create(const char* params) override;
    void Reset() override;
    void Update(float dt) override;
    void Render(KViewport* v) override;
    void OnEvent(const char*, const char*) override {}  // items ignore every event
    // One step of the working state by dt (the per-type machines).
    virtual void ApplyFrame(float dt, ItemFrameState& st);
    // From frame to frame + 1; without apply only the working state is reloaded.
    virtual void StepFrame(u32 frame, u8 apply, float dt);
    // Around the steps of a replay of this item from frame (above).
    void BeginReplay(u32 frame);
    void EndReplay() { replaying_ = false; }
    virtual void RenderOverview(KViewport* v);
    void SetSprite(const char* name);

    u8 ItemType() const { return type_; }
    u8 OwnerSlot() const { return owner_; }
    float ItemTimer() const { return itemTimer_; }
    const ItemFrameState& WorkingState() const { return work_; }
    int SpriteFrame() const { return spriteFrame_; }
    const char* SpriteName() const { return spriteName_; }
    KSpeechEffect& Speech() { return speech_; }
    KEventEffect& EventEffect(int i) { return events_[i & 1]; }
    // The absolute direction frame 0..7 of a heading seen from a camera heading.
    static int DirectionFrame(float heading, float cameraHeading);

    u8 armed = 0;

protected:
    // The machines of the race items.
    void StepBomb(float dt, ItemFrameState& st);
    void StepDung(float dt, ItemFrameState& st);
    void StepMissile(float dt, ItemFrameState& st, bool homing);
    void StepFirstMissile(float dt, ItemFrameState& st);
    void StepBooster(float dt, ItemFrameState& st);
    void StepShield(float dt, ItemFrameState& st);
    // The missile's end of life: reset, the 0.7 explosion on the first effect.
    void ExplodeInFlight(const ItemFrameState& st);
    void MissileHit(ItemFrameState& st);
    // The homing missile's steering and, on the owner's client, its entry
    // test: true when it reported a hit (and did not move).
    bool SteerHoming(float dt, ItemFrameState& st, float v[2]);

    // Sprite and item timers forward by dt (the item timer only with
    // withItemTimer); true when the animation ended.
    bool AnimationStep(float dt, bool withItemTimer = true);
    // The lying giant bomb or dung: its clock from the drop, gone at 30 s.
    void StepGiantLife(float dt, ItemFrameState& st);
    // The owner's client has reported this item's hit on a car.
    virtual void OnHitReported(u8 car) {}
    void UpdateDirectionFrame(float heading);
    bool OnOwnersClient() const;
    float OwnerVolume() const;
    float TargetVolume(u8 target) const;
    // A sound under "<format>" filled with a number.
    void Play(const char* format, int number, const char* file, float volume) const;
    // Start an effect of a type at the state's point, unless it already shows that type.
    void StartEffect(KEffect& effect, int type, const ItemFrameState& st);
    void Collide(KCar* car) const;
    KCar* FindCar(u8 id) const;
    // A report of the owner's client, once per kind and creation (see above).
    enum Report : u8 { kLockReport = 1, kHitReport = 2 };
    // False when it was sent before.
    bool SendReport(Report kind, u8 state, u8 target, float x, float z, float heading);
    // The owner car's point `back` units behind it in the current frame.
    bool OwnerPointBehind(float back, float out[3]) const;

    u8 type_ = 0;
    u8 owner_ = 0;
    KSprite* sprites_ = nullptr;
    float itemTimer_ = 0.0f;
    ItemFrameState work_;
    KSpeechEffect speech_;
    KEventEffect events_[2];
    float spriteTimer_ = 0.0f;
    s32 spriteFrame_ = 0;
    char spriteName_[32] = "unknown";
    KSpriteAnimation* animation_ = nullptr;
    u8 reported_ = 0;  // the Report kinds sent since the last Create
    bool arena_ = false;  // the soccer and battle rules (above)

private:
    // What a step of a frame found outside the history (above).
    struct Kept {
        u32 frame = 0xFFFFFFFF;  // none kept
        u8 type = kIdle;
        u8 armed = 0;
        float itemTimer = 0.0f;
        float spriteTimer = 0.0f;
        s32 spriteFrame = 0;
        KSpriteAnimation* animation = nullptr;
        char spriteName[32] = {};
    };
    void Keep(u32 frame);
    Kept kept_[CHistoryBuffer::kFrames];
    u32 createdFrame_ = 0;   // the frame of the last Create
    bool replaying_ = false;  // a replay restored the item (BeginReplay)
};
