#pragma once
// The soccer car (game mode 1, ids 0..7): a race car under the arena rules
// (KCar.h) that can carry the ball. It keeps whether it holds the ball and
// the seconds since it last lost or gave it up; the ball's step sets both
// (SetHoldingBall, when a relayed take, shot or knock is applied) and the
// kick-off sets the flag (KickOffReset) but not the radius, which stays
// until the ball's next take. Its collision radius is 72 while it holds the
// ball and 48 once it lets go. The three are outside history: each live step
// keeps them for its frame in a ring of the history's length, and a replay
// re-steps a frame with them as that frame's first step had them, so it
// computes what the first pass computed. It is drawn in its side's colours
// (palette 5 for team 0, 6 for the other) and moves with the soccer mover,
// 40 % of its top speed with the ball, 70 % without.
//
// Readers of the two fields: the arena sweep (a car takes a free ball only
// more than 1.0 s after its release; a carrier ignores the ball; a bumped
// carrier loses it), the input controller (no items while holding; the shot),
// the soccer items (a missile hit knocks the ball loose) and the display.
#include "race/car/KCar.h"
#include "race/history/CHistoryBuffer.h"

class KCar_Soccer : public KCar {
    K_DECLARE_CLASS(KCar_Soccer)

public:
    static constexpr float kCarryRadius = 72.0f;
    static KObject* CreateObject();

    KCar_Soccer();

    bool Create(const char* params) override;
    void Reset() override;
    void Update(float dt) override;
    void OnEvent(const char* name, const char* params) override;

    void BeginReplay() override;
    void ReplayFrame(u32 frame) override;
    void EndReplay() override;

    void KickOffReset(u8 hasBall);
    void SetHoldingBall(u8 holding);
    u8 HoldingBall() const { return holdingBall_; }
    // Whether a car (of any class, or null) carries the ball now.
    static bool Carries(const KCar* car) {
        return car && car->IsKindOf(&classRecord) && static_cast<const KCar_Soccer*>(car)->holdingBall_;
    }
    float SinceRelease() const { return sinceRelease_; }
    // Tests set the release timer directly.
    void SetSinceRelease(float seconds) { sinceRelease_ = seconds; }

protected:
    // The hold on the ball as a step of a frame sees it.
    struct Hold {
        u32 frame = 0xFFFFFFFF;  // none kept
        u8 holding = 0;
        float radius = kRadius;
        float sinceRelease = 1.0f;
    };
    Hold Present() const;
    void Apply(const Hold& h);

    void Mover(CarFrameState* s, const KCarInfo* car, float dt, u8 ground) override;
    float CornerDrag() const override { return holdingBall_ ? 800.0f : 700.0f; }
    // The side's palette over the player's colour.
    void ApplySidePalette();

    u8 holdingBall_ = 0;
    float sinceRelease_ = 1.0f;
    Hold kept_[CHistoryBuffer::kFrames];  // by frame, as the live steps saw it
    Hold present_;                        // during a replay: what it found
};
