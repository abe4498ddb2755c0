#pragma once
// Tells the inviter that the invited player refused, with the reply. OK
// empties it; Esc only closes it.
#include "client/title/LobbyViews.h"
#include "lobbyui/CPopupDialog.h"
#include "lobbyui/controls/CHoverButton.h"

#include <string>

class CInviteRefusedPopup : public CPopupDialog, public IInviteRefusedView {
public:
    static constexpr unsigned kIdd = 207;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();

    explicit CInviteRefusedPopup(const LobbyContext& context);

    void SetNames(const char* name, const char* text);
    const std::string& Name() const { return m_strName; }
    const std::string& Reply() const { return m_strReply; }

    // IInviteRefusedView.
    bool Shown() override { return m_bShown != 0; }
    void Show(const char* name, const char* message) override;

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnPaint(plat::ui::PaintDC& dc) override;
    void OnOK() override;

private:
    CHoverButton m_btnOk;
    std::string m_strName;
    std::string m_strReply;
};
