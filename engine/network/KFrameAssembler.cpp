#include "engine/network/KFrameAssembler.h"

#include "engine/network/KPacketListener.h"

#include <cstring>

namespace {
// Below this much room behind the held bytes they are moved to the front, so
// that arrivals stay large.
constexpr std::size_t kMinRoom = 1024;
}  // namespace

void KFrameAssembler::Clear() {
    start_ = 0;
    held_ = 0;
    ++generation_;
}

bool KFrameAssembler::Push(std::size_t n) {
    if (n > SpaceLeft()) {
        // Only a caller that ignored Space() gets here; its bytes are gone.
        Clear();
        return false;
    }
    held_ += n;
    std::size_t p = 0;
    while (held_ - p >= FrameHeader::kSize) {
        u8* frame = buffer_ + start_ + p;
        FrameHeader h = FrameHeader::Read(frame);
        if (!h.IsValid()) {
            Clear();
            return false;
        }
        if (h.length > held_ - p) break;  // the rest has not arrived yet
        if (h.keyIndex != 0) ScramblePacket(h.keyIndex, frame + 3, h.length - 3);
        if (listener_) {
            const u32 generation = generation_;
            const bool ok = listener_->OnPacket(frame[3], frame + FrameHeader::kSize,
                                                static_cast<u32>(h.length - FrameHeader::kSize));
            if (generation != generation_) return true;
            if (!ok) {
                Clear();
                return false;
            }
        }
        p += h.length;
    }
    start_ += p;
    held_ -= p;
    if (held_ == 0) {
        start_ = 0;
    } else if (start_ > 0) {
        std::size_t need = held_ >= FrameHeader::kSize ? FrameHeader::Read(buffer_ + start_).length : kMinRoom;
        if (need < kMinRoom) need = kMinRoom;
        if (start_ + need > kCapacity) {
            std::memmove(buffer_, buffer_ + start_, held_);
            start_ = 0;
        }
    }
    return true;
}

bool KFrameAssembler::Feed(const u8* data, std::size_t n) {
    while (n > 0) {
        std::size_t k = n < SpaceLeft() ? n : SpaceLeft();
        if (k == 0) return false;
        std::memcpy(Space(), data, k);
        if (!Push(k)) return false;
        data += k;
        n -= k;
    }
    return true;
}
