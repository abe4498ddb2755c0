#pragma once
// The friend list's notices for its panels: a ring of 36 records holding at
// most 35 pending ones; a notice posted when 35 wait drops the oldest. The
// notice box shows the oldest, and answering it drops it.
#include "platform/Types.h"

#include <array>
#include <string_view>

struct Notice {
    static constexpr std::size_t kTextBytes = 260;
    static constexpr std::size_t kSubjectBytes = 261;

    char text[kTextBytes] = {};
    int kind = 0;     // 2 for every notice of the friend list
    int button = 0;   // 0 plain message, 1 yes/no question, 2 input prompt
    int action = 0;   // what answering does; 0 none
    int variant = 0;  // 0 plain messages, 2 the add-friend prompt, 4 the delete question
    u8 info = 0;      // 1 for plain messages
    char subject[kSubjectBytes] = {};  // the name the notice is about
    u16 value = 0;    // passed on with an invitation's answer
};

class CNoticeQueue {
public:
    static constexpr int kCapacity = 36;
    static constexpr int kMaxPending = kCapacity - 1;
    enum : int { kIdle = 0, kChanged = 2 };  // states

    CNoticeQueue() = default;
    virtual ~CNoticeQueue() = default;

    // Posts nothing (0) for a negative button or action or a null text;
    // otherwise the capacity. Texts longer than their fields are cut at a
    // character boundary.
    int Post(int kind, const char* text, int button, int action, int variant, u8 info, const char* subject, u16 value);
    // The pending count; with one pending or more, the oldest is copied out.
    int Peek(Notice& out) const;
    void DropOldest();
    void Reset();

    int Pending() const;
    int State() const { return state_; }
    bool Dropped() const { return dropped_ != 0; }

private:
    void Push(const Notice& n);

    std::array<Notice, kCapacity> records_{};
    int writeIndex_ = 0;
    int readIndex_ = 0;
    int state_ = kIdle;
    u8 dropped_ = 0;
};
