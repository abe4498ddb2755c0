/*
 * Edits six two-way options as pairs of radio buttons and applies them together on OK. Each
 * showing copies the client's current values into pending_ through Stored and Choose, clicks
 * change only pending_ and the radios, and OnOK passes the result to the settings, the sound
 * manager, the session, the lobby's check boxes and the server. Cancel applies nothing. One table,
 * kPairRows, ties each pair to its control ids and values, and pair p owns radios_[2 * p] and
 * radios_[2 * p + 1] throughout.
 */
#include "lobbyui/COptionPopup.h"

#include "client/frame/CMainFrame.h"
#include "client/net/CNetworkDevice.h"
#include "client/services/ClientSession.h"
#include "client/settings/CSettingsFile.h"
#include "engine/sound/KSoundManager.h"
#include "lobbyui/CLobbyScreen.h"

using plat::Rect;
using plat::ui::ControlKind;
using plat::ui::ControlRow;
using plat::ui::StyleTabStop;

// Each row holds the first and second radio's ids, then the value each one stands for. Rows are
// looked up by Pair value, so their order must follow that enum. The two refusal rows are reversed
// because the stored value is the refusal: accepting whispers is 0.
const COptionPopup::PairRow COptionPopup::kPairRows[kPairs] = {
    {1018, 1019, 1, 0},  // music: BGM ON, BGM OFF
    {1020, 1021, 1, 0},  // effects: SFX ON, SFX OFF
    {1024, 1025, 0, 1},  // whisper refusal: WHISPER ON accepts them
    {1022, 1023, 0, 1},  // invitation refusal: INVITE_ON accepts them
    {1028, 1029, 1, 0},  // windowed: Windows, FULL
    {1030, 1031, 1, 0},  // the extra sound switch (hidden)
};

namespace {

constexpr int kRadioW = 14, kRadioH = 13;
constexpr Rect kOkRect{30, 217, 98, 263};
constexpr Rect kCancelRect{128, 217, 196, 263};

constexpr ControlRow Radio(int id, int x, int y, const char* caption, bool visible = true) {
    return {id, ControlKind::RadioButton, Rect::FromSize(x, y, kRadioW, kRadioH), StyleTabStop, visible, caption};
}

// The ids here must match kPairRows, which is what binds the radios and recognises their clicks.
constexpr ControlRow kRows[] = {
    Radio(1018, 87, 69, "BGM ON"),       Radio(1019, 156, 69, "BGM OFF"),
    Radio(1020, 87, 96, "SFX ON"),       Radio(1021, 156, 96, "SFX OFF"),
    Radio(1024, 87, 122, "WHISPER ON"),  Radio(1025, 156, 122, "WHISPER OFF"),
    Radio(1022, 87, 147, "INVITE_ON"),   Radio(1023, 156, 147, "INVITE_OFF"),
    Radio(1028, 87, 173, "Windows"),     Radio(1029, 156, 173, "FULL"),
    Radio(1030, 0, 0, "Windows", false), Radio(1031, 0, 0, "FULL", false),
    {plat::ui::IDOK, ControlKind::OwnerDrawButton, kOkRect, StyleTabStop, true, ""},
    {plat::ui::IDCANCEL, ControlKind::OwnerDrawButton, kCancelRect, StyleTabStop, true, ""},
};
const plat::ui::DialogTemplate kTemplate{false, {COptionPopup::kWidth, COptionPopup::kHeight}, 0, kRows,
                                         plat::ui::kUnitsSansSerif8, true, false};

const HoverButtonRow kButtons[] = {
    {plat::ui::IDOK, kOkRect, "btn_confirm.bmp", "PD_OK"},
    {plat::ui::IDCANCEL, kCancelRect, "btn_cancel.bmp", "PD_CANCEL"},
};
const DialogLayout kLayout{"bg_option.bmp", &kTemplate, kButtons, {}};

}  // namespace

const DialogLayout& COptionPopup::Layout() { return kLayout; }

COptionPopup::COptionPopup(const LobbyContext& context) : CBitmapDialog(context, &kTemplate, kIdd) {}

bool COptionPopup::Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) {
    SetBackgroundPath(TitlePath(kLayout.background));
    return CBitmapDialog::Create(idd, parent, cx, cy, nCmdShow);
}

// Id 1025 is the second of row 2 and gives radios_[5]. An id in no row gives the first music
// radio, not an error.
plat::ui::Button& COptionPopup::Radio(int id) {
    for (int p = 0; p < kPairs; ++p) {
        if (kPairRows[p].first == id) return radios_[2 * p];
        if (kPairRows[p].second == id) return radios_[2 * p + 1];
    }
    return radios_[0];
}

void COptionPopup::DoDataExchange(plat::ui::DataExchange& dx) {
    for (int p = 0; p < kPairs; ++p) {
        plat::ui::DDX_Control(dx, kPairRows[p].first, radios_[2 * p]);
        plat::ui::DDX_Control(dx, kPairRows[p].second, radios_[2 * p + 1]);
    }
    plat::ui::DDX_Control(dx, plat::ui::IDOK, m_btnOk);
    plat::ui::DDX_Control(dx, plat::ui::IDCANCEL, m_btnCancel);
}

bool COptionPopup::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    for (int i = 0; i < 2 * kPairs; ++i) radios_[i].SetWindowSize(kRadioW, kRadioH);
    // The last pair has no place in the layout (both radios are at 0, 0) and stays hidden, yet it
    // is still filled and applied like the others.
    radios_[2 * kExtra].ShowWindow(false);
    radios_[2 * kExtra + 1].ShowWindow(false);
    SetupHoverButtons(kButtons);
    FillFromClient();
    return true;
}

// Everything is brought down to 0 or 1, so the results can be compared directly with the values in
// kPairRows and pending_.
u8 COptionPopup::Stored(Pair pair) const {
    const LobbyContext& c = Context();
    switch (pair) {
    case kMusic: return c.settings.musicOn ? 1 : 0;
    case kEffects: return c.settings.effectsOn ? 1 : 0;
    case kWhisper: return c.settings.whisperRefusal ? 1 : 0;
    case kInvitation: return c.settings.inviteRefusal ? 1 : 0;
    case kDisplay: return c.settings.windowed ? 1 : 0;
    default: return c.session.ExtraEffectsOn() ? 1 : 0;
    }
}

// Sets both radios of the pair, so exactly one is checked. Any value other than the first one
// selects the second: a whisper refusal of 1 differs from firstValue 0, so WHISPER OFF is checked
// and 1 is pending.
void COptionPopup::Choose(Pair pair, u8 value) {
    const bool first = value == kPairRows[pair].firstValue;
    radios_[2 * pair].SetCheck(first ? 1 : 0);
    radios_[2 * pair + 1].SetCheck(first ? 0 : 1);
    pending_[pair] = first ? kPairRows[pair].firstValue : kPairRows[pair].secondValue;
}

void COptionPopup::FillFromClient() {
    for (int p = 0; p < kPairs; ++p) Choose(static_cast<Pair>(p), Stored(static_cast<Pair>(p)));
}

// A click on a radio is handled here and goes no further; OK, Cancel and other commands fall
// through to the base class.
bool COptionPopup::OnCommand(int id, plat::ui::Cmd code) {
    if (code == plat::ui::Cmd::Clicked) {
        for (int p = 0; p < kPairs; ++p) {
            if (id == kPairRows[p].first) Choose(static_cast<Pair>(p), kPairRows[p].firstValue);
            else if (id == kPairRows[p].second) Choose(static_cast<Pair>(p), kPairRows[p].secondValue);
            else continue;
            return true;
        }
    }
    return CBitmapDialog::OnCommand(id, code);
}

void COptionPopup::OnShowWindow(bool show) {
    CBitmapDialog::OnShowWindow(show);
    // Refilling at each showing discards choices left from a cancelled visit and picks up settings
    // changed elsewhere.
    if (show) FillFromClient();
}

void COptionPopup::OnOK() {
    const LobbyContext& c = Context();
    // The session offers a toggle, not a setter, so it may be called only when the choice differs
    // from the current mode; an unconditional call would flip the screen at every OK.
    if (pending_[kDisplay] != Stored(kDisplay)) c.session.ToggleScreenMode();
    c.settings.inviteRefusal = pending_[kInvitation];
    c.settings.whisperRefusal = pending_[kWhisper];
    // The sound switches are written twice, to the settings that Stored reads back and to the
    // sound manager that plays by them.
    c.settings.effectsOn = pending_[kEffects];
    c.sound.SetEffectsOn(pending_[kEffects]);
    c.settings.musicOn = pending_[kMusic];
    c.sound.SetBgmOn(pending_[kMusic]);
    c.session.SetExtraEffectsOn(pending_[kExtra]);
    c.sound.SetExtraEffectsOn(pending_[kExtra]);
    // Runs on every OK with music on, including when the music option was not changed.
    if (pending_[kMusic]) {
        // The lobby music starts again from its beginning.
        c.sound.PlayBgm("lobby.mp3");
        c.sound.ResumeBgm(1);
    }
    // The lobby page has its own boxes for the two refusals, which are brought into line here. The
    // cast gives null when there is no such page or it is of another type, and the boxes are then
    // skipped.
    if (auto* lobby = dynamic_cast<CLobbyScreen*>(c.frame.GetPage(Page::Lobby))) {
        lobby->InviteRefusalBox().SetCheck(c.settings.inviteRefusal ? 1 : 0);
        lobby->WhisperRefusalBox().SetCheck(c.settings.whisperRefusal ? 1 : 0);
    }
    // Both refusals are sent on every OK, changed or not.
    c.network.SendSetInviteRefusal(static_cast<u8>(c.settings.inviteRefusal));
    c.network.SendSetWhisperRefusal(static_cast<u8>(c.settings.whisperRefusal));
    PlayEffect("lobby_ok");
    m_bShown = 0;
    CBitmapDialog::OnOK();
}

// pending_ may still hold the abandoned choices here; that does no harm, as the next showing
// overwrites them.
void COptionPopup::OnCancel() {
    m_bShown = 0;
    HostPlayEffect("lobby_cancel", "lobby_cancle.wav");
    CBitmapDialog::OnCancel();
}

bool COptionPopup::OnCtlColor(plat::ui::PaintDC&, plat::ui::Window&, plat::ui::CtlType, plat::ui::CtlColors& colors) {
    colors.back = kControlBack;
    return true;
}
