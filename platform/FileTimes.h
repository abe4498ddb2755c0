#pragma once
// File times, modes and copies.
//
// Contract:
//  - A FileTime is a last-write time with nanoseconds; two times are equal
//    only when every bit is.
//  - Local calendar times convert as the C library's mktime does with the
//    daylight-saving flag left to it (tm_isdst -1).
//  - SetFileTimes sets the last-access and last-write times (Linux keeps no
//    creation time).
//  - CopyFileKeepTimes copies the bytes, the permission bits and the
//    last-write time. With failIfExists the target must not exist; otherwise
//    the copy is written beside the target and renamed over it, so a running
//    program's file is replaced rather than truncated.
//  - Paths go through ResolvePath (backslashes, case-insensitive components).
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace plat {

struct FileTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    bool operator==(const FileTime&) const = default;
};

struct FileInfo {
    bool exists = false;
    std::uint64_t size = 0;
    FileTime lastWrite;
    unsigned mode = 0;
};

// Lookup of a regular file (no wildcards); exists false when there is none.
FileInfo LookUpFile(std::string_view path);
bool GetLastWriteTime(std::string_view path, FileTime& out);
bool SetFileTimes(std::string_view path, const FileTime& t);
// A local calendar time (month 1..12) as a file time; false when the C
// library cannot represent it.
bool LocalTimeToFileTime(int year, int month, int day, int hour, int minute, int second, FileTime& out);
// The local calendar time of t formatted "%04d%02d%02d%02d%02d%02d".
std::string FormatLocalStamp(const FileTime& t);
bool CopyFileKeepTimes(std::string_view from, std::string_view to, bool failIfExists);
// Adds the owner's write permission (the read-only attribute cleared); true
// when the file is writable by its owner afterwards.
bool ClearReadOnly(std::string_view path);
// Gives a downloaded program the execute bits (mode 0755 for the owner's use).
bool SetExecutable(std::string_view path);
// Opens a file for writing at its start, keeping its contents (created when
// missing; others may read it). Null on failure.
std::FILE* OpenKeepingContents(std::string_view path);
// Cuts an open file to size bytes (buffered output is flushed first).
bool TruncateOpenFile(std::FILE* f, std::uint64_t size);

}  // namespace plat
