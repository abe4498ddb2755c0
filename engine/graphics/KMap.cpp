/*
 * Turns a decompressed map image in memory into a KMap's palettes, byte planes, mesh, scenery
 * records and mode-dependent lines and points. Parse reads the header and fixed-size planes
 * through a bounded Cursor, then hands the remaining bytes to ParseLayout, which needs gameMode
 * already set because it decides which trailing records exist. Each parser clears its own part
 * before it starts and again on failure, so a refused file leaves no half-read map. The planes are
 * copied into the object only once the layout has been accepted.
 */
#include "engine/graphics/KMap.h"

#include "engine/graphics/KSprite.h"

#include "platform/Cp949.h"
#include "platform/MessageBox.h"

#include <cmath>
#include <cstring>

namespace {

constexpr std::size_t kHeaderBytes = 20;
constexpr std::size_t kGridBytes = static_cast<std::size_t>(KMap::kGridSize) * KMap::kGridSize;
constexpr std::size_t kMaterialBytes = 88;
constexpr std::size_t kPlacedBytes = 40;
constexpr std::size_t kPlacedNameBytes = 32;

// A bounded cursor over the decompressed file: every read checks the bytes
// left, and once a read fails every later one fails too, so the parser can
// read straight through and test once per block.
class Cursor {
public:
    Cursor(const u8* data, std::size_t size) : p_(data), left_(size) {}
    bool Ok() const { return ok_; }
    std::size_t Left() const { return ok_ ? left_ : 0; }
    bool Has(std::size_t n) const { return ok_ && n <= left_; }

    // Returns a pointer into the caller's buffer, not a copy, so it is valid only as long as that
    // buffer. A failed read does not move the cursor, but it clears ok_, which makes Has refuse
    // even a shorter read later.
    const u8* Take(std::size_t n) {
        if (!Has(n)) {
            ok_ = false;
            return nullptr;
        }
        const u8* at = p_;
        p_ += n;
        left_ -= n;
        return at;
    }
    u8 U8() {
        const u8* b = Take(1);
        return b ? b[0] : 0;
    }
    // Assembles the value low byte first, whatever the processor's byte order: bytes 78 56 34 12
    // give 0x12345678. A failed read gives 0, so callers must test Ok before trusting a value.
    u32 U32() {
        const u8* b = Take(4);
        return b ? static_cast<u32>(b[0]) | (static_cast<u32>(b[1]) << 8) | (static_cast<u32>(b[2]) << 16) |
                       (static_cast<u32>(b[3]) << 24)
                 : 0;
    }
    u16 U16() {
        const u8* b = Take(2);
        return b ? static_cast<u16>(b[0] | (b[1] << 8)) : 0;
    }
    // Reinterprets the 32 bits as a float without converting them, so NaN and infinity can come
    // straight from the file.
    float F32() {
        u32 v = U32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    void Copy(void* out, std::size_t n) {
        const u8* b = Take(n);
        if (b) std::memcpy(out, b, n);
    }
    // n records of 'each' bytes fit in what is left (n from the file).
    bool Fits(u64 n, std::size_t each) {
        // Dividing avoids the overflow that n * each could have. With 100 bytes left and 12-byte
        // records, 8 fit and 9 fail. Nothing is consumed; the point is to reject a huge count
        // before a resize allocates for it.
        if (!ok_ || n > left_ / each) ok_ = false;
        return ok_;
    }

private:
    const u8* p_;
    std::size_t left_;
    bool ok_ = true;
};

// The file stores two floats per point; the middle component is not in the file and is set to 0.
void ReadPoint2(Cursor& c, float out[3]) {
    out[0] = c.F32();
    out[1] = 0.0f;
    out[2] = c.F32();
}

void ReadLine(Cursor& c, KMapLine& line) {
    for (float* v : {line.a, line.b, line.direction})
        for (int i = 0; i < 3; ++i) v[i] = c.F32();
}

// Each count is checked against the bytes left before its array is sized. On false the mesh may be
// partly filled, and ParseLayout's failure path discards it.
bool ReadMesh(Cursor& c, KMapMesh& mesh) {
    mesh.lead[0] = c.U32();
    mesh.lead[1] = c.U32();
    u32 v = c.U32();
    if (!c.Fits(v, 12)) return false;
    mesh.vertices.resize(static_cast<std::size_t>(v) * 3);
    for (float& f : mesh.vertices) f = c.F32();
    u32 indexCount = c.U32();
    if (!c.Fits(indexCount, 2)) return false;
    mesh.indices.resize(indexCount);
    for (u16& i : mesh.indices) i = c.U16();
    u32 u = c.U32();
    if (!c.Fits(u, 8)) return false;
    mesh.uvs.resize(static_cast<std::size_t>(u) * 2);
    for (float& f : mesh.uvs) f = c.F32();
    // The uv indices have no count of their own: there is one for each vertex index, so indexCount
    // is checked again against what is now left.
    if (!c.Fits(indexCount, 2)) return false;
    mesh.uvIndices.resize(indexCount);
    for (u16& i : mesh.uvIndices) i = c.U16();
    c.Take(4);
    if (!c.Ok()) return false;
    // The ground fill indexes the vertex and uv arrays with these directly.
    for (u16 i : mesh.indices)
        if (i >= v) return false;
    for (u16 i : mesh.uvIndices)
        if (i >= u) return false;
    return true;
}

}  // namespace

KMap::KMap() { Clear(); }

KMap::~KMap() {
    ReleaseSurfaces();
    Clear();
}

// Drops only the surfaces. Clear does not touch them, so the destructor needs both calls.
void KMap::ReleaseSurfaces() {
    for (auto& l : layers_) l.reset();
    minimapSurface_.reset();
}

void KMap::Clear() {
    version41 = 0;
    gameMode = 0;
    std::memset(groundPalette, 0, sizeof groundPalette);
    std::memset(skyPalette, 0, sizeof skyPalette);
    ClearLayout();
    backdropScroll = 0;
    // Unlike the other planes, codes_ keeps its full size when cleared; the memcpy in Parse relies
    // on that.
    codes_.assign(kGridBytes, 0);
    texture_.clear();
    for (auto& b : backdrops_) b.clear();
    minimap_.clear();
}

// Resets what ParseLayout fills, and leaves gameMode alone because ParseLayout reads it after
// calling this. The mesh and the scenery archives are owned through raw pointers and deleted here,
// so geometry must be null or owned on entry, even from the constructor.
void KMap::ClearLayout() {
    delete geometry;
    geometry = nullptr;
    spriteNames.clear();
    sceneryNames.clear();
    for (KSprite* s : sceneryArchives) delete s;
    sceneryArchives.clear();
    sceneryArchiveCount = 0;
    scenery.clear();
    lineCount = 0;
    for (KMapLine& l : lines) l = KMapLine{};
    std::memset(lineAngles, 0, sizeof lineAngles);
    std::memset(startPoints, 0, sizeof startPoints);
    std::memset(centre, 0, sizeof centre);
    startQuadrant = 0;
    startAngle = 0.0f;
    std::memset(soccerPoints, 0, sizeof soccerPoints);
    modeValue = 0;
    std::memset(secondStartPoints, 0, sizeof secondStartPoints);
}

bool KMap::Parse(const u8* raw, std::size_t size) {
    Clear();
    auto fail = [this] {
        Clear();
        plat::ShowMessageBox(plat::BoxKind::Ok, "Kistu Error Message System", plat::KR("맵화일의 버전이 다릅니다."));
        return false;
    };
    Cursor c(raw, size);
    const u8* header = c.Take(kHeaderBytes);
    if (!header) return fail();
    // The version text at offset 4, zero-terminated within the header.
    const char* version = reinterpret_cast<const char*>(header + 4);
    // Comparing four bytes includes the terminating zero, so "4.0" matches but "4.01" does not.
    bool v40 = std::memcmp(version, "4.0", 4) == 0;
    bool v41 = std::memcmp(version, "4.1", 4) == 0;
    if (!v40 && !v41) return fail();
    version41 = v41 ? 1 : 0;
    // Only 4.1 files have this byte after the header. Reading it for 4.0 would shift everything
    // that follows by one.
    gameMode = v41 ? c.U8() : 0;

    c.Copy(groundPalette, sizeof groundPalette);
    c.Copy(skyPalette, sizeof skyPalette);
    const u8* texture = c.Take(kGridBytes);
    const u8* codes = c.Take(kGridBytes);
    const u8* far = c.Take(static_cast<std::size_t>(kFarWidth) * kBackdropHeight);
    const u8* middle = c.Take(static_cast<std::size_t>(kMiddleWidth) * kBackdropHeight);
    const u8* near = c.Take(static_cast<std::size_t>(kNearWidth) * kBackdropHeight);
    const u8* minimap = c.Take(static_cast<std::size_t>(kMinimapSize) * kMinimapSize);
    if (!c.Ok()) return fail();
    // Bytes consumed so far, which is where the layout begins. The Ok test above must come first,
    // since Left reports 0 after a failure.
    std::size_t layout = size - c.Left();
    if (!ParseLayout(raw + layout, size - layout)) return fail();

    texture_.assign(texture, texture + kGridBytes);
    std::memcpy(codes_.data(), codes, kGridBytes);
    backdrops_[0].assign(far, far + static_cast<std::size_t>(kFarWidth) * kBackdropHeight);
    backdrops_[1].assign(middle, middle + static_cast<std::size_t>(kMiddleWidth) * kBackdropHeight);
    backdrops_[2].assign(near, near + static_cast<std::size_t>(kNearWidth) * kBackdropHeight);
    minimap_.assign(minimap, minimap + static_cast<std::size_t>(kMinimapSize) * kMinimapSize);
    InitStartAngle();
    return true;
}

bool KMap::ParseLayout(const u8* raw, std::size_t size) {
    ClearLayout();
    auto fail = [this] {
        ClearLayout();
        return false;
    };
    Cursor c(raw, size);
    auto* g = new KMapGeometry;
    // Stored at once so that any later failure frees it through ClearLayout.
    geometry = g;
    g->lead[0] = c.U32();
    g->lead[1] = c.U32();
    for (u32& v : g->block) v = c.U32();
    g->meshCount = c.U32();
    g->materialCount = c.U32();
    c.Copy(g->material, kMaterialBytes);
    if (!c.Ok() || !ReadMesh(c, g->mesh)) return fail();

    u32 namesLength = c.U32();
    if (!c.Ok()) return fail();
    // A zero length means that the scenery count and records are absent too, so reading continues
    // directly with the lines.
    if (namesLength != 0) {
        const u8* names = c.Take(namesLength);
        if (!names) return fail();
        // Kept as the zero-terminated text the names were.
        const u8* end = static_cast<const u8*>(std::memchr(names, 0, namesLength));
        spriteNames.assign(reinterpret_cast<const char*>(names), end ? end - names : namesLength);
        std::size_t start = 0;
        // Splits at '*' and skips empty pieces: "a**b" gives "a" and "b". The last piece needs no
        // star, because the end of the text acts as one; start then becomes size + 1 and ends the
        // loop.
        while (start <= spriteNames.size()) {
            std::size_t star = spriteNames.find('*', start);
            if (star == std::string::npos) star = spriteNames.size();
            if (star > start) sceneryNames.push_back(spriteNames.substr(start, star - start));
            start = star + 1;
        }
        sceneryArchiveCount = static_cast<int>(sceneryNames.size());

        u32 count = c.U32();
        // Each record is 40 bytes: two floats and a 32-byte name. Because the whole block is known
        // to fit, Take in the loop cannot return null.
        if (!c.Ok() || count > kMaxSceneryRecords || !c.Fits(count, kPlacedBytes)) return fail();
        scenery.resize(count);
        for (KMapSprite& s : scenery) {
            s.x = c.F32();
            s.z = c.F32();
            const u8* name = c.Take(kPlacedNameBytes);
            const u8* nul = static_cast<const u8*>(std::memchr(name, 0, kPlacedNameBytes));
            // A name with no zero byte in its field is cut to 31 characters.
            s.name.assign(reinterpret_cast<const char*>(name), nul ? nul - name : kPlacedNameBytes - 1);
        }
    }

    // Mode 0, which includes every 4.0 file, has one line, modes 1 and 2 have two, and other modes
    // have none.
    lineCount = gameMode == 0 ? 1 : (gameMode == 1 || gameMode == 2) ? 2 : 0;
    for (int i = 0; i < lineCount; ++i) {
        ReadLine(c, lines[i]);
        // The angle is measured from the negative third axis and takes the sign of the first
        // component. Direction (0, 0, -1) gives 0, (1, 0, 0) gives pi/2 and (-1, 0, 0) gives
        // -pi/2. Clamping keeps acos in its domain when a component lies slightly outside -1..1.
        float dz = -lines[i].direction[2];
        // A NaN direction from the file reads as straight ahead.
        float clamped = std::isnan(dz) ? 1.0f : dz < -1.0f ? -1.0f : dz > 1.0f ? 1.0f : dz;
        float angle = std::acos(clamped);
        lineAngles[i] = lines[i].direction[0] < 0.0f ? -angle : angle;
    }
    for (auto& p : startPoints) ReadPoint2(c, p);
    ReadPoint2(c, centre);
    if (gameMode == 1) {
        ReadPoint2(c, soccerPoints[0]);
        ReadPoint2(c, soccerPoints[1]);
    }
    if (gameMode == 1 || gameMode == 2) {
        modeValue = c.U8();
        for (auto& p : secondStartPoints) ReadPoint2(c, p);
    }
    // One test covers all the reads since the scenery, as a failed cursor stays failed and the
    // zeros it returned are cleared here.
    if (!c.Ok()) return fail();
    return true;
}

// A scenery archive name from the map names a file in the sprite directory:
// anything that could reach outside it is refused.
bool KMap::IsSafeArchiveName(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return false;
    // The unsigned type matters: bytes of 0x80 and above, as in Korean names, would be negative in
    // a signed char and fail the control-character test.
    for (unsigned char ch : name)
        if (ch == '/' || ch == '\\' || ch == ':' || ch < 0x20) return false;
    return true;
}

// Maps a full turn to columns 0..1279: pi gives about 640, and -pi/2 wraps to 3pi/2, about 960.
int KMap::BackdropScroll(float heading) {
    constexpr float kTwoPi = 6.2831855f;
    if (!std::isfinite(heading)) return 0;
    float h = std::fmod(heading, kTwoPi);
    if (h < 0.0f) h += kTwoPi;
    int s = static_cast<int>(h * 1280.0f / kTwoPi);
    // A tiny negative heading can round up to a full turn when kTwoPi is added, giving 1280; the
    // clamp keeps it at 1279.
    return s < 0 ? 0 : s > 1279 ? 1279 : s;
}
