// The receiving side of the wire: arbitrary bytes, in arbitrary arrival
// sizes, through the frame assembler; every delivered payload is then parsed
// by reader chains and keyed-text scans that the payload itself steers.
#include "engine/network/KFrameAssembler.h"
#include "engine/network/KPacketListener.h"
#include "engine/network/PacketKeyTable.h"
#include "engine/util/ByteBuffer.h"
#include "engine/util/ScanKey.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class Parser : public KPacketListener {
public:
    bool OnPacket(u8 type, const u8* payload, u32 length) override {
        if (length > FrameHeader::kMaxPayload) std::abort();
        ByteReader r(payload, length);
        // The type picks the order of the fields, as each message's layout does.
        u8 op = type;
        for (int i = 0; i < 16 && !r.Overrun(); ++i) {
            u8 a;
            u16 b;
            u32 c;
            char text[32];
            u8 run[20];
            switch ((op >> (i % 4) * 2) & 3) {
            case 0: r = GetU8(r, &a); op ^= a; break;
            case 1: r = GetU16(r, &b); r = GetU32(r, &c); break;
            case 2: r = GetStr8(r, text); if (std::strlen(text) > 31) std::abort(); break;
            default:
                r = GetU8(r, &a);
                r = GetBytes(r, run, a % 21);
                r = GetString(r, text, a, sizeof text);
                break;
            }
        }
        if (r.Consumed() > length) std::abort();

        // The payload as a parameter text.
        std::string text(reinterpret_cast<const char*>(payload), length);
        const char* p = text.c_str();
        char name[32];
        s32 id = 0;
        float x = 0, y = 0, z = 0;
        ScanKey(&p, "*name", "%s", name);
        ScanKey(&p, "*id", "%d %u %x %s", &id, &id, name);
        ScanKey(&p, "*pos", "%f %f %f", &x, &y, &z);
        ScanKey(&p, "*", "%s %s %s %d", name, name, name, &id);
        return (type & 0x7F) != 0x7F;  // an occasional refusal
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    static bool init = [] {
        std::array<u32, 100> t{};
        for (u32 i = 0; i < 100; ++i) t[i] = i * 37u + 11u;
        PacketKeyTable::Set(t);
        return true;
    }();
    (void)init;
    if (size < 1) return 0;
    KFrameAssembler a;
    Parser parser;
    a.SetListener(&parser);
    // The first byte steers the arrival sizes.
    u32 seed = data[0];
    ++data;
    --size;
    while (size > 0) {
        seed = seed * 1103515245u + 12345u;
        std::size_t want = 1 + (seed >> 16) % 5000;
        std::size_t n = want < size ? want : size;
        if (n > a.SpaceLeft()) n = a.SpaceLeft();
        std::memcpy(a.Space(), data, n);
        if (!a.Push(n)) {
            if (a.Held() != 0) std::abort();
            a.Clear();  // a new connection
        }
        if (a.Held() >= KFrameAssembler::kCapacity) std::abort();
        data += n;
        size -= n;
    }
    return 0;
}
