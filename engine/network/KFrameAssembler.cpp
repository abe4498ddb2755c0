#include "engine/network/KFrameAssembler.h"

#include "engine/network/KPacketListener.h"

#include <cstring>

void KFrameAssembler::Clear() {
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
        u8* frame = buffer_ + p;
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
    if (p > 0) {
        held_ -= p;
        if (held_ > 0) std::memmove(buffer_, buffer_ + p, held_);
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
