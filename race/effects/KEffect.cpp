/*
 * Plays short sprite animations at a point in the world for the object that owns them. Start picks
 * an animation by type but does not switch the effect on; that takes Activate(true), and both are
 * needed before anything is stepped or drawn. When Update has shown the last frame, OnAnimationEnd
 * either picks the animation again, which makes a loop, or deactivates the effect. Switching off
 * drops the animation, so showing it again needs a new Start.
 */
#include "race/effects/KEffect.h"

#include "client/manager/CClientManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/graphics/KViewport.h"
#include "engine/util/FormatTemp.h"
#include "engine/util/ScanKey.h"
#include "race/scene/CGameScene.h"

#include <cmath>
#include <cstring>
#include <new>

K_IMPLEMENT_CLASS(KEffect, KC3DObject, nullptr);
K_IMPLEMENT_CLASS(KCarEffect, KEffect, &KCarEffect::CreateObject);
K_IMPLEMENT_CLASS(KSpeechEffect, KEffect, &KSpeechEffect::CreateObject);
K_IMPLEMENT_CLASS(KEventEffect, KEffect, &KEventEffect::CreateObject);

KObject* KCarEffect::CreateObject() { return new (std::nothrow) KCarEffect(); }
KObject* KSpeechEffect::CreateObject() { return new (std::nothrow) KSpeechEffect(); }
KObject* KEventEffect::CreateObject() { return new (std::nothrow) KEventEffect(); }

bool KEffect::Create(const char* params) {
    if (scene_) sprites_ = scene_->Ctx().EffectSprites();
    return KC3DObject::Create(params);
}

// Copies at most 31 characters, so the name may come from FormatTemp's temporary text, and starts
// over at frame 0.
void KEffect::SetAnimation(const char* name) {
    std::strncpy(animName_, name, sizeof animName_ - 1);
    animName_[sizeof animName_ - 1] = 0;
    frameTimer_ = 0.0f;
    frameIndex_ = 0;
    animation_ = sprites_ ? sprites_->FindAnimation(animName_) : nullptr;
}

void KEffect::Activate(bool on) {
    active_ = on ? 1 : 0;
    if (!on) {
        type_ = 0;
        animation_ = nullptr;
    }
    frameTimer_ = 0.0f;
    frameIndex_ = 0;
}

void KEffect::Deactivate() {
    Activate(false);
    type_ = 0;
    position[0] = position[1] = position[2] = 0.0f;
}

bool KEffect::StartCommon(const char* params, const float pos[3]) {
    int type = 0;
    const char* p = params;
    if (!ScanKey(&p, "*type", "%d", &type)) return false;
    type_ = static_cast<u8>(type);
    position[0] = pos[0];
    position[1] = pos[1];
    position[2] = pos[2];
    return true;
}

void KEffect::Update(float dt) {
    if (!active_ || !animation_) return;
    frameTimer_ += dt;
    // The step below is bounded by frameCount, so the index is checked against the frames really
    // held before it is used.
    if (frameIndex_ < 0 || frameIndex_ >= static_cast<int>(animation_->frames.size())) return;
    const float d = static_cast<float>(animation_->frames[static_cast<std::size_t>(frameIndex_)].value) * 0.001f;
    // Frame values are milliseconds. With a 100 ms frame, a timer at 0.09 and dt = 0.033, the sum
    // 0.123 passes 0.1 and the 0.023 left over counts towards the next frame. A long dt is caught
    // up one frame per update.
    if (frameTimer_ - d > 0.0f) {
        frameTimer_ -= d;
        if (frameIndex_ < animation_->frameCount - 1)
            ++frameIndex_;
        else
            OnAnimationEnd();
    }
}

void KEffect::Render(KViewport* target) {
    if (!active_ || !animation_ || !target) return;
    const CClientManager* m = scene_ ? &scene_->Manager() : nullptr;
    // An observer with watchedCar at 255 gets the top view: the same name and frame, but from the
    // observer's sprite set and at top-view coordinates. Without that set nothing is drawn.
    if (m && m->observer && m->watchedCar == 255) {
        if (KSprite* ob = scene_->Ctx().ObserverSprites())
            ob->DrawScaled(target, animName_, frameIndex_, CGameScene::TopViewX(position[0]),
                           CGameScene::TopViewY(position[2]), 1.0f, 0, 0);
        return;
    }
    if (sprites_) sprites_->DrawInWorld(target, position, animName_, frameIndex_, 0, 0, nullptr);
}

// ---- the car's dust and drift marks ----

bool KCarEffect::Create(const char* params) {
    type_ = 255;
    position[0] = position[1] = position[2] = 0.0f;
    return KEffect::Create(params);
}

// With attr_ 2 and frm_ 5, type 1 gives "2dust5" and type 2 gives "drift5"; other types leave the
// animation as it is.
void KCarEffect::Select() {
    if (type_ == 1)
        SetAnimation(FormatTemp("%ddust%d", static_cast<int>(attr_), static_cast<int>(frm_)));
    else if (type_ == 2)
        SetAnimation(FormatTemp("drift%d", static_cast<int>(frm_)));
}

void KCarEffect::Start(const char* params, const float pos[3]) {
    const char* p = params;
    int attr = attr_, frm = frm_;
    ScanKey(&p, "*attr", "%d", &attr);
    ScanKey(&p, "*frm", "%d", &frm);
    attr_ = attr;
    frm_ = frm;
    if (!StartCommon(params, pos)) return;
    Select();
}

// Keeps the mark one unit behind the owner: at heading 0 z is one less, at pi/2 x is. The height
// stays as Start set it. Only a changed frm restarts the animation; a restart on every call would
// hold it at frame 0.
void KCarEffect::Follow(const float pos[3], int frm, float heading) {
    if (!active_) return;
    position[0] = pos[0] - std::sin(heading) * 1.0f;
    position[2] = pos[2] - std::cos(heading) * 1.0f;
    if (frm != frm_) {
        frm_ = frm;
        OnAnimationEnd();
    }
}

void KCarEffect::OnAnimationEnd() { Select(); }

// ---- speech bubbles ----

bool KSpeechEffect::Create(const char* params) {
    type_ = 255;
    position[0] = position[1] = position[2] = 0.0f;
    return KEffect::Create(params);
}

void KSpeechEffect::Start(const char* params, const float pos[3]) {
    if (!StartCommon(params, pos)) return;
    static const char* const names[] = {"s_drift", "s_dung", "s_bomb", "s_missile"};
    if (type_ >= 3 && type_ <= 6) SetAnimation(names[type_ - 3]);
}

void KSpeechEffect::Follow(const float pos[3]) {
    // A missile's bubble stays where the missile was launched.
    if (!active_ || type_ == 6) return;
    position[0] = pos[0];
    position[1] = pos[1];
    position[2] = pos[2];
}

void KSpeechEffect::OnAnimationEnd() { Deactivate(); }

// ---- explosions, sparks and the rest ----

bool KEventEffect::Create(const char* params) {
    type_ = 255;
    position[0] = position[1] = position[2] = 0.0f;
    return KEffect::Create(params);
}

void KEventEffect::SelectSpark() { SetAnimation(FormatTemp("e_missile_spark_%d", static_cast<int>(frm_))); }

void KEventEffect::Start(const char* params, const float pos[3]) {
    int type = 0;
    const char* p = params;
    if (!ScanKey(&p, "*type", "%d", &type)) return;
    // Compared as a low byte because StartType stores it that way; frm_ is read for sparks alone.
    if (static_cast<u8>(type) == 14) {
        int frm = frm_;
        ScanKey(&p, "*frm", "%d", &frm);
        frm_ = frm;
    }
    StartType(type, pos);
}

void KEventEffect::StartType(int type, const float pos[3]) {
    type_ = static_cast<u8>(type);
    position[0] = pos[0];
    position[1] = pos[1];
    position[2] = pos[2];
    static const char* const names[] = {"e_bomb",   "e_dung",   "e_carcol1", "e_carcol2", "e_carcol3",        "e_carcol4",
                                        "e_shield", nullptr,    "e_1st_missile_exp",       "e_thunder", "e_speedzone"};
    // Sparks must be taken first: their place in the table, index 14 - 7 = 7, is null, and
    // SetAnimation would copy from it. Type 16 takes index 9, "e_thunder".
    if (type_ == 14) {
        SelectSpark();
    } else if (type_ >= 7 && type_ <= 17) {
        SetAnimation(names[type_ - 7]);
    }
}

// Sparks sit at the given point, height included, and change picture with frm; the other types
// stay one unit behind the heading at their starting height.
void KEventEffect::Follow(const float pos[3], int frm, float heading) {
    if (!active_) return;
    if (type_ == 14) {
        position[0] = pos[0];
        position[1] = pos[1];
        position[2] = pos[2];
        if (frm != frm_) {
            frm_ = frm;
            SelectSpark();
        }
        return;
    }
    position[0] = pos[0] - std::sin(heading) * 1.0f;
    position[2] = pos[2] - std::cos(heading) * 1.0f;
}

void KEventEffect::OnAnimationEnd() {
    if (type_ == 14)
        SelectSpark();
    else
        Deactivate();
}
