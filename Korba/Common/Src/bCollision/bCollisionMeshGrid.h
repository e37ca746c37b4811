// The cell walk shared by the grid walk and the grid's triangle collection.
#pragma once
#include <cmath>
#include <cstdint>

#include "bCollision/bCollisionInternal.h"
#include "bCollision/bCollisionMesh.h"

// A floored cell coordinate clamped to [0, limit] before it becomes an
// integer: NaN and huge values cannot reach a cell outside the grid.
inline int bClampCell(float floored, int32_t limit)
{
    const int32_t top = limit > 0 ? limit : 0;
    if (!(floored > 0.0f))
        return 0;
    if (floored >= float(top))
        return top;
    return int(int64_t(floored));
}

// Calls visit(cell, cell minimum, cell maximum) for every cell that the box
// touches, x outermost, until it returns true; then returns true. A first cell
// past the grid is its last one, whose box reaches the bounds maximum.
template <typename Visit>
bool bWalkCells(const _TBCollisionMesh* mesh, const float* boxMin, const float* boxMax, Visit visit)
{
    if (!mesh->cellArray)
        return false;
    int first[3], end[3];
    for (int a = 0; a < 3; ++a) {
        const float size = mesh->cellSize[a], origin = mesh->boundsMin[a];
        if (size == 0.0f) {
            first[a] = 0;
            end[a] = bClampCell(1.0f, mesh->cells[a]);
        } else {
            first[a] = bClampCell(floorf((boxMin[a] - origin) / size), mesh->cells[a] - 1);
            end[a] = bClampCell(floorf((boxMax[a] - origin) / size) + 1.0f, mesh->cells[a]);
        }
    }
    // The last cell along an axis ends at the bounds maximum.
    const auto span = [&](int axis, int index, float* low, float* high) {
        const float size = mesh->cellSize[axis], origin = mesh->boundsMin[axis];
        *low = origin + float(index) * size;
        *high = index == mesh->cells[axis] - 1 ? mesh->boundsMax[axis] : origin + float(index + 1) * size;
    };
    TBVector cellMin = {0.0f, 0.0f, 0.0f, 1.0f}, cellMax = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = first[0]; i < end[0]; ++i) {
        span(0, i, &cellMin[0], &cellMax[0]);
        for (int j = first[1]; j < end[1]; ++j) {
            span(1, j, &cellMin[1], &cellMax[1]);
            for (int k = first[2]; k < end[2]; ++k) {
                span(2, k, &cellMin[2], &cellMax[2]);
                if (!bBoxesOverlap(boxMin, boxMax, cellMin, cellMax))
                    continue;
                const int64_t index = (int64_t(i) * mesh->cells[1] + j) * mesh->cells[2] + k;
                if (visit(mesh->cellArray[index], cellMin, cellMax))
                    return true;
            }
        }
    }
    return false;
}
