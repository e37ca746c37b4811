// Grid meshes: cells sized to hold a few triangles each, and in each cell
// the triangles whose boxes touch it as the reader spans the cell.
#include <algorithm>
#include <cmath>

#include "cmes/cmesInternal.h"

namespace {

constexpr int CMES_MAXCELLS = 1024;   // per axis

// Cell sizes and counts per axis: an axis without extent is one cell of size
// 0; the automatic size puts a few triangles in each cell.
void cmesGridSize(const CmesPrepared& m, CmesHeader* h)
{
    float size = m.source->cellSize;
    if (size <= 0.0f && !m.triangles.empty()) {
        // The first guess is twice the mean longest side of the triangles' boxes, but no less than
        // 1/64 of the mesh's longest side. A flat 10 by 10 sheet of unit squares has 200 triangles
        // with a mean of 1, so its cells are 2 wide and number 5 x 5 x 1 = 25.
        double sum = 0;
        for (size_t t = 0; t < m.triangles.size(); ++t) {
            float lo[3], hi[3];
            cmesTriangleBox(m, t, lo, hi);
            sum += std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
        }
        size = float(2.0 * sum / double(m.triangles.size()));
        const float extent = std::max({m.max[0] - m.min[0], m.max[1] - m.min[1], m.max[2] - m.min[2]});
        size = std::max(size, extent / 64.0f);
        // Widens the cells by a quarter until there are at most four per triangle plus 64, which
        // keeps sparse meshes from getting huge, mostly empty tables. The second test ends the
        // loop when the size is zero or not a number.
        for (;;) {
            double cells = 1;
            for (int a = 0; a < 3; ++a)
                if (m.max[a] > m.min[a])
                    cells *= std::ceil((m.max[a] - m.min[a]) / size);
            if (cells <= 4.0 * double(m.triangles.size()) + 64 || !(size > 0.0f))
                break;
            size *= 1.25f;
        }
    }
    for (int a = 0; a < 3; ++a) {
        const float extent = m.max[a] - m.min[a];
        if (!(extent > 0.0f) || !(size > 0.0f)) {
            h->cells[a] = 1;
            h->cellSize[a] = 0.0f;
            continue;
        }
        // An extent of 10 with size 3 gives 4 cells, the last one cut short at the box by
        // cmesCellSpan. Past 1,024 cells the size is stretched instead, so that the cells still
        // cover the whole extent.
        const double count = std::ceil(double(extent) / double(size));
        h->cells[a] = int32_t(std::clamp(count, 1.0, double(CMES_MAXCELLS)));
        h->cellSize[a] = count > CMES_MAXCELLS ? extent / float(CMES_MAXCELLS) : size;
    }
}

// Cell i's span on an axis, as the reader computes it.
void cmesCellSpan(const CmesHeader& h, const CmesPrepared& m, int axis, int i, float* lo, float* hi)
{
    *lo = m.min[axis] + float(i) * h.cellSize[axis];
    *hi = i == h.cells[axis] - 1 ? m.max[axis] : m.min[axis] + float(i + 1) * h.cellSize[axis];
}

}   // namespace

void cmesWriteGrid(BigEndianWriter* w, uint32_t at, const CmesPrepared& m, CmesHeader* h)
{
    cmesGridSize(m, h);
    const size_t cellCount = size_t(h->cells[0]) * size_t(h->cells[1]) * size_t(h->cells[2]);
    std::vector<std::vector<uint16_t>> lists(cellCount);
    for (size_t t = 0; t < m.triangles.size(); ++t) {
        float lo[3], hi[3];
        cmesTriangleBox(m, t, lo, hi);
        std::vector<int> touched[3];
        for (int a = 0; a < 3; ++a) {
            // Starts two cells before the computed one, since rounding in the division may
            // disagree with the spans; the tests below decide with the reader's own formula.
            const int estimate = h->cellSize[a] > 0.0f ? int(std::floor((lo[a] - m.min[a]) / h->cellSize[a])) - 2 : 0;
            for (int i = std::max(estimate, 0); i < h->cells[a]; ++i) {
                float cellLo, cellHi;
                cmesCellSpan(*h, m, a, i, &cellLo, &cellHi);
                // Spans rise with i, so no later cell can touch. Both comparisons count equality
                // as touching, which puts a triangle lying on a boundary into both cells.
                if (cellLo > hi[a])
                    break;
                if (cellHi >= lo[a])
                    touched[a].push_back(i);
            }
        }
        // The last axis runs fastest: with 4 x 3 x 2 cells, cell (1, 2, 1) is number (1 * 3 + 2) *
        // 2 + 1 = 11.
        for (int i : touched[0])
            for (int j : touched[1])
                for (int k : touched[2])
                    lists[(size_t(i) * size_t(h->cells[1]) + size_t(j)) * size_t(h->cells[2]) + size_t(k)].push_back(
                        uint16_t(t));
    }
    h->structure = w->position();
    // Reserves four words for each cell ahead of the lists, to be patched as each list is placed.
    // An empty cell keeps its zeros.
    for (size_t c = 0; c < cellCount; ++c)
        for (int word = 0; word < 4; ++word)
            w->u32(0);
    for (size_t c = 0; c < cellCount; ++c) {
        if (lists[c].empty())
            continue;
        // Entries are stored relative to the cell's smallest index: triangles 700, 702 and 705
        // become base 700 and 0, 2, 5.
        const uint16_t base = *std::min_element(lists[c].begin(), lists[c].end());
        const uint32_t cell = h->structure + uint32_t(c) * 16;
        w->patchU32(cell, uint32_t(lists[c].size()));
        // Counted from the record's start, unlike `structure`, which counts from the file's. It
        // must be taken before the list is written.
        w->patchU32(cell + 4, w->position() - at);
        w->patchU32(cell + 8, base);
        for (uint16_t t : lists[c])
            w->u16(uint16_t(t - base));
        // An odd number of 16-bit entries would leave the next list off a 4-byte boundary.
        w->align(4);
    }
}
