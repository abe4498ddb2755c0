#pragma once
// A sprite archive (".nri"): one 8-bit palette, frames (8-bit images, raw or
// run-length coded rows) turned into keyed surfaces of the renderer at load,
// and named animations whose frames are assembled from parts (a frame image
// at an offset, optionally mirrored). Pure black is transparent everywhere.
//
// Loading checks every count, size, run and index against the file; a bad
// file gives false (the boxes of the format's own errors are shown) and
// leaves the archive empty. Drawing never fails: a missing animation, a frame
// index out of range, an empty frame or a part wholly off screen draw nothing.
#include "engine/graphics/KSpriteTarget.h"
#include "platform/Surface.h"
#include "platform/Types.h"

#include <cstddef>
#include <memory>
#include <vector>

class KRenderer;
class KResourceManager;
struct KCarInfo;
namespace plat {
class Canvas;
}

struct KSpriteFrame {
    int width = 0;
    int height = 0;
    int byteSize = 0;         // height x stride, stride = width rounded up to 4
    std::vector<u8> pixels;   // rows of stride bytes, top row first; empty when dropped
    std::unique_ptr<plat::Surface> surface;  // keyed on black; null for an empty frame
};

struct KAnimPart {
    u32 frameIndex = 0;  // into the archive's frames (checked at load)
    s32 x = 0;
    s32 y = 0;
    u32 word3 = 0;
    u32 flags = 0;  // bit 0: mirrored left-right
    u32 word5 = 0;
    u32 word6 = 0;
};

struct KAnimBox {
    static constexpr u32 kUnused = 0xCDCDCDCDu;
    s32 left = 0, top = 0, right = 0, bottom = 0;
    bool Used() const { return static_cast<u32>(left) != kUnused; }
};

struct KAnimFrame {
    u32 value = 0;  // display time in milliseconds
    int partCount = 0;
    std::vector<KAnimPart> parts;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;  // bounding box of the parts
    KAnimBox boxes[6];
    u8 blockA[48] = {};
    u8 blockB[48] = {};
    char tail[32] = {};  // zero-terminated; an emoticon's first frame names its sound
};

struct KSpriteAnimation {
    char name[32] = {};
    int frameCount = 0;
    std::vector<KAnimFrame> frames;
};

class KSprite {
public:
    static constexpr int kBaseNameMax = 32;

    KSprite();
    virtual ~KSprite();
    KSprite(const KSprite&) = delete;
    KSprite& operator=(const KSprite&) = delete;

    // A file that cannot be loaded shows its box, unless quiet: then its
    // text goes to the debugger output alone. A damaged archive is
    // refused with a line there and no box, quiet or not; boxShown, when
    // given, is set when a box was shown (a warning of a file that loads
    // shows one too).
    bool Load(const char* path, KRenderer* renderer, u8 dropPixels, bool quiet = false, bool* boxShown = nullptr);
    // The same over the file's bytes; path names it (base name, messages).
    bool LoadBytes(const char* path, const u8* data, std::size_t size, KRenderer* renderer, u8 dropPixels,
                   bool quiet = false, bool* boxShown = nullptr);

    // First animation of exactly that name; null for none (and for a null name).
    KSpriteAnimation* FindAnimation(const char* name);
    // Frame count of that animation, -1 for none.
    int GetFrameCount(const char* name);

    // Unscaled, parts at (x + part x, y + part y), not mirrored; a null name
    // draws the first animation. flags bit 0: fill the frame's used boxes
    // with colour before each part.
    void Draw(KSpriteTarget* vp, const char* name, int frame, int x, int y, u32 flags, u32 colour, u8 colourKeyed);
    // Scaled; a null name draws only the first part of the first animation's frame.
    void DrawScaled(KSpriteTarget* vp, const char* name, int frame, int x, int y, float scale, u32 flags,
                    u32 colour);
    // Every part's surface, from src to dst (left, top, right, bottom), not
    // mirrored, part offsets unused.
    void DrawClipped(KSpriteTarget* vp, const char* name, int frame, const int src[4], const int dst[4]);
    // Queues the frame for depth-sorted drawing at a world position.
    void DrawInWorld(KSpriteTarget* vp, const float position[3], const char* name, int frame, u32 flags,
                     u32 colour, const KCarInfo* car);
    // Into a drawing context through the archive palette; palette colour
    // exactly black leaves the destination unchanged. Needs the 8-bit pixels.
    void DrawToDC(plat::Canvas* dc, const char* name, int frame, int x, int y, float unused = 1.0f);

    // Recolours with palette number (0 to 6) of the palette set named after
    // the archive: base name less ".nri" (plainName 1) or less "_r.nri"
    // (plainName 0), in the sprite directory. Needs the 8-bit pixels.
    bool ChangePalette(s8 paletteNumber, KResourceManager* resources, u8 plainName);

    int FrameCount() const { return static_cast<int>(frames_.size()); }
    const KSpriteFrame& Frame(int i) const { return frames_[static_cast<std::size_t>(i)]; }
    int AnimationCount() const { return static_cast<int>(animations_.size()); }
    const KSpriteAnimation& Animation(int i) const { return animations_[static_cast<std::size_t>(i)]; }
    const char* BaseName() const { return baseName_; }
    const u8* Palette() const { return palette_; }

private:
    void Clear();
    // The animation frame to draw: null for a missing name (null: the first
    // animation) or a frame index out of range.
    const KAnimFrame* Resolve(const char* name, int frame);
    const KSpriteFrame* PartFrame(const KAnimPart& part) const;
    void FillBoxes(KSpriteTarget* vp, const KAnimFrame& af, float scale, int x, int y, u32 colour);

    std::vector<KSpriteFrame> frames_;
    std::vector<KSpriteAnimation> animations_;
    u8 palette_[768];
    char baseName_[kBaseNameMax + 1];
    KRenderer* renderer_ = nullptr;
};
