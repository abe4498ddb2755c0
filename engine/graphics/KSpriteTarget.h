#pragma once
// What a sprite archive draws through in the race: the viewport's 2D
// forwards to the renderer, its projection and its depth-sorted draw queue.
// The viewport implements it; anything else that draws sprites into the
// render target (tests, tools) may too.
#include "platform/Surface.h"
#include "platform/Types.h"

class KSprite;
struct KCarInfo;

// One queued world sprite, drawn far to near when the queue is flushed.
struct KDrawItem {
    float depth = 0.0f;  // normalised depth, the sort key
    int x = 0;
    int y = 0;
    KSprite* sprite = nullptr;
    char animation[32] = {};  // empty: the archive's first animation
    int frame = 0;
    float scale = 1.0f;
    u32 flags = 0;   // bit 1: also the car's equipped parts; bit 3: "opt_break" parts too
    u32 colour = 0;  // box colour
    const KCarInfo* car = nullptr;  // set only with flags bit 1
};

class KSpriteTarget {
public:
    virtual ~KSpriteTarget() = default;

    // The renderer's blits and fill (KRenderer::Blt, BltFast, FillRect).
    virtual bool Blt(const plat::Surface* surface, const int src[4], const int dst[4], u8 mirror) = 0;
    virtual bool BltFast(const plat::Surface* surface, int width, int height, int x, int y, u8 colourKeyed) = 0;
    virtual void FillRect(const int rect[4], u32 colour) = 0;

    // World position to screen x, y and normalised depth.
    virtual bool Project(const float position[3], int* x, int* y, float* depth) = 0;
    virtual void PushDrawItem(const KDrawItem* item) = 0;
    // The camera's world position (x, y, z).
    virtual const float* CameraPosition() const = 0;
    // Projected width of 200 world units at the reference distance.
    virtual float ReferenceWidth() const = 0;
};
