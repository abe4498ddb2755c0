/*
 * Shows an emoticon beside the car that sent it, to the players who were near enough. Create
 * derives the car from the object id and finds the picture; SetData then delivers a record whose
 * byte 1 is the state that Update switches on. A request is handled in one Update, which marks the
 * cars in range, plays the sound and moves on to showing; after the show time the marks are
 * cleared. Render draws only if the own or watched car is marked.
 */
#include "race/items/KEmoticon.h"

#include "client/manager/CClientManager.h"
#include "client/registries/CEmoticonCache.h"
#include "engine/graphics/KMap.h"
#include "engine/graphics/KSprite.h"
#include "engine/graphics/KViewport.h"
#include "engine/info/KInfoDatabase.h"
#include "engine/util/FormatTemp.h"
#include "engine/util/ScanKey.h"
#include "platform/Cp949.h"
#include "race/camera/KCamera.h"
#include "race/car/KCar.h"
#include "race/math/KVector3.h"
#include "race/scene/CGameScene.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

K_IMPLEMENT_CLASS(KEmoticon, KC3DObject, &KEmoticon::CreateObject);

KObject* KEmoticon::CreateObject() { return new (std::nothrow) KEmoticon(); }

KEmoticon::KEmoticon() { std::snprintf(animationName_, sizeof animationName_, "%s", "unknown"); }

bool KEmoticon::Create(const char* params) {
    const bool ok = KC3DObject::Create(params);
    const char* p = params;
    int type = -1;
    ScanKey(&p, "*type", "%d", &type);
    // type starts at -1, so if the scan stores nothing the cast makes type_ 65535.
    type_ = static_cast<u16>(type);
    // Each car has ten consecutive ids from 40 on: id 57 gives 17 / 10 = 1, so it belongs to car
    // 1.
    carSlot_ = static_cast<u8>((id_ - 40) / 10);
    CClientManager* m = scene_ ? &scene_->Manager() : nullptr;
    // The picture must be set before SetAnimation below, which searches it for the animation.
    if (type_ != kNone && m && m->emoticons)
        if (const EmoticonCacheEntry* e = m->emoticons->Find(type_)) image_ = e->image;
    state_ = 1;
    KEmoticonInfo* info = m && m->info ? m->info->FindEmoticon(type_) : nullptr;
    if (info && info->emoticonId != kNone) {
        // strnlen keeps the read inside nameKey even if it has no terminator, and the limit of
        // kNameSize - 1 leaves room for the one added here.
        const std::size_t n = plat::Cp949FitLength(std::string_view(info->nameKey, strnlen(info->nameKey, sizeof info->nameKey)),
                                                   kNameSize - 1);
        std::memcpy(name_, info->nameKey, n);
        name_[n] = 0;
        SetAnimation("0");
    }
    return ok;
}

void KEmoticon::SetAnimation(const char* name) {
    std::snprintf(animationName_, sizeof animationName_, "%s", name);
    frameTime_ = 0.0f;
    frameIndex_ = 0;
    animation_ = image_ ? image_->FindAnimation(animationName_) : nullptr;
}

void KEmoticon::SetData(const u8 record[15]) {
    // The size is taken from the member, since the array parameter is really a pointer. A null
    // record leaves the old one in place.
    if (record) std::memcpy(record_, record, sizeof record_);
}

// With type_ at kNone both Update and Render return at once. The record and the picture are kept.
void KEmoticon::Reset() {
    type_ = kNone;
    frameTime_ = 0.0f;
    shownTime_ = 0.0f;
    std::memset(seenBy_, 0, sizeof seenBy_);
}

const KCar* KEmoticon::Owner() const { return scene_ ? scene_->FindCar(carSlot_) : nullptr; }

// The bound of 8 guards the array and also rejects 255, the value for no watched car.
bool KEmoticon::SeenHere() const {
    const CClientManager& m = scene_->Manager();
    if (record_[1] == kShowing && m.ownCar && m.ownCar->id < 8 && seenBy_[m.ownCar->id]) return true;
    return m.observer && m.watchedCar < 8 && seenBy_[m.watchedCar];
}

void KEmoticon::Update(float dt) {
    if (type_ == kNone || !scene_) return;
    switch (record_[1]) {
    case kRequested: {
        const KCar* owner = Owner();
        // The state stays kRequested, so the request is tried again in the next Update.
        if (!owner) return;
        for (u8 id = 0; id < 8; ++id) {
            const KCar* car = scene_->FindCar(id);
            if (!car) continue;
            const float dx = car->position[0] - owner->position[0], dz = car->position[2] - owner->position[2];
            // Range is measured once, on the ground plane, when the request is handled: a car that
            // arrives later does not see the emoticon. The owner is at distance 0 and is marked as
            // well.
            if (std::sqrt(dx * dx + dz * dz) <= kRange) seenBy_[id] = 1;
        }
        const CClientManager& m = scene_->Manager();
        // SeenHere can't be used yet, because for the own car it requires kShowing, which is set
        // only below.
        const bool hears = (m.ownCar && m.ownCar->id < 8 && seenBy_[m.ownCar->id]) ||
                           (m.observer && m.watchedCar < 8 && seenBy_[m.watchedCar]);
        if (animation_ && frameIndex_ < static_cast<int>(animation_->frames.size()) && hears) {
            const KAnimFrame& f = animation_->frames[static_cast<std::size_t>(frameIndex_)];
            const std::string sound(f.tail, strnlen(f.tail, sizeof f.tail));
            // The sound's name comes from the picture's file: a plain file
            // name of the emoticon sound folder, nothing that leaves it.
            if (!sound.empty() && KMap::IsSafeArchiveName(sound))
                scene_->Ctx().PlayEffect(FormatTemp("%s_%d", sound.c_str(), static_cast<int>(id_)),
                                         FormatTemp("\\emot\\%s", sound.c_str()), 0, 1.0f);
        }
        record_[1] = kShowing;
        break;
    }
    case kShowing: {
        frameTime_ += dt;
        shownTime_ += dt;
        if (animation_ && frameIndex_ < static_cast<int>(animation_->frames.size())) {
            const float duration =
                static_cast<float>(animation_->frames[static_cast<std::size_t>(frameIndex_)].value) * 0.001f;
            // With a frame value of 200 the duration is 0.2 s; at 0.21 s the next picture starts
            // with 0.01 s already counted. The last picture stays up until the show time ends.
            if (frameTime_ > duration) {
                frameTime_ -= duration;
                if (frameIndex_ < animation_->frameCount - 1) ++frameIndex_;
            }
        }
        if (Owner() && shownTime_ >= kShowSeconds) record_[1] = kOver;
        break;
    }
    case kOver:
        frameTime_ = shownTime_ = 0.0f;
        frameIndex_ = 0;
        // A request only adds marks, so without this clearing the cars that saw the last emoticon
        // would also see the next one from any distance.
        std::memset(seenBy_, 0, sizeof seenBy_);
        break;
    default: break;
    }
}

void KEmoticon::Render(KViewport* v) {
    if (type_ == kNone || !scene_ || !image_ || !SeenHere()) return;
    const KCar* owner = Owner();
    KCamera* camera = scene_->Camera();
    if (!owner || !v) return;
    KVector3 side;
    if (camera) camera->GetSideVector(&side);
    // The picture sits 60 units against the camera's side vector, 60 up and 1 lower in z. For side
    // (1, 0, 0) and an owner at (500, 0, 300) that is (440, 60, 299).
    const float at[3] = {owner->position[0] - 60.0f * side.x, owner->position[1] - 60.0f * side.y + 60.0f,
                         owner->position[2] - 60.0f * side.z - 1.0f};
    image_->DrawInWorld(v, at, animationName_, frameIndex_, 16, 0, nullptr);
}
