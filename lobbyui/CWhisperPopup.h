#pragma once
// The whisper popup: private messages to one player, chosen in the profile
// popup. Send (or Enter) whispers the first 50 bytes of the edit and leaves
// the popup open with the edit emptied; an empty text sends nothing. Close
// (or Esc) forgets the target, which lets the profile popup give a new one.
//
// It also installs the whisper's echo of the network device: the own line
// goes to the chat pane the player sees (the lobby's or the room's, else the
// item shop's).
#include "lobbyui/CPopupDialog.h"
#include "lobbyui/controls/CHoverButton.h"
#include "platform/ui/Edit.h"

class CWhisperPopup : public CPopupDialog {
public:
    static constexpr unsigned kIdd = 167;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    enum ControlId : int { kClose = 2, kMessage = 1004, kSend = 1017 };
    static constexpr std::size_t kTextLimit = 52;
    static constexpr std::size_t kSentBytes = 50;

    explicit CWhisperPopup(const LobbyContext& context);

    // Up to 20 bytes.
    void SetTarget(const char* name);
    const char* Target() const { return m_szTarget; }
    bool HasTarget() const { return m_szTarget[0] != '\0'; }
    plat::ui::Edit& MessageEdit() { return m_editMessage; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnCommand(int id, plat::ui::Cmd code) override;
    bool PreTranslateMessage(plat::ui::Message& msg) override;
    void OnShowWindow(bool show) override;
    void OnCancel() override;

private:
    void Send();

    CHoverButton m_btnSend, m_btnClose;
    plat::ui::Edit m_editMessage;
    char m_szTarget[21] = {};
};
