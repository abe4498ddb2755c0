#pragma once
// An item box of the soccer and battle arenas (ids 121..128), at one of the
// map's eight box points. It animates itself through install (14, "install"
// once), active (17, "active" looping: the only state in which it can be
// claimed), explode (19, "explode" once) and waiting (4, the last frame
// stays) until its respawn delay (10 s soccer, 5 s battle, else 0) has
// passed, then installs again. The own car's sweep reports a touch
// (ItemHitReport) and clears `present`, so this client claims it once; the
// server's ItemHitRelay grants the item and sets 19 on every client.
// Without its archive ("itembox.nri", owned) the box is neither drawn nor
// animated; only the waiting state's clock runs.
#include "race/world/KC3DObject.h"

class KSprite;
struct KSpriteAnimation;

class KItembox : public KC3DObject {
    K_DECLARE_CLASS(KItembox)

public:
    static constexpr u8 kInstall = 14;
    static constexpr u8 kAvailable = 17;
    static constexpr u8 kExplode = 19;
    static constexpr u8 kWaiting = 4;
    static constexpr float kClaimRadius = 42.0f;
    static KObject* CreateObject();

    KItembox() { Reset(); }
    ~KItembox() override;
    KItembox(const KItembox&) = delete;
    KItembox& operator=(const KItembox&) = delete;

    bool Create(const char* params) override;
    void Reset() override;
    void Update(float dt) override;
    void Render(KViewport* v) override;
    void OnEvent(const char*, const char*) override {}
    void SetState(u8 state) override;
    void SetAnimation(const char* name);

    const char* AnimationName() const { return animName_; }
    int FrameIndex() const { return frameIndex_; }
    float RespawnDelay() const { return respawnDelay_; }
    // Tests give a box their own archive.
    void SetSpriteSet(KSprite* sprites);

    u8 present = 1;

private:
    KSprite* sprites_ = nullptr;  // owned
    float frameTimer_ = 0.0f;
    s32 frameIndex_ = 0;
    float respawnTimer_ = 0.0f;
    KSpriteAnimation* animation_ = nullptr;
    char animName_[32] = {};
    float respawnDelay_ = 0.0f;
};
