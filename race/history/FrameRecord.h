#pragma once
// The simulation state at the start of one race frame: every car, item and
// the soccer ball. Packed as the history keeps it; objects load their entry of
// frame F, step it and store it into F + 1 (CHistoryBuffer.h).
#include "platform/Types.h"

#pragma pack(push, 1)
// Bytes 2..35 are a car's drive state, which the driving step moves as one block.
struct CarFrameState {
    u8 input = 0;   // input bits of this frame
    u8 source = 0;  // 0 stepped here, 1 a received car state, 2 a kick-off placement
    float x = 0.0f, z = 0.0f;
    float vx = 0.0f, vz = 0.0f;
    float heading = 0.0f;
    float turnRate = 0.0f;
    float thrust = 0.0f;
    float brake = 0.0f;
    u8 state = 0;
    u8 flags = 0;  // bit 0: reversing
};

struct ItemFrameState {
    u8 spare = 0;  // byte 0 of the last ItemEvent written here
    u8 itemState = 0;
    u8 itemId = 0;
    u8 target = 255;
    float x = 0.0f, z = 0.0f, heading = 0.0f;
};

struct BallFrameState {
    u8 state = 0;
    u8 holder = 255;
    float push = 0.0f, x = 0.0f, z = 0.0f, vx = 0.0f, vz = 0.0f, heading = 0.0f;
};

struct FrameRecord {
    static constexpr int kCars = 8;
    static constexpr int kItems = 32;  // ids 8..39 at entry id - 8
    u32 frame = 0;
    CarFrameState car[kCars];
    ItemFrameState item[kItems];
    BallFrameState ball;
};
#pragma pack(pop)

static_assert(sizeof(CarFrameState) == 36 && sizeof(ItemFrameState) == 16 && sizeof(BallFrameState) == 26);
static_assert(sizeof(FrameRecord) == 4 + 8 * 36 + 32 * 16 + 26);

// The drive state (bytes 2..35) copied between entries as one block.
inline void CopyDriveState(CarFrameState& to, const CarFrameState& from) {
    const u8 input = to.input, source = to.source;
    to = from;
    to.input = input;
    to.source = source;
}
