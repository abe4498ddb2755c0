#pragma once
// Page 0: the picture the player sees while the client connects to the lobby
// server and logs in. No controls; the login answer moves the frame on.
#include "lobbyui/CBitmapDialog.h"

class CLoginScreen : public CBitmapDialog {
public:
    static constexpr unsigned kIdd = 142;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();

    explicit CLoginScreen(const LobbyContext& context);
    bool Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) override;
    void OnTick() override {}

    // The login road's first step (CTitleManager::ConnectAndLogin): opens the
    // lobby connection (a failure shows the closing box of
    // "PANEL_FOUND_NOT_LOBBY_SERVER"), sends the login request whatever came
    // of it (on a closed connection it is lost), and starts the login
    // time-out; the time-out's result.
    bool ConnectAndLogin();
};
