#pragma once
// The in-race chat lines: up to five short-lived coloured lines over the race
// view, below the rank panel. The display (KUI) owns one; posters fill a
// ChatLine (client/services/RaceServices.h) and hand it to
// KUI::AddChatLine, which drops a repeat of the newest line and calls
// AddLine with the list's count as the index.
//
// Slots keep the order of arrival. A sixth line pushes the oldest out. Each
// line lives its seconds, counted down at one-second ticks of the list's own
// clock (the sum of the updates' steps), so a 5-second line shows for four
// to five seconds. A removed line leaves the count as it was unless it was
// the last counted slot; later used slots move up one, so the list may count
// empty slots, which take no room when drawn (14 pixels a line, at most
// `visible` lines, from the area's top-left corner).
#include "client/services/RaceServices.h"
#include "platform/Types.h"

class IHudCanvas;

class KChatList {
public:
    static constexpr int kSlots = 5;
    static constexpr int kPitch = 14;

    KChatList();
    virtual ~KChatList() = default;

    // Area and origin 0, every slot cleared, clock 0 (visible stays).
    void Init();
    void Clear();
    bool SetArea(int left, int top, int right, int bottom);
    // index 0..5: the display passes the count; 5 (full) drops the oldest.
    void AddLine(const ChatLine& line, int index);
    void RemoveLine(int i);
    bool Tick(float dt);
    void Draw(IHudCanvas& canvas) const;

    // The text colour of a colour kind 1..6 (0x00RRGGBB); white for others.
    static u32 Colour(s32 kind);

    int Count() const { return count_; }
    int First() const { return first_; }
    int Visible() const { return visible_; }
    const ChatLine& Slot(int i) const { return lines_[i]; }

private:
    int area_[4] = {0, 0, 0, 0};
    int originX_ = 0;
    int originY_ = 0;
    int first_ = 0;
    int count_ = 0;
    int visible_ = 0;
    float clock_ = 0.0f;
    ChatLine lines_[kSlots];
};
