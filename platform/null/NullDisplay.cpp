// The display without a screen: keeps the last frame, shows nothing.
#include "platform/Display.h"

#include <algorithm>

namespace plat {

namespace {

class NullDisplay final : public Display {
public:
    bool Open(std::string_view title, bool windowed) override {
        title_ = std::string(title);
        windowed_ = windowed;
        open_ = true;
        return true;
    }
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
        if (last_.Width() != frame.Width() || last_.Height() != frame.Height() || last_.Format() != frame.Format())
            last_.Create(frame.Width(), frame.Height(), frame.Format());
        std::copy(frame.Data(), frame.Data() + frame.ByteSize(), last_.Data());
        return true;
    }
    const Surface* LastFrame() const override { return last_.Valid() ? &last_ : nullptr; }
    bool ReadBack(Surface& out) override {
        if (!last_.Valid()) return false;
        out = last_;
        return true;
    }

    int ShowCursor(bool show) override { return cursor_ += show ? 1 : -1; }
    int CursorCount() const override { return cursor_; }
    Size DesktopSize() const override { return {1280, 1024}; }
    DisplayMode Mode() const override { return ForcedMode().value_or(DisplayMode{}); }
    bool IsNull() const override { return true; }

private:
    std::string title_;
    bool windowed_ = true;
    bool open_ = false;
    int cursor_ = 0;
    Surface last_;
};

}  // namespace

std::unique_ptr<Display> CreateNullDisplay() { return std::make_unique<NullDisplay>(); }

}  // namespace plat
