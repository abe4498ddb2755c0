#include "engine/graphics/KViewport.h"

#include "engine/graphics/KRenderer.h"
#include "engine/util/Saturate.h"
#include "platform/Worker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Screen values beyond this are off any screen; they stay finite and fit an int.
constexpr float kSaturate = 1.0e9f;

float Sat(float v) {
    if (std::isnan(v)) return 0.0f;
    return v > kSaturate ? kSaturate : v < -kSaturate ? -kSaturate : v;
}

// a / b without a division by zero: a zero divisor saturates by the sign of
// the dividend (0 / 0 gives 0).
float Div(float a, float b) {
    if (b == 0.0f || std::isnan(b)) return a > 0.0f ? kSaturate : a < 0.0f ? -kSaturate : 0.0f;
    return Sat(a / b);
}

int Trunc(float v) { return SaturatedInt(Sat(v)); }

// Sat and Div four lanes at a time: each lane gives exactly what the scalar
// form gives (the same IEEE operations in the same order; nothing else).
typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

inline F4 Splat(float v) { return F4{v, v, v, v}; }

inline F4 Sat(F4 v) {
    const F4 s = Splat(kSaturate), zero = Splat(0.0f);
    const F4 clamped = v > s ? s : (v < -s ? -s : v);
    return v != v ? zero : clamped;
}

inline F4 Div(F4 a, F4 b) {
    const F4 s = Splat(kSaturate), zero = Splat(0.0f);
    const I4 byZero = (b == zero) | (b != b);
    const F4 bySign = a > zero ? s : (a < zero ? -s : zero);
    return byZero ? bySign : Sat(a / b);
}

void Multiply(const float a[16], const float b[16], float out[16]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
            out[i * 4 + j] = s;
        }
}

void Transform(const float p[3], const float m[16], float out[4]) {
    for (int j = 0; j < 4; ++j) out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
}

u32 BlendColour(u32 a, u32 b, float t) {
    int w = static_cast<int>(t * 256.0f);
    w = w < 0 ? 0 : w > 256 ? 256 : w;
    u32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        u32 ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= ((ca * static_cast<u32>(256 - w) + cb * static_cast<u32>(w)) / 256) << shift;
    }
    return out;
}

}  // namespace

KViewport::KViewport() { SetNearFar(100.0f, 9000.0f); }

KViewport::~KViewport() { delete[] projected_; }

void KViewport::SetNearFar(float nearPlane, float farPlane) {
    near_ = nearPlane;
    far_ = farPlane;
    q_ = Div(far_, far_ - near_);
    qNear_ = q_ * near_;
    invRange_ = Div(1.0f, far_ - near_);
}

bool KViewport::Setup(KRenderer* renderer, KResourceManager* resources, void* window, float fov) {
    renderer_ = renderer;
    resources_ = resources;
    window_ = window;
    fieldOfView = fov;
    float t = std::tan(fov / 2.0f);
    focalX = 320.0f * t;
    focalY = 240.0f * t;
    if (renderer) ground = {renderer->GroundImage(), renderer->GroundTexture()};
    GetViewMatrix(projection);
    float ahead[3] = {position[0] + std::sin(heading) * 380.0f, 0.0f, position[2] + std::cos(heading) * 380.0f};
    referenceWidth = MeasureWidth(ahead);
    return true;
}

void KViewport::UpdateView() {
    GetViewMatrix(projection);
    // A frame is drawn soon after the camera moves: the fill's second thread
    // is woken now, so that it is running when its rows are handed to it
    // (waking a sleeping thread takes tens of microseconds on some machines,
    // a good part of the fill), and waits awake for them a little while.
    if (worker_) worker_->Wake(kWakeMicroseconds);
}

void KViewport::GetViewMatrix(float out[16]) const {
    float ch = std::cos(heading), sh = std::sin(heading);
    float cp = std::cos(pitch), sp = std::sin(pitch);
    const float h[16] = {ch, 0, -sh, 0, 0, 1, 0, 0, sh, 0, ch, 0, 0, 0, 0, 1};
    const float p[16] = {1, 0, 0, 0, 0, cp, sp, 0, 0, -sp, cp, 0, 0, 0, 0, 1};
    float r[16];
    Multiply(p, h, r);
    // Inverse of the rotation by cofactors.
    auto at = [&r](int i, int j) { return r[i * 4 + j]; };
    float c00 = at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1);
    float c01 = at(1, 2) * at(2, 0) - at(1, 0) * at(2, 2);
    float c02 = at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0);
    float det = at(0, 0) * c00 + at(0, 1) * c01 + at(0, 2) * c02;
    float id = Div(1.0f, det);
    float inv[9] = {
        c00 * id,
        (at(0, 2) * at(2, 1) - at(0, 1) * at(2, 2)) * id,
        (at(0, 1) * at(1, 2) - at(0, 2) * at(1, 1)) * id,
        c01 * id,
        (at(0, 0) * at(2, 2) - at(0, 2) * at(2, 0)) * id,
        (at(0, 2) * at(1, 0) - at(0, 0) * at(1, 2)) * id,
        c02 * id,
        (at(0, 1) * at(2, 0) - at(0, 0) * at(2, 1)) * id,
        (at(0, 0) * at(1, 1) - at(0, 1) * at(1, 0)) * id,
    };
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out[i * 4 + j] = inv[i * 3 + j];
        out[i * 4 + 3] = 0.0f;
    }
    for (int j = 0; j < 3; ++j)
        out[12 + j] = -(position[0] * inv[j] + position[1] * inv[3 + j] + position[2] * inv[6 + j]);
    out[15] = 1.0f;
    for (int i = 0; i < 4; ++i) {
        out[i * 4 + 0] *= focalX;
        out[i * 4 + 1] *= focalY;
    }
}

bool KViewport::ProjectPoint(const float p[3], int* x, int* y, float* depth) const {
    float v[4];
    Transform(p, projection, v);
    if (x) *x = Trunc(Div(v[0], v[2]) + 320.0f);
    if (y) *y = 479 - Trunc(Div(v[1], v[2]) + 240.0f);
    if (depth) *depth = Sat(Div(v[2], v[3]) * invRange_);
    return true;
}

float KViewport::MeasureWidth(const float p[3]) const {
    float dx = p[0] - position[0], dz = p[2] - position[2];
    float len = std::sqrt(dx * dx + dz * dz);
    float nx = 0.0f, nz = 0.0f;
    if (len > 0.0f && std::isfinite(len)) {
        nx = dz / len;  // the direction turned a quarter turn
        nz = -dx / len;
    }
    const float a[3] = {p[0] + nx * 100.0f, p[1], p[2] + nz * 100.0f};
    const float b[3] = {p[0] - nx * 100.0f, p[1], p[2] - nz * 100.0f};
    int xa = 0, xb = 0;
    ProjectPoint(a, &xa, nullptr, nullptr);
    ProjectPoint(b, &xb, nullptr, nullptr);
    return std::fabs(static_cast<float>(xa) - static_cast<float>(xb));
}

void KViewport::PushDrawItem(const KDrawItem* item) {
    // The queue holds one frame of world sprites; a frame that queues more
    // than it holds loses the extra ones.
    if (!item || queueCount_ >= kQueueSize) return;
    KDrawItem& slot = queue_[queueCount_++];
    slot = *item;
    slot.animation[sizeof slot.animation - 1] = '\0';
    if (std::isnan(slot.depth)) slot.depth = 0.0f;
}

void KViewport::SortDrawQueue() {
    std::stable_sort(queue_, queue_ + queueCount_,
                     [](const KDrawItem& a, const KDrawItem& b) { return a.depth > b.depth; });
}

// ---- the geometry pass ----

u8 KViewport::Flags(const KProjectedVertex& v, u8 from) const {
    if (from <= kClipNear && v.Z < near_) return kClipNear;
    if (from <= kClipFar && !(v.Z < far_)) return kClipFar;
    if (from <= kClipLeft && v.x < 0.0f) return kClipLeft;
    if (from <= kClipRight && v.x >= 640.0f) return kClipRight;
    if (from <= kClipBelow && v.y < 0.0f) return kClipBelow;
    if (from <= kClipAbove && v.y >= 480.0f) return kClipAbove;
    return 0;
}

void KViewport::ClassifyVertex(KProjectedVertex& v) const {
    if (std::isnan(v.Z) || v.Z < near_) {
        v.clip = kClipNear;
        return;
    }
    if (v.Z >= far_) {
        v.clip = kClipFar;
        return;
    }
    v.invZ = 1.0f / v.Z;
    v.x = Sat(v.X / v.Z + 320.0f);
    v.y = Sat(v.Y / v.Z + 240.0f);
    v.depth = q_ - qNear_ * v.invZ;
    v.clip = Flags(v, kClipLeft);
}

void KViewport::ProjectVertex(const float vertex[3], KProjectedVertex& p) const {
    float v[4];
    Transform(vertex, projection, v);
    // Field by field: a whole default record copied in stalls on the store
    // of its colour.
    p.x = p.y = p.depth = p.invZ = 0.0f;
    p.colour = 0xFFFFFFFFu;
    p.u = p.v = p.s = p.t = 0.0f;
    p.X = Div(v[0], v[3]);
    p.Y = Div(v[1], v[3]);
    p.Z = Div(v[2], v[3]);
    p.clip = 0;
    ClassifyVertex(p);
}

void KViewport::ProjectVertices(const float vertices[][3], int count, KProjectedVertex* out) const {
    const float* m = projection;
    const F4 zero = Splat(0.0f);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const float(*p)[3] = vertices + i;
        const F4 p0 = {p[0][0], p[1][0], p[2][0], p[3][0]};
        const F4 p1 = {p[0][1], p[1][1], p[2][1], p[3][1]};
        const F4 p2 = {p[0][2], p[1][2], p[2][2], p[3][2]};
        F4 o[4];
        for (int j = 0; j < 4; ++j) o[j] = p0 * Splat(m[j]) + p1 * Splat(m[4 + j]) + p2 * Splat(m[8 + j]) + Splat(m[12 + j]);
        const F4 X = Div(o[0], o[3]), Y = Div(o[1], o[3]), Z = Div(o[2], o[3]);
        // ClassifyVertex: behind the near plane (or NaN), beyond the far one,
        // else projected and flagged by the first screen edge it is past.
        const I4 nearSide = (Z != Z) | (Z < Splat(near_));
        const I4 farSide = ~nearSide & (Z >= Splat(far_));
        const I4 shown = ~(nearSide | farSide);
        const F4 invZ = Splat(1.0f) / Z;
        const F4 x = Sat(X / Z + Splat(320.0f)), y = Sat(Y / Z + Splat(240.0f));
        const F4 depth = Splat(q_) - Splat(qNear_) * invZ;
        const I4 edge = x < zero ? I4{kClipLeft, kClipLeft, kClipLeft, kClipLeft}
                        : x >= Splat(640.0f) ? I4{kClipRight, kClipRight, kClipRight, kClipRight}
                        : y < zero ? I4{kClipBelow, kClipBelow, kClipBelow, kClipBelow}
                        : y >= Splat(480.0f) ? I4{kClipAbove, kClipAbove, kClipAbove, kClipAbove}
                        : I4{0, 0, 0, 0};
        const I4 clip = nearSide ? I4{kClipNear, kClipNear, kClipNear, kClipNear}
                        : farSide ? I4{kClipFar, kClipFar, kClipFar, kClipFar} : edge;
        const F4 sx = shown ? x : zero, sy = shown ? y : zero, sd = shown ? depth : zero, si = shown ? invZ : zero;
        for (int k = 0; k < 4; ++k) {
            KProjectedVertex& v = out[i + k];
            v.x = sx[k];
            v.y = sy[k];
            v.depth = sd[k];
            v.invZ = si[k];
            v.colour = 0xFFFFFFFFu;
            v.u = v.v = v.s = v.t = 0.0f;
            v.X = X[k];
            v.Y = Y[k];
            v.Z = Z[k];
            v.clip = static_cast<u8>(clip[k]);
        }
    }
    for (; i < count; ++i) ProjectVertex(vertices[i], out[i]);
}

KProjectedVertex* KViewport::Cross(const KProjectedVertex& a, const KProjectedVertex& b, u8 boundary, u32 mode,
                                   ClipState& clip) const {
    // a is inside, b outside: the crossing is always computed from the inside
    // end, so an edge shared by two triangles is cut at the same point.
    float fa = 0.0f, fb = 0.0f;
    switch (boundary) {
        case kClipNear: fa = a.Z - near_; fb = b.Z - near_; break;
        case kClipFar: fa = a.Z - far_; fb = b.Z - far_; break;
        case kClipLeft: fa = a.X + 320.0f * a.Z; fb = b.X + 320.0f * b.Z; break;
        case kClipRight: fa = a.X - 320.0f * a.Z; fb = b.X - 320.0f * b.Z; break;
        case kClipBelow: fa = a.Y + 240.0f * a.Z; fb = b.Y + 240.0f * b.Z; break;
        default: fa = a.Y - 240.0f * a.Z; fb = b.Y - 240.0f * b.Z; break;
    }
    float t = fa == fb ? 0.0f : fa / (fa - fb);
    t = std::isnan(t) ? 0.0f : t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;

    KProjectedVertex& n = clip.ring[clip.ringNext];
    clip.ringNext = (clip.ringNext + 1) % kRing;
    ++clip.ringUsed;
    auto lerp = [t](float p, float q) { return p + (q - p) * t; };
    n.X = lerp(a.X, b.X);
    n.Y = lerp(a.Y, b.Y);
    n.Z = lerp(a.Z, b.Z);
    if (boundary == kClipNear || boundary == kClipFar) {
        n.Z = boundary == kClipNear ? near_ : far_;
        n.x = Sat(n.X / n.Z + 320.0f);
        n.y = Sat(n.Y / n.Z + 240.0f);
    } else if (boundary == kClipLeft || boundary == kClipRight) {
        n.x = boundary == kClipLeft ? 0.0f : 640.0f;
        n.y = Sat(Div(n.Y, n.Z) + 240.0f);
    } else {
        n.y = boundary == kClipBelow ? 0.0f : 480.0f;
        n.x = Sat(Div(n.X, n.Z) + 320.0f);
    }
    n.invZ = Div(1.0f, n.Z);
    n.depth = boundary == kClipNear ? 0.0f : q_ - qNear_ * n.invZ;
    if (!(mode & kNoUv)) {
        n.u = lerp(a.u, b.u);
        n.v = lerp(a.v, b.v);
    }
    if (mode & kSecondUv) {
        n.s = lerp(a.s, b.s);
        n.t = lerp(a.t, b.t);
    }
    n.colour = (mode & kNoColour) ? 0xFFFFFFFFu : BlendColour(a.colour, b.colour, t);
    n.clip = Flags(n, static_cast<u8>(boundary << 1));
    return &n;
}

KProjectedVertex** KViewport::ClipPolygon(KProjectedVertex* const* polygon, u32 mode, int minimum,
                                          ClipState& clip) const {
    KProjectedVertex** in = clip.lists[0];
    KProjectedVertex** out = clip.lists[1];
    int n = 0;
    while (polygon && polygon[n]) {
        if (n >= kMaxPolygon) return nullptr;
        in[n] = polygon[n];
        ++n;
    }
    in[n] = nullptr;
    if (n < minimum || n == 0) return nullptr;

    if (!(mode & kNoClip)) {
        u8 all = 0xFF, any = 0;
        for (int i = 0; i < n; ++i) {
            all &= in[i]->clip;
            any |= in[i]->clip;
        }
        if (all) return nullptr;
        clip.ringUsed = 0;
        for (u8 boundary = kClipNear; any && boundary <= kClipAbove; boundary = static_cast<u8>(boundary << 1)) {
            if (!(any & boundary)) continue;
            int m = 0;
            const KProjectedVertex* prev = in[n - 1];
            bool prevIn = prev->clip != boundary;
            for (int i = 0; i < n; ++i) {
                KProjectedVertex* cur = in[i];
                bool curIn = cur->clip != boundary;
                if (curIn != prevIn) {
                    // A polygon that would outgrow the lists or the ring is dropped.
                    if (m >= kMaxPolygon || clip.ringUsed >= kRing) return nullptr;
                    out[m++] = curIn ? Cross(*cur, *prev, boundary, mode, clip) : Cross(*prev, *cur, boundary, mode, clip);
                }
                if (curIn) {
                    if (m >= kMaxPolygon) return nullptr;
                    out[m++] = cur;
                }
                prev = cur;
                prevIn = curIn;
            }
            out[m] = nullptr;
            std::swap(in, out);
            n = m;
            if (n < minimum || n == 0) return nullptr;
            // Created vertices may fail later boundaries that no input vertex did.
            any = 0;
            for (int i = 0; i < n; ++i) any |= in[i]->clip;
        }
    }

    if (!(mode & kNoBackFace) && n >= 3) {
        const KProjectedVertex &a = *in[0], &b = *in[1], &c = *in[2];
        if ((c.x - b.x) * (a.y - b.y) - (a.x - b.x) * (c.y - b.y) < 0.0f) return nullptr;
    }
    in[n] = nullptr;
    return in;
}

void KViewport::DrawGeometry(const float vertices[][3], int vertexCount, const u16 indices[], int indexCount,
                             const float uvs[][2], const u16 uvIndices[], int uvCount, u32 mode,
                             const std::function<void()>& meanwhile) {
    KRenderer* const transfer = (mode & kTransfer) ? renderer_ : nullptr;
    mode &= ~kTransfer;
    if (!vertices || !indices || vertexCount <= 0 || indexCount < 3) {
        if (meanwhile) meanwhile();
        if (transfer) transfer->BlitGround();
        return;
    }
    if (vertexCount > projectedCapacity_) {
        delete[] projected_;
        projected_ = new KProjectedVertex[vertexCount];
        projectedCapacity_ = vertexCount;
    }
    ProjectVertices(vertices, vertexCount, projected_);
    const Mesh mesh{indices, vertexCount, indexCount, uvs, uvIndices, uvCount, mode};
    if (mode != kFill || !ground.image || !SharesGroundFill()) {
        if (meanwhile) meanwhile();
        DrawTriangles(mesh, ground, clip_);
        if (transfer) transfer->BlitGround();
        return;
    }
    // The rows from splitRow_ up go to the second thread; this one draws
    // what it was given meanwhile, then fills the rows below; whichever
    // finishes first takes a few more rows next frame.
    const int split = splitRow_;
    if (transfer) transfer->PrepareGroundTransfer();
    struct Job {
        const KViewport* self;
        const Mesh* mesh;
        KGroundTarget band;
        ClipState* clip;
        KRenderer* transfer;
        int split;
    } job{this, &mesh, ground, workerClip_.get(), transfer, split};
    job.band.rowBegin = std::max(ground.rowBegin, split);
    worker_->Post([](void* j) {
        const Job& w = *static_cast<const Job*>(j);
        w.self->DrawTriangles(*w.mesh, w.band, *w.clip);
        if (w.transfer) w.transfer->BlitGroundRows(w.split, kGroundHeight);
    }, &job);
    if (meanwhile) meanwhile();
    KGroundTarget mine = ground;
    mine.rowEnd = std::min(ground.rowEnd, split);
    DrawTriangles(mesh, mine, clip_);
    if (transfer) transfer->BlitGroundRows(0, split);
    constexpr int kStep = 2, kLeast = 16;
    splitRow_ = std::clamp(split + (worker_->Finished() ? -kStep : kStep), kLeast, kGroundHeight - kLeast);
    worker_->Wait();
}

bool KViewport::SharesGroundFill() {
    if (share_ == Share::Unset) share_ = plat::UsableProcessors() > 1 ? Share::On : Share::Off;
    if (share_ != Share::On) return false;
    if (!worker_) {
        // The filler's form is chosen (and timed) before two threads fill.
        ChosenGroundFillPath();
        worker_ = std::make_unique<plat::Worker>();
        workerClip_ = std::make_unique<ClipState>();
    }
    return true;
}

void KViewport::DrawTriangles(const Mesh& m, const KGroundTarget& band, ClipState& clip) const {
    // Whole triangles only: a trailing partial triple is never read past.
    const int triangles = m.indexCount / 3;
    const bool clipping = !(geometryMode & kNoClip);
    KProjectedVertex corners[3];
    for (int t = 0; t < triangles; ++t) {
        const u16* vi = m.indices + t * 3;
        if (vi[0] >= m.vertexCount || vi[1] >= m.vertexCount || vi[2] >= m.vertexCount) continue;
        const KProjectedVertex *a = &projected_[vi[0]], *b = &projected_[vi[1]], *c = &projected_[vi[2]];
        // Wholly outside one boundary: the clipper would drop it, and most of
        // a track lies behind or beside the camera.
        if (clipping && (a->clip & b->clip & c->clip)) continue;
        const u16* ui = m.uvs && m.uvIndices ? m.uvIndices + t * 3 : nullptr;
        if (ui && (ui[0] >= m.uvCount || ui[1] >= m.uvCount || ui[2] >= m.uvCount)) continue;
        // The triangle's own copies of its corners: the projected vertices
        // stay as projected, for the other thread and the other triangles.
        corners[0] = *a;
        corners[1] = *b;
        corners[2] = *c;
        if (ui) {
            for (int k = 0; k < 3; ++k) {
                corners[k].u = m.uvs[ui[k]][0];
                corners[k].v = m.uvs[ui[k]][1];
            }
            // A vertex named twice by one triangle is one vertex, with the
            // texture coordinates of its last corner.
            for (int k = 1; k < 3; ++k)
                for (int j = 0; j < k; ++j)
                    if (vi[j] == vi[k]) {
                        corners[j].u = corners[k].u;
                        corners[j].v = corners[k].v;
                    }
        }
        KProjectedVertex* tri[4] = {&corners[0], &corners[1], &corners[2], nullptr};
        KProjectedVertex** poly = ClipPolygon(tri, geometryMode, 3, clip);
        if (!poly) continue;
        if (m.mode & kFill) FillGroundPolygon(band, poly);
        if (m.mode & kEdges) {
            DrawGroundLine(band, poly[0]->x, poly[0]->y, poly[1]->x, poly[1]->y);
            DrawGroundLine(band, poly[1]->x, poly[1]->y, poly[2]->x, poly[2]->y);
            DrawGroundLine(band, poly[2]->x, poly[2]->y, poly[0]->x, poly[0]->y);
        }
    }
}
