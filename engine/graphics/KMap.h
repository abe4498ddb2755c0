#pragma once
// A loaded track (".vik"): the ground and sky palettes, the 2048 x 2048
// ground texture (handed to the renderer), the 2048 x 2048 grid of ground
// codes, three sky backdrops, the minimap, the ground mesh, the placed
// scenery and its archives, the finish or goal lines, start points, the track
// centre and the soccer and battle extras.
//
// Loading is two steps: Parse reads the decompressed bytes field by field and
// checks every count, index and size against the file (a bad file fails as a
// whole and leaves nothing half-read); Load decompresses the file, parses it,
// loads the scenery archives and hands the pictures to the renderer.
//
// The queries (where a point lies on the code grid, how far a body may move
// before a wall and where it slides, the angle around the centre, the side of
// a movement, finish-line crossings) work on the ground plane (x, z) and are
// safe for any float, NaN and infinities included: points off the grid are
// code -1 and never block.
#include "platform/Surface.h"
#include "platform/Types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class KRenderer;
class KResourceManager;
class KSprite;
class KViewport;

struct KMapSprite {
    float x = 0.0f;
    float z = 0.0f;
    float timer = 0.0f;  // seconds into the current frame
    int frame = 0;
    KSprite* archive = nullptr;  // null when no loaded archive has the record's name
    std::string name;            // the archive base name the file gives
};

struct KMapLine {
    float a[3] = {};
    float b[3] = {};
    float direction[3] = {};
};

struct KMapMesh {
    u32 lead[2] = {};
    std::vector<float> vertices;  // x, y, z per vertex
    std::vector<u16> indices;     // three per triangle
    std::vector<float> uvs;       // u, v per pair
    std::vector<u16> uvIndices;   // one per index
    int VertexCount() const { return static_cast<int>(vertices.size() / 3); }
    int IndexCount() const { return static_cast<int>(indices.size()); }
    int UvCount() const { return static_cast<int>(uvs.size() / 2); }
};

struct KMapGeometry {
    u32 lead[2] = {};
    u32 block[16] = {};
    u32 meshCount = 0;
    u32 materialCount = 0;
    u8 material[88] = {};  // the first material record, kept as read
    KMapMesh mesh;         // the first mesh
};

class KMap {
public:
    static constexpr int kGridSize = 2048;          // cells per side, codes and texture alike
    static constexpr float kCellSize = 15.0f;       // world units per cell
    static constexpr float kGridHalf = 15360.0f;    // the grid spans -15360 .. 15360
    static constexpr int kFarWidth = 640, kMiddleWidth = 1280, kNearWidth = 640, kBackdropHeight = 222;
    static constexpr int kMinimapSize = 128;
    static constexpr int kLines = 8, kStartPoints = 8;
    static constexpr int kMaxSceneryRecords = 65536;  // more than any track places

    KMap();
    virtual ~KMap();
    KMap(const KMap&) = delete;
    KMap& operator=(const KMap&) = delete;

    // Reads the file (KZip container) and makes it ready to draw; false with
    // the engine's message box on a bad file.
    bool Load(KRenderer* renderer, KResourceManager* resources, const char* path, const char* spriteDir);
    // Reads the decompressed bytes. On failure the map is left empty, with
    // the version box shown; nothing of the renderer is touched.
    bool Parse(const u8* raw, std::size_t size);
    // Reads the blocks that follow the fixed pictures (mesh, scenery, lines
    // and points) for the current game mode, replacing the ones read before;
    // false, with them cleared and no box, when they do not fit.
    bool ParseLayout(const u8* raw, std::size_t size);

    // ---- drawing (the renderer and viewport of the race frame) ----
    void DrawBackdrop(KViewport* viewport);
    void DrawGround(KViewport* viewport);
    // DrawBackdrop then DrawGround, as one: the sky is drawn while a second
    // thread fills the ground, where the viewport shares its fill.
    void DrawBackdropAndGround(KViewport* viewport);
    void DrawMinimap(KViewport* viewport, int x, int y);
    void DrawSprites(KViewport* viewport);
    void AnimateSprites(float seconds);
    // The backdrop scroll for a camera heading: 0..1279 (one turn = 1280).
    static int BackdropScroll(float heading);
    // A scenery archive name is a plain file name of the sprite directory:
    // no path separators, no drive colon, no "..", no control bytes.
    static bool IsSafeArchiveName(const std::string& name);

    // ---- queries ----
    s8 GetCellAttribute(float x, float z) const;
    float GetMoveFraction(const float position[3], const float delta[3], float radius) const;
    float GetMoveFractionGoals(const float position[3], const float delta[3], float radius) const;
    void FindSlideDirection(const float hit[2], const float rest[2], float out[2]) const;
    float TraceMove(const float position[3], const float delta[3], float radius, float slide[2]) const;
    float TraceMoveGoalsBlock(const float position[3], const float delta[3], float radius, float slide[2]) const;
    float GetTrackAngle(const float position[3]) const;
    bool IsPointLeftOf(const float a[3], const float b[3]) const;
    int CrossFinishLine(const float from[3], const float to[3]) const;
    void InitStartAngle();

    // Puts a ground code (tests and tools build grids with it); cells off
    // the grid are ignored.
    void SetCell(int row, int column, s8 code) {
        if (row >= 0 && row < kGridSize && column >= 0 && column < kGridSize)
            codes_[static_cast<std::size_t>(row) * kGridSize + column] = code;
    }

    // ---- the loaded data, as the race reads it ----
    u8 version41 = 0;   // 1 for a "4.1" file
    u8 gameMode = 0;    // 0 race, 1 soccer, 2 battle
    u8 groundPalette[768] = {};
    u8 skyPalette[768] = {};
    KMapGeometry* geometry = nullptr;
    std::string spriteNames;             // the names text of the file
    std::vector<std::string> sceneryNames;  // split at '*'
    std::vector<KSprite*> sceneryArchives;  // owned; those that loaded, in list order
    int sceneryArchiveCount = 0;
    std::vector<KMapSprite> scenery;
    int lineCount = 0;
    KMapLine lines[kLines];
    float lineAngles[kLines] = {};
    float startPoints[kStartPoints][3] = {};
    float centre[3] = {};
    u8 startQuadrant = 0;
    float startAngle = 0.0f;
    float soccerPoints[2][3] = {};
    u8 modeValue = 0;
    float secondStartPoints[kStartPoints][3] = {};
    int backdropScroll = 0;

    const s8* Codes() const { return codes_.data(); }
    // The ground texture as read (Load moves it into the renderer).
    const std::vector<u8>& Texture() const { return texture_; }
    const std::vector<u8>& Backdrop(int layer) const { return backdrops_[layer]; }
    const std::vector<u8>& MinimapPixels() const { return minimap_; }

private:
    void DrawGroundWith(KViewport* viewport, const std::function<void()>& meanwhile);
    void Clear();
    void ClearLayout();  // the blocks after the pictures
    float MoveFraction(const float position[3], const float delta[3], float radius, bool goalsBlock) const;
    bool Blocks(float x, float z, bool goalsBlock) const;
    bool LoadScenery(const char* spriteDir);
    bool MakeSurfaces();
    void ReleaseSurfaces();

    KRenderer* renderer_ = nullptr;
    KResourceManager* resources_ = nullptr;
    std::vector<s8> codes_;
    std::vector<u8> texture_;
    std::vector<u8> backdrops_[3];
    std::vector<u8> minimap_;
    // Display surfaces of the backdrops (far, middle, near) and the minimap;
    // made by Load when there is a renderer.
    std::unique_ptr<plat::Surface> layers_[3];
    std::unique_ptr<plat::Surface> minimapSurface_;
    // The sky palette the layers were made with: the sky is drawn from the
    // backdrops' indices through it where the renderer can.
    plat::Palette256 skyColours_;
    // Per layer and row: plat::WrappedLayer8's row kinds, from the surface's
    // key runs.
    std::vector<u8> skyRows_[3];
    // The layers with each row's first kSkyRepeat columns repeated after it,
    // so that the 640 columns shown are one run whatever the scroll.
    static constexpr int kSkyRepeat = 640;
    std::vector<u8> skyWide_[3];
};
