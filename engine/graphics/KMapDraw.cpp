// Loading a track into the renderer and drawing it: the sky backdrops
// scrolled by the camera heading, the software ground, the minimap and the
// placed scenery through the viewport's draw queue.
#include "engine/graphics/KMap.h"
#include "engine/graphics/KRenderer.h"
#include "engine/graphics/KSprite.h"
#include "engine/graphics/KViewport.h"
#include "engine/info/KZip.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

bool KMap::Load(KRenderer* renderer, KResourceManager* resources, const char* path, const char* spriteDir) {
    ReleaseSurfaces();
    Clear();
    renderer_ = renderer;
    resources_ = resources;
    {
        std::vector<unsigned char> raw;
        KZip zip;
        if (!path || !zip.Decompress(path, raw)) return false;
        if (!Parse(raw.data(), raw.size())) return false;
    }
    if (renderer_) {
        u8* table = renderer_->GroundColorTable();
        for (int i = 0; i < 256; ++i) {
            table[i * 4] = groundPalette[i * 3 + 2];
            table[i * 4 + 1] = groundPalette[i * 3 + 1];
            table[i * 4 + 2] = groundPalette[i * 3];
            table[i * 4 + 3] = 0;
        }
        std::memcpy(renderer_->GroundTexture(), texture_.data(), texture_.size());
        // The renderer holds the texture from here on.
        std::vector<u8>().swap(texture_);
    }
    LoadScenery(spriteDir ? spriteDir : "");
    return MakeSurfaces();
}

bool KMap::LoadScenery(const char* spriteDir) {
    for (const std::string& name : sceneryNames) {
        // A name that could reach outside the sprite directory is never opened.
        if (!IsSafeArchiveName(name)) continue;
        std::string file = std::string(spriteDir) + "\\" + name;
        auto* sprite = new KSprite;
        if (!sprite->Load(file.c_str(), renderer_, 1)) {
            delete sprite;
            continue;
        }
        sceneryArchives.push_back(sprite);
    }
    // A record names its archive as the names list does: the file name with
    // its extension, byte for byte.
    for (KMapSprite& s : scenery) {
        s.archive = nullptr;
        for (KSprite* archive : sceneryArchives)
            if (s.name == archive->BaseName()) {
                s.archive = archive;
                break;
            }
    }
    return true;
}

bool KMap::MakeSurfaces() {
    if (!renderer_) return true;
    const int widths[3] = {kFarWidth, kMiddleWidth, kNearWidth};
    skyColours_ = plat::Palette256::FromRgb(skyPalette);
    for (int i = 0; i < 3; ++i) {
        layers_[i] = renderer_->CreateSurface(widths[i], kBackdropHeight, 1, 0);
        // The widths are multiples of 4: the rows are already the padded form.
        if (layers_[i]) renderer_->UploadImage(layers_[i].get(), backdrops_[i].data(), skyPalette, widths[i], kBackdropHeight);
        const std::size_t wide = static_cast<std::size_t>(widths[i]) + kSkyRepeat;
        skyWide_[i].resize(wide * kBackdropHeight);
        for (int y = 0; y < kBackdropHeight; ++y) {
            const u8* row = backdrops_[i].data() + static_cast<std::size_t>(y) * widths[i];
            u8* to = skyWide_[i].data() + y * wide;
            for (std::size_t x = 0; x < wide; x += static_cast<std::size_t>(widths[i]))
                std::memcpy(to + x, row, std::min<std::size_t>(static_cast<std::size_t>(widths[i]), wide - x));
        }
        skyRows_[i].assign(kBackdropHeight, plat::WrappedLayer8::kMixed);
        if (!layers_[i] || !layers_[i]->HasKeyRuns()) continue;
        for (int y = 0; y < kBackdropHeight; ++y) {
            const plat::Surface::KeySpan *b = layers_[i]->KeySpansBegin(y), *e = layers_[i]->KeySpansEnd(y);
            if (b == e) skyRows_[i][y] = plat::WrappedLayer8::kAllKey;
            else if (e - b == 1 && !b->mixed && b->begin == 0 && b->end == widths[i]) skyRows_[i][y] = plat::WrappedLayer8::kAllShown;
        }
    }
    minimapSurface_ = renderer_->CreateSurface(kMinimapSize, kMinimapSize, 1, 0);
    if (minimapSurface_)
        renderer_->UploadImage(minimapSurface_.get(), minimap_.data(), groundPalette, kMinimapSize, kMinimapSize);
    return true;
}

void KMap::DrawBackdrop(KViewport* viewport) {
    if (!viewport) return;
    const int s = BackdropScroll(viewport->heading);
    backdropScroll = s;
    // The layers in one pass from their indices, which draws what the keyed
    // blits below draw; the blits where the renderer cannot.
    plat::WrappedLayer8 sky[3];
    const int widths[3] = {kFarWidth, kMiddleWidth, kNearWidth};
    const int scrolls[3] = {s / 2, s, (2 * s) % 640};
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        // A layer without its surface was never drawn by the blits either.
        if (!layers_[i]) continue;
        sky[count++] = {skyWide_[i].data(), widths[i], widths[i] + kSkyRepeat, scrolls[i], kSkyRepeat, skyRows_[i].data()};
    }
    if (count > 0 && viewport->DrawLayers(0, 0, 640, kBackdropHeight, sky, count, skyColours_, 0x000000)) return;
    // Columns [from, to) of a layer at screen x.
    auto part = [viewport](const plat::Surface* layer, int from, int to, int x) {
        if (!layer || to <= from) return;
        const int src[4] = {from, 0, to, kBackdropHeight};
        const int dst[4] = {x, 0, x + (to - from), kBackdropHeight};
        viewport->Blt(layer, src, dst, 0);
    };
    auto wrapped640 = [&part](const plat::Surface* layer, int off) {
        part(layer, off, 640, 0);
        part(layer, 0, off, 640 - off);
    };
    wrapped640(layers_[0].get(), s / 2);
    const plat::Surface* middle = layers_[1].get();
    if (1280 - s < 640) {
        part(middle, s, 1280, 0);
        part(middle, 0, 640 - (1280 - s), 1280 - s);
    } else {
        part(middle, s, s + 640, 0);
    }
    wrapped640(layers_[2].get(), (2 * s) % 640);
}

void KMap::DrawGround(KViewport* viewport) { DrawGroundWith(viewport, nullptr); }

void KMap::DrawBackdropAndGround(KViewport* viewport) {
    if (!viewport) return;
    // Without the ground the sky is drawn all the same.
    if (!geometry) {
        DrawBackdrop(viewport);
        return;
    }
    DrawGroundWith(viewport, [this, viewport] { DrawBackdrop(viewport); });
}

void KMap::DrawGroundWith(KViewport* viewport, const std::function<void()>& meanwhile) {
    if (!viewport || !geometry) return;
    const KMapMesh& m = geometry->mesh;
    viewport->ClearGround();
    viewport->DrawGeometry(reinterpret_cast<const float(*)[3]>(m.vertices.data()), m.VertexCount(), m.indices.data(),
                           m.IndexCount(), reinterpret_cast<const float(*)[2]>(m.uvs.data()), m.uvIndices.data(),
                           m.UvCount(), KViewport::kFill | KViewport::kTransfer, meanwhile);
}

void KMap::DrawMinimap(KViewport* viewport, int x, int y) {
    if (viewport && minimapSurface_) viewport->BltFast(minimapSurface_.get(), kMinimapSize, kMinimapSize, x, y, 1);
}

void KMap::DrawSprites(KViewport* viewport) {
    if (!viewport) return;
    for (const KMapSprite& s : scenery) {
        // A record whose archive is missing has nothing to draw.
        if (!s.archive) continue;
        const float at[3] = {s.x, 0.0f, s.z};
        s.archive->DrawInWorld(viewport, at, nullptr, s.frame, 0, 0, nullptr);
    }
}

void KMap::AnimateSprites(float seconds) {
    for (KMapSprite& s : scenery) {
        KSpriteAnimation* ani = s.archive ? s.archive->FindAnimation("ani") : nullptr;
        if (!ani || ani->frames.empty()) {
            s.timer = 0.0f;
            s.frame = 0;
            continue;
        }
        if (s.frame < 0 || s.frame >= static_cast<int>(ani->frames.size())) s.frame = 0;
        s.timer += seconds;
        float duration = static_cast<float>(ani->frames[static_cast<std::size_t>(s.frame)].value) * 0.001f;
        if (s.timer > duration) {
            s.timer -= duration;
            s.frame = (s.frame + 1) % static_cast<int>(ani->frames.size());
        }
    }
}
