#pragma once
// The client's application object: the order in which the client comes up
// (single-run guard, launch parameters, the client manager and its settings,
// the main frame, the devices, the lobby login), the main loop (the idle
// handler runs the client manager's tick) and the exit (the client manager is
// deleted, which writes drome.ini and deletes the devices in their order).
#include "platform/Types.h"

#include <memory>
#include <string>

class CMainFrame;

class CClientApp {
public:
    CClientApp();
    ~CClientApp();

    // Start-up; false ends the program (ExitInstance still runs).
    bool InitInstance(const char* commandLine);
    // The main loop until the main window closes; returns its exit code.
    int Run();
    // One idle pass: one tick; always asks for more idle time.
    bool OnIdle(long count);
    int ExitInstance();

    // A start-up failure that lets the loop run on until its box is answered
    // (the lobby cannot be reached): the exit code still says failure.
    void SetStartFailed() { startFailed_ = true; }
    bool StartFailed() const { return startFailed_; }

    u32 AnimationFrame() const { return animationFrame_; }
    void AdvanceAnimationFrame() { animationFrame_ = (animationFrame_ + 1) % 32; }

private:
    u32 animationFrame_ = 0;
    bool startFailed_ = false;
    std::unique_ptr<CMainFrame> frame_;
};

extern CClientApp* g_clientApp;

// True when another process of the client's file name runs.
bool CheckSingleInstance();
// Connects to the lobby from the launch values the title manager keeps; a
// failure also goes to standard error and makes the exit code 1.
bool ConnectLobbyAtStartup();
// Connects to the lobby from the launch values the title manager keeps,
// sends LoginRequest and starts the login time-out (the login page's one
// operation).
bool ConnectAndLogin();
// The whole program: argv joined into the command line, start-up, the loop,
// the exit. Returns the process's exit code: the main window's, or 1 when
// start-up failed (the reason also went to standard error).
int ClientMain(int argc, char** argv);
