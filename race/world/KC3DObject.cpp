/*
 * Reads the placement of a world object from its parameter string before the KObject base reads
 * the same string from its start.
 */
#include "race/world/KC3DObject.h"

#include "engine/util/ScanKey.h"

K_IMPLEMENT_CLASS(KC3DObject, KObject, nullptr);

bool KC3DObject::Create(const char* params) {
    const char* p = params;
    ScanKey(&p, "*pos", "%f %f %f", &position[0], &position[1], &position[2]);
    ScanKey(&p, "*rot", "%f %f %f", &rotation[0], &rotation[1], &rotation[2]);
    ScanKey(&p, "*radius", "%f", &radius);
    return KObject::Create(params);
}

// The link to the scene stays.
void KC3DObject::Reset() {
    for (float& v : position) v = 0.0f;
    for (float& v : rotation) v = 0.0f;
    radius = 0.0f;
}
