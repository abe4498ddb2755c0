#include "platform/Process.h"

#include "platform/Cp949.h"
#include "platform/Env.h"
#include "platform/MessageBox.h"
#include "platform/Thread.h"
#include "platform/Trace.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

extern char** environ;

namespace plat {
namespace {

std::string BaseName(const std::string& p) {
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string ReadSmall(const std::string& path) {
    std::string out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[4096];
    std::size_t n = std::fread(buf, 1, sizeof buf, f);
    out.assign(buf, n);
    std::fclose(f);
    return out;
}

// A process that has ended but is not yet reaped still has an entry; it no
// longer runs, so it must not count (the platform's snapshots left it out).
bool IsDefunct(const std::string& base) {
    std::string stat = ReadSmall(base + "/stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return true;
    char state = stat[close + 2];
    return state == 'Z' || state == 'X';
}

std::string ProcessName(int pid) {
    std::string base = "/proc/" + std::to_string(pid);
    if (IsDefunct(base)) return {};
    char buf[PATH_MAX];
    ssize_t n = readlink((base + "/exe").c_str(), buf, sizeof buf - 1);
    if (n > 0) {
        std::string exe(buf, static_cast<std::size_t>(n));
        // A replaced executable reads as "name (deleted)".
        const char* suffix = " (deleted)";
        if (exe.size() > std::strlen(suffix) && exe.compare(exe.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
            exe.resize(exe.size() - std::strlen(suffix));
        return BaseName(exe);
    }
    std::string cmd = ReadSmall(base + "/cmdline");
    if (!cmd.empty()) return BaseName(std::string(cmd.c_str()));
    std::string comm = ReadSmall(base + "/comm");
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    return comm;
}

}  // namespace

int CurrentProcessId() { return static_cast<int>(getpid()); }

std::vector<ProcessEntry> ListProcesses() {
    std::vector<ProcessEntry> list;
    DIR* d = opendir("/proc");
    if (!d) return list;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (!end || *end != '\0' || pid <= 0) continue;
        std::string name = ProcessName(static_cast<int>(pid));
        if (!name.empty()) list.push_back({static_cast<int>(pid), std::move(name)});
    }
    closedir(d);
    return list;
}

bool IsOtherProcessRunning(std::string_view fileName) {
    std::string wanted = Cp949AsciiLower(fileName);
    int self = CurrentProcessId();
    for (auto& p : ListProcesses()) {
        if (p.pid == self) continue;
        if (Cp949AsciiLower(p.name).find(wanted) != std::string::npos) return true;
    }
    return false;
}

namespace {

// The started program, or -1 with errno's reason in *error.
pid_t Spawn(const std::string& path, const std::vector<std::string>& args, const std::string& cwd, int* error) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    *error = rc;
    return rc == 0 ? pid : -1;
}

// The started program outlives our interest in it; it is reaped when it
// ends so that it never lingers as a zombie, and its exit status is handed
// to ended (on the reaping thread) where one is given.
void Reap(pid_t pid, std::function<void(int)> ended = {}) {
    StartThread([pid, ended = std::move(ended)] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        if (ended) ended(status);
    }).detach();
}

}  // namespace

int StartProgram(const std::string& path, const std::vector<std::string>& args, const std::string& cwd) {
    int error = 0;
    const pid_t pid = Spawn(path, args, cwd, &error);
    if (pid < 0) return -1;
    Reap(pid);
    return static_cast<int>(pid);
}

bool OpenAddress(const std::string& address) {
    if (address.empty()) return false;
    trace::Event("open", {address});
    // A headless run has no desktop to show the page on.
    if (env::Headless()) return true;
    // The player waits for a page that does not come: the terminal says why,
    // and where to go by hand. The line is written on the reaping thread;
    // it touches nothing of the main thread's.
    const std::string cannot = "no browser could be started for " + address;
    int error = 0;
    const pid_t pid = Spawn("/usr/bin/xdg-open", {address}, {}, &error);
    if (pid < 0) {
        WriteFailure("", cannot + " (xdg-open: " + std::strerror(error) + ")");
        return false;
    }
    Reap(pid, [cannot](int status) {
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        WriteFailure("", cannot + " (xdg-open ended with " +
                             (WIFEXITED(status) ? "code " + std::to_string(WEXITSTATUS(status))
                                                : "signal " + std::to_string(WTERMSIG(status))) +
                             ")");
    });
    return true;
}

}  // namespace plat
