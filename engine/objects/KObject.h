#pragma once
// The base of every world object (cars, items, effects, the camera, the
// ground, the in-race display). Objects are created with new, configured by
// Create() from a keyed parameter text ("*name car01 *id 3 ..."), and owned
// and deleted by the object list that holds them.
#include "engine/objects/KRuntimeClass.h"
#include "platform/Types.h"

class KViewport;

class KObject : public KDynamic {
    K_DECLARE_CLASS(KObject)

public:
    static constexpr u8 kNoId = 255;
    static constexpr int kNameSize = 32;

    KObject();
    ~KObject() override = default;

    // Reads "*name" (at most 31 characters; unchanged when absent) and "*id"
    // (255 when absent). Derived classes call it and read their own keys.
    virtual bool Create(const char* params);
    virtual void Reset() {}
    virtual void Hook(u32 a, u32 b) {}
    virtual void Update(float seconds) = 0;
    // Render and OnEvent are abstract, but their bodies exist and do nothing,
    // for classes that draw nothing or ignore every event:
    //   void Render(KViewport* v) override { KObject::Render(v); }
    virtual void Render(KViewport* target) = 0;
    virtual void OnEvent(const char* name, const char* params) = 0;
    virtual void SetState(u8 state) { state_ = state; }

    u8 Id() const { return id_; }
    void SetId(u8 id) { id_ = id; }
    const char* Name() const { return name_; }
    u8 State() const { return state_; }

protected:
    u8 id_ = kNoId;
    char name_[kNameSize];
    u8 state_ = 0;
};
