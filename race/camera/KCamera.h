#pragma once
// The race camera (id 131, "camera"): every step it places itself behind its
// target by mode and hands position and angles to the viewport, which
// rebuilds its view for the next render. Height 300, pitch 0.10821041 rad.
//   0 start intro (by the race frame: wait 2 s at 500, orbit once in 4 s,
//     move in to 320 by 7 s, then chase)   1 chase, rigidly 320 behind
//   5 finish orbit (half a turn at 40 degrees/s, pulling back to 500)
//   6 look back (half a turn in 0.2 s, held)   7 look forward again (0.2 s, then 1)
// Without a target Update does nothing. It draws nothing and ignores events.
#include "race/world/KC3DObject.h"

struct KVector3;

class KCamera : public KC3DObject {
    K_DECLARE_CLASS(KCamera)

public:
    static KObject* CreateObject();
    static constexpr float kPitch = 0.10821041f;

    void Reset() override;
    void Update(float dt) override;
    void Render(KViewport* v) override { KObject::Render(v); }
    void OnEvent(const char* name, const char* params) override { KObject::OnEvent(name, params); }

    void SetTarget(KC3DObject* target) { target_ = target; }
    KC3DObject* Target() const { return target_; }
    void SetMode(s32 mode);
    s32 Mode() const { return mode_; }
    float Timer() const { return timer_; }
    void SetRearView(bool back);
    // The unit direction to the target turned a quarter turn about y; zero
    // without a target or when standing on it.
    KVector3* GetSideVector(KVector3* out) const;

private:
    KC3DObject* target_ = nullptr;
    s32 mode_ = 0;
    float timer_ = 0.0f;
};
