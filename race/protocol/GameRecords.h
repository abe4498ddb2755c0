#pragma once
// The time-stamped records of the game-server protocol. Each is a wire record
// (little-endian, packed) and, for the first four, also the record the history
// buffer queues until its frame is due. In memory they are packed structs of
// the wire's size; on the wire they are read and written field by field
// (Read*/Write*), never by copying a struct over bytes.
#include "platform/Types.h"

class ByteReader;
class ByteWriter;

#pragma pack(push, 1)
struct InputEvent {  // 6 bytes
    u8 car = 0;
    u32 frame = 0;
    u8 bits = 0;  // 0x01 throttle, 0x02 brake or reverse, 0x04 right, 0x08 left
};

struct CarStateEvent {  // 30 bytes
    u32 frame = 0;
    u32 time = 0;  // the sender's clock in ms when sent
    u8 car = 0;
    float x = 0.0f, z = 0.0f, heading = 0.0f, vx = 0.0f, vz = 0.0f;
    u8 flags = 0;  // low nibble the car's flags; high nibble 1: a kick-off placement
};

struct ItemEvent {  // 21 bytes
    u8 spare = 0;
    u8 state = 0;  // 14 launch, 19 contact or hit, 23 first-place lock, ...
    u32 frame = 0;
    u8 item = 0;         // 8..39
    u8 target = 255;     // a car id, 255 none
    u8 spare2 = 0;
    float x = 0.0f, z = 0.0f, heading = 0.0f;
};

struct BallStateEvent {  // 30 bytes
    u8 state = 0;
    u32 frame = 0;
    u8 holder = 255;
    float push = 0.0f, x = 0.0f, z = 0.0f, vx = 0.0f, vz = 0.0f, heading = 0.0f;
};

struct ResultEntry {  // 9 bytes
    u8 car = 255;
    s16 money = 0;
    u32 finishFrame = 0;  // 0: did not finish
    u8 hundredths = 0;
    s8 experience = 0;
};

struct TeamResult {  // 7 bytes
    u8 winner = 0;
    s8 winExperience = 0;
    s16 winMoney = 0;
    s8 loseExperience = 0;
    s16 loseMoney = 0;
};
#pragma pack(pop)

static_assert(sizeof(InputEvent) == 6 && sizeof(CarStateEvent) == 30 && sizeof(ItemEvent) == 21 &&
              sizeof(BallStateEvent) == 30 && sizeof(ResultEntry) == 9 && sizeof(TeamResult) == 7);

ByteReader ReadInputEvent(ByteReader r, InputEvent* e);
ByteReader ReadCarStateEvent(ByteReader r, CarStateEvent* e);
ByteReader ReadItemEvent(ByteReader r, ItemEvent* e);
ByteReader ReadBallStateEvent(ByteReader r, BallStateEvent* e);
ByteReader ReadResultEntry(ByteReader r, ResultEntry* e);
ByteReader ReadTeamResult(ByteReader r, TeamResult* e);

ByteWriter WriteCarStateEvent(ByteWriter w, const CarStateEvent& e);
ByteWriter WriteItemEvent(ByteWriter w, const ItemEvent& e);
ByteWriter WriteBallStateEvent(ByteWriter w, const BallStateEvent& e);

// Floats travel as their IEEE bits.
ByteReader GetF32(ByteReader r, float* v);
ByteWriter PutF32(ByteWriter w, float v);
