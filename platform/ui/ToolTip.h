#pragma once
// Tooltips: a small topmost popup that shows a tool's text while the
// pointer rests over the tool.
//
// Contract:
//  - A tooltip has tools: (window, id) with a rectangle in the window's
//    client coordinates and a text (CP949); a tool added with no text asks
//    its window for it when it is about to show (Notify::NeedText to the
//    tool window's OnNotify, item = the tool id; at most 79 bytes are shown).
//  - The owner relays its mouse messages (RelayEvent). A move inside a tool
//    starts the initial delay (500 ms); when it passes with the pointer still
//    inside, the tip shows below the pointer; it hides when the pointer
//    leaves the tool or its window, on a press, and after 5 s. Empty text
//    never shows. An inactive tooltip shows nothing.
//  - Windows with EnableToolTips(true) get a shared tooltip that asks them
//    OnToolHitTest as the pointer moves over them, then Notify::NeedText.
#include "platform/ui/Window.h"

#include <optional>
#include <string>
#include <vector>

namespace plat::ui {

class ToolTip : public Window {
public:
    static constexpr u32 InitialMs = 500;
    static constexpr u32 AutoPopMs = 5000;

    ~ToolTip() override;
    bool Create(Window* owner);
    // text nullopt: asked from the tool window when needed.
    bool AddTool(Window* tool, std::optional<std::string_view> text, const Rect& rect, u32 id = 1);
    void DelTool(Window* tool, u32 id = 1);
    void UpdateTipText(std::string_view text, Window* tool, u32 id = 1);
    void SetToolRect(Window* tool, u32 id, const Rect& rect);
    int GetToolCount() const { return static_cast<int>(tools_.size()); }
    void Activate(bool active);
    bool IsActive() const { return active_; }
    void RelayEvent(const Message& msg);

    bool IsShown() const { return IsWindowVisible(); }
    const std::string& ShownText() const { return shown_; }
    void Pop();  // hides the tip now

    void OnTimer(u32 id) override;
    void OnPaint(PaintDC& dc) override;

    // Text width in the tip's font (the painter installs it).
    static void SetMeasure(int (*measure)(std::string_view));

private:
    struct Tool {
        std::weak_ptr<Window*> window;
        Window* raw = nullptr;
        u32 id = 1;
        Rect rect;
        std::optional<std::string> text;
    };
    Tool* Find(Window* w, u32 id);
    Tool* ToolAt(Window* w, Point pt);
    void Arm(Tool& t);
    void ShowNow();
    bool PointerStillIn() const;
    bool PointerStillInFor(int index);

    std::vector<Tool> tools_;
    bool active_ = true;
    int pending_ = -1;  // index of the tool waiting for the delay
    int current_ = -1;  // index of the tool shown
    std::string shown_;
};

// The shared tooltip of the windows that enable tooltips (created on demand).
ToolTip& SharedToolTip();

}  // namespace plat::ui
