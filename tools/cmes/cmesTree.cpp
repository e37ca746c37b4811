// Tree meshes: a node per split at the median centre along the widest axis,
// each child's box quantised to a byte per plane so that the reader's formula
// gives a box holding the child's triangles (checked with that formula).
#include <algorithm>
#include <cmath>

#include "bCollision/bCollisionMeshWalk.h"
#include "cmes/cmesInternal.h"

namespace {

// A node per split is built by recursion into one vector and then written out in index order.
// Indices are 16-bit, and 0 can never name a node, because record 0 is a blank placeholder and the
// root gets index 1. A child entry is a triangle number when its leaf flag is set and a node index
// otherwise.
struct CmesTreeNode {
    uint8_t flags = 0;
    uint8_t plane[6] = {};
    uint16_t child[2] = {};
};

struct CmesTree {
    const CmesPrepared& mesh;
    std::vector<CmesTreeNode> nodes;   // record 0 is not a node
    std::string* error;

    // The largest q whose plane, by the reader's formula, stays outside the
    // child's exact bound.
    static uint8_t quantise(float parentLo, float parentHi, float bound, bool minimum)
    {
        // Needs the parent box to hold the bound, so that q = 0, the parent's own plane, fits.
        // Example for a minimum: parent 0 to 10, bound 3 gives 76.5, floored to 76, whose plane
        // 2.98 lies below 3, while 77 would give 3.02. As a maximum the same bound gives 178, at
        // 3.02.
        const float extent = parentHi - parentLo;
        const auto plane = [&](int q) {
            return minimum ? parentLo + float(q) * extent / 255.0f : parentHi - float(q) * extent / 255.0f;
        };
        const auto fits = [&](int q) { return minimum ? plane(q) <= bound : plane(q) >= bound; };
        // A flat axis has nothing to divide, and dividing by its extent would be a division by
        // zero.
        if (!(extent > 0.0f))
            return 0;
        const float gap = minimum ? bound - parentLo : parentHi - bound;
        int q = std::clamp(int(std::floor(gap * 255.0f / extent)), 0, 255);
        // Rounding in the estimate can leave it a step off either way, so the reader's formula
        // decides: step back until the plane fits, then forward while the next one still does.
        while (q > 0 && !fits(q))
            --q;
        while (q < 255 && fits(q + 1))
            ++q;
        return uint8_t(q);
    }

    void box(const std::vector<uint16_t>& set, float* lo, float* hi) const
    {
        // The first triangle seeds the box, so an empty set would leave lo and hi unwritten.
        for (size_t i = 0; i < set.size(); ++i) {
            float tlo[3], thi[3];
            cmesTriangleBox(mesh, set[i], tlo, thi);
            for (int a = 0; a < 3; ++a) {
                lo[a] = i ? std::min(lo[a], tlo[a]) : tlo[a];
                hi[a] = i ? std::max(hi[a], thi[a]) : thi[a];
            }
        }
    }

    // A node for a set of at least two triangles inside the reader's box of
    // it; returns its index, 0 after a failure.
    uint16_t build(std::vector<uint16_t> set, const float* parentLo, const float* parentHi, int depth)
    {
        // The index must fit 16 bits. A tree over n triangles takes n - 1 nodes plus record 0, so
        // 65536 triangles just fill the range.
        if (depth >= BCOLLMESH_MAXDEPTH || nodes.size() >= CMES_INDICES) {
            *error = "the tree is too deep or too large for the reader";
            return 0;
        }
        // The slot is taken before the children are built, so a parent precedes its subtree and
        // the root lands at index 1.
        const uint16_t index = uint16_t(nodes.size());
        nodes.emplace_back();
        // Split at the median centre along the longest axis of the centres.
        float clo[3] = {}, chi[3] = {};
        std::vector<float> centres(set.size() * 3);
        for (size_t i = 0; i < set.size(); ++i) {
            float tlo[3], thi[3];
            cmesTriangleBox(mesh, set[i], tlo, thi);
            for (int a = 0; a < 3; ++a) {
                centres[i * 3 + size_t(a)] = (tlo[a] + thi[a]) * 0.5f;
                clo[a] = i ? std::min(clo[a], centres[i * 3 + size_t(a)]) : centres[i * 3 + size_t(a)];
                chi[a] = i ? std::max(chi[a], centres[i * 3 + size_t(a)]) : centres[i * 3 + size_t(a)];
            }
        }
        // The comparison is strict, so equal spreads keep the lower axis.
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (chi[a] - clo[a] > chi[axis] - clo[axis])
                axis = a;
        // These are positions in the set, not triangle numbers, because the centres are stored by
        // position.
        std::vector<size_t> order(set.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Only the division around the middle matters, so a full sort isn't needed. Splitting by
        // position leaves neither half empty even when all centres coincide, which is what ends
        // the recursion: 5 triangles give 2 and 3.
        std::nth_element(order.begin(), order.begin() + long(order.size() / 2), order.end(), [&](size_t x, size_t y) {
            return centres[x * 3 + size_t(axis)] < centres[y * 3 + size_t(axis)];
        });
        std::vector<uint16_t> halves[2];
        for (size_t i = 0; i < order.size(); ++i)
            halves[i < order.size() / 2 ? 0 : 1].push_back(set[order[i]]);

        float lo[2][3], hi[2][3];
        box(halves[0], lo[0], hi[0]);
        box(halves[1], lo[1], hi[1]);
        CmesTreeNode node;
        for (int a = 0; a < 3; ++a) {
            // Quantised against the box the reader will have decoded for this node, not the exact
            // one, so rounding doesn't build up from level to level.
            const uint8_t minA = quantise(parentLo[a], parentHi[a], lo[0][a], true);
            const uint8_t minB = quantise(parentLo[a], parentHi[a], lo[1][a], true);
            const uint8_t maxA = quantise(parentLo[a], parentHi[a], hi[0][a], false);
            const uint8_t maxB = quantise(parentLo[a], parentHi[a], hi[1][a], false);
            // There is room for one plane per axis and side, so the tighter of the two is kept and
            // a flag tells whose it is. With minA 76 and minB 10, 76 is stored and the A flag set;
            // a tie also goes to A.
            node.plane[a] = std::max(minA, minB);
            node.plane[3 + a] = std::max(maxA, maxB);
            if (minA >= minB)
                node.flags |= uint8_t(BCOLLMESHNODE_MINX_A << (2 * a));
            if (maxA >= maxB)
                node.flags |= uint8_t(BCOLLMESHNODE_MAXX_A << (2 * a));
        }
        _TBCollisionMeshNode reader{node.flags, {}, {0, 0}};
        std::copy(node.plane, node.plane + 6, reader.plane);
        // The decoded box is both checked against the exact one and handed down as the child's
        // parent box.
        for (int c = 0; c < 2; ++c) {
            TBVector boxLo, boxHi;
            const TBVector pLo = {parentLo[0], parentLo[1], parentLo[2], 1.0f};
            const TBVector pHi = {parentHi[0], parentHi[1], parentHi[2], 1.0f};
            bMeshNodeChildBox(&reader, c, pLo, pHi, boxLo, boxHi);
            for (int a = 0; a < 3; ++a)
                if (boxLo[a] > lo[c][a] || boxHi[a] < hi[c][a]) {
                    *error = "a quantised child box does not hold its triangles";
                    return 0;
                }
            if (halves[c].size() == 1) {
                node.flags |= uint8_t(c ? BCOLLMESHNODE_LEAF_B : BCOLLMESHNODE_LEAF_A);
                // Triangle 0 is a valid leaf, so zero means failure only in the branch that builds
                // a node.
                node.child[c] = halves[c][0];
            } else if (!(node.child[c] = build(halves[c], boxLo, boxHi, depth + 1))) {
                return 0;
            }
        }
        // Stored through the index, since the recursive calls may have moved the vector's storage.
        nodes[index] = node;
        return index;
    }
};

}   // namespace

bool cmesWriteTree(BigEndianWriter* w, const CmesPrepared& m, CmesHeader* h, std::string* error)
{
    // The vector starts with the zeroed record 0.
    CmesTree tree{m, std::vector<CmesTreeNode>(1), error};
    std::vector<uint16_t> all(m.triangles.size());
    for (size_t t = 0; t < all.size(); ++t)
        all[t] = uint16_t(t);
    // Runs before anything is written, so a failure leaves the output and the header as they were.
    if (!tree.build(all, m.min, m.max, 0))
        return false;
    // The offset is that of record 0. Each record takes 12 bytes, so node i lies at structure + 12
    // * i.
    h->structure = w->position();
    for (const CmesTreeNode& node : tree.nodes) {
        w->u8(node.flags);
        w->u8(0);
        for (uint8_t q : node.plane)
            w->u8(q);
        w->u16(node.child[0]);
        w->u16(node.child[1]);
    }
    return true;
}
