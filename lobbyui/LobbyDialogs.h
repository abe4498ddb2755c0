#pragma once
// The lobby interface's dialogs as the main frame creates them: installs the
// factory that gives the frame each page and popup that exists so far, and
// lets message boxes answer themselves from the script in headless runs.
#include "client/frame/CMainFrame.h"

void InstallLobbyDialogs();
// The factory itself (tests create frames with it).
std::unique_ptr<CFrameDialog> MakeLobbyDialog(FrameSlot kind, int index);
