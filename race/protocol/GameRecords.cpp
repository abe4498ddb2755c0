/*
 * Converts the race's records between wire bytes and structs, one field at a time. Readers and
 * writers are passed by value, so each call returns the advanced cursor and the caller has to keep
 * it. The order of the statements is the wire layout, and a Read and Write pair must change
 * together.
 */
#include "race/protocol/GameRecords.h"

#include "engine/util/ByteBuffer.h"

#include <cstring>

// The records are packed: their fields are assigned from values read
// first, never bound to a reference or pointer (which may be unaligned).
namespace {

u8 U8(ByteReader& r) {
    u8 t = 0;
    // GetU8 works on a copy of the reader; storing its result back is what moves the caller's
    // position on. The helpers below do the same.
    r = GetU8(r, &t);
    return t;
}

u16 U16(ByteReader& r) {
    u16 t = 0;
    r = GetU16(r, &t);
    return t;
}

u32 U32(ByteReader& r) {
    u32 t = 0;
    r = GetU32(r, &t);
    return t;
}

float F32(ByteReader& r) {
    float t = 0.0f;
    r = GetF32(r, &t);
    return t;
}

}  // namespace

ByteReader GetF32(ByteReader r, float* v) {
    u32 bits = 0;
    r = GetU32(r, &bits);
    // Copying the bits avoids an aliasing cast and any numeric conversion: 0x3F800000 becomes
    // 1.0f. A null v still skips the four bytes.
    if (v) std::memcpy(v, &bits, sizeof bits);
    return r;
}

ByteWriter PutF32(ByteWriter w, float v) {
    u32 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return PutU32(w, bits);
}

ByteReader ReadInputEvent(ByteReader r, InputEvent* e) {
    // Each read is its own statement, since the position of a field depends on the reads before
    // it.
    e->car = U8(r);
    e->frame = U32(r);
    e->bits = U8(r);
    return r;
}

ByteReader ReadCarStateEvent(ByteReader r, CarStateEvent* e) {
    e->frame = U32(r);
    e->time = U32(r);
    e->car = U8(r);
    e->x = F32(r);
    e->z = F32(r);
    e->heading = F32(r);
    e->vx = F32(r);
    e->vz = F32(r);
    e->flags = U8(r);
    return r;
}

ByteReader ReadItemEvent(ByteReader r, ItemEvent* e) {
    e->spare = U8(r);
    e->state = U8(r);
    e->frame = U32(r);
    e->item = U8(r);
    e->target = U8(r);
    e->spare2 = U8(r);
    e->x = F32(r);
    e->z = F32(r);
    e->heading = F32(r);
    return r;
}

ByteReader ReadBallStateEvent(ByteReader r, BallStateEvent* e) {
    e->state = U8(r);
    e->frame = U32(r);
    e->holder = U8(r);
    e->push = F32(r);
    e->x = F32(r);
    e->z = F32(r);
    e->vx = F32(r);
    e->vz = F32(r);
    e->heading = F32(r);
    return r;
}

ByteReader ReadResultEntry(ByteReader r, ResultEntry* e) {
    e->car = U8(r);
    // The wire value is unsigned and the cast restores the sign: 0xFFCE becomes -50.
    e->money = static_cast<s16>(U16(r));
    e->finishFrame = U32(r);
    e->hundredths = U8(r);
    e->experience = static_cast<s8>(U8(r));
    return r;
}

ByteReader ReadTeamResult(ByteReader r, TeamResult* e) {
    // Experience precedes money for each side here, while a ResultEntry has the money first.
    e->winner = U8(r);
    e->winExperience = static_cast<s8>(U8(r));
    e->winMoney = static_cast<s16>(U16(r));
    e->loseExperience = static_cast<s8>(U8(r));
    e->loseMoney = static_cast<s16>(U16(r));
    return r;
}

ByteWriter WriteCarStateEvent(ByteWriter w, const CarStateEvent& e) {
    // The fields add up to 4 + 4 + 1 + 5 x 4 + 1 = 30 bytes, the size asserted for the struct.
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
    // Holder is one byte between the frame and the six floats, so the push starts at byte 6 of the
    // record.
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
