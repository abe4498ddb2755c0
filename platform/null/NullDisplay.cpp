// The display without a screen: keeps the last frame, shows nothing.
#include "platform/Display.h"

#include <algorithm>

namespace plat {

namespace {

// Holds the window's state as plain members that the setters change and the getters report.
// Present works whether or not the window is open, and Close leaves the last frame readable.
class NullDisplay final : public Display {
public:
    using Display::Open;
    bool Open(std::string_view title, bool windowed, const WindowOptions& options) override {
        title_ = std::string(title);
        windowed_ = windowed;
        options_ = options;
        Size desktop = DesktopSize();
        // A positive scale is taken as given; otherwise the factor is fitted to the desktop, less
        // 40 rows unless the window is borderless.
        factor_ = options.scale > 0 ? options.scale
                                    : WholeFactor({desktop.cx, desktop.cy - (options.borderless ? 0 : 40)}, options.frame);
        int w = options.frame.cx * factor_, h = options.frame.cy * factor_;
        // Centred: a 640x480 frame at factor 2 is 1280x960, so left is 0 and top is 32.
        place_ = Rect::FromSize((desktop.cx - w) / 2, (desktop.cy - h) / 2, w, h);
        open_ = true;
        return true;
    }
    WindowOptions Options() const override { return options_; }
    // The new size is stored even while closed, though the result is then false. An open window
    // keeps its top left corner and the factor Open chose.
    bool SetFrameSize(Size frame) override {
        options_.frame = frame;
        if (!open_) return false;
        place_ = Rect::FromSize(place_.left, place_.top, frame.cx * factor_, frame.cy * factor_);
        return true;
    }
    Rect WindowRect() const override {
        if (!open_) return {};
        // place_ is left alone while full screen, so returning to windowed mode gives the old
        // rectangle back.
        if (!windowed_) return Rect::FromSize(0, 0, DesktopSize().cx, DesktopSize().cy);
        return place_;
    }
    bool SetTopmost(bool topmost) override {
        topmost_ = topmost;
        return true;
    }
    bool IsTopmost() const override { return topmost_; }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    bool SetWindowed(bool windowed) override {
        windowed_ = windowed;
        return true;
    }
    bool IsWindowed() const override { return windowed_; }
    void SetTitle(std::string_view title) override { title_ = std::string(title); }
    std::string Title() const override { return title_; }

    bool Present(const Surface& frame) override {
        if (!frame.Valid()) return false;
        // The copy below writes the frame's full byte size, so last_ must match it in size and
        // format first.
        if (last_.Width() != frame.Width() || last_.Height() != frame.Height() || last_.Format() != frame.Format())
            last_.Create(frame.Width(), frame.Height(), frame.Format());
        std::copy(frame.Data(), frame.Data() + frame.ByteSize(), last_.Data());
        return true;
    }
    // Points at the display's own surface, whose contents the next successful Present overwrites;
    // ReadBack gives a copy instead.
    const Surface* LastFrame() const override { return last_.Valid() ? &last_ : nullptr; }
    bool ReadBack(Surface& out) override {
        if (!last_.Valid()) return false;
        out = last_;
        return true;
    }
    bool ReadBackStored(std::vector<u32>&, Size&, DisplayMode&) override { return false; }

    // Returns the count after the change: from 0, a first hide gives -1.
    int ShowCursor(bool show) override { return cursor_ += show ? 1 : -1; }
    int CursorCount() const override { return cursor_; }
    Size DesktopSize() const override { return {1280, 1024}; }
    DisplayMode Mode() const override { return ForcedMode().value_or(DisplayMode{}); }
    bool IsNull() const override { return true; }

private:
    std::string title_;
    bool windowed_ = true;
    bool open_ = false;
    bool topmost_ = false;
    int cursor_ = 0;
    // Set by Open and reused by SetFrameSize.
    int factor_ = 1;
    WindowOptions options_;
    Rect place_;
    Surface last_;
};

}  // namespace

std::unique_ptr<Display> CreateNullDisplay() { return std::make_unique<NullDisplay>(); }

}  // namespace plat
