/*
 * Reads a version 300 sprite archive into frames of 8-bit pixels, a 256-colour palette and named
 * animations, and draws those animations. Loading parses into local lists, makes one surface for
 * each non-empty frame when a renderer is given, and hands the result to the object last. The draw
 * methods resolve a name and frame number to a list of parts, and each part names an image and an
 * offset. Screen drawing blits the surfaces, while drawing to a canvas and recolouring need the
 * 8-bit pixels, which a load may drop. World drawing projects a position and queues an item
 * instead of blitting.
 */
#include "engine/graphics/KSprite.h"

#include "engine/graphics/KPaletteSet.h"
#include "engine/graphics/KRenderer.h"
#include "engine/resources/KResourceManager.h"
#include "engine/util/ByteBuffer.h"
#include "engine/util/Saturate.h"
#include "platform/Canvas.h"
#include "platform/Cp949.h"
#include "platform/Debug.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A frame larger than this on either axis is taken for a broken file: no
// picture of the game comes near it, and it bounds what a file can make us allocate.
constexpr int kMaxFrameSide = 4096;
// Bound on the 8-bit pixels one archive may decode to.
constexpr long long kMaxArchivePixels = 64LL * 1024 * 1024;

// The smallest animation frame in the file: value, part count, boxes of 16 bytes each, two blocks
// and the tail, 232 bytes in all. It bounds a frame count before memory is taken for it.
constexpr std::size_t kAnimFrameFixedBytes = 4 + 4 + 96 + 48 + 48 + 32;
constexpr std::size_t kPartBytes = 7 * 4;

// Holds a 64-bit coordinate within plus or minus 2^30, so that an extreme offset from a file stays
// far off on its own side instead of wrapping round when narrowed to int.
int Sat(long long v) {
    return static_cast<int>(std::clamp<long long>(v, -(1LL << 30), 1LL << 30));
}

bool Magic(const u8* p, const char* m) { return p && std::memcmp(p, m, 4) == 0; }

// Put together byte by byte because run-length rows may start at odd addresses.
u16 Le16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

// The loader's boxes; a quiet load writes their texts to the debugger
// output instead. shown (when given) is set by a box shown.
void Tell(bool quiet, bool* shown, const char* caption, const std::string& text) {
    // A quiet load leaves shown untouched, so the flag reports real boxes and not refusals.
    if (quiet) {
        plat::DebugOut(std::string("KSprite: ") + caption + ": " + text);
        return;
    }
    if (shown) *shown = true;
    plat::ShowMessageBox(plat::BoxKind::Ok, caption, text);
}

// Says why a file was refused, for whoever reads the debugger output.
bool Broken(const char* path, const char* what) {
    plat::DebugOut(std::string("KSprite: ") + (path ? path : "") + ": " + what);
    return false;
}

// Run-length rows into a zeroed image of rows of stride bytes.
bool DecodeRle(const u8* data, std::size_t size, int width, int height, int stride, u8* out) {
    // Each row starts with a 2-byte length that counts itself, followed by runs of skip, literal
    // count and the literals. With width 8, the bytes 09 00 02 00 03 00 AA BB CC are a row of 9
    // bytes: two pixels skipped, three written to columns 2 to 4, and columns 5 to 7 left at index
    // 0.
    std::size_t pos = 0;
    for (int row = 0; row < height; ++row) {
        if (size - pos < 2) return false;
        std::size_t rowLen = Le16(data + pos);
        // A length of 2 is a valid blank row. Less would put the row's end before its first run,
        // and more than the rest of the data would read past it.
        if (rowLen < 2 || rowLen > size - pos) return false;
        const std::size_t rowEnd = pos + rowLen;
        std::size_t p = pos + 2;
        std::size_t col = 0;
        u8* dst = out + static_cast<std::size_t>(row) * stride;
        while (p < rowEnd) {
            if (rowEnd - p < 4) return false;
            std::size_t skip = Le16(data + p), lit = Le16(data + p + 2);
            p += 4;
            // Skip and literals are tested together before the copy. This keeps col at or below
            // width, so the subtraction cannot wrap and a run cannot spill into the next row.
            if (skip + lit > static_cast<std::size_t>(width) - col || lit > rowEnd - p) return false;
            col += skip;  // skipped pixels stay index 0
            std::memcpy(dst + col, data + p, lit);
            col += lit;
            p += lit;
        }
        pos = rowEnd;
    }
    return true;
}

}  // namespace

// Until a load sets the name it is empty, and ChangePalette refuses it for its length.
KSprite::KSprite() {
    std::memset(palette_, 0, sizeof palette_);
    baseName_[0] = '\0';
}

KSprite::~KSprite() = default;

// Frames take their surfaces with them, so pointers got from FindAnimation or Resolve are dead
// after this. The base name and the renderer are kept.
void KSprite::Clear() {
    frames_.clear();
    animations_.clear();
    std::memset(palette_, 0, sizeof palette_);
}

namespace {

// The file name after the last backslash, or after the last slash when there
// is no backslash, or the whole path.
std::string BaseNameOf(const char* path) {
    std::string p = path ? path : "";
    // A backslash wins even when a slash comes later: "a\b/c.nri" gives "b/c.nri".
    std::size_t cut = p.rfind('\\');
    if (cut == std::string::npos) cut = p.rfind('/');
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

// out needs room for kBaseNameMax characters and the terminator. It is left as it was when the
// name is refused.
bool TakeBaseName(const char* path, char* out, bool quiet, bool* shown) {
    std::string base = BaseNameOf(path);
    if (base.size() > static_cast<std::size_t>(KSprite::kBaseNameMax)) {
        Tell(quiet, shown, "error", "Sprite file name length over 32!!");
        return false;
    }
    std::memcpy(out, base.c_str(), base.size() + 1);
    return true;
}

}  // namespace

// The old contents go first, so a failed load leaves an empty sprite and not the previous one. The
// name is checked before the disk is touched. LoadBytes clears and takes the name again because it
// can also be called by itself.
bool KSprite::Load(const char* path, KRenderer* renderer, u8 dropPixels, bool quiet, bool* boxShown) {
    Clear();
    if (!TakeBaseName(path, baseName_, quiet, boxShown)) return false;
    std::vector<unsigned char> bytes;
    if (!path || !plat::ReadWholeFile(path, bytes)) {
        Tell(quiet, boxShown, "Error", std::string("Does not exist nri file(") + (path ? path : "") + ")!!");
        return false;
    }
    return LoadBytes(path, bytes.data(), bytes.size(), renderer, dropPixels, quiet, boxShown);
}

// Everything is parsed into locals and moved into the members at the end, so a refused archive
// leaves no frames or animations behind. Each count from the file is compared with the remaining
// bytes divided by the smallest entry size before a list is sized by it; dividing also avoids an
// overflowing product.
bool KSprite::LoadBytes(const char* path, const u8* data, std::size_t size, KRenderer* renderer, u8 dropPixels,
                        bool quiet, bool* boxShown) {
    Clear();
    if (!TakeBaseName(path, baseName_, quiet, boxShown)) return false;
    // Kept for ChangePalette, which uploads through it later, so the renderer must still exist
    // then. It may be null.
    renderer_ = renderer;
    std::vector<KSpriteFrame> frames;
    std::vector<KSpriteAnimation> animations;
    u8 palette[768] = {};

    ByteReader r(data, size);
    // Archive header (40 bytes) and image header (44 bytes).
    const u8* magic = r.Take(4);
    u32 version = 0, animCount = 0, bits = 0, encoding = 0, imageFlags = 0, frameCount = 0;
    r = GetU32(r, &version);
    r.Take(20);
    r = GetU32(r, &animCount);
    r.Take(8);
    const u8* imageMagic = r.Take(4);
    u32 imageVersion = 0;
    r = GetU32(r, &imageVersion);
    r = GetU32(r, &bits);
    r = GetU32(r, &encoding);
    r = GetU32(r, &imageFlags);
    r.Take(16);
    r = GetU32(r, &frameCount);
    r.Take(4);
    // One overrun test covers the 84 header bytes read above; none of the values is used before
    // it.
    if (r.Overrun() || !Magic(magic, "NORI") || version != 300 || !Magic(imageMagic, "GAWI") || imageVersion != 300)
        return Broken(path, "not an archive of version 300");
    if (bits != 8) {
        Tell(quiet, boxShown, "Error", "It's not 8bit sprite!!");
        return false;
    }

    // The palette block is optional. Without it the 768 bytes keep their zeros.
    if (imageFlags & 1) {
        const u8* palMagic = r.Take(4);
        u32 palVersion = 0, ranges = 0;
        r = GetU32(r, &palVersion);
        r.Take(16);
        r = GetU32(r, &ranges);
        r.Take(4);
        r = GetBytes(r, palette, 768);
        if (r.Overrun() || !Magic(palMagic, "PAL_") || palVersion != 100) return Broken(path, "bad palette block");
        // Ranges are stepped over, 8 bytes each, and the load goes on. A load that succeeds can
        // therefore still have set boxShown.
        if (ranges != 0) {
            if (ranges > r.Remaining() / 8) return Broken(path, "palette ranges past the end");
            Tell(quiet, boxShown, "Warning", plat::KR("팔레트범위지정기능은 사용되지 않습니다."));
            r.Take(static_cast<std::size_t>(ranges) * 8);
        }
    }

    // Each frame takes its offset entry, a sub-image count and at least nothing more.
    if (frameCount > r.Remaining() / 8) return Broken(path, "frame count past the end");
    // The offset table is skipped: frames are read one after another in file order.
    r.Take(static_cast<std::size_t>(frameCount) * 4);
    frames.resize(frameCount);
    long long pixelsTotal = 0;
    for (u32 i = 0; i < frameCount; ++i) {
        u32 subImages = 0;
        r = GetU32(r, &subImages);
        // A sub-image has a header of six 4-byte words, hence 24.
        if (r.Overrun() || subImages > r.Remaining() / 24) return Broken(path, "sub-image count past the end");
        for (u32 k = 0; k < subImages; ++k) {
            u32 dataSize = 0, width = 0, height = 0;
            r = GetU32(r, &dataSize);
            r = GetU32(r, &width);
            r = GetU32(r, &height);
            r.Take(12);
            if (r.Overrun() || dataSize > r.Remaining()) return Broken(path, "sub-image data past the end");
            const u8* img = r.Take(dataSize);
            // The first sub-image becomes the frame. Later ones are still walked, since the reader
            // must end up at the next frame.
            if (k != 0) continue;
            if (width > static_cast<u32>(kMaxFrameSide) || height > static_cast<u32>(kMaxFrameSide))
                return Broken(path, "frame too large");
            KSpriteFrame& f = frames[i];
            // The entry stays in the list with width 0, so the frame numbers used by parts still
            // match.
            if (width == 0 || height == 0) continue;  // an empty frame draws nothing
            const int w = static_cast<int>(width), h = static_cast<int>(height);
            // UploadImage expects rows rounded up to 4 bytes, so a row 5 pixels wide takes 8.
            const int stride = plat::Stride8(w);
            pixelsTotal += static_cast<long long>(stride) * h;
            // Tested before the allocation. Four frames of 4096 x 4096 reach the limit exactly and
            // pass; one more pixel row is refused.
            if (pixelsTotal > kMaxArchivePixels) return Broken(path, "archive too large");
            f.width = w;
            f.height = h;
            f.byteSize = stride * h;
            // The zero fill matters: DecodeRle does not write skipped pixels, and neither format
            // writes the padding.
            f.pixels.assign(static_cast<std::size_t>(f.byteSize), 0);
            if (encoding == 1) {
                if (!DecodeRle(img, dataSize, w, h, stride, f.pixels.data())) return Broken(path, "bad run-length row");
            } else {
                // Asks whether width times height exceeds the data without multiplying. For 100
                // bytes and 8 x 13 pixels, 100 / 8 is 12, less than 13, so the frame is refused;
                // it needs 104.
                if (dataSize / width < height) return Broken(path, "raw frame shorter than its size");
                for (int y = 0; y < h; ++y)
                    std::memcpy(f.pixels.data() + static_cast<std::size_t>(y) * stride,
                                img + static_cast<std::size_t>(y) * w, static_cast<std::size_t>(w));
            }
        }
    }

    // The smallest animation takes an offset entry, a 32-byte name and a frame count.
    if (animCount > r.Remaining() / (4 + 32 + 4)) return Broken(path, "animation count past the end");
    r.Take(static_cast<std::size_t>(animCount) * 4);
    animations.resize(animCount);
    for (u32 a = 0; a < animCount; ++a) {
        KSpriteAnimation& anim = animations[a];
        r = GetBytes(r, reinterpret_cast<u8*>(anim.name), 32);
        // The file need not end the name, and FindAnimation compares it as a C string.
        anim.name[31] = '\0';
        u32 count = 0;
        r = GetU32(r, &count);
        if (r.Overrun() || count > r.Remaining() / (4 + kAnimFrameFixedBytes))
            return Broken(path, "animation frame count past the end");
        r.Take(static_cast<std::size_t>(count) * 4);
        anim.frameCount = static_cast<int>(count);
        anim.frames.resize(count);
        for (KAnimFrame& af : anim.frames) {
            u32 parts = 0;
            r = GetU32(r, &af.value);
            r = GetU32(r, &parts);
            if (r.Overrun() || parts > r.Remaining() / kPartBytes) return Broken(path, "part count past the end");
            af.partCount = static_cast<int>(parts);
            af.parts.resize(parts);
            // Bounds around the parts, in 64 bits because an offset plus a frame size can leave
            // the int range. An animation frame without parts keeps zeros.
            long long minX = 0, minY = 0, maxX = 0, maxY = 0;
            for (u32 p = 0; p < parts; ++p) {
                KAnimPart& part = af.parts[p];
                u32 x = 0, y = 0;
                r = GetU32(r, &part.frameIndex);
                r = GetU32(r, &x);
                r = GetU32(r, &y);
                r = GetU32(r, &part.word3);
                r = GetU32(r, &part.flags);
                r = GetU32(r, &part.word5);
                r = GetU32(r, &part.word6);
                part.x = static_cast<s32>(x);
                part.y = static_cast<s32>(y);
                // Frames were read before animations, so the index can be checked here, ahead of
                // the lookup below.
                if (part.frameIndex >= frameCount) return Broken(path, "part names a frame that does not exist");
                const KSpriteFrame& f = frames[part.frameIndex];
                // An empty frame has no size and counts as a single point at the part's offset.
                long long l = part.x, t = part.y, rr = l + f.width, b = t + f.height;
                if (p == 0) {
                    minX = l, minY = t, maxX = rr, maxY = b;
                } else {
                    minX = std::min(minX, l), minY = std::min(minY, t);
                    maxX = std::max(maxX, rr), maxY = std::max(maxY, b);
                }
            }
            af.minX = Sat(minX), af.minY = Sat(minY), af.maxX = Sat(maxX), af.maxY = Sat(maxY);
            for (KAnimBox& box : af.boxes) {
                u32 v[4] = {};
                for (u32& w : v) r = GetU32(r, &w);
                box.left = static_cast<s32>(v[0]), box.top = static_cast<s32>(v[1]);
                box.right = static_cast<s32>(v[2]), box.bottom = static_cast<s32>(v[3]);
            }
            r = GetBytes(r, af.blockA, 48);
            r = GetBytes(r, af.blockB, 48);
            r = GetBytes(r, reinterpret_cast<u8*>(af.tail), 32);
            af.tail[31] = '\0';
            if (r.Overrun()) return Broken(path, "animation frame past the end");
        }
    }

    // The whole file is good: make the surfaces and keep it.
    for (KSpriteFrame& f : frames) {
        if (f.width == 0) continue;
        // Without a renderer there are no surfaces; the pixels can still be drawn by DrawToDC.
        if (renderer) {
            f.surface = renderer->CreateSurface(f.width, f.height, 1, 0x000000);
            if (f.surface) renderer->UploadImage(f.surface.get(), f.pixels.data(), palette, f.width, f.height);
        }
        // Must follow the upload, which reads these pixels. The swap gives the memory back, where
        // clear() would keep the capacity. From here on DrawToDC skips the frame and ChangePalette
        // refuses the sprite.
        if (dropPixels) std::vector<u8>().swap(f.pixels);
    }
    frames_ = std::move(frames);
    animations_ = std::move(animations);
    std::memcpy(palette_, palette, sizeof palette_);
    return true;
}

// The match is case-sensitive, and the first of two equal names wins. The pointer goes into
// animations_ and lasts until the next load or Clear.
KSpriteAnimation* KSprite::FindAnimation(const char* name) {
    if (!name) return nullptr;
    for (KSpriteAnimation& a : animations_)
        if (std::strcmp(a.name, name) == 0) return &a;
    return nullptr;
}

// An unknown or null name gives -1, which tells it from an animation with 0 frames. Resolve
// differs: there a null name means the first animation.
int KSprite::GetFrameCount(const char* name) {
    KSpriteAnimation* a = FindAnimation(name);
    return a ? a->frameCount : -1;
}

// A null result covers an unknown name, an empty sprite and a frame number out of range, so the
// draw methods need one test for all of them.
const KAnimFrame* KSprite::Resolve(const char* name, int frame) {
    KSpriteAnimation* a = name ? FindAnimation(name) : (animations_.empty() ? nullptr : &animations_[0]);
    if (!a || frame < 0 || frame >= a->frameCount) return nullptr;
    return &a->frames[static_cast<std::size_t>(frame)];
}

// Null for an empty frame as well, so a caller that gets a frame can rely on a size above 0.
const KSpriteFrame* KSprite::PartFrame(const KAnimPart& part) const {
    if (part.frameIndex >= frames_.size()) return nullptr;
    const KSpriteFrame& f = frames_[part.frameIndex];
    return f.width > 0 ? &f : nullptr;
}

void KSprite::FillBoxes(KSpriteTarget* vp, const KAnimFrame& af, float scale, int x, int y, u32 colour) {
    for (const KAnimBox& b : af.boxes) {
        if (!b.Used()) continue;
        int rect[4];
        // Unscaled boxes stay in integers, since float cannot hold every large coordinate exactly.
        // In the scaled case the box shrinks or grows about (x, y): left 10 at scale 0.5 with x
        // 100 gives 105.
        if (scale == 1.0f) {
            rect[0] = Sat(static_cast<long long>(b.left) + x), rect[1] = Sat(static_cast<long long>(b.top) + y);
            rect[2] = Sat(static_cast<long long>(b.right) + x), rect[3] = Sat(static_cast<long long>(b.bottom) + y);
        } else {
            rect[0] = SaturatedInt(static_cast<float>(b.left) * scale + static_cast<float>(x));
            rect[1] = SaturatedInt(static_cast<float>(b.top) * scale + static_cast<float>(y));
            rect[2] = SaturatedInt(static_cast<float>(b.right) * scale + static_cast<float>(x));
            rect[3] = SaturatedInt(static_cast<float>(b.bottom) * scale + static_cast<float>(y));
        }
        vp->FillRect(rect, colour);
    }
}

// Parts are drawn in file order, later ones over earlier ones, at their own size. The mirror bit
// of a part is not looked at here, as it is in DrawScaled.
void KSprite::Draw(KSpriteTarget* vp, const char* name, int frame, int x, int y, u32 flags, u32 colour,
                   u8 colourKeyed) {
    const KAnimFrame* af = vp ? Resolve(name, frame) : nullptr;
    if (!af) return;
    for (const KAnimPart& part : af->parts) {
        if (flags & 1) FillBoxes(vp, *af, 1.0f, x, y, colour);
        const KSpriteFrame* f = PartFrame(part);
        if (!f || !f->surface) continue;
        vp->BltFast(f->surface.get(), f->width, f->height, Sat(static_cast<long long>(x) + part.x),
                    Sat(static_cast<long long>(y) + part.y), colourKeyed);
    }
}

void KSprite::DrawScaled(KSpriteTarget* vp, const char* name, int frame, int x, int y, float scale, u32 flags,
                         u32 colour) {
    const KAnimFrame* af = vp ? Resolve(name, frame) : nullptr;
    if (!af) return;
    // Without a name only the first part is drawn, its boxes unscaled.
    const std::size_t parts = name ? af->parts.size() : std::min<std::size_t>(1, af->parts.size());
    for (std::size_t i = 0; i < parts; ++i) {
        const KAnimPart& part = af->parts[i];
        const KSpriteFrame* f = PartFrame(part);
        // A part without a picture gets size 0 and goes on, because its turn may still paint the
        // boxes.
        const int w = f ? f->width : 0, h = f ? f->height : 0;
        // The offset is scaled before x is added, so the sprite scales about (x, y). A part at
        // -20, 40 wide, at scale 0.5 and x 100 runs from 90 to 110.
        const int left = Sat(static_cast<long long>(SaturatedInt(static_cast<float>(part.x) * scale)) + x);
        const int top = Sat(static_cast<long long>(SaturatedInt(static_cast<float>(part.y) * scale)) + y);
        const int right = Sat(static_cast<long long>(left) + SaturatedInt(static_cast<float>(w) * scale));
        const int bottom = Sat(static_cast<long long>(top) + SaturatedInt(static_cast<float>(h) * scale));
        // Drops a part when both of its edges lie beyond the same side of the 640 x 480 screen,
        // and its box painting with it. Parts that straddle an edge go on to the blit.
        if ((left < 0 && right < 0) || (left > 640 && right > 640) || (top < 0 && bottom < 0) ||
            (top > 480 && bottom > 480))
            continue;
        if (flags & 1) FillBoxes(vp, *af, name ? scale : 1.0f, x, y, colour);
        if (!f || !f->surface) continue;
        int src[4] = {0, 0, w, h};
        int dst[4] = {left, top, right, bottom};
        // Bit 0 of the part's flags mirrors the picture.
        vp->Blt(f->surface.get(), src, dst, static_cast<u8>(part.flags & 1));
    }
}

// The same two rectangles serve each part; part offsets are not applied, so src is in the
// coordinates of the frame's picture.
void KSprite::DrawClipped(KSpriteTarget* vp, const char* name, int frame, const int src[4], const int dst[4]) {
    const KAnimFrame* af = vp ? Resolve(name, frame) : nullptr;
    if (!af) return;
    for (const KAnimPart& part : af->parts) {
        const KSpriteFrame* f = PartFrame(part);
        if (f && f->surface) vp->Blt(f->surface.get(), src, dst, 0);
    }
}

// Queues the sprite for later drawing. Bit 0x10 of flags keeps scale 1, and bit 2 passes the car
// along.
void KSprite::DrawInWorld(KSpriteTarget* vp, const float position[3], const char* name, int frame, u32 flags,
                          u32 colour, const KCarInfo* car) {
    if (!vp || !position) return;
    int sx = 0, sy = 0;
    float depth = 0.0f;
    vp->Project(position, &sx, &sy, &depth);
    // Written as negated ranges so that a depth that is not a number is refused too. The margin of
    // 60 pixels around the screen keeps sprites whose anchor is just outside it.
    if (!(depth > 0.0f && depth < 1.0f) || !(sx > -60 && sx < 700) || !(sy > -60 && sy < 540)) return;
    float scale = 1.0f;
    if (!(flags & 0x10)) {
        const float* cam = vp->CameraPosition();
        float dx = position[0] - cam[0], dz = position[2] - cam[2];
        // A quarter turn in the ground plane: across the line of sight.
        float ux = -dz, uz = dx;
        // The length is 0 when the position is straight above or below the camera, and dividing by
        // it would give no usable direction.
        float len = std::sqrt(ux * ux + uz * uz);
        if (len > 0.0f) {
            ux /= len;
            uz /= len;
        } else {
            ux = uz = 0.0f;
        }
        // Two points 200 units apart, level with the position and across the view. Their distance
        // on screen over the reference width is the scale: 50 pixels against a reference of 100
        // gives 0.5.
        float a[3] = {position[0] + 100.0f * ux, position[1], position[2] + 100.0f * uz};
        float b[3] = {position[0] - 100.0f * ux, position[1], position[2] - 100.0f * uz};
        int ax = 0, ay = 0, bx = 0, by = 0;
        float ad = 0.0f, bd = 0.0f;
        vp->Project(a, &ax, &ay, &ad);
        vp->Project(b, &bx, &by, &bd);
        const float ref = vp->ReferenceWidth();
        // A degenerate view has no reference width; the sprite keeps its size.
        scale = ref > 0.0f ? static_cast<float>(std::llabs(static_cast<long long>(ax) - bx)) / ref : 1.0f;
    }
    KDrawItem item;
    item.depth = depth;
    item.x = sx;
    item.y = sy;
    // A plain pointer, so the sprite must live until the queued item has been drawn.
    item.sprite = this;
    // The name is copied into the item and cut to fit, so the caller's string need not outlast the
    // call.
    if (name) std::snprintf(item.animation, sizeof item.animation, "%s", name);
    item.frame = frame;
    item.scale = scale;
    item.flags = flags;
    item.colour = colour;
    item.car = (flags & 2) ? car : nullptr;
    vp->PushDrawItem(&item);
}

void KSprite::DrawToDC(plat::Canvas* dc, const char* name, int frame, int x, int y, float) {
    const KAnimFrame* af = dc ? Resolve(name, frame) : nullptr;
    if (!af) return;
    // Built from palette_ at each call, so a change made by ChangePalette shows here without
    // further work. The pixels are read directly and no surface is needed; the scale argument is
    // ignored.
    const plat::Palette256 pal = plat::Palette256::FromRgb(palette_);
    for (const KAnimPart& part : af->parts) {
        const KSpriteFrame* f = PartFrame(part);
        if (!f || f->pixels.empty()) continue;
        dc->Draw8(Sat(static_cast<long long>(x) + part.x), Sat(static_cast<long long>(y) + part.y), f->pixels.data(),
                  f->width, f->height, pal, plat::Transfer8Mode::SkipBlack);
    }
}

// Loads a palette set named after the sprite and redraws the surfaces in the chosen palette. Every
// refusal comes before palette_ is written, so a false result leaves the old colours in place.
bool KSprite::ChangePalette(s8 paletteNumber, KResourceManager* resources, u8 plainName) {
    if (!resources || paletteNumber < 0 || paletteNumber >= KPaletteSet::kPalettes) return false;
    // Cuts the four characters of the extension, or those and two more. "hero01.nri" becomes
    // "hero01" with plainName and "hero" without, which leads to hero.pal. A name with nothing
    // left after the cut is refused.
    const std::size_t cut = plainName ? 4 : 6;
    const std::size_t len = std::strlen(baseName_);
    if (len <= cut) return false;
    // Recolouring re-uploads the 8-bit pixels; an archive that dropped them cannot.
    for (const KSpriteFrame& f : frames_)
        if (f.width > 0 && f.pixels.empty()) return false;
    std::string stem(baseName_, len - cut);
    std::string dir = resources->GetSpriteDir();
    KPaletteSet set;
    if (!set.Load(resources->FormatPath("%s\\%s.pal", dir.c_str(), stem.c_str()))) return false;
    std::memcpy(palette_, set.Palette(paletteNumber), sizeof palette_);
    // The surfaces are repainted in place and not replaced. Without a renderer only palette_
    // changes, which is enough for DrawToDC.
    for (KSpriteFrame& f : frames_)
        if (renderer_ && f.surface) renderer_->UploadImage(f.surface.get(), f.pixels.data(), palette_, f.width, f.height);
    return true;
}
