#pragma once
// Reassembly of the frame stream of one connection in a 4096-byte buffer.
//
// Received bytes go straight into the free space behind the held bytes, so a
// held partial frame is never discarded to make room: a poll receives at
// most Space() bytes and the rest waits in the socket. Push() then delivers
// every complete frame, in arrival order and exactly once, unscrambled, to
// the listener, and keeps the incomplete rest at the front of the buffer.
//
// A frame whose header is invalid (length below 4 or above 4096, key index
// 100 or more) means the stream can no longer be followed: everything held
// is dropped and Push() returns false, and the owner treats the connection
// as lost. A listener's refusal does the same. Bytes before the bad frame
// have already been delivered.
//
// Nothing allocates; unscrambling works in place.
#include "engine/network/FrameHeader.h"
#include "platform/Types.h"

#include <cstddef>

class KPacketListener;

class KFrameAssembler {
public:
    static constexpr std::size_t kCapacity = FrameHeader::kMaxFrame;

    void SetListener(KPacketListener* listener) { listener_ = listener; }
    KPacketListener* Listener() const { return listener_; }

    // Where the next arrival goes, and how much it may be: the room behind
    // the held bytes, never more than the buffer's free space.
    u8* Space() { return buffer_ + start_ + held_; }
    std::size_t SpaceLeft() const { return kCapacity - start_ - held_; }

    // n bytes were stored at Space(); delivers what is complete. A listener
    // may Clear() the assembler (close its connection) from inside a delivery;
    // the rest of the arrival is then dropped and Push() returns true.
    bool Push(std::size_t n);
    // Copies bytes in through Push, as many arrivals as needed (tests, fuzzing).
    bool Feed(const u8* data, std::size_t n);

    std::size_t Held() const { return held_; }
    const u8* HeldBytes() const { return buffer_ + start_; }
    void Clear();

private:
    KPacketListener* listener_ = nullptr;
    // The held bytes are buffer_[start_, start_ + held_). They are moved to
    // the front only when the frame they begin could not be completed where
    // it lies, or the room behind them runs short, not after every arrival.
    std::size_t start_ = 0;
    std::size_t held_ = 0;
    u32 generation_ = 0;
    u8 buffer_[kCapacity];
};
