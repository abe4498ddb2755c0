#pragma once
// A car's emoticon (ids 40..119: 40 + 10 x car + slot), created with its
// emoticon id ("*type", -1 none). SetData takes the relayed 15-byte record
// (the first byte unused, then the 14 bytes of EmoticonRelay). The base the
// race emoticons build on: showing, sound and drawing replace Update/Render.
#include "race/world/KC3DObject.h"

class KEmoticon : public KC3DObject {
    K_DECLARE_CLASS(KEmoticon)

public:
    static KObject* CreateObject();

    bool Create(const char* params) override;
    void Update(float dt) override {}
    void Render(KViewport* v) override { KObject::Render(v); }
    void OnEvent(const char* name, const char* params) override { KObject::OnEvent(name, params); }
    virtual void SetData(const u8 record[15]);

    s32 EmoticonId() const { return emoticon_; }
    u32 Shown() const { return shown_; }

protected:
    s32 emoticon_ = -1;
    u8 record_[15] = {};
    u32 shown_ = 0;
};
