#pragma once
// Asks the password of the room the lobby is about to join. OK (or Enter)
// sends the join with the first 8 bytes typed; Cancel (or Esc) sends
// nothing. The edit shows a mask character for each character typed and is
// emptied whenever the popup shows or hides.
#include "lobbyui/CPopupDialog.h"
#include "lobbyui/LobbyPopupViews.h"
#include "lobbyui/controls/CHoverButton.h"
#include "platform/ui/Edit.h"

class CRoomPasswordPopup : public CPopupDialog, public IRoomPasswordPopup {
public:
    static constexpr unsigned kIdd = 174;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    enum ControlId : int { kOk = 1, kCancel = 2, kPassword = 1004 };
    static constexpr std::size_t kPasswordBytes = 8;

    explicit CRoomPasswordPopup(const LobbyContext& context);

    void SetRoom(int room) override { m_nRoom = room; }
    int Room() const { return m_nRoom; }
    plat::ui::Edit& PasswordEdit() { return m_editPassword; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool PreTranslateMessage(plat::ui::Message& msg) override;
    void OnShowWindow(bool show) override;
    void OnOK() override;
    void OnCancel() override;

private:
    CHoverButton m_btnOk, m_btnCancel;
    plat::ui::Edit m_editPassword;
    int m_nRoom = -1;
};
