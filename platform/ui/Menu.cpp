/*
 * Builds menus as trees of items and turns a tracker's choice into a command for an owner window.
 * Each sub-menu is owned by its item, so searches by command id walk the tree depth first and the
 * earliest match wins. SetMenuTracker replaces one shared function; TrackPopupMenu calls it and
 * checks its answer against the menu before posting.
 */
#include "platform/ui/Menu.h"

#include "platform/ui/Window.h"

namespace plat::ui {

namespace {
MenuTracker& Tracker() {
    static MenuTracker t;
    return t;
}
}  // namespace

void Menu::AppendItem(int id, std::string_view text) {
    Item item;
    item.id = id;
    item.text.assign(text);
    items_.push_back(std::move(item));
}

void Menu::AppendSeparator() {
    Item item;
    item.separator = true;
    items_.push_back(std::move(item));
}

// The reference is to the separately allocated sub-menu, so it survives the vector growing; it
// ends when the item is deleted or the menu cleared.
Menu& Menu::AppendPopup(std::string_view text) {
    Item item;
    item.text.assign(text);
    item.popup = std::make_unique<Menu>();
    items_.push_back(std::move(item));
    return *items_.back().popup;
}

const Menu::Item* Menu::GetItem(int pos) const {
    return pos >= 0 && pos < GetItemCount() ? &items_[static_cast<std::size_t>(pos)] : nullptr;
}

Menu* Menu::GetSubMenu(int pos) const {
    const Item* item = GetItem(pos);
    return item ? item->popup.get() : nullptr;
}

Menu::Item* Menu::Find(int id) {
    // Separators and sub-menu items keep id 0, so a search for 0 would stop at one of them.
    // TrackPopupMenu relies on the null for a dismissed menu.
    if (id == 0) return nullptr;
    for (Item& item : items_) {
        if (item.id == id) return &item;
        if (item.popup)
            if (Item* inner = item.popup->Find(id)) return inner;
    }
    return nullptr;
}

const Menu::Item* Menu::FindItem(int id) const { return const_cast<Menu*>(this)->Find(id); }

bool Menu::EnableItem(int id, bool enabled) {
    Item* item = Find(id);
    if (!item) return false;
    item->grayed = !enabled;
    return true;
}

bool Menu::IsGrayed(int id) const {
    const Item* item = FindItem(id);
    return item && item->grayed;
}

bool Menu::DeleteItem(int id) {
    if (id == 0) return false;
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->id == id) {
            items_.erase(it);
            return true;
        }
        if (it->popup && it->popup->DeleteItem(id)) return true;
    }
    return false;
}

void SetMenuTracker(MenuTracker tracker) { Tracker() = std::move(tracker); }

int TrackPopupMenu(const Menu& menu, Point screenPt, Window* owner) {
    const int id = Tracker() ? Tracker()(menu, screenPt) : 0;
    const Menu::Item* item = menu.FindItem(id);
    if (!item || item->grayed) return 0;
    if (owner) owner->PostCommand(id);
    return id;
}

}  // namespace plat::ui
