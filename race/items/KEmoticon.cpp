#include "race/items/KEmoticon.h"

#include "engine/util/ScanKey.h"

#include <cstring>
#include <new>

K_IMPLEMENT_CLASS(KEmoticon, KC3DObject, &KEmoticon::CreateObject);

KObject* KEmoticon::CreateObject() { return new (std::nothrow) KEmoticon(); }

bool KEmoticon::Create(const char* params) {
    const bool ok = KC3DObject::Create(params);
    const char* p = params;
    int type = -1;
    ScanKey(&p, "*type", "%d", &type);
    emoticon_ = type;
    return ok;
}

void KEmoticon::SetData(const u8 record[15]) {
    std::memcpy(record_, record, sizeof record_);
    ++shown_;
}
