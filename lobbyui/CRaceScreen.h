#pragma once
// Page 8, shown while a race loads and runs: the engine draws the race into
// the main window, and this page only holds the in-race chat input and
// guards the keyboard. The pointer is hidden exactly while the page shows;
// ordinary keys stay away from the page while the race chat is closed; a
// full chat takes no more characters; Alt+F4 (and the window system's close,
// which arrives as Alt+F4) never closes the client here but puts the refusal
// on the race display as a system line.
#include "lobbyui/CBitmapDialog.h"
#include "lobbyui/controls/CChatEdit.h"

class CRaceScreen : public CBitmapDialog {
public:
    static constexpr unsigned kIdd = 209;
    static constexpr int kChatId = 1004;
    // The input's own limit, and the length past which typing stops.
    static constexpr std::size_t kChatLimit = 48;
    static constexpr std::size_t kChatGuard = 44;
    static constexpr int kTextBytes = 52;

    explicit CRaceScreen(const LobbyContext& context);

    bool Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) override;
    void OnTick() override {}

    // The chat input's text, at most 51 bytes and the terminator, in the
    // page's own buffer.
    const char* GetChatText();
    CChatEdit& ChatEdit() { return m_editChat; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    bool PreTranslateMessage(plat::ui::Message& msg) override;

private:
    void PostExitRefusal();

    CChatEdit m_editChat;
    char m_szText[kTextBytes] = {};
};
