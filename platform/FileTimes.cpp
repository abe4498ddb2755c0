/*
 * Reads, sets and formats file times, and copies or opens files, through POSIX calls on paths that
 * first go through ResolvePath. Failure comes back as a plain result (false, a null pointer, an
 * empty string or an info with exists unset), not as an exception of its own.
 */
#include "platform/FileTimes.h"

#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace plat {

FileInfo LookUpFile(std::string_view path) {
    FileInfo info;
    struct stat st;
    std::string p = ResolvePath(path);
    // Directories and devices count as absent; a symbolic link is followed to its target.
    if (p.empty() || stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return info;
    info.exists = true;
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.lastWrite.seconds = st.st_mtim.tv_sec;
    info.lastWrite.nanoseconds = st.st_mtim.tv_nsec;
    info.mode = st.st_mode & 07777;
    return info;
}

bool GetLastWriteTime(std::string_view path, FileTime& out) {
    FileInfo info = LookUpFile(path);
    if (!info.exists) return false;
    out = info.lastWrite;
    return true;
}

bool SetFileTimes(std::string_view path, const FileTime& t) {
    timespec ts[2];
    ts[0].tv_sec = static_cast<time_t>(t.seconds);
    ts[0].tv_nsec = static_cast<long>(t.nanoseconds);
    // Access and modification time both get the same value.
    ts[1] = ts[0];
    return utimensat(AT_FDCWD, ResolvePath(path).c_str(), ts, 0) == 0;
}

bool LocalTimeToFileTime(int year, int month, int day, int hour, int minute, int second, FileTime& out) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Lets mktime work out whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    errno = 0;
    std::time_t t = std::mktime(&tm);
    // -1 is also the valid time one second before the epoch, so errno, cleared beforehand, tells
    // the two apart.
    if (t == static_cast<std::time_t>(-1) && errno != 0) return false;
    out.seconds = t;
    out.nanoseconds = 0;
    return true;
}

std::string FormatLocalStamp(const FileTime& t) {
    std::time_t s = static_cast<std::time_t>(t.seconds);
    std::tm tm{};
    if (!localtime_r(&s, &tm)) return {};
    char buf[64];
    // 9 March 2004, 07:05:02 gives "20040309070502"; the zero padding makes four-digit years sort
    // by time as text.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

namespace {

bool CopyBytes(int in, int out) {
    char buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        // write may take fewer bytes than asked, so the rest is offered again from off.
        for (ssize_t off = 0; off < n;) {
            ssize_t w = write(out, buf + off, static_cast<std::size_t>(n - off));
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            off += w;
        }
    }
}

}  // namespace

bool CopyFileKeepTimes(std::string_view from, std::string_view to, bool failIfExists) {
    std::string src = ResolvePath(from);
    std::string dst = ResolvePath(to);
    int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return false;
    }
    unsigned mode = st.st_mode & 07777;
    // When replacing, the copy is built beside the destination and renamed over it at the end, so
    // a failed copy leaves the old file whole. Otherwise O_EXCL makes the existence check and the
    // creation one step.
    std::string target = failIfExists ? dst : dst + ".copy";
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    int out = open(target.c_str(), flags, 0600);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = CopyBytes(in, out);
    // Each call stands before "&& ok" so that it runs even after an earlier failure; close above
    // all must not be skipped.
    ok = fchmod(out, mode) == 0 && ok;
    // Set after the last write, which would otherwise move the modification time to now.
    timespec ts[2] = {st.st_atim, st.st_mtim};
    ok = futimens(out, ts) == 0 && ok;
    ok = close(out) == 0 && ok;
    close(in);
    if (ok && !failIfExists) ok = std::rename(target.c_str(), dst.c_str()) == 0;
    if (!ok) unlink(target.c_str());
    return ok;
}

bool ClearReadOnly(std::string_view path) {
    std::string p = ResolvePath(path);
    struct stat st;
    if (stat(p.c_str(), &st) != 0) return false;
    if (st.st_mode & S_IWUSR) return true;
    // Adds write permission for the owner alone: 0444 becomes 0644.
    return chmod(p.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool SetExecutable(std::string_view path) {
    return chmod(ResolvePath(path).c_str(), 0755) == 0;
}

std::FILE* OpenKeepingContents(std::string_view path) {
    // No fopen mode does this: "r+b" fails on a missing file and "w+b" empties an existing one.
    int fd = open(ResolvePath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    std::FILE* f = fdopen(fd, "r+b");
    if (!f) close(fd);
    return f;
}

bool TruncateOpenFile(std::FILE* f, std::uint64_t size) {
    // Bytes still buffered would otherwise be written after the cut and could lengthen the file
    // again.
    if (!f || std::fflush(f) != 0) return false;
    return ftruncate(fileno(f), static_cast<off_t>(size)) == 0;
}

}  // namespace plat
