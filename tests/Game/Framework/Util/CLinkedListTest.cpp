// The intrusive linked list: linking by both methods, moving, removing,
// deleting the members and the stable bubble sort.
#include <gtest/gtest.h>

#include <vector>

#include "Framework/Util/CLinkedList.h"
#include "Game/Framework/GameTestEnv.h"

namespace {

// A list member with the links in its base class, so a walk gives CLinkedList pointers that are
// cast back to Item. The key is what gets sorted, the tag tells equal keys apart, and the static
// count shows how many were deleted.
struct Item : CLinkedList {
    explicit Item(int k) : key(k) {}
    ~Item() override { destroyed++; }
    int key;
    int tag = 0;
    static int destroyed;
};
int Item::destroyed = 0;

// The list is a ring closed by its head, so the walk ends on coming back to it. Pass the head
// itself: it is no Item and must not be cast to one.
std::vector<int> Keys(const CLinkedList& head)
{
    std::vector<int> keys;
    for (CLinkedList* at = head.m_pNext; at != &head; at = at->m_pNext)
        keys.push_back(static_cast<Item*>(at)->key);
    return keys;
}

struct LinkedList : KernelTest {
    CLinkedList head;
    Item* Make(int key) { return new ("File", 0, BALLOC_GAME) Item(key); }
    void TearDown() override
    {
        // Deletes whatever is still linked, so only items from Make may be left in the list.
        head.DeleteAll();
        KernelTest::TearDown();
    }
};

TEST_F(LinkedList, MethodZeroAppendsAndMethodOnePrependsAtTheHead)
{
    // Before the head of a ring is the tail, so 1 and 2 are appended in order. After the head is
    // the front, which puts 0 first.
    Make(1)->Add(&head, LINK_BEFORE);
    Make(2)->Add(&head, LINK_BEFORE);
    Make(0)->Add(&head, LINK_AFTER);
    EXPECT_EQ(Keys(head), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(head.m_count, 3);
    EXPECT_EQ(head.m_pNext->Head(), &head);
    EXPECT_EQ(head.m_pNext->m_count, 0) << "members count nothing";
}

TEST_F(LinkedList, AddingMovesWithinTheListButNotToTheHeadItIsIn)
{
    Item* a = Make(1);
    Item* b = Make(2);
    Item* c = Make(3);
    for (Item* item : {a, b, c})
        item->Add(&head, LINK_BEFORE);
    // LINK_AFTER on the head would move 3 to the front, but the head's own list is where it
    // already is. Moves within a list have to name another member, as the next one does.
    c->Add(&head, LINK_AFTER);
    EXPECT_EQ(Keys(head), (std::vector<int>{1, 2, 3})) << "already in that list: nothing";
    c->Add(a, LINK_BEFORE);
    EXPECT_EQ(Keys(head), (std::vector<int>{3, 1, 2}));
    a->Add(c, LINK_AFTER);
    EXPECT_EQ(Keys(head), (std::vector<int>{3, 1, 2}));
    b->Add(c, LINK_AFTER);
    EXPECT_EQ(Keys(head), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(head.m_count, 3);
    // Into another list: out of this one first.
    CLinkedList other;
    b->Add(&other, LINK_BEFORE);
    EXPECT_EQ(Keys(head), (std::vector<int>{3, 1}));
    EXPECT_EQ(other.m_count, 1);
    // The fixture deletes only the members of its own head, so the item moved here has to be
    // deleted by hand.
    other.DeleteAll();
}

TEST_F(LinkedList, RemovingAndDeletingLeaveEverythingConsistent)
{
    // The count is static and also rises in the TearDown of other tests.
    Item::destroyed = 0;
    Item lone(9);
    lone.Remove();
    EXPECT_EQ(lone.Head(), &lone) << "an unlinked object stays as it is";
    head.DeleteAll();
    EXPECT_EQ(Item::destroyed, 0) << "an empty head";
    Item* a = Make(1);
    a->Add(&head, LINK_BEFORE);
    Make(2)->Add(&head, LINK_BEFORE);
    a->Remove();
    EXPECT_EQ(Keys(head), (std::vector<int>{2}));
    EXPECT_EQ(head.m_count, 1);
    // A removed item points to itself again. It is no longer reached by DeleteAll, hence the
    // separate delete.
    EXPECT_EQ(a->m_pNext, a);
    delete a;
    head.DeleteAll();
    EXPECT_EQ(Item::destroyed, 2);
    EXPECT_EQ(head.m_count, 0);
    EXPECT_EQ(head.m_pNext, &head);
}

// Positive when a has the larger key. Sort puts such a member first, so this plain difference
// gives descending order.
int ByKey(const CLinkedList* a, const CLinkedList* b)
{
    return static_cast<const Item*>(a)->key - static_cast<const Item*>(b)->key;
}

TEST_F(LinkedList, SortingEndsInDescendingKeysKeepingEqualMembersInOrder)
{
    head.Sort(ByKey);
    Make(5)->Add(&head, LINK_BEFORE);
    head.Sort(ByKey);
    EXPECT_EQ(Keys(head), (std::vector<int>{5}));
    int tag = 0;
    // With the 5 already there under tag 0, the keys 3, 7, 1, 5, 9, 3 get tags 1 to 6.
    for (int key : {3, 7, 1, 5, 9, 3}) {
        Item* item = Make(key);
        item->tag = ++tag;
        item->Add(&head, LINK_BEFORE);
    }
    // Sorted from a member, not the head.
    head.m_pPrev->Sort(ByKey);
    EXPECT_EQ(Keys(head), (std::vector<int>{9, 7, 5, 5, 3, 3, 1}));
    std::vector<int> tags;
    for (CLinkedList* at = head.m_pNext; at != &head; at = at->m_pNext)
        tags.push_back(static_cast<Item*>(at)->tag);
    // The first 5 (tag 0) before the later one (tag 4); the 3s in their order.
    EXPECT_EQ(tags, (std::vector<int>{5, 2, 0, 4, 1, 6, 3}));
    EXPECT_EQ(head.m_count, 7);
}

}   // namespace
