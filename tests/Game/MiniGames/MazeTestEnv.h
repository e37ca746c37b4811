// Mazes made in code for the maze tests: a tile grid from rows of
// characters (the designer's left half, one character a tile, mirrored into
// the right half), bound to the game's maze manager, and maze characters of
// their own classes. Legend: '#' no tile, '-' restricted floor, ' ' path,
// '.' dot, 'o' pill, 'F' fruit marker, 'T' tunnel end, 't' tunnel, 'S' hero
// start, 'H' ghost house, 'v' '^' '<' '>' one-way tiles 9 to 12, 'a' 'b' 'c'
// 'd' dash strips 13 to 16.
#pragma once
#include <string>
#include <vector>

#include "Game/Props/PickUpTestEnv.h"
#include "MiniGames/CMazeCellArray.h"
#include "MiniGames/CMazeManager.h"

// The tile type of a legend character.
int MazeTileOf(char c);

struct MazeTest : PickUpTest {
    void SetUp() override;
    void TearDown() override;

    // A grid of the rows (row 0 first) with the tile size, its engine cells
    // from firstColumn and firstRow, built as the last fix-up pass builds it,
    // and bound to the manager when asked.
    CMazeCellArray* Grid(const std::vector<std::string>& leftHalf, float size = 50.0f, bool bind = true,
                         int firstColumn = 0, int firstRow = 0);
    // A node of the class with a class of its own and a transform at the origin, kept until the end.
    template <class Node, class Class>
    Node* Character()
    {
        auto* node = new ("File", 0, BALLOC_GAME) Node;
        node->fEntityClass = NewClass<Class>();
        GiveTransform(node);
        characterNodes.push_back(node);
        return node;
    }
    static void GiveTransform(CFWorldNode* node);

    CMazeManager* maze = nullptr;
    std::vector<CMazeCellArray*> grids;
    std::vector<CFWorldNode*> characterNodes;
};
