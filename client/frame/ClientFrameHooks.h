#pragma once
// The main frame's hooks over the running client (g_clientManager).
#include "client/frame/CMainFrame.h"

FrameHooks ClientFrameHooks();
