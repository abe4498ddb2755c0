/*
 * Shows one player's record in a popup and passes that player on to the whisper, expulsion, report
 * or friend prompt. Show and ShowLocalProfile both end up in Fill, which copies the record,
 * arranges the buttons and picks the car sprite. OnPaint then draws the texts, while OnTick draws
 * the moving car and the level icon. Hiding or destroying the window runs Forget, which empties
 * the record and frees the loaded sprite, so whatever is needed after closing has to be copied
 * first.
 */
#include "lobbyui/CProfilePopup.h"

#include "client/frame/CMainFrame.h"
#include "client/services/ClientSession.h"
#include "client/services/FriendServices.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/resources/KResourceManager.h"
#include "lobbyui/CExpulsionRequestPopup.h"
#include "lobbyui/CWhisperPopup.h"
#include "lobbyui/CarScreens.h"
#include "lobbyui/LobbyPopupViews.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Paint.h"

#include <cstdio>

using plat::Rect;
using plat::ui::ControlKind;

namespace {

using F = CProfilePopup;
constexpr Rect kReportRect{315, 63, 332, 83};
constexpr Rect kPreviewTarget{28, 88, 333, 257};
constexpr int kPreviewOriginX = 152, kPreviewOriginY = 120;
constexpr u32 kBlack = 0x000000;

// These are starting places only: Fill moves the bottom row for each profile. The add-friend
// button starts invisible and has no row in the hover button table.
constexpr plat::ui::ControlRow kRows[] = {
    {F::kOk, ControlKind::OwnerDrawButton, Rect{143, 274, 210, 319}, 0, true, ""},
    {F::kWhisper, ControlKind::OwnerDrawButton, Rect{54, 274, 121, 319}, 0, true, ""},
    {F::kExpel, ControlKind::OwnerDrawButton, Rect{232, 274, 299, 319}, 0, true, ""},
    {F::kReport, ControlKind::OwnerDrawButton, kReportRect, 0, true, ""},
    {F::kAddFriend, ControlKind::OwnerDrawButton, Rect{0, 0, 10, 10}, 0, false, ""},
};
const plat::ui::DialogTemplate kTemplate{false, {353, 324}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};

// Their places come with each profile; the report button's is fixed.
const HoverButtonRow kButtons[] = {
    {F::kOk, Rect{143, 274, 210, 319}, "btn_confirm.bmp", "PD_OK"},
    {F::kWhisper, Rect{54, 274, 121, 319}, "btn_whisper.bmp", "PD_WHISPER"},
    {F::kExpel, Rect{232, 274, 299, 319}, "btn_expulsion.bmp", "PD_EXPULSION"},
    {F::kReport, kReportRect, "btn_profile_112.bmp", nullptr, "112"},
};
// The name (its black shadow's rectangle), the score and car lines (drawn
// from their corners, not cut), and the level icon's corner.
constexpr Rect kNameRect{51, 63, 137, 77};
constexpr plat::Point kScorePoint{149, 54}, kCarPoint{149, 71}, kLevelIcon{21, 59};
// The text areas start one pixel further left and up than the drawing rectangles, because the
// white copy is drawn at that offset from the black one.
constexpr PaintedArea kPainted[] = {
    {PaintedArea::Kind::Mark, PointArea(kLevelIcon), "level"},
    {PaintedArea::Kind::Text, {kNameRect.left - 1, kNameRect.top - 1, kNameRect.right, kNameRect.bottom}, "name"},
    {PaintedArea::Kind::Text, {kScorePoint.x - 1, kScorePoint.y - 1, kReportRect.left - 2, kCarPoint.y + 14}, "score and car"},
    {PaintedArea::Kind::Picture, kPreviewTarget, "preview"},
};
const DialogLayout kLayout{"bg_profile.bmp", &kTemplate, kButtons, kPainted};

}  // namespace

// The three places of the bottom row. They share one size, 67 by 45, so a button can be moved
// between them by its corner alone.
const Rect CProfilePopup::kLeft{54, 274, 121, 319};
const Rect CProfilePopup::kMiddle{143, 274, 210, 319};
const Rect CProfilePopup::kRight{232, 274, 299, 319};

const DialogLayout& CProfilePopup::Layout() { return kLayout; }

CProfilePopup::CProfilePopup(const LobbyContext& context)
    : CPopupDialog(context, &kTemplate, kIdd, kLayout.background) {
    // Registers the popup with the title manager's views, through which it is reached as a profile
    // view.
    context.title.Views().profile = this;
}

// Defined here because the header only declares KSprite, and the unique_ptr needs the full type to
// delete it.
CProfilePopup::~CProfilePopup() = default;

// An id without a case of its own yields the OK button.
CHoverButton& CProfilePopup::Button(int id) {
    switch (id) {
    case kWhisper: return m_btnWhisper;
    case kExpel: return m_btnExpel;
    case kReport: return m_btnReport;
    case kAddFriend: return m_btnAddFriend;
    default: return m_btnOk;
    }
}

void CProfilePopup::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Control(dx, kOk, m_btnOk);
    plat::ui::DDX_Control(dx, kWhisper, m_btnWhisper);
    plat::ui::DDX_Control(dx, kExpel, m_btnExpel);
    plat::ui::DDX_Control(dx, kReport, m_btnReport);
    plat::ui::DDX_Control(dx, kAddFriend, m_btnAddFriend);
}

bool CProfilePopup::OnInitDialog() {
    CPopupDialog::OnInitDialog();
    SetupHoverButtons(kButtons);
    m_btnAddFriend.ShowWindow(false);
    return true;
}

// Must come before the answer reaches SetProfile, which takes the room-member number from this
// record.
void CProfilePopup::SetRequested(const PlayerInfo& player) { m_requested = player; }

// If the request held number 3 and the answer carries 0, the shown record keeps 3, and that is the
// number the expulsion popup receives.
void CProfilePopup::SetProfile(const PlayerInfo& player, bool own, bool canExpel) {
    PlayerInfo record = player;
    record.number = m_requested.number;
    Fill(record, own, canExpel);
}

void CProfilePopup::SetLocalProfile(const PlayerInfo& player, bool own, bool canExpel) { Fill(player, own, canExpel); }

// Takes the record by copy and rebuilds the whole layout, so it can run again on a popup that
// already shows someone else.
void CProfilePopup::Fill(const PlayerInfo& player, bool own, bool canExpel) {
    // An earlier profile may have hidden some of these, so all three are shown before the branches
    // below hide what this one does not need.
    m_btnOk.ShowWindow(true);
    m_btnWhisper.ShowWindow(true);
    m_btnExpel.ShowWindow(true);
    m_player = player;
    m_own = own ? 1 : 0;
    m_canExpel = canExpel ? 1 : 0;
    // The preview may still point at the freed sprite until Setup below replaces it, so nothing
    // may draw the preview in between.
    m_pCarSprite.reset();
    KSprite* sprite = nullptr;
    const LobbyContext& c = Context();
    auto place = [](CHoverButton& b, const Rect& r) { b.SetWindowPosition(r.left, r.top); };
    if (own) {
        place(m_btnOk, kMiddle);
        for (CHoverButton* b : {&m_btnWhisper, &m_btnExpel, &m_btnReport, &m_btnAddFriend}) b->ShowWindow(false);
        // Borrowed from the title manager: it never goes into m_pCarSprite, so Forget does not
        // free it.
        sprite = c.title.ownCarSprite;
    } else {
        if (canExpel) {
            place(m_btnExpel, kLeft);
            place(m_btnWhisper, kMiddle);
        } else {
            place(m_btnWhisper, kLeft);
            m_btnExpel.ShowWindow(false);
        }
        place(m_btnOk, kRight);
        m_btnReport.ShowWindow(true);
        m_btnAddFriend.ShowWindow(false);
        // The car's own archive, recoloured from the palette set of its
        // plain name; one that does not load leaves the preview empty.
        const std::string file = carscreens::Field(m_player.car.spriteFile);
        // Without a file name the sprite stays null and OnTick skips the car.
        if (!file.empty())
            m_pCarSprite.reset(carscreens::LoadCarSprite(c.resources, file.c_str(), carscreens::ColourOf(m_player.car)));
        sprite = m_pCarSprite.get();
    }
    m_preview.Setup(sprite, &kPreviewTarget, kPreviewOriginX, kPreviewOriginY);
    Invalidate(true);
}

void CProfilePopup::Show(const PlayerInfo& player, bool own, bool canExpel) {
    SetProfile(player, own, canExpel);
    ShowCentred();
}

// Filling after showing is fine: OnShowWindow clears the record only when the popup hides, and
// Fill ends with a repaint request.
void CProfilePopup::ShowLocalProfile(const PlayerInfo& own) {
    CenterWindow();
    ShowWindow(true);
    SetLocalProfile(own, true, false);
}

// The preview lets go of its sprite before the sprite is freed. The emptied nickname makes
// HoldsProfile false.
void CProfilePopup::Forget() {
    m_player = PlayerInfo();
    m_bShown = 0;
    m_preview.Setup(nullptr, &kPreviewTarget, kPreviewOriginX, kPreviewOriginY);
    m_pCarSprite.reset();
}

void CProfilePopup::OnShowWindow(bool show) {
    CPopupDialog::OnShowWindow(show);
    CMainFrame& frame = Context().frame;
    if (show) {
        frame.SetOverlayDialog(this);
        return;
    }
    // Another dialog may have become the overlay since, and it must keep that place.
    if (frame.OverlayDialog() == this) frame.SetOverlayDialog(nullptr);
    Forget();
}

// Repeats the clean-up of hiding, for a window destroyed while still shown. A second run does no
// harm, as everything is then already empty.
void CProfilePopup::OnDestroy() {
    CMainFrame& frame = Context().frame;
    if (frame.OverlayDialog() == this) frame.SetOverlayDialog(nullptr);
    Forget();
    CPopupDialog::OnDestroy();
}

// Draws straight to the window on each interface step, outside OnPaint, so that the car keeps
// turning without repainting the texts.
void CProfilePopup::OnTick() {
    KSprite* pack = m_preview.Pack();
    if (!IsWindowVisible()) return;
    plat::ui::WindowDC dc(*this);
    if (pack) {
        m_preview.SetInterfaceSprites(Context().title.lobbySprite);
        m_preview.DrawCar(dc, "0", static_cast<int>(AnimationFrame()), 1.0f, true, kEditBack, &m_player.car, true,
                          m_player.car.CarClass());
    }
    // An empty nickname means no profile is held, so no icon is drawn for it.
    if (m_player.nickname[0]) Context().frame.LevelIcons().Draw(dc, m_player.level, kLevelIcon);
}

void CProfilePopup::OnPaint(plat::ui::PaintDC& dc) {
    if (const plat::FontPtr& f = plat::ui::GetFrameFonts().normal) dc.SelectFont(f);
    dc.SetBkMode(plat::BkMode::Transparent);
    char score[128], car[160];
    std::snprintf(score, sizeof score, "%s : %d", Text("PD_SCORE").c_str(), static_cast<int>(m_player.experience));
    std::snprintf(car, sizeof car, "%s : %s", Text("PD_CAR_NAME").c_str(), Text(m_player.car.nameKey).c_str());
    // Black first, then white one pixel up and left.
    auto shadowed = [&dc](const char* text, Rect black) {
        dc.SetTextColor(kBlack);
        // Without the no-clip flag a long nickname would be cut at the right edge of its
        // rectangle.
        dc.DrawText(text, black, plat::kTextLeft | plat::kTextNoClip);
        Rect white = black.Offset(-1, -1);
        dc.SetTextColor(kWhite);
        dc.DrawText(text, white, plat::kTextLeft | plat::kTextNoClip);
    };
    shadowed(m_player.nickname, kNameRect);
    shadowed(score, PointArea(kScorePoint));
    shadowed(car, PointArea(kCarPoint));
}

void CProfilePopup::Report() { OpenReportPopup(Context(), m_player.nickname); }

bool CProfilePopup::OnCommand(int id, plat::ui::Cmd code) {
    if (code != plat::ui::Cmd::Clicked) return CPopupDialog::OnCommand(id, code);
    const LobbyContext& c = Context();
    PlayEffect("lobby_ok");
    // The switch sets at most one of these. OK leaves all three null, so the click only closes the
    // popup.
    CWhisperPopup* whisper = nullptr;
    CExpulsionRequestPopup* expel = nullptr;
    IFriendManager* friends = nullptr;
    switch (id) {
    case kOk: break;
    case kWhisper:
        // The cast gives null when the popup is absent or of another type; this popup then closes
        // without opening a next one.
        whisper = dynamic_cast<CWhisperPopup*>(c.frame.GetPopup(Popup::Whisper));
        // A whisper popup that already has a target is in use, so its target is not replaced.
        if (whisper && whisper->HasTarget()) whisper = nullptr;
        break;
    case kExpel:
        expel = dynamic_cast<CExpulsionRequestPopup*>(c.frame.GetPopup(Popup::ExpulsionRequest));
        if (expel && expel->m_bShown) expel = nullptr;
        break;
    // Returns before the shared Close below, which would empty the record.
    case kReport: Report(); return true;
    case kAddFriend: friends = c.session.Friends(); break;
    default: return CPopupDialog::OnCommand(id, code);
    }
    // The player goes to the next popup: this one closes first, so the one
    // shown keeps the keyboard.
    const std::string name = m_player.nickname;
    // Only the low byte of the number is kept for the expulsion request.
    const u8 number = static_cast<u8>(m_player.number);
    Close();
    if (whisper) {
        whisper->SetTarget(name.c_str());
        whisper->ShowCentred();
    }
    if (expel) {
        expel->SetTarget(name.c_str(), number);
        expel->ShowCentred();
    }
    // The prompt's answer says nothing the popup acts on.
    if (friends) friends->PromptAddFriend(name.c_str());
    return true;
}
