/*
 * Ordered sets stored as AVL trees, in which each node orders keys through its virtual Compare
 * (insertion) and CompareKey (search and removal). TgrCustomSet holds the tree and does the
 * inserting, finding, removing and rebalancing, while subclasses supply NewNode for string,
 * integer or element nodes. Removal records its descent in the set's node stack, then relinks and
 * rebalances from that stack, and it resets the stack before and after. A snapshot list receives
 * each node's data by an in-order walk. Array-backed integer lists follow: a 1-based sorted list
 * found by binary search, a 0-based list that raises EListError, a cell-pair list built on it, and
 * a list that owns integer sets.
 */
#include "grid/TSSetLib.h"

#include <algorithm>

#include "platform/core/Exception.h"

// ----------------------------------------------------------------- nodes

void TgrSetNode::CopyFrom(const TgrSetNode* node) {
    // Links are cleared because CopySubtree sets them right after this call; copying the balance
    // lets the copy keep the same shape.
    Left = nullptr;
    Right = nullptr;
    Balance = node ? node->Balance : 0;
}

// The node deletes itself, so the caller must not use it afterwards.
Integer TgrSetNode::FreeNode(Integer) {
    delete this;
    return 0;
}

// The base answers equal for every key, so a tree of plain nodes holds at most one node: each
// later insert finds the root equal and returns it.
int TgrSetNode::Compare(TgrCustomSet*, const void*) const { return grKeyEqual; }

int TgrSetNode::CompareKey(TgrCustomSet* set, const void* key) const { return Compare(set, key); }

void* TgrSetNode::NodeData() { return nullptr; }

void TgrStringSetNode::CopyFrom(const TgrSetNode* node) {
    TgrSetNode::CopyFrom(node);
    // The key is copied only when the source is also a string node.
    if (auto* s = dynamic_cast<const TgrStringSetNode*>(node)) Key = s->Key;
}

int TgrStringSetNode::Compare(TgrCustomSet*, const void* key) const {
    // std::string::compare is the ordinal comparison: unsigned bytes, a
    // prefix before the longer text.
    int c = static_cast<const std::string*>(key)->compare(Key);
    return c < 0 ? grKeyBefore : (c == 0 ? grKeyEqual : grKeyAfter);
}

int TgrIntegerSetNode::Compare(TgrCustomSet*, const void* key) const {
    Integer k = *static_cast<const Integer*>(key);
    return k < Key ? grKeyBefore : (k == Key ? grKeyEqual : grKeyAfter);
}

Integer TgrSetElement::FreeElement(Integer) {
    delete this;
    return 0;
}

int TgrSetElement::CompareElement(TgrCustomSet*, const TgrSetElement*) const { return grKeyEqual; }

int TgrSetElement::CompareKey(TgrCustomSet*, const TgrKeyValues&, Integer) const { return grKeyEqual; }

Integer TgrObjectSetNode::FreeNode(Integer argument) {
    // The element is freed first, and its result becomes the node's result.
    Integer result = Element ? Element->FreeElement(argument) : 0;
    Element = nullptr;
    delete this;
    return result;
}

int TgrObjectSetNode::Compare(TgrCustomSet* set, const void* key) const {
    // Insertion passes an element pointer here, while search and removal pass a key list to
    // CompareKey, so the two paths of an object set use different key types.
    return Element->CompareElement(set, static_cast<const TgrSetElement*>(key));
}

int TgrObjectSetNode::CompareKey(TgrCustomSet* set, const void* key) const {
    return Element->CompareKey(set, *static_cast<const TgrKeyValues*>(key), grCompareKeyLimit);
}

// ------------------------------------------------------------ node stack

int TgrNodeStack::Push(TgrSetNode* node, int direction) {
    // Storage grows ten entries at a time; entries 0..top_-1 are in use.
    if (top_ == static_cast<int>(items_.size())) items_.resize(items_.size() + 10);
    items_[std::size_t(top_)] = {node, direction};
    // The new top is also the 1-based position of the pushed entry, which RemoveNode keeps in
    // order to replace that entry later.
    return ++top_;
}

TgrStackEntry TgrNodeStack::Pop() {
    if (top_ == 0) return {};
    return items_[std::size_t(--top_)];
}

TgrStackEntry TgrNodeStack::Peek(int position) const {
    if (position < 1 || position > top_) return {};
    return items_[std::size_t(position - 1)];
}

void TgrNodeStack::Replace(int position, TgrSetNode* node, int direction) {
    if (position < 1 || position > top_) return;
    items_[std::size_t(position - 1)] = {node, direction};
}

// ------------------------------------------------------------ snapshot

TgrSetList::TgrSetList(int count) {
    // A count of zero or less gives an empty list.
    if (count > 0) items_.assign(std::size_t(count), nullptr);
}

void* TgrSetList::GetItem(int index) const {
    if (index < 1 || index > Count()) return nullptr;
    return items_[std::size_t(index - 1)];
}

void TgrSetList::Put(int index, void* item) {
    if (index < 1 || index > Count()) return;
    items_[std::size_t(index - 1)] = item;
}

// ------------------------------------------------------------------- sets

TgrCustomSet::~TgrCustomSet() { TgrCustomSet::Clear(); }

// The base node kind ignores the key.
TgrSetNode* TgrCustomSet::NewNode(const void*) { return new TgrSetNode(); }

// Post-order, so the children are freed before FreeNode deletes their parent; the argument 1 marks
// a whole-tree free.
void TgrCustomSet::FreeTree(TgrSetNode* node) {
    if (!node) return;
    FreeTree(node->Left);
    FreeTree(node->Right);
    node->FreeNode(1);
}

void TgrCustomSet::Clear() {
    // The tree is detached and the count zeroed before freeing, so the set is already empty while
    // the nodes go.
    TgrSetNode* root = root_;
    root_ = nullptr;
    count_ = 0;
    stack_.Reset();
    FreeTree(root);
}

TgrSetNode* TgrCustomSet::CopySubtree(TgrSetNode* node) {
    if (!node) return nullptr;
    // The new node is built from the source node's data: the string or integer key, or the element
    // pointer.
    TgrSetNode* n = NewNode(node->NodeData());
    ++count_;
    n->CopyFrom(node);
    n->Left = CopySubtree(node->Left);
    n->Right = CopySubtree(node->Right);
    return n;
}

// root_ is overwritten without freeing, so the set must be empty beforehand. The counter is
// restored whether the copy returns or throws.
void TgrCustomSet::CopyFrom(const TgrCustomSet& other) {
    ++copying_;
    try {
        root_ = CopySubtree(other.root_);
    } catch (...) {
        --copying_;
        throw;
    }
    --copying_;
}

TgrSetList* TgrCustomSet::CreateOrderedList() const {
    // An iterative in-order walk that uses an explicit path. k runs from 1 to count_, which
    // matches the list's 1-based slots. The list is deleted if the walk throws.
    auto* list = new TgrSetList(count_);
    try {
        std::vector<TgrSetNode*> path;
        TgrSetNode* p = root_;
        int k = 0;
        while (p || !path.empty()) {
            while (p) {
                path.push_back(p);
                p = p->Left;
            }
            p = path.back();
            path.pop_back();
            list->Put(++k, p->NodeData());
            p = p->Right;
        }
    } catch (...) {
        delete list;
        throw;
    }
    return list;
}

// Rotations only relink nodes; the callers fix the balances and hook the returned subtree root
// into its parent.
TgrSetNode* TgrCustomSet::RotateLeft(TgrSetNode* p) {
    TgrSetNode* c = p->Right;
    p->Right = c->Left;
    c->Left = p;
    return c;
}

TgrSetNode* TgrCustomSet::RotateRight(TgrSetNode* p) {
    TgrSetNode* c = p->Left;
    p->Left = c->Right;
    c->Right = p;
    return c;
}

TgrSetNode* TgrCustomSet::InsertNode(const void* key) {
    if (!root_) {
        root_ = NewNode(key);
        ++count_;
        return root_;
    }
    // Descend, remembering the last node with a non-zero balance (the
    // critical node) and its parent.
    TgrSetNode* critical = root_;
    TgrSetNode* criticalParent = nullptr;
    TgrSetNode* parent = nullptr;
    TgrSetNode* p = root_;
    int c = grKeyEqual;
    while (p) {
        c = p->Compare(this, key);
        // An equal key returns the existing node; nothing is created and the count stays the same.
        if (c == grKeyEqual) return p;
        if (p->Balance != 0) {
            critical = p;
            criticalParent = parent;
        }
        parent = p;
        p = c == grKeyBefore ? p->Left : p->Right;
    }
    TgrSetNode* node = NewNode(key);
    ++count_;
    // The last comparison, with the leaf's parent, decides which side the new node takes.
    if (c == grKeyBefore) parent->Left = node;
    else parent->Right = node;

    // Nodes below the critical node were balanced; they now lean towards
    // the new node.
    int d = critical->Compare(this, key) == grKeyBefore ? -1 : 1;
    // A second pass over the path sets the balance of each node between the critical node and the
    // new one.
    p = d < 0 ? critical->Left : critical->Right;
    while (p && p != node) {
        if (p->Compare(this, key) == grKeyBefore) {
            p->Balance = -1;
            p = p->Left;
        } else {
            p->Balance = 1;
            p = p->Right;
        }
    }

    // The critical node has a zero balance only when it is still the root, because no node on the
    // path leaned; the tree then grows one level.
    if (critical->Balance == 0) {
        critical->Balance = static_cast<signed char>(d);
        return node;
    }
    // The critical node leaned away from the new node, so it is now even and the height is
    // unchanged.
    if (critical->Balance == -d) {
        critical->Balance = 0;
        return node;
    }
    // The critical node is now two levels out of balance: rotate.
    TgrSetNode* child = d > 0 ? critical->Right : critical->Left;
    TgrSetNode* subtree;
    // Example: inserting 1, 2, 3 in turn leaves root 1 with balance +1 as the critical node and
    // child 2 with balance +1, so one left rotation makes 2 the root with all balances 0.
    if (child->Balance == d) {
        subtree = d > 0 ? RotateLeft(critical) : RotateRight(critical);
        critical->Balance = 0;
        child->Balance = 0;
    } else {
        TgrSetNode* g = d > 0 ? child->Left : child->Right;
        if (d > 0) {
            critical->Right = RotateRight(child);
            subtree = RotateLeft(critical);
        } else {
            critical->Left = RotateLeft(child);
            subtree = RotateRight(critical);
        }
        // After a double rotation g becomes the subtree root, and its old lean decides the other
        // two balances. When g is the new node itself, its balance is 0 and both become 0.
        critical->Balance = static_cast<signed char>(g->Balance == d ? -d : 0);
        child->Balance = static_cast<signed char>(g->Balance == -d ? d : 0);
        g->Balance = 0;
    }
    // The parent of the critical node, or the root, now points to the rebalanced subtree.
    if (!criticalParent) root_ = subtree;
    else if (criticalParent->Left == critical) criticalParent->Left = subtree;
    else criticalParent->Right = subtree;
    return node;
}

TgrSetNode* TgrCustomSet::FindNode(TgrSetNode* node, const void* key) {
    while (node) {
        int c = node->CompareKey(this, key);
        if (c == grKeyEqual) return node;
        if (c == grKeyBefore) node = node->Left;
        else if (c == grKeyAfter) node = node->Right;
        else return nullptr;
    }
    return nullptr;
}

TgrSetNode* TgrCustomSet::RemoveNode(const void* key) {
    // The stack records each node passed and the side taken (-1 left, 1 right), which rebalancing
    // and relinking need later.
    stack_.Reset();
    TgrSetNode* p = root_;
    while (p) {
        int c = p->CompareKey(this, key);
        if (c == grKeyEqual) break;
        if (c == grKeyBefore) {
            stack_.Push(p, -1);
            p = p->Left;
        } else if (c == grKeyAfter) {
            stack_.Push(p, 1);
            p = p->Right;
        } else {
            return nullptr;
        }
    }
    if (!p) return nullptr;

    TgrSetNode* target = p;
    TgrSetNode* out = p;
    int targetPos = 0;
    if (p->Left && p->Right) {
        // The in-order successor takes the node's place.
        targetPos = stack_.Push(p, 1);
        out = p->Right;
        while (out->Left) {
            stack_.Push(out, -1);
            out = out->Left;
        }
    }
    // Sets the child pointer of the stack entry at position on its recorded side; position 0 means
    // the root.
    auto link = [this](int position, TgrSetNode* node) {
        if (position < 1) {
            root_ = node;
            return;
        }
        TgrStackEntry e = stack_.Peek(position);
        if (e.Direction < 0) e.Node->Left = node;
        else e.Node->Right = node;
    };
    // out has at most one child, which moves up into its place.
    TgrSetNode* child = out->Left ? out->Left : out->Right;
    link(stack_.Top(), child);
    --count_;
    // The successor takes over the target's links and balance, the target's parent is pointed at
    // it, and its stack entry is replaced so that rebalancing passes through it.
    if (out != target) {
        out->Left = target->Left;
        out->Right = target->Right;
        out->Balance = target->Balance;
        link(targetPos - 1, out);
        stack_.Replace(targetPos, out, 1);
    }

    // Rebalance upwards until the subtree stops shrinking.
    while (stack_.Top() > 0) {
        TgrStackEntry e = stack_.Pop();
        TgrSetNode* parent = e.Node;
        int s = e.Direction;
        // The parent was even, so it now leans the other way and the subtree height is unchanged:
        // stop.
        if (parent->Balance == 0) {
            parent->Balance = static_cast<signed char>(-s);
            break;
        }
        // The parent leaned toward the shortened side, so it is now even but one level shorter,
        // and the check continues upward.
        if (parent->Balance == s) {
            parent->Balance = 0;
            continue;
        }
        int d = -s;  // the heavy side
        TgrSetNode* c = d > 0 ? parent->Right : parent->Left;
        TgrSetNode* subtree;
        bool stop = false;
        // A single rotation. When c was even, the rotated subtree keeps its height, so rebalancing
        // stops.
        if (c->Balance == d || c->Balance == 0) {
            subtree = d > 0 ? RotateLeft(parent) : RotateRight(parent);
            if (c->Balance == d) {
                c->Balance = 0;
                parent->Balance = 0;
            } else {
                c->Balance = static_cast<signed char>(s);
                parent->Balance = static_cast<signed char>(d);
                stop = true;
            }
        } else {
            TgrSetNode* g = d > 0 ? c->Left : c->Right;
            if (d > 0) {
                parent->Right = RotateRight(c);
                subtree = RotateLeft(parent);
            } else {
                parent->Left = RotateLeft(c);
                subtree = RotateRight(parent);
            }
            parent->Balance = static_cast<signed char>(g->Balance == d ? -d : 0);
            c->Balance = static_cast<signed char>(g->Balance == -d ? d : 0);
            g->Balance = 0;
        }
        // After the pop, the stack top is the rotated node's former parent, or there is none and
        // the new subtree becomes the root.
        link(stack_.Top(), subtree);
        if (stop) break;
    }
    stack_.Reset();
    // The target leaves detached and unfreed, so the caller owns it.
    target->Left = nullptr;
    target->Right = nullptr;
    return target;
}

TgrStringSet::~TgrStringSet() = default;

TgrSetNode* TgrStringSet::NewNode(const void* key) {
    return new TgrStringSetNode(*static_cast<const std::string*>(key));
}

const std::string* TgrStringSet::Add(const std::string& text) {
    // The pointer refers to the node's key and is valid until that node is removed or freed.
    return static_cast<const std::string*>(InsertNode(&text)->NodeData());
}

const std::string* TgrStringSet::Find(const std::string& text) {
    TgrSetNode* n = FindNode(Root(), &text);
    return n ? static_cast<const std::string*>(n->NodeData()) : nullptr;
}

void TgrStringSet::Remove(const std::string& text) {
    if (TgrSetNode* n = RemoveNode(&text)) n->FreeNode(0);
}

TgrIntegerSet::~TgrIntegerSet() = default;

TgrSetNode* TgrIntegerSet::NewNode(const void* key) {
    return new TgrIntegerSetNode(*static_cast<const Integer*>(key));
}

// The address of the local copy serves as the key; NewNode copies the value into the node.
const Integer* TgrIntegerSet::Add(Integer n) { return static_cast<const Integer*>(InsertNode(&n)->NodeData()); }

const Integer* TgrIntegerSet::Find(Integer n) {
    TgrSetNode* node = FindNode(Root(), &n);
    return node ? static_cast<const Integer*>(node->NodeData()) : nullptr;
}

void TgrIntegerSet::Remove(Integer n) {
    if (TgrSetNode* node = RemoveNode(&n)) node->FreeNode(0);
}

TgrObjectSet::~TgrObjectSet() = default;

TgrSetNode* TgrObjectSet::NewNode(const void* key) {
    return new TgrObjectSetNode(static_cast<TgrSetElement*>(const_cast<void*>(key)));
}

Integer TgrObjectSet::Add(TgrSetElement* element) {
    // The element is the insertion key. A newly made node already holds element, so the answer is
    // 0; that is also the answer when the same pointer was present.
    auto* node = static_cast<TgrObjectSetNode*>(InsertNode(element));
    if (node->Element == element) return 0;
    TgrSetElement* old = node->Element;
    node->Element = element;
    return old ? old->FreeElement(0) : 0;
}

TgrSetElement* TgrObjectSet::FindElement(const TgrKeyValues& key) {
    // The search only reads the key.
    auto* node = static_cast<TgrObjectSetNode*>(FindNode(Root(), &key));
    return node ? node->Element : nullptr;
}

Integer TgrObjectSet::RemoveKey(const TgrKeyValues& key) {
    TgrKeyValues copy = key;
    TgrSetNode* node = RemoveNode(&copy);
    return node ? node->FreeNode(0) : 0;
}

// ------------------------------------------------------------ int lists

void TgrSortIntList::SetCapacity(Integer n) {
    if (n < 0) n = 0;
    if (n == capacity_) return;
    capacity_ = n;
    items_.resize(std::size_t(n) + 1, 0);
    if (count_ > capacity_) count_ = capacity_;
}

void TgrSortIntList::EnsureCapacity(Integer n) {
    // The 100-entry margin avoids reallocating on every change. For example, from capacity 0 a
    // first insert grows it to 101, and it only shrinks again once the count falls below 1.
    if (n > capacity_) SetCapacity(n + 100);
    else if (n < capacity_ - 100) SetCapacity(n);
}

Integer TgrSortIntList::Get(Integer index) const {
    if (index < 1 || index > count_) return 0;
    return items_[std::size_t(index)];
}

void TgrSortIntList::Put(Integer index, Integer value) {
    if (index < 1 || index > count_) return;
    items_[std::size_t(index)] = value;
}

void TgrSortIntList::Insert(Integer index, Integer value) {
    EnsureCapacity(count_ + 1);
    if (index < 1) index = 1;
    if (index > count_ + 1) index = count_ + 1;
    // Shifts entries index..count up by one; slot count + 1 exists because EnsureCapacity made the
    // capacity at least count + 1.
    for (Integer i = count_; i >= index; --i) items_[std::size_t(i + 1)] = items_[std::size_t(i)];
    items_[std::size_t(index)] = value;
    ++count_;
}

void TgrSortIntList::Delete(Integer index) {
    if (index < 1 || index > count_) return;
    for (Integer i = index; i < count_; ++i) items_[std::size_t(i)] = items_[std::size_t(i + 1)];
    // The vacated last slot is zeroed.
    items_[std::size_t(count_)] = 0;
    --count_;
    EnsureCapacity(count_);
}

// Binary search over 1..count_. When value is absent, low is where it belongs. For example, with
// [10, 20, 30] and 25, middle 2 moves low to 3, middle 3 moves high to 2, and 3 is returned.
Integer TgrSortIntList::Find(Integer value, bool& found) const {
    Integer low = 1;
    Integer high = count_;
    found = false;
    while (low <= high) {
        Integer middle = (low + high) / 2;
        Integer v = items_[std::size_t(middle)];
        if (value < v) {
            high = middle - 1;
        } else if (value > v) {
            low = middle + 1;
        } else {
            found = true;
            return middle;
        }
    }
    return low;
}

void TgrSortIntList::AddValue(Integer value) {
    bool found;
    Integer index = Find(value, found);
    // A value already present is not added again.
    if (!found) Insert(index, value);
}

void TgrSortIntList::RemoveValue(Integer value) {
    bool found;
    Integer index = Find(value, found);
    if (found) Delete(index);
}

void TgrSortIntList::Assign(const TgrSortIntList& source) {
    if (&source == this) return;
    if (source.HasStorage() && source.count_ > 0) {
        EnsureCapacity(source.count_);
        // Copies count + 1 entries starting at the unused slot 0; EnsureCapacity leaves at least
        // that many entries.
        std::copy(source.items_.begin(), source.items_.begin() + source.count_ + 1, items_.begin());
        count_ = source.count_;
    } else {
        // A source that is empty or has no storage leaves this list with no storage at all.
        items_.clear();
        items_.shrink_to_fit();
        count_ = 0;
        capacity_ = 0;
    }
}

// Valid indexes are 0..count - 1.
static void CheckListIndex(Integer index, Integer count) {
    if (index < 0 || index >= count)
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

Integer TgrIntegerList::Add(Integer value) {
    items_.push_back(value);
    return Count() - 1;
}

Integer TgrIntegerList::Get(Integer index) const {
    CheckListIndex(index, Count());
    return items_[std::size_t(index)];
}

void TgrIntegerList::Put(Integer index, Integer value) {
    CheckListIndex(index, Count());
    items_[std::size_t(index)] = value;
}

Integer TgrIntegerList::Remove(Integer value) {
    // Linear search, so only the first equal item goes.
    auto it = std::find(items_.begin(), items_.end(), value);
    if (it == items_.end()) return -1;
    Integer index = static_cast<Integer>(it - items_.begin());
    items_.erase(it);
    return index;
}

TgrIntegerSetList::~TgrIntegerSetList() { Clear(); }

void TgrIntegerSetList::SetCount(Integer count) {
    if (count < 0) count = 0;
    // Sets beyond the new count are freed before the resize, and new slots start as none.
    for (std::size_t i = std::size_t(count); i < items_.size(); ++i) delete items_[i];
    items_.resize(std::size_t(count), nullptr);
}

TgrIntegerSet* TgrIntegerSetList::Get(Integer index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[std::size_t(index)];
}

void TgrIntegerSetList::Put(Integer index, TgrIntegerSet* set) {
    CheckListIndex(index, Count());
    TgrIntegerSet*& slot = items_[std::size_t(index)];
    // Putting the same set again does not free it.
    if (slot != set) delete slot;
    slot = set;
}

void TgrIntegerSetList::Clear() {
    // Each slot is nulled after its set is freed; the length stays.
    for (auto*& s : items_) {
        delete s;
        s = nullptr;
    }
}

void TgrIntegerSetList::Assign(const TgrIntegerSetList& other) {
    if (&other == this) return;
    Clear();
    // Only indexes that exist in both lists are copied, and this list keeps its length; slots
    // whose source holds none stay none after Clear.
    Integer n = std::min(Count(), other.Count());
    for (Integer i = 0; i < n; ++i) {
        if (TgrIntegerSet* s = other.Get(i)) {
            auto* copy = new TgrIntegerSet();
            // A copy into a fresh empty set, which CopyFrom requires, keeps the source tree's
            // shape.
            copy->CopyFrom(*s);
            items_[std::size_t(i)] = copy;
        }
    }
}

// ------------------------------------------------------------ TgrCoordList

void TgrCoordList::AddCellPair(Integer dataCol, Integer dataRow) {
    Add(dataCol);
    Add(dataRow);
}

void TgrCoordList::RemoveCellPair(Integer dataCol, Integer dataRow) {
    // Rebuild without the first equal pair (the list has no delete-at).
    std::vector<Integer> items;
    bool removed = false;
    for (Integer i = 0; i + 1 < Count(); i += 2) {
        Integer c = Get(i), r = Get(i + 1);
        if (!removed && c == dataCol && r == dataRow) {
            removed = true;
            continue;
        }
        items.push_back(c);
        items.push_back(r);
    }
    // When no pair matches, the list is left as it was.
    if (!removed) return;
    Clear();
    for (Integer v : items) Add(v);
}

void TgrCoordList::SetCellPair(Integer index, Integer dataCol, Integer dataRow) {
    // index names the column entry, with its row entry right after it.
    if (index < 0 || index + 1 >= Count()) return;
    Put(index, dataCol);
    Put(index + 1, dataRow);
}

bool TgrCoordList::NextCellPair(Integer& index, Integer& dataCol, Integer& dataRow) const {
    // Iterate by starting index at 0 and calling until the answer is false.
    if (index < 0 || index + 1 >= Count()) return false;
    dataCol = Get(index);
    dataRow = Get(index + 1);
    index += 2;
    return true;
}
