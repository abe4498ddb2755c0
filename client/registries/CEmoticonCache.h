#pragma once
// Emoticon pictures, loaded once and shared between the screens and the race
// with a count of users. When a room or a race ends, Purge drops every
// picture not acquired with the keep mark and brings the kept ones back to
// one user. A picture that cannot be loaded gives null and makes no entry.
// Its file name is remembered for the cache's life (the session): a failed
// load shows the sprite loader's box, and a room of players wearing a
// missing emoticon, or a lobby repeating one, would show it again at every
// acquisition; the file is tried once and the next Acquire of it gives null
// at once. The names are those of emoticon ids ("emot%04d.nri"), so at most
// 65536 are kept.
//
// A room entry takes the pictures of every member's emoticons, up to seventy
// of them: its acquisitions share one box (boxShown). The first load that
// shows a box (a missing picture; a damaged archive fails with a line in the
// debugger output alone, and leaves the box to the next) sets it, and every
// later one of the set is loaded without one (a missing picture is left
// out, as every one is), rather than asking the player seventy times before
// the room can be used.
//
// Pictures come from the emoticon directory through the loader that the
// resource manager installs (its emoticon sprite loader); the cache owns what
// the loader returns and gives it back to the loader's free function.
#include "platform/Types.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class KSprite;

struct EmoticonCacheEntry {
    s32 id = 0;
    u8 keep = 0;
    KSprite* image = nullptr;
    s32 references = 0;
};

struct EmoticonLoader {
    // quiet: a picture that cannot be loaded shows no box. *boxShown is set
    // when the load showed a box.
    std::function<KSprite*(const char* fileName, bool quiet, bool* boxShown)> load;
    std::function<void(KSprite*)> free;
};

class CEmoticonCache {
public:
    explicit CEmoticonCache(EmoticonLoader loader = {});
    virtual ~CEmoticonCache();
    CEmoticonCache(const CEmoticonCache&) = delete;
    CEmoticonCache& operator=(const CEmoticonCache&) = delete;

    void SetLoader(EmoticonLoader loader) { loader_ = std::move(loader); }

    // fileName: "emot%04d.nri" of the id. With boxShown, a load is quiet
    // once it is set, and a load that shows a box sets it.
    KSprite* Acquire(const char* fileName, s32 id, u8 keep, bool* boxShown = nullptr);
    bool Release(s32 id);
    void Purge();
    const EmoticonCacheEntry* Find(s32 id) const;
    void Clear();
    std::size_t Count() const { return entries_.size(); }
    // Files whose load failed in this session.
    std::size_t FailedCount() const { return failed_.size(); }

private:
    void FreeImage(KSprite* image);

    EmoticonLoader loader_;
    std::vector<std::unique_ptr<EmoticonCacheEntry>> entries_;
    std::unordered_set<std::string> failed_;
};

extern CEmoticonCache* g_emoticonCache;
