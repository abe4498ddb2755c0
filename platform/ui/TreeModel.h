#pragma once
// An in-memory tree of items (the friend list's groups and names): texts,
// item data, expansion and a selection; no widget draws it.
//
// Contract:
//  - Handles are never reused while the model lives; 0 is no item (and the
//    invisible root when used as a parent). A deleted handle answers as a
//    missing item (empty text, data 0, no neighbours).
//  - InsertItem places the item as the first or last child of its parent,
//    after a sibling, or (TreeSort) before the first sibling whose text
//    compares greater, ASCII letters without case.
//  - Each item has an image index and a check mark (both 0 at first).
//  - SortChildren orders an item's children by their item data with the
//    caller's comparison; items that compare equal keep their order.
#include "platform/Types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plat::ui {

using TreeItem = std::uint32_t;
constexpr TreeItem TreeRoot = 0;
constexpr TreeItem TreeFirst = 0xFFFF0001u;
constexpr TreeItem TreeLast = 0xFFFF0002u;
constexpr TreeItem TreeSort = 0xFFFF0003u;

class TreeModel {
public:
    TreeModel();
    // 'after' is TreeFirst, TreeLast or a child of parent; returns 0 when the
    // parent or sibling does not exist.
    TreeItem InsertItem(std::string_view text, TreeItem parent = TreeRoot, TreeItem after = TreeLast);
    bool DeleteItem(TreeItem item);  // with its children
    void DeleteAllItems();
    bool Exists(TreeItem item) const;

    TreeItem GetParent(TreeItem item) const;
    TreeItem GetChild(TreeItem item) const;  // first child (of the root: the first top item)
    TreeItem GetNextSibling(TreeItem item) const;
    TreeItem GetPrevSibling(TreeItem item) const;
    std::vector<TreeItem> Children(TreeItem item) const;
    std::size_t GetCount() const { return nodes_.size() - 1; }

    std::string GetItemText(TreeItem item) const;
    bool SetItemText(TreeItem item, std::string_view text);
    intptr_t GetItemData(TreeItem item) const;
    bool SetItemData(TreeItem item, intptr_t data);
    int GetItemImage(TreeItem item) const;
    bool SetItemImage(TreeItem item, int image);
    bool GetCheck(TreeItem item) const;
    bool SetCheck(TreeItem item, bool checked);
    // compare(a, b) < 0 puts the child with data a first.
    bool SortChildren(TreeItem parent, const std::function<int(intptr_t a, intptr_t b)>& compare);
    bool Expand(TreeItem item, bool expand);
    bool IsExpanded(TreeItem item) const;
    bool SelectItem(TreeItem item);  // 0 clears
    TreeItem GetSelectedItem() const { return selected_; }
    // Items in display order, the children of collapsed items left out.
    std::vector<TreeItem> VisibleItems() const;

private:
    struct Node {
        std::string text;
        intptr_t data = 0;
        TreeItem parent = 0;
        std::vector<TreeItem> children;
        bool expanded = false;
        int image = 0;
        bool checked = false;
    };
    const Node* Get(TreeItem item) const;
    Node* Get(TreeItem item);
    std::unordered_map<TreeItem, Node> nodes_;
    TreeItem next_ = 1;
    TreeItem selected_ = 0;
};

}  // namespace plat::ui
