#pragma once
// Menus: popup menus as data (items with command ids, texts and a grey
// state, separators, sub-menus), and the tracking of a context menu.
//
// Contract:
//  - Items are addressed by position, or by command id (searching the
//    sub-menus too, as the framework's by-command flag did).
//  - No widget draws a menu. TrackPopupMenu hands the menu and the desktop
//    point to the installed tracker, which answers the chosen command id (0:
//    dismissed); without a tracker every menu is dismissed. A chosen id that
//    is not grey is posted to the owner as a command (Window::PostCommand),
//    so it arrives after TrackPopupMenu returned.
#include "platform/Geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat::ui {

class Window;

class Menu {
public:
    struct Item {
        int id = 0;               // 0 for separators and sub-menus
        std::string text;         // CP949
        bool separator = false;
        bool grayed = false;
        std::unique_ptr<Menu> popup;
    };

    void AppendItem(int id, std::string_view text);
    void AppendSeparator();
    Menu& AppendPopup(std::string_view text);

    int GetItemCount() const { return static_cast<int>(items_.size()); }
    const Item* GetItem(int pos) const;
    Menu* GetSubMenu(int pos) const;
    // By command id; false when no item has it.
    bool EnableItem(int id, bool enabled);
    bool IsGrayed(int id) const;
    bool DeleteItem(int id);
    const Item* FindItem(int id) const;
    void Clear() { items_.clear(); }

private:
    Item* Find(int id);
    std::vector<Item> items_;
};

using MenuTracker = std::function<int(const Menu& menu, Point screenPt)>;
void SetMenuTracker(MenuTracker tracker);
// Shows the menu at the point for the owner; returns the chosen id (0 none).
int TrackPopupMenu(const Menu& menu, Point screenPt, Window* owner);

}  // namespace plat::ui
