// The electrified record's grid and its choices: spawn points, quadrants,
// warning nodes and bolt pairs drawn apart from those in use, the jitter
// about a point, and the limits on the counts that keep the draws apart.
#include <algorithm>

#include "Props/CElectrifiedProp.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMathsScalar.h"
#include "frRuntime/CFWorldNodeTrigger.h"

namespace {

// U: 0 to 1; S: -1 to 1.
float DrawUnit() { return float(bmRand()) / 32767.0f; }
float DrawSigned() { return 2.0f * float(bmRand()) / 32767.0f - 1.0f; }

// Which coordinates of a plane-local point are the width and the height coordinate, by the plane's axis.
int WidthAxis(int axis) { return axis == FTRIGGERPLANE_ZY ? 2 : 0; }
// Together the two give coordinates 0 and 2 for XZ, 2 and 1 for ZY, and 0 and 1 for anything else,
// so width and height never land on the same one.
int HeightAxis(int axis) { return axis == FTRIGGERPLANE_XZ ? 2 : 1; }

}   // namespace

// Stops at the first plane that fails. It has to pass before the grid is built, since
// FindElectricitySpawnPoints divides by columns - 1 and rows - 1.
bool CElectrifiedProp::ValidatePlanes()
{
    for (int p = 0; p < m_numPlanes; p++) {
        const SElectrifiedPlane& plane = m_planes[p];
        const char* planeName = plane.node->fName;
        if (plane.columns < 2 || plane.rows < 2 || plane.columns * plane.rows > ELECTRIFIED_MAX_GRIDNODES) {
            bkPrintf("node %s has a %d x %d grid on the %s trigger plane, it needs 2 to %d nodes a side and at most "
                     "%d nodes, disabling\n",
                     m_pChild->fName, plane.columns, plane.rows, planeName, ELECTRIFIED_MAX_GRIDNODES,
                     ELECTRIFIED_MAX_GRIDNODES);
            Disable();
            return false;
        }
        // Adjacent pairs are refused because NodeCount would then count actor nodes instead of
        // grid points. The range test relies on the five plane patterns being numbered 0 to 4
        // without a gap.
        if (plane.pattern < ELECTRICITYPATTERN_QUADRANTS || plane.pattern > ELECTRICITYPATTERN_STRAIGHTDOWN) {
            bkPrintf("node %s has node pattern %d on the %s trigger plane, which a trigger plane cannot use, "
                     "disabling\n",
                     m_pChild->fName, plane.pattern, planeName);
            Disable();
            return false;
        }
    }
    return true;
}

// Lays the points out row by row, so node = row * columns + column; the other methods split a node
// back into row and column on that basis.
void CElectrifiedProp::FindElectricitySpawnPoints()
{
    for (int p = 0; p < m_numPlanes; p++) {
        SElectrifiedPlane& plane = m_planes[p];
        const float w = plane.node->width, h = plane.node->height;
        const int widthAxis = WidthAxis(plane.node->axis), heightAxis = HeightAxis(plane.node->axis);
        plane.spawnPoints.assign(size_t(plane.columns * plane.rows), {0.0f, 0.0f, 0.0f, 1.0f});
        for (int row = 0; row < plane.rows; row++) {
            for (int column = 0; column < plane.columns; column++) {
                float* point = plane.spawnPoints[size_t(row * plane.columns + column)].data();
                // The outer points lie on the plane's edges: a width of 6 with 4 columns gives -3,
                // -1, 1 and 3.
                point[widthAxis] = -w * 0.5f + float(column) * w / float(plane.columns - 1);
                point[heightAxis] = -h * 0.5f + float(row) * h / float(plane.rows - 1);
            }
        }
    }
}

// Runs over the nodes once per pass: pass 0 only counts, a later pass fills the lists. A middle
// row or column, which exists when the count is odd, belongs to both sides. In a 3 x 3 grid
// quadrant 0 holds nodes 0, 1, 3 and 4, and node 4 is in all four.
void CElectrifiedProp::FindQuadrants(int pass)
{
    for (int p = 0; p < m_numPlanes; p++) {
        SElectrifiedPlane& plane = m_planes[p];
        if (plane.pattern != ELECTRICITYPATTERN_QUADRANTS)
            continue;
        const float mc = float(plane.columns - 1) / 2.0f, mr = float(plane.rows - 1) / 2.0f;
        for (int node = 0; node < plane.columns * plane.rows; node++) {
            const float r = float(node / plane.columns), c = float(node % plane.columns);
            // The quadrants of the first and of the last rows the node falls in, by its column.
            auto add = [&](ETriggerPlaneQuadrants firstColumns) {
                if (c <= mc)
                    AddVecToQuadrant(p, firstColumns, node, pass);
                // Adding 1 goes from the first to the last columns, and adding 2 below goes from
                // the first to the last rows, so the numbering of ETriggerPlaneQuadrants must stay
                // as it is.
                if (c >= mc)
                    AddVecToQuadrant(p, ETriggerPlaneQuadrants(firstColumns + 1), node, pass);
            };
            if (r < mr) {
                add(TRIGGERPLANE_QUADRANT_FIRSTROWSFIRSTCOLUMNS);
            } else if (r > mr) {
                add(TRIGGERPLANE_QUADRANT_LASTROWSFIRSTCOLUMNS);
            } else {
                // The middle row: by column, first rows then last rows.
                for (int side = 0; side < 2; side++) {
                    if (side == 0 ? c <= mc : c >= mc) {
                        AddVecToQuadrant(p, ETriggerPlaneQuadrants(side), node, pass);
                        AddVecToQuadrant(p, ETriggerPlaneQuadrants(side + 2), node, pass);
                    }
                }
            }
        }
    }
}

void CElectrifiedProp::AddVecToQuadrant(int p, ETriggerPlaneQuadrants quadrant, int node, int pass)
{
    SElectrifiedPlane& plane = m_planes[p];
    if (pass == 0) {
        plane.quadrantSizes[quadrant]++;
        return;
    }
    // The counts of pass 0 let each list reserve its full size at the first entry. A second
    // filling pass would append every node again.
    if (plane.quadrants[quadrant].empty())
        plane.quadrants[quadrant].reserve(size_t(plane.quadrantSizes[quadrant]));
    plane.quadrants[quadrant].push_back(node);
}

// Draws at random until a node is free. The slot's own old node is still among the held ones, so a
// new choice differs from the last; CheckNoOfEffects keeps a node spare for this. With 9 nodes and
// 8 warnings, a single node may be free.
int CElectrifiedProp::FindNewNode(int p, int slot)
{
    SElectrifiedPlane& plane = m_planes[p];
    const int n = plane.NodeCount(m_numActorNodes);
    const int columns = plane.columns, rows = plane.rows;
    auto candidate = [&]() -> int {
        switch (plane.pattern) {
        case ELECTRICITYPATTERN_EDGETOEDGE:
        case ELECTRICITYPATTERN_STRAIGHTACROSS: {
            const bool left = bmRand() & 1;
            return (bmRand() % rows) * columns + (left ? 0 : columns - 1);
        }
        case ELECTRICITYPATTERN_TOPTOBOTTOM:
        case ELECTRICITYPATTERN_STRAIGHTDOWN: {
            const bool top = bmRand() & 1;
            return top ? bmRand() % columns : columns * (rows - 1) + bmRand() % columns;
        }
        case ELECTRICITYPATTERN_QUADRANTS:
        // An actor without nodes gives -1 here instead of a remainder by zero.
        case ELECTRICITYPATTERN_ADJACENTPAIRS: return n > 0 ? bmRand() % n : -1;
        default: return -1;
        }
    };
    const int32_t* held = plane.warningNodes;
    int32_t& chosen = plane.warningNodes[slot];
    for (int tries = 0; tries < ELECTRIFIED_MAX_REDRAWS; tries++) {
        const int node = candidate();
        if (node < 0)
            break;
        if (std::find(held, held + plane.warnings, node) == held + plane.warnings)
            return chosen = node;
    }
    return chosen = -1;
}

// The slot's own pair counts as in use too, so a redraw moves the bolt. Empty slots hold -1 and
// cannot match, as FindNewNodePair passes nodes of 0 and up. The order is ignored because quadrant
// draws can yield the same two nodes either way round.
int CElectrifiedProp::IsNodePairInUse(int p, int first, int second, int) const
{
    const SElectrifiedPlane& plane = m_planes[p];
    for (int s = 0; s < plane.bolts; s++) {
        const int32_t a = plane.boltNodes[s][0], b = plane.boltNodes[s][1];
        if ((a == first && b == second) || (a == second && b == first))
            return 1;
    }
    return 0;
}

void CElectrifiedProp::FindNewNodePair(int p, int slot)
{
    SElectrifiedPlane& plane = m_planes[p];
    const int columns = plane.columns, rows = plane.rows;
    // An entry of the quadrant's list other than `avoid`; -1 when the draws find none.
    auto fromQuadrant = [&](int quadrant, int avoid) {
        // Neighbouring quadrants share the nodes of a middle row or column, so without `avoid`
        // both ends could fall on one node.
        const std::vector<int32_t>& list = plane.quadrants[quadrant];
        for (int tries = 0; tries < ELECTRIFIED_MAX_REDRAWS && !list.empty(); tries++) {
            const int node = list[size_t(bmRand()) % list.size()];
            if (node != avoid)
                return node;
        }
        return -1;
    };
    for (int tries = 0; tries < ELECTRIFIED_MAX_REDRAWS; tries++) {
        int a = -1, b = -1;
        switch (plane.pattern) {
        case ELECTRICITYPATTERN_QUADRANTS: {
            const int q1 = bmRand() & 3;
            int q2 = bmRand() & 3;
            for (int again = 0; q2 == q1 && again < ELECTRIFIED_MAX_REDRAWS; again++)
                q2 = bmRand() & 3;
            // Leaves only the switch; a and b are still -1, so the test after it ends the search.
            if (q2 == q1)
                break;
            a = fromQuadrant(q1, -1);
            b = a < 0 ? -1 : fromQuadrant(q2, a);
            break;
        }
        case ELECTRICITYPATTERN_EDGETOEDGE:
            a = (bmRand() % rows) * columns;
            b = (bmRand() % rows) * columns + columns - 1;
            break;
        case ELECTRICITYPATTERN_STRAIGHTACROSS:
            a = (bmRand() % rows) * columns;
            // With 4 columns, row 2 joins nodes 8 and 11. There are only as many pairs as rows,
            // which is why CheckNoOfEffects allows fewer bolts than rows.
            b = a + columns - 1;
            break;
        case ELECTRICITYPATTERN_TOPTOBOTTOM:
            a = bmRand() % columns;
            b = columns * (rows - 1) + bmRand() % columns;
            break;
        case ELECTRICITYPATTERN_STRAIGHTDOWN:
            a = bmRand() % columns;
            b = a + columns * (rows - 1);
            break;
        case ELECTRICITYPATTERN_ADJACENTPAIRS:
            if (m_numActorNodes >= 2) {
                // Five nodes make the pairs (0, 1) and (2, 3); the odd last node is never a bolt's
                // end.
                a = 2 * (bmRand() % (m_numActorNodes / 2));
                b = a + 1;
            }
            break;
        default: break;
        }
        if (a < 0 || b < 0)
            break;
        if (!IsNodePairInUse(p, a, b, slot)) {
            plane.boltNodes[slot][0] = a;
            plane.boltNodes[slot][1] = b;
            return;
        }
    }
    plane.boltNodes[slot][0] = plane.boltNodes[slot][1] = -1;
}

void CElectrifiedProp::AddRandomElementToNodePos(int p, float* out, const float* base, float halfWidth,
                                                 float halfHeight, EPSEElectricityNodePatterns pattern,
                                                 int node) const
{
    const SElectrifiedPlane& plane = m_planes[p];
    const int axis = plane.node->axis;
    const int wi = WidthAxis(axis), hi = HeightAxis(axis);
    switch (pattern) {
    case ELECTRICITYPATTERN_QUADRANTS: {
        const int column = node % plane.columns, row = node / plane.columns;
        const float k = axis == FTRIGGERPLANE_XZ ? halfHeight : halfWidth;
        // The first and last columns are moved inwards only, which keeps the width coordinate
        // inside the plane; the columns between move either way.
        if (column == 0)
            out[wi] = base[wi] + DrawUnit() * halfWidth;
        else if (column == plane.columns - 1)
            out[wi] = base[wi] - DrawUnit() * halfWidth;
        else
            out[wi] = base[wi] + DrawSigned() * halfWidth;
        if (row == 0)
            out[hi] = base[hi] + DrawUnit() * k;
        else if (row == plane.rows - 1)
            out[hi] = base[hi] - DrawUnit() * k;
        else
            out[hi] = base[hi] + DrawSigned() * halfHeight;
        break;
    }
    case ELECTRICITYPATTERN_EDGETOEDGE:
    case ELECTRICITYPATTERN_STRAIGHTACROSS:
        if (axis == FTRIGGERPLANE_ZY) {
            out[2] = base[2] + DrawSigned() * halfWidth;
            out[1] = base[1];
        } else {
            // The width coordinate stays on the edge column, so the bolt still spans the plane
            // from side to side.
            out[wi] = base[wi];
            out[hi] = base[hi] + DrawSigned() * halfHeight;
        }
        break;
    case ELECTRICITYPATTERN_TOPTOBOTTOM:
    case ELECTRICITYPATTERN_STRAIGHTDOWN:
        if (axis == FTRIGGERPLANE_ZY) {
            out[2] = base[2];
            out[1] = base[1] + DrawSigned() * halfHeight;
        } else {
            out[wi] = base[wi] + DrawSigned() * halfWidth;
            out[hi] = base[hi];
        }
        break;
    default: break;
    }
}

// Where effects are allowed at all, the limits keep at least one choice spare, since a slot being
// redrawn still holds its old one. All planes are checked before disabling, so every breach is
// reported.
int CElectrifiedProp::CheckNoOfEffects()
{
    int broken = 0;
    auto check = [&](int count, int most, const char* text, const char* planeName) {
        if (count <= most)
            return;
        if (planeName)
            bkPrintf(text, m_pChild->fName, planeName, most);
        else
            bkPrintf(text, m_pChild->fName, most);
        broken = 1;
    };
    if (!m_triggerPlaneMode) {
        const int m = m_numActorNodes;
        // 10 actor nodes make 5 pairs and allow 4 bolts; with 2 nodes the only pair leaves no
        // spare, so the limit is 0.
        check(m_numDangerous, std::max(0, m / 2 - 1),
              "node %s has too many dangerous effects set for the props actor, its needs a max of %d\n", nullptr);
        check(m_numWarning, std::max(0, m - 1),
              "node %s has too many warning effects set for the props actor, its needs a max of %d\n", nullptr);
    }
    const char* const warningText =
        "node %s has too many warning effects set for the %s trigger plane, its needs a max of %d\n";
    for (int p = 0; m_triggerPlaneMode && p < m_numPlanes; p++) {
        const SElectrifiedPlane& plane = m_planes[p];
        const int n = plane.columns * plane.rows;
        const char* planeName = plane.node->fName;
        switch (plane.pattern) {
        case ELECTRICITYPATTERN_QUADRANTS:
            // All pairs but one: a 2 x 2 grid has 4 * 3 / 2 = 6 pairs and allows 5 bolts.
            check(plane.bolts, n * (n - 1) / 2 - 1,
                  "node %s has too many dangerous effects set for the %strigger plane, its needs a max of %d\n",
                  planeName);
            check(plane.warnings, n - 1, warningText, planeName);
            break;
        case ELECTRICITYPATTERN_EDGETOEDGE:
        case ELECTRICITYPATTERN_STRAIGHTACROSS:
        case ELECTRICITYPATTERN_TOPTOBOTTOM:
        case ELECTRICITYPATTERN_STRAIGHTDOWN: {
            // Relies on the pattern numbers: 1 and 2 run from column to column and are limited by
            // the rows, 3 and 4 by the columns.
            const int line = plane.pattern <= ELECTRICITYPATTERN_STRAIGHTACROSS ? plane.rows : plane.columns;
            check(plane.bolts, line - 1,
                  "node %s has too many dangerous effects set for the %s trigger plane, its needs a max of %d\n",
                  planeName);
            // Both edges together have 2 * line nodes, 8 for 4 rows, so 7 warnings fit.
            check(plane.warnings, 2 * line - 1, warningText, planeName);
            break;
        }
        default: break;
        }
    }
    if (broken)
        Disable();
    return broken;
}
