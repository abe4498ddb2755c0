// The file list, text from the patch server: split into lines and fields by
// the tokenizers, sizes read by ParseInt, stamps and names checked. Either
// the whole list is refused, or every entry names a safe path and a valid
// stamp. The tokenizers and text functions are also driven directly over the
// same bytes, with delimiters the input picks.
#include "launcher/CPatchSession.h"
#include "launcher/CTokenizer.h"
#include "launcher/TextUtil.h"
#include "platform/Files.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void DriveTokenizers(const std::string& bytes) {
    if (bytes.size() < 2) return;
    const char delimiters[2] = {bytes[0], bytes[1]};
    std::string rest = bytes.substr(2);
    CCopyTokenizer copy;
    if (!copy.Assign(rest.data(), static_cast<int>(rest.size())) && !rest.empty()) std::abort();
    CRefTokenizer ref;
    ref.SetData(rest.data(), static_cast<int>(rest.size()));
    if (copy.CountFields(0, delimiters[0]) != ref.CountFields(0, delimiters[0])) std::abort();
    char field[16];
    for (int guard = 0; guard < 4096 && ref.Position() < ref.Length(); ++guard) {
        int n = (guard & 1) ? ref.ReadNextToken(field, sizeof field, delimiters, 2)
                            : ref.ReadToken(field, sizeof field, delimiters, 2);
        if (n < 0 || strnlen(field, sizeof field) >= sizeof field) std::abort();
        if (ref.Position() > ref.Length()) std::abort();
        (void)ParseInt(field, -7);
        TrimText(field);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string raw(reinterpret_cast<const char*>(data), size);
    CPatchSession session;
    int n = session.ParseFileList(plat::TextModeFilter(raw));
    PatchFileEntry e;
    if (n < 0) {
        if (session.Count() != 0 || session.GetEntry(&e, 0) != 1 || session.DownloadStep(1) != -1) std::abort();
    } else {
        if (n != session.Count()) std::abort();
        for (int i = 0; i < n; ++i) {
            if (session.GetEntry(&e, i) != 0) std::abort();
            int y, mo, d, h, mi, s;
            if (!IsSafeListedName(e.localName) || !IsSafeListedName(e.downloadPath) ||
                !ParseStamp(e.stamp, y, mo, d, h, mi, s) || e.file || e.done != 0)
                std::abort();
        }
        if (session.GetEntry(&e, n) != 1) std::abort();
    }
    DriveTokenizers(raw);
    return 0;
}
