// Archives from the patch server unpacked by the launcher: whatever the
// bytes, extraction never crashes and never writes outside the archive's own
// directory.
#include "launcher/CPatchSession.h"
#include "platform/CurrentDirectory.h"
#include "platform/Files.h"

#include <minizip/zip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void RemoveTree(const std::string& dir) {
    for (const std::string& n : plat::ListDirectory(dir)) {
        std::string p = dir + "/" + n;
        if (plat::IsDirectory(p)) RemoveTree(p);
        std::remove(p.c_str());
    }
}

const std::string& Scratch() {
    static std::string dir = [] {
        std::string d = "/tmp/pdfuzzzip." + std::to_string(std::rand());
        plat::MakeDirectories(d + "/game/sub");
        plat::SetCurrentDirectory(d + "/game");
        return d;
    }();
    return dir;
}

}  // namespace

// With an even first byte the rest is taken as the archive itself; with an
// odd one it is lines of entry names (up to 8) made into a well-formed
// archive, so the names from the server are what is explored.
bool WriteInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return false;
    if ((data[0] & 1) == 0) {
        std::FILE* f = std::fopen("sub/a.zip", "wb");
        if (!f) return false;
        std::fwrite(data + 1, 1, size - 1, f);
        return std::fclose(f) == 0;
    }
    zipFile z = zipOpen("sub/a.zip", 0);
    if (!z) return false;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t i = 0;
    for (int n = 0; n < 8 && i <= text.size(); ++n) {
        std::size_t nl = text.find('\n', i);
        std::string name = text.substr(i, nl == std::string::npos ? std::string::npos : nl - i);
        i = nl == std::string::npos ? text.size() + 1 : nl + 1;
        zip_fileinfo info{};
        if (zipOpenNewFileInZip(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6) != ZIP_OK)
            continue;
        zipWriteInFileInZip(z, name.data(), static_cast<unsigned>(name.size()));
        zipCloseFileInZip(z);
    }
    return zipClose(z, nullptr) == ZIP_OK;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& root = Scratch();
    plat::MakeDirectory("sub");
    if (!WriteInput(data, size)) {
        RemoveTree(root + "/game/sub");
        return 0;
    }
    CPatchSession session;
    session.ExtractArchive(".\\sub\\a.zip");
    // Only "game" in the scratch root and only "sub" in the game directory.
    if (plat::ListDirectory(root).size() != 1 || plat::ListDirectory(root + "/game").size() != 1) std::abort();
    RemoveTree(root + "/game/sub");
    return 0;
}
