/*
 * Wraps the system calls for the process-wide working directory and the executable's path, turning
 * failure into false or an empty string.
 */
#include "platform/CurrentDirectory.h"

#include <unistd.h>

#include <climits>

namespace plat {

bool SetCurrentDirectory(std::string_view path) { return chdir(std::string(path).c_str()) == 0; }

std::string CurrentDirectory() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

std::string RunningExecutablePath() {
    char buf[PATH_MAX];
    // readlink writes no terminating zero, so the length comes from n.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace plat
