// Cloth creation: the grid bodies, their springs, the strip, the triangle
// list body and the patch.
#include <cstdint>

#include "bCollision/bCollide.h"
#include "bCollision/bSimulation/bCloth.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bDisplay/bPatch.h"
#include "bDisplay/bPrimitive.h"

namespace {

// Builds a cloth in one pass: bcClothCreate counts bodies, springs and strip entries, lays the
// extra arrays out in a single block, creates the system and then runs the steps that fill it. The
// order matters, since the strip, triangle list and springs read the grid bodies, and the colour
// needs the patch's control points. Every step finds a body by row * (columns + 1) + column.
// Failed bodies are left as null and tested for once at the end, so the steps between must cope
// with them.
constexpr float BCLOTH_NORMALDRAG = 11049.725f;
constexpr float BCLOTH_TANGENTIALDRAG = 5524.8623f;
constexpr float BCLOTH_PRESSURE = 3.0f;
constexpr int BCLOTH_PATCHSUBDIVISIONS = 8;
constexpr int BCLOTH_PATCHDEGREE = 3;
// The first grid body carries this flag.
constexpr uint32_t BCLOTH_FIRSTBODYFLAG = 0x4000000;
constexpr uint32_t BCLOTH_LISTBODYFLAGS = BBODYFLAG_MOVING | BBODYFLAG_DELETEWITHSIMULATION | BBODYFLAG_FROZEN;
constexpr int BCLOTH_ALIGN = 16;

int bClothBody(const _TBCloth* cloth, int row, int column) { return row * (cloth->columns + 1) + column; }

// The extra block's arrays, by byte offset, and its size; false when the
// counts overflow.
struct TBClothLayout {
    // SIZE_MAX marks an array the flags leave out; bAt turns it into a null pointer.
    size_t normals = SIZE_MAX, front = 0, back = SIZE_MAX, indices = 0, triangles = SIZE_MAX, size = 0;
};

bool bClothLayout(int64_t gridBodies, int64_t entries, int64_t triangles, uint32_t flags, TBClothLayout* layout)
{
    size_t at = 0;
    // The normals are left out only when the no-normal air flag is set without the full one.
    const bool normals = !((flags & BCLOTH_AIRNONORMAL) && !(flags & BCLOTH_AIRFULL));
    // Each call moves the running offset on past the array it places, and a result of SIZE_MAX
    // means the array does not fit.
    if (normals && (layout->normals = bPlaceInBlock(&at, size_t(gridBodies), sizeof(TBVector), BCLOTH_ALIGN)) ==
                       SIZE_MAX)
        return false;
    if ((layout->front = bPlaceInBlock(&at, size_t(entries), sizeof(_TBPrimVertex), BCLOTH_ALIGN)) == SIZE_MAX)
        return false;
    if (!(flags & BCLOTH_SINGLESIDED) &&
        (layout->back = bPlaceInBlock(&at, size_t(entries), sizeof(_TBPrimVertex), BCLOTH_ALIGN)) == SIZE_MAX)
        return false;
    if ((layout->indices = bPlaceInBlock(&at, size_t(entries), sizeof(int32_t), BCLOTH_ALIGN)) == SIZE_MAX)
        return false;
    if ((flags & BCLOTH_TRIANGLELIST) &&
        (layout->triangles = bPlaceInBlock(&at, size_t(triangles), sizeof(_TBCollisionTriangle), BCLOTH_ALIGN)) ==
            SIZE_MAX)
        return false;
    layout->size = at;
    // The size is passed on as an int, so a larger block has to be refused here.
    return at <= size_t(INT32_MAX);
}

template <typename T> T* bAt(void* block, size_t offset)
{
    return offset == SIZE_MAX ? nullptr : reinterpret_cast<T*>(static_cast<uint8_t*>(block) + offset);
}

void bClothDeletePatch(_TBSimulationSystem* system)
{
    auto* cloth = static_cast<_TBCloth*>(system);
    // The patch was made over the control points, so it goes before they are freed.
    if (cloth->patch)
        bdDeletePatch(cloth->patch);
    bkHeapFree(cloth->patchControls);
    cloth->patch = nullptr;
    cloth->patchControls = nullptr;
}

// One spring between two grid bodies of the rest length.
void bClothJoint(_TBCloth* cloth, int* slot, int a, int b, float length)
{
    const TBVector zero = {0.0f, 0.0f, 0.0f, 1.0f};
    const float params[3] = {0.0f, 0.0f, length};
    const EBJointType type = (cloth->clothFlags & BCLOTH_FASTSPRINGS) ? BJOINTTYPE_FASTSPRING : BJOINTTYPE_SPRING;
    // The slot moves on only while there is room, so the joint array cannot be overrun. A joint
    // that could not be made leaves null in its slot.
    if (*slot < cloth->jointCount)
        cloth->joints[(*slot)++] = bcJointCreate(nullptr, cloth->bodies[a], cloth->bodies[b], zero, zero,
                                                 BJOINTFLAG_ACTIVE, type, params, cloth->clothUserData);
}

}   // namespace

_TBCloth* bcClothCreate(_TBCloth* cloth, float width, float height, int rows, int columns, float radius, float mass,
                        int material, const float* position, const float* orientation, int flags, void* user)
{
    if (rows < 1 || columns < 1)
        return nullptr;
    // The counts are 64 bit because products such as 50000 * 50000 already overflow an int before
    // they could be tested.
    const int64_t R = rows, C = columns;
    const int64_t gridBodies = (R + 1) * (C + 1);
    const bool list = flags & BCLOTH_TRIANGLELIST;
    const int64_t bodies = gridBodies + (list ? 1 : 0);
    // R * (C + 1) springs one way and (R + 1) * C the other. A 2 by 3 cloth has 8 + 9 = 17; one
    // diagonal a quad adds 6, both add 12.
    int64_t joints = 2 * R * C + R + C;
    if (flags & BCLOTH_SHEARBOTH)
        joints += 2 * R * C;
    else if (flags & BCLOTH_SHEAR)
        joints += R * C;
    // The first row of quads takes 2C + 2 entries and each later row 2C + 3, because it repeats
    // its first corner. For 2 by 3 that is 8 + 9 = 17. bClothInitVerts must write exactly this
    // many.
    const int64_t entries = (2 * C + 3) * R - 1;
    TBClothLayout layout;
    // Keeps the byte size of the body and joint pointers within an int as well.
    if (bodies + joints > INT32_MAX / int64_t(sizeof(void*)) || !bClothLayout(gridBodies, entries, 2 * R * C,
                                                                              uint32_t(flags), &layout))
        return nullptr;
    cloth = static_cast<_TBCloth*>(bSimulationSystemCreate(cloth, BSYSTEM_CLOTH, int(sizeof(_TBCloth)),
                                                           int(layout.size), int(bodies), int(joints), 0, 0));
    if (!cloth)
        return nullptr;
    // The code below writes into the extra block and indexes the bodies by these counts, so a
    // system lacking either is given up.
    if (!cloth->kindArea || cloth->bodyCount != bodies) {
        bcSystemDelete(cloth);
        return nullptr;
    }
    cloth->rows = rows;
    cloth->columns = columns;
    cloth->clothFlags = uint32_t(flags);
    cloth->clothUserData = user;
    cloth->userData = user;
    cloth->vertexCount = int(entries);
    cloth->normals = bAt<TBVector>(cloth->kindArea, layout.normals);
    cloth->frontVertices = bAt<_TBPrimVertex>(cloth->kindArea, layout.front);
    cloth->backVertices = bAt<_TBPrimVertex>(cloth->kindArea, layout.back);
    cloth->stripIndices = bAt<int32_t>(cloth->kindArea, layout.indices);
    cloth->normalDrag = BCLOTH_NORMALDRAG;
    cloth->tangentialDrag = BCLOTH_TANGENTIALDRAG;
    cloth->pressure = BCLOTH_PRESSURE;
    cloth->patchSubdivisions = BCLOTH_PATCHSUBDIVISIONS;
    // Set before the patch exists, so a cloth deleted at the end of this function also releases
    // its patch.
    cloth->deleteCallback = bClothDeletePatch;

    // The width runs along the rows and the height along the columns: a width of 2 over 4 rows
    // puts neighbouring rows 0.5 apart.
    const float dx = width / float(rows), dy = height / float(columns);
    const float bodyMass = mass / float(gridBodies);
    bClothCreateBodies(cloth, dx, dy, radius, bodyMass, material, position, orientation);
    // Must follow the bodies, since the strip takes its positions from them.
    bClothInitVerts(cloth, int(gridBodies), orientation);
    if (list) {
        cloth->triangleList.count = int32_t(2 * R * C);
        cloth->triangleList.radius = 0.0f;
        cloth->triangleList.triangles = bAt<_TBCollisionTriangle>(cloth->kindArea, layout.triangles);
        cloth->triangleList.boxes = nullptr;
        cloth->triangleList.listFlags = 0;
        // The triangles are filled in before the geometry and body are made from them.
        bClothUpdateTriList(cloth);
        bcCollisionGeometryCreate(&cloth->triangleListGeometry, BBODYTYPE_TRIANGLELIST, &cloth->triangleList,
                                  bodyMass, user, 0);
        const uint32_t bodyFlags = BCLOTH_LISTBODYFLAGS | ((flags & BCLOTH_EXCLUSION) ? BBODYFLAG_NODEFLAG2 : 0u);
        _TBBody* body = bcBodyCreate(nullptr, &cloth->triangleListGeometry, nullptr, nullptr, nullptr, int(bodyFlags),
                                     material, user);
        cloth->triangleListBody = body;
        if (body) {
            // The list body takes the slot after the grid, 12 for a 2 by 3 cloth, so grid indices
            // are unaffected.
            cloth->bodies[gridBodies] = body;
            body->contactCallback = bClothTriListContactCallback;
            bBodySetSystem(body, cloth);
        }
    }
    const int shearA = (flags & (BCLOTH_SHEAR | BCLOTH_SHEARBOTH)) ? 1 : 0;
    const int shearB = (flags & BCLOTH_SHEARBOTH) ? 1 : 0;
    bClothCreateJoints(cloth, dx, dy, shearA, shearB);
    bClothInitPatch(cloth);
    // Comes after the patch so that its control points are coloured too. Alpha 127 is just above
    // the limit of 126, so a new cloth starts opaque.
    bcClothSetColour(cloth, 255, 255, 255, 127);
    // One missing body fails the whole cloth. Joints and the patch are not tested, so a cloth can
    // be returned without some of them.
    for (int i = 0; i < cloth->bodyCount; i++)
        if (!cloth->bodies[i]) {
            bcSystemDelete(cloth);
            return nullptr;
        }
    return cloth;
}

void bClothCreateBodies(_TBCloth* cloth, float dx, float dy, float radius, float bodyMass, int material,
                        const float* position, const float* orientation)
{
    // One sphere and one geometry, both inside the cloth's record, serve all grid bodies, so they
    // must last as long as the bodies do.
    bmVectorSet(cloth->bodyPrimitive.centre, 0.0f, 0.0f, 0.0f, 1.0f);
    cloth->bodyPrimitive.radius = radius;
    bcCollisionGeometryCreate(&cloth->bodyGeometry, BBODYTYPE_SPHERE, &cloth->bodyPrimitive, bodyMass,
                              cloth->clothUserData, 0);
    // The steps from one row and one column to the next, turned with the cloth.
    TBVector u = {dx, 0.0f, 0.0f, 1.0f}, v = {0.0f, dy, 0.0f, 1.0f};
    if (orientation) {
        TBMatrix turn;
        bmQuatToMatrix(turn, orientation);
        bmMatMultiply33Vector(turn, u);
        bmMatMultiply33Vector(turn, v);
    }
    const int R = cloth->rows, C = cloth->columns;
    TBVector start = {0.0f, 0.0f, 0.0f, 1.0f};
    if (position)
        bmVectorCopy(start, position);
    // Going back half the size along both steps centres the grid on the position. With 2 rows 0.5
    // apart the rows lie at -0.5, 0 and 0.5.
    bmVectorCMulAdd(start, u, -0.5f * float(R));
    bmVectorCMulAdd(start, v, -0.5f * float(C));
    start[3] = 1.0f;
    uint32_t flags = BBODYFLAG_MOVING | BBODYFLAG_NOROTATION;
    if (cloth->clothFlags & BCLOTH_EXCLUSION)
        flags |= BBODYFLAG_EXCLUSIONID;
    // The triangle-list body collides in place of the grid bodies.
    if (cloth->clothFlags & BCLOTH_TRIANGLELIST)
        flags |= BBODYFLAG_NOCOLLISION;
    for (int r = 0; r <= R; r++)
        for (int c = 0; c <= C; c++) {
            TBVector at;
            bmVectorCopy(at, start);
            bmVectorCMulAdd(at, u, float(r));
            bmVectorCMulAdd(at, v, float(c));
            at[3] = 1.0f;
            const uint32_t own = flags | ((r == 0 && c == 0) ? BCLOTH_FIRSTBODYFLAG : 0u);
            _TBBody* body = bcBodyCreate(nullptr, &cloth->bodyGeometry, nullptr, at, orientation, int(own), material,
                                         cloth->clothUserData);
            if (body)
                bBodySetSystem(body, cloth);
            cloth->bodies[bClothBody(cloth, r, c)] = body;
        }
}

void bClothCreateJoints(_TBCloth* cloth, float dx, float dy, int shearA, int shearB)
{
    const int R = cloth->rows, C = cloth->columns;
    const float diagonal = bmSqrt(dx * dx + dy * dy);
    int slot = 0;
    // Each quad makes the two edges that leave its first corner. The last row and last column add
    // the closing edges, so no edge shared by two quads gets two springs.
    for (int r = 0; r < R; r++)
        for (int c = 0; c < C; c++) {
            bClothJoint(cloth, &slot, bClothBody(cloth, r, c), bClothBody(cloth, r + 1, c), dx);
            bClothJoint(cloth, &slot, bClothBody(cloth, r, c), bClothBody(cloth, r, c + 1), dy);
            if (r == R - 1)
                bClothJoint(cloth, &slot, bClothBody(cloth, r + 1, c + 1), bClothBody(cloth, r + 1, c), dy);
            if (shearA)
                bClothJoint(cloth, &slot, bClothBody(cloth, r, c), bClothBody(cloth, r + 1, c + 1), diagonal);
            if (shearB)
                bClothJoint(cloth, &slot, bClothBody(cloth, r + 1, c), bClothBody(cloth, r, c + 1), diagonal);
            if (c == C - 1)
                bClothJoint(cloth, &slot, bClothBody(cloth, r + 1, c + 1), bClothBody(cloth, r, c + 1), dx);
            // With one diagonal a quad, the swap makes neighbouring quads lean opposite ways; with
            // both or none it changes nothing. It carries on across rows: with 3 columns the next
            // row starts on the other diagonal, with 4 on the same one.
            const int swap = shearA;
            shearA = shearB;
            shearB = swap;
        }
    for (int i = 0; i < cloth->jointCount; i++)
        if (cloth->joints[i])
            bJointSetSystem(cloth->joints[i], BSYSTEM_CLOTH);
}

void bClothInitVerts(_TBCloth* cloth, int bodyCount, const float* orientation)
{
    const int R = cloth->rows, C = cloth->columns;
    int32_t* strip = cloth->stripIndices;
    int k = 0;
    // Rows run alternately forwards and backwards, so each starts at the corner where the last one
    // ended. For 2 by 2 quads the strip is 0 3 1 4 2 5, then 5 5 8 4 7 3 6.
    for (int q = 0; q < R; q++) {
        if (q == 0) {
            strip[k++] = bClothBody(cloth, 0, 0);
            for (int c = 0; c < C; c++) {
                strip[k++] = bClothBody(cloth, 1, c);
                strip[k++] = bClothBody(cloth, 0, c + 1);
            }
            strip[k++] = bClothBody(cloth, 1, C);
        } else if (q & 1) {
            // The repeated corner makes triangles of no area that join the rows unseen. Two copies
            // also start the backward row at an odd place in the strip, where the winding flips,
            // so its mirrored triangles face the same way as the forward ones.
            strip[k++] = bClothBody(cloth, q, C);
            strip[k++] = bClothBody(cloth, q, C);
            for (int c = C - 1; c >= 0; c--) {
                strip[k++] = bClothBody(cloth, q + 1, c + 1);
                strip[k++] = bClothBody(cloth, q, c);
            }
            strip[k++] = bClothBody(cloth, q + 1, 0);
        } else {
            // The same join at column 0, where the backward row ended; the first real triangle
            // starts at an even place again.
            strip[k++] = bClothBody(cloth, q, 0);
            strip[k++] = bClothBody(cloth, q, 0);
            for (int c = 0; c < C; c++) {
                strip[k++] = bClothBody(cloth, q + 1, c);
                strip[k++] = bClothBody(cloth, q, c + 1);
            }
            strip[k++] = bClothBody(cloth, q + 1, C);
        }
    }
    // A flat cloth has one normal, the turned z axis, given to all grid bodies as a starting
    // value.
    TBVector n = {0.0f, 0.0f, 1.0f, 1.0f};
    if (orientation)
        bmQuatRotateVector(orientation, n);
    if (cloth->normals)
        for (int i = 0; i < bodyCount; i++)
            bmVectorCopy(cloth->normals[i], n);
    for (int e = 0; e < cloth->vertexCount; e++) {
        const int index = strip[e];
        const _TBBody* body = cloth->bodies[index];
        // Division and remainder undo the body index: with 3 columns, body 6 is row 1, column 2.
        const float r = float(index / (C + 1)), c = float(index % (C + 1));
        const float v = 1.0f - c / float(C);
        for (_TBPrimVertex* side : {cloth->frontVertices, cloth->backVertices}) {
            if (!side)
                continue;
            _TBPrimVertex& vertex = side[e];
            const float sign = side == cloth->frontVertices ? -1.0f : 1.0f;
            for (int i = 0; i < 3; i++) {
                // A body may still be null here, as bcClothCreate tests for that only at its end.
                vertex.position[i] = body ? body->position[i] : 0.0f;
                vertex.normal[i] = sign * n[i];
            }
            // The back side mirrors u, because it is seen from the other side: row 1 of 4 has 0.25
            // in front and 0.75 behind.
            vertex.u = side == cloth->frontVertices ? r / float(R) : 1.0f - r / float(R);
            vertex.v = v;
        }
    }
}

void bClothInitPatch(_TBCloth* cloth)
{
    const uint32_t flags = cloth->clothFlags;
    // The patch flag is two bits, so either patch type passes this test; with both set, Bezier is
    // chosen below.
    if (!(flags & BCLOTH_PATCH))
        return;
    const int R = cloth->rows, C = cloth->columns;
    const size_t points = size_t(R + 1) * size_t(C + 1);
    cloth->patchControls = static_cast<_TBPatchControlVertex*>(bSimAllocate(points * sizeof(_TBPatchControlVertex)));
    // The patch pointer stays null here, and bcClothDraw then draws nothing for this cloth.
    if (!cloth->patchControls)
        return;
    std::memset(cloth->patchControls, 0, points * sizeof(_TBPatchControlVertex));
    const EBPatchType type = (flags & BCLOTH_PATCHBEZIER) ? BPATCHTYPE_BEZIER : BPATCHTYPE_BSPLINE;
    // The patch sizes its memory for the global subdivisions: make it while
    // they reach the cloth's own, so that drawing at those is never clamped.
    const uint32_t oldU = bPatchSubDivisionsU, oldV = bPatchSubDivisionsV;
    const uint32_t want = uint32_t(cloth->patchSubdivisions);
    // Takes the larger of the two counts: a global 4 is raised to the cloth's 8 for the creation,
    // a global 12 stays, and the old values are put back afterwards.
    bdSetPatchSubdivisions(int(oldU < want ? want : oldU), int(oldV < want ? want : oldV));
    cloth->patch = bdCreatePatch(nullptr, type, unsigned(R + 1), unsigned(C + 1), cloth->patchControls,
                                 cloth->frontTexture, nullptr, BCLOTH_PATCHDEGREE);
    bdSetPatchSubdivisions(int(oldU), int(oldV));
    for (int r = 0; r <= R; r++)
        for (int c = 0; c <= C; c++) {
            _TBPatchControlVertex& control = cloth->patchControls[bClothBody(cloth, r, c)];
            // The coordinates run from 0 to 1 over the grid. The positions remain zero until the
            // bodies' positions are copied in before drawing.
            control.u = float(r) / float(R);
            control.v = float(c) / float(C);
        }
}
