#include "platform/Files.h"

#include "platform/Cp949.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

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

// The first of names (sorted bytewise) that equals name ignoring ASCII case,
// or "".
std::string FirstFolded(const std::vector<std::string>& names, const std::string& name) {
    for (auto& n : names)
        if (Cp949CaseEqual(n, name)) return n;
    return {};
}

// Filesystems whose folders change without the kernel's notices: those
// another machine may change, and the kernel's own views of itself.
bool ChangesUnheard(int dirFd) {
    struct statfs fs;
    if (fstatfs(dirFd, &fs) != 0) return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x65735546:  // FUSE
    case 0x01021997:  // 9P
    case 0x00C36400:  // Ceph
    case 0x5346414F:  // AFS
    case 0x9FA0:      // proc
    case 0x62656572:  // sysfs
        return true;
    default:
        return false;
    }
}

// The names of the folders that case-insensitive lookups have listed, kept
// for the session, so that a list of many new files in one folder costs what
// its length costs and not a listing of the whole folder for every file.
//
// A kept folder is kept true by the kernel's change notices (inotify), which
// are queued before the call that made a change returns, whichever process
// made it, and every lookup first takes the notices queued so far. So a
// lookup sees what this program created, renamed or removed by any call, and
// what another process changed before the lookup began, as a fresh listing
// would. The folder's modification time would not do: its clock is coarse,
// so two changes within one tick leave one time, and it cannot tell this
// program's own change from another's made at the same moment. Folders are
// known by device and inode, so a path whose folder was replaced, or a
// relative path after the current directory changed, meets the folder that
// is there now. Where no notices can be had (no inotify instance or watch
// left, no /proc, a filesystem whose changes go unheard, a process forked
// from the one that asked for them), the folder is listed at every lookup.
//
// A name's removal is told once it is gone; a name moved away may still be
// there: a call that swaps two names (renameat2's RENAME_EXCHANGE, as
// "mv --exchange" or an atomic swap of a new folder with the old one makes)
// sends moved-from a, moved-to b, moved-from b, moved-to a, and b is there
// all the same. So a name moved away stays kept, marked in doubt, until a
// later notice of that name settles it or the folder's next lookup asks the
// folder whether the name is there (the last notice of that name was then
// the moved-from, so what the folder holds now is what that call left).
// Folders swapped keep their own names, being known by inode; their
// parent's names, settled so, hold both.
class FolderNames {
public:
    std::string Find(const std::string& dir, const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        struct stat st;
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
        if (!Ready()) return FirstFolded(ListDirectory(dir), name);
        // Taken after the stat: a folder removed before it, whose inode
        // number the stat may see again in a new folder, has had its notice
        // queued by then.
        TakeNotices();
        Key key{st.st_dev, st.st_ino};
        auto it = folders_.find(key);
        if (it != folders_.end()) {
            if (it->second.doubts.empty()) return Lookup(it->second.names, name);
            int fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            bool settled = fd >= 0 && Settle(fd, key, it->second);
            if (fd >= 0) close(fd);
            if (settled) return Lookup(it->second.names, name);
            folders_.erase(it);  // read again
        }
        std::vector<std::string> names;
        if (const Names* kept = Read(dir, key, names)) return Lookup(*kept, name);
        std::sort(names.begin(), names.end());
        return FirstFolded(names, name);
    }

private:
    using Key = std::pair<dev_t, ino_t>;
    using Entry = std::pair<std::string, std::string>;  // folded name, name
    using Names = std::set<Entry>;                        // by folded name, then bytewise
    struct Folder {
        Names names;
        // Names among names that were moved away by the last notice of them,
        // and may be there still.
        std::set<std::string> doubts;
    };

    static std::string Lookup(const Names& names, const std::string& name) {
        std::string fold = Cp949AsciiLower(name);
        auto found = names.lower_bound(Entry{fold, std::string()});
        return found != names.end() && found->first == fold ? found->second : std::string();
    }

    bool Ready() {
        pid_t pid = getpid();
        if (pid == owner_) return notices_ >= 0;
        // A forked process shares its parent's queue of notices, and a notice
        // it took would be lost to the parent: it asks for its own.
        if (notices_ >= 0) close(notices_);
        Forget();
        owner_ = pid;
        notices_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        return notices_ >= 0;
    }

    // Asks the folder open as dirFd, which is to be the one known as key,
    // whether each name in doubt is there: false when it cannot tell, and
    // the folder is to be read again.
    static bool Settle(int dirFd, const Key& key, Folder& folder) {
        struct stat st;
        if (fstat(dirFd, &st) != 0 || Key{st.st_dev, st.st_ino} != key) return false;
        for (auto d = folder.doubts.begin(); d != folder.doubts.end(); d = folder.doubts.erase(d)) {
            if (fstatat(dirFd, d->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
            if (errno != ENOENT) return false;
            folder.names.erase(Entry{Cp949AsciiLower(*d), *d});
        }
        return true;
    }

    // Lists the folder into names and keeps them when it can be watched:
    // the kept names, or null.
    const Names* Read(const std::string& dir, const Key& key, std::vector<std::string>& names) {
        DIR* h = opendir(dir.c_str());
        if (!h) return nullptr;
        // The watch goes on the folder that is open, whatever the path names
        // by then, and before it is read: a change made while it is read
        // comes as a notice too, taken after the listing.
        int fd = dirfd(h);
        struct stat st;
        int watch = -1;
        if (fstat(fd, &st) == 0 && Key{st.st_dev, st.st_ino} == key && !ChangesUnheard(fd))
            watch = inotify_add_watch(notices_, ("/proc/self/fd/" + std::to_string(fd)).c_str(),
                                      IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                          IN_ONLYDIR);
        while (dirent* e = readdir(h)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(std::move(n));
        }
        if (watch < 0) {
            closedir(h);
            return nullptr;
        }
        Folder& kept = folders_[key];
        kept = Folder{};
        for (const std::string& n : names) kept.names.emplace(Cp949AsciiLower(n), n);
        byWatch_[watch] = key;
        TakeNotices();
        auto it = folders_.find(key);  // a notice may have dropped it again
        if (it != folders_.end() && !Settle(fd, key, it->second)) {
            folders_.erase(it);
            it = folders_.end();
        }
        closedir(h);
        return it == folders_.end() ? nullptr : &it->second.names;
    }

    void TakeNotices() {
        alignas(inotify_event) char buf[16384];
        for (;;) {
            ssize_t n = read(notices_, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) {
                // A queue that cannot be read tells nothing more: no folder
                // is kept from now on.
                Forget();
                close(notices_);
                notices_ = -1;
            }
            if (n <= 0) return;  // none left
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
                Take(*ev);
            }
        }
    }

    void Take(const inotify_event& ev) {
        if (ev.mask & IN_Q_OVERFLOW) {
            // Notices were lost: every folder is read again when next asked.
            for (const auto& w : byWatch_) inotify_rm_watch(notices_, w.first);
            Forget();
            return;
        }
        auto w = byWatch_.find(ev.wd);
        if (w == byWatch_.end()) return;
        if (ev.mask & (IN_IGNORED | IN_DELETE_SELF)) {
            folders_.erase(w->second);
            byWatch_.erase(w);
            return;
        }
        auto f = folders_.find(w->second);
        if (f == folders_.end() || ev.len == 0) return;
        std::string n(ev.name);  // NUL-padded to its length
        Folder& folder = f->second;
        Entry entry{Cp949AsciiLower(n), n};
        if (ev.mask & (IN_CREATE | IN_MOVED_TO)) {
            folder.doubts.erase(n);
            folder.names.insert(std::move(entry));
        } else if (ev.mask & IN_DELETE) {
            folder.doubts.erase(n);
            folder.names.erase(entry);
        } else if ((ev.mask & IN_MOVED_FROM) && folder.names.count(entry)) {
            folder.doubts.insert(std::move(n));
        }
    }

    void Forget() {
        folders_.clear();
        byWatch_.clear();
    }

    std::mutex mutex_;
    pid_t owner_ = 0;  // the process that asked for notices_
    int notices_ = -1;
    std::map<Key, Folder> folders_;
    std::unordered_map<int, Key> byWatch_;
};

// The entry of dir whose name equals name ignoring ASCII case, or "".
std::string FindFolded(const std::string& dir, const std::string& name) {
    static FolderNames* folders = new FolderNames;  // lookups may run while the process ends
    return folders->Find(dir.empty() ? "." : dir, name);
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
