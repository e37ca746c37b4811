// A geometry's bounding radius about its centre of mass and its volume.
#include <cmath>

#include "bActor/bActorTypes.h"
#include "bCollision/bCollide.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bMaths/bMaths.h"

namespace {

// Large but finite: even its square, 1e36, still fits in a float.
constexpr float BGEOM_UNBOUNDED = 1.0e18f;
constexpr float BGEOM_PI = 3.1415927f;
constexpr float BGEOM_SPHEREVOLUME = 4.1887903f;   // 4/3 pi
constexpr float BGEOM_CONEVOLUME = 1.0471976f;     // pi/3

bool bReportInvalid(const _TBCollisionGeometry* geom)
{
    // A true result tells the caller to leave the geometry as it is. The message appears only when
    // the simulation is verbose, but the refusal does not depend on that.
    if (bValidKind(geom->type))
        return false;
    if (bSimVerbose())
        bPrintError("bCollisionGeometryUpdateRadius: Unsupported type: %d\n", int(geom->type));
    return true;
}

float bSphereVolume(float radius) { return BGEOM_SPHEREVOLUME * radius * radius * radius; }

// How far the centre of geometry lies from the centre of mass.
float bCentreOffset(const _TBCollisionGeometry* geom)
{
    return bmVectorDistance(geom->centreOfMass, geom->centreOfGeometry);
}

// The mesh's box, or the box of the actor a hierarchy mesh hangs on.
void bMeshBox(const _TBCollisionMesh* mesh, TBVector boxMin, TBVector boxMax)
{
    // A hierarchy mesh without an actor falls back on its own box.
    if (mesh->kind == BCOLLMESH_HIERARCHY && mesh->actorInstance) {
        const _TBActorInstance* actor = mesh->actorInstance;
        bmVectorSet(boxMin, actor->boundsMin[0], actor->boundsMin[1], actor->boundsMin[2], 1.0f);
        bmVectorSet(boxMax, actor->boundsMax[0], actor->boundsMax[1], actor->boundsMax[2], 1.0f);
    } else {
        bmVectorCopy(boxMin, mesh->boundsMin);
        bmVectorCopy(boxMax, mesh->boundsMax);
    }
}

// How far the box's farthest corner lies from the origin. (Its minimum and
// maximum corners need not be that corner: a box need not lie evenly about
// the origin.)
float bFarthestCorner(const float* boxMin, const float* boxMax)
{
    // The axes are independent, so the farther side is chosen on each one. For a box from (-4, 0,
    // -1) to (1, 3, 2) that is 16 + 9 + 4, a distance of 5.39, while the minimum corner lies only
    // 4.12 away and the maximum corner 3.74.
    float sum = 0.0f;
    for (int a = 0; a < 3; ++a)
        sum += std::fmax(boxMin[a] * boxMin[a], boxMax[a] * boxMax[a]);
    return sqrtf(sum);
}

float bMeshRadius(const _TBCollisionMesh* mesh)
{
    TBVector boxMin, boxMax;
    bMeshBox(mesh, boxMin, boxMax);
    return bFarthestCorner(boxMin, boxMax);
}

// A combined geometry's radius: the box over its children's spheres.
void bUpdateCombinedRadius(_TBCollisionGeometry* geom)
{
    const _TBCollisionGeometrySlot* slots = geom->data.slots;
    // The ring's head record pointing at itself means there are no children. Slot 0 then holds no
    // placement to start the box from.
    if (geom->next->next == geom->next) {
        geom->radius = 0.0f;
        bmVectorZero(geom->centreOfGeometry);
        return;
    }
    TBVector boxMin, boxMax;
    // Starting at a child's position instead of the origin keeps the origin out of the box when
    // all the children lie to one side of it.
    bmVectorCopy(boxMin, slots[0].position);
    bmVectorCopy(boxMax, slots[0].position);
    bForEachChild(geom, [&](const _TBCollisionGeometry* child, int slot) {
        for (int a = 0; a < 3; ++a) {
            // A child counts as a sphere, so its orientation does not matter, but its radius must
            // be up to date before the parent's is computed.
            boxMin[a] = std::fmin(boxMin[a], slots[slot].position[a] - child->radius);
            boxMax[a] = std::fmax(boxMax[a], slots[slot].position[a] + child->radius);
        }
    });
    // The slots are relative to the combined centre of mass, so the distance from the origin is
    // already the radius about that centre. Two children of radius 1 at x = -2 and x = 3 give a
    // box from (-3, -1, -1) to (4, 1, 1), a radius of 4.24 and a middle at x = 0.5.
    geom->radius = bFarthestCorner(boxMin, boxMax);
    bmVectorLerp(geom->centreOfGeometry, boxMin, boxMax, 0.5f);
    // Takes the middle of the box from slot space to the frame centreOfMass is given in; w is then
    // set to 1 whatever the sum left there.
    bmVectorAdd(geom->centreOfGeometry, geom->centreOfMass);
    geom->centreOfGeometry[3] = 1.0f;
}

}   // namespace

void bCollisionGeometryUpdateRadius(_TBCollisionGeometry* geom)
{
    if (bReportInvalid(geom))
        return;
    const _UBGeometryType data = geom->data;
    float radius = 0.0f;
    // Most cases find a radius from the primitive alone, and the last line of the function widens
    // it by the distance between the two centres. The combined kind, and a user shape whose
    // callback succeeds, return early with their radius final.
    switch (bUniqueKind(geom->type)) {
    case BCOLLUNIQUE_POINT:
    case BCOLLUNIQUE_NOCOLLISION:
        break;
    case BCOLLUNIQUE_LINE:
        radius = bmVectorDistance(data.line->start, data.line->end) * 0.5f;
        break;
    case BCOLLUNIQUE_TRIANGLE:   // the vertices are relative to the centre of mass
        for (const TBVector& vertex : data.triangle->vertex)
            radius = std::fmax(radius, bmVectorLen(vertex));
        break;
    case BCOLLUNIQUE_PLANE:
    case BCOLLUNIQUE_ALWAYSCOLLIDE:
        radius = BGEOM_UNBOUNDED;
        break;
    case BCOLLUNIQUE_BOUNDEDPLANE:
    case BCOLLUNIQUE_TRIANGLELIST: {
        _TBCollisionTriangleList* list = data.triangleList;
        // Bounds are rebuilt only while the radius is 0. Code that moves the vertices must
        // therefore refresh them itself first, as bClothUpdateTriList does, or the old sphere is
        // used again.
        if (list->radius == 0.0f)
            bcTriangleListSetBounds(list);
        radius = list->radius;
        // Both centres move to the list's centre, so the offset added at the end is 0.
        // centreOfRotation is not written here; bClothUpdate copies it afterwards.
        bmVectorSet(geom->centreOfMass, list->centre[0], list->centre[1], list->centre[2], 1.0f);
        bmVectorCopy(geom->centreOfGeometry, geom->centreOfMass);
        break;
    }
    case BCOLLUNIQUE_MESH:
        radius = bMeshRadius(data.mesh);
        break;
    case BCOLLUNIQUE_AACYLINDER:
    case BCOLLUNIQUE_CYLINDER:
    case BCOLLUNIQUE_AACONE:
    case BCOLLUNIQUE_CONE: {
        TBAxialView axial;
        bAxialView(geom->type, data, &axial);
        const float half = *axial.length * 0.5f;
        // The distance from the middle of the axis to the rim: length 6 and radius 4 give 5. A
        // cone is measured by the cylinder around it.
        radius = sqrtf(*axial.radius * *axial.radius + half * half);
        break;
    }
    case BCOLLUNIQUE_AABOX:
        radius = std::fmax(bmVectorLen(data.aaBox->min), bmVectorLen(data.aaBox->max));
        break;
    case BCOLLUNIQUE_BOX:
        radius = bmVectorLen(data.box->halfExtents);
        break;
    case BCOLLUNIQUE_SPHERE:
        radius = data.sphere->radius;
        break;
    case BCOLLUNIQUE_AACAPSULE: {
        // This is the corner of the cylinder around the capsule, slightly more than the capsule
        // itself needs: length 4 and radius 1 give 3.16, where the BCOLLUNIQUE_CAPSULE case gives
        // 3.
        const float r = data.aaCapsule->radius, reach = data.aaCapsule->length * 0.5f + r;
        radius = sqrtf(r * r + reach * reach);
        break;
    }
    case BCOLLUNIQUE_CAPSULE:
        radius = data.capsule->length * 0.5f + data.capsule->radius;
        break;
    case BCOLLUNIQUE_COMBINED:
        bUpdateCombinedRadius(geom);
        return;
    case BCOLLUNIQUE_USER:
        // The callback writes straight into the geometry's centres and radius. When it returns
        // nonzero no offset is added, so its radius must already be measured about the centre of
        // mass.
        if (data.user->bounds &&
            data.user->bounds(data.user->userValue, geom->centreOfMass, geom->centreOfGeometry, &geom->radius))
            return;   // the user set everything
        radius = geom->radius;
        break;
    }
    // A sphere about the centre of geometry fits inside one about the centre of mass whose radius
    // is larger by the distance between them: radius 2 with centres 0.5 apart becomes 2.5.
    geom->radius = radius + bCentreOffset(geom);
}

void bCollisionGeometryUpdateVolume(_TBCollisionGeometry* geom)
{
    // The radius must be current before the volume is asked for, since several kinds below use the
    // bounding sphere as their volume.
    if (bReportInvalid(geom))
        return;
    const _UBGeometryType data = geom->data;
    float volume = 0.0f;
    switch (bUniqueKind(geom->type)) {
    case BCOLLUNIQUE_AABOX:
        volume = (data.aaBox->max[0] - data.aaBox->min[0]) * (data.aaBox->max[1] - data.aaBox->min[1]) *
                 (data.aaBox->max[2] - data.aaBox->min[2]);
        break;
    case BCOLLUNIQUE_BOX:
        volume = 2.0f * data.box->halfExtents[0] * 2.0f * data.box->halfExtents[1] * 2.0f * data.box->halfExtents[2];
        break;
    case BCOLLUNIQUE_SPHERE:
        volume = bSphereVolume(data.sphere->radius);
        break;
    case BCOLLUNIQUE_AACYLINDER:
    case BCOLLUNIQUE_CYLINDER:
    case BCOLLUNIQUE_AACONE:
    case BCOLLUNIQUE_CONE:
    case BCOLLUNIQUE_AACAPSULE:
    case BCOLLUNIQUE_CAPSULE: {
        TBAxialView axial;
        bAxialView(geom->type, data, &axial);
        const float r = *axial.radius, h = *axial.length;
        const EBUniqueCollisionType kind = bUniqueKind(geom->type);
        if (kind == BCOLLUNIQUE_AACONE || kind == BCOLLUNIQUE_CONE)
            volume = BGEOM_CONEVOLUME * r * r * h;
        else
            volume = BGEOM_PI * r * r * h;
        // The length covers only the straight part, and the two half-sphere ends add up to one
        // whole sphere. Radius 1 and length 2 give 6.28 + 4.19 = 10.47.
        if (kind == BCOLLUNIQUE_AACAPSULE || kind == BCOLLUNIQUE_CAPSULE)
            volume += bSphereVolume(r);
        break;
    }
    case BCOLLUNIQUE_MESH:
        // A stored volume of 0 counts as not known, and the bounding sphere stands in, which is
        // usually more than the mesh fills.
        volume = data.mesh->volume != 0.0f ? data.mesh->volume : bSphereVolume(geom->radius);
        break;
    case BCOLLUNIQUE_BOUNDEDPLANE:
    case BCOLLUNIQUE_TRIANGLELIST:
    case BCOLLUNIQUE_USER:
        volume = bSphereVolume(geom->radius);
        break;
    case BCOLLUNIQUE_COMBINED:
        // Adds the volumes stored in the children, so those must be computed first. Where children
        // overlap, the shared space is counted once for each of them.
        bForEachChild(geom, [&volume](const _TBCollisionGeometry* child, int) { volume += child->volume; });
        geom->volume = volume;
        return;
    default:   // point, line, triangle, plane, no collision, always collide
        break;
    }
    geom->volume = volume;
    geom->radius += bCentreOffset(geom);
}
