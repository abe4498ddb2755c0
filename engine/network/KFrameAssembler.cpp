#include "engine/network/KFrameAssembler.h"

#include "engine/network/KPacketListener.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// Below this much room behind the held bytes they are moved to the front, so
// that arrivals stay large.
constexpr std::size_t kMinRoom = 1024;

// ScramblePacket for the short bodies most frames have: a body is covered
// by two blocks of the widest size that fits it, the second ending at its
// last byte; both are read before either is written, so the bytes they
// share are unscrambled once. Nothing outside the body is touched.
template <typename T>
inline void TwoBlocks(u8* bytes, std::size_t count, T key) {
    T first, last;
    std::memcpy(&first, bytes, sizeof(T));
    std::memcpy(&last, bytes + count - sizeof(T), sizeof(T));
    first ^= key;
    last ^= key;
    std::memcpy(bytes, &first, sizeof(T));
    std::memcpy(bytes + count - sizeof(T), &last, sizeof(T));
}

inline void Unscramble(u8 keyIndex, u8* bytes, std::size_t count) {
    const u8 k = PacketKeyTable::Key(keyIndex);
    if (k == 0) return;
    const u64 wide = 0x0101010101010101ull * k;
    if (count >= 16) {
#if defined(__SSE2__)
        if (count <= 32) {
            const __m128i key = _mm_set1_epi8(static_cast<char>(k));
            __m128i* head = reinterpret_cast<__m128i*>(bytes);
            __m128i* tail = reinterpret_cast<__m128i*>(bytes + count - 16);
            const __m128i a = _mm_loadu_si128(head), b = _mm_loadu_si128(tail);
            _mm_storeu_si128(head, _mm_xor_si128(a, key));
            _mm_storeu_si128(tail, _mm_xor_si128(b, key));
            return;
        }
#endif
        ScramblePacket(keyIndex, bytes, static_cast<int>(count));
    } else if (count >= 8) {
        TwoBlocks<u64>(bytes, count, wide);
    } else if (count >= 4) {
        TwoBlocks<u32>(bytes, count, static_cast<u32>(wide));
    } else if (count >= 2) {
        TwoBlocks<u16>(bytes, count, static_cast<u16>(wide));
    } else {
        bytes[0] ^= k;
    }
}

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
        if (h.keyIndex != 0) Unscramble(h.keyIndex, frame + 3, h.length - 3u);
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
