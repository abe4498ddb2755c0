/*
 * Records, index entries and list links live in arrays and are named by number, with -1 for none.
 * freeStack_ is a permutation of the record numbers: its first used_ slots hold the records in
 * use, the rest the free ones, and a record's slot points back to its place. Insert looks the key
 * up, takes a record, chains it under the key's hash and links it at the tail; Erase undoes these
 * steps. Erase hashes the record's own text again, so a key must not change while its record is
 * indexed.
 */
#include "engine/util/CStringHashPool.h"

#include <cstring>

namespace {
std::size_t At(int i) { return static_cast<std::size_t>(i); }
}  // namespace

void CStringHashPool::Init(int capacity, int buckets, int overflow) {
    if (capacity < 0) capacity = 0;
    if (overflow < 0) overflow = 0;
    AllocateRecords(capacity);
    links_.assign(At(capacity), Links{});
    freeStack_.assign(At(capacity), 0);
    for (int i = 0; i < capacity; ++i) {
        ResetRecord(i);
        links_[At(i)].slot = i;
        freeStack_[At(i)] = i;
    }
    capacity_ = capacity;
    used_ = 0;
    entries_.clear();
    overflowStack_.clear();
    entryCount_ = 0;
    overflowTop_ = 0;
    mask_ = 0;
    if (buckets >= 1) {
        entryCount_ = buckets + overflow;
        entries_.assign(At(entryCount_), HashEntry{});
        overflowStack_.assign(At(overflow), 0);
        // Entries 0 to buckets - 1 are the chain heads and those behind them are overflow: with 4
        // buckets and 2 overflow entries the stack starts as 4, 5.
        for (int i = 0; i < overflow; ++i) overflowStack_[At(i)] = buckets + i;
        mask_ = buckets - 1;
    }
    head_ = tail_ = -1;
}

// Keeps the arrays and leaves the records' contents as they are; only the bookkeeping returns to
// its state after Init.
void CStringHashPool::Clear() {
    for (int i = 0; i < capacity_; ++i) {
        freeStack_[At(i)] = i;
        links_[At(i)] = Links{-1, -1, i};
    }
    used_ = 0;
    head_ = tail_ = -1;
    if (entries_.empty()) return;
    for (auto& e : entries_) e = HashEntry{};
    int buckets = mask_ + 1;
    for (std::size_t i = 0; i < overflowStack_.size(); ++i) overflowStack_[i] = buckets + static_cast<int>(i);
    overflowTop_ = 0;
}

// Swapping with an empty vector gives the memory back, which clear() would not. Insert and
// FindIndex then give -1 until the next Init.
void CStringHashPool::Release() {
    FreeRecords();
    std::vector<Links>().swap(links_);
    std::vector<int>().swap(freeStack_);
    std::vector<HashEntry>().swap(entries_);
    std::vector<int>().swap(overflowStack_);
    used_ = entryCount_ = overflowTop_ = capacity_ = mask_ = 0;
    head_ = tail_ = -1;
}

// The two masks share no bit, so the last and first byte fill the low six bits and the length
// starts at bit 6. For "car01" that is 0x11 | 0x22 | 0x140 = 0x173, and mask 255 leaves 0x73,
// bucket 115. A null key and an empty one both give 0.
int CStringHashPool::Hash(const char* key, int mask) {
    if (!key) return 0;
    std::size_t len = std::strlen(key);
    auto first = static_cast<unsigned char>(key[0]);
    auto last = len ? static_cast<unsigned char>(key[len - 1]) : first;
    // Only the low bits of the length survive the mask; the shift is done
    // unsigned so a long key cannot overflow.
    unsigned h = (last & 0x15u) | (first & 0x2Au) | (static_cast<unsigned>(len) << 6);
    return static_cast<int>(h & static_cast<unsigned>(mask));
}

void CStringHashPool::CopyKey(char* dest, const char* key, int size) {
    if (!dest || size < 1) return;
    std::size_t n = 0;
    if (key) {
        std::size_t limit = static_cast<std::size_t>(size) - 1;
        while (n < limit && key[n]) {
            dest[n] = key[n];
            ++n;
        }
    }
    dest[n] = '\0';
}

bool CStringHashPool::InUse(int r) const {
    if (r < 0 || r >= capacity_) return false;
    return links_[At(r)].slot < used_ && freeStack_[At(links_[At(r)].slot)] == r;
}

int CStringHashPool::AllocRecord() {
    if (used_ >= capacity_) return -1;
    int i = freeStack_[At(used_)];
    links_[At(i)].slot = used_;
    ++used_;
    return i;
}

bool CStringHashPool::InsertIntoBucket(int bucket, int recordIndex) {
    if (bucket < 0 || bucket > mask_ || entries_.empty()) return false;
    HashEntry& b = entries_[At(bucket)];
    if (b.record == -1) {
        b.record = recordIndex;
        return true;
    }
    if (overflowTop_ >= static_cast<int>(overflowStack_.size())) return false;
    int last = bucket;
    while (entries_[At(last)].next != -1) last = entries_[At(last)].next;
    // overflowTop_ counts the overflow entries taken; the stack slots from there on hold the free
    // ones.
    int e = overflowStack_[At(overflowTop_++)];
    entries_[At(last)].next = e;
    entries_[At(e)] = HashEntry{recordIndex, -1, last};
    return true;
}

void CStringHashPool::LinkAtTail(int r) {
    Links& l = links_[At(r)];
    l.prev = tail_;
    l.next = -1;
    if (tail_ != -1) links_[At(tail_)].next = r;
    if (head_ == -1) head_ = r;
    tail_ = r;
}

int CStringHashPool::FindIndex(const char* key) const {
    if (!key || entries_.empty()) return -1;
    int e = Hash(key, mask_);
    while (e != -1) {
        const HashEntry& h = entries_[At(e)];
        if (h.record == -1) return -1;
        if (std::strcmp(KeyOf(h.record), key) == 0) return h.record;
        e = h.next;
    }
    return -1;
}

// The key is not written to the record, and an earlier payload is not reset, so the caller must
// store this same key before the next lookup or Erase. Without an index FindIndex gives -1 and
// duplicates are accepted.
int CStringHashPool::Insert(const char* key) {
    if (FindIndex(key) != -1) return -1;
    int r = AllocRecord();
    if (r == -1) return -1;
    if (!entries_.empty() && !InsertIntoBucket(Hash(key, mask_), r)) {
        // Give the record back: it is the last one handed out.
        --used_;
        return -1;
    }
    LinkAtTail(r);
    return r;
}

bool CStringHashPool::Erase(int r) {
    if (!InUse(r)) return false;
    if (!entries_.empty()) {
        int prevEntry = -1;
        int e = Hash(KeyOf(r), mask_);
        while (e != -1 && entries_[At(e)].record != r) {
            if (entries_[At(e)].record == -1) { e = -1; break; }
            prevEntry = e;
            e = entries_[At(e)].next;
        }
        if (e == -1) return false;  // not on its chain: the record stays in use
        HashEntry& entry = entries_[At(e)];
        if (prevEntry != -1) {
            entries_[At(prevEntry)].next = entry.next;
            if (entry.next != -1) entries_[At(entry.next)].prev = prevEntry;
            entry = HashEntry{};
            overflowStack_[At(--overflowTop_)] = e;
        } else if (entry.next != -1) {
            // A bucket entry is addressed by the hash and cannot be freed, so the successor's
            // record moves into it and the successor's entry goes back to the stack.
            int s = entry.next;
            HashEntry succ = entries_[At(s)];
            entry.record = succ.record;
            entry.next = succ.next;
            entry.prev = -1;
            if (succ.next != -1) entries_[At(succ.next)].prev = e;
            entries_[At(s)] = HashEntry{};
            overflowStack_[At(--overflowTop_)] = s;
        } else {
            entry.record = -1;
            entry.prev = -1;
        }
    }
    Links& l = links_[At(r)];
    int oldPrev = l.prev, oldNext = l.next;
    if (oldPrev != -1) links_[At(oldPrev)].next = oldNext;
    if (oldNext != -1) links_[At(oldNext)].prev = oldPrev;
    --used_;
    int slot = l.slot;
    // Swaps the record with the last one in use, so the used part of the stack has no gap. With
    // records 0, 1, 2 in use, erasing 0 leaves the stack as 2, 1, 0, and the next AllocRecord
    // gives 0 again.
    if (slot != used_) {
        int moved = freeStack_[At(used_)];
        links_[At(moved)].slot = slot;
        freeStack_[At(slot)] = moved;
        freeStack_[At(used_)] = r;
        l.slot = used_;
    }
    if (tail_ == r) tail_ = oldPrev;
    if (head_ == r) head_ = oldNext;
    l.prev = l.next = -1;
    return true;
}

int CStringHashPool::NthIndex(int n) const {
    if (n < 0) return -1;
    int r = head_;
    while (r != -1 && n-- > 0) r = links_[At(r)].next;
    return r;
}

int CStringHashPool::Count() const {
    int n = 0;
    // The bound on n ends the walk even if the links formed a ring.
    for (int r = head_; r != -1 && n <= capacity_; r = links_[At(r)].next) ++n;
    return n;
}
