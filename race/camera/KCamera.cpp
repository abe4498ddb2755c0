/*
 * Works out a heading phi and a distance d from the current mode, then puts the camera d behind
 * and 300 above the target and copies the result to the viewport. The modes differ only in phi and
 * d. Modes 0 and 7 end by calling SetMode(1), which counts from the next Update; 5 and 6 hold
 * their last view until another mode is set.
 */
#include "race/camera/KCamera.h"

#include "client/manager/CClientManager.h"
#include "engine/graphics/KViewport.h"
#include "race/math/KMatrix4.h"
#include "race/math/KVector3.h"
#include "race/scene/CGameScene.h"

#include <algorithm>
#include <cmath>
#include <new>

K_IMPLEMENT_CLASS(KCamera, KC3DObject, &KCamera::CreateObject);

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
}  // namespace

KObject* KCamera::CreateObject() { return new (std::nothrow) KCamera(); }

void KCamera::Reset() {
    mode_ = 0;
    timer_ = 0.0f;
}

void KCamera::SetMode(s32 mode) {
    mode_ = mode;
    timer_ = 0.0f;
}

void KCamera::SetRearView(bool back) {
    // The swing is timed from this call, so call it when the view changes; repeating it every step
    // would hold the timer near zero.
    timer_ = 0.0f;
    mode_ = back ? 6 : 7;
}

void KCamera::Update(float dt) {
    if (!target_) return;
    const float theta = target_->rotation[1];
    float phi = theta;
    float d = 320.0f;
    switch (mode_) {
    case 0: {
        // Frame 100 gives t = 4, the middle of the orbit: phi is theta plus half a turn. Without a
        // scene the frame stays 0 and the camera waits at 500.
        const u32 frame = scene_ ? scene_->Manager().frameNumber : 0;
        const float t = static_cast<float>(frame) * 0.04f;
        if (t < 2.0f) {
            d = 500.0f;
        } else if (t <= 6.0f) {
            d = 500.0f;
            phi = theta + (t - 2.0f) * 0.25f * kTwoPi;
        } else if (t <= 7.0f) {
            const float f = std::max(0.0f, 1.0f - (t - 6.0f));
            d = 320.0f + 180.0f * f;
        } else {
            SetMode(1);
        }
        break;
    }
    case 5:
        timer_ += dt;
        phi = theta + std::min(timer_ * 0.6981317f, kPi);
        d = std::min(320.0f + 12.0f * timer_, 500.0f);
        break;
    case 6:
        timer_ += dt;
        // After 0.1 s the view has turned by 0.5 pi, a quarter turn; from 0.2 s on it stays at pi.
        phi = timer_ < 0.2f ? theta + timer_ * 5.0f * kPi : theta + kPi;
        break;
    case 7:
        timer_ += dt;
        if (timer_ < 0.2f)
            phi = theta + (0.2f - timer_) * 5.0f * kPi;
        else
            SetMode(1);
        break;
    default:
        break;
    }
    KMatrix4 rot;
    KMatrix4::MakeRotation(&rot, phi, 1);
    KVector3 offset, base;
    base.Set(0.0f, 300.0f, -d);
    KVector3::TransformCoord(&offset, &base, &rot);
    position[0] = target_->position[0] + offset.x;
    position[1] = target_->position[1] + offset.y;
    position[2] = target_->position[2] + offset.z;
    rotation[0] = kPitch;
    rotation[1] = phi;
    rotation[2] = 0.0f;
    if (KViewport* vp = scene_ ? scene_->Ctx().Viewport() : nullptr) {
        vp->position[0] = position[0];
        vp->position[1] = position[1];
        vp->position[2] = position[2];
        vp->pitch = rotation[0];
        vp->heading = rotation[1];
        vp->roll = rotation[2];
        vp->UpdateView();
    }
}

KVector3* KCamera::GetSideVector(KVector3* out) const {
    if (!target_) {
        out->Set(0.0f, 0.0f, 0.0f);
        return out;
    }
    KVector3 dir;
    dir.Set(target_->position[0] - position[0], target_->position[1] - position[1],
            target_->position[2] - position[2]);
    dir.Normalize();
    // A level direction (0, 0, 1) becomes (1, 0, 0); y is passed on unturned.
    out->Set(dir.z, dir.y, -dir.x);
    return out;
}
