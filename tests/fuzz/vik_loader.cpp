// Track maps: the compressed container and the raw layout reader, over any
// bytes. Inputs are taken both as a whole file (container first) and as a
// game-mode byte followed by the blocks after the 8 MB of fixed pictures,
// which the layout reader takes on their own, so each run parses only what
// the input holds and the fuzzer explores the blocks at full speed.
#include "engine/graphics/KMap.h"
#include "engine/info/KZip.h"

#include "platform/MessageBox.h"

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
    // One map for every input: its grids are large, and a parse replaces
    // what the last one left.
    static KMap map;
    {
        KZip zip;
        std::vector<unsigned char> raw;
        if (zip.DecompressBytes(data, size, raw)) map.Parse(raw.data(), raw.size());
    }
    if (size > 0) {
        map.gameMode = static_cast<u8>(data[0] % 4);  // any game mode
        if (map.ParseLayout(data + 1, size - 1)) {
            // Whatever parsed must be safe to query.
            const float p[3] = {map.centre[0], 0, map.centre[2]};
            const float d[3] = {100, 0, -50};
            float slide[2];
            map.TraceMove(p, d, 10, slide);
            map.GetTrackAngle(p);
            map.CrossFinishLine(p, d);
        }
    }
    // Every refused input shows its box; the record is not kept across inputs.
    plat::ClearRecordedBoxes();
    return 0;
}
