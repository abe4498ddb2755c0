#pragma once
// The picture of a plain system message box, drawn by the platform's own text
// layer, so that Korean shows whatever fonts the window system has (the
// window system's own boxes draw with its core fonts, which most desktops
// lack for Korean). The SDL box shows it in a window of its own; headless
// runs write it as a screenshot.
//
// Contract:
//  - Layout: the text (CP949; line feeds break lines, words wrap at
//    kMaxTextWidth) in the Korean face at kFontHeight pixels, black on the
//    button face colour, kMargin from the left and top; under it the kind's
//    buttons (OK; OK, Cancel; Yes, No) of kButtonSize, kButtonGap apart,
//    centred, kMargin above the bottom edge. The box is at least kMinWidth
//    wide and as wide as its text or buttons need.
//  - The first button is the default: Enter answers it, as a click on it
//    does. Escape and the window's close give the kind's escape answer (OK
//    for an OK box, else Cancel or No).
//  - Draw puts the whole box into a surface of GetSize(); the button given
//    as pressed draws sunken, the focused one carries the focus rectangle.
#include "platform/Geometry.h"
#include "platform/MessageBox.h"
#include "platform/Surface.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class SystemBoxPicture {
public:
    static constexpr int kFontHeight = 13;
    static constexpr int kMargin = 14;
    static constexpr int kMaxTextWidth = 420;
    static constexpr int kMinWidth = 200;
    static constexpr Size kButtonSize{75, 23};
    static constexpr int kButtonGap = 8;

    SystemBoxPicture(BoxKind kind, std::string_view textCp949);

    Size GetSize() const { return size_; }
    // Where the text is laid out (box coordinates).
    Rect TextRect() const { return text_; }
    int ButtonCount() const { return static_cast<int>(buttons_.size()); }
    Rect ButtonRect(int i) const { return buttons_[static_cast<std::size_t>(i)].rect; }
    BoxAnswer ButtonAnswer(int i) const { return buttons_[static_cast<std::size_t>(i)].answer; }
    // The button under a point of the box, -1 for none.
    int ButtonAt(Point p) const;
    BoxAnswer EscapeAnswer() const;

    void Draw(Surface& out, int pressed = -1, int focused = 0) const;

private:
    struct Button {
        Rect rect;
        BoxAnswer answer;
        const char* label;
    };
    BoxKind kind_;
    std::string text_cp949_;
    Rect text_;
    Size size_;
    std::vector<Button> buttons_;
};

}  // namespace plat
