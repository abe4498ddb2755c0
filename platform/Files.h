#pragma once
// Files and paths.
//
// Contract:
//  - The game directory is the directory of the running executable (tests may
//    set another one).
//  - Paths written with backslashes map to '/'.
//  - ResolvePath: each component that does not exist as written is matched,
//    in its directory, ignoring the case of ASCII letters (bytes of CP949
//    double-byte characters are compared exactly). When several entries match,
//    the first in byte order wins. Components that match nothing are kept as
//    written, so a path to a file about to be created resolves to its
//    existing directories plus the new name. The names of a folder it had to
//    search are kept for the session and kept current by the kernel's change
//    notices: a lookup sees every change made before it began, by this
//    program or another process, as a fresh listing of the folder would
//    (folders whose changes the kernel cannot tell of are listed each time).
//  - ReadTextFile reads in text mode, as the game's data files are written
//    for: CR LF becomes LF and the first 0x1A (the DOS end-of-file mark)
//    ends the text.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

const std::string& GameDirectory();
void SetGameDirectory(std::string dir);

std::string ToSlashes(std::string_view path);
// Joins with a '/' unless one side already has it.
std::string JoinPath(std::string_view a, std::string_view b);
std::string ResolvePath(std::string_view path);

// fopen over the resolved path. Modes are the C ones ("rb", "wb", ...).
std::FILE* OpenFile(std::string_view path, const char* mode);
bool ReadWholeFile(std::string_view path, std::vector<unsigned char>& out);
bool ReadWholeFile(std::string_view path, std::string& out);
bool ReadTextFile(std::string_view path, std::string& out);
std::string TextModeFilter(std::string_view raw);
// Writes through a temporary file in the same directory, then renames it over
// the target, so a crash never leaves half a file.
bool WriteFileAtomic(std::string_view path, std::string_view bytes);

bool FileExists(std::string_view path);
bool IsDirectory(std::string_view path);
// Creates one directory; true when it exists afterwards.
bool MakeDirectory(std::string_view path);
// Creates every missing directory of a path.
bool MakeDirectories(std::string_view path);
bool RemoveFile(std::string_view path);
// Names in a directory (not "." or ".."), sorted bytewise.
std::vector<std::string> ListDirectory(std::string_view dir);
// Size in bytes, or -1.
long long FileSize(std::string_view path);
// Whether the last open on this thread failed because a running program
// holds the file (its own executable, while it runs).
bool LastOpenFoundFileBusy();

}  // namespace plat
