/*
 * Stores the chat lines in fixed slots, ages them and draws them downwards from the area's corner.
 * SetArea must run before anything shows, since visible_ starts at 0 and limits Draw. Tick removes
 * lines whose time is up through RemoveLine.
 */
#include "race/display/KChatList.h"

#include "race/display/HudCanvas.h"

#include <cstring>

namespace {

ChatLine ZeroLine() {
    ChatLine l;
    l.index = 0;
    return l;
}

}  // namespace

KChatList::KChatList() { Init(); }

void KChatList::Init() {
    std::memset(area_, 0, sizeof area_);
    originX_ = originY_ = 0;
    Clear();
    clock_ = 0.0f;
}

void KChatList::Clear() {
    for (ChatLine& l : lines_) l = ZeroLine();
    first_ = 0;
    count_ = 0;
}

bool KChatList::SetArea(int left, int top, int right, int bottom) {
    area_[0] = left;
    area_[1] = top;
    area_[2] = right;
    area_[3] = bottom;
    originX_ = left;
    originY_ = top;
    // An area from 130 to 310 leaves 175 pixels after the 5 taken off, which gives 12 lines, more
    // than there are slots.
    visible_ = (bottom - top - 5) / kPitch;
    return true;
}

void KChatList::AddLine(const ChatLine& line, int index) {
    if (index < 0 || index > kSlots) return;
    // A full list shifts down and returns here, so count_ stays at 5.
    if (index == kSlots) {
        for (int i = 1; i < kSlots; ++i) lines_[i - 1] = lines_[i];
        lines_[kSlots - 1] = line;
        return;
    }
    if (index >= count_) count_ = index + 1;
    // In a small area the window moves on to keep the newest line in it: with two visible lines,
    // index 2 makes first_ 1.
    if (index >= visible_) ++first_;
    lines_[index] = line;
}

void KChatList::RemoveLine(int i) {
    if (i < 0 || i >= kSlots) return;
    // The count never drops below zero (0 <= count <= 5 holds).
    if (i + 1 >= count_ && count_ > 0) --count_;
    lines_[i] = ChatLine{};
    for (int j = i + 1; j < kSlots; ++j) {
        if (!lines_[j].used) continue;
        lines_[j - 1] = lines_[j];
        lines_[j] = ChatLine{};
    }
}

bool KChatList::Tick(float dt) {
    clock_ += dt;
    if (clock_ > 1.0f) {
        for (int i = 0; i < kSlots; ++i) {
            if (!lines_[i].used) continue;
            if (--lines_[i].secondsToLive == 0) RemoveLine(i);
        }
        // The excess over a second is dropped, so a tick takes slightly longer than one second.
        clock_ = 0.0f;
    }
    return true;
}

u32 KChatList::Colour(s32 kind) {
    switch (kind) {
    case 1: return 0xFF7EFF;
    case 2: return 0x4AFF00;
    case 3: return 0xFFFFFF;
    case 4: return 0xFFFF00;
    case 5: return 0xFFDEB5;
    case 6: return 0x00FFFF;
    default: return 0xFFFFFF;
    }
}

void KChatList::Draw(IHudCanvas& canvas) const {
    int y = originY_, drawn = 0;
    for (int i = first_; i < count_ && i < kSlots && drawn < visible_; ++i) {
        const ChatLine& l = lines_[i];
        if (!l.used || !l.text[0]) continue;
        canvas.Text(originX_, y, l.text, Colour(l.colourKind), 12, IHudCanvas::kOutline8);
        y += kPitch;
        ++drawn;
    }
}
