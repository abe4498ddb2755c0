// Track maps: the compressed container and the raw layout reader, over any
// bytes. Inputs are taken both as a whole file (container first) and as raw
// bytes behind a valid header, so the fuzzer reaches the blocks past the
// 8 MB of fixed pictures without having to find them itself.
#include "engine/graphics/KMap.h"
#include "engine/info/KZip.h"

#include "platform/MessageBox.h"
#include "tests/fixtures/VikWrite.h"

#include <cstring>
#include <string>
#include <vector>

namespace {
// Answers every box at once, whatever the environment says about displays.
class AnswerAtOnce : public plat::BoxBackend {
public:
    plat::BoxAnswer Show(plat::BoxKind, const std::string&, const std::string&, bool) override {
        return plat::BoxAnswer::Ok;
    }
};
AnswerAtOnce g_boxes;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::SetBoxBackend(&g_boxes);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    {
        KZip zip;
        std::vector<unsigned char> raw;
        if (zip.DecompressBytes(data, size, raw)) {
            KMap map;
            map.Parse(raw.data(), raw.size());
        }
    }
    // A valid file up to the geometry block, the input after it. The prefix
    // is built once and only the tail is copied per input.
    static constexpr std::size_t kPrefix = 20 + 1 + 768 * 2 + 2 * 4194304 + 142080 * 2 + 284160 + 16384;
    static constexpr std::size_t kMaxTail = 1 << 20;
    static std::vector<unsigned char> buf = [] {
        std::string raw = fixtures::VikRaw(fixtures::VikMap{});
        std::vector<unsigned char> b(kPrefix + kMaxTail);
        std::memcpy(b.data(), raw.data(), kPrefix);
        return b;
    }();
    const std::size_t tail = size < kMaxTail ? size : kMaxTail;
    if (tail) std::memcpy(buf.data() + kPrefix, data, tail);
    buf[20] = size > 0 ? data[0] % 4 : 0;  // any game mode
    KMap map;
    if (map.Parse(buf.data(), kPrefix + tail)) {
        // Whatever parsed must be safe to query.
        const float p[3] = {map.centre[0], 0, map.centre[2]};
        const float d[3] = {100, 0, -50};
        float slide[2];
        map.TraceMove(p, d, 10, slide);
        map.GetTrackAngle(p);
        map.CrossFinishLine(p, d);
    }
    // Every refused input shows its box; the record is not kept across inputs.
    plat::ClearRecordedBoxes();
    return 0;
}
