// The coarse pair search over one ring of a collision space: a grid.
//
// Each node of the ring gets a reach box: the box of every sphere a bounds
// test may give it (its sphere at the end of the step and its swept sphere),
// grown by a hair for rounding, so that two nodes whose reach boxes miss each
// other fail every bounds test between them. The boxes go into the cells of
// a grid whose cell size follows the boxes' sizes; boxes that share a cell
// and overlap are candidates, each pair found once, in the cell where their
// overlap starts. A box too large for the grid is tried against every box,
// and a node that no box stands for (a plane, a node whose pairs skip the
// bounds test, bounds that are not finite numbers or a negative radius) is a
// candidate with every other node. The result lists for each node the later
// nodes of the ring it may pair with, in ring order, so that a walk over them
// reports its pairs in the order of a walk over all later siblings.
#pragma once
#include <cstdint>
#include <vector>

#include "bCollision/bCollisionSpace.h"

// Rings of at least this many nodes are searched through the grid; shorter
// ones (most child rings) by trying every later sibling, which gives the same
// pairs in the same order.
extern int bCollSpaceGridRing;

// The candidate pairs of a ring, by the nodes' places in the ring.
struct TBCollSpaceCandidates {
    std::vector<_TBCollisionNode*> nodes;   // the ring's nodes, in order
    std::vector<int32_t> first;             // node i's candidates are later[first[i]] up to later[first[i + 1]]
    std::vector<int32_t> later;             // places of later nodes, ascending for each node
};

// Fills the candidates of the ring from `first` up to, not including, `end`
// from the nodes' bounds as they are now: every pair of the ring whose bounds
// test can pass is among them.
void bCollSpaceFindCandidates(_TBCollisionNode* first, _TBCollisionNode* end, TBCollSpaceCandidates* candidates);
