// Entry lists and ring arrays.
#include <gtest/gtest.h>

#include <vector>

#include "Framework/Util/CLoopArray.h"
#include "Framework/Util/CNewList.h"
#include "Game/Framework/GameTestEnv.h"

namespace {

// An entry that counts its deletions.
struct Counted : CListEntry {
    explicit Counted(int* deletions) : deletions(deletions) {}
    // The counter is held by pointer, so it must outlive the entry.
    ~Counted() override { ++*deletions; }
    int* deletions;
};

TEST(CNewList, StepsRoundTheRing)
{
    CNewList list;
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_EQ(list.GetNext(nullptr), nullptr);
    EXPECT_EQ(list.GetPrev(nullptr), nullptr);
    CListEntry p, q, r;
    list.AddEntry(&p, true);
    // A lone entry is its own neighbour on both sides, as the ring closes on itself.
    EXPECT_EQ(list.GetNext(&p), &p);
    EXPECT_EQ(list.GetPrev(&p), &p);
    list.AddEntry(&q, true);
    list.AddEntry(&r, true);
    EXPECT_EQ(list.GetNext(&r), &p);
    EXPECT_EQ(list.GetPrev(&p), &r);
    // Null stands for the place between last and first: the next is the first entry, the previous
    // the last.
    EXPECT_EQ(list.GetNext(nullptr), &p);
    EXPECT_EQ(list.GetPrev(nullptr), &r);
    CListEntry first;
    list.AddEntry(&first, false);
    EXPECT_EQ(list.GetFirst(), &first);
    EXPECT_EQ(list.m_count, 4);
    // These entries live on the stack, so they are unlinked with 0 and not destroyed.
    list.Clear(0);
}

TEST(CNewList, EntriesMoveBetweenListsAndLeaveWhenDeleted)
{
    CNewList a, b;
    CListEntry kept;
    a.AddEntry(&kept, true);
    // Adding to b takes the entry out of a first; an entry is in one list at a time, the one
    // m_pList names.
    b.AddEntry(&kept, true);
    EXPECT_EQ(a.m_count, 0);
    EXPECT_EQ(b.m_count, 1);
    EXPECT_EQ(kept.m_pList, &b);
    a.SubEntry(&kept);   // another list's entry leaves its own list
    EXPECT_EQ(b.m_count, 0);
    EXPECT_EQ(kept.m_pList, nullptr);

    int deletions = 0;
    {
        // The entry's destructor unlinks it, so leaving the scope must empty the list without a
        // SubEntry.
        Counted scoped(&deletions);
        a.AddEntry(&scoped, true);
    }
    EXPECT_EQ(a.m_count, 0);
    EXPECT_EQ(a.GetFirst(), nullptr);
}

TEST(CNewList, ClearUnlinksOrDestroys)
{
    int deletions = 0;
    CNewList list;
    auto* x = new Counted(&deletions);
    auto* y = new Counted(&deletions);
    list.AddEntry(x, true);
    list.AddEntry(y, true);
    // Clear(0) only unlinks, which is why x and y can be used again in the next list.
    list.Clear(0);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(x->m_pList, nullptr);
    {
        CNewList owner;
        owner.AddEntry(x, true);
        owner.AddEntry(y, true);
        // Destroy deletes x at once and takes it off the list; y is left for the owner's
        // destructor, which makes two deletions.
        x->Destroy();
        EXPECT_EQ(owner.m_count, 1);
    }
    EXPECT_EQ(deletions, 2) << "the list's end destroys what it still holds";
}

using LoopArray = KernelTest;

// Index 0 is the newest element, so the values come back newest first.
std::vector<int> Youngest(CLoopArray& ring)
{
    std::vector<int> values;
    for (int i = 0; i < ring.m_count; i++)
        values.push_back(*static_cast<int*>(ring.GetYoungest(i)));
    return values;
}

TEST_F(LoopArray, NewElementsPushOutTheOldest)
{
    // The name is built printf-style from the format and the arguments after it.
    CLoopArray ring(sizeof(int), 3, "trail %d of %s", 7, "the hero");
    EXPECT_STREQ(ring.m_name, "trail 7 of the hero");
    for (int value = 1; value <= 4; value++)
        *static_cast<int*>(ring.GetNew(1)) = value;
    EXPECT_EQ(ring.m_count, 3);
    EXPECT_EQ(Youngest(ring), (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(*static_cast<int*>(ring.GetOldest(0)), 2);
    EXPECT_EQ(ring.GetYoungest(3), nullptr);
    EXPECT_EQ(ring.GetOldest(-1), nullptr);
}

TEST_F(LoopArray, SeveralNewElementsAtOnce)
{
    CLoopArray ring(sizeof(int), 5, nullptr);
    for (int value = 1; value <= 3; value++)
        *static_cast<int*>(ring.GetNew(1)) = value;
    // A request for more than one element makes them but returns null. Here 3 held and 4 new
    // exceed the capacity of 5, so the values 1 and 2 are dropped and 3 stays as the oldest.
    EXPECT_EQ(ring.GetNew(4), nullptr) << "reached through GetYoungest";
    EXPECT_EQ(ring.m_count, 5);
    for (int i = 0; i < 4; i++)
        *static_cast<int*>(ring.GetYoungest(i)) = 10 + i;
    EXPECT_EQ(Youngest(ring), (std::vector<int>{10, 11, 12, 13, 3}));

    CLoopArray three(sizeof(int), 3, nullptr);
    three.GetNew(1);
    three.GetNew(1);
    // Asking for the whole capacity leaves neither earlier element. The slots then fill from the
    // top down, which puts the oldest in slot 2 and the youngest in slot 0.
    three.GetNew(3);
    EXPECT_EQ(three.m_count, 3);
    EXPECT_EQ(three.m_youngest, 0);
    EXPECT_EQ(three.m_oldest, 2);
}

TEST_F(LoopArray, DiscardingAndBadRequests)
{
    CLoopArray ring(sizeof(int), 4, nullptr);
    ring.GetNew(1);
    ring.GetNew(1);
    // Zero and negative counts discard nothing, while a count above the two held simply empties
    // the ring.
    ring.DiscardOldest(0);
    ring.DiscardOldest(-3);
    EXPECT_EQ(ring.m_count, 2);
    ring.DiscardOldest(5);
    EXPECT_EQ(ring.m_count, 0);
    EXPECT_EQ(ring.GetYoungest(0), nullptr);
    *static_cast<int*>(ring.GetNew(1)) = 9;
    EXPECT_EQ(ring.m_youngest, 3) << "an empty ring restarts at the top";
    // Requests for none or for more than the capacity are refused outright, and the element
    // already held survives them.
    EXPECT_EQ(ring.GetNew(0), nullptr);
    EXPECT_EQ(ring.GetNew(5), nullptr);
    EXPECT_EQ(ring.m_count, 1);
}

TEST_F(LoopArray, SizesThatCannotBeHadGiveAnEmptyRing)
{
    // The cases are a zero or negative capacity, a zero element size, two products beyond 32 bits
    // (200 x 40000000 = 8000000000) and one that fits, 100000000 bytes, for which this fixture
    // still yields no block.
    const struct {
        unsigned char elementSize;
        int capacity;
    } cases[] = {{4, 0}, {4, -2}, {0, 8}, {255, 0x7FFFFFFF}, {200, 40000000}, {100, 1000000}};
    for (const auto& c : cases) {
        CLoopArray ring(c.elementSize, c.capacity, "%s", "a name longer than the thirty-one characters kept");
        // A ring without a block reports capacity 0, so later requests are turned down like any
        // that exceed the capacity. The name is kept all the same.
        EXPECT_EQ(ring.m_capacity, 0);
        EXPECT_EQ(ring.m_pBlock, nullptr);
        EXPECT_EQ(ring.GetNew(1), nullptr);
        EXPECT_EQ(ring.GetOldest(0), nullptr);
        EXPECT_STREQ(ring.m_name, "a name longer than the thirty-o");
    }
}

}   // namespace
