/*
 * Keeps a tree of items in one hash map from handle to node, where a node holds its parent's
 * handle and an ordered list of child handles. The constructor and DeleteAllItems plant the root
 * node under handle 0, and the child, sibling and display-order queries read the children lists.
 * Insertion and deletion keep both directions in step: a handle in a children list has a node
 * whose parent points back. The getters and setters of item fields go through Exists, so they
 * refuse the root.
 */
#include "platform/ui/TreeModel.h"

#include "platform/Cp949.h"

#include <algorithm>

namespace plat::ui {

TreeModel::TreeModel() { nodes_[TreeRoot] = Node{}; }

const TreeModel::Node* TreeModel::Get(TreeItem item) const {
    auto it = nodes_.find(item);
    return it == nodes_.end() ? nullptr : &it->second;
}

TreeModel::Node* TreeModel::Get(TreeItem item) {
    auto it = nodes_.find(item);
    return it == nodes_.end() ? nullptr : &it->second;
}

// The root has a node but is no item, so handle 0 answers false here. Methods that may work on the
// root, such as GetChild, Children and SortChildren, call Get instead.
bool TreeModel::Exists(TreeItem item) const { return item != TreeRoot && Get(item); }

// Finds the position first and takes a handle afterwards, so a failed call changes nothing and
// uses up no handle.
TreeItem TreeModel::InsertItem(std::string_view text, TreeItem parent, TreeItem after) {
    Node* p = Get(parent);
    if (!p) return 0;
    auto& kids = p->children;
    std::size_t at;
    if (after == TreeFirst) {
        at = 0;
    } else if (after == TreeLast) {
        at = kids.size();
    } else if (after == TreeSort) {
        // Passes siblings that compare less or equal, so a new text goes behind its equals: B put
        // among a, b, c lands at index 2. The siblings must already be in text order for this to
        // give a sorted list.
        at = 0;
        while (at < kids.size() && Cp949CaseCompare(Get(kids[at])->text, text) <= 0) ++at;
    } else {
        auto it = std::find(kids.begin(), kids.end(), after);
        if (it == kids.end()) return 0;
        at = static_cast<std::size_t>(it - kids.begin()) + 1;
    }
    TreeItem id = next_++;
    kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(at), id);
    Node n;
    n.text.assign(text);
    n.parent = parent;
    nodes_[id] = std::move(n);
    return id;
}

bool TreeModel::DeleteItem(TreeItem item) {
    if (!Exists(item)) return false;
    // The recursive calls erase from this item's children list, so the loop runs over a copy.
    std::vector<TreeItem> kids = Get(item)->children;
    for (TreeItem k : kids) DeleteItem(k);
    Node* p = Get(Get(item)->parent);
    if (p) p->children.erase(std::remove(p->children.begin(), p->children.end(), item), p->children.end());
    if (selected_ == item) selected_ = 0;
    nodes_.erase(item);
    return true;
}

void TreeModel::DeleteAllItems() {
    nodes_.clear();
    // GetCount subtracts the root and VisibleItems reads it unchecked, so it must be put back at
    // once. next_ keeps counting, so old handles do not name new items.
    nodes_[TreeRoot] = Node{};
    selected_ = 0;
}

TreeItem TreeModel::GetParent(TreeItem item) const {
    const Node* n = Exists(item) ? Get(item) : nullptr;
    return n ? n->parent : 0;
}

TreeItem TreeModel::GetChild(TreeItem item) const {
    const Node* n = Get(item);
    return n && !n->children.empty() ? n->children.front() : 0;
}

static TreeItem Neighbour(const std::vector<TreeItem>& kids, TreeItem item, int step) {
    auto it = std::find(kids.begin(), kids.end(), item);
    if (it == kids.end()) return 0;
    // The index is signed: stepping back from the first child gives -1, which the range check
    // turns into 0.
    auto i = (it - kids.begin()) + step;
    if (i < 0 || i >= static_cast<std::ptrdiff_t>(kids.size())) return 0;
    return kids[static_cast<std::size_t>(i)];
}

TreeItem TreeModel::GetNextSibling(TreeItem item) const {
    if (!Exists(item)) return 0;
    return Neighbour(Get(Get(item)->parent)->children, item, 1);
}

TreeItem TreeModel::GetPrevSibling(TreeItem item) const {
    if (!Exists(item)) return 0;
    return Neighbour(Get(Get(item)->parent)->children, item, -1);
}

std::vector<TreeItem> TreeModel::Children(TreeItem item) const {
    const Node* n = Get(item);
    return n ? n->children : std::vector<TreeItem>{};
}

std::string TreeModel::GetItemText(TreeItem item) const {
    return Exists(item) ? Get(item)->text : std::string();
}

bool TreeModel::SetItemText(TreeItem item, std::string_view text) {
    if (!Exists(item)) return false;
    Get(item)->text.assign(text);
    return true;
}

intptr_t TreeModel::GetItemData(TreeItem item) const { return Exists(item) ? Get(item)->data : 0; }

bool TreeModel::SetItemData(TreeItem item, intptr_t data) {
    if (!Exists(item)) return false;
    Get(item)->data = data;
    return true;
}

int TreeModel::GetItemImage(TreeItem item) const { return Exists(item) ? Get(item)->image : 0; }

bool TreeModel::SetItemImage(TreeItem item, int image) {
    if (!Exists(item)) return false;
    Get(item)->image = image;
    return true;
}

bool TreeModel::GetCheck(TreeItem item) const { return Exists(item) && Get(item)->checked; }

bool TreeModel::SetCheck(TreeItem item, bool checked) {
    if (!Exists(item)) return false;
    Get(item)->checked = checked;
    return true;
}

bool TreeModel::SortChildren(TreeItem parent, const std::function<int(intptr_t a, intptr_t b)>& compare) {
    Node* p = Get(parent);
    // Calling an empty std::function would throw, so it is refused here.
    if (!p || !compare) return false;
    std::stable_sort(p->children.begin(), p->children.end(),
                     [&](TreeItem a, TreeItem b) { return compare(Get(a)->data, Get(b)->data) < 0; });
    return true;
}

bool TreeModel::Expand(TreeItem item, bool expand) {
    if (!Exists(item)) return false;
    Get(item)->expanded = expand;
    return true;
}

bool TreeModel::IsExpanded(TreeItem item) const { return Exists(item) && Get(item)->expanded; }

bool TreeModel::SelectItem(TreeItem item) {
    if (item != 0 && !Exists(item)) return false;
    selected_ = item;
    return true;
}

std::vector<TreeItem> TreeModel::VisibleItems() const {
    std::vector<TreeItem> out;
    // Handles are stacked in reverse so that the first child is popped first. With top items 1 and
    // 2, and 1 expanded over 3 and 4, the result is 1, 3, 4, 2.
    std::vector<TreeItem> stack(Get(TreeRoot)->children.rbegin(), Get(TreeRoot)->children.rend());
    while (!stack.empty()) {
        TreeItem t = stack.back();
        stack.pop_back();
        out.push_back(t);
        const Node* n = Get(t);
        if (n->expanded) stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
    }
    return out;
}

}  // namespace plat::ui
