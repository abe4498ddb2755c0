#include "race/items/KItembox.h"

#include <new>

K_IMPLEMENT_CLASS(KItembox, KC3DObject, &KItembox::CreateObject);

KObject* KItembox::CreateObject() { return new (std::nothrow) KItembox(); }

bool KItembox::Create(const char* params) {
    const bool ok = KC3DObject::Create(params);
    radius = 42.0f;
    state_ = kAvailable;
    present = 1;
    return ok;
}
