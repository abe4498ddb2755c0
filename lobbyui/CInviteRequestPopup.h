#pragma once
// The invite-request popup: the invitation of one user from the invite list,
// with an editable text that starts again from PD_INVITE_MSG at every
// showing. Invite (or Enter) sends the first 39 bytes and closes; Cancel (or
// Esc) closes without sending.
#include "lobbyui/CPopupDialog.h"
#include "lobbyui/controls/CHoverButton.h"
#include "platform/ui/Edit.h"

class CInviteRequestPopup : public CPopupDialog {
public:
    static constexpr unsigned kIdd = 172;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    enum ControlId : int { kInvite = 1, kCancel = 2, kMessage = 1004 };
    static constexpr std::size_t kTextLimit = 40;
    static constexpr std::size_t kSentBytes = 39;

    explicit CInviteRequestPopup(const LobbyContext& context);

    void SetTarget(const char* name);
    const char* Target() const { return m_szTarget; }
    plat::ui::Edit& MessageEdit() { return m_editMessage; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnPaint(plat::ui::PaintDC& dc) override;
    bool PreTranslateMessage(plat::ui::Message& msg) override;
    void OnShowWindow(bool show) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void Reset();

    CHoverButton m_btnInvite, m_btnCancel;
    plat::ui::Edit m_editMessage;
    char m_szTarget[21] = {};
};
