/*
 * Helpers for screens that show cars: they load sprites and palettes, work out colours and stat
 * bars, edit a car's part slots and fill rows of buttons. They keep no state of their own; the
 * caller passes in the car, the controls and the page numbers. For parts, TakeOffIncompatible
 * frees slots that PutOn can then fill, and PutOn sorts the slots again. For lists, StepPage moves
 * the page number that ShowCarPage and ShowSwatches turn into indices.
 */
#include "lobbyui/CarScreens.h"

#include "client/title/CTitleManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/resources/KResourceManager.h"
#include "lobbyui/CBitmapDialog.h"
#include "engine/info/KInfoDatabase.h"
#include "lobbyui/controls/CColorButton.h"
#include "lobbyui/controls/CRadioButton.h"
#include "lobbyui/controls/CSpritePreview.h"
#include "platform/Canvas.h"
#include "platform/ui/Paint.h"

#include <algorithm>
#include <iterator>

namespace carscreens {

const char* const kClassLabelKeys[kClasses] = {"PD_C_CLASS", "PD_B_CLASS", "PD_A_CLASS", "PD_S_CLASS"};
const char* const kClassLetters[kClasses] = {"C", "B", "A", "S"};

// Drops the last four characters without checking that they are an extension: "abcde.xyz" gives
// "abcde". Null and names of four characters or fewer give an empty string.
std::string Stem(const char* fileName) {
    const std::size_t n = fileName ? std::strlen(fileName) : 0;
    return n > 4 ? std::string(fileName, n - 4) : std::string();
}

// A sprite that fails to load comes back as null, with no palette change tried.
KSprite* LoadCarSprite(KResourceManager& resources, const char* spriteFile, int palette) {
    KSprite* sprite = resources.LoadSprite(spriteFile, 0);
    if (sprite) sprite->ChangePalette(static_cast<s8>(palette), &resources, 1);
    return sprite;
}

bool LoadPaletteSet(KResourceManager& resources, const char* archiveName, KPaletteSet& set) {
    const std::string stem = Stem(archiveName);
    // Without a stem there is no file name to build, so the set is left untouched.
    if (stem.empty()) return false;
    const std::string dir = resources.GetSpriteDir();
    return set.Load(resources.FormatPath("%s\\%s.pal", dir.c_str(), stem.c_str()));
}

int ColourCount(const KPaletteSet& set) {
    // The swatches index the set's palettes: a set of fewer than three gives
    // no colour, and no count reaches past the palettes it holds.
    return std::clamp(set.Count() - 2, 0, KPaletteSet::kPalettes - 2);
}

// Takes entry 70 of a palette of three-byte colours, at byte offset 210. Bytes 12, 34, 56 in hex
// give 0x123456.
u32 SwatchColour(const u8* palette) {
    const u8* rgb = palette + 70 * 3;
    return static_cast<u32>(rgb[0]) << 16 | static_cast<u32>(rgb[1]) << 8 | rgb[2];
}

// The bars stand for top speed above 130000, then the high and the low four bits of performance.
// In a frame 100 wide, a speed of 150000 gives 20000 / 400 = 50 pixels, and performance 0xA5 gives
// 10 / 0.16 = 62 and 5 / 0.16 = 31. Clamping keeps slower cars at zero and faster ones inside the
// frame; a four-bit value of 15 reaches only 93.
void StatBars(const KCarInfo& car, const plat::Rect frames[3], plat::Rect bars[3]) {
    const double values[3] = {static_cast<double>(car.maxSpeed) - 130000.0, static_cast<double>(car.performance >> 4),
                              static_cast<double>(car.performance & 0x0F)};
    const double ranges[3] = {40000.0, 16.0, 16.0};
    for (int i = 0; i < 3; ++i) {
        const int width = frames[i].right - frames[i].left;
        const double length = std::clamp(values[i] / (ranges[i] / width), 0.0, static_cast<double>(width));
        bars[i] = frames[i];
        bars[i].right = frames[i].left + static_cast<int>(length);
    }
}

void DrawStatBars(plat::Canvas& dc, const plat::Rect bars[3]) {
    for (int i = 0; i < 3; ++i)
        if (bars[i].right > bars[i].left) dc.FillRect(bars[i], kBarColours[i]);
}

// Both count and selected refer to the whole set, not the page: with 8 per page, swatch 2 on page
// 1 is index 10. Palettes are read only below count, so count must not exceed what the set holds.
void ShowSwatches(CColorButton* swatches, int perPage, int page, int count, int selected, const KPaletteSet& set) {
    for (int i = 0; i < perPage; ++i) {
        const int index = page * perPage + i;
        CColorButton& swatch = swatches[i];
        swatch.ShowWindow(index < count);
        if (index < count) {
            swatch.m_crFill = SwatchColour(set.Palette(index));
            index == selected ? swatch.Select() : swatch.Deselect();
        }
        swatch.Invalidate(true);
    }
}

// Loading replaces the parts held by the shared database, so the result is a vector of copies that
// a later call can't change. A file that fails to load gives an empty vector.
std::vector<KPartInfo> PartsOfFile(KInfoDatabase& info, const KCarInfo& car) {
    std::vector<KPartInfo> parts;
    info.ResetParts();
    const std::string file = Stem(car.spriteFile) + ".cri";
    if (info.LoadPartInfo(file.c_str()))
        for (int k = 0; k < kNoPart; ++k)
            if (const KPartInfo* p = info.FindPart(static_cast<u8>(k))) parts.push_back(*p);
    return parts;
}

void TurnPreview(CBitmapDialog& screen, CSpritePreview& preview, const KCarInfo& car) {
    // Draws straight to the window instead of waiting for a paint message; the screen's animation
    // frame selects the view.
    plat::ui::WindowDC dc(screen);
    preview.DrawCar(dc, "0", static_cast<int>(screen.AnimationFrame()), 1.0f, true, kPreviewBack, &car,
                    false, 0);
}

// The stable sort keeps parts that compare equal in their present order.
void SortParts(KCarInfo& car) {
    std::stable_sort(std::begin(car.parts), std::end(car.parts),
                     [](const KPartInfo& a, const KPartInfo& b) { return ComparePartOrder(&a, &b) < 0; });
}

std::vector<u8> TakeOffIncompatible(KCarInfo& car, const KPartInfo& part) {
    std::vector<u8> removed;
    for (KPartInfo& p : car.parts) {
        if (p.partId == kNoPart || !(p.flags & kEquipped)) continue;
        // textC is a bit set indexed by part id, and a set bit means the two parts go together. Id
        // 19 is bit 3 of byte 2. Empty and unequipped slots were skipped above.
        if ((part.textC[p.partId / 8] >> (p.partId % 8)) & 1) continue;
        // The id is noted before Reset wipes the slot.
        removed.push_back(p.partId);
        p.Reset();
    }
    return removed;
}

void PutOn(KCarInfo& car, const KPartInfo& part, int fallbackSlot) {
    KPartInfo* slot = nullptr;
    for (KPartInfo& p : car.parts)
        if (p.partId == kNoPart) {
            slot = &p;
            break;
        }
    // With no empty slot, the part in the fallback slot is overwritten; the index is clamped, so
    // -1 means slot 0.
    if (!slot) slot = &car.parts[std::clamp(fallbackSlot, 0, KCarInfo::kPartSlots - 1)];
    *slot = part;
    // The flag is set on the slot's copy, leaving the caller's part unchanged. The sort that
    // follows may move parts, so slot indices taken earlier no longer hold.
    slot->flags |= kEquipped;
    SortParts(car);
}

// Matches by id whether or not the part is equipped. The slots are not sorted afterwards.
void TakeOff(KCarInfo& car, u8 partId, bool firstOnly) {
    for (KPartInfo& p : car.parts)
        if (p.partId == partId) {
            p.Reset();
            if (firstOnly) return;
        }
}

// A part that sits in a slot without the equipped flag does not count as worn.
bool Wears(const KCarInfo& car, u8 partId) {
    for (const KPartInfo& p : car.parts)
        if (p.partId == partId && (p.flags & kEquipped)) return true;
    return false;
}

void ShadowText(plat::Canvas& dc, const std::string& text, plat::Rect rect, unsigned flags) {
    // The black copy, one pixel right and down, goes first so that the white text covers it. The
    // canvas keeps white as its text colour afterwards.
    plat::Rect shadow = rect.Offset(1, 1);
    dc.SetTextColor(0x000000);
    dc.DrawText(text, shadow, flags);
    dc.SetTextColor(0xFFFFFF);
    dc.DrawText(text, rect, flags);
}

void SetupClassTabs(CBitmapDialog& dialog, CRadioButton* tabs, const plat::Rect* rects, bool shop) {
    const std::string strip = dialog.TitlePath("btn_class.bmp");
    // tabs and rects must each hold kClasses entries, in the order of kClassLabelKeys.
    for (int k = 0; k < kClasses; ++k) {
        CBitmapDialog::SetupRadioButton(&tabs[k], &rects[k], strip.c_str(), shop ? "" : nullptr);
        const plat::Rect r = tabs[k].GetClientRect();
        tabs[k].SetItem(nullptr, r.left, r.top, r.right, r.bottom, 0, nullptr, dialog.Text(kClassLabelKeys[k]).c_str(),
                        0, 0, CRadioButton::kNoKind, 0);
        if (shop) tabs[k].SetLabelPosition(5, 7);
    }
}

// The array must hold at least five buttons, the page size ShowCarPage also uses.
void ResetCarButtons(CRadioButton* buttons) {
    for (int i = 0; i < 5; ++i) {
        buttons[i].Reset();
        buttons[i].SetLabelPosition(10, 11);
        buttons[i].Deselect();
        buttons[i].Invalidate(true);
    }
}

void ShowCarPage(CBitmapDialog& dialog, CRadioButton* buttons, const KCarInfo* cars, int count, int page,
                 int selected) {
    for (int i = 0; i < 5; ++i) {
        CRadioButton& button = buttons[i];
        const int index = page * 5 + i;
        const KCarInfo* car = index >= 0 && index < count ? &cars[index] : nullptr;
        // A car without a name key leaves its button hidden; later cars don't move up, so a
        // button's place still gives its index. With 12 cars, button 3 on page 2 is index 13 and
        // is hidden too.
        if (!car || !car->nameKey[0]) {
            button.ShowWindow(false);
            continue;
        }
        button.ShowWindow(true);
        const plat::Rect r = button.GetClientRect();
        button.SetItem(nullptr, r.left, r.top, r.right, r.bottom, car->carId, nullptr,
                       dialog.Text(Field(car->nameKey).c_str()).c_str(), 0, 0, 0, 0);
        index == selected ? button.Select() : button.Deselect();
        button.Invalidate(true);
    }
}

// Moves the page within its range and returns the sound to play. With 3 pages, a step of 1 from
// page 2 stays on 2 and gives the refusal sound. A page count of 0 is treated as a single page 0.
const char* StepPage(int& page, int pageCount, int step) {
    const int last = std::max(0, pageCount - 1);
    const int next = page + step;
    if (next < 0 || next > last) {
        page = next < 0 ? 0 : last;
        return "lobby_cancle";
    }
    page = next;
    return "lobby_cursor";
}

}  // namespace carscreens
