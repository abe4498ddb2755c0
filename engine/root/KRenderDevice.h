#pragma once
// What the engine root and the client core use of the renderer: its
// initialisation, the presentation of the composed frame, the screenshot and
// the switch between window and full screen. The engine's sprite renderer
// implements it; until that is installed (SetRendererFactory), the engine
// uses KDisplayRenderer, a composed 640 x 480 frame on the platform display.
#include "platform/Types.h"

namespace plat {
class Surface;
}

#include <functional>
#include <memory>

class KRenderDevice {
public:
    virtual ~KRenderDevice() = default;
    // window: the main window's handle; fontFace: the text of "PD_FONT".
    virtual bool Init(void* window, u8 windowed, int width, int height, const char* fontFace) = 0;
    virtual bool Present() = 0;
    // Writes the composed frame as a BMP; false when it cannot.
    virtual bool SaveScreenshot(const char* path) = 0;
    virtual bool SetWindowed(u8 windowed) = 0;
    // The surface that text and debug lines are drawn on before Present.
    virtual plat::Surface* DrawSurface() = 0;
    // The face given to Init (CP949).
    virtual const char* FontFace() const = 0;
};

using RendererFactory = std::function<std::unique_ptr<KRenderDevice>()>;
// Installs the renderer the engine creates (nullptr: the display renderer).
void SetRendererFactory(RendererFactory factory);
std::unique_ptr<KRenderDevice> MakeRenderer();
