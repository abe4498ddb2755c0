#pragma once
// A fixed-capacity keyed record store: every record lives in one array set up
// once, a chained hash index over a text key finds a record, and a doubly
// linked list keeps the records in the order they were added. After Init
// nothing is allocated until Release; records come from and go back to a
// stack of free indexes.
//
// The pool is one implementation for every user (the engine's text table and
// the friend list's tables): CStringHashPool holds the index, the stacks and
// the list; CStringHashPoolOf<Record> adds the record array. A record type
// gives its key as a zero-terminated text through KeyOf and takes its fresh
// value from Reset().
//
// Keys hash on their length and a few bits of their first and last byte, so
// chains get long for keys of one shape; that is the hash the stored data and
// the bucket counts were chosen for.
#include <vector>

class CStringHashPool {
public:
    struct HashEntry {
        int record = -1;  // -1: empty
        int next = -1;    // next entry of the chain
        int prev = -1;    // previous entry of the chain; a bucket has none
    };
    struct Links {
        int prev = -1;
        int next = -1;
        int slot = 0;  // position in the free stack
    };

    CStringHashPool() = default;
    virtual ~CStringHashPool() = default;
    CStringHashPool(const CStringHashPool&) = delete;
    CStringHashPool& operator=(const CStringHashPool&) = delete;

    // buckets below 1: no index, only the list.
    void Init(int capacity, int buckets, int overflow);
    void Clear();
    void Release();

    static int Hash(const char* key, int mask);
    // Copies at most size - 1 bytes and terminates; a null key gives "".
    static void CopyKey(char* dest, const char* key, int size = 260);

    // Takes a free record; -1 when every record is in use.
    int AllocRecord();
    // Appends a record to the chain of a bucket. False (nothing changed) when
    // the bucket is out of range or the overflow entries are used up.
    bool InsertIntoBucket(int bucket, int recordIndex);
    // Appends a record to the list in order of addition.
    void LinkAtTail(int recordIndex);

    // Index of the first record on the key's chain with exactly this key; -1.
    int FindIndex(const char* key) const;
    // The insertion sequence of the pool's users: refuses a key already held
    // and a full pool (-1); otherwise the new record's index, in the index and
    // at the tail of the list. The caller fills the record's key and payload.
    int Insert(const char* key);
    // Removes a record from its chain and the list and frees it. False when
    // the record is not in use or its key is not found on its chain.
    bool Erase(int recordIndex);

    int NthIndex(int n) const;  // -1 when the list is shorter
    int Count() const;          // walks the list

    int Used() const { return used_; }
    int Capacity() const { return capacity_; }
    int Mask() const { return mask_; }
    int Head() const { return head_; }
    int Tail() const { return tail_; }
    int OverflowTop() const { return overflowTop_; }
    const HashEntry& Entry(int i) const { return entries_[static_cast<std::size_t>(i)]; }
    const Links& LinksOf(int r) const { return links_[static_cast<std::size_t>(r)]; }
    bool InUse(int r) const;

protected:
    virtual const char* KeyOf(int recordIndex) const = 0;
    virtual void ResetRecord(int recordIndex) = 0;
    virtual void AllocateRecords(int capacity) = 0;
    virtual void FreeRecords() = 0;

private:
    std::vector<Links> links_;
    std::vector<int> freeStack_;
    int used_ = 0;
    std::vector<HashEntry> entries_;
    std::vector<int> overflowStack_;
    int entryCount_ = 0;
    int overflowTop_ = 0;
    int capacity_ = 0;
    int mask_ = 0;
    int head_ = -1;
    int tail_ = -1;
};

// Record needs: a zero-terminated key reachable through KeyOf(record), and
// Reset() for a fresh record.
template <class Record>
class CStringHashPoolOf : public CStringHashPool {
public:
    ~CStringHashPoolOf() override = default;

    Record* At(int r) { return r >= 0 && r < static_cast<int>(records_.size()) ? &records_[static_cast<std::size_t>(r)] : nullptr; }
    const Record* At(int r) const {
        return r >= 0 && r < static_cast<int>(records_.size()) ? &records_[static_cast<std::size_t>(r)] : nullptr;
    }
    Record* Find(const char* key) { return At(FindIndex(key)); }
    const Record* Find(const char* key) const { return At(FindIndex(key)); }
    Record* NthInList(int n) { return At(NthIndex(n)); }

protected:
    const char* KeyOf(int r) const override { return KeyText(records_[static_cast<std::size_t>(r)]); }
    void ResetRecord(int r) override { records_[static_cast<std::size_t>(r)].Reset(); }
    void AllocateRecords(int capacity) override { records_.assign(static_cast<std::size_t>(capacity), Record{}); }
    void FreeRecords() override { std::vector<Record>().swap(records_); }

private:
    static const char* KeyText(const Record& r) { return r.KeyOf(); }
    std::vector<Record> records_;
};
