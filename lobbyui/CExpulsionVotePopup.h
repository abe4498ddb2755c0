#pragma once
// The server's question to each room member about a proposed expulsion: the
// player and the reason, with assent (which answers the server) and against
// (which sends nothing; Esc too). One vote at a time: the lobby message
// handler shows a second question only once this one is answered.
#include "client/title/LobbyViews.h"
#include "lobbyui/CPopupDialog.h"
#include "lobbyui/controls/CHoverButton.h"

class CExpulsionVotePopup : public CPopupDialog, public IKickVoteView {
public:
    static constexpr unsigned kIdd = 208;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    static constexpr std::size_t kReasonBytes = 128;

    explicit CExpulsionVotePopup(const LobbyContext& context);

    // The reason is kept when given (cut to its 127 bytes on a character
    // boundary, whatever the message brought).
    void SetVote(const char* name, const char* reason);
    const char* Target() const { return m_szTarget; }
    const char* Reason() const { return m_szReason; }

    // IKickVoteView.
    bool Shown() override { return m_bShown != 0; }
    void Show(const char* target, const char* reason) override;

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnPaint(plat::ui::PaintDC& dc) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void Reset();

    CHoverButton m_btnAssent, m_btnAgainst;
    char m_szReason[kReasonBytes] = {};
    char m_szTarget[21] = {};
};
