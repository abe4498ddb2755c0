#include "client/app/CClientApp.h"

#include "client/frame/CMainFrame.h"
#include "client/frame/ClientFrameHooks.h"
#include "client/manager/CClientManager.h"
#include "client/net/CNetworkDevice.h"
#include "client/settings/CLaunchParams.h"
#include "client/title/CTitleManager.h"
#include "engine/network/PacketKeyTable.h"
#include "engine/text/KStringTable.h"
#include "platform/Display.h"
#include "platform/EventLoop.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/ServerIni.h"
#include "platform/Trace.h"
#include "platform/ui/Screen.h"

#include <string>

CClientApp* g_clientApp = nullptr;

CClientApp::CClientApp() { g_clientApp = this; }

CClientApp::~CClientApp() {
    ExitInstance();
    if (g_clientApp == this) g_clientApp = nullptr;
}

bool CheckSingleInstance() { return plat::IsOtherProcessRunning("pdrome.exe"); }

bool ConnectLobbyAtStartup() {
    CClientManager* m = g_clientManager;
    if (!m || !m->network || !m->title) return false;
    if (m->network->ConnectLobby(m->title->LobbyHost(), m->title->LobbyPort())) return true;
    // The box the caller shows ends the program: the terminal and the exit
    // code say why too.
    plat::WriteFailure("Plinkerdrome", m->strings ? m->strings->GetString("PANEL_FOUND_NOT_LOBBY_SERVER") : "");
    if (g_clientApp) g_clientApp->SetStartFailed();
    return false;
}

bool ConnectAndLogin() {
    CClientManager* m = g_clientManager;
    if (!m || !m->network || !m->title) return false;
    if (!ConnectLobbyAtStartup() && m->frame && !m->frame->IsMessageBoxShown()) {
        m->frame->ShowMessageBox(m->strings ? m->strings->GetString("PANEL_FOUND_NOT_LOBBY_SERVER") : "",
                                 IMainFrame::kBoxCloses);
    }
    // Sent whatever the connection did: on a closed one it is lost quietly.
    m->network->SendLoginRequest(m->title->LoginTicket(), m->settings.whisperRefusal, m->settings.inviteRefusal, 0);
    return m->frame ? m->frame->StartLoginTimeout() : false;
}

bool CClientApp::InitInstance(const char* commandLine) {
    if (CheckSingleInstance()) {
        plat::ShowFailureBox("Plinkerdrome", "Plinkerdrome is already running on your computer.");
        return false;
    }

    CLaunchParams params;
    {
        // The portal's address is a setting; the default stands when
        // server.ini names none (its other values are checked below).
        plat::ServerSettings server;
        std::string ignored;
        if (plat::LoadServerIni(server, ignored)) params.SetPortalUrl(server.portalUrl);
    }
    if (!params.Parse(commandLine)) {
        plat::WriteFailure("Plinkerdrome", "no launch parameters: the one argument is TICKET,host,port");
        return false;
    }

    // The frame scrambling table and the invitation pass, shared with the
    // servers: without them no request can be understood.
    std::string error;
    if (!LoadWireSettings(error)) {
        plat::ShowFailureBox("Plinkerdrome", error);
        return false;
    }

    g_clientManager = new CClientManager();
    g_clientManager->InitSettings();

    CClientManager* m = g_clientManager;
    // The window "Plinkerdrome" with its pages and popups; the renderer
    // later draws the race into the same display; a display that cannot
    // open fails the renderer's creation with its own box.
    CMainFrame::OpenDisplay(m->settings.windowed != 0);
    frame_ = std::make_unique<CMainFrame>(ClientFrameHooks());
    frame_->CreateFrame();
    m->frame = frame_.get();
    m->window = frame_.get();
    // A 640 x 480 client area centred on the desktop; the window has no
    // sizing frame here, so the window and client rectangles coincide.
    const plat::Size desk = plat::GetDisplay().DesktopSize();
    const int left = (desk.cx - 640) / 2, top = (desk.cy - 480) / 2;
    m->windowRect = plat::Rect::FromSize(left, top, 640, 480);
    m->clientRect = plat::Rect::FromSize(0, 0, 640, 480);
    m->clientScreenRect = m->windowRect;

    if (!m->CreateDevices()) return false;

    m->title->SetLaunchValues(params.GetLobbyHost(), params.GetLobbyPort(), params.GetTicket());
    m->SetActive(1);
    // The login page's operation; without one, the same steps from here.
    if (!frame_->GetPage(CMainFrame::kLogin)) ConnectAndLogin();
    else frame_->ConnectAndLogin();
    return true;
}

bool CClientApp::OnIdle(long) {
    if (g_clientManager) g_clientManager->Tick();
    return true;
}

int CClientApp::Run() {
    return plat::MainLoop().Run([this]() -> std::uint32_t {
        OnIdle(0);
        return 0;
    });
}

int CClientApp::ExitInstance() {
    if (g_clientManager) {
        delete g_clientManager;
        g_clientManager = nullptr;
    }
    frame_.reset();
    plat::ui::TheScreen().Detach();
    return 0;
}

int ClientMain(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    plat::MainLoop().BindToCurrentThread();
    int code = 1;
    {
        CClientApp app;
        if (app.InitInstance(line.c_str())) code = app.Run();
        app.ExitInstance();
        if (app.StartFailed() && code == 0) code = 1;
    }
    plat::trace::Exit(code);
    return code;
}
