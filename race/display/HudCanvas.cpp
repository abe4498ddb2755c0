/*
 * Passes the display's drawing calls on to the race viewport and its renderer. Sprites and the
 * minimap go through the viewport, text and lines through the renderer, which is looked up on each
 * call. With no viewport or renderer nothing is drawn and a text measures zero.
 */
#include "race/display/HudCanvas.h"

#include "engine/graphics/KMap.h"
#include "engine/graphics/KRenderer.h"
#include "engine/graphics/KSprite.h"
#include "engine/graphics/KViewport.h"

void ViewportCanvas::Sprite(KSprite* archive, const char* animation, int frame, int x, int y, Way way, float scale) {
    if (!archive || !viewport_) return;
    if (way == Way::Scaled)
        archive->DrawScaled(viewport_, animation, frame, x, y, scale, 0, 0);
    else
        archive->Draw(viewport_, animation, frame, x, y, 0, 0, 1);
}

void ViewportCanvas::Clipped(KSprite* archive, const char* animation, int frame, const int src[4], const int dst[4]) {
    if (archive && viewport_) archive->DrawClipped(viewport_, animation, frame, src, dst);
}

void ViewportCanvas::Text(int x, int y, const char* text, u32 colour, int fontSize, int style) {
    if (KRenderer* r = viewport_ ? viewport_->Renderer() : nullptr) r->DrawText(x, y, text, colour, fontSize, style);
}

plat::Size ViewportCanvas::TextExtent(const char* text, int fontSize) {
    KRenderer* r = viewport_ ? viewport_->Renderer() : nullptr;
    if (!r || !text) return {};
    // A size other than 11 or 12 is measured in the 14-pixel font.
    const int font = fontSize == 11 ? KRenderer::kFont11 : fontSize == 12 ? KRenderer::kFont12 : KRenderer::kFont14;
    const plat::FontPtr& f = r->Font(font);
    // The height is the font's and not the text's, so a line placed below the text does not move
    // with its characters.
    return f ? plat::Size{f->Extent(text).cx, f->Height()} : plat::Size{};
}

void ViewportCanvas::Line(int x1, int y1, int x2, int y2, u32 colour) {
    if (KRenderer* r = viewport_ ? viewport_->Renderer() : nullptr) r->DrawLine(x1, y1, x2, y2, colour);
}

void ViewportCanvas::Minimap(KMap* map, int x, int y) {
    if (map && viewport_) map->DrawMinimap(viewport_, x, y);
}
