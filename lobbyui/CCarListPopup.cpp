/*
 * Lets the player choose one of the owned cars, by class tab and list row, with a turning preview
 * and three lines of performance. Showing the window runs Show, which picks the current car's
 * class, fills the list and registers the popup as the frame's overlay; Hide undoes this. A click
 * moves both m_nHighlighted, a list row, and m_pCar, a pointer into the title manager's owned
 * cars. OnOK uses one or the other depending on the page behind the popup.
 */
#include "lobbyui/CCarListPopup.h"

#include "client/frame/CMainFrame.h"
#include "client/net/CNetworkDevice.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/resources/KResourceManager.h"
#include "lobbyui/CChannelScreen.h"
#include "lobbyui/CarScreens.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Paint.h"

#include <cstdio>

using plat::Rect;
using plat::ui::ControlKind;
using plat::ui::ControlRow;

namespace {

using C = CCarListPopup;

// The index is the class number used by SelectClass and FillList: C is 0, B 1, A 2 and S 3, with C
// above B on the left and A above S on the right.
constexpr Rect kTabRects[4] = {Rect::FromSize(16, 53, 52, 25), Rect::FromSize(16, 83, 52, 25),
                               Rect::FromSize(73, 53, 52, 25), Rect::FromSize(73, 83, 52, 25)};
constexpr Rect kOkRect = Rect::FromSize(88, 290, 67, 45);
constexpr Rect kCancelRect = Rect::FromSize(177, 290, 67, 45);
constexpr Rect kListRect = Rect::FromSize(20, 116, 104, 155);

constexpr ControlRow kRows[] = {
    {C::kCarList, ControlKind::ListView, kListRect, plat::ui::StyleTabStop | plat::ui::StyleShowSelAlways, true, ""},
    // The tabs of the classes the player owns are shown when the popup opens.
    {C::kTabC, ControlKind::OwnerDrawButton, kTabRects[0], 0, false, ""},
    {C::kTabB, ControlKind::OwnerDrawButton, kTabRects[1], 0, false, ""},
    {C::kTabA, ControlKind::OwnerDrawButton, kTabRects[2], 0, false, ""},
    {C::kTabS, ControlKind::OwnerDrawButton, kTabRects[3], 0, false, ""},
    {C::kOk, ControlKind::OwnerDrawButton, kOkRect, plat::ui::StyleTabStop, true, ""},
    {C::kCancel, ControlKind::OwnerDrawButton, kCancelRect, plat::ui::StyleTabStop, true, ""},
};
const plat::ui::DialogTemplate kTemplate{false, {340, 339}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};

// Braces give the edges left, top, right, bottom, unlike FromSize with its width and height: this
// area is 183 by 168 pixels.
constexpr Rect kPreviewTarget{136, 103, 319, 271};
constexpr int kOriginX = 91, kOriginY = 120;
constexpr Rect kPerformanceArea{205, 50, 340, 100};
constexpr u32 kWhite = 0xFFFFFF, kYellow = 0xFFFF00, kHighlight = 0x1C9EAD, kGreyText = 0x646464;

const HoverButtonRow kButtons[] = {
    {C::kOk, kOkRect, "btn_confirm.bmp", "PD_OK"},
    {C::kCancel, kCancelRect, "btn_cancel.bmp", "PD_CANCEL"},
};
// The popup's title (a picture of "lobby.nri"), the three lines of the
// car's performance, 15 pixels apart from (155, 54), and what they cover.
constexpr plat::Point kTitleMark{170, 34};
constexpr plat::Point kPerformanceLine{155, 54};
constexpr int kPerformanceStep = 15;
// Comes to 155, 50, 340, 100: from 4 pixels above the first line to 16 below the top of the third,
// at y 84.
constexpr Rect kPerformanceText{kPerformanceLine.x, kPerformanceLine.y - 4, 340,
                                kPerformanceLine.y + 2 * kPerformanceStep + 16};
constexpr PaintedArea kPainted[] = {
    {PaintedArea::Kind::Mark, PointArea(kTitleMark), "carlist"},
    {PaintedArea::Kind::Text, kPerformanceText, "performance"},
    {PaintedArea::Kind::Picture, kPreviewTarget, "preview"},
};
const DialogLayout kLayout{"bg_carlist.bmp", &kTemplate, kButtons, kPainted};

}  // namespace

const DialogLayout& CCarListPopup::Layout() { return kLayout; }

CCarListPopup::CCarListPopup(const LobbyContext& context) : CBitmapDialog(context, &kTemplate, kIdd) {}

CCarListPopup::~CCarListPopup() = default;

bool CCarListPopup::Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) {
    SetBackgroundPath(TitlePath(kLayout.background));
    return CBitmapDialog::Create(idd, parent, cx, cy, nCmdShow);
}

void CCarListPopup::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Control(dx, kCarList, m_list);
    for (int k = 0; k < 4; ++k) plat::ui::DDX_Control(dx, kTabIds[k], m_tab[k]);
    plat::ui::DDX_Control(dx, kOk, m_btnOk);
    plat::ui::DDX_Control(dx, kCancel, m_btnCancel);
}

bool CCarListPopup::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    SetupHoverButtons(kButtons);
    carscreens::SetupClassTabs(*this, m_tab, kTabRects, false);
    SetupList();
    // Added to the styles already there, or the full-row selection set by SetupList would be lost.
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | plat::ui::LVS_EX_FLATSB);
    m_list.m_nColumnCount = 2;
    m_list.SetTextColors(kWhite, kYellow);
    m_list.SetBkColors(carscreens::kPreviewBack, carscreens::kPreviewBack);
    m_list.SetHighlightColors(kHighlight, kWhite);
    return true;
}

void CCarListPopup::SetupList() {
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | plat::ui::LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, Text("PD_CAR_NAME"), plat::ui::ColumnFormat::Left, 85);
    m_list.SetFont(plat::ui::GetFrameFonts().normal);
    m_list.SetBkColor(carscreens::kPreviewBack);
    m_list.SetTextBkColor(carscreens::kPreviewBack);
    m_list.SetTextColor(kWhite);
    m_list.MoveWindow(kListRect, true);
}

// The highlight is a row number, so it means nothing once the rows are gone.
void CCarListPopup::ClearList() {
    m_nHighlighted = -1;
    m_list.DeleteAllItems();
}

// Appends rows, so the list must be cleared and m_nClass set before. Cars of other classes are
// skipped, so a row number is not an owned index: owned cars 0 and 3 become rows 0 and 1, and the
// item data keeps the 0 and the 3. The highlight stays at -1 when the current car is not of this
// class.
void CCarListPopup::FillList() {
    CTitleManager& title = Context().title;
    const int count = std::min(title.ownedCarCount, CTitleManager::kOwnedCars);
    for (int i = 0; i < count; ++i) {
        const KCarInfo& car = title.ownedCars[i];
        if (!car.nameKey[0] || carscreens::ClassOf(car) != m_nClass) continue;
        const int row = m_list.InsertItem(m_list.GetItemCount(), Text(carscreens::Field(car.nameKey).c_str()));
        m_list.SetItemData(row, i);
        if (title.ownInfo && car.carId == title.ownInfo->currentCarId) m_nHighlighted = row;
    }
    if (m_nHighlighted >= 0) {
        const unsigned state = plat::ui::LVIS_SELECTED | plat::ui::LVIS_FOCUSED;
        m_list.SetItemState(m_nHighlighted, state, state);
    }
}

// Gives -1 for a row outside the list, such as the -1 of no highlight.
int CCarListPopup::OwnedIndexOfRow(int row) const {
    return row >= 0 && row < m_list.GetItemCount() ? static_cast<int>(m_list.GetItemData(row)) : -1;
}

void CCarListPopup::SelectClass(int k) {
    m_nClass = k;
    carscreens::SelectOnly(m_tab, 4, k);
}

// An index out of range leaves m_pCar as it was, and that car's sprite is loaded again. The
// preview lets go of the old sprite before it is deleted.
void CCarListPopup::PreviewCar(int ownedIndex) {
    CTitleManager& title = Context().title;
    if (ownedIndex >= 0 && ownedIndex < CTitleManager::kOwnedCars) m_pCar = &title.ownedCars[ownedIndex];
    m_preview.Setup(nullptr, &kPreviewTarget, kOriginX, kOriginY);
    m_sprite.reset();
    if (!m_pCar) return;
    m_sprite.reset(carscreens::LoadCarSprite(Context().resources, m_pCar->spriteFile, carscreens::ColourOf(*m_pCar)));
    m_preview.Setup(m_sprite.get(), &kPreviewTarget, kOriginX, kOriginY);
}

void CCarListPopup::Show() {
    CTitleManager& title = Context().title;
    ClearList();
    const KCarInfo* own = title.ownInfo ? &title.ownInfo->car : nullptr;
    // Without own info the popup opens on class 0.
    SelectClass(own ? carscreens::ClassOf(*own) : 0);
    FillList();
    m_bShown = 1;
    // The own current car, found among the owned cars by its id.
    int current = -1;
    // Testing own in the loop also guards the use of title.ownInfo. The first match ends the
    // search; slots holding kNoCar are empty.
    for (int i = 0; own && i < CTitleManager::kOwnedCars && current < 0; ++i)
        if (title.ownedCars[i].carId != carscreens::kNoCar && title.ownedCars[i].carId == title.ownInfo->currentCarId)
            current = i;
    PreviewCar(current);
    // A class of 4 or more has no tab, so the test also keeps the index inside m_tab.
    for (const KCarInfo& car : title.ownedCars)
        if (car.carId != carscreens::kNoCar && carscreens::ClassOf(car) < 4) m_tab[carscreens::ClassOf(car)].ShowWindow(true);
    Context().frame.SetOverlayDialog(this);
}

// Can run twice for one closing, from OnOK or OnCancel and again when the window is hidden; the
// second run finds the list and sprite already gone. m_pCar is kept.
void CCarListPopup::Hide() {
    m_bShown = 0;
    m_preview.Setup(nullptr, &kPreviewTarget, kOriginX, kOriginY);
    m_sprite.reset();
    ClearList();
    // Another dialog may have become the overlay since, and then it stays.
    if (Context().frame.OverlayDialog() == this) Context().frame.SetOverlayDialog(nullptr);
}

void CCarListPopup::OnShowWindow(bool show) {
    CBitmapDialog::OnShowWindow(show);
    if (show) Show();
    else Hide();
}

// The sound plays even for the tab already selected. For a class without cars the preview and the
// performance lines keep the previous car; otherwise the first row is chosen, whichever row
// FillList had highlighted.
void CCarListPopup::OnTab(int k) {
    PlayEffect("lobby_ok");
    if (k == m_nClass) return;
    ClearList();
    SelectClass(k);
    FillList();
    if (m_list.GetItemCount() > 0) {
        m_nHighlighted = 0;
        const unsigned state = plat::ui::LVIS_SELECTED | plat::ui::LVIS_FOCUSED;
        m_list.SetItemState(0, state, state);
        PreviewCar(OwnedIndexOfRow(0));
    }
    InvalidateRect(kPerformanceArea, true);
}

bool CCarListPopup::OnCommand(int id, plat::ui::Cmd code) {
    if (code == plat::ui::Cmd::Clicked)
        for (int k = 0; k < 4; ++k)
            if (id == kTabIds[k]) {
                OnTab(k);
                return true;
            }
    return CBitmapDialog::OnCommand(id, code);
}

intptr_t CCarListPopup::OnNotify(plat::ui::NotifyInfo& info) {
    if (info.id == kCarList && info.code == plat::ui::Notify::Click) {
        m_nHighlighted = info.item;
        PreviewCar(OwnedIndexOfRow(info.item));
        InvalidateRect(kPerformanceArea, true);
        return 0;
    }
    if (info.id == kCarList && info.code == plat::ui::Notify::DblClk) {
        m_nHighlighted = info.item;
        if (info.item >= 0) {
            // Sets m_pCar to the clicked car before OnOK hands it on. A double click off the rows
            // only clears the highlight.
            PreviewCar(OwnedIndexOfRow(info.item));
            OnOK();
        }
        return 0;
    }
    return CBitmapDialog::OnNotify(info);
}

void CCarListPopup::OnPaint(plat::ui::PaintDC& dc) {
    if (KSprite* lobby = Context().title.lobbySprite) lobby->DrawToDC(&dc, "carlist", 0, kTitleMark.x, kTitleMark.y);
    if (!m_pCar) return;
    dc.Save();
    dc.SelectFont(plat::ui::GetFrameFonts().normal);
    dc.SetBkMode(plat::BkMode::Transparent);
    dc.SetTextColor(kGreyText);
    char line[160];
    // The stored speed is a thousand times the figure shown, and the fraction is cut: 180500 reads
    // 180 km/h.
    std::snprintf(line, sizeof line, "%s : %d km/h", Text("PD_MAX_SPEED").c_str(),
                  static_cast<int>(m_pCar->maxSpeed / 1000));
    dc.TextOut(kPerformanceLine.x, kPerformanceLine.y, line);
    const std::string step = Text("PD_STEP");
    // One value packs both steps, acceleration from bit 4 up and handling in the low four bits:
    // 0x53 shows 5 and 3.
    std::snprintf(line, sizeof line, "%s : %2d %s", Text("PD_ACCEL").c_str(), m_pCar->performance >> 4, step.c_str());
    dc.TextOut(kPerformanceLine.x, kPerformanceLine.y + kPerformanceStep, line);
    std::snprintf(line, sizeof line, "%s : %2d %s", Text("PD_HANDLE").c_str(), m_pCar->performance & 0x0F,
                  step.c_str());
    dc.TextOut(kPerformanceLine.x, kPerformanceLine.y + 2 * kPerformanceStep, line);
    dc.Restore();
}

void CCarListPopup::OnTick() {
    // Hide leaves m_pCar set but empties the preview, so it is the Pack test that stops the
    // drawing after closing.
    if (!m_pCar || !m_preview.Pack()) return;
    plat::ui::WindowDC dc(*this);
    m_preview.DrawCar(dc, "0", static_cast<int>(Context().frame.AnimationFrame()), 1.0f, true,
                      carscreens::kPreviewBack, m_pCar, false, 0);
}

// The channel list takes the previewed car, the game room the highlighted row. After a click off
// the rows the first still gets a car, while the second sends nothing. On other pages OK only
// closes the popup.
void CCarListPopup::OnOK() {
    const Page page = Context().frame.CurrentPage();
    if (page == Page::ChannelList) {
        // No car shown (no owned car matched): nothing to make current.
        // No car shown (no owned car matched the current one): nothing to make current.
        auto* channel = dynamic_cast<CChannelScreen*>(Context().frame.GetPage(Page::ChannelList));
        if (channel && m_pCar) channel->SelectCar(m_pCar);
    } else if (page == Page::GameRoom) {
        const int index = OwnedIndexOfRow(m_nHighlighted);
        if (index >= 0) {
            const KCarInfo& car = Context().title.ownedCars[index];
            if (car.carId != carscreens::kNoCar)
                Context().network.SendSelectCarRequest(car.carId, static_cast<u8>(carscreens::ColourOf(car)));
        }
    }
    // Must follow the choice above, because it empties the list and resets the highlight.
    Hide();
    PlayEffect("lobby_ok");
    // Calls the dialog class directly, past the child check in CBitmapDialog::OnOK.
    plat::ui::Dialog::OnOK();
}

void CCarListPopup::OnCancel() {
    Hide();
    // The file is named here because it is not the effect's name plus ".wav".
    Context().frame.PlayEffect("lobby_cancel", "lobby_cancle.wav");
    plat::ui::Dialog::OnCancel();
}

// Frees the sprite also when the window is destroyed without having been hidden.
void CCarListPopup::OnDestroy() {
    CBitmapDialog::OnDestroy();
    m_preview.Setup(nullptr, &kPreviewTarget, kOriginX, kOriginY);
    m_sprite.reset();
}
