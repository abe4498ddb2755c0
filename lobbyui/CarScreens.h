#pragma once
// What the car screens share (first car, car list, car shop, garage): the
// names a car's files are made from, its palette set and the swatch colours,
// the stat bars (the channel page's too), the parts tried on a preview car, the page buttons'
// stepping and the class tabs.
#include "engine/graphics/KPaletteSet.h"
#include "engine/info/KCarInfo.h"
#include "platform/Geometry.h"
#include "platform/Types.h"

#include <cstring>
#include <string>
#include <vector>

class CBitmapDialog;
class CColorButton;
class CRadioButton;
class CSpritePreview;
class KInfoDatabase;
class KResourceManager;
class KSprite;
namespace plat {
class Canvas;
}

namespace carscreens {

constexpr u16 kNoCar = 65535;
constexpr u8 kNoPart = 255;
constexpr u8 kEquipped = 0x40;
constexpr u8 kNewMark = 0x80;
constexpr u32 kPreviewBack = 0x00657A;  // RGB(0, 101, 122)
// The stat bars' colours: top speed, acceleration, handling.
constexpr u32 kBarColours[3] = {0xF79CCE, 0xF7E710, 0x00FFBD};
constexpr int kClasses = 4;
// The class tabs' labels, C to S.
extern const char* const kClassLabelKeys[kClasses];
// The class letters the car shop's confirmation names.
extern const char* const kClassLetters[kClasses];

// A text field of a record, which need not be terminated.
template <std::size_t N>
std::string Field(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}
// The file name less its last four characters (its extension); "" when it
// is not longer than that.
std::string Stem(const char* fileName);

// The car's class (high nibble of classColour), colour (low nibble) and sale
// kind (high nibble of saleSound: 0 for PD, 1 through the web shop, 2 to 4
// not in the shop).
inline int ClassOf(const KCarInfo& car) { return car.classColour >> 4; }
inline int ColourOf(const KCarInfo& car) { return car.classColour & 0x0F; }
inline int SaleKindOf(const KCarInfo& car) { return car.saleSound >> 4; }

// The car's sprite archive (the caller owns it), recoloured with a palette
// of its set; null when it does not load.
KSprite* LoadCarSprite(KResourceManager& resources, const char* spriteFile, int palette);
// The palette set named after an archive: the sprite directory,
// "<name less four characters>.pal"; false when it cannot be read.
bool LoadPaletteSet(KResourceManager& resources, const char* archiveName, KPaletteSet& set);
// The colours a set offers: two fewer than its palettes, never below 0 nor
// more than the set holds.
int ColourCount(const KPaletteSet& set);
// A swatch's colour: entry 70 of a 256-colour palette, as 0x00RRGGBB.
u32 SwatchColour(const u8* palette);

// The stat bars of the channel page, the car shop and the garage, each in
// its frame: right = left + value / (range / width of that frame), in
// floating point, truncated toward zero; top speed counts from 130000 over
// 40000, acceleration (high nibble of performance) and handling (low nibble)
// over 16. A bar never leaves its frame: a speed below 130 km/h gives an
// empty bar, one above 170 km/h a full one.
void StatBars(const KCarInfo& car, const plat::Rect frames[3], plat::Rect bars[3]);
// The three bars filled in their colours (an empty bar fills nothing).
void DrawStatBars(plat::Canvas& dc, const plat::Rect bars[3]);

// The shops' colour swatches, perPage to a page: those of page `page`
// among `count` colours shown with the palette's swatch colour (the one of
// index `selected` selected), the others hidden; each repainted.
void ShowSwatches(CColorButton* swatches, int perPage, int page, int count, int selected, const KPaletteSet& set);
// Every part of the car's parts file, by id (a file's ids need not start
// at 0 nor follow its record order); none when the file cannot be read.
std::vector<KPartInfo> PartsOfFile(KInfoDatabase& info, const KCarInfo& car);
// The shops' preview of a car: one turn step at the interface frame, on the
// preview's background, with the car's parts.
void TurnPreview(CBitmapDialog& screen, CSpritePreview& preview, const KCarInfo& car);

// Sorts a car's 255 part records for display.
void SortParts(KCarInfo& car);
// Takes every equipped part the part cannot be worn with (missing from its
// compatibility set) off the car; their ids, in slot order.
std::vector<u8> TakeOffIncompatible(KCarInfo& car, const KPartInfo& part);
// Puts a copy of the part on the car, equipped: into the first empty record,
// else into record fallbackSlot; then sorts the records.
void PutOn(KCarInfo& car, const KPartInfo& part, int fallbackSlot);
// Takes the records with that id off the car (empty records): every one, or
// only the first.
void TakeOff(KCarInfo& car, u8 partId, bool firstOnly = false);
// Has the car an equipped record with that id?
bool Wears(const KCarInfo& car, u8 partId);

// A text drawn black one pixel right and down, then white, as the screens
// draw their texts on the bitmaps.
void ShadowText(plat::Canvas& dc, const std::string& text, plat::Rect rect, unsigned flags);

// Button `selected` of a row selected, the others not (-1: none); each
// repainted.
template <class Button>
void SelectOnly(Button* buttons, int count, int selected) {
    for (int i = 0; i < count; ++i) {
        i == selected ? buttons[i].Select() : buttons[i].Deselect();
        buttons[i].Invalidate(true);
    }
}
// The class tabs C to S placed with "btn_class.bmp" and labelled; the shops'
// tabs have an empty tooltip and their label at (5, 7).
void SetupClassTabs(CBitmapDialog& dialog, CRadioButton* tabs, const plat::Rect* rects, bool shop);
// The five car buttons emptied for a new list, their labels at (10, 11).
void ResetCarButtons(CRadioButton* buttons);
// Page `page` of the cars, five to a page, on the five car buttons: a car
// with a name is shown labelled with it, selected when its index is
// `selected`; the buttons of no car are hidden.
void ShowCarPage(CBitmapDialog& dialog, CRadioButton* buttons, const KCarInfo* cars, int count, int page,
                 int selected);

// A page button: page + step kept within 0 .. pageCount - 1 (0 when there
// is none); the effect to play, "lobby_cursor" when the page changed,
// "lobby_cancle" when it was already at the end.
const char* StepPage(int& page, int pageCount, int step);

}  // namespace carscreens
