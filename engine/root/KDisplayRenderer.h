#pragma once
// The least renderer: a 640 x 480 frame in the display's format, shown on the
// platform display (the null display when headless) and saved as a 24-bit
// BMP for screenshots.
#include "engine/root/KRenderDevice.h"
#include "platform/Surface.h"

#include <string>

class KDisplayRenderer final : public KRenderDevice {
public:
    bool Init(void* window, u8 windowed, int width, int height, const char* fontFace) override;
    bool Present() override;
    bool SaveScreenshot(const char* path) override;
    bool SetWindowed(u8 windowed) override;
    plat::Surface* DrawSurface() override { return &frame_; }
    const char* FontFace() const override { return fontFace_.c_str(); }

    plat::Surface& Frame() { return frame_; }

private:
    plat::Surface frame_;
    std::string fontFace_;
};
