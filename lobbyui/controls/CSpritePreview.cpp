/*
 * Draws a sprite into an off-screen surface made for the call and then transfers it to the target
 * rectangle. Setup must come first, as the rectangle, origin and pack it stores drive both draws.
 * DrawCar stretches its whole canvas onto the rectangle, whereas DrawSprite hands the zoom to the
 * sprite's own draw call and copies pixels one to one.
 */
#include "lobbyui/controls/CSpritePreview.h"

#include "engine/graphics/KSprite.h"
#include "engine/info/KCarInfo.h"
#include "platform/ui/Paint.h"

namespace {
constexpr u8 kEquipped = 0x40;
constexpr int kMaxCanvas = 4096;  // a scale near zero must not ask for a huge canvas
}  // namespace

bool CSpritePreview::Setup(KSprite* pack, const plat::Rect* target, int originX, int originY) {
    m_pSprite = pack;
    // A null target keeps the previous rectangle.
    if (target) m_rcTarget = *target;
    m_nOriginX = originX;
    m_nOriginY = originY;
    m_nWidth = m_rcTarget.right - m_rcTarget.left;
    m_nHeight = m_rcTarget.bottom - m_rcTarget.top;
    return true;
}

plat::Size CSpritePreview::CarCanvas(int width, int height, float scale) {
    // The negated test refuses NaN too. A 100 x 80 target at scale 2 gives 50 x 40, while 0.01
    // gives about 10000 x 8000, over the limit, and so {0, 0}, which makes DrawCar return.
    if (!(scale > 0.0f)) return {0, 0};
    const float w = static_cast<float>(width) / scale, h = static_cast<float>(height) / scale;
    if (w > kMaxCanvas || h > kMaxCanvas) return {0, 0};
    return {static_cast<int>(w), static_cast<int>(h)};
}

void CSpritePreview::DrawCar(plat::Canvas& dc, const char* animation, int frame, float scale, bool fillBack, u32 back,
                             const KCarInfo* car, bool classBadge, int badgeFrame) {
    const plat::Size canvas = CarCanvas(m_nWidth, m_nHeight, scale);
    if (canvas.cx <= 0 || canvas.cy <= 0) return;
    // Shifts the origin so that the target's centre lands on the canvas centre: width 100 at scale
    // 2 has a canvas of 50 and offX = -25, at scale 0.5 a canvas of 200 and offX = 50.
    const int offX = (canvas.cx - m_nWidth) / 2, offY = (canvas.cy - m_nHeight) / 2;
    plat::Surface surface(canvas.cx, canvas.cy, plat::ui::TheCompositor().Format());
    plat::Canvas mem(&surface);
    if (fillBack) mem.FillRect(surface.Bounds(), back);
    const int x = m_nOriginX + offX, y = m_nOriginY + offY;
    if (m_pSprite) {
        m_pSprite->DrawToDC(&mem, animation, frame, x, y);
        if (car)
            for (const KPartInfo& p : car->parts)
                if (p.partId != 255 && (p.flags & kEquipped)) m_pSprite->DrawToDC(&mem, p.nameKey, frame, x, y);
    }
    if (classBadge && m_pLobby) m_pLobby->DrawToDC(&mem, "car_class", badgeFrame, 0, 2);
    dc.StretchHalftone(m_rcTarget, surface, surface.Bounds());
}

void CSpritePreview::DrawSprite(plat::Canvas& dc, const char* animation, int frame, float zoom, bool fillBack,
                                u32 back) {
    // Zoom counts from 0: 0 keeps the target's size, 1 doubles it, and -1 or below draws nothing.
    const float k = zoom + 1.0f;
    if (!(k > 0.0f) || m_nWidth * k > kMaxCanvas || m_nHeight * k > kMaxCanvas) return;
    const int cw = static_cast<int>(static_cast<float>(m_nWidth) * k);
    const int ch = static_cast<int>(static_cast<float>(m_nHeight) * k);
    if (cw <= 0 || ch <= 0) return;
    plat::Surface surface(cw, ch, plat::ui::TheCompositor().Format());
    plat::Canvas mem(&surface);
    if (fillBack) mem.FillRect(surface.Bounds(), back);
    if (m_pSprite) m_pSprite->DrawToDC(&mem, animation, frame, m_nOriginX, m_nOriginY, zoom);
    dc.BitBlt(m_rcTarget.left, m_rcTarget.top, m_nWidth, m_nHeight, surface, 0, 0);
}

bool CSpritePreview::SetPalette(int palette, KResourceManager* resources) {
    return m_pSprite && m_pSprite->ChangePalette(static_cast<s8>(palette), resources, 1);
}
