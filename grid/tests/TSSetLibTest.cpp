/*
 * Tests for the grid set library: AVL-balanced integer, string and object sets, the node stack,
 * the sorted integer list and the plain and set-holding integer lists. CheckTree walks a tree in
 * order. It checks each node's Balance and its height rule, and collects the keys. CheckedKeys
 * then checks that the keys are ascending and that their number equals Count(), so most tests can
 * assert on the returned keys alone. TestElement records every free in a shared Log, so tests can
 * check which element was freed and with what argument.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "grid/TSSetLib.h"

namespace {

// Checks the AVL invariants and the key order below node; returns the
// height.
int CheckTree(const TgrSetNode* node, std::vector<Integer>& keys) {
    // An empty subtree has height 0, so a leaf has height 1.
    if (!node) return 0;
    int lh = CheckTree(node->Left, keys);
    // The key is taken between the two subtrees, which yields ascending keys for an ordered tree;
    // the cast assumes an integer set's nodes.
    keys.push_back(static_cast<const TgrIntegerSetNode*>(node)->Key);
    int rh = CheckTree(node->Right, keys);
    // Balance is right height minus left height; a node whose only child is a right leaf has lh 0
    // and rh 1, so Balance 1.
    EXPECT_EQ(node->Balance, rh - lh);
    EXPECT_LE(std::abs(rh - lh), 1);
    return std::max(lh, rh) + 1;
}

std::vector<Integer> CheckedKeys(const TgrIntegerSet& s, int* height = nullptr) {
    std::vector<Integer> keys;
    int h = CheckTree(s.Root(), keys);
    if (height) *height = h;
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // Every node reached must be counted by the set, and no more.
    EXPECT_EQ(static_cast<Integer>(keys.size()), s.Count());
    return keys;
}

// Dereferences the root, so the set must not be empty.
Integer RootKey(const TgrIntegerSet& s) { return static_cast<const TgrIntegerSetNode*>(s.Root())->Key; }

// An element keyed by an integer, recording how it was freed.
struct Log {
    // One pair is added per FreeElement call, in call order.
    std::vector<std::pair<int, Integer>> freed;  // (id, argument)
};

class TestElement : public TgrSetElement {
public:
    TestElement(int key, int id, Log* log) : key_(key), id_(id), log_(log) {}
    // The element deletes itself and returns 7; the tests expect the set's Add and RemoveKey to
    // hand back that 7 when they free an element.
    Integer FreeElement(Integer argument) override {
        log_->freed.push_back({id_, argument});
        delete this;
        return 7;
    }
    int CompareElement(TgrCustomSet*, const TgrSetElement* other) const override {
        return Code(static_cast<const TestElement*>(other)->key_);
    }
    int CompareKey(TgrCustomSet*, const TgrKeyValues& key, Integer limit) const override {
        // Every key lookup is expected to pass grCompareKeyLimit as the limit.
        EXPECT_EQ(limit, grCompareKeyLimit);
        return Code(key.at(0).AsInteger());
    }
    int id() const { return id_; }

private:
    // Compares k with this element's key; with key_ 5, k 3 gives grKeyBefore and k 8 gives
    // grKeyAfter.
    int Code(int k) const { return k < key_ ? grKeyBefore : (k == key_ ? grKeyEqual : grKeyAfter); }
    int key_;
    int id_;
    Log* log_;
};

}  // namespace

// Without rotations seven ascending inserts would form a chain of height 7; balancing must give
// the full tree of height 3 rooted at 4.
TEST(OrderedSets, AscendingInsertsGiveABalancedTree) {
    TgrIntegerSet s;
    for (Integer i = 1; i <= 7; ++i) s.Add(i);
    int height = 0;
    EXPECT_EQ(CheckedKeys(s, &height), (std::vector<Integer>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(height, 3);
    EXPECT_EQ(RootKey(s), 4);
}

TEST(OrderedSets, RandomInsertsAndRemovesKeepTheTreeBalanced) {
    // The fixed seed makes the run repeatable; keys fall in 0..299 and about one round in three
    // removes a key.
    std::mt19937 rng(12345);
    TgrIntegerSet s;
    std::set<Integer> model;
    for (int round = 0; round < 2000; ++round) {
        Integer k = static_cast<Integer>(rng() % 300);
        if (rng() % 3 == 0) {
            s.Remove(k);
            model.erase(k);
        } else {
            // Add must return the stored key for new keys and for keys already present.
            const Integer* stored = s.Add(k);
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(*stored, k);
            model.insert(k);
        }
        // Every 50th round the whole tree is checked against the std::set model.
        if (round % 50 == 0) {
            auto keys = CheckedKeys(s);
            EXPECT_EQ(keys, std::vector<Integer>(model.begin(), model.end()));
        }
    }
    // The remaining keys are removed in shuffled order, with a full check after each removal,
    // until the root is null.
    std::vector<Integer> order(model.begin(), model.end());
    std::shuffle(order.begin(), order.end(), rng);
    for (Integer k : order) {
        EXPECT_NE(s.Find(k), nullptr);
        s.Remove(k);
        EXPECT_EQ(s.Find(k), nullptr);
        CheckedKeys(s);
    }
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.Root(), nullptr);
}

// With root 2 and children 1 and 3, removing 2 must leave 3, the in-order successor, as root.
TEST(OrderedSets, RemovingTheRootPutsItsSuccessorInPlace) {
    TgrIntegerSet s;
    s.Add(2);
    s.Add(1);
    s.Add(3);
    s.Remove(2);
    EXPECT_EQ(RootKey(s), 3);
    EXPECT_EQ(CheckedKeys(s), (std::vector<Integer>{1, 3}));

    // An absent key removes nothing.
    const Integer absent = 2;
    // RemoveNode takes a pointer to the key and returns nullptr when no node matches; Remove of an
    // absent key changes nothing.
    EXPECT_EQ(s.RemoveNode(&absent), nullptr);
    s.Remove(99);
    EXPECT_EQ(s.Count(), 2);
}

TEST(OrderedSets, StringSetKeepsOneNodePerTextInOrdinalOrder) {
    TgrStringSet s;
    const std::string* a = s.Add("beta");
    const std::string* b = s.Add("beta");
    // Adding an existing text returns the node's stored string, not a new one.
    EXPECT_EQ(a, b);
    EXPECT_EQ(s.Count(), 1);
    for (const char* t : {"apple", "Zebra", "Apple", "ab", "a", "B"}) s.Add(t);
    EXPECT_EQ(s.Find("Zebra"), s.Add("Zebra"));
    // Lookups are case-sensitive.
    EXPECT_EQ(s.Find("zebra"), nullptr);

    std::unique_ptr<TgrSetList> list(s.CreateOrderedList());
    std::vector<std::string> texts;
    for (int i = 1; i <= list->Count(); ++i) texts.push_back(*static_cast<std::string*>(list->GetItem(i)));
    // The order is byte order: uppercase before lowercase, and a prefix before its longer texts
    // ("a", "ab", "apple").
    EXPECT_EQ(texts, (std::vector<std::string>{"Apple", "B", "Zebra", "a", "ab", "apple", "beta"}));
    // List indices run from 1 to Count(); indices outside that range give nullptr.
    EXPECT_EQ(list->GetItem(0), nullptr);
    EXPECT_EQ(list->GetItem(list->Count() + 1), nullptr);
}

TEST(OrderedSets, CopyHasTheSameShapeAndBalances) {
    TgrIntegerSet a;
    for (Integer k : {50, 20, 70, 10, 30, 60, 80, 25, 5}) a.Add(k);
    TgrIntegerSet b;
    b.CopyFrom(a);
    EXPECT_EQ(b.Count(), a.Count());
    EXPECT_FALSE(b.CopyInProgress());
    std::function<void(const TgrSetNode*, const TgrSetNode*)> same = [&](const TgrSetNode* x, const TgrSetNode* y) {
        ASSERT_EQ(x == nullptr, y == nullptr);
        if (!x) return;
        // The copy must own separate nodes with the same keys and balances, which Clear on the
        // source then shows.
        EXPECT_NE(x, y);
        EXPECT_EQ(static_cast<const TgrIntegerSetNode*>(x)->Key, static_cast<const TgrIntegerSetNode*>(y)->Key);
        EXPECT_EQ(x->Balance, y->Balance);
        same(x->Left, y->Left);
        same(x->Right, y->Right);
    };
    same(a.Root(), b.Root());
    a.Clear();
    EXPECT_EQ(CheckedKeys(b).size(), 9u);
}

TEST(OrderedSets, ObjectSetReplacesEqualElementsAndFreesWithTheRightArgument) {
    Log log;
    {
        TgrObjectSet s;
        // Add returns 0 when no equal element was replaced.
        EXPECT_EQ(s.Add(new TestElement(5, 1, &log)), 0);
        EXPECT_EQ(s.Add(new TestElement(3, 2, &log)), 0);
        // An equal element replaces the old one, which is freed singly.
        EXPECT_EQ(s.Add(new TestElement(5, 3, &log)), 7);
        // The replaced element (id 1) is freed with argument 0.
        EXPECT_EQ(log.freed, (std::vector<std::pair<int, Integer>>{{1, 0}}));
        EXPECT_EQ(s.Count(), 2);
        auto* found = static_cast<TestElement*>(s.FindElement({Variant(5)}));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->id(), 3);
        EXPECT_EQ(s.FindElement({Variant(4)}), nullptr);

        // RemoveKey returns 0 and frees nothing for an absent key, and returns FreeElement's 7
        // when it frees one.
        EXPECT_EQ(s.RemoveKey({Variant(4)}), 0);
        EXPECT_EQ(s.RemoveKey({Variant(3)}), 7);
        EXPECT_EQ(log.freed.back(), (std::pair<int, Integer>{2, 0}));
        // Cleared so that only the frees done by the destructor are checked.
        log.freed.clear();
    }
    // Destroying the set frees the rest as a whole tree.
    EXPECT_EQ(log.freed, (std::vector<std::pair<int, Integer>>{{3, 1}}));
}

TEST(OrderedSets, NodeStackGrowsInStepsOfTen) {
    TgrNodeStack st;
    // Pop on an empty stack gives an entry with a null Node.
    EXPECT_EQ(st.Pop().Node, nullptr);
    TgrIntegerSetNode* none = nullptr;
    // Push returns the new entry count; eleven pushes take the capacity from 10 to 20.
    for (int i = 1; i <= 11; ++i) EXPECT_EQ(st.Push(none, i % 2 ? 1 : -1), i);
    EXPECT_EQ(st.Capacity(), 20);
    EXPECT_EQ(st.Peek(1).Direction, 1);
    // Peek is 1-based from the bottom; a position past the top gives Direction 0.
    EXPECT_EQ(st.Peek(12).Direction, 0);
    st.Replace(2, nullptr, 1);
    EXPECT_EQ(st.Peek(2).Direction, 1);
    // Entry 11 was pushed with direction 1 (11 is odd), and popping it leaves 10.
    EXPECT_EQ(st.Pop().Direction, 1);
    EXPECT_EQ(st.Top(), 10);
}

TEST(SortedIntegerList, FindGivesTheIndexOrTheInsertionPoint) {
    TgrSortIntList l;
    // The duplicate 20 is ignored, leaving 10, 20, 30.
    for (Integer v : {30, 10, 20, 20}) l.AddValue(v);
    ASSERT_EQ(l.Count(), 3);
    struct Case {
        Integer value, index;
        bool found;
    } cases[] = {{20, 2, true}, {25, 3, false}, {5, 1, false}, {40, 4, false}, {10, 1, true}, {30, 3, true}};
    for (const auto& c : cases) {
        // found starts as the opposite of the expected value, so the check proves that Find writes
        // it.
        bool found = !c.found;
        // Find returns the 1-based index of a hit, or the position where the value would go: 25
        // gives 3, 5 gives 1 and 40 gives 4.
        EXPECT_EQ(l.Find(c.value, found), c.index) << c.value;
        EXPECT_EQ(found, c.found) << c.value;
    }
    l.RemoveValue(20);
    // Removing an absent value is a no-op.
    l.RemoveValue(21);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.Get(2), 30);
    // Get past Count() returns 0, and Put past Count() does not grow the list.
    EXPECT_EQ(l.Get(3), 0);
    l.Put(3, 99);
    EXPECT_EQ(l.Count(), 2);
}

TEST(SortedIntegerList, CapacityGrowsAndShrinksInStepsOfOneHundred) {
    TgrSortIntList l;
    l.SetCapacity(100);
    for (Integer i = 1; i <= 100; ++i) l.Insert(i, i);
    EXPECT_EQ(l.Capacity(), 100);
    l.Insert(101, 101);
    // The 101st item raises the capacity from 100 to 201.
    EXPECT_EQ(l.Capacity(), 201);
    l.Delete(1);
    EXPECT_EQ(l.Capacity(), 100);
    EXPECT_EQ(l.Get(1), 2);
    EXPECT_EQ(l.Get(100), 101);
    while (l.Count() > 0) l.Delete(l.Count());
    // Deleting down to empty leaves the capacity at 100.
    EXPECT_EQ(l.Capacity(), 100);

    TgrSortIntList copy;
    l.Insert(0, 8);  // index 0 is taken as 1
    // Inserting at 1 puts 4 ahead of 8.
    l.Insert(1, 4);
    copy.Assign(l);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Get(1), 4);
    TgrSortIntList empty;
    copy.Assign(empty);
    EXPECT_EQ(copy.Count(), 0);
    // Assigning an empty list drops the capacity to 0.
    EXPECT_EQ(copy.Capacity(), 0);
}

TEST(IntegerLists, PlainListAndSetListOwnership) {
    TgrIntegerList il;
    il.Add(5);
    il.Add(7);
    il.Add(5);
    // Remove deletes only the first match and returns its 0-based index, leaving 7, 5; an absent
    // value gives -1.
    EXPECT_EQ(il.Remove(5), 0);
    EXPECT_EQ(il.Get(1), 5);
    EXPECT_EQ(il.Remove(9), -1);
    // Get beyond the last index throws EListError.
    EXPECT_THROW(il.Get(2), EListError);

    TgrIntegerSetList a;
    // SetCount fills the new slots with nullptr.
    a.SetCount(3);
    auto* s = new TgrIntegerSet();
    s->Add(1);
    s->Add(2);
    a.Put(1, s);
    TgrIntegerSetList b;
    b.SetCount(2);
    b.Put(0, new TgrIntegerSet());
    // Assign replaces b's sets with copies of a's: slot 0 becomes null and slot 1 holds a
    // different set with the same keys.
    b.Assign(a);
    EXPECT_EQ(b.Get(0), nullptr);
    ASSERT_NE(b.Get(1), nullptr);
    EXPECT_NE(b.Get(1), s);
    EXPECT_EQ(b.Get(1)->Count(), 2);
    // Clear empties the slots but keeps the count, and b's copy is unaffected.
    a.Clear();
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(a.Get(1), nullptr);
    EXPECT_EQ(b.Get(1)->Count(), 2);
}
