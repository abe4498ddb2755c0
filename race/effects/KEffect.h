#pragma once
// Effects: short sprite animations drawn in the world at a point that follows
// their owner (dust and drift marks, speech bubbles, explosions, sparks, crash
// stars, the shield flash, lightning, the speed-zone burst). They are members
// of the objects that own them (a car holds three, an item three), never scene
// objects: the owner starts them, moves them with Follow, then calls Update
// and Render from its own.
//
// One numbering of types across the three kinds:
//   KCarEffect     1 "%ddust%d" (ground code, direction frame), 2 "drift%d"  (both loop)
//   KSpeechEffect  3 "s_drift", 4 "s_dung", 5 "s_bomb", 6 "s_missile"
//   KEventEffect   7 "e_bomb" ... 13 "e_shield", 14 "e_missile_spark_%d" (loops),
//                  15 "e_1st_missile_exp", 16 "e_thunder", 17 "e_speedzone"
// A Start with a type outside the kind's range stores the type and position
// only. Update advances at most one frame per call; an animation the sprite
// set lacks leaves the effect invisible. Nothing is allocated on a start.
#include "race/world/KC3DObject.h"

class KSprite;
struct KSpriteAnimation;

class KEffect : public KC3DObject {
    K_DECLARE_CLASS(KEffect)

public:
    KEffect() = default;
    bool Create(const char* params) override;
    void Reset() override {}
    void Update(float dt) override;
    void Render(KViewport* target) override;
    void OnEvent(const char* name, const char* params) override {}
    virtual void Activate(bool on);
    virtual void OnAnimationEnd() {}

    void SetAnimation(const char* name);
    bool Active() const { return active_ != 0; }
    u8 Type() const { return type_; }
    int FrameIndex() const { return frameIndex_; }
    const char* AnimationName() const { return animName_; }
    bool HasAnimation() const { return animation_ != nullptr; }
    // Tests and tools draw from their own archive.
    void SetSpriteSet(KSprite* sprites) { sprites_ = sprites; }

protected:
    // Reads "*type" (low byte kept) and places the effect; false without "*type".
    bool StartCommon(const char* params, const float pos[3]);
    void Deactivate();

    u8 active_ = 0;
    KSprite* sprites_ = nullptr;
    u8 type_ = 0;
    float frameTimer_ = 0.0f;
    s32 frameIndex_ = 0;
    char animName_[32] = "unknown";
    KSpriteAnimation* animation_ = nullptr;
};

class KCarEffect : public KEffect {
    K_DECLARE_CLASS(KCarEffect)

public:
    static KObject* CreateObject();
    bool Create(const char* params) override;
    void Start(const char* params, const float pos[3]);
    void Follow(const float pos[3], int frm, float heading);
    void OnAnimationEnd() override;

private:
    void Select();
    s32 frm_ = 0;
    s32 attr_ = 0;
};

class KSpeechEffect : public KEffect {
    K_DECLARE_CLASS(KSpeechEffect)

public:
    static KObject* CreateObject();
    bool Create(const char* params) override;
    void Start(const char* params, const float pos[3]);
    void Follow(const float pos[3]);
    void OnAnimationEnd() override;
};

class KEventEffect : public KEffect {
    K_DECLARE_CLASS(KEventEffect)

public:
    static KObject* CreateObject();
    bool Create(const char* params) override;
    void Start(const char* params, const float pos[3]);
    // Start with "*type <type>" (and the stored frame selector), without the text.
    void StartType(int type, const float pos[3]);
    void Follow(const float pos[3], int frm, float heading);
    void OnAnimationEnd() override;

private:
    void SelectSpark();
    s32 frm_ = 0;
};
