#pragma once
// A car's emoticon (ids 40..119: 40 + 10 x car slot + emoticon slot), idle
// for the whole race until the game server relays a request to show it.
// Created with "*id %d *type %d" (the emoticon id, -1 for an empty slot: the
// object is then inert); its picture comes from the client's emoticon cache.
//
// A showing, driven by the relayed record's command byte (the show state):
//   14 requested (SetData)  ->  17 showing: the cars within 6000 units of the
//   owner at that first update see it (flags only ever set), the own car's
//   or the watched car's flag decides whether this client hears the frame's
//   sound and sees the picture, 60 units beside the owner (from the camera)
//   and 60 up, at constant size; the animation steps at most one frame a
//   step and holds its last  ->  4 over, 3 s after the showing began.
// A relay during a showing only starts the sound again. Without a picture
// (not in the cache) the showing still runs its 3 s, unseen and silent.
#include "race/world/KC3DObject.h"

class KSprite;
struct KSpriteAnimation;

class KEmoticon : public KC3DObject {
    K_DECLARE_CLASS(KEmoticon)

public:
    static constexpr u16 kNone = 0xFFFF;
    static constexpr float kRange = 6000.0f;
    static constexpr float kShowSeconds = 3.0f;
    enum ShowState : u8 { kRequested = 14, kShowing = 17, kOver = 4 };
    static KObject* CreateObject();

    KEmoticon();
    bool Create(const char* params) override;
    void Reset() override;
    void Update(float dt) override;
    void Render(KViewport* v) override;
    void OnEvent(const char* name, const char* params) override { KObject::OnEvent(name, params); }

    void SetAnimation(const char* name);
    // The relayed 15-byte record (byte 0 unused, then the 14 bytes of
    // EmoticonRelay); null does nothing.
    virtual void SetData(const u8 record[15]);

    u16 Type() const { return type_; }
    u8 CarSlot() const { return carSlot_; }
    KSprite* Image() const { return image_; }
    u8 ShowStateByte() const { return record_[1]; }
    u8 SeenBy(int car) const { return seenBy_[car]; }
    float ShownTime() const { return shownTime_; }
    int FrameIndex() const { return frameIndex_; }

private:
    // Whether this client sees the showing: its own car's flag, or a
    // spectator's watched car's.
    bool SeenHere() const;
    const class KCar* Owner() const;

    u16 type_ = kNone;
    u8 carSlot_ = 0;
    KSprite* image_ = nullptr;
    float shownTime_ = 0.0f;
    u8 seenBy_[8] = {};
    u8 record_[15] = {};
    float frameTime_ = 0.0f;
    s32 frameIndex_ = 0;
    char animationName_[32] = {};
    KSpriteAnimation* animation_ = nullptr;
};
