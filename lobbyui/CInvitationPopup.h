#pragma once
// The invitation another player sent: room number, inviter and text. Accept
// (or Enter) joins the room unless the own copy of the room table shows it
// gone, playing or full (then a notice, and nothing is sent); a room with a
// password is joined with the invitation pass of server.ini. Refuse (or Esc)
// answers the inviter with the typed reply.
#include "client/title/LobbyViews.h"
#include "lobbyui/CPopupDialog.h"
#include "lobbyui/controls/CHoverButton.h"
#include "platform/ui/Edit.h"

#include <string>

class CInvitationPopup : public CPopupDialog, public IInvitationView {
public:
    static constexpr unsigned kIdd = 170;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    enum ControlId : int { kAccept = 1, kRefuse = 2, kReply = 1004 };
    static constexpr std::size_t kReplyLimit = 40;
    static constexpr std::size_t kReplyBytes = 39;

    explicit CInvitationPopup(const LobbyContext& context);

    void SetInvitation(int roomNumber, const char* inviter, const char* text);
    const std::string& RoomText() const { return m_strRoom; }
    const char* Inviter() const { return m_szInviter; }
    plat::ui::Edit& ReplyEdit() { return m_editReply; }

    // IInvitationView.
    bool Shown() override { return m_bShown != 0; }
    void Show(u16 room, const char* inviter, const char* message) override;

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnPaint(plat::ui::PaintDC& dc) override;
    bool PreTranslateMessage(plat::ui::Message& msg) override;
    void OnShowWindow(bool show) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void Reset();

    CHoverButton m_btnAccept, m_btnRefuse;
    std::string m_strText;
    std::string m_strRoom;
    plat::ui::Edit m_editReply;
    char m_szInviter[21] = {};
};
