/*
 * Exercises a pool that finds fixed records by string key, through a small subclass whose Add
 * inserts a key and then fills in the record it was given. Three structures meet here: the hash
 * buckets, chains that continue a bucket in an overflow area, and a list in insertion order. The
 * tests insert and erase, then check that lookups, chains, list and counters still agree.
 */
#include "engine/util/CStringHashPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

struct NameRecord {
    char name[260];
    int payload;
    void Reset() {
        name[0] = '\0';
        payload = 0;
    }
    const char* KeyOf() const { return name; }
};

class Pool : public CStringHashPoolOf<NameRecord> {
public:
    Pool(int capacity, int buckets, int overflow) { Init(capacity, buckets, overflow); }
    ~Pool() override { Release(); }
    // Insert yields only a record index, so name and payload are written here afterwards. When it
    // refuses, the negative result is passed on and Add touches no record.
    int Add(const char* key, int payload) {
        int r = Insert(key);
        if (r >= 0) {
            CopyKey(At(r)->name, key);
            At(r)->payload = payload;
        }
        return r;
    }
    std::vector<std::string> ListOrder() {
        std::vector<std::string> out;
        for (int i = 0; NthInList(i); ++i) out.emplace_back(NthInList(i)->name);
        return out;
    }
};

// The last byte gives bits 0, 2 and 4, the first byte bits 1, 3 and 5, and the length starts at
// bit 6. PD_OK gives 1 | 0 | 320 = 321; the ten-letter key gives 672, which mask 259 cuts to 0.
TEST(StringHashPool, HashUsesLengthAndMaskedEndBytes) {
    struct Case {
        const char* key;
        int mask;
        int expected;
    } cases[] = {
        {"", 511, 0},
        {"A", 511, ((0x41 & 0x15) | (0x41 & 0x2A) | 64) & 511},
        {"PD_OK", 511, (('K' & 0x15) | ('P' & 0x2A) | (5 << 6)) & 511},
        {"\xB0\xA1", 511, ((0xA1 & 0x15) | (0xB0 & 0x2A) | 128) & 511},
        {"abcdefghij", 259, (('j' & 0x15) | ('a' & 0x2A) | (10 << 6)) & 259},
    };
    for (const auto& c : cases) EXPECT_EQ(CStringHashPool::Hash(c.key, c.mask), c.expected) << c.key;
}

// 259 is binary 100000011, so only bits 0, 1 and 8 survive the mask. Bit 8 is bit 2 of the length:
// keys of 4 to 7 bytes land at 256 or above. The first byte starts at 1 because a zero would end
// the key.
TEST(StringHashPool, With260BucketsOnlyEightBucketsAreUsed) {
    const std::set<int> allowed{0, 1, 2, 3, 256, 257, 258, 259};
    std::string key;
    for (int len = 0; len < 40; ++len) {
        for (int first = 1; first < 256; first += 7) {
            key.assign(static_cast<std::size_t>(len), 'x');
            if (len) key[0] = static_cast<char>(first);
            EXPECT_TRUE(allowed.count(CStringHashPool::Hash(key.c_str(), 259))) << len << " " << first;
        }
    }
}

TEST(StringHashPool, KeysOfOneChainAreFoundAndErasedInAnyOrder) {
    // Same length, first bytes equal in bits 1, 3, 5 and last bytes in bits
    // 0, 2, 4: one bucket.
    const char* keys[] = {"aXa", "aYa", "aZa", "a_a", "ara"};
    int bucket = CStringHashPool::Hash(keys[0], 511);
    for (const char* k : keys) ASSERT_EQ(CStringHashPool::Hash(k, 511), bucket);
    for (int order = 0; order < 5; ++order) {
        Pool pool(16, 512, 16);
        for (int i = 0; i < 5; ++i) ASSERT_GE(pool.Add(keys[i], i), 0);
        for (int i = 0; i < 5; ++i) {
            // Steps of two modulo five visit each key once: order 0 erases 0, 2, 4, 1, 3. Over the
            // five orders each key is once the first to go.
            int victim = (order + i * 2) % 5;
            ASSERT_TRUE(pool.Erase(pool.FindIndex(keys[victim])));
            EXPECT_EQ(pool.Find(keys[victim]), nullptr);
            for (int j = 0; j < 5; ++j) {
                bool erased = false;
                for (int k = 0; k <= i; ++k) erased |= (order + k * 2) % 5 == j;
                if (!erased) {
                    ASSERT_NE(pool.Find(keys[j]), nullptr) << keys[j];
                    EXPECT_EQ(pool.Find(keys[j])->payload, j);
                }
            }
        }
        EXPECT_EQ(pool.Used(), 0);
        EXPECT_EQ(pool.OverflowTop(), 0);
        EXPECT_EQ(pool.Entry(bucket).record, -1);
    }
}

// The bucket's own entry is the fixed start of its chain, so it cannot be unlinked; the second
// record moves into it instead. The links number entries while record numbers records, which is
// why the following entry's prev equals the bucket.
TEST(StringHashPool, ErasingTheBucketEntryMovesTheSecondRecordIn) {
    Pool pool(8, 512, 8);
    int a = pool.Add("aXa", 1), b = pool.Add("aYa", 2), c = pool.Add("aZa", 3);
    int bucket = CStringHashPool::Hash("aXa", 511);
    ASSERT_EQ(pool.Entry(bucket).record, a);
    ASSERT_TRUE(pool.Erase(a));
    EXPECT_EQ(pool.Entry(bucket).record, b);
    EXPECT_EQ(pool.Entry(bucket).prev, -1);
    int third = pool.Entry(bucket).next;
    ASSERT_NE(third, -1);
    EXPECT_EQ(pool.Entry(third).record, c);
    EXPECT_EQ(pool.Entry(third).prev, bucket);
    EXPECT_EQ(pool.Find("aZa")->payload, 3);
    EXPECT_EQ(pool.OverflowTop(), 1);
}

TEST(StringHashPool, ListStaysConsistentThroughErasesAndReinserts) {
    Pool pool(4, 260, 4);
    pool.Add("one", 1);
    pool.Add("two", 2);
    pool.Add("three", 3);
    EXPECT_EQ(pool.Count(), 3);
    ASSERT_TRUE(pool.Erase(pool.Head()));  // the head
    EXPECT_EQ(pool.ListOrder(), (std::vector<std::string>{"two", "three"}));
    ASSERT_TRUE(pool.Erase(pool.Tail()));  // the tail
    EXPECT_EQ(pool.ListOrder(), (std::vector<std::string>{"two"}));
    // A key that is added again joins at the tail, not at its old place.
    pool.Add("one", 1);
    EXPECT_EQ(pool.ListOrder(), (std::vector<std::string>{"two", "one"}));
    ASSERT_TRUE(pool.Erase(pool.FindIndex("two")));
    ASSERT_TRUE(pool.Erase(pool.FindIndex("one")));  // the only record
    EXPECT_EQ(pool.Head(), -1);
    EXPECT_EQ(pool.Tail(), -1);
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_EQ(pool.NthInList(0), nullptr);
}

TEST(StringHashPool, RefusesDuplicatesAFullPoolAndASecondErase) {
    Pool pool(2, 128, 2);
    int a = pool.Add("same", 1);
    EXPECT_GE(a, 0);
    // One record is still free here, so the duplicate key alone causes this refusal.
    EXPECT_EQ(pool.Add("same", 2), -1);
    EXPECT_GE(pool.Add("other", 2), 0);
    EXPECT_EQ(pool.Add("third", 3), -1);
    EXPECT_EQ(pool.AllocRecord(), -1);
    EXPECT_TRUE(pool.Erase(a));
    EXPECT_FALSE(pool.Erase(a));
    EXPECT_EQ(pool.Used(), 1);
    EXPECT_GE(pool.Add("third", 3), 0);
}

TEST(StringHashPool, ClearEmptiesWithoutReleasing) {
    Pool pool(4, 16, 4);
    pool.Add("aXa", 1);
    pool.Add("aYa", 2);
    pool.Clear();
    EXPECT_EQ(pool.Used(), 0);
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_EQ(pool.OverflowTop(), 0);
    EXPECT_EQ(pool.Find("aXa"), nullptr);
    EXPECT_EQ(pool.Capacity(), 4);
    // Four inserts fit only if Clear freed every record. With 16 buckets k0 and k2 collide, as do
    // k1 and k3, so new chains are built too.
    for (int i = 0; i < 4; ++i) EXPECT_GE(pool.Add(("k" + std::to_string(i)).c_str(), i), 0);
}

// The size includes the terminator: the default of 260 leaves 259 letters, and 4 leaves three.
TEST(StringHashPool, CopyKeyCutsAndTerminates) {
    char dest[260];
    std::string longKey(300, 'k');
    CStringHashPool::CopyKey(dest, longKey.c_str());
    EXPECT_EQ(std::strlen(dest), 259u);
    CStringHashPool::CopyKey(dest, nullptr);
    EXPECT_STREQ(dest, "");
    char small[4];
    CStringHashPool::CopyKey(small, "abcdef", 4);
    EXPECT_STREQ(small, "abc");
}

}  // namespace
