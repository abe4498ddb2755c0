#pragma once
// The race's 3D view: a camera (position, pitch, heading) with a fixed
// perspective projection onto the 640 x 480 screen, the depth-sorted queue of
// world sprites drawn far to near once per frame, and the geometry pass that
// transforms, clips and fills the track's ground mesh into the renderer's
// 8-bit ground image (KGroundFill.h).
//
// World: x and z span the ground, y is up; heading 0 looks along +z and pi/2
// along +x; a positive pitch looks down. Points are row vectors (p x M).
//
// Every projection saturates: a point on the camera plane or a matrix
// holding inf or NaN gives large but finite screen positions and depths,
// never a division by zero or an out-of-range float-to-int conversion.
#include "engine/graphics/KGroundFill.h"
#include "engine/graphics/KSpriteTarget.h"
#include "platform/WrappedLayers8.h"
#include "platform/Types.h"

#include <functional>
#include <memory>

namespace plat {
class Worker;
}

class KRenderer;
class KResourceManager;
class KSprite;
struct KCarInfo;

class KViewport : public KSpriteTarget {
public:
    static constexpr int kQueueSize = 100;
    static constexpr int kRing = 64;
    static constexpr int kMaxPolygon = 32;  // clipper output: a clipped triangle has at most 9
    // Clip flags of a projected vertex; only the first failing test is kept.
    enum : u8 { kClipNear = 1, kClipFar = 2, kClipLeft = 4, kClipRight = 8, kClipBelow = 16, kClipAbove = 32 };
    // Clipper mode bits.
    enum : u32 { kNoColour = 1, kSecondUv = 2, kNoUv = 8, kNoBackFace = 16, kNoClip = 128 };
    // Geometry mode bits of DrawGeometry. kTransfer: then the ground image
    // goes below the horizon as BlitGround moves it, each thread of a shared
    // fill moving the rows it filled while they are in its caches.
    enum : u32 { kFill = 1, kEdges = 2, kTransfer = 4 };

    KViewport();
    ~KViewport() override;
    KViewport(const KViewport&) = delete;
    KViewport& operator=(const KViewport&) = delete;

    bool Setup(KRenderer* renderer, KResourceManager* resources, void* window, float fov);
    // The race camera calls this after moving the camera: the projection
    // matrix is rebuilt from the camera for the next frame.
    void UpdateView();
    void GetViewMatrix(float out[16]) const;
    bool Project(const float position[3], int* x, int* y, float* depth) override { return ProjectPoint(position, x, y, depth); }
    bool ProjectPoint(const float position[3], int* x, int* y, float* depth) const;
    // The projected width of 200 world units across the view at a point: the
    // measurement behind the reference width (sprites are scaled by it over
    // the reference width, 1 at 380 units ahead).
    float MeasureWidth(const float position[3]) const;
    const float* CameraPosition() const override { return position; }
    float ReferenceWidth() const override { return referenceWidth; }

    void PushDrawItem(const KDrawItem* item) override;
    // Sorts the queue, draws it far to near (with the equipped parts of car
    // items) and empties it.
    void FlushDrawQueue();
    // The queue in drawing order (far to near), sorted in place.
    void SortDrawQueue();
    int QueueCount() const { return queueCount_; }
    const KDrawItem& QueueItem(int i) const { return queue_[i]; }
    void ClearDrawQueue() { queueCount_ = 0; }

    // ---- 2D forwards to the renderer ----
    bool Blt(const plat::Surface* surface, const int src[4], const int dst[4], u8 mirror) override;
    bool BltFast(const plat::Surface* surface, int width, int height, int x, int y, u8 colourKeyed) override;
    void FillRect(const int rect[4], u32 colour) override;
    // KRenderer::DrawLayers.
    bool DrawLayers(int x, int y, int width, int height, const plat::WrappedLayer8* layers, int count,
                    const plat::Palette256& palette, u32 keyColour);
    bool SetWindowed(u8 windowed);
    void ClearGround();
    void BlitGround();
    // A 3D line, both ends projected and clamped to the screen.
    void DrawLine3D(const float from[3], const float to[3], u32 colour);

    // ---- the ground geometry pass ----
    // uvCount bounds the uv indices (the track's uv pair count).
    // 'meanwhile' runs on the calling thread while the second thread of a
    // shared fill fills its rows (or before the fill, unshared): drawing that
    // writes neither the ground image nor the viewport's geometry state (nor,
    // with kTransfer, the rows below the horizon).
    void DrawGeometry(const float vertices[][3], int vertexCount, const u16 indices[], int indexCount,
                      const float uvs[][2], const u16 uvIndices[], int uvCount, u32 mode,
                      const std::function<void()>& meanwhile = {});
    void ClassifyVertex(KProjectedVertex& vertex) const;
    // A world vertex through the projection, saturated, then classified;
    // ProjectVertices does the same for many at once (four at a time).
    void ProjectVertex(const float vertex[3], KProjectedVertex& out) const;
    void ProjectVertices(const float vertices[][3], int count, KProjectedVertex* out) const;
    // A null-terminated list of vertex pointers in; the clipped list (valid
    // until the next call) or null when nothing remains.
    KProjectedVertex** ClipPolygon(KProjectedVertex* const* polygon, u32 mode, int minimum) {
        return ClipPolygon(polygon, mode, minimum, clip_);
    }
    // Whether a fill-only geometry pass shares the ground image with a
    // second thread (each thread fills its own rows of every polygon, so the
    // image is the same either way): on where the process may run on more
    // than one processor, unless set.
    void ShareGroundFill(bool share) { share_ = share ? Share::On : Share::Off; }

    // ---- camera and projection ----
    float position[3] = {512.0f, 50.0f, 512.0f};
    float pitch = 170.0f;
    float heading = 0.0f;
    float roll = 0.0f;  // set by the race camera with the other angles; the view has no roll
    float projection[16] = {};
    float fieldOfView = 0.0f;
    float focalX = 0.0f, focalY = 0.0f;
    float referenceWidth = 0.0f;
    u32 geometryMode = 0;

    void SetNearFar(float nearPlane, float farPlane);
    float Near() const { return near_; }
    float Far() const { return far_; }

    // Where the ground fill draws: the renderer's ground image and texture
    // once Setup has run (tests point it at their own arrays).
    KGroundTarget ground;

    KRenderer* Renderer() const { return renderer_; }
    KResourceManager* Resources() const { return resources_; }
    void* Window() const { return window_; }

private:
    // The clipper's working vertices and lists: one set a thread.
    struct ClipState {
        KProjectedVertex ring[kRing];
        int ringNext = 0;
        int ringUsed = 0;
        KProjectedVertex* lists[2][kMaxPolygon + 1] = {};
    };
    // DrawGeometry's arguments, for the thread that fills the other rows.
    struct Mesh {
        const u16* indices;
        int vertexCount, indexCount;
        const float (*uvs)[2];
        const u16* uvIndices;
        int uvCount;
        u32 mode;
    };
    enum class Share : u8 { Unset, On, Off };

    u8 Flags(const KProjectedVertex& v, u8 fromBoundary) const;
    KProjectedVertex* Cross(const KProjectedVertex& in, const KProjectedVertex& out, u8 boundary, u32 mode,
                            ClipState& clip) const;
    KProjectedVertex** ClipPolygon(KProjectedVertex* const* polygon, u32 mode, int minimum, ClipState& clip) const;
    // The triangles of the mesh, clipped and filled into the rows of 'band'.
    void DrawTriangles(const Mesh& mesh, const KGroundTarget& band, ClipState& clip) const;
    bool SharesGroundFill();

    KRenderer* renderer_ = nullptr;
    KResourceManager* resources_ = nullptr;
    void* window_ = nullptr;
    float near_ = 100.0f, far_ = 9000.0f;
    float q_ = 0.0f, qNear_ = 0.0f, invRange_ = 0.0f;

    KDrawItem queue_[kQueueSize];
    int queueCount_ = 0;

    KProjectedVertex* projected_ = nullptr;
    int projectedCapacity_ = 0;
    ClipState clip_;
    // The second thread of a shared fill, its clipper, and the first image
    // row it fills (moved frame by frame towards the two threads finishing
    // together).
    std::unique_ptr<plat::Worker> worker_;
    std::unique_ptr<ClipState> workerClip_;
    int splitRow_ = kGroundHeight / 2;
    static constexpr int kWakeMicroseconds = 300;
    Share share_ = Share::Unset;
};
