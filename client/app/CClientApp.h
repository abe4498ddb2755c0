#pragma once
// The client's application object and its composition root. It builds the
// client in its fixed order (single-run guard, launch parameters, server.ini,
// the client manager and its settings, the main frame with the lobby's
// dialogs, the devices, the lobby login), owns the client manager and the
// main frame, and hands each part what it uses:
//   - the main frame gets the client manager as its IFrameHost;
//   - the title manager's views get the stand-ins of the screens still
//     missing (CStandInViews), before the dialogs are made, so that each
//     screen that exists registers itself over its own stand-in;
//   - the lobby's dialog factory gets one LobbyContext of references;
//   - the client manager gets the race and friend factories, whose makers
//     it calls with itself, the owner of what they make.
// The program's main (programs/pdrome_main.cpp, the only place that links
// every subsystem) gives the three factories in one ClientFactories.
//
// The main loop's idle handler runs the client manager's tick; the exit
// deletes the client manager (which writes drome.ini and deletes the devices
// in their order), then the frame with its dialogs.
#include "client/services/FriendServices.h"
#include "client/services/LobbyContext.h"
#include "client/services/RaceServices.h"
#include "client/title/CStandInViews.h"
#include "platform/Types.h"

#include <memory>
#include <optional>

class CClientManager;
class CMainFrame;

struct ClientFactories {
    LobbyDialogFactory dialogs;
    RaceFactory race;
    FriendFactory friends;
};

class CClientApp {
public:
    explicit CClientApp(ClientFactories factories = {});
    ~CClientApp();
    CClientApp(const CClientApp&) = delete;
    CClientApp& operator=(const CClientApp&) = delete;

    // Start-up; false ends the program (ExitInstance still runs).
    bool InitInstance(const char* commandLine);
    // The main loop until the main window closes; returns its exit code.
    int Run();
    // One idle pass: one tick; always asks for more idle time. The main loop
    // also waits for events as long as the tick allows.
    bool OnIdle(long count);
    int ExitInstance();
    // Start-up failed in a way that lets the loop run on until its box is
    // answered (the lobby cannot be reached): the exit code still says so.
    bool StartFailed() const { return startFailed_; }

private:
    ClientFactories factories_;
    std::unique_ptr<CClientManager> manager_;
    std::unique_ptr<CMainFrame> frame_;
    std::optional<LobbyContext> lobby_;
    CStandInViews standIns_;
    bool startFailed_ = false;
};

// True when another process of the client's file name runs.
bool CheckSingleInstance();
// The whole program: argv joined into the command line, start-up, the loop,
// the exit. Returns the process's exit code: the main window's, or 1 when
// start-up failed (the reason also went to standard error).
int ClientMain(int argc, char** argv, ClientFactories factories);
