// The sprite archive and palette set readers against arbitrary bytes: no
// crash, no read outside the input, no sanitizer report, and whatever loads
// can be drawn every way. Inputs whose first byte is odd are patches over a
// good archive (pairs of a 16-bit offset and a byte), so the search reaches
// past the headers at once.
#include "engine/graphics/KPaletteSet.h"
#include "engine/graphics/KRenderer.h"
#include "engine/graphics/KSprite.h"
#include "platform/Canvas.h"
#include "platform/Display.h"
#include "platform/MessageBox.h"
#include "tests/fixtures/SpriteWrite.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Loads each input as a sprite and, if that succeeds, draws it through this target, which passes
// blits and fills on to a real KRenderer over a null display and replaces the camera with fixed
// answers. The same bytes then go to the palette set reader, whether or not the sprite loaded. The
// display, the renderer and the good archive are built once and shared by all inputs.
class Target : public KSpriteTarget {
public:
    explicit Target(KRenderer* r) : r_(r) {}
    bool Blt(const plat::Surface* s, const int src[4], const int dst[4], u8 m) override { return r_->Blt(s, src, dst, m); }
    bool BltFast(const plat::Surface* s, int w, int h, int x, int y, u8 k) override {
        return r_->BltFast(s, w, h, x, y, k);
    }
    void FillRect(const int rect[4], u32 colour) override { r_->FillRect(rect, colour); }
    // Truncates x and y to pixels, ignores z and reports every point as visible, so DrawInWorld is
    // not turned away by the projection.
    bool Project(const float p[3], int* x, int* y, float* d) override {
        *x = static_cast<int>(p[0]);
        *y = static_cast<int>(p[1]);
        *d = 0.5f;
        return true;
    }
    void PushDrawItem(const KDrawItem*) override {}
    const float* CameraPosition() const override { return cam_; }
    float ReferenceWidth() const override { return 100.0f; }

private:
    KRenderer* r_;
    float cam_[3] = {0, 0, -100};
};

// The display is declared before the renderer, so it is created first and destroyed last.
struct World {
    std::unique_ptr<plat::Display> display = plat::CreateNullDisplay();
    KRenderer renderer;
    std::string good;
    World() {
        // The display and the pixel format must be in place before the renderer is initialised.
        plat::SetDisplay(display.get());
        plat::ForceMode(plat::ModeOf(plat::PixelFormat::Rgb565));
        if (!renderer.Init(nullptr, 1, 640, 480, "")) std::abort();
        fixtures::NriArchive a;
        a.rle = true;
        a.palette = {0, 0xFF0000, 0x00FF00, 0x0000FF};
        a.frames = {fixtures::MarkedImage(12, 9, 1, 2, 2), fixtures::MarkedImage(5, 3, 3, 1, 0)};
        fixtures::NriAnimFrame f;
        f.parts = {{0, 3, 4, 1}, {1, -2, 0, 0}};
        f.boxes = {{0, 0, 4, 4}};
        // "run" has two frames and "b" one, so the frame numbers -1 to 1 used below include ones
        // that are out of range for each.
        a.animations = {{"run", {f, f}}, {"b", {f}}};
        good = fixtures::NriFile(a);
    }
};

World& W() {
    static World w;
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = W();
    std::string bytes;
    if (size > 0 && (data[0] & 1)) {
        bytes = w.good;
        // Takes three bytes at a time and ignores an incomplete rest. The offset wraps at the
        // archive's size: E8 07 is 2024, which in an archive of 1000 bytes changes byte 24.
        for (std::size_t i = 1; i + 3 <= size; i += 3) {
            std::size_t at = (data[i] | (data[i + 1] << 8)) % bytes.size();
            bytes[at] = static_cast<char>(data[i + 2]);
        }
    } else {
        // The first byte stays part of the archive here; it is not cut off as a flag.
        bytes.assign(reinterpret_cast<const char*>(data), size);
    }
    const u8* p = reinterpret_cast<const u8*>(bytes.data());
    KSprite s;
    if (s.LoadBytes("fuzz.nri", p, bytes.size(), &w.renderer, 0)) {
        Target t(&w.renderer);
        plat::Surface dcSurface(64, 64, w.renderer.Format());
        plat::Canvas dc(&dcSurface);
        // The target rectangle has a negative coordinate and one beyond the screen height of 480,
        // so DrawClipped has to deal with the edges.
        const int src[4] = {0, 0, 4, 4}, dst[4] = {-3, 470, 30, 500};
        const float pos[3] = {10.0f, 20.0f, 30.0f};
        // At most four animations are drawn, which bounds the time an input with a large count can
        // take.
        for (int a = 0; a < s.AnimationCount() && a < 4; ++a) {
            const char* name = s.Animation(a).name;
            for (int f = -1; f <= 1; ++f) {
                s.Draw(&t, name, f, 100, 100, 1, 0xFFFFFF, 1);
                s.DrawScaled(&t, name, f, -20, 470, 1.7f, 1, 0x00FF00);
                // A null name takes the place of the animation's own, so the look-up has to cope
                // with having none.
                s.DrawScaled(&t, nullptr, f, 630, 10, 0.3f, 1, 0x00FF00);
                s.DrawClipped(&t, name, f, src, dst);
                s.DrawInWorld(&t, pos, name, f, 2, 0, nullptr);
                s.DrawToDC(&dc, name, f, -5, 60);
            }
        }
    }
    KPaletteSet set;
    // The result is not looked at: the set must hold its full number of palettes after a failed
    // load too.
    set.LoadBytes(p, bytes.size());
    if (set.Count() != KPaletteSet::kPalettes) std::abort();
    plat::ClearRecordedBoxes();
    return 0;
}
