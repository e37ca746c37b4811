// The coarse pair search over one ring: reach boxes, the grid's cells and
// the pairs they hold, then the pairs filed by their earlier node in ring
// order.
#include "bCollision/bCollisionSpaceGrid.h"

#include <algorithm>
#include <cmath>

int bCollSpaceGridRing = 64;

namespace {

// A reach box is grown by this fraction of its largest coordinate or radius,
// and by a tiny absolute amount, so that rounding in the bounds tests (and
// squares that underflow there) can never pass a pair whose boxes miss.
constexpr float kHair = 1e-5f;
constexpr float kTinyHair = 1e-18f;
// A box across more than this many cells on an axis is tried against every
// other box instead of going into the grid.
constexpr int64_t kMostCells = 3;
// Cell numbers are held within this bound; far cells merge at the edge,
// which costs tests, not pairs.
constexpr float kCellLimit = 1073741824.0f;

struct TBReach {
    float low[3], high[3];
};

// Whether no reach box can stand for the node.
bool bUnboxed(const _TBCollisionNode* node) { return node->plane || (node->flags & BCOLLNODE_NOBOUNDSTEST); }

// The node's reach box: the box of its sphere at the end of the step and of
// its swept sphere (centre position + motion / 2, radius + motion length /
// 2), whether or not a bounds test sweeps it; false when its radii are
// negative or its bounds not finite numbers.
bool bReachBox(const _TBCollisionNode* node, TBReach* reach)
{
    const float radius = node->radius;
    const float swept = node->radius + node->motionLength * 0.5f;
    if (!(radius >= 0.0f) || !(swept >= 0.0f) || !std::isfinite(radius) || !std::isfinite(swept))
        return false;
    float largest = std::max(radius, swept);
    for (int a = 0; a < 3; ++a) {
        const float end = node->endPosition[a];
        const float middle = node->position[a] + node->motion[a] * 0.5f;
        if (std::isnan(end) || std::isnan(middle))
            return false;
        reach->low[a] = std::min(end - radius, middle - swept);
        reach->high[a] = std::max(end + radius, middle + swept);
        largest = std::max(largest, std::max(std::fabs(end), std::fabs(middle)));
    }
    const float hair = largest * kHair + kTinyHair;
    for (int a = 0; a < 3; ++a) {
        reach->low[a] -= hair;
        reach->high[a] += hair;
        if (!std::isfinite(reach->low[a]) || !std::isfinite(reach->high[a]))
            return false;
    }
    return true;
}

bool bOverlap(const TBReach& a, const TBReach& b)
{
    for (int k = 0; k < 3; ++k)
        if (a.high[k] < b.low[k] || b.high[k] < a.low[k])
            return false;
    return true;
}

// A pair of places in the ring, the earlier first.
struct TBPlaces {
    int32_t earlier, later;
};

TBPlaces bPlaces(int32_t i, int32_t j) { return i < j ? TBPlaces{i, j} : TBPlaces{j, i}; }

// The cell of a coordinate on one axis; it never decreases as the
// coordinate grows, so the cells of a point inside a box lie within the
// box's cells.
int32_t bCellOf(float scale, float x)
{
    const float at = std::min(kCellLimit, std::max(-kCellLimit, x * scale));
    const int32_t cell = int32_t(at);   // towards zero, then down
    return float(cell) > at ? cell - 1 : cell;
}

// One cell a box lies across, with the slices of the cell it covers: each
// axis of a cell is cut into 16 slices, one bit each, x in bits 0 to 15, y
// in 16 to 31 and z in 32 to 47. Two boxes that share no slice on some axis
// of a cell do not meet in it. Bits 48, 49 and 50 are set when the box
// starts in this cell along x, y and z.
struct TBCellEntry {
    int32_t cell[3];
    int32_t box;
    uint64_t slices;
};

constexpr int kStartBits = 48;

// The slices of the cell numbered `cell` on one axis that the span from low
// to high covers. A slice never decreases as a coordinate grows, so a point
// inside two boxes lies in a slice of both.
uint64_t bSlices(float scale, int32_t cell, float low, float high)
{
    const auto slice = [scale, cell](float at) {
        const float sixteenths = (at * scale - float(cell)) * 16.0f;
        return sixteenths < 0.0f ? 0 : sixteenths >= 15.0f ? 15 : int(sixteenths);
    };
    return (uint64_t(2) << slice(high)) - (uint64_t(1) << slice(low));
}

bool bShareSlices(uint64_t a, uint64_t b)
{
    const uint64_t both = a & b;
    return (both & 0xFFFF) && (both & 0xFFFF0000) && (both & 0xFFFF00000000);
}

// Whether this cell holds the low corner of two boxes' overlap: on each
// axis one of them starts here (the corner's cell is the later of their
// first cells, as a cell never decreases with the coordinate).
bool bOwnsCorner(uint64_t a, uint64_t b) { return ((a | b) >> kStartBits) == 7; }

bool bSameCell(const int32_t* a, const int32_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

uint64_t bCellHash(const int32_t* cell)
{
    uint64_t hash = uint64_t(uint32_t(cell[0])) * 0x9E3779B97F4A7C15ull;
    hash = (hash ^ uint32_t(cell[1])) * 0xC2B2AE3D27D4EB4Full;
    hash = (hash ^ uint32_t(cell[2])) * 0x165667B19E3779F9ull;
    return hash ^ (hash >> 29);
}

// The search's working arrays, kept from one search to the next so that a
// simulation step does not go back to the allocator for them.
struct TBGridScratch {
    std::vector<TBReach> boxes;
    std::vector<int32_t> boxed, unboxed, large;
    std::vector<float> extents;
    std::vector<TBCellEntry> entries, sorted;
    std::vector<uint32_t> buckets, start, cursor;
    std::vector<int32_t> filled;
    std::vector<TBPlaces> pairs, byLater;
};

// Cells per unit: a cell is one and a half times the median of the boxes'
// largest extents, which keeps both the cells a box lies across and the
// boxes that share a cell few.
float bCellScale(TBGridScratch& s)
{
    s.extents.resize(s.boxes.size());
    for (size_t i = 0; i < s.boxes.size(); ++i) {
        const TBReach& box = s.boxes[i];
        s.extents[i] = std::max({box.high[0] - box.low[0], box.high[1] - box.low[1], box.high[2] - box.low[2]});
    }
    const auto middle = s.extents.begin() + long(s.extents.size() / 2);
    std::nth_element(s.extents.begin(), middle, s.extents.end());
    const float size = 1.5f * *middle;
    return size > 0.0f && std::isfinite(size) ? 1.0f / size : 1.0f;
}

// Puts each box into the cells it lies across, or among the large boxes
// when it lies across too many.
void bFillCells(TBGridScratch& s, float scale)
{
    s.entries.clear();
    s.large.clear();
    for (int32_t b = 0; b < int32_t(s.boxes.size()); ++b) {
        int32_t low[3], high[3];
        bool fits = true;
        for (int k = 0; k < 3; ++k) {
            low[k] = bCellOf(scale, s.boxes[size_t(b)].low[k]);
            high[k] = bCellOf(scale, s.boxes[size_t(b)].high[k]);
            fits = fits && int64_t(high[k]) - low[k] < kMostCells;
        }
        if (!fits) {
            s.large.push_back(b);
            continue;
        }
        // Each cell's slices along each axis, in place for the entries.
        const TBReach& box = s.boxes[size_t(b)];
        uint64_t slices[3][kMostCells];
        for (int k = 0; k < 3; ++k)
            for (int32_t c = low[k]; c <= high[k]; ++c)
                slices[k][c - low[k]] =
                    bSlices(scale, c, box.low[k], box.high[k]) << (16 * k) | uint64_t(c == low[k]) << (kStartBits + k);
        for (int32_t x = low[0]; x <= high[0]; ++x)
            for (int32_t y = low[1]; y <= high[1]; ++y)
                for (int32_t z = low[2]; z <= high[2]; ++z)
                    s.entries.push_back(
                        {{x, y, z}, b, slices[0][x - low[0]] | slices[1][y - low[1]] | slices[2][z - low[2]]});
    }
}

// Sorts the entries into buckets by their cells' hash: bucket k holds
// sorted[start[k]] up to sorted[start[k + 1]].
void bSortIntoBuckets(TBGridScratch& s)
{
    size_t bucketCount = 1;
    while (bucketCount < s.entries.size())
        bucketCount *= 2;
    s.start.assign(bucketCount + 1, 0);
    s.buckets.resize(s.entries.size());
    for (size_t e = 0; e < s.entries.size(); ++e) {
        s.buckets[e] = uint32_t(bCellHash(s.entries[e].cell) & (bucketCount - 1));
        ++s.start[s.buckets[e] + 1];
    }
    for (size_t k = 0; k < bucketCount; ++k)
        s.start[k + 1] += s.start[k];
    s.cursor.assign(s.start.begin(), s.start.end() - 1);
    s.sorted.resize(s.entries.size());
    for (size_t e = 0; e < s.entries.size(); ++e)
        s.sorted[s.cursor[s.buckets[e]]++] = s.entries[e];
}

// The pairs of boxes that overlap. Boxes across a few cells go into each of
// them; two boxes are paired in the one cell that holds the low corner of
// their overlap. Larger boxes are tried against all.
void bGridPairs(TBGridScratch& s)
{
    if (s.boxes.size() < 2)
        return;
    const float scale = bCellScale(s);
    bFillCells(s, scale);
    bSortIntoBuckets(s);
    const std::vector<TBReach>& boxes = s.boxes;
    for (size_t k = 0; k + 1 < s.start.size(); ++k) {
        const uint32_t end = s.start[k + 1];
        for (uint32_t e = s.start[k]; e + 1 < end; ++e) {
            const TBCellEntry& a = s.sorted[e];
            for (uint32_t f = e + 1; f < end; ++f) {
                const TBCellEntry& b = s.sorted[f];
                if (bShareSlices(a.slices, b.slices) && bOwnsCorner(a.slices, b.slices) && bSameCell(a.cell, b.cell) &&
                    bOverlap(boxes[size_t(a.box)], boxes[size_t(b.box)]))
                    s.pairs.push_back(bPlaces(s.boxed[size_t(a.box)], s.boxed[size_t(b.box)]));
            }
        }
    }
    for (size_t l = 0; l < s.large.size(); ++l)
        for (int32_t b = 0; b < int32_t(boxes.size()); ++b) {
            const bool seen = b == s.large[l] || std::binary_search(s.large.begin(), s.large.begin() + long(l), b);
            if (!seen && bOverlap(boxes[size_t(s.large[l])], boxes[size_t(b)]))
                s.pairs.push_back(bPlaces(s.boxed[size_t(s.large[l])], s.boxed[size_t(b)]));
        }
}

// Files the pairs by their earlier node, each node's later ones in ring
// order: counted out by the later node, then, keeping that order, by the
// earlier one.
void bFile(TBGridScratch& s, int32_t count, TBCollSpaceCandidates* candidates)
{
    const auto countOut = [count](std::vector<int32_t>& start, const std::vector<TBPlaces>& pairs, auto key) {
        start.assign(size_t(count) + 1, 0);
        for (const TBPlaces& pair : pairs)
            ++start[size_t(key(pair)) + 1];
        for (int32_t i = 0; i < count; ++i)
            start[size_t(i) + 1] += start[size_t(i)];
    };
    // By the later node, into byLater.
    countOut(s.filled, s.pairs, [](const TBPlaces& pair) { return pair.later; });
    s.byLater.resize(s.pairs.size());
    for (const TBPlaces& pair : s.pairs)
        s.byLater[size_t(s.filled[size_t(pair.later)]++)] = pair;
    // Then by the earlier node.
    std::vector<int32_t>& start = candidates->first;
    countOut(start, s.byLater, [](const TBPlaces& pair) { return pair.earlier; });
    s.filled.assign(start.begin(), start.end() - 1);
    candidates->later.resize(s.pairs.size());
    for (const TBPlaces& pair : s.byLater)
        candidates->later[size_t(s.filled[size_t(pair.earlier)]++)] = pair.later;
}

thread_local TBGridScratch tScratch;

}   // namespace

void bCollSpaceFindCandidates(_TBCollisionNode* first, _TBCollisionNode* end, TBCollSpaceCandidates* candidates)
{
    TBGridScratch& s = tScratch;
    std::vector<_TBCollisionNode*>& nodes = candidates->nodes;
    nodes.clear();
    for (_TBCollisionNode* node = first; node != end; node = node->next)
        nodes.push_back(node);
    const int32_t count = int32_t(nodes.size());

    s.boxes.clear();
    s.boxed.clear();
    s.unboxed.clear();
    for (int32_t i = 0; i < count; ++i) {
        TBReach box;
        if (!bUnboxed(nodes[size_t(i)]) && bReachBox(nodes[size_t(i)], &box)) {
            s.boxes.push_back(box);
            s.boxed.push_back(i);
        } else {
            s.unboxed.push_back(i);
        }
    }
    s.pairs.clear();
    bGridPairs(s);
    for (size_t w = 0; w < s.unboxed.size(); ++w) {
        for (int32_t j : s.boxed)
            s.pairs.push_back(bPlaces(s.unboxed[w], j));
        for (size_t o = w + 1; o < s.unboxed.size(); ++o)
            s.pairs.push_back(bPlaces(s.unboxed[w], s.unboxed[o]));
    }
    bFile(s, count, candidates);
}
