/*
 * Lays out and paints a small message box as one picture. The constructor does all the measuring:
 * it picks the buttons, measures the wrapped text, derives the box size from both and places each
 * button. The hit test and Draw then only read those stored rectangles. Measuring and painting
 * share one font and one set of text flags; if they differed, the text could outgrow the room
 * reserved for it.
 */
#include "platform/SystemBoxPicture.h"

#include "platform/Canvas.h"
#include "platform/Text.h"

#include <algorithm>

namespace plat {

namespace {

constexpr u32 kFace = 0xD4D0C8;  // the button face of the era's desktop
constexpr unsigned kTextFlags = kTextLeft | kTextWordBreak | kTextNoPrefix;

FontPtr BoxFont() { return CreateFont("", SystemBoxPicture::kFontHeight, 400); }

}  // namespace

SystemBoxPicture::SystemBoxPicture(BoxKind kind, std::string_view textCp949) : kind_(kind), text_cp949_(textCp949) {
    switch (kind) {
    case BoxKind::Ok: buttons_ = {{{}, BoxAnswer::Ok, "OK"}}; break;
    case BoxKind::OkCancel: buttons_ = {{{}, BoxAnswer::Ok, "OK"}, {{}, BoxAnswer::Cancel, "Cancel"}}; break;
    case BoxKind::YesNo: buttons_ = {{{}, BoxAnswer::Yes, "Yes"}, {{}, BoxAnswer::No, "No"}}; break;
    }
    // The text's own size, wrapped at the widest line a box takes.
    Size textSize{0, kFontHeight};
    // Without a font the text counts as one line, 0 wide and 13 high, so the buttons still get
    // valid places.
    if (FontPtr font = BoxFont()) {
        Surface scratch;
        scratch.Create(1, 1, PixelFormat::Xrgb8888);
        Canvas dc(&scratch);
        dc.SelectFont(font);
        Rect r{0, 0, kMaxTextWidth, 0};
        dc.DrawText(text_cp949_, r, kTextFlags | kTextCalcRect);
        textSize = {r.Width(), std::max(r.Height(), kFontHeight)};
    }
    const int count = ButtonCount();
    const int rowWidth = count * kButtonSize.cx + (count - 1) * kButtonGap;
    // OK and Cancel under a text 100 wide: the row takes 2 * 75 + 8 = 158, the candidates are 200,
    // 128 and 186, and the box becomes 200 wide. The buttons then start at x = 21 and x = 104.
    const int width = std::max({kMinWidth, textSize.cx + 2 * kMargin, rowWidth + 2 * kMargin});
    text_ = Rect::FromSize(kMargin, kMargin, width - 2 * kMargin, textSize.cy);
    const int buttonTop = text_.bottom + kMargin + 4;
    size_ = {width, buttonTop + kButtonSize.cy + kMargin};
    int x = (width - rowWidth) / 2;
    for (Button& b : buttons_) {
        b.rect = Rect::FromSize(x, buttonTop, kButtonSize.cx, kButtonSize.cy);
        x += kButtonSize.cx + kButtonGap;
    }
}

int SystemBoxPicture::ButtonAt(Point p) const {
    for (int i = 0; i < ButtonCount(); ++i)
        if (ButtonRect(i).Contains(p)) return i;
    return -1;
}

BoxAnswer SystemBoxPicture::EscapeAnswer() const {
    switch (kind_) {
    case BoxKind::Ok: return BoxAnswer::Ok;
    case BoxKind::OkCancel: return BoxAnswer::Cancel;
    case BoxKind::YesNo: return BoxAnswer::No;
    }
    return BoxAnswer::Ok;
}

void SystemBoxPicture::Draw(Surface& out, int pressed, int focused) const {
    // A surface that already has the right size is reused; the fill below covers whatever it held.
    if (out.Width() != size_.cx || out.Height() != size_.cy) out.Create(size_.cx, size_.cy, PixelFormat::Xrgb8888);
    Canvas dc(&out);
    const Rect all{0, 0, size_.cx, size_.cy};
    dc.FillRect(all, kFace);
    DrawBevel(dc, all, true);
    FontPtr font = BoxFont();
    if (!font) return;
    dc.SelectFont(font);
    dc.SetBkMode(BkMode::Transparent);
    dc.SetTextColor(0x000000);
    Rect t = text_;
    dc.DrawText(text_cp949_, t, kTextFlags);
    for (int i = 0; i < ButtonCount(); ++i) {
        const Button& b = buttons_[static_cast<std::size_t>(i)];
        DrawBevel(dc, b.rect, i != pressed);
        Rect label = b.rect;
        // The label moves one pixel right and down with the sunken bevel.
        if (i == pressed) label = label.Offset(1, 1);
        dc.DrawText(b.label, label, kTextCenter | kTextVCenter | kTextSingleLine | kTextNoPrefix);
        if (i == focused) dc.DrawFocusRect({b.rect.left + 4, b.rect.top + 4, b.rect.right - 4, b.rect.bottom - 4});
    }
}

}  // namespace plat
