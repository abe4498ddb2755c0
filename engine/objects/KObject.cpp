/*
 * Gives each world object a default name, then lets Create set name and id from keyed text.
 */
#include "engine/objects/KObject.h"

#include "engine/util/ScanKey.h"

#include <cstring>

K_IMPLEMENT_CLASS(KObject, KDynamic, nullptr);

KObject::KObject() {
    std::memset(name_, 0, sizeof name_);
    std::strcpy(name_, "unknown");
}

bool KObject::Create(const char* params) {
    ScanKey(&params, "*name", "%s", name_);
    // Preset so that an absent key yields 255, even after an earlier SetId.
    s32 id = kNoId;
    ScanKey(&params, "*id", "%d", &id);
    id_ = static_cast<u8>(id);
    return true;
}

void KObject::Render(KViewport* target) {}
void KObject::OnEvent(const char* name, const char* params) {}
