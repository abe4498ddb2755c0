/*
 * Sends private messages to a stored target and shows the player's own lines in a chat pane. The
 * two halves are separate: Send passes the text to the network device, while the echo installed by
 * the constructor chooses the pane at the moment it is called. SetTarget has to come before Send.
 * The target survives each sending and is forgotten only in OnCancel.
 */
#include "lobbyui/CWhisperPopup.h"

#include "client/frame/CMainFrame.h"
#include "client/net/CNetworkDevice.h"
#include "client/title/CTitleManager.h"
#include "platform/Cp949.h"
#include "platform/ui/Fonts.h"

#include <cstring>

using plat::Rect;
using plat::ui::ControlKind;

namespace {

using W = CWhisperPopup;
constexpr Rect kMessageRect = Rect::FromSize(24, 76, 292, 15);

constexpr plat::ui::ControlRow kRows[] = {
    {W::kSend, ControlKind::OwnerDrawButton, Rect{86, 110, 154, 156}, 0, true, ""},
    {W::kClose, ControlKind::OwnerDrawButton, Rect{184, 110, 252, 156}, 0, true, ""},
    {W::kMessage, ControlKind::Edit, kMessageRect, plat::ui::StyleTabStop, true, ""},
};
const plat::ui::DialogTemplate kTemplate{false, {336, 160}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};

const HoverButtonRow kButtons[] = {
    {W::kSend, Rect{86, 110, 154, 156}, "btn_send.bmp", "PD_SEND"},
    {W::kClose, Rect{184, 110, 252, 156}, "btn_close.bmp", "PD_CLOSE"},
};
const DialogLayout kLayout{"bg_whisper.bmp", &kTemplate, kButtons, {}};

}  // namespace

const DialogLayout& CWhisperPopup::Layout() { return kLayout; }

CWhisperPopup::CWhisperPopup(const LobbyContext& context)
    : CPopupDialog(context, &kTemplate, kIdd, kLayout.background) {
    // The own whisper shows in the chat the player sees: the lobby's (in the
    // channel lobby) or the room's (in a room), else the item shop's.
    CTitleManager& title = context.title;
    CMainFrame& frame = context.frame;
    // The callback captures the title manager and the frame by reference, not this popup, so both
    // must outlive its use by the network device. A player in a room who has another page open,
    // for example, fails the comparison with Page::GameRoom and gets the line in the item shop's
    // chat. Without own player info or a pane, the line is dropped.
    context.network.whisperEcho = [&title, &frame](const char* target, const char* text) {
        const PlayerInfo* own = title.ownInfo;
        if (!own) return;
        const LobbyViews& views = title.Views();
        const bool inLobby = own->room == PlayerInfo::kRoomInLobby;
        const Page home = inLobby ? Page::Lobby : Page::GameRoom;
        IChatView* chat = frame.CurrentPage() == home ? views.Chat(home) : views.itemShopChat;
        if (!chat) return;
        // A null target marks text that is not a whisper, and it is shown as a system line.
        if (!target) chat->AddSystemLine(text);
        else chat->AddWhisperLine(own->nickname, own->nickname, target, text);
    };
}

void CWhisperPopup::SetTarget(const char* name) {
    CopyField(m_szTarget, name);
}

void CWhisperPopup::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Control(dx, kSend, m_btnSend);
    plat::ui::DDX_Control(dx, kClose, m_btnClose);
    plat::ui::DDX_Control(dx, kMessage, m_editMessage);
}

bool CWhisperPopup::OnInitDialog() {
    CPopupDialog::OnInitDialog();
    SetupHoverButtons(kButtons);
    m_editMessage.MoveWindow(kMessageRect);
    m_editMessage.SetFont(plat::ui::GetFrameFonts().normal);
    // Typing may go slightly past what Send takes: the limit here is 52, and at most 50 bytes are
    // sent.
    m_editMessage.SetLimitText(kTextLimit);
    return true;
}

void CWhisperPopup::Send() {
    // The text is copied out before the edit is emptied. An empty text returns before the sound
    // and leaves the focus alone; after a sending the focus goes back to the edit, since a click
    // may have moved it to the button.
    const std::string text = EditText(m_editMessage, kSentBytes);
    if (text.empty()) return;
    Context().network.SendWhisperRequest(m_szTarget, text.c_str());
    PlayEffect("lobby_ok");
    m_editMessage.SetWindowText("");
    m_editMessage.SetFocus();
}

bool CWhisperPopup::OnCommand(int id, plat::ui::Cmd code) {
    // Only the Send click is taken here; other commands, Close among them, go on to the base
    // class.
    if (id == kSend && code == plat::ui::Cmd::Clicked) {
        Send();
        return true;
    }
    return CPopupDialog::OnCommand(id, code);
}

bool CWhisperPopup::PreTranslateMessage(plat::ui::Message& msg) {
    // The command is posted, not called, so Send runs after this key message has been dealt with.
    if (msg.kind == plat::ui::MsgKind::KeyDown && msg.key == plat::ui::Key::Return) PostCommand(kSend);
    return CPopupDialog::PreTranslateMessage(msg);
}

void CWhisperPopup::OnShowWindow(bool show) {
    CPopupDialog::OnShowWindow(show);
    if (show) m_editMessage.SetFocus();
}

void CWhisperPopup::OnCancel() {
    m_bShown = 0;
    // Zeroing the buffer makes HasTarget false.
    std::memset(m_szTarget, 0, sizeof m_szTarget);
    m_editMessage.SetWindowText("");
    PlayEffect("lobby_cancle");
    Close();
}
