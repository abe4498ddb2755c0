#include "engine/resources/KResourceManager.h"

#include "engine/graphics/KMap.h"
#include "engine/graphics/KSprite.h"
#include "engine/graphics/KViewport.h"

#include <cstdio>
#include <string>

KResourceManager::KResourceManager() {
    root_[0] = '\0';
    path_[0] = '\0';
}

bool KResourceManager::Init(void* window, KRenderer* renderer) {
    window_ = window;
    renderer_ = renderer;
    return true;
}

void KResourceManager::SetBaseDir(const char* dir) {
    std::snprintf(root_, sizeof root_, "%s\\local\\austr", dir ? dir : "");
}

const char* KResourceManager::FormatPath(const char* format, const char* a, const char* b) {
    // An argument may be the buffer itself (a directory just returned by a
    // getter), so the arguments are copied before the buffer is written.
    std::string first(a ? a : ""), second(b ? b : "");
    // The formats are the manager's own; only the arguments vary.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(path_, sizeof path_, format, first.c_str(), second.c_str());
#pragma GCC diagnostic pop
    return path_;
}

const char* KResourceManager::GetSpriteDir() { return FormatPath("%s\\spr", root_); }
const char* KResourceManager::GetMapDir() { return FormatPath("%s\\map", root_); }
const char* KResourceManager::GetSoundDir() { return FormatPath("%s\\sound", root_); }
const char* KResourceManager::GetBgmDir() { return FormatPath("%s\\sound\\bgm", root_); }
const char* KResourceManager::GetTitleDir() { return FormatPath("%s\\title", root_); }
const char* KResourceManager::GetInfoDir() { return FormatPath("%s\\info", root_); }

namespace {

KSprite* LoadInto(const char* path, KRenderer* renderer, u8 dropPixels, bool quiet, bool* boxShown) {
    // The path lives in the shared buffer, which loading does not touch.
    KSprite* sprite = new KSprite;
    if (!sprite->Load(path, renderer, dropPixels, quiet, boxShown)) {
        delete sprite;
        return nullptr;
    }
    return sprite;
}

}  // namespace

KSprite* KResourceManager::LoadSprite(const char* name, u8 dropPixels) {
    std::string dir = GetSpriteDir();
    return LoadInto(FormatPath("%s\\%s", dir.c_str(), name), renderer_, dropPixels, false, nullptr);
}

KSprite* KResourceManager::LoadEmoticonSprite(const char* name, u8 dropPixels, bool quiet, bool* boxShown) {
    std::string dir = GetSpriteDir();
    return LoadInto(FormatPath("%s\\emot\\%s", dir.c_str(), name), renderer_, dropPixels, quiet, boxShown);
}

KMap* KResourceManager::LoadMap(const char* name, u8 inMapDir) {
    // Both texts are copied out of the shared buffer before the next getter.
    std::string path;
    if (inMapDir) {
        std::string dir = GetMapDir();
        path = FormatPath("%s\\%s", dir.c_str(), name);
    } else {
        path = name ? name : "";
    }
    std::string spriteDir = GetSpriteDir();
    auto* map = new KMap;
    if (!map->Load(renderer_, this, path.c_str(), spriteDir.c_str())) {
        delete map;
        return nullptr;
    }
    return map;
}

KViewport* KResourceManager::CreateViewport() {
    auto* viewport = new KViewport;
    viewport->Setup(renderer_, this, window_, 1.5707964f);
    return viewport;
}
