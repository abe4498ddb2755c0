// Rich text read back into a pane: any bytes either load or are refused,
// and what loads streams out and in again unchanged.
#include "platform/ui/RichEdit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plat::ui::RichEdit pane;
    pane.SetMaxLines(50);
    std::string_view in(reinterpret_cast<const char*>(data), size);
    if (!pane.StreamInRtf(in)) return 0;
    std::string out = pane.StreamOutRtf();
    plat::ui::RichEdit again;
    again.SetMaxLines(50);
    if (!again.StreamInRtf(out) || again.Text() != pane.Text() || !std::ranges::equal(again.Colors(), pane.Colors()))
        std::abort();
    return 0;
}
