/*
 * Lets the player choose one of up to five starter cars and one of five colours, then sends the
 * choice to the server. Enter loads the cars and selects the first one present. Each choice of a
 * car runs the same chain: SelectCar loads the preview, RefreshSwatchColours reads the palettes of
 * that preview, SelectColour goes back to colour 0 and UpdateStatBars recomputes the bars. OnPaint
 * draws texts and bars, while OnTick animates the preview. A confirmed choice disables the page
 * until Enter is called again.
 */
#include "lobbyui/CFirstCarScreen.h"

#include "client/frame/CMainFrame.h"
#include "client/net/CNetworkDevice.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/info/KInfoDatabase.h"
#include "engine/resources/KResourceManager.h"
#include "lobbyui/CMessageBox.h"
#include "lobbyui/CarScreens.h"
#include "platform/Text.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Paint.h"

using plat::Rect;
using plat::ui::ControlKind;
using plat::ui::ControlRow;

namespace {

using C = CFirstCarScreen;

// Five squares of 105 pixels, 109 apart; the index is also the car id that Enter looks up.
constexpr Rect kCarRects[C::kCars] = {
    {49, 86, 154, 191}, {158, 86, 263, 191}, {267, 86, 372, 191}, {376, 86, 481, 191}, {485, 86, 590, 191}};
// The index of a swatch is the palette number it stands for, and the colour number sent on
// confirmation.
constexpr Rect kSwatchRects[C::kCars] = {Rect::FromSize(426, 352, 36, 34), Rect::FromSize(466, 352, 36, 34),
                                         Rect::FromSize(506, 352, 36, 34), Rect::FromSize(546, 352, 36, 34),
                                         Rect::FromSize(586, 352, 36, 34)};
constexpr Rect kConfirmRect{544, 415, 624, 465};

constexpr ControlRow kRows[] = {
    {C::kConfirm, ControlKind::OwnerDrawButton, kConfirmRect, 0, true, ""},
    {C::kCar0, ControlKind::OwnerDrawButton, kCarRects[0], 0, true, ""},
    {C::kCar1, ControlKind::OwnerDrawButton, kCarRects[1], 0, true, ""},
    {C::kCar2, ControlKind::OwnerDrawButton, kCarRects[2], 0, true, ""},
    {C::kCar3, ControlKind::OwnerDrawButton, kCarRects[3], 0, true, ""},
    {C::kCar4, ControlKind::OwnerDrawButton, kCarRects[4], 0, true, ""},
    {C::kSwatch0, ControlKind::OwnerDrawButton, kSwatchRects[0], 0, true, ""},
    {C::kSwatch1, ControlKind::OwnerDrawButton, kSwatchRects[1], 0, true, ""},
    {C::kSwatch2, ControlKind::OwnerDrawButton, kSwatchRects[2], 0, true, ""},
    {C::kSwatch3, ControlKind::OwnerDrawButton, kSwatchRects[3], 0, true, ""},
    {C::kSwatch4, ControlKind::OwnerDrawButton, kSwatchRects[4], 0, true, ""},
};
const plat::ui::DialogTemplate kTemplate{true, {640, 480}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};

constexpr Rect kPreviewTarget{231, 283, 414, 450};
constexpr int kOriginX = 91, kOriginY = 120;
constexpr Rect kDescriptionArea{27, 288, 213, 382};
constexpr Rect kNameArea{251, 255, 392, 271};
// Each frame is 120 pixels wide, the same as kWidth in UpdateStatBars; change both together, or a
// full bar no longer fits its frame.
constexpr Rect kBarFrames[3] = {{484, 260, 604, 264}, {484, 278, 604, 282}, {484, 296, 604, 300}};
// Where each starter car's picture sits in its button, from the top.
constexpr int kPictureY[C::kCars] = {56, 54, 56, 54, 56};
constexpr u32 kWhite = 0xFFFFFF;

const HoverButtonRow kButtons[] = {{C::kConfirm, kConfirmRect, "btn_choice.bmp", "PD_SELECT"}};
constexpr PaintedArea kPainted[] = {
    {PaintedArea::Kind::Text, kDescriptionArea, "description"},
    {PaintedArea::Kind::Text, kNameArea, "car name"},
    {PaintedArea::Kind::Bar, kBarFrames[0], "speed"},
    {PaintedArea::Kind::Bar, kBarFrames[1], "acceleration"},
    {PaintedArea::Kind::Bar, kBarFrames[2], "handling"},
    {PaintedArea::Kind::Picture, kPreviewTarget, "preview"},
};
const DialogLayout kLayout{"bg_first.bmp", &kTemplate, kButtons, kPainted};

}  // namespace

const DialogLayout& CFirstCarScreen::Layout() { return kLayout; }

CFirstCarScreen::CFirstCarScreen(const LobbyContext& context) : CBitmapDialog(context, &kTemplate, kIdd) {
    // Registers the page as the first-car view; the pointer is plain, so the page must outlive its
    // use there.
    context.title.Views().firstCar = this;
    for (int i = 0; i < 3; ++i) m_rcBar[i] = kBarFrames[i];
}

CFirstCarScreen::~CFirstCarScreen() = default;

bool CFirstCarScreen::Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) {
    // The path is set before the base class creates the window, so the background is known by
    // then.
    SetBackgroundPath(TitlePath(kLayout.background));
    return CBitmapDialog::Create(idd, parent, cx, cy, nCmdShow);
}

void CFirstCarScreen::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Control(dx, kConfirm, m_btnConfirm);
    for (int i = 0; i < kCars; ++i) plat::ui::DDX_Control(dx, kCarIds[i], m_btnCar[i]);
    for (int i = 0; i < kCars; ++i) plat::ui::DDX_Control(dx, kSwatchIds[i], m_swatch[i]);
}

bool CFirstCarScreen::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    const std::string strip = TitlePath("btn_carchoice.bmp");
    // All five buttons share one image strip; the car pictures and names are added by Enter, once
    // the cars are known.
    for (int i = 0; i < kCars; ++i) SetupRadioButton(&m_btnCar[i], &kCarRects[i], strip.c_str(), nullptr);
    SetupHoverButtons(kButtons);
    return true;
}

// The preview is detached before its pack is freed, so it is not left pointing at a deleted
// sprite. Enter uses this before reloading, OnDestroy for the final release.
void CFirstCarScreen::FreePacks() {
    m_preview.Setup(nullptr, &kPreviewTarget, kOriginX, kOriginY);
    m_previewPack.reset();
    for (auto& pack : m_smallPacks) pack.reset();
}

void CFirstCarScreen::Enter() {
    KResourceManager& resources = Context().resources;
    // The answer to a confirmation leaves this page; a later visit starts usable.
    EnableWindow(true);
    FreePacks();
    for (int i = 0; i < kCars; ++i) {
        // Starter cars are ids 0 to 4. A missing one gives null: its button is hidden and its slot
        // skipped, and SelectCar refuses it.
        m_cars[i] = Context().info.FindCar(static_cast<u16>(i));
        CRadioButton& button = m_btnCar[i];
        button.ShowWindow(m_cars[i] != nullptr);
        if (!m_cars[i]) continue;
        const std::string small = carscreens::Stem(m_cars[i]->spriteFile) + "_r.nri";
        m_smallPacks[i].reset(resources.LoadSprite(small.c_str(), 0));
        const plat::Rect r = button.GetClientRect();
        const std::string label = Text(carscreens::Field(m_cars[i]->nameKey).c_str());
        button.SetItem(m_smallPacks[i].get(), r.left, r.top, r.right, r.bottom, 0, "0", label.c_str(), 0, 0,
                       CRadioButton::kNoKind, 0);
        button.SetSpriteY(kPictureY[i]);
        button.Invalidate(true);
    }
    for (int i = 0; i < kCars; ++i) {
        // White is only the starting fill; RefreshSwatchColours replaces it once a car's palettes
        // are loaded.
        m_swatch[i].SetColor(static_cast<unsigned>(kSwatchIds[i]), this, kWhite, kWhite, kWhite, 2);
        m_swatch[i].MoveWindow(kSwatchRects[i], true);
    }
    // The first starter car there is (car 0 in a whole data tree).
    m_nSelected = -1;
    // The selection was set to -1 because SelectCar ignores the car already selected, and
    // FreePacks has just dropped its preview. If cars 0 and 1 are missing, first ends at 2. If all
    // are missing it ends at 5, nothing is selected, and the three calls below return without
    // doing anything.
    int first = 0;
    while (first < kCars && !m_cars[first]) ++first;
    if (first < kCars) SelectCar(first);
    RefreshSwatchColours();
    SelectColour(0);
    UpdateStatBars();
    Invalidate(true);
}

// Anything outside 1 to 4 becomes 0, including the -1 of no selection, so the result always fits
// the u16 of the request.
int CFirstCarScreen::GetSelectedCar() const { return m_nSelected >= 1 && m_nSelected <= 4 ? m_nSelected : 0; }

// Does nothing for the current car, an index out of range or a missing car. Hence a selection of 0
// or more always has a non-null m_cars entry, which UpdateStatBars and OnPaint rely on.
void CFirstCarScreen::SelectCar(int i) {
    if (i == m_nSelected || i < 0 || i >= kCars || !m_cars[i]) return;
    // While the flag is set OnTick does not draw; between reset and Setup the preview still refers
    // to the old, freed pack.
    m_bBusy = true;
    m_previewPack.reset(carscreens::LoadCarSprite(Context().resources, m_cars[i]->spriteFile, 0));
    m_preview.Setup(m_previewPack.get(), &kPreviewTarget, kOriginX, kOriginY);
    m_bBusy = false;
    m_nSelected = i;
    carscreens::SelectOnly(m_btnCar, kCars, i);
    // Only the areas that depend on the car are repainted. Callers follow with UpdateStatBars, so
    // the new bar lengths are ready for the paint.
    InvalidateRect(kDescriptionArea, true);
    InvalidateRect(kNameArea, true);
    for (const Rect& r : kBarFrames) InvalidateRect(r, true);
}

// Needs the preview pack, since the palette set is found by that sprite's base name; without a
// pack or a set the swatches keep their colours.
void CFirstCarScreen::RefreshSwatchColours() {
    KPaletteSet set;
    if (!m_previewPack || !carscreens::LoadPaletteSet(Context().resources, m_previewPack->BaseName(), set)) return;
    // Bounded by both the swatches and the palettes: a set of three fills swatches 0 to 2.
    for (int i = 0; i < kCars && i < set.Count(); ++i) {
        m_swatch[i].m_crFill = carscreens::SwatchColour(set.Palette(i));
        m_swatch[i].Invalidate(true);
    }
}

// Records and marks the colour but does not recolour the preview; OnCommand does that with
// SetPalette.
void CFirstCarScreen::SelectColour(int i) {
    if (!m_previewPack || i < 0 || i >= kCars) return;
    m_nColour = i;
    carscreens::SelectOnly(m_swatch, kCars, i);
}

void CFirstCarScreen::UpdateStatBars() {
    if (m_nSelected < 0) return;
    const KCarInfo& car = *m_cars[m_nSelected];
    constexpr double kWidth = 120.0;
    // Speeds from 130000 to 170000 map to 0 to 120 pixels: 150000 gives 20000 * 120 / 40000 = 60,
    // so the bar runs from 484 to 544. The other two values share one field, acceleration above
    // the low four bits and handling in them: 0xA5 gives 10 * 120 / 16 = 75 and 5 * 120 / 16 =
    // 37.5, cut to 37.
    const double values[3] = {(static_cast<double>(car.maxSpeed) - 130000.0) * kWidth / 40000.0,
                              (car.performance >> 4) * kWidth / 16.0, (car.performance & 0x0F) * kWidth / 16.0};
    for (int i = 0; i < 3; ++i) {
        m_rcBar[i] = kBarFrames[i];
        m_rcBar[i].right = kBarFrames[i].left + static_cast<int>(values[i]);
    }
}

void CFirstCarScreen::OnPaint(plat::ui::PaintDC& dc) {
    if (m_nSelected < 0) return;
    const KCarInfo& car = *m_cars[m_nSelected];
    // Save and Restore keep the font and background mode set here from leaking into later drawing
    // on the same context.
    dc.Save();
    dc.SelectFont(plat::ui::GetFrameFonts().normal);
    dc.SetBkMode(plat::BkMode::Transparent);
    carscreens::ShadowText(dc, Text(carscreens::Field(car.descriptionKey).c_str()), kDescriptionArea, plat::kTextWordBreak);
    carscreens::ShadowText(dc, Text(carscreens::Field(car.nameKey).c_str()), kNameArea, plat::kTextCenter);
    carscreens::DrawStatBars(dc, m_rcBar);
    dc.Restore();
}

// Draws straight to the window rather than through OnPaint, so the animation advances without
// invalidating the page. The frame number comes from the main frame's shared counter.
void CFirstCarScreen::OnTick() {
    if (m_bBusy || !m_preview.Pack()) return;
    plat::ui::WindowDC dc(*this);
    m_preview.DrawSprite(dc, "0", static_cast<int>(Context().frame.AnimationFrame()), 1.0f, true,
                         carscreens::kPreviewBack);
}

void CFirstCarScreen::OnConfirm() {
    if (CMessageBox::Ask(Context(), Text("PANEL_CAR_CONFIRM").c_str(), MessageBoxKind::OkCancel, plat::kTextCenter)) {
        // Disabled before the request is sent, so the choice cannot be confirmed twice while the
        // answer is pending; Enter enables the page again.
        EnableWindow(false);
        Context().network.SendChooseFirstCarRequest(static_cast<u16>(GetSelectedCar()), static_cast<u8>(m_nColour));
        Context().frame.PlayEffect("lobby_car", "lobby_car.wav");
    } else {
        Context().frame.PlayEffect("lobby_cancle", "lobby_cancle.wav");
    }
}

bool CFirstCarScreen::OnCommand(int id, plat::ui::Cmd code) {
    if (code != plat::ui::Cmd::Clicked) return CBitmapDialog::OnCommand(id, code);
    for (int i = 0; i < kCars; ++i) {
        if (id == kCarIds[i]) {
            SelectCar(i);
            // Must follow SelectCar, because the palettes are looked up through the newly loaded
            // preview pack.
            RefreshSwatchColours();
            SelectColour(0);
            UpdateStatBars();
            return true;
        }
        if (id == kSwatchIds[i]) {
            SelectColour(i);
            m_preview.SetPalette(i, &Context().resources);
            return true;
        }
    }
    // Without a starter car there is nothing to confirm.
    if (id == kConfirm && m_nSelected >= 0) OnConfirm();
    // The confirm button counts as handled even when no car is selected, so its click does not
    // reach the base class.
    return id == kConfirm || CBitmapDialog::OnCommand(id, code);
}

void CFirstCarScreen::OnDestroy() {
    CBitmapDialog::OnDestroy();
    // The packs go last, after the window, because the car buttons were given plain pointers to
    // them.
    FreePacks();
}
