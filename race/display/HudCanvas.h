#pragma once
// What the in-race display draws through: sprite frames of an archive at an
// anchor (plain, colour-keyed; scaled; or a clipped rectangle of the frame,
// for the gauge), text in one of the renderer's fonts, and the track's
// minimap picture. ViewportCanvas is the real one, over the race viewport
// and its renderer; the display's tests record the calls instead, so the
// display's positions and frames are checked without reading pixels.
//
// Every call is safe with a null archive or map (it draws nothing); a
// missing animation or frame draws nothing either (KSprite's rule).
#include "platform/Geometry.h"
#include "platform/Types.h"

class KSprite;
class KMap;
class KViewport;

class IHudCanvas {
public:
    enum class Way : u8 { Plain, Scaled };
    // Text styles of the renderer: 0 plain, 1 black at the eight positions
    // around the point and then the colour, 3 black at the four beside it
    // (above, below, left, right) and then the colour.
    enum TextStyle : int { kPlain = 0, kOutline8 = 1, kOutline4 = 3 };

    virtual ~IHudCanvas() = default;
    // Plain: KSprite::Draw (flags 0, box colour 0, colour-keyed);
    // Scaled: KSprite::DrawScaled with the scale (flags 0, colour 0).
    virtual void Sprite(KSprite* archive, const char* animation, int frame, int x, int y, Way way,
                        float scale = 1.0f) = 0;
    // KSprite::DrawClipped: the frame's source rectangle into the destination.
    virtual void Clipped(KSprite* archive, const char* animation, int frame, const int src[4], const int dst[4]) = 0;
    // CP949 text with its top-left corner at (x, y), font of 11, 12 or 14 pixels.
    virtual void Text(int x, int y, const char* text, u32 colour, int fontSize, int style) = 0;
    virtual void Minimap(KMap* map, int x, int y) = 0;
    // The size of that text in that font (plain, without its outline): none
    // where the canvas measures nothing.
    virtual plat::Size TextExtent(const char* text, int fontSize) { return {}; }
    // A line of one pixel from (x1, y1) to (x2, y2), both ends included.
    virtual void Line(int x1, int y1, int x2, int y2, u32 colour) {}
};

// The canvas of the race view: sprites into the viewport, text and the
// minimap into its renderer's target.
class ViewportCanvas final : public IHudCanvas {
public:
    explicit ViewportCanvas(KViewport* viewport) : viewport_(viewport) {}
    void Sprite(KSprite* archive, const char* animation, int frame, int x, int y, Way way, float scale) override;
    void Clipped(KSprite* archive, const char* animation, int frame, const int src[4], const int dst[4]) override;
    void Text(int x, int y, const char* text, u32 colour, int fontSize, int style) override;
    void Minimap(KMap* map, int x, int y) override;
    plat::Size TextExtent(const char* text, int fontSize) override;
    void Line(int x1, int y1, int x2, int y2, u32 colour) override;

private:
    KViewport* viewport_;
};
