#include "race/protocol/GameRecords.h"

#include "engine/util/ByteBuffer.h"

#include <cstring>

// The records are packed, so their fields are read into locals first: a
// pointer to a packed member may be unaligned.
namespace {

ByteReader U8(ByteReader r, u8& v) {
    u8 t = 0;
    r = GetU8(r, &t);
    v = t;
    return r;
}

template <class T>
ByteReader U32(ByteReader r, T& v) {
    u32 t = 0;
    r = GetU32(r, &t);
    v = static_cast<T>(t);
    return r;
}

template <class T>
ByteReader U16(ByteReader r, T& v) {
    u16 t = 0;
    r = GetU16(r, &t);
    v = static_cast<T>(t);
    return r;
}

ByteReader F32(ByteReader r, float& v) {
    float t = 0.0f;
    r = GetF32(r, &t);
    v = t;
    return r;
}

}  // namespace

ByteReader GetF32(ByteReader r, float* v) {
    u32 bits = 0;
    r = GetU32(r, &bits);
    if (v) std::memcpy(v, &bits, sizeof bits);
    return r;
}

ByteWriter PutF32(ByteWriter w, float v) {
    u32 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return PutU32(w, bits);
}

ByteReader ReadInputEvent(ByteReader r, InputEvent* e) {
    r = U8(r, e->car);
    r = U32(r, e->frame);
    return U8(r, e->bits);
}

ByteReader ReadCarStateEvent(ByteReader r, CarStateEvent* e) {
    r = U32(r, e->frame);
    r = U32(r, e->time);
    r = U8(r, e->car);
    r = F32(r, e->x);
    r = F32(r, e->z);
    r = F32(r, e->heading);
    r = F32(r, e->vx);
    r = F32(r, e->vz);
    return U8(r, e->flags);
}

ByteReader ReadItemEvent(ByteReader r, ItemEvent* e) {
    r = U8(r, e->spare);
    r = U8(r, e->state);
    r = U32(r, e->frame);
    r = U8(r, e->item);
    r = U8(r, e->target);
    r = U8(r, e->spare2);
    r = F32(r, e->x);
    r = F32(r, e->z);
    return F32(r, e->heading);
}

ByteReader ReadBallStateEvent(ByteReader r, BallStateEvent* e) {
    r = U8(r, e->state);
    r = U32(r, e->frame);
    r = U8(r, e->holder);
    r = F32(r, e->push);
    r = F32(r, e->x);
    r = F32(r, e->z);
    r = F32(r, e->vx);
    r = F32(r, e->vz);
    return F32(r, e->heading);
}

ByteReader ReadResultEntry(ByteReader r, ResultEntry* e) {
    r = U8(r, e->car);
    r = U16(r, e->money);
    r = U32(r, e->finishFrame);
    r = U8(r, e->hundredths);
    u8 xp = 0;
    r = U8(r, xp);
    e->experience = static_cast<s8>(xp);
    return r;
}

ByteReader ReadTeamResult(ByteReader r, TeamResult* e) {
    u8 a = 0, b = 0;
    r = U8(r, e->winner);
    r = U8(r, a);
    e->winExperience = static_cast<s8>(a);
    r = U16(r, e->winMoney);
    r = U8(r, b);
    e->loseExperience = static_cast<s8>(b);
    return U16(r, e->loseMoney);
}

ByteWriter WriteCarStateEvent(ByteWriter w, const CarStateEvent& e) {
    w = PutU32(w, e.frame);
    w = PutU32(w, e.time);
    w = PutU8(w, e.car);
    w = PutF32(w, e.x);
    w = PutF32(w, e.z);
    w = PutF32(w, e.heading);
    w = PutF32(w, e.vx);
    w = PutF32(w, e.vz);
    return PutU8(w, e.flags);
}

ByteWriter WriteItemEvent(ByteWriter w, const ItemEvent& e) {
    w = PutU8(w, e.spare);
    w = PutU8(w, e.state);
    w = PutU32(w, e.frame);
    w = PutU8(w, e.item);
    w = PutU8(w, e.target);
    w = PutU8(w, e.spare2);
    w = PutF32(w, e.x);
    w = PutF32(w, e.z);
    return PutF32(w, e.heading);
}

ByteWriter WriteBallStateEvent(ByteWriter w, const BallStateEvent& e) {
    w = PutU8(w, e.state);
    w = PutU32(w, e.frame);
    w = PutU8(w, e.holder);
    w = PutF32(w, e.push);
    w = PutF32(w, e.x);
    w = PutF32(w, e.z);
    w = PutF32(w, e.vx);
    w = PutF32(w, e.vz);
    return PutF32(w, e.heading);
}
