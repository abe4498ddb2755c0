/*
 * Runs real programs to check how plat starts processes and lists them. Two tests copy a system
 * binary into a scratch directory as pdrome.exe, so that the process list has a known file name to
 * find. A child starts, writes and ends in its own time, so the tests poll with short sleeps and a
 * bounded number of tries, then assert on the last state seen.
 */
#include "platform/Files.h"
#include "platform/Process.h"
#include "tests/fixtures/FileWrite.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

TEST(Process, StartedChildIsFoundByItsFileName) {
    fixtures::ScratchDir scratch("pdproc");
    const std::string& dir = scratch.path();
    std::string exe = dir + "/pdrome.exe";
    std::string bytes;
    ASSERT_TRUE(plat::ReadWholeFile("/bin/sleep", bytes));
    ASSERT_TRUE(plat::WriteFileAtomic(exe, bytes));
    ASSERT_EQ(chmod(exe.c_str(), 0755), 0);

    int pid = plat::StartProgram(exe, {"30"});
    ASSERT_GT(pid, 0);
    // Other tests may run a client at the same time, so look for this pid.
    auto listed = [pid] {
        for (auto& p : plat::ListProcesses())
            if (p.pid == pid) return p.name == "pdrome.exe";
        return false;
    };
    bool found = false;
    // Up to 200 tries 5 ms apart, about a second: a new child may not have reached its exec yet.
    for (int i = 0; i < 200 && !found; ++i) {
        found = listed();
        if (!found) usleep(5000);
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(plat::IsOtherProcessRunning("PDROME.EXE"));
    kill(pid, SIGKILL);
    for (int i = 0; i < 200 && listed(); ++i) usleep(5000);
    EXPECT_FALSE(listed());
}

TEST(Process, ArgumentsReachTheProgramUnchangedWithoutAShell) {
    fixtures::ScratchDir scratch("pdproc");
    const std::string& dir = scratch.path();
    std::string out = dir + "/out";
    // Quotes, blanks and $ would be changed by a shell.
    std::string arg = "TK a;$HOME 'x'";
    // After sh -c and the script, the next word is $0, so arg becomes $1 and out becomes $2.
    int pid = plat::StartProgram("/bin/sh", {"-c", "printf %s \"$1\" > \"$2\"", "sh", arg, out});
    ASSERT_GT(pid, 0);
    std::string got;
    // The shell creates the file empty before printf fills it, so reading goes on until the full
    // length is there.
    for (int i = 0; i < 400 && got.size() < arg.size(); ++i) {
        usleep(5000);
        plat::ReadWholeFile(out, got);
    }
    EXPECT_EQ(got, arg);
}

TEST(Process, AnEndedButUnreapedChildDoesNotCount) {
    fixtures::ScratchDir scratch("pdproc");
    const std::string& dir = scratch.path();
    std::string exe = dir + "/pdrome.exe";
    std::string bytes;
    ASSERT_TRUE(plat::ReadWholeFile("/bin/true", bytes));
    ASSERT_TRUE(plat::WriteFileAtomic(exe, bytes));
    ASSERT_EQ(chmod(exe.c_str(), 0755), 0);
    // A child of ours that is never waited for stays a zombie.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(exe.c_str(), "pdrome.exe", static_cast<char*>(nullptr));
        // Reached when exec fails; without it the child would run on through the tests as a second
        // copy.
        _exit(127);
    }
    std::string state;
    for (int i = 0; i < 400; ++i) {
        plat::ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", state);
        // The state letter follows the bracketed name in /proc stat, and Z is a zombie.
        if (state.find(") Z") != std::string::npos) break;
        usleep(5000);
    }
    ASSERT_NE(state.find(") Z"), std::string::npos);
    for (auto& p : plat::ListProcesses()) EXPECT_NE(p.pid, pid);
    int status;
    waitpid(pid, &status, 0);
}

TEST(Process, MissingProgramFails) {
    EXPECT_EQ(plat::StartProgram("/nonexistent/pdrome.exe", {}), -1);
}

}  // namespace
