/*
 * Backs a 640 x 480 page that has a background picture and no controls: Create sets the picture's
 * path before the base class makes the window, and ConnectAndLogin passes the title manager's
 * result straight back.
 */
#include "lobbyui/CLoginScreen.h"

#include "client/title/CTitleManager.h"

namespace {
const plat::ui::DialogTemplate kTemplate{true, {640, 480}, 0, {}, plat::ui::kUnitsSansSerif8, true, false};
const DialogLayout kLayout{"bg_login.bmp", &kTemplate, {}, {}};
}  // namespace

const DialogLayout& CLoginScreen::Layout() { return kLayout; }

CLoginScreen::CLoginScreen(const LobbyContext& context) : CBitmapDialog(context, &kTemplate, kIdd) {}

bool CLoginScreen::Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) {
    SetBackgroundPath(TitlePath(kLayout.background));
    return CBitmapDialog::Create(idd, parent, cx, cy, nCmdShow);
}

bool CLoginScreen::ConnectAndLogin() { return Context().title.ConnectAndLogin(); }
