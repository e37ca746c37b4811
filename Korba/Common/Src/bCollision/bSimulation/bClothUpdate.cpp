// Cloth per step and before drawing: the triangle list, the normals, the air
// and the contacts on the list handed to the grid.
#include "bCollision/bCollide.h"
#include "bCollision/bCollideTriangle.h"
#include "bCollision/bSimulation/bCloth.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bDisplay/bPatch.h"
#include "bDisplay/bPrimitive.h"

namespace {

// A contact flag the corner responses must not see.
constexpr uint32_t BCLOTH_CONTACTCLEAR = 0x40;

// Only BCLOTH_AIRNONORMAL without BCLOTH_AIRFULL switches the air off. With neither flag there is
// drag along the normal, with FULL alone also tangential drag and pressure, and with both flags
// pressure only.
bool bClothHasAir(uint32_t flags) { return !((flags & BCLOTH_AIRNONORMAL) && !(flags & BCLOTH_AIRFULL)); }

// The surface normal at the grid body of the row and column from its row
// and column neighbours, its sign alike all over the grid; false (normal
// untouched) when the neighbours give no direction.
bool bClothBodyNormal(const _TBCloth* cloth, int r, int c, float* normal)
{
    // The grid has rows + 1 by columns + 1 bodies, stored row by row. Both counts must be at least
    // 1, since row 0 and column 0 take their neighbour from the far side and would otherwise read
    // past the grid.
    const int C = cloth->columns;
    const float* p = cloth->bodies[r * (C + 1) + c]->position;
    const float* rowNeighbour = cloth->bodies[(r > 0 ? r - 1 : r + 1) * (C + 1) + c]->position;
    const float* columnNeighbour = cloth->bodies[r * (C + 1) + (c > 0 ? c - 1 : c + 1)]->position;
    TBVector e1, e2, m;
    bmVectorSub(e1, p, rowNeighbour);
    bmVectorSub(e2, p, columnNeighbour);
    bmVectorCross(m, e2, e1);
    const float length = bmSqrtApprox(bmVectorSquaredLen(m));
    if (length == 0.0f)
        return false;
    // Taking the neighbour from the far side reverses an edge and so the cross product. At r = 0,
    // c = 2 one edge is reversed and the minus sign undoes it; at r = 0, c = 0 both are, and the
    // two reversals cancel.
    const float scale = ((r > 0) != (c > 0)) ? -1.0f / length : 1.0f / length;
    for (int i = 0; i < 3; i++)
        normal[i] = m[i] * scale;
    return true;
}

int bClothGridBodies(const _TBCloth* cloth) { return (cloth->rows + 1) * (cloth->columns + 1); }

}   // namespace

void bClothUpdateTriList(_TBCloth* cloth)
{
    const int C = cloth->columns;
    _TBCollisionTriangle* triangle = cloth->triangleList.triangles;
    // The triangles of a row are the overlapping triples of its run: 2C triangles read 2C + 2
    // entries, and the stride of 2C + 3 skips one more. With C = 4, row 1 starts at entry 11 and
    // its eight triangles read entries 11 to 20.
    for (int q = 0; q < cloth->rows; q++) {
        // Each row's run starts past the first of the repeated turn entries.
        const int32_t* run = cloth->stripIndices + q * (2 * C + 3);
        for (int t = 0; t < 2 * C; t++, triangle++) {
            for (int k = 0; k < 3; k++)
                bmVectorCopy(triangle->vertex[k], cloth->bodies[run[t + k]]->nextPosition);
            bcCalculateTriangleNormal(triangle);
        }
    }
    // Has to come after the loop, because the bounds cover the vertices just written. bClothUpdate
    // then places the list's body at the resulting centre.
    bcTriangleListSetBounds(&cloth->triangleList);
}

void bClothUpdate(_TBSimulationSystem* system)
{
    auto* cloth = static_cast<_TBCloth*>(system);
    if (_TBBody* body = cloth->triangleListBody) {
        bClothUpdateTriList(cloth);
        bcBodyEnable(body, 0);
        bBodyStop(body);
        bBodySetPosition(body, cloth->triangleList.centre, BBODYPOSREF_ROTATION, 0);
        if (body->simulation)
            bSimUpdateBodyContacts(body->simulation, body);
        // Takes the centre of mass from the list's fresh centre but leaves the centre of rotation
        // alone, so the next line copies it across to keep the two equal.
        bCollisionGeometryUpdateRadius(&cloth->triangleListGeometry);
        bmVectorCopy(cloth->triangleListGeometry.centreOfRotation, cloth->triangleListGeometry.centreOfMass);
    }
    if (!cloth->normals)
        return;
    const int C = cloth->columns;
    // The result is ignored on purpose: where the neighbours give no direction, the body keeps its
    // normal from the step before. These normals come from position, while the triangle list uses
    // nextPosition.
    for (int r = 0; r <= cloth->rows; r++)
        for (int c = 0; c <= C; c++)
            bClothBodyNormal(cloth, r, c, cloth->normals[r * (C + 1) + c]);
}

void bClothApplyAirResistance(_TBSimulationSystem* system)
{
    auto* cloth = static_cast<_TBCloth*>(system);
    const uint32_t flags = cloth->clothFlags;
    if (!bClothHasAir(flags) || !cloth->normals || !cloth->simulation)
        return;
    const int count = bClothGridBodies(cloth);
    float drag = 1.0f;
    // Body 0's material, paired with itself, stands for the whole cloth. The pressure below is not
    // scaled by this drag or by the viscosity.
    bGetMaterialPairProperties(cloth->simulation, cloth->bodies[0]->material, cloth->bodies[0]->material, nullptr,
                               nullptr, nullptr, &drag, nullptr, nullptr);
    const float s = drag * cloth->simulation->airViscosity;
    const float k1 = cloth->normalDrag * s, k2 = cloth->tangentialDrag * s, k3 = cloth->pressure;
    const bool full = flags & BCLOTH_AIRFULL, pressureOnly = full && (flags & BCLOTH_AIRNONORMAL);
    float sum = 0.0f;
    for (int i = 0; i < count; i++) {
        _TBBody* body = cloth->bodies[i];
        const float* n = cloth->normals[i];
        const float vn = bmVectorDot(n, body->velocity);
        // Summed even when only pressure acts, since the second loop needs the mean. The sum means
        // something only because bClothBodyNormal gives all normals the same side; mixed signs
        // would cancel.
        sum += vn;
        if (pressureOnly)
            continue;
        TBVector force;
        // The force opposes motion along the normal. With n = (0, 1, 0), velocity (3, 2, 0) and k1
        // = 0.5, vn is 2 and the force (0, -1, 0); the full model also brakes the tangential rest,
        // (3, 0, 0), by k2.
        bmVectorCMul(force, n, -k1 * vn);
        if (full) {
            TBVector tangential;
            bmVectorCMulAdd(tangential, n, -vn, body->velocity);
            bmVectorCMulAdd(force, tangential, -k2);
        }
        force[3] = 1.0f;
        bcBodyApplyForce(body, force, nullptr, 255, 255, 255, 127);
    }
    if (!full)
        return;
    // Every body gets the same push along its own normal, against the mean normal speed: a mean of
    // 0.5 with pressure 2 gives -1. This needs the complete sum, hence a second loop.
    const float push = -k3 * (sum / float(count));
    for (int i = 0; i < count; i++) {
        TBVector force;
        bmVectorCMul(force, cloth->normals[i], push);
        force[3] = 1.0f;
        bcBodyApplyForce(cloth->bodies[i], force, nullptr, 255, 255, 255, 127);
    }
}

void bcClothPreRender(_TBCloth* cloth)
{
    for (int e = 0; e < cloth->vertexCount; e++) {
        const float* p = cloth->bodies[cloth->stripIndices[e]]->position;
        for (int i = 0; i < 3; i++) {
            cloth->frontVertices[e].position[i] = p[i];
            if (cloth->backVertices)
                cloth->backVertices[e].position[i] = p[i];
        }
    }
    const int C = cloth->columns;
    // A patch has one control vertex for each grid body, in grid order, and gets positions only,
    // so the normals below are skipped.
    if (cloth->patch) {
        _TBPatchControlVertex* controls = bdLockPatch(cloth->patch, nullptr, nullptr);
        if (controls)
            for (int i = 0; i < bClothGridBodies(cloth); i++)
                for (int k = 0; k < 3; k++)
                    controls[i].position[k] = cloth->bodies[i]->position[k];
        bdUnlockPatch(cloth->patch, BPATCHFLAG_CHANGED);
        return;
    }
    for (int e = 0; e < cloth->vertexCount; e++) {
        const int index = cloth->stripIndices[e];
        TBVector n;
        // Worked out afresh from the positions, so drawing does not depend on cloth->normals,
        // which may be null. With C = 4, index 13 is row 2, column 3. A vertex without a direction
        // keeps its old normal.
        if (!bClothBodyNormal(cloth, index / (C + 1), index % (C + 1), n))
            continue;
        for (int i = 0; i < 3; i++) {
            cloth->frontVertices[e].normal[i] = n[i];
            if (cloth->backVertices)
                cloth->backVertices[e].normal[i] = -n[i];
        }
    }
}

int bClothTriListContactCallback(_TBSimulation* simulation, _TBBody* body, _TBBody*, _TBSimulationContact* contact,
                                 int count)
{
    auto* cloth = static_cast<_TBCloth*>(body->system);
    if (!cloth || cloth->kind != BSYSTEM_CLOTH || cloth->triangleListBody != body)
        return 1;
    const int C = cloth->columns;
    const int triangles = 2 * cloth->rows * C;
    _TBSimulationContact* c = contact;
    // Each contact on the list's body is answered three times, once for each grid body at the
    // corners of the triangle hit. An index outside the list is passed over.
    for (int i = 0; i < count && c; i++, c = c->next) {
        const bool first = c->body1 == body;
        const int index = c->collision.side[first ? 0 : 1].triangle;
        if (index < 0 || index >= triangles)
            continue;
        const int q = index / (2 * C);
        int t = index % (2 * C);
        // Odd rows run backwards through the strip, so t is mirrored to make t / 2 the column.
        // With C = 4, index 13 is row 1, t = 5, mirrored to 2; base is 6 and the corners are
        // bodies 6, 11 and 12.
        if (q & 1)
            t = 2 * C - 1 - t;
        const int base = q * (C + 1) + t / 2;
        int corners[3];
        // Even rows split a cell from base + 1 to base + C + 1, odd rows from base to base + C +
        // 2. This must match the strip order that bClothUpdateTriList fills the triangles in.
        if (!(q & 1))
            corners[0] = base + 1, corners[1] = base + C + 1, corners[2] = (t & 1) ? base + C + 2 : base;
        else if (t & 1)
            corners[0] = base + 1, corners[1] = base, corners[2] = base + C + 2;
        else
            corners[0] = base, corners[1] = base + C + 1, corners[2] = base + C + 2;
        for (int corner : corners) {
            (first ? c->body1 : c->body2) = cloth->bodies[corner];
            // Cleared again for each corner, so that nothing one response does to the bit reaches
            // the next.
            c->flags &= ~BCLOTH_CONTACTCLEAR;
            if (simulation->penetrationResponseCallback)
                simulation->penetrationResponseCallback(simulation, c, simulation->currentSubStepLength);
        }
        (first ? c->body1 : c->body2) = body;
    }
    // Done after the walk, which still follows the next pointers, and once the contacts name the
    // list's body again.
    bSimRemoveSimultaneousContacts(simulation, contact, true);
    return 1;
}
