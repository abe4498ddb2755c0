#pragma once
// The launcher program: the single-run guard, the self-update through the
// temporary copy "temp\kidupdate.exe", and the window run by the copy.
//
// Run as "launcher.exe" it changes to its own directory, copies itself to
// the temporary copy keeping the file times, starts the copy with its own
// arguments and ends, so that the patch may replace launcher.exe, which a
// running program's file cannot be. Under any other name it runs the window
// (CLauncherDlg). The guard refuses while a copy runs (one restarted by a
// self-update, marked by "indicator", gives the ending copy 10 s). A
// failure shows its "Launcher" box, on standard error too, and ends with
// exit code 1.
#include "platform/KeyFilter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CLauncherDlg;
class ILauncherView;

class CLauncherApp {
public:
    using Starter = std::function<int(const std::string& path, const std::vector<std::string>& args)>;
    using ViewFactory = std::function<std::unique_ptr<ILauncherView>()>;

    // The whole run; always false, as the framework's message loop never runs.
    bool InitInstance();
    bool PreTranslateMessage(const plat::KeyMessage& m);
    static bool IsUpdateRunning();
    // The process's exit code: 1 when the run ended on a failure (its box
    // text also went to standard error), else 0.
    int ExitCode() const { return exitCode_; }

    // The arguments after the program name, handed on unchanged.
    void SetArguments(std::vector<std::string> args) { args_ = std::move(args); }
    // The running file's full path (tests give one; else /proc/self/exe).
    void SetExecutablePath(std::string path) { exePath_ = std::move(path); }
    void SetStarter(Starter s) { starter_ = std::move(s); }
    void SetViewFactory(ViewFactory f) { viewFactory_ = std::move(f); }
    CLauncherDlg* MainWindow() const { return mainWindow_; }

private:
    // Runs op until it succeeds, once a second; false after 10 s of failures.
    static bool Retry(const std::function<bool()>& op);
    void Fail(const char* text);
    std::string ExecutablePath() const;

    std::vector<std::string> args_;
    std::string exePath_;
    Starter starter_;
    ViewFactory viewFactory_;
    CLauncherDlg* mainWindow_ = nullptr;
    int exitCode_ = 0;
};

extern CLauncherApp theLauncherApp;

// The view the environment asks for: the null one when headless, else the
// window on the display.
std::unique_ptr<ILauncherView> CreateLauncherView();
