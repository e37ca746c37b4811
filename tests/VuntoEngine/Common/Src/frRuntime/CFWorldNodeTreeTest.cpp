// The world's search tree by name CRC: insertion sides, lookups of equal
// keys, and every kind of removal keeping the rest findable and ordered.
#include <algorithm>
#include <functional>

#include "frRuntime/CFMode_World.h"
#include "frWorldNodeTestEnv.h"

namespace {

class NodeTree : public WorldNodeTest {
protected:
    // A node with the key, linked into the sector and inserted into the tree.
    CFWorldNode* Keyed(uint32_t key)
    {
        CFWorldNode* node = world->ReturnParseNode(FWORLDNODETYPE_NODE, 0, "keyed", nullptr);
        sector->AttachSiblingNode(node, nullptr);
        node->fNameCRC = key;
        world->fAddNodeToTree(node);
        nodes.push_back(node);
        return node;
    }

    // Every link agrees with its other end, every key lies within the range
    // its place allows, and the tree holds `count` nodes.
    void ExpectSound(size_t count)
    {
        size_t seen = 0;
        std::function<void(CFWorldNode*, CFWorldNode*, uint64_t, uint64_t)> visit =
            [&](CFWorldNode* node, CFWorldNode* parent, uint64_t low, uint64_t high) {
                if (!node)
                    return;
                seen++;
                EXPECT_EQ(node->fTreeParent, parent);
                EXPECT_EQ(node->fTreeWorld, world);
                EXPECT_GE(node->fNameCRC, low);
                EXPECT_LE(node->fNameCRC, high);
                visit(node->fTreeLower, node, low, node->fNameCRC);
                visit(node->fTreeHigher, node, uint64_t(node->fNameCRC) + 1, high);
            };
        visit(world->fNodeTreeRoot, nullptr, 0, UINT32_MAX);
        EXPECT_EQ(seen, count);
    }

    std::vector<CFWorldNode*> nodes;
};

TEST_F(NodeTree, EqualKeysGoLowerAndTheNearerOneIsFound)
{
    CFWorldNode* first = Keyed(500);
    CFWorldNode* second = Keyed(500);
    CFWorldNode* third = Keyed(500);
    CFWorldNode* greater = Keyed(0x90000000);   // above 500 only as an unsigned number
    EXPECT_EQ(world->fNodeTreeRoot, first);
    EXPECT_EQ(first->fTreeLower, second);
    EXPECT_EQ(second->fTreeLower, third);
    EXPECT_EQ(first->fTreeHigher, greater);
    CFWorldSector* found = nullptr;
    EXPECT_EQ(world->FindNodeByCrc(500, &found, 1), first);
    EXPECT_EQ(found, sector);
    EXPECT_EQ(world->FindNodeByCrc(0x90000000, nullptr, 0), greater);
    EXPECT_EQ(world->FindNodeByCrc(499, &found, 0), nullptr);

    first->fDetachFromBSTree();
    EXPECT_EQ(world->FindNodeByCrc(500, nullptr, 1), second);
    ExpectSound(3);
}

TEST_F(NodeTree, EveryRemovalKeepsTheOthersFindableAndOrdered)
{
    // Keys in insertion order, with a repeated one: every kind of node is in
    // the tree (the root, leaves, nodes with one or two subtrees, duplicates).
    const std::vector<uint32_t> keys = {50, 20, 80, 10, 30, 70, 90, 25, 35, 30, 85, 95, 60, 5};
    for (size_t removed = 0; removed < keys.size(); removed++) {
        for (uint32_t key : keys)
            Keyed(key);
        CFWorldNode* gone = nodes[removed];
        gone->fDetachFromBSTree();
        EXPECT_EQ(gone->fTreeParent, nullptr);
        EXPECT_EQ(gone->fTreeLower, nullptr);
        EXPECT_EQ(gone->fTreeHigher, nullptr);
        EXPECT_EQ(gone->fTreeWorld, nullptr);
        ExpectSound(keys.size() - 1);
        for (CFWorldNode* node : nodes) {
            if (node == gone)
                continue;
            CFWorldNode* found = world->FindNodeByCrc(node->fNameCRC, nullptr, 1);
            ASSERT_NE(found, nullptr) << "removing " << keys[removed];
            EXPECT_EQ(found->fNameCRC, node->fNameCRC);
        }
        gone->fDetachFromBSTree();   // no longer in a tree: nothing changes
        ExpectSound(keys.size() - 1);
        sector->fFirstNode->fDeleteNodeList();
        nodes.clear();
        ASSERT_EQ(world->fNodeTreeRoot, nullptr);
    }
}

TEST_F(NodeTree, TheRootGivesWayToItsLowerThenItsHigherSubtree)
{
    CFWorldNode* root = Keyed(50);
    CFWorldNode* higher = Keyed(70);
    CFWorldNode* lower = Keyed(30);
    root->fDetachFromBSTree();
    EXPECT_EQ(world->fNodeTreeRoot, lower);
    EXPECT_EQ(lower->fTreeHigher, higher);
    ExpectSound(2);
    lower->fDetachFromBSTree();
    EXPECT_EQ(world->fNodeTreeRoot, higher);
    EXPECT_EQ(higher->fTreeParent, nullptr);
    higher->fDetachFromBSTree();
    EXPECT_EQ(world->fNodeTreeRoot, nullptr);
    EXPECT_EQ(world->FindNodeByCrc(70, nullptr, 1), nullptr);
}

TEST_F(NodeTree, ANodeLeavesTheTreeWhenDestroyedEvenOutsideItsSector)
{
    CFWorldNode* root = Keyed(50);
    CFWorldNode* inner = Keyed(20);
    Keyed(10);
    Keyed(30);
    // Out of its sector, but still in the world's tree.
    inner->Detach();
    root->Detach();
    EXPECT_EQ(world->FindNodeByCrc(20, nullptr, 1), inner);
    delete inner;
    ExpectSound(3);
    delete root;
    ExpectSound(2);
    EXPECT_EQ(world->FindNodeByCrc(50, nullptr, 1), nullptr);
    EXPECT_NE(world->FindNodeByCrc(10, nullptr, 1), nullptr);
    EXPECT_NE(world->FindNodeByCrc(30, nullptr, 1), nullptr);
}

}   // namespace
