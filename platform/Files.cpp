#include "platform/Files.h"

#include "platform/Cp949.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>

namespace plat {
namespace {

std::mutex g_dirMutex;
std::string g_gameDir;

std::string ExeDirectory() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<std::size_t>(n));
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

bool Exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// The entry of dir whose name equals name ignoring ASCII case, or "".
std::string FindFolded(const std::string& dir, const std::string& name) {
    std::vector<std::string> names = ListDirectory(dir.empty() ? "." : dir);
    for (auto& n : names)
        if (Cp949CaseEqual(n, name)) return n;
    return {};
}

}  // namespace

const std::string& GameDirectory() {
    std::lock_guard<std::mutex> lock(g_dirMutex);
    if (g_gameDir.empty()) g_gameDir = ExeDirectory();
    return g_gameDir;
}

void SetGameDirectory(std::string dir) {
    std::lock_guard<std::mutex> lock(g_dirMutex);
    g_gameDir = std::move(dir);
}

std::string ToSlashes(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

std::string JoinPath(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    std::string out(a);
    bool aSlash = out.back() == '/' || out.back() == '\\';
    bool bSlash = b.front() == '/' || b.front() == '\\';
    if (aSlash && bSlash) out.pop_back();
    else if (!aSlash && !bSlash) out += '/';
    out += b;
    return out;
}

std::string ResolvePath(std::string_view path) {
    std::string p = ToSlashes(path);
    if (p.empty() || Exists(p)) return p;

    std::string out;
    std::size_t i = 0;
    if (p[0] == '/') {
        out = "/";
        i = 1;
    }
    bool missing = false;  // once a component is missing, the rest is kept as written
    while (i <= p.size()) {
        std::size_t slash = p.find('/', i);
        std::string comp = p.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
        if (!comp.empty()) {
            std::string candidate = out.empty() ? comp : JoinPath(out, comp);
            if (!missing && !Exists(candidate) && comp != "." && comp != "..") {
                std::string found = FindFolded(out, comp);
                if (!found.empty()) candidate = out.empty() ? found : JoinPath(out, found);
                else missing = true;
            }
            out = candidate;
        }
        if (slash == std::string::npos) break;
        i = slash + 1;
    }
    if (!p.empty() && p.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
    return out;
}

std::FILE* OpenFile(std::string_view path, const char* mode) {
    std::string p = ResolvePath(path);
    return std::fopen(p.c_str(), mode);
}

template <class Buffer>
static bool ReadAll(std::string_view path, Buffer& out) {
    out.clear();
    std::FILE* f = OpenFile(path, "rb");
    if (!f) return false;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool ReadWholeFile(std::string_view path, std::vector<unsigned char>& out) { return ReadAll(path, out); }
bool ReadWholeFile(std::string_view path, std::string& out) { return ReadAll(path, out); }

std::string TextModeFilter(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\x1A') break;
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        out += c;
    }
    return out;
}

bool ReadTextFile(std::string_view path, std::string& out) {
    std::string raw;
    if (!ReadWholeFile(path, raw)) {
        out.clear();
        return false;
    }
    out = TextModeFilter(raw);
    return true;
}

bool WriteFileAtomic(std::string_view path, std::string_view bytes) {
    std::string target = ResolvePath(path);
    std::string temp = target + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = (fsync(fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

bool FileExists(std::string_view path) {
    struct stat st;
    return stat(ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(std::string_view path) {
    struct stat st;
    return stat(ResolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(std::string_view path) {
    std::string p = ResolvePath(path);
    if (mkdir(p.c_str(), 0755) == 0) return true;
    return errno == EEXIST && IsDirectory(p);
}

bool MakeDirectories(std::string_view path) {
    std::string p = ResolvePath(path);
    for (std::size_t i = 1; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '/') {
            std::string part = p.substr(0, i);
            if (part.empty() || part == "/") continue;
            struct stat st;
            if (stat(part.c_str(), &st) == 0) {
                if (!S_ISDIR(st.st_mode)) return false;
                continue;
            }
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

bool RemoveFile(std::string_view path) { return std::remove(ResolvePath(path).c_str()) == 0; }

std::vector<std::string> ListDirectory(std::string_view dir) {
    std::vector<std::string> names;
    std::string d = dir.empty() ? std::string(".") : std::string(dir);
    DIR* h = opendir(d.c_str());
    if (!h) return names;
    while (dirent* e = readdir(h)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        names.push_back(std::move(n));
    }
    closedir(h);
    std::sort(names.begin(), names.end());
    return names;
}

long long FileSize(std::string_view path) {
    struct stat st;
    if (stat(ResolvePath(path).c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

bool LastOpenFoundFileBusy() { return errno == ETXTBSY; }

}  // namespace plat
