#pragma once
// A ring of fixed-size records, allocated once: a read index (the oldest
// pending record) and a write index. Appending stores at the write index and
// advances it; when it then meets the read index, the oldest record is lost,
// so the ring holds at most capacity - 1 records. Push says when that happened.
#include "platform/Types.h"

#include <memory>

template <class Record, u32 Capacity>
class EventQueue {
public:
    EventQueue() : ring_(std::make_unique<Record[]>(Capacity)) {}

    void Clear() { read_ = write_ = 0; }
    u32 Count() const { return write_ >= read_ ? write_ - read_ : Capacity - read_ + write_; }
    bool Empty() const { return read_ == write_; }

    // False when the oldest pending record was dropped to make room.
    bool Push(const Record& r) {
        ring_[write_] = r;
        write_ = (write_ + 1) % Capacity;
        if (write_ != read_) return true;
        read_ = (read_ + 1) % Capacity;
        return false;
    }

    // The i-th pending record, oldest first.
    Record& At(u32 i) { return ring_[(read_ + i) % Capacity]; }
    const Record& Front() const { return ring_[read_]; }
    void PopFront() { read_ = (read_ + 1) % Capacity; }

    // Orders the pending records by frame. Stable (records of one frame keep
    // their arrival order) and in place: insertion sort, no allocation.
    void SortByFrame() {
        const u32 n = Count();
        for (u32 i = 1; i < n; ++i) {
            const Record r = At(i);
            u32 j = i;
            while (j > 0 && At(j - 1).frame > r.frame) {
                At(j) = At(j - 1);
                --j;
            }
            At(j) = r;
        }
    }

private:
    std::unique_ptr<Record[]> ring_;
    u32 read_ = 0;
    u32 write_ = 0;
};
