#pragma once
// The static game data: cars, the parts of one car, items and emoticon sets,
// read from the compressed info files of the info directory and answered by
// identifier. Every loader fails with an unowned box captioned "Info Error
// Message System" (or KZip's own) and leaves what was loaded before as it was.
#include "engine/info/KCarInfo.h"
#include "engine/info/KEmoticonSet.h"
#include "engine/info/KItemInfo.h"

#include <memory>
#include <vector>

class KResourceManager;

class KInfoDatabase {
public:
    enum Kind { kCars = 1, kParts = 2, kItems = 3, kEmoticons = 4 };
    static constexpr int kPartSlots = 255;

    KInfoDatabase();
    virtual ~KInfoDatabase();

    // Remembers the resource manager for every later load.
    bool LoadCarInfo(const char* fileName, KResourceManager* resources);
    bool LoadItemInfo(const char* fileName);
    bool LoadEmoticonInfo(const char* fileName);
    void ResetParts();
    // Fills part slots 0 .. count-1; the later slots stay as they were.
    bool LoadPartInfo(const char* fileName);

    // The loaders after decompression: parses a raw info file of a kind.
    bool LoadRaw(Kind kind, const unsigned char* data, std::size_t size);

    KCarInfo* FindCar(u16 carId);
    KPartInfo* FindPart(u8 partId);
    KItemInfo* FindItem(u8 itemId);
    // Null when index is not below the number of items loaded.
    KItemInfo* GetItemAt(int index);
    KEmoticonSet* FindEmoticonSet(u32 setId);
    KEmoticonInfo* FindEmoticon(u16 emoticonId);
    int GetCarClassCount(int classIndex) const;
    void BeginCarClass(int classIndex);
    KCarInfo* NextCarOfClass();

    int CarCount() const { return static_cast<int>(cars_.size()); }
    KCarInfo* CarAt(int i) { return i >= 0 && i < CarCount() ? cars_[static_cast<std::size_t>(i)].get() : nullptr; }
    int ItemCount() const { return itemCount_; }
    int PartCount() const { return partCount_; }
    int EmoticonSetCount() const { return emoticonSetCount_; }
    KEmoticonSet* EmoticonSetAt(int i) {
        return i >= 0 && i < static_cast<int>(emoticonSets_.size()) ? emoticonSets_[static_cast<std::size_t>(i)].get()
                                                                    : nullptr;
    }
    KPartInfo* PartSlot(int i) { return i >= 0 && i < kPartSlots ? &parts_[i] : nullptr; }

private:
    bool LoadFile(Kind kind, const char* fileName);

    std::vector<std::unique_ptr<KCarInfo>> cars_;
    KPartInfo parts_[kPartSlots];
    std::vector<std::unique_ptr<KItemInfo>> items_;
    std::vector<std::unique_ptr<KEmoticonSet>> emoticonSets_;
    int itemCount_ = 0;
    int partCount_ = 0;
    int emoticonSetCount_ = 0;
    std::size_t classPos_ = 0;
    int classFilter_ = -1;
    int classCounts_[4] = {0, 0, 0, 0};
    KResourceManager* resources_ = nullptr;
};
