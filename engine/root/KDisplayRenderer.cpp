/*
 * Composes into one frame and presents it on the display; MakeRenderer builds this renderer only
 * when no factory is installed, and Init must come first because it creates the frame.
 */
#include "engine/root/KDisplayRenderer.h"

#include "platform/Bitmap.h"
#include "platform/Display.h"

namespace {

RendererFactory& Factory() {
    static RendererFactory f;
    return f;
}

}  // namespace

void SetRendererFactory(RendererFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<KRenderDevice> MakeRenderer() {
    if (Factory()) return Factory()();
    return std::make_unique<KDisplayRenderer>();
}

bool KDisplayRenderer::Init(void*, u8 windowed, int width, int height, const char* fontFace) {
    fontFace_ = fontFace ? fontFace : "";
    plat::Display& display = plat::GetDisplay();
    // A display that is already open is kept as it is, so windowed counts here only when this call
    // opens it.
    if (!display.IsOpen() && !display.Open("Plinkerdrome", windowed != 0)) return false;
    auto format = plat::FormatForMode(display.Mode());
    return format && frame_.Create(width, height, *format);
}

bool KDisplayRenderer::Present() { return plat::GetDisplay().Present(frame_); }

bool KDisplayRenderer::SaveScreenshot(const char* path) { return path && plat::SaveBmp24(path, frame_); }

bool KDisplayRenderer::SetWindowed(u8 windowed) { return plat::GetDisplay().SetWindowed(windowed != 0); }
