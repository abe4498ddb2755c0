#pragma once
// The read-only chat pane of the lobby, the game room and the item shop: the
// lobby handlers append one coloured line per chat, team or whisper message
// or system notice, and the pane keeps the newest line in view. The player
// cannot click into it (the scroll bar and the wheel still scroll it).
//
// Use: the control row is ControlKind::RichEdit (read-only, multi-line,
// vertical scroll bar); bind the member in DoDataExchange. Colours:
//   chat: own RGB(255, 255, 0), others white;
//   team: own RGB(255, 255, 0), others RGB(0, 255, 255);
//   whisper RGB(255, 222, 181), "[From  sender] : text" when the sender is
//   not the player, else "[To  target] : text" (two blanks);
//   system RGB(74, 255, 0).
// The first line of an empty pane has no line feed before it. A pane the
// player scrolled up jumps to the bottom with the next line. The pane keeps
// at most MaxLines() lines, dropping the oldest. Every line appended is also
// written to the trace as a "line" event.
//
// The pane is the chat view (IChatView) the lobby messages write to: a
// screen registers its pane in the title manager's views
// (context.title.Views().lobbyChat = &m_chatOutput).
#include "client/title/LobbyViews.h"
#include "platform/ui/RichEdit.h"

#include <string>

class CChatRichEdit : public plat::ui::RichEdit, public IChatView {
public:
    static constexpr u32 kOwnColour = 0xFFFF00;
    static constexpr u32 kOtherColour = 0xFFFFFF;
    static constexpr u32 kTeamColour = 0x00FFFF;
    static constexpr u32 kWhisperColour = 0xFFDEB5;
    static constexpr u32 kSystemColour = 0x4AFF00;

    void AddChatLine(const std::string& text, bool own);
    void AddTeamLine(const std::string& text, bool own);
    void AddWhisperLine(const std::string& ownName, const std::string& sender, const std::string& target,
                        const std::string& text);
    void AddSystemLine(const std::string& text);

    // IChatView.
    void AddLine(const char* text, bool own) override { AddChatLine(text ? text : "", own); }
    void AddTeamLine(const char* text, bool own) override { AddTeamLine(std::string(text ? text : ""), own); }
    void AddWhisperLine(const char* ownName, const char* sender, const char* target, const char* text) override;
    void AddSystemLine(const char* text) override { AddSystemLine(std::string(text ? text : "")); }

    // Scrolls down only when text went below the last visible line.
    void ScrollToBottom();
    // Whole lines that fit, at most the line count.
    int GetVisibleLineCount() const;

    // A pane the program makes takes the face of "PD_FONT" at 9 points
    // (fontFace); a pane bound from a template keeps "MS Sans Serif" 8.
    bool Create(plat::ui::Window* parent, const plat::Rect& rect, int id, const std::string& fontFace);

    void PreSubclassWindow() override;
    void OnLButtonDown(unsigned mods, plat::Point pt) override {}
    void OnLButtonDblClk(unsigned mods, plat::Point pt) override {}

private:
    void AppendLine(const std::string& line, u32 colour);
};
