/*
 * Turns info files into the tables of cars, parts, items and emoticon sets that the lookups
 * search. The named loaders go through LoadFile, which unpacks the file, to LoadRaw, which checks
 * the header and the record count before it changes a table and then reads the records in file
 * order through a Cursor. LoadCarInfo has to come before the other named loaders, because it
 * supplies the resource manager that LoadFile builds the path with. The lookups are linear
 * searches that return pointers into the database's own storage, or null.
 */
#include "engine/info/KInfoDatabase.h"

#include "engine/info/KZip.h"
#include "engine/resources/KResourceManager.h"
#include "platform/Cp949.h"
#include "platform/MessageBox.h"

#include <cstring>
#include <string_view>

namespace {

constexpr const char* kCaption = "Info Error Message System";
// Kind (4 bytes), version text (16) and record count (4).
constexpr std::size_t kHeaderBytes = 24;
// The record sizes are sums of the widths read by the functions below and must change with them. A
// car is 2 + 40 + 32 + 30 + 40 + 4 + 2 + 4 + 4 + 3 = 161.
constexpr std::size_t kCarBytes = 161;
constexpr std::size_t kPartBytes = 179;
constexpr std::size_t kItemBytes = 85;
constexpr std::size_t kEmoticonBytes = 87;
// The 45 bytes are id (4), name (40) and count (1). All 200 entries are stored whatever the count
// says, so a set takes 45 + 200 * 87 = 17445 bytes.
constexpr std::size_t kSetBytes = 45 + KEmoticonSet::kEntries * kEmoticonBytes;

// A bounded little-endian cursor over a raw info file: the caller checks the
// record fits before reading it, so no read here can pass the end.
class Cursor {
public:
    Cursor(const unsigned char* p, std::size_t n) : p_(p), n_(n) {}
    std::size_t Left() const { return n_ - pos_; }
    // At the end this gives 0 and does not advance, so Left() cannot wrap below zero.
    u8 U8() { return pos_ < n_ ? p_[pos_++] : 0; }
    u16 U16() {
        // The low byte is read in its own statement because the operands of | have no fixed
        // evaluation order.
        u16 lo = U8();
        return static_cast<u16>(lo | (U8() << 8));
    }
    u32 U32() {
        u32 lo = U16();
        return lo | (static_cast<u32>(U16()) << 16);
    }
    // A text field of `width` bytes: the text up to its first zero, cut at a
    // character boundary to fit a field of `size` bytes with its terminator.
    template <std::size_t N>
    void Text(char (&field)[N], std::size_t width) {
        std::size_t take = width < Left() ? width : Left();
        std::string_view raw(reinterpret_cast<const char*>(p_ + pos_), take);
        raw = raw.substr(0, raw.find('\0'));
        // One byte is kept for the terminator, so a 40-byte text fits a char[41] whole but is cut
        // to at most 39 bytes in a char[40].
        std::size_t n = plat::Cp949FitLength(raw, N - 1);
        std::memcpy(field, raw.data(), n);
        field[n] = '\0';
        // The cursor moves by the field's width, not the text's length, which keeps the following
        // fields aligned.
        pos_ += take;
    }
    void Raw(u8* out, std::size_t width) {
        std::size_t take = width < Left() ? width : Left();
        std::memcpy(out, p_ + pos_, take);
        pos_ += take;
    }

private:
    const unsigned char* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
};

// What differs between the kinds: the expected version, the two messages, which check is made
// first, and the record size.
struct KindTexts {
    const char* version;
    const char* wrongVersion;
    const char* wrongKind;
    bool versionFirst;
    std::size_t recordBytes;
};

const KindTexts& TextsOf(KInfoDatabase::Kind kind) {
    static const KindTexts kTexts[] = {
        {"1.3", "Car Info file version is different!!", "Cart data file is invalid!!", true, kCarBytes},
        {"1.3", "External parts info file version is different!!", "External parts data file is invalid!!", true,
         kPartBytes},
        {"1.2", "Item info file version is different!!", "Item data is invalid!!", false, kItemBytes},
        {"1.0", "Emoticon info file version is different!!", "Emoticon data is invalid!!", false, kSetBytes},
    };
    // The table follows the order of Kind, which starts at 1. The caller must have checked the
    // range.
    return kTexts[kind - 1];
}

void Box(const char* text) { plat::ShowMessageBox(plat::BoxKind::Ok, kCaption, text); }

// The order of the reads is the file's layout, not the struct's; moving one shifts the fields
// after it.
void ReadCar(Cursor& c, KCarInfo& car) {
    car.carId = c.U16();
    c.Text(car.nameKey, 40);
    c.Text(car.spriteFile, 32);
    c.Text(car.auxText, 30);
    c.Text(car.descriptionKey, 40);
    car.maxSpeed = c.U32();
    car.weight = c.U16();
    car.price = c.U32();
    car.auxValue = c.U32();
    car.performance = c.U8();
    car.classColour = c.U8();
    car.saleSound = c.U8();
}

void ReadPart(Cursor& c, KPartInfo& part) {
    part.partId = c.U8();
    part.order = c.U8();
    c.Text(part.nameKey, 40);
    c.Text(part.textA, 32);
    c.Text(part.textB, 40);
    c.Raw(part.textC, 32);
    c.Text(part.textD, 30);
    part.price = c.U16();
    part.flags = c.U8();
}

void ReadItem(Cursor& c, KItemInfo& item) {
    item.itemId = c.U8();
    item.price = c.U32();
    c.Text(item.nameKey, 40);
    c.Text(item.descriptionKey, 40);
}

void ReadSet(Cursor& c, KEmoticonSet& set) {
    set.setId = c.U32();
    c.Text(set.name, 40);
    set.count = c.U8();
    for (auto& e : set.entries) {
        e.emoticonId = c.U16();
        e.price = c.U32();
        e.webShopOnly = c.U8();
        c.Text(e.nameKey, 40);
        c.Text(e.text, 40);
    }
}

}  // namespace

KInfoDatabase::KInfoDatabase() = default;
KInfoDatabase::~KInfoDatabase() = default;

bool KInfoDatabase::LoadCarInfo(const char* fileName, KResourceManager* resources) {
    // Stored before the load is tried, so the later loaders can work even if the car file fails.
    resources_ = resources;
    return LoadFile(kCars, fileName);
}
bool KInfoDatabase::LoadItemInfo(const char* fileName) { return LoadFile(kItems, fileName); }
bool KInfoDatabase::LoadEmoticonInfo(const char* fileName) { return LoadFile(kEmoticons, fileName); }
bool KInfoDatabase::LoadPartInfo(const char* fileName) { return LoadFile(kParts, fileName); }

void KInfoDatabase::ResetParts() {
    for (auto& p : parts_) p.Reset();
}

bool KInfoDatabase::LoadFile(Kind kind, const char* fileName) {
    // With no resource manager or no name the load fails before a message box can appear.
    if (!resources_ || !fileName) return false;
    std::string path = resources_->GetInfoDir();
    path = resources_->FormatPath("%s\\%s", path.c_str(), fileName);
    std::vector<unsigned char> raw;
    if (!KZip().Decompress(path, raw)) return false;
    return LoadRaw(kind, raw.data(), raw.size());
}

// Everything that can be refused is checked before the switch, so a failed load leaves the tables
// untouched. Cars, items and sets are appended to earlier loads, while parts overwrite the slots
// from 0.
bool KInfoDatabase::LoadRaw(Kind kind, const unsigned char* data, std::size_t size) {
    if (kind < kCars || kind > kEmoticons) return false;
    const KindTexts& texts = TextsOf(kind);
    // Null data counts as empty and is refused by the header check, before data is used directly
    // below.
    Cursor c(data, data ? size : 0);
    if (c.Left() < kHeaderBytes) {
        Box(texts.wrongKind);
        return false;
    }
    u32 fileKind = c.U32();
    char version[17];
    c.Text(version, 16);
    // The version field must hold its terminator inside its 16 bytes.
    bool terminated = std::memchr(data + 4, 0, 16) != nullptr;
    bool versionOk = terminated && std::strcmp(version, texts.version) == 0;
    bool kindOk = fileKind == static_cast<u32>(kind);
    // When both version and kind are wrong, one box appears, for whichever is checked first: the
    // version for cars and parts, the kind for items and emoticons.
    if (texts.versionFirst ? !versionOk : !kindOk) {
        Box(texts.versionFirst ? texts.wrongVersion : texts.wrongKind);
        return false;
    }
    if (texts.versionFirst ? !kindOk : !versionOk) {
        Box(texts.versionFirst ? texts.wrongKind : texts.wrongVersion);
        return false;
    }
    auto count = static_cast<s32>(c.U32());
    // A negative count is taken as zero records and still succeeds. The fit test divides rather
    // than multiplies, so a huge count cannot overflow: 3 cars need 483 bytes, and with 482 left,
    // 482 / 161 = 2 refuses them.
    std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    // Every record the header counts must be in the file, and the parts must
    // fit the slot table.
    if (n > c.Left() / texts.recordBytes || (kind == kParts && n > kPartSlots)) {
        Box(texts.wrongKind);
        return false;
    }

    switch (kind) {
    case kCars: {
        std::vector<std::unique_ptr<KCarInfo>> loaded;
        loaded.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            auto car = std::make_unique<KCarInfo>();
            ReadCar(c, *car);
            loaded.push_back(std::move(car));
        }
        for (auto& car : loaded) {
            int cls = car->CarClass();
            // The class is a high nibble and can reach 15. A car above class 3 is kept and can be
            // found, but is not counted.
            if (cls >= 0 && cls <= 3) ++classCounts_[cls];
            cars_.push_back(std::move(car));
        }
        break;
    }
    case kParts:
        partCount_ = static_cast<int>(n);
        for (std::size_t i = 0; i < n; ++i) ReadPart(c, parts_[i]);
        break;
    case kItems:
        itemCount_ = static_cast<int>(n);
        for (std::size_t i = 0; i < n; ++i) {
            auto item = std::make_unique<KItemInfo>();
            ReadItem(c, *item);
            items_.push_back(std::move(item));
        }
        break;
    case kEmoticons:
        emoticonSetCount_ = static_cast<int>(n);
        for (std::size_t i = 0; i < n; ++i) {
            auto set = std::make_unique<KEmoticonSet>();
            ReadSet(c, *set);
            emoticonSets_.push_back(std::move(set));
        }
        break;
    }
    return true;
}

// The vector holds pointers to separately allocated cars, so a returned car stays where it is when
// a later load makes the vector grow.
KCarInfo* KInfoDatabase::FindCar(u16 carId) {
    for (auto& car : cars_)
        if (car->carId == carId) return car.get();
    return nullptr;
}

KPartInfo* KInfoDatabase::FindPart(u8 partId) {
    // Slots from partCount_ on are not searched, even if they still hold parts of an earlier,
    // longer file. A returned pointer names a slot, whose contents the next part load may replace.
    for (int i = 0; i < partCount_; ++i)
        if (parts_[i].partId == partId) return &parts_[i];
    return nullptr;
}

KItemInfo* KInfoDatabase::FindItem(u8 itemId) {
    for (auto& item : items_)
        if (item->itemId == itemId) return item.get();
    return nullptr;
}

KItemInfo* KInfoDatabase::GetItemAt(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
}

KEmoticonSet* KInfoDatabase::FindEmoticonSet(u32 setId) {
    for (auto& set : emoticonSets_)
        if (set->setId == setId) return set.get();
    return nullptr;
}

KEmoticonInfo* KInfoDatabase::FindEmoticon(u16 emoticonId) {
    // Searches all 200 entries of each set, including those past the set's count; the first match
    // in load order wins.
    for (auto& set : emoticonSets_)
        for (auto& e : set->entries)
            if (e.emoticonId == emoticonId) return &e;
    return nullptr;
}

int KInfoDatabase::GetCarClassCount(int classIndex) const {
    // -1 marks a class outside 0 to 3, as distinct from 0 for a class with no cars.
    if (classIndex < 0 || classIndex > 3) return -1;
    return classCounts_[classIndex];
}

// Starts a walk that NextCarOfClass continues. The filter and position belong to the database, so
// a second walk replaces the first. A negative class makes the walk empty.
void KInfoDatabase::BeginCarClass(int classIndex) {
    classFilter_ = classIndex;
    classPos_ = 0;
}

KCarInfo* KInfoDatabase::NextCarOfClass() {
    if (classFilter_ < 0) return nullptr;
    while (classPos_ < cars_.size()) {
        // The position moves past the car before the test, so the next call resumes after the one
        // returned.
        KCarInfo* car = cars_[classPos_++].get();
        if (car->CarClass() == classFilter_) return car;
    }
    return nullptr;
}
