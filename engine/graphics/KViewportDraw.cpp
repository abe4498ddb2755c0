// The viewport's drawing: the depth-sorted world sprites and the forwards
// to the renderer.
#include "engine/graphics/KRenderer.h"
#include "engine/graphics/KSprite.h"
#include "engine/graphics/KViewport.h"
#include "engine/info/KCarInfo.h"

#include <cstring>

namespace {
// Tested against a queue item's flags: this bit asks for the car's equipped parts as well as its
// own sprite.
constexpr u32 kDrawParts = 2;
constexpr u32 kDrawBreakParts = 8;
constexpr u8 kEquipped = 0x40;
constexpr int kDrawnPartSlots = 10;
}  // namespace

// Sorting comes first so that nearer sprites paint over farther ones. Equipped parts are drawn
// straight after their own car, at the same position, scale and flags, so a farther car's parts
// cannot cover a nearer car.
void KViewport::FlushDrawQueue() {
    SortDrawQueue();
    for (int i = 0; i < queueCount_; ++i) {
        const KDrawItem& item = queue_[i];
        if (!item.sprite) continue;
        // An empty animation name reaches DrawScaled as null, and it also decides below whether
        // opt_break needs its flag.
        const bool named = item.animation[0] != '\0';
        item.sprite->DrawScaled(this, named ? item.animation : nullptr, item.frame, item.x, item.y, item.scale,
                                item.flags, item.colour);
        if (!(item.flags & kDrawParts) || !item.car) continue;
        for (int slot = 0; slot < kDrawnPartSlots; ++slot) {
            // A slot left as Reset makes it fails both tests: its id is 255 and its flags, 63,
            // lack 0x40.
            const KPartInfo& part = item.car->parts[slot];
            if (part.partId == 255 || !(part.flags & kEquipped)) continue;
            // With a named animation, item flags of 2 skip opt_break and 10 (2 + 8) draws it.
            // Without a name it is drawn either way.
            if (named && std::strcmp(part.nameKey, "opt_break") == 0 && !(item.flags & kDrawBreakParts)) continue;
            item.sprite->DrawScaled(this, part.nameKey, item.frame, item.x, item.y, item.scale, item.flags,
                                    item.colour);
        }
    }
    queueCount_ = 0;
}

// Without a renderer, the forwards that return a value report false and the others do nothing.
bool KViewport::Blt(const plat::Surface* surface, const int src[4], const int dst[4], u8 mirror) {
    return renderer_ ? renderer_->Blt(surface, src, dst, mirror) : false;
}

bool KViewport::BltFast(const plat::Surface* surface, int width, int height, int x, int y, u8 colourKeyed) {
    return renderer_ ? renderer_->BltFast(surface, width, height, x, y, colourKeyed) : false;
}

void KViewport::FillRect(const int rect[4], u32 colour) {
    if (renderer_) renderer_->FillRect(rect, colour);
}

bool KViewport::DrawLayers(int x, int y, int width, int height, const plat::WrappedLayer8* layers, int count,
                           const plat::Palette256& palette, u32 keyColour) {
    return renderer_ ? renderer_->DrawLayers(x, y, width, height, layers, count, palette, keyColour) : false;
}

bool KViewport::SetWindowed(u8 windowed) { return renderer_ ? renderer_->SetWindowed(windowed) : false; }

void KViewport::ClearGround() {
    if (renderer_) renderer_->ClearGround();
}

void KViewport::BlitGround() {
    if (renderer_) renderer_->BlitGround();
}

// Each coordinate is clamped on its own after projection: an end at (700, -20) becomes (639, 0),
// which can change the line's slope.
void KViewport::DrawLine3D(const float from[3], const float to[3], u32 colour) {
    if (!renderer_) return;
    int x1, y1, x2, y2;
    ProjectPoint(from, &x1, &y1, nullptr);
    ProjectPoint(to, &x2, &y2, nullptr);
    auto cx = [](int v) { return v < 0 ? 0 : v > 639 ? 639 : v; };
    auto cy = [](int v) { return v < 0 ? 0 : v > 479 ? 479 : v; };
    renderer_->DrawLine(cx(x1), cy(y1), cx(x2), cy(y2), colour);
}
