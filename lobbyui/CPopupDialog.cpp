/*
 * Gives the lobby's small popups their shared creation, showing, edit colours, focus handling and
 * text copying, and lets them read the own player's channel and room.
 */
#include "lobbyui/CPopupDialog.h"

#include "client/title/CTitleManager.h"
#include "platform/Cp949.h"
#include "platform/ui/Edit.h"

#include <cstring>

bool CPopupDialog::Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) {
    // Set first, so the base class has the background when it creates the dialog.
    SetBackgroundPath(TitlePath(background_));
    return CBitmapDialog::Create(idd, parent, cx, cy, nCmdShow);
}

void CPopupDialog::ShowCentred() {
    CenterWindow();
    ShowWindow(true);
}

std::string CPopupDialog::EditText(const plat::ui::Edit& edit, std::size_t maxBytes) {
    return edit.GetWindowText(maxBytes + 1);
}

void CPopupDialog::CopyField(char* to, std::size_t size, const char* from) {
    // size must be at least 1, since size - 1 would wrap at 0. With size 5, one single-byte and
    // two double-byte characters need 5 bytes; the limit of 4 falls inside the last one, so 3
    // bytes are copied.
    const std::string cut = plat::Cp949Cut(from ? from : "", size - 1);
    std::memset(to, 0, size);
    std::memcpy(to, cut.data(), cut.size());
}

bool CPopupDialog::OnCtlColor(plat::ui::PaintDC& dc, plat::ui::Window& control, plat::ui::CtlType type,
                              plat::ui::CtlColors& colors) {
    if (type == plat::ui::CtlType::Edit) {
        colors.text = kWhite;
        colors.back = kEditBack;
        return true;
    }
    return CBitmapDialog::OnCtlColor(dc, control, type, colors);
}

void CPopupDialog::OnSetFocus(plat::ui::Window* old) {
    CBitmapDialog::OnSetFocus(old);
    // The check keeps the popup from handing the focus to itself.
    if (plat::ui::Window* first = ActivationFocus(); first != this) first->SetFocus();
}

u8 CPopupDialog::OwnChannel() const {
    const PlayerInfo* own = Context().title.ownInfo;
    return own ? own->channel : 0;
}

u16 CPopupDialog::OwnRoom() const {
    const PlayerInfo* own = Context().title.ownInfo;
    return own ? own->room : 0xFFFF;
}
