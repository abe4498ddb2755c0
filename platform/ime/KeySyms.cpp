/*
 * Turns a key event's X keysym and keycode into a game key code, and the text it types into CP949.
 * The two results are worked out apart: DikOfKey goes by the keycode where there is one and by the
 * keysym otherwise, while TypedText uses only the keysym and the modifier state, then passes its
 * UTF-8 through TypedToCp949. Nothing is stored between calls.
 */
#include "platform/ime/KeySyms.h"

#include "platform/Cp949.h"
#include "platform/Input.h"
#include "platform/ime/ImeLink.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>

namespace plat::ime {

std::string TypedToCp949(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 0xEA >> 4 is 14, so 3 bytes. A stray continuation byte
        // counts as 1, so the loop still advances.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        n = std::min(n, s.size() - i);
        std::string one = Utf8ToCp949(s.substr(i, n));
        // A '?' in the result marks a loss unless the source character was itself '?'.
        bool lost = one.empty() || (one.find('?') != std::string::npos && s.substr(i, n) != "?");
        out += lost ? std::string("?") : one;
        i += n;
    }
    return out;
}

std::string TypedText(u32 keysym, u32 state) {
    if (state & kControlMask) return {};
    char utf8[8] = {};
    // The count returned includes the closing NUL, so 1 or less means no text.
    if (xkb_keysym_to_utf8(keysym, utf8, sizeof utf8) <= 1) return {};
    const unsigned char first = static_cast<unsigned char>(utf8[0]);
    // Return, Escape and Delete do have a character (0x0D, 0x1B, 0x7F), which must not reach the
    // text.
    if (first < 0x20 || first == 0x7F) return {};
    return TypedToCp949(utf8);
}

namespace {

// The kernel's key codes of the keys whose code is not their set-1 scan
// code (those below 0x59 are).
struct Extended {
    u16 evdev;
    u8 dik;
};
constexpr Extended kExtended[] = {
    {96, dik::NumpadEnter}, {97, dik::RControl}, {98, dik::Divide}, {99, dik::SysRq}, {100, dik::RMenu},
    {102, dik::Home}, {103, dik::Up}, {104, dik::Prior}, {105, dik::Left}, {106, dik::Right}, {107, dik::End},
    {108, dik::Down}, {109, dik::Next}, {110, dik::Insert}, {111, dik::Delete}, {119, dik::Pause},
    {122, dik::Hangul}, {123, dik::Hanja}, {125, dik::LWin}, {126, dik::RWin}, {127, dik::Apps},
};

// Keysyms of the US layout's keys (the unshifted and the shifted one).
struct Sym {
    u32 keysym;
    u8 dik;
};
// Digits and letters are absent because DikOfKey handles them before searching here.
constexpr Sym kSyms[] = {
    {0xff0d, dik::Return}, {0xff08, dik::Back}, {0xff09, dik::Tab}, {0xff1b, dik::Escape}, {0x20, dik::Space},
    {0xff51, dik::Left}, {0xff52, dik::Up}, {0xff53, dik::Right}, {0xff54, dik::Down}, {0xff50, dik::Home},
    {0xff57, dik::End}, {0xff55, dik::Prior}, {0xff56, dik::Next}, {0xff63, dik::Insert}, {0xffff, dik::Delete},
    {0xff8d, dik::NumpadEnter}, {0xff31, dik::Hangul}, {0xff34, dik::Hanja},
    {'-', dik::Minus}, {'_', dik::Minus}, {'=', dik::Equals}, {'+', dik::Equals}, {'[', dik::LBracket},
    {'{', dik::LBracket}, {']', dik::RBracket}, {'}', dik::RBracket}, {';', dik::Semicolon}, {':', dik::Semicolon},
    {'\'', dik::Apostrophe}, {'"', dik::Apostrophe}, {'`', dik::Grave}, {'~', dik::Grave},
    {'\\', dik::Backslash}, {'|', dik::Backslash}, {',', dik::Comma}, {'<', dik::Comma}, {'.', dik::Period},
    {'>', dik::Period}, {'/', dik::Slash}, {'?', dik::Slash}, {'!', 0x02}, {'@', 0x03}, {'#', 0x04}, {'$', 0x05},
    {'%', 0x06}, {'^', 0x07}, {'&', 0x08}, {'*', 0x09}, {'(', 0x0A}, {')', 0x0B},
};

}  // namespace

// A keycode of 8 or more decides alone: if it is unknown the result is 0, and the keysym is not
// consulted.
u8 DikOfKey(u32 keysym, u32 keycode) {
    if (keycode >= 8) {
        const u32 evdev = keycode - 8;
        // Keycode 38 gives 30 (0x1E), returned as it is; keycode 104 gives 96, found in kExtended
        // as NumpadEnter.
        if (evdev > 0 && evdev < 0x59) return static_cast<u8>(evdev);
        for (const Extended& e : kExtended)
            if (e.evdev == evdev) return e.dik;
        return 0;
    }
    if (keysym >= '1' && keysym <= '9') return static_cast<u8>(dik::D1 + (keysym - '1'));
    if (keysym == '0') return dik::D0;
    if (keysym >= 'a' && keysym <= 'z') keysym -= 'a' - 'A';
    if (keysym >= 'A' && keysym <= 'Z') {
        // Letter codes follow the keyboard's rows, not the alphabet, so they need a table.
        static constexpr u8 kLetters[26] = {dik::A, dik::B, dik::C, dik::D, dik::E, dik::F, dik::G, dik::H, dik::I,
                                            dik::J, dik::K, dik::L, dik::M, dik::N, dik::O, dik::P, dik::Q, dik::R,
                                            dik::S, dik::T, dik::U, dik::V, dik::W, dik::X, dik::Y, dik::Z};
        return kLetters[keysym - 'A'];
    }
    for (const Sym& s : kSyms)
        if (s.keysym == keysym) return s.dik;
    return 0;
}

}  // namespace plat::ime
