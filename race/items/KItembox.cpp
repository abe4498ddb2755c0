/*
 * Runs an arena item box as a small state machine whose clock is the current animation. Update
 * moves through frames by their durations, and the end of an animation changes the state; waiting
 * runs on its own timer instead. SetState picks the animation that goes with a state, and
 * SetAnimation rewinds it, so both must agree on the sprite set loaded by Create.
 */
#include "race/items/KItembox.h"

#include "client/manager/CClientManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/graphics/KViewport.h"
#include "engine/resources/KResourceManager.h"
#include "engine/util/ScanKey.h"
#include "race/scene/CGameScene.h"
#include "race/setup/ModeRules.h"

#include <cstring>
#include <new>

K_IMPLEMENT_CLASS(KItembox, KC3DObject, &KItembox::CreateObject);

KObject* KItembox::CreateObject() { return new (std::nothrow) KItembox(); }

KItembox::~KItembox() { delete sprites_; }

bool KItembox::Create(const char* params) {
    const bool ok = KC3DObject::Create(params);
    int mode = -1;
    const char* p = params;
    // A mode without boxes leaves the delay as it was.
    if (ScanKey(&p, "*gamemode", "%d", &mode) && ModeRules::Of(mode).itemBoxes)
        respawnDelay_ = ModeRules::Of(mode).boxRespawn;
    KResourceManager* res = scene_ ? scene_->Ctx().Resources() : nullptr;
    // Create may run again on the same box, so the old sprite set is freed before its pointer is
    // replaced.
    delete sprites_;
    sprites_ = res ? res->LoadSprite("itembox.nri", 0) : nullptr;
    radius = kClaimRadius;
    state_ = kAvailable;
    SetAnimation("active");
    return ok;
}

// Also run by the constructor. The state and the sprite set are left alone; the delay goes to 0
// until Create reads a mode with boxes.
void KItembox::Reset() {
    present = 1;
    frameTimer_ = 0.0f;
    frameIndex_ = 0;
    respawnTimer_ = 0.0f;
    animation_ = nullptr;
    respawnDelay_ = 0.0f;
}

void KItembox::SetSpriteSet(KSprite* sprites) {
    delete sprites_;
    sprites_ = sprites;
    // The old animation pointer belongs to the deleted set, so the current name is looked up again
    // in the new one.
    SetAnimation(animName_);
}

void KItembox::SetState(u8 state) {
    state_ = state;
    if (state == kInstall) SetAnimation("install");
    if (state == kAvailable) SetAnimation("active");
    if (state == kExplode) SetAnimation("explode");
}

void KItembox::SetAnimation(const char* name) {
    // SetSpriteSet passes animName_ itself; strncpy on overlapping memory is undefined, so that
    // copy is skipped.
    if (name != animName_) {
        std::strncpy(animName_, name, sizeof animName_ - 1);
        animName_[sizeof animName_ - 1] = 0;
    }
    frameTimer_ = 0.0f;
    frameIndex_ = 0;
    animation_ = sprites_ ? sprites_->FindAnimation(animName_) : nullptr;
}

void KItembox::Update(float dt) {
    // The state at entry decides the whole step: a box whose explosion ends here starts its
    // waiting clock on the next update.
    const u8 s = state_;
    const bool animated = animation_ && frameIndex_ >= 0 && frameIndex_ < static_cast<int>(animation_->frames.size());
    if (animated) {
        frameTimer_ += dt;
        const KAnimFrame& f = animation_->frames[static_cast<std::size_t>(frameIndex_)];
        // Frame durations are in milliseconds. With a value of 100 and the timer at 0.11 s, t is
        // 0.01 s and carries into the next frame; one update advances by at most one frame.
        const float t = frameTimer_ - static_cast<float>(f.value) * 0.001f;
        // The extra zero byte ends the name even when it fills the whole tail.
        char sound[sizeof f.tail + 1] = {};
        std::memcpy(sound, f.tail, sizeof f.tail);
        // Asked every step while the frame shows; a playing sound is not restarted.
        if (sound[0] && scene_) scene_->Ctx().PlayEffect(sound, sound, 0, 1.0f);
        const bool last = frameIndex_ >= animation_->frameCount - 1;
        if (t > 0.0f) {
            switch (s) {
            case kInstall:
            case kAvailable:
                frameTimer_ = t;
                if (!last) {
                    ++frameIndex_;
                } else {
                    // Installed, or round the loop; the remainder is dropped.
                    frameTimer_ = 0.0f;
                    frameIndex_ = 0;
                    if (s == kInstall) SetState(kAvailable);
                }
                break;
            case kExplode:
                frameTimer_ = t;
                if (!last)
                    ++frameIndex_;
                else
                    state_ = kWaiting;  // the last frame stays
                break;
            default: break;
            }
        }
    }
    if (s == kWaiting) {
        respawnTimer_ += dt;
        if (respawnTimer_ > respawnDelay_) {
            SetState(kInstall);
            present = 1;
            respawnTimer_ = 0.0f;
        }
    }
}

void KItembox::Render(KViewport* v) {
    if (sprites_ && v) sprites_->DrawInWorld(v, position, animName_, frameIndex_, 0, 0, nullptr);
}
