// The resume record "restfile", left by an earlier run: whatever it holds,
// its fields stay within theirs, and a download is only resumed from the
// local part's own length, for the path and stamp the record names.
#include "launcher/CPatchSession.h"
#include "platform/CurrentDirectory.h"
#include "platform/Cp949.h"
#include "platform/Files.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A scratch game directory with a local part of 4 bytes.
    static bool ready = [] {
        std::string dir = "/tmp/pdfuzzrest." + std::to_string(std::rand());
        plat::MakeDirectories(dir);
        plat::SetCurrentDirectory(dir);
        return plat::WriteFileAtomic("f", "part");
    }();
    if (!ready) std::abort();
    CPatchSession session;
    session.ParseRestRecord(plat::TextModeFilter(std::string_view(reinterpret_cast<const char*>(data), size)));
    const char* path = session.RestPath();
    const char* stamp = session.RestStamp();
    if (strnlen(path, patch::kNameSize) >= patch::kNameSize || strnlen(stamp, patch::kNameSize) >= patch::kNameSize)
        std::abort();

    // The entry the record would fit best: the local part under the
    // record's own path and stamp, listed as longer than it is.
    PatchFileEntry e;
    std::strcpy(e.localName, ".\\f");
    std::strcpy(e.downloadPath, ".\\f");
    if (std::strlen(stamp) < sizeof e.stamp) std::strcpy(e.stamp, stamp);
    e.size = 10;
    if (session.IsUpToDate(&e, 1) != 0) std::abort();
    if (e.resumeFlag) {
        if (e.resumeOffset != 4 || std::strcmp(e.stamp, stamp) != 0 || !plat::Cp949CaseEqual(path, e.downloadPath))
            std::abort();
    } else if (e.resumeOffset != 0) {
        std::abort();
    }
    return 0;
}
