/*
 * Keeps pending notices in a ring that Post fills and Peek reads without removing, so a reader
 * calls DropOldest once it is done with a notice. Equal indices mean empty, which is why one
 * record always stays unused.
 */
#include "friends/CNoticeQueue.h"

#include "platform/Cp949.h"

#include <cstring>

namespace {
void CopyCut(char* dest, std::size_t size, const char* text) {
    std::memset(dest, 0, size);
    if (!text) return;
    const std::size_t n = plat::Cp949FitLength(std::string_view(text, strnlen(text, size)), size - 1);
    std::memcpy(dest, text, n);
}
}  // namespace

// The write index may have wrapped behind the read index: write 2 and read 35 give -33, plus 36 is
// 3 pending.
int CNoticeQueue::Pending() const {
    const int n = writeIndex_ - readIndex_;
    return n < 0 ? n + kCapacity : n;
}

int CNoticeQueue::Post(int kind, const char* text, int button, int action, int variant, u8 info, const char* subject,
                       u16 value) {
    if (button < 0 || action < 0 || !text) return 0;
    Notice n;
    CopyCut(n.text, sizeof n.text, text);
    n.kind = kind;
    n.button = button;
    n.action = action;
    n.variant = variant;
    n.info = info;
    CopyCut(n.subject, sizeof n.subject, subject);
    n.value = value;
    Push(n);
    return kCapacity;
}

void CNoticeQueue::Push(const Notice& n) {
    // Only the first notice into an empty queue marks the state here; DropOldest marks it on every
    // call, even when nothing is pending.
    if (Pending() == 0) state_ = kChanged;
    if (Pending() >= kMaxPending) DropOldest();
    records_[static_cast<std::size_t>(writeIndex_)] = n;
    writeIndex_ = (writeIndex_ + 1) % kCapacity;
    if (writeIndex_ == readIndex_) readIndex_ = (readIndex_ + 1) % kCapacity;
}

int CNoticeQueue::Peek(Notice& out) const {
    const int pending = Pending();
    if (pending > 0) out = records_[static_cast<std::size_t>(readIndex_)];
    return pending;
}

void CNoticeQueue::DropOldest() {
    if (Pending() > 0) {
        readIndex_ = (readIndex_ + 1) % kCapacity;
        dropped_ = 1;
    }
    state_ = kChanged;
}

void CNoticeQueue::Reset() { writeIndex_ = readIndex_ = state_ = 0; }
