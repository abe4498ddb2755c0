#pragma once
// Processes.
//
// Contract:
//  - ListProcesses names each running process by the file name of its
//    executable (/proc/<pid>/exe), falling back to argv[0] and then to comm.
//  - IsOtherProcessRunning answers whether a process other than this one has
//    a lower-cased file name containing the given name; false when the process
//    table cannot be read.
//  - StartProgram starts a program with argv and no shell, detached from this
//    process (its own session, reaped in the background), with no descriptor
//    inherited but standard input, output and error. The working directory is
//    kept unless one is given. Returns the pid, or -1.
//  - OpenAddress opens an address in the desktop's browser through xdg-open,
//    the address being one argument, and writes an "open" trace event with
//    it; a headless run only writes the event. When no browser can be
//    started (xdg-open missing, or ending with an error: no browser found),
//    a line on standard error says so and names the address. Callers check
//    the address (ServerIni.h, IsWebAddress).
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct ProcessEntry {
    int pid;
    std::string name;
};

std::vector<ProcessEntry> ListProcesses();
bool IsOtherProcessRunning(std::string_view fileName);
int StartProgram(const std::string& path, const std::vector<std::string>& args, const std::string& cwd = {});
bool OpenAddress(const std::string& address);
// This process's own pid.
int CurrentProcessId();

}  // namespace plat
