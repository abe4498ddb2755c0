/*
 * Pictures are looked up by id among the live entries first, then by file name among the failed
 * loads, and only then loaded. Each entry counts its users, and its picture goes back to the
 * loader when the last one releases it, or earlier through Purge or Clear.
 */
#include "client/registries/CEmoticonCache.h"

CEmoticonCache* g_emoticonCache = nullptr;

CEmoticonCache::CEmoticonCache(EmoticonLoader loader) : loader_(std::move(loader)) { g_emoticonCache = this; }

CEmoticonCache::~CEmoticonCache() {
    Clear();
    if (g_emoticonCache == this) g_emoticonCache = nullptr;
}

void CEmoticonCache::FreeImage(KSprite* image) {
    if (image && loader_.free) loader_.free(image);
}

KSprite* CEmoticonCache::Acquire(const char* fileName, s32 id, u8 keep, bool* boxShown) {
    if (!fileName) return nullptr;
    for (auto& e : entries_) {
        if (e->id == id) {
            // The latest caller's mark replaces the earlier one, so it alone decides what Purge
            // does.
            e->keep = keep;
            ++e->references;
            return e->image;
        }
    }
    if (failed_.count(fileName)) return nullptr;
    // The loader reports into a local, so a load without a box cannot reset the caller's flag.
    bool shown = false;
    KSprite* image = loader_.load ? loader_.load(fileName, boxShown && *boxShown, &shown) : nullptr;
    if (shown && boxShown) *boxShown = true;
    if (!image) {
        // Without a loader nothing was tried, so nothing is remembered.
        if (loader_.load) failed_.insert(fileName);
        return nullptr;
    }
    entries_.push_back(std::make_unique<EmoticonCacheEntry>(EmoticonCacheEntry{id, keep, image, 1}));
    return image;
}

bool CEmoticonCache::Release(s32 id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if ((*it)->id != id) continue;
        // True means the picture was freed: with two users, the first Release returns false and
        // the second true.
        if (--(*it)->references == 0) {
            FreeImage((*it)->image);
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

void CEmoticonCache::Purge() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if ((*it)->keep) {
            (*it)->references = 1;
            ++it;
        } else {
            FreeImage((*it)->image);
            it = entries_.erase(it);
        }
    }
}

const EmoticonCacheEntry* CEmoticonCache::Find(s32 id) const {
    for (const auto& e : entries_)
        if (e->id == id) return e.get();
    return nullptr;
}

void CEmoticonCache::Clear() {
    for (auto& e : entries_) FreeImage(e->image);
    entries_.clear();
}
