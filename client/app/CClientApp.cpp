#include "client/app/CClientApp.h"

#include "client/frame/CMainFrame.h"
#include "client/manager/CClientManager.h"
#include "client/settings/CLaunchParams.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KRenderer.h"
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

CClientApp::CClientApp(ClientFactories factories) : factories_(std::move(factories)) {}

CClientApp::~CClientApp() { ExitInstance(); }

bool CheckSingleInstance() { return plat::IsOtherProcessRunning("pdrome.exe"); }

bool CClientApp::InitInstance(const char* commandLine) {
    if (CheckSingleInstance()) {
        plat::ShowFailureBox("Plinkerdrome", "Plinkerdrome is already running on your computer.");
        return false;
    }

    CLaunchParams params;
    std::string webShopAddress = plat::kDefaultWebShopUrl;
    {
        // The portal's and the web shop's addresses are settings; the
        // defaults stand when server.ini names none (its other values are
        // checked below).
        plat::ServerSettings server;
        std::string ignored;
        if (plat::LoadServerIni(server, ignored)) params.SetPortalUrl(server.portalUrl);
        webShopAddress = server.webShopUrl;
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

    manager_ = std::make_unique<CClientManager>(factories_.race, factories_.friends);
    CClientManager& m = *manager_;
    frame_ = std::make_unique<CMainFrame>(m);
    m.AttachFrame(frame_.get(), frame_.get());
    m.InitSettings();
    m.webShopAddress = webShopAddress;

    // The window "Plinkerdrome" with its pages and popups; the renderer
    // later draws the race into the same display; a display that cannot
    // open fails the renderer's creation with its own box.
    // A display mode the frame cannot be drawn in is refused before a
    // window opens on it.
    if (!KRenderer::ModeServed()) return false;
    CMainFrame::OpenDisplay(m.settings.windowed != 0);
    standIns_.Fill(m.title->Views());
    lobby_.emplace(LobbyContext{*frame_, *m.title, *m.network, *m.sound, *m.strings, *m.resources, *m.info,
                                m.settings, m});
    frame_->CreateFrame(factories_.dialogs, *lobby_);
    // Where the window opened (a 640 x 480 client area centred on the
    // desktop when the display tells nothing); its moves come through the
    // frame's OnMove.
    plat::Rect place = plat::GetDisplay().WindowRect();
    if (place.IsEmpty()) {
        const plat::Size desk = plat::GetDisplay().DesktopSize();
        place = plat::Rect::FromSize((desk.cx - 640) / 2, (desk.cy - 480) / 2, 640, 480);
    }
    m.WindowMoved(place);

    if (!m.CreateDevices()) return false;

    m.title->SetLaunchValues(params.GetLobbyHost(), params.GetLobbyPort(), params.GetTicket());
    m.SetActive(1);
    // The login page's operation: connect, send the login, start the time-out.
    m.title->ConnectAndLogin();
    if (m.title->LobbyUnreachable()) {
        // Its box's OK ends the program: the terminal and the exit code say
        // why too.
        plat::WriteFailure("Plinkerdrome", m.strings->GetString("PANEL_FOUND_NOT_LOBBY_SERVER"));
        startFailed_ = true;
    }
    return true;
}

bool CClientApp::OnIdle(long) {
    if (manager_) manager_->Tick();
    return true;
}

int CClientApp::Run() {
    // Between steps with nothing to draw the loop sleeps until the next step
    // or event instead of spinning a core.
    return plat::MainLoop().Run([this]() -> std::uint32_t { return manager_ ? manager_->Tick() : 0; });
}

int CClientApp::ExitInstance() {
    manager_.reset();
    frame_.reset();
    lobby_.reset();
    plat::ui::TheScreen().Detach();
    return 0;
}

int ClientMain(int argc, char** argv, ClientFactories factories) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    plat::MainLoop().BindToCurrentThread();
    int code = 1;
    {
        CClientApp app(std::move(factories));
        if (app.InitInstance(line.c_str())) code = app.Run();
        app.ExitInstance();
        if (app.StartFailed() && code == 0) code = 1;
    }
    plat::trace::Exit(code);
    return code;
}
