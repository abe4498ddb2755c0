// A process that has ended but is not yet reaped is not running: the
// single-run guards must not mistake it for another instance.
#include "platform/Files.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

TEST(ProcessZombie, AnEndedUnreapedProcessIsNotRunning) {
    char tmpl[] = "/tmp/pdzombie.XXXXXX";
    std::string dir = mkdtemp(tmpl);
    const std::string prog = dir + "/zombiecheck.exe";
    {
        std::ifstream in("/bin/true", std::ios::binary);
        std::ofstream out(prog, std::ios::binary);
        out << in.rdbuf();
    }
    ASSERT_EQ(chmod(prog.c_str(), 0755), 0);
    char* argv[] = {const_cast<char*>(prog.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv, environ), 0);
    // Wait until it has ended, without reaping it.
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(plat::IsOtherProcessRunning("zombiecheck.exe"));
    for (const auto& p : plat::ListProcesses()) EXPECT_NE(p.pid, pid);
    int status = 0;
    waitpid(pid, &status, 0);
    plat::RemoveFile(prog);
    rmdir(dir.c_str());
}
