#include "lobbyui/CRaceScreen.h"

#include "client/services/ClientSession.h"
#include "client/services/RaceServices.h"
#include "engine/graphics/KRenderer.h"
#include "engine/resources/KResourceManager.h"

namespace {

using plat::ui::MsgKind;

const plat::ui::ControlRow kRows[] = {
    // Where the race display writes the chat input line.
    {CRaceScreen::kChatId, plat::ui::ControlKind::Edit, plat::Rect::FromSize(45, 210, 300, 16), plat::ui::StyleTabStop,
     true, ""},
};
const plat::ui::DialogTemplate kTemplate{true, {640, 480}, plat::ui::StyleBorder, kRows, plat::ui::kUnitsSansSerif8,
                                         true, false};

// What typing adds to the input: a printable character or committed
// Korean text. Backspace and the other control codes always pass, so a full
// chat can still be erased.
bool Types(const plat::ui::Message& msg) {
    return (msg.kind == MsgKind::Char && msg.ch >= 0x20) || msg.kind == MsgKind::ImeText;
}

}  // namespace

CRaceScreen::CRaceScreen(const LobbyContext& context) : CBitmapDialog(context, &kTemplate, kIdd) {}

bool CRaceScreen::Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) {
    // No background: the race is drawn where the page lies.
    SetBackgroundPath(nullptr);
    return CBitmapDialog::Create(idd, parent, cx, cy, nCmdShow);
}

void CRaceScreen::DoDataExchange(plat::ui::DataExchange& dx) { plat::ui::DDX_Control(dx, kChatId, m_editChat); }

bool CRaceScreen::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    m_editChat.ShowWindow(false);
    m_editChat.SetLimitText(kChatLimit);
    if (plat::ui::Window* main = plat::ui::GetMainWnd()) m_editChat.SetFont(main->GetFont());
    return true;
}

const char* CRaceScreen::GetChatText() {
    m_editChat.GetText(m_szText, kTextBytes);
    return m_szText;
}

void CRaceScreen::OnShowWindow(bool show) {
    CBitmapDialog::OnShowWindow(show);
    plat::ui::TheDesktop().ShowCursor(!show);
    m_editChat.Clear();
    m_editChat.EnableWindow(show);
    // The hidden edit's line is drawn by the race display in the renderer's
    // 14-pixel face, not in the edit's own: its caret, where the input method
    // opens its candidates, is measured in the face the player sees. In that
    // face a full line runs past the edit's 300 pixels, as the display draws
    // it: the edit, never shown, reaches the page's right edge, so that its
    // caret follows the line instead of scrolling.
    const KRenderer* renderer = show ? Context().resources.Renderer() : nullptr;
    if (plat::FontPtr shown = renderer ? renderer->Font(KRenderer::kFont14) : nullptr) {
        m_editChat.SetMeasure([shown](std::string_view s) { return shown->Extent(s).cx; });
        plat::Rect r = m_editChat.GetWindowRect();
        r.right = GetClientRect().right;
        m_editChat.MoveWindow(r, false);
    }
}

void CRaceScreen::PostExitRefusal() {
    IClientSession& session = Context().session;
    // The display exists only while the race runs; while it loads the key
    // is refused all the same, without a line.
    if (session.State() != ClientState::Game) return;
    PostRaceLine(session.Scene(), Text("SYSTEM_CANNOT_GAME_EXIT"), RaceLineColour::System);
}

bool CRaceScreen::PreTranslateMessage(plat::ui::Message& msg) {
    if (msg.kind == MsgKind::SysKeyDown && msg.key == plat::ui::Key::F4) {
        PostExitRefusal();
        return true;
    }
    if (!Context().session.RaceChatOpen()) {
        // The race reads the keyboard itself. Typed text arrives apart from
        // its key here, so what a swallowed key would have typed goes too.
        if (msg.kind == MsgKind::KeyDown && msg.key != plat::ui::Key::Return) return true;
        if (msg.kind == MsgKind::Char || msg.kind == MsgKind::ImeText || msg.kind == MsgKind::ImeComposition)
            return true;
    } else if (Types(msg) && m_editChat.GetWindowTextLength() > kChatGuard) {
        return true;
    }
    return CBitmapDialog::PreTranslateMessage(msg);
}
