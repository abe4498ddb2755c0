// launcher.exe: brings the game directory up to date and starts the client.
#include "launcher/CLauncherApp.h"
#include "platform/Trace.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    theLauncherApp.SetArguments(std::move(args));
    theLauncherApp.InitInstance();
    const int code = theLauncherApp.ExitCode();
    plat::trace::Exit(code);
    return code;
}
