#pragma once
// A car picture (with its equipped parts) or one sprite frame, drawn from a
// sprite archive into a fixed rectangle of a screen. Screens own one per
// picture and call it from their OnTick on a window context
// (plat::ui::WindowDC of the screen), so the picture advances with the
// interface tick and stays covered by the popups above the screen.
//
//   preview.Setup(pack, &rect, originX, originY);   // where the hotspot goes
//   preview.SetInterfaceSprites(title.lobbySprite); // for the class badge
//   plat::ui::WindowDC dc(*this);
//   preview.DrawCar(dc, "0", host->AnimationFrame(), 1.0f, true, 0x00657A, &car, false, 0);
//
// DrawCar renders a canvas of (width / scale) x (height / scale) pixels with
// the car at the origin, centred, and stretches it onto the rectangle with
// half-tone averaging: scale 2 shows the car twice as large about the same
// point. DrawSprite renders at the zoom and copies the top-left part. The
// preview owns nothing; every draw builds its canvas anew.
#include "platform/Canvas.h"
#include "platform/Geometry.h"
#include "platform/Types.h"

class KResourceManager;
class KSprite;
struct KCarInfo;

class CSpritePreview {
public:
    virtual ~CSpritePreview() = default;

    bool Setup(KSprite* pack, const plat::Rect* target, int originX, int originY);
    void SetInterfaceSprites(KSprite* lobby) { m_pLobby = lobby; }
    KSprite* Pack() const { return m_pSprite; }

    void DrawCar(plat::Canvas& dc, const char* animation, int frame, float scale, bool fillBack, u32 back,
                 const KCarInfo* car, bool classBadge, int badgeFrame);
    void DrawSprite(plat::Canvas& dc, const char* animation, int frame, float zoom, bool fillBack, u32 back);
    // The palette of the archive's own palette set (plain name).
    bool SetPalette(int palette, KResourceManager* resources);

    // The canvas DrawCar renders for a scale (tests, and callers that size
    // their own pictures).
    static plat::Size CarCanvas(int width, int height, float scale);

private:
    int m_nOriginX = 0, m_nOriginY = 0;
    plat::Rect m_rcTarget;
    KSprite* m_pSprite = nullptr;
    int m_nWidth = 0, m_nHeight = 0;
    KSprite* m_pLobby = nullptr;
};
