/*
 * Checks how CBadChatMan stores its banner, value and word list in a CArchive and reads them back.
 * One test compares the stored bytes exactly, the next loads what it stored, the third feeds in
 * broken archives, and the last goes through the runtime classes. The scramble key is set on the
 * class, not on a list, so it outlives the test that sets it.
 */
#include "client/registries/CBadChat.h"

#include "tests/fixtures/FileWrite.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Str(const CArchive& ar) { return std::string(ar.Bytes().begin(), ar.Bytes().end()); }

// An archive built from bytes loads, a default one stores; Serialize is the same call for both.
CArchive Loading(const std::string& bytes) {
    return CArchive(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(BadChat, StoresTheFrameworkLayout) {
    // A known key makes the scrambled bytes predictable: 'a' is 0x61 and is stored as 0x61 ^ 0x5A
    // = 0x3B. Only the word with flag 1 is scrambled here, the one with flag 0 stays plain.
    CBadChat::SetScrambleKey(0x5A);
    CBadChatMan man;
    man.banner = "BANNER";
    man.value = 7;
    auto add = [&](u32 flag, const char* word) {
        auto e = std::make_unique<CBadChat>();
        e->flag = flag;
        e->word = word;
        man.list.push_back(std::move(e));
    };
    add(1, "ab");
    add(0, "cd");
    CArchive ar;
    ASSERT_TRUE(man.Serialize(ar));

    fixtures::Bytes expected;
    expected.U8(6).Raw("BANNER").U32(7).U16(2);
    expected.U16(0xFFFF).U16(1).U16(8).Raw("CBadChat");  // a new class, then its first object
    expected.U32(1).U8(2).U8('a' ^ 0x5A).U8('b' ^ 0x5A);
    expected.U16(0x8001);  // the class seen before (index 1; the object took index 2)
    expected.U32(0).U8(2).Raw("cd");
    EXPECT_EQ(Str(ar), expected.str());
    EXPECT_EQ(man.list[0]->word, "ab");  // plain again after storing
}

TEST(BadChat, RoundTripsAndAppendsToTheList) {
    CBadChatMan man;
    EXPECT_EQ(man.banner, "QUORVELLE PROGRAM (" + CBadChatMan::BannerHost() + ")");
    for (int i = 0; i < 3; ++i) {
        auto e = std::make_unique<CBadChat>();
        e->flag = static_cast<u32>(i);
        e->word = std::string(300, static_cast<char>('a' + i));  // long words take the 0xFF form
        man.list.push_back(std::move(e));
    }
    man.value = 42;
    CArchive out;
    man.Serialize(out);

    CBadChatMan loaded;
    // Loading must append: the kept word stays at 0 and the three loaded ones follow at i + 1.
    auto e = std::make_unique<CBadChat>();
    e->word = "kept";
    loaded.list.push_back(std::move(e));
    CArchive in(out.Bytes().data(), out.Bytes().size());
    ASSERT_TRUE(loaded.Serialize(in));
    EXPECT_EQ(loaded.value, 42u);
    ASSERT_EQ(loaded.list.size(), 4u);
    EXPECT_EQ(loaded.list[0]->word, "kept");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.list[static_cast<std::size_t>(i) + 1]->flag, static_cast<u32>(i));
        EXPECT_EQ(loaded.list[static_cast<std::size_t>(i) + 1]->word, std::string(300, static_cast<char>('a' + i)));
    }
    loaded.RemoveAll();
    EXPECT_TRUE(loaded.list.empty());
    EXPECT_EQ(loaded.value, 0u);
}

TEST(BadChat, BadArchivesChangeNothing) {
    // The cases built on head fail only after a good banner and value, so Serialize must leave no
    // trace of what it has already read.
    fixtures::Bytes head;
    head.U8(1).Raw("B").U32(3);
    fixtures::Bytes newClass;
    newClass.U16(0xFFFF).U16(1).U16(8).Raw("CBadChat");
    // In "an object twice" the class took index 1 and the object 2, so the closing 2 names the
    // first object again, which a list of unique_ptr cannot own twice.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut in the banner", std::string("\x05" "ab", 3)},
        {"count beyond the data", fixtures::Bytes(head).U16(2).Raw(newClass.str()).U32(0).U8(0).str()},
        {"another class", fixtures::Bytes(head).U16(1).U16(0xFFFF).U16(1).U16(5).Raw("CWord").U32(0).U8(0).str()},
        {"another schema", fixtures::Bytes(head).U16(1).U16(0xFFFF).U16(2).U16(8).Raw("CBadChat").U32(0).U8(0).str()},
        {"null element", fixtures::Bytes(head).U16(1).U16(0).str()},
        {"an object twice",
         fixtures::Bytes(head).U16(2).Raw(newClass.str()).U32(0).U8(0).U16(2).str()},
        {"unknown class index", fixtures::Bytes(head).U16(1).U16(0x8005).U32(0).U8(0).str()},
        {"string length beyond the data", fixtures::Bytes(head).U16(1).Raw(newClass.str()).U32(0).U8(0xFF).U16(9000).str()},
    };
    for (const auto& c : cases) {
        CBadChatMan man;
        std::string banner = man.banner;
        CArchive ar = Loading(c.bytes);
        EXPECT_FALSE(man.Serialize(ar)) << c.name;
        EXPECT_TRUE(man.list.empty()) << c.name;
        EXPECT_EQ(man.banner, banner) << c.name;
    }
}

TEST(BadChat, RuntimeClasses) {
    EXPECT_STREQ(CBadChat::GetRuntimeClass()->name, "CBadChat");
    EXPECT_EQ(CBadChat::GetRuntimeClass()->schema, 1);
    EXPECT_STREQ(CBadChatMan::GetRuntimeClass()->name, "CBadChatMan");
    // create and CreateObject hand over a new object that the caller deletes.
    auto* obj = static_cast<CBadChat*>(CBadChat::GetRuntimeClass()->create());
    EXPECT_EQ(obj->flag, 0u);
    EXPECT_TRUE(obj->word.empty());
    delete obj;
    auto* man = static_cast<CBadChatMan*>(CBadChatMan::CreateObject());
    EXPECT_EQ(man->value, 0u);
    delete man;
}

}  // namespace
