/*
 * Checks how cars, parts, items and emoticons are read from binary info files into one database. A
 * test builds bytes with the fixtures helpers, writes them into a directory of its own with Put,
 * loads them and inspects the lists, or hands uncompressed bytes straight to LoadRaw. Failures are
 * seen through the platform's recorded message boxes, which are shared state and must be cleared
 * between attempts. Only LoadCarInfo is given the resource manager, so tests of the other file
 * loaders call it first, even with a file that does not exist.
 */
#include "engine/info/KInfoDatabase.h"
#include "engine/info/KZip.h"
#include "engine/resources/KResourceManager.h"

#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "tests/fixtures/EngineData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fixtures::CarRecord;
using fixtures::PartRecord;

// A data tree of its own under the test's temporary directory.
class InfoTest : public testing::Test {
protected:
    // The test's name is part of the path, so a file written by one test cannot satisfy a load in
    // another.
    void SetUp() override {
        base_ = testing::TempDir() + "/info_" + testing::UnitTest::GetInstance()->current_test_info()->name();
        plat::MakeDirectories(base_ + "/local/austr/info");
        rm_.SetBaseDir(base_.c_str());
        plat::ClearRecordedBoxes();
    }
    // A failed ASSERT leaves only this function, not the test that called it, so the load after it
    // would still run.
    void Put(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(fixtures::WriteFile(base_ + "/local/austr/info/" + name, bytes));
    }
    // Caption and owned flag are checked for each box while the texts are collected, so a
    // comparison with a one-element list also proves that exactly one box appeared. EXPECT is used
    // because ASSERT cannot leave a function that returns a value.
    std::vector<std::string> BoxTexts(const char* caption) {
        std::vector<std::string> out;
        for (const auto& b : plat::RecordedBoxes()) {
            EXPECT_EQ(b.caption, caption);
            EXPECT_FALSE(b.owned);
            out.push_back(b.text);
        }
        return out;
    }
    // The upper four bits of classColour are the class: 0x25 makes a car of class 2.
    static CarRecord Car(std::uint16_t id, std::uint8_t classColour, const char* sprite = "car.nri") {
        CarRecord c;
        c.carId = id;
        c.nameKey = "CAR_" + std::to_string(id);
        c.spriteFile = sprite;
        c.descriptionKey = "DESC";
        c.maxSpeed = 150000;
        c.weight = 1200;
        c.price = 5000;
        c.auxValue = 7;
        c.performance = 0x34;
        c.classColour = classColour;
        c.saleSound = 0x16;
        return c;
    }
    static PartRecord Part(std::uint8_t id) {
        PartRecord p;
        p.partId = id;
        // Makes the order differ from both id and slot for the parts loaded below: part 2 gets 8.
        // An id above 10 would wrap around in eight bits.
        p.order = static_cast<std::uint8_t>(10 - id);
        p.nameKey = "PART_" + std::to_string(id);
        p.textB = "PART_DESC";
        // A set of 256 bits, one for each part id: bit 2 of byte 1 is 1 * 8 + 2 = 10. Its zero
        // bytes are data, so it is built at full length and cannot be treated as a text that ends
        // at the first zero.
        p.textC = std::string(32, '\0');
        p.textC[1] = '\x04';  // may be worn with part 10
        p.price = 300;
        p.flags = 0x80;
        return p;
    }

    std::string base_;
    KResourceManager rm_;
};

TEST_F(InfoTest, CarsLoadFieldByFieldAndCountByClass) {
    // The classes are 0, 1, 2, 4 and 3. Id 1 occurs twice, and the second one, in class 2, is
    // still stored, counted and reached by the class iteration, although FindCar stops at the
    // first.
    Put("CarInfo.cri", fixtures::CarInfoFile({Car(1, 0x03), Car(2, 0x11), Car(1, 0x25), Car(9, 0x40), Car(4, 0x31)}));
    KInfoDatabase db;
    ASSERT_TRUE(db.LoadCarInfo("CarInfo.cri", &rm_));
    EXPECT_TRUE(plat::RecordedBoxes().empty());
    ASSERT_EQ(db.CarCount(), 5);
    KCarInfo* car = db.FindCar(1);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car, db.CarAt(0));  // the first of two with the id
    EXPECT_STREQ(car->nameKey, "CAR_1");
    EXPECT_STREQ(car->spriteFile, "car.nri");
    EXPECT_EQ(car->maxSpeed, 150000u);
    EXPECT_EQ(car->weight, 1200);
    EXPECT_EQ(car->price, 5000u);
    EXPECT_EQ(car->auxValue, 7u);
    EXPECT_EQ(car->performance, 0x34);
    EXPECT_EQ(car->classColour, 0x03);
    EXPECT_EQ(car->saleSound, 0x16);
    EXPECT_EQ(car->parts[0].partId, 255);  // the database's cars carry no parts
    EXPECT_EQ(db.FindCar(3), nullptr);

    EXPECT_NE(db.FindCar(9), nullptr);  // class 4: found, counted nowhere
    int expected[] = {1, 1, 1, 1};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(db.GetCarClassCount(c), expected[c]) << c;
    EXPECT_EQ(db.GetCarClassCount(4), -1);
    EXPECT_EQ(db.GetCarClassCount(-1), -1);

    EXPECT_EQ(db.NextCarOfClass(), nullptr);  // no iteration begun
    db.BeginCarClass(0);
    EXPECT_EQ(db.NextCarOfClass(), db.CarAt(0));
    EXPECT_EQ(db.NextCarOfClass(), nullptr);
    // Past its end the iteration stays there and does not start over; BeginCarClass is what
    // restarts it.
    EXPECT_EQ(db.NextCarOfClass(), nullptr);
    db.BeginCarClass(2);
    EXPECT_EQ(db.NextCarOfClass(), db.CarAt(2));
    EXPECT_EQ(db.NextCarOfClass(), nullptr);
}

// The cases with both a wrong kind number and a wrong version show which check comes first. Cars
// with kind 2 and version 1.2 report the version; emoticons with kind 3 and version 1.3 report the
// data, so the order differs between the loaders. Version 1.30 for parts shows that the whole text
// is compared, not just its beginning.
TEST_F(InfoTest, HeaderChecksShowTheirOwnTextsInTheirOwnOrder) {
    struct Case {
        KInfoDatabase::Kind kind;
        std::uint32_t fileKind;
        const char* version;
        const char* expected;
    } cases[] = {
        {KInfoDatabase::kCars, 1, "1.2", "Car Info file version is different!!"},
        {KInfoDatabase::kCars, 2, "1.2", "Car Info file version is different!!"},
        {KInfoDatabase::kCars, 3, "1.3", "Cart data file is invalid!!"},
        {KInfoDatabase::kParts, 2, "1.30", "External parts info file version is different!!"},
        {KInfoDatabase::kParts, 1, "1.3", "External parts data file is invalid!!"},
        {KInfoDatabase::kItems, 3, "1.3", "Item info file version is different!!"},
        {KInfoDatabase::kItems, 1, "1.0", "Item data is invalid!!"},
        {KInfoDatabase::kEmoticons, 4, "1.3", "Emoticon info file version is different!!"},
        {KInfoDatabase::kEmoticons, 3, "1.3", "Emoticon data is invalid!!"},
    };
    // Indexed by the Kind value, so the order has to follow the enum; the empty name at 0 is only
    // a filler.
    const char* names[] = {"", "CarInfo.cri", "car.cri", "ItemInfo.cri", "EmotInfo.cre"};
    for (const auto& c : cases) {
        plat::ClearRecordedBoxes();
        Put(names[c.kind], fixtures::Compressed(fixtures::InfoRaw(c.fileKind, c.version, 0, "")));
        KInfoDatabase db;
        bool ok = false;
        switch (c.kind) {
        case KInfoDatabase::kCars: ok = db.LoadCarInfo(names[c.kind], &rm_); break;
        case KInfoDatabase::kParts:
            db.LoadCarInfo("none.cri", &rm_);
            // The missing file has left a box from KZip under another caption. Without this it
            // would be collected with the box under test and fail the caption check.
            plat::ClearRecordedBoxes();
            ok = db.LoadPartInfo(names[c.kind]);
            break;
        case KInfoDatabase::kItems:
            db.LoadCarInfo("none.cri", &rm_);
            plat::ClearRecordedBoxes();
            ok = db.LoadItemInfo(names[c.kind]);
            break;
        case KInfoDatabase::kEmoticons:
            db.LoadCarInfo("none.cri", &rm_);
            plat::ClearRecordedBoxes();
            ok = db.LoadEmoticonInfo(names[c.kind]);
            break;
        }
        EXPECT_FALSE(ok) << c.expected;
        EXPECT_EQ(BoxTexts("Info Error Message System"), std::vector<std::string>{c.expected});
    }
}

// LoadRaw takes the bytes as they are after decompression, so a wrong count or a short body can be
// given without building a file.
TEST_F(InfoTest, CountsAndSizesAreChecked) {
    KInfoDatabase db;
    db.LoadCarInfo("none.cri", &rm_);
    struct Case {
        // A null box means that none may appear. Counts of 0 and -5 add nothing and succeed, while
        // a count of 2 with one record behind it is refused. The count 0x7FFFFFFF must be refused
        // too, which a size product wrapping in 32 bits could miss. The seven-byte case ends
        // inside the version field; its length is passed explicitly because a plain C string would
        // end at the first zero byte.
        KInfoDatabase::Kind kind;
        std::string raw;
        bool ok;
        const char* box;
    } cases[] = {
        {KInfoDatabase::kCars, fixtures::InfoRaw(1, "1.3", 0, ""), true, nullptr},
        {KInfoDatabase::kCars, fixtures::InfoRaw(1, "1.3", -5, ""), true, nullptr},
        {KInfoDatabase::kCars, fixtures::InfoRaw(1, "1.3", 2, fixtures::CarBytes(Car(1, 0))), false,
         "Cart data file is invalid!!"},
        {KInfoDatabase::kCars, fixtures::InfoRaw(1, "1.3", 0x7FFFFFFF, ""), false, "Cart data file is invalid!!"},
        {KInfoDatabase::kCars, std::string("\x01\x00\x00\x00" "1.3", 7), false, "Cart data file is invalid!!"},
        {KInfoDatabase::kItems, fixtures::InfoRaw(3, "1.2", 1, std::string(84, 'x')), false, "Item data is invalid!!"},
        {KInfoDatabase::kParts, fixtures::InfoRaw(2, "1.3", 256, std::string(256 * 179, '\0')), false,
         "External parts data file is invalid!!"},
        // A version field without its terminator is no version.
        {KInfoDatabase::kCars, fixtures::InfoRaw(1, "1.3" + std::string(13, 'x'), 0, ""), false,
         "Car Info file version is different!!"},
    };
    for (const auto& c : cases) {
        plat::ClearRecordedBoxes();
        auto* p = reinterpret_cast<const unsigned char*>(c.raw.data());
        EXPECT_EQ(db.LoadRaw(c.kind, p, c.raw.size()), c.ok);
        if (c.box)
            EXPECT_EQ(BoxTexts("Info Error Message System"), std::vector<std::string>{c.box});
        else
            EXPECT_TRUE(plat::RecordedBoxes().empty());
    }
    EXPECT_EQ(db.CarCount(), 0);  // the failures added nothing
}

TEST_F(InfoTest, AFailedLoadLeavesTheListsAsTheyWere) {
    Put("CarInfo.cri", fixtures::CarInfoFile({Car(1, 0x00)}));
    KInfoDatabase db;
    ASSERT_TRUE(db.LoadCarInfo("CarInfo.cri", &rm_));
    // Both records are complete, but the header promises three. Nothing may be kept until the size
    // is known to be right, or cars 2 and 3 would stay in the list after a failed load.
    std::string bad = fixtures::InfoRaw(1, "1.3", 3, fixtures::CarBytes(Car(2, 0x10)) + fixtures::CarBytes(Car(3, 0x10)));
    EXPECT_FALSE(db.LoadRaw(KInfoDatabase::kCars, reinterpret_cast<const unsigned char*>(bad.data()), bad.size()));
    EXPECT_EQ(db.CarCount(), 1);
    EXPECT_EQ(db.GetCarClassCount(1), 0);
}

// Slots follow the order in the file, and a load overwrites only as many as it brings. After the
// one-part file, slot 0 holds part 7 while slot 2 still holds part 3. FindPart looks no further
// than the latest count, so such leftovers can be reached by slot but not by id.
TEST_F(InfoTest, PartsFillSlotsInOrderAndKeepTheRest) {
    Put("car.cri", fixtures::PartInfoFile({Part(1), Part(2), Part(3)}));
    Put("short.cri", fixtures::PartInfoFile({Part(7)}));
    KInfoDatabase db;
    db.LoadCarInfo("none.cri", &rm_);
    db.ResetParts();
    ASSERT_TRUE(db.LoadPartInfo("car.cri"));
    EXPECT_EQ(db.PartCount(), 3);
    KPartInfo* p = db.FindPart(2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, db.PartSlot(1));
    EXPECT_EQ(p->order, 8);
    EXPECT_STREQ(p->nameKey, "PART_2");
    EXPECT_STREQ(p->textB, "PART_DESC");
    EXPECT_EQ(p->textC[1], 0x04);
    EXPECT_EQ(p->price, 300);
    EXPECT_EQ(p->flags, 0x80);
    EXPECT_STREQ(p->textA, "");  // the file's empty text replaces "UNDEFINED"

    ASSERT_TRUE(db.LoadPartInfo("short.cri"));  // no ResetParts: slots 1 and 2 stay
    EXPECT_EQ(db.PartSlot(0)->partId, 7);
    EXPECT_EQ(db.PartSlot(2)->partId, 3);
    EXPECT_EQ(db.FindPart(3), nullptr);  // beyond the part count
    db.ResetParts();
    EXPECT_EQ(db.PartSlot(2)->partId, 255);
    EXPECT_STREQ(db.PartSlot(2)->nameKey, "UNNAMED");
    EXPECT_EQ(db.PartSlot(2)->order, 125);
    EXPECT_EQ(db.PartSlot(2)->flags, 63);
}

TEST_F(InfoTest, ItemsAndEmoticons) {
    Put("ItemInfo.cri", fixtures::ItemInfoFile({{1, 100, "ITEM_A", "ITEM_A_DESC"}, {128, 250, "ITEM_B", "D"}, {1, 5, "X", "Y"}}));
    fixtures::EmoticonSetRecord first{10, "First", 2, {{5, 100, 0, "EMOT_5", "hi"}, {6, 0, 1, "EMOT_6", ""}}};
    // The number after the set's name is its count of used entries. It is 1 here although two
    // entries are given, and the database reports the 1.
    fixtures::EmoticonSetRecord second{20, "Second", 1, {{7, 1, 0, "EMOT_7", ""}, {5, 9, 0, "EMOT_5B", ""}}};
    Put("EmotInfo.cre", fixtures::EmoticonInfoFile({first, second}));
    KInfoDatabase db;
    db.LoadCarInfo("none.cri", &rm_);
    ASSERT_TRUE(db.LoadItemInfo("ItemInfo.cri"));
    ASSERT_TRUE(db.LoadEmoticonInfo("EmotInfo.cre"));
    EXPECT_EQ(db.ItemCount(), 3);
    EXPECT_EQ(db.FindItem(1), db.GetItemAt(0));
    EXPECT_EQ(db.FindItem(1)->price, 100u);
    EXPECT_STREQ(db.GetItemAt(1)->descriptionKey, "D");
    EXPECT_EQ(db.GetItemAt(3), nullptr);
    EXPECT_EQ(db.GetItemAt(-1), nullptr);
    EXPECT_EQ(db.FindItem(2), nullptr);

    EXPECT_EQ(db.EmoticonSetCount(), 2);
    KEmoticonSet* set = db.FindEmoticonSet(20);
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set->name, "Second");
    EXPECT_EQ(set->count, 1);
    KEmoticonInfo* e = db.FindEmoticon(5);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->nameKey, "EMOT_5");  // the earlier set wins
    EXPECT_STREQ(e->text, "hi");
    // The emoticon records built above give no value for this field or the next, so both show what
    // a loaded entry holds by default.
    EXPECT_EQ(e->extra, 0);
    EXPECT_EQ(e->wornSlot, 255);
    EXPECT_EQ(db.FindEmoticon(6)->webShopOnly, 1);
    // Entries past a set's count keep the empty id, so an entry read by index needs a check
    // against the count or the id.
    EXPECT_EQ(set->entries[199].emoticonId, 65535);
    EXPECT_EQ(db.FindEmoticon(8), nullptr);
}

// A Korean character takes two bytes here. After 28 letters it fills bytes 29 and 30, but the
// field has room for 29 and a terminator. Copying byte 29 alone would leave half a character, so
// the pair is dropped and 28 letters remain.
TEST_F(InfoTest, TextsAreCutToTheirFields) {
    CarRecord c = Car(1, 0);
    c.auxText = std::string(30, 'a');  // 30 on disk, 29 and a terminator in memory
    c.descriptionKey = std::string(28, 'd') + "\xB0\xA1";  // fits 40 whole
    Put("CarInfo.cri", fixtures::CarInfoFile({c}));
    KInfoDatabase db;
    ASSERT_TRUE(db.LoadCarInfo("CarInfo.cri", &rm_));
    EXPECT_EQ(std::string(db.FindCar(1)->auxText), std::string(29, 'a'));
    EXPECT_EQ(std::string(db.FindCar(1)->descriptionKey), std::string(28, 'd') + "\xB0\xA1");
    c.auxText = std::string(28, 'a') + "\xB0\xA1";  // 30 bytes: the character does not fit 29
    Put("CarInfo2.cri", fixtures::CarInfoFile({c}));
    KInfoDatabase db2;
    ASSERT_TRUE(db2.LoadCarInfo("CarInfo2.cri", &rm_));
    EXPECT_EQ(std::string(db2.FindCar(1)->auxText), std::string(28, 'a'));
}

TEST_F(InfoTest, ZipFailuresShowTheirBoxAndFreeTheOutput) {
    // The first four bytes hold the raw size, lowest byte first. The text has 16 bytes, so the
    // changed headers below claim 15, 17 and, with 0x7F in the top byte, 0x7F000010, over two
    // billion.
    std::string good = fixtures::Compressed("hello, raw bytes");
    std::string longer = good;
    longer[0] = static_cast<char>(longer[0] - 1);  // the stream holds one byte more than the header says
    std::string shorter = good;
    shorter[0] = static_cast<char>(shorter[0] + 1);
    std::string huge = good;
    huge[3] = '\x7F';
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"good", good, true},
        {"stream longer than its raw size", longer, false},
        {"stream shorter than its raw size", shorter, false},
        {"truncated stream", good.substr(0, good.size() - 6), false},
        {"not a stream", std::string("\x05\x00\x00\x00" "abcdefgh", 12), false},
        {"no header", std::string("\x05\x00", 2), false},
        {"raw size beyond any stream", huge, false},
    };
    for (const auto& c : cases) {
        plat::ClearRecordedBoxes();
        Put("z.cri", c.bytes);
        // Starts filled, so an empty vector afterwards proves that the failed call cleared it, and
        // an exact match proves that a good call replaces the contents and does not append.
        std::vector<unsigned char> out{1, 2, 3};
        EXPECT_EQ(KZip().Decompress(base_ + "/local/austr/info/z.cri", out), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(std::string(out.begin(), out.end()), "hello, raw bytes");
            EXPECT_TRUE(plat::RecordedBoxes().empty());
        } else {
            EXPECT_TRUE(out.empty()) << c.name;
            EXPECT_EQ(BoxTexts("Kistu Error Messaging System"), std::vector<std::string>{"KZip:Extract process Error!!"})
                << c.name;
        }
    }
    plat::ClearRecordedBoxes();
    std::vector<unsigned char> out;
    // A file that cannot be opened has a text of its own, whereas the damaged contents above all
    // share one.
    EXPECT_FALSE(KZip().Decompress(base_ + "/missing.cri", out));
    EXPECT_EQ(BoxTexts("Kistu Error Messaging System"), std::vector<std::string>{"KZip:file open failed!!"});

    // A loader whose file fails in KZip adds no box of its own.
    plat::ClearRecordedBoxes();
    KInfoDatabase db;
    EXPECT_FALSE(db.LoadCarInfo("missing.cri", &rm_));
    EXPECT_EQ(plat::RecordedBoxes().size(), 1u);
}

// An id with all its bits set marks an empty record: 65535 or 255, depending on the field's width.
// The empty classColour of 15 has upper bits 0, just like a car of class 0, so the class cannot
// tell whether a car is empty; the id can.
TEST(InfoRecords, EmptyValues) {
    KCarInfo car;
    EXPECT_EQ(car.carId, 65535);
    EXPECT_EQ(car.classColour, 15);
    EXPECT_EQ(car.saleSound, 16);
    EXPECT_STREQ(car.parts[254].textD, "UNDEFINED");
    car.parts[3].partId = 9;
    car.carId = 4;
    car.Reset();
    EXPECT_EQ(car.carId, 65535);
    EXPECT_EQ(car.parts[3].partId, 9);  // Reset keeps the worn parts
    KItemInfo item;
    EXPECT_EQ(item.itemId, 255);
    KEmoticonInfo e;
    EXPECT_EQ(e.emoticonId, 65535);
    EXPECT_EQ(e.webShopOnly, 1);
}

}  // namespace
