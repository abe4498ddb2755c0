#pragma once
// The software ground: perspective-correct texture mapping of clipped ground
// polygons from the 2048 x 2048 8-bit ground texture into the 640 x 258
// 8-bit ground image (bottom row first: image row r is projected row r,
// screen row 479 - r). The renderer owns both arrays; the viewport's geometry
// pass (KViewport::DrawGeometry) feeds the filler.
//
// Bounds: every texel address is clamped into the texture (u = 1.0 reads
// column 2047) and every pixel outside the image (columns outside 0..639,
// rows outside 0..257) is skipped, whatever the vertices hold.
#include "platform/Types.h"

struct KProjectedVertex {
    float x = 0.0f, y = 0.0f;  // projected position, y upward
    float depth = 0.0f;        // q - q * near / Z
    float invZ = 0.0f;         // 1 / Z
    u32 colour = 0xFFFFFFFFu;  // packed colour; all bits set when the mode has none
    float u = 0.0f, v = 0.0f;  // texture coordinates, 0..1 across the texture
    float s = 0.0f, t = 0.0f;  // second texture coordinates
    float X = 0.0f, Y = 0.0f, Z = 0.0f;  // after the projection matrix
    u8 clip = 0;               // clip flags (KViewport::kClip*)
};

constexpr int kGroundWidth = 640;
constexpr int kGroundHeight = 258;
constexpr int kGroundTextureSize = 2048;
constexpr int kGroundImageBytes = kGroundWidth * kGroundHeight;

// Where the ground is drawn: the renderer's ground image and ground texture.
struct KGroundTarget {
    u8* image = nullptr;          // kGroundWidth x kGroundHeight, bottom row first
    const u8* texture = nullptr;  // kGroundTextureSize squared, row-major
    // The image rows [rowBegin, rowEnd) that a fill draws; the others are
    // left as they are (the geometry pass shares the image between threads
    // this way).
    int rowBegin = 0, rowEnd = kGroundHeight;
};

// Fills a convex polygon (a null-terminated list of vertex pointers) into the
// ground image. The list comes from the clipper, so it is at least a
// triangle; shorter lists draw nothing.
void FillGroundPolygon(const KGroundTarget& target, KProjectedVertex* const* polygon);

// The filler's forms, which write exactly the same pixels: the portable
// one; AVX2 (texels by integer gathers); AVX-512 VBMI (the texels of most
// runs by byte permutes of the few texture rows they lie in, the others by
// gathers).
enum class GroundFillPath : u8 { Portable, Avx2, Vbmi };
constexpr int kGroundFillPaths = 3;
const char* GroundFillPathName(GroundFillPath path);
bool GroundFillPathAvailable(GroundFillPath path);
// FillGroundPolygon in the given form; false (drawing nothing) when this
// processor lacks it.
bool FillGroundPolygonOn(GroundFillPath path, const KGroundTarget& target, KProjectedVertex* const* polygon);
// The form FillGroundPolygon takes: the fastest this processor has, timed
// once on a fixed workload of a few milliseconds (plat::FastestForm) when
// first asked for (the renderer asks at start-up), unless SetGroundFillPath
// chose one (false, changing nothing, for a form the processor lacks).
GroundFillPath ChosenGroundFillPath();
bool SetGroundFillPath(GroundFillPath path);
// A line of colour index 255 in the ground image.
void DrawGroundLine(const KGroundTarget& target, float x1, float y1, float x2, float y2);
