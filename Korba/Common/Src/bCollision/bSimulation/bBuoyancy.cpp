// Buoyancy: the fluid system's creation, its surface, and the fluid body's
// collision callback.
#include "bCollision/bSimulation/bBuoyancy.h"

#include <algorithm>
#include <cmath>

#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"

namespace {

// Floats bodies that touch a fluid body. bcBuoyancyCreate builds a system with the fluid body in
// its one body slot and a separate surface body whose plane marks the top of the fluid, and
// bBuoyancyCollisionCallback does the work for each touching body: depth against that plane,
// submerged volume, lift, surface rise, then drag. The shared state is surfaceHeight and
// displacedVolume, and bBuoyancyRefreshSurface must run after a change of height, position or
// orientation, because the callback reads only the plane. The move, rotate and level functions
// therefore end in that refresh.
constexpr int BBUOYANCY_FLUIDFLAGS = 0x4098000;
constexpr int BBUOYANCY_SURFACEFLAGS = 0x98000;
constexpr int BBUOYANCY_MATERIAL = 5;
constexpr int BBUOYANCY_GEOMFLAGS = BCOLGEOMFLAG_MAKECOPYOFDATA | BCOLGEOMFLAG_DELETEDATAWITHGEOM;
// The surface test: points and depths, at most this many records.
constexpr int BBUOYANCY_SURFACEREQUEST = 0x12;
constexpr int BBUOYANCY_SURFACERECORDS = 10;
constexpr float BBUOYANCY_PIOVER3 = 1.0471976f;

float bDot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The surface normal: the y axis of the system's orientation.
void bSurfaceNormal(const _TBBuoyancy* fluid, float* normal)
{
    // Row 1 of the matrix is the turned y axis, so an identity orientation gives (0, 1, 0).
    TBMatrix m;
    bmQuatToMatrix(m, fluid->orientation);
    bmVectorSet(normal, m[1][0], m[1][1], m[1][2], 0.0f);
}

// The level raised by the displaced volume over the area; an area of 0 or less raises nothing.
float bRaisedSurface(const _TBBuoyancy* fluid)
{
    // With a level of 2, an area of 50 and 10 displaced, the surface stands at 2.2.
    return fluid->fluidLevel + (fluid->surfaceArea > 0.0f ? fluid->displacedVolume / fluid->surfaceArea : 0.0f);
}

// The surface plane as the callback reads it: the surface body's world copy.
const _TBCollisionPlane* bSurfacePlane(const _TBBuoyancy* fluid)
{
    const _TBBody* surface = fluid->surfaceBody;
    if (!surface)
        return nullptr;
    // The geometry's own plane serves when the body has no world copy; bBuoyancyRefreshSurface
    // writes the same values to both.
    return surface->worldGeometry.plane ? surface->worldGeometry.plane : surface->geometry->data.plane;
}

// How much of a sphere of the radius is under a depth h of its lowest point, and where its centre is.
float bSphereUnder(float r, float h, const float* centre, const float* normal, float* point)
{
    // Deeper than the diameter means wholly under: the force acts at the centre and the volume is
    // 4/3 pi r cubed.
    if (h > 2.0f * r) {
        bmVectorCopy(point, centre);
        return 4.18879f * r * r * r;
    }
    // The point lies halfway down the submerged depth, measured along the normal from the sphere's
    // lowest point. For r = 1 and h = 1 it is 0.5 below the centre.
    for (int k = 0; k < 3; k++)
        point[k] = centre[k] + normal[k] * (h * 0.5f - r);
    // The cap is the smaller part the plane cuts off: the submerged part up to half depth, the dry
    // part beyond it. With a as the distance from centre to plane, its volume is cap * cap * (2r +
    // a) * pi / 3. For r = 1 and h = 1 that gives 2.094, half the sphere.
    const float cap = h <= r ? h : 2.0f * r - h;
    const float a = r - cap;
    const float capVolume = (r - a) * (r - a) * (2.0f * r + a) * BBUOYANCY_PIOVER3;
    if (h <= r)
        return capVolume;
    // Past half depth the dry cap is taken from the whole sphere. For r = 1 and h = 1.5, cap and a
    // are both 0.5, so (4 - 0.625) * pi / 3 = 3.53.
    return (4.0f * r * r * r - (r - a) * (r - a) * (2.0f * r + a)) * BBUOYANCY_PIOVER3;
}

// The two drag forces and torques of a body moving through the fluid.
void bApplyDrag(_TBSimulation* simulation, _TBBuoyancy* fluid, _TBBody* body, bool withTorque)
{
    const int32_t flags = fluid->buoyancyFlags;
    if ((flags & BBUOYANCY_NOLINEARDRAG) && (flags & BBUOYANCY_NOQUADRATICDRAG))
        return;
    // The body's own callback supplies both coefficients; a body without one keeps zeros, and its
    // drag forces come out as zero.
    float linear = 0.0f, angular = 0.0f;
    if (body->dragCallback)
        body->dragCallback(simulation, body, body->velocity, body->angularVelocity, &linear, &angular);
    const auto scaled = [](const float* v, float by, float* out) {
        for (int k = 0; k < 3; k++)
            out[k] = v[k] * by;
        out[3] = 0.0f;
    };
    TBVector force, torque;
    if (!(flags & BBUOYANCY_NOLINEARDRAG)) {
        // The minus sign turns the force against the velocity.
        scaled(body->velocity, -linear * fluid->linearDrag, force);
        bcBodyApplyForce(body, force, nullptr, 127, 0, 127, 127);
        if (withTorque) {
            scaled(body->angularVelocity, -angular * fluid->linearDrag, torque);
            bBodyApplyWorldTorque(body, torque);
        }
    }
    if (!(flags & BBUOYANCY_NOQUADRATICDRAG)) {
        // The velocity is multiplied by its own length, so the force grows with the square of the
        // speed: at speed 3 it is 9 times that at speed 1. Only this part depends on the fluid's
        // density.
        const float k = fluid->density * fluid->quadraticDrag;
        scaled(body->velocity, -linear * k * std::sqrt(bDot3(body->velocity, body->velocity)), force);
        bcBodyApplyForce(body, force, nullptr, 255, 0, 255, 127);
        if (withTorque) {
            const float* w = body->angularVelocity;
            scaled(w, -angular * k * std::sqrt(bDot3(w, w)), torque);
            bBodyApplyWorldTorque(body, torque);
            if (bForceStore)
                bForceRecordTorqueNow(body, torque, 255, 0, 255, 127);
        }
    }
}

// Cloth and soft bodies: every particle of the system but its last body.
int bFloatParticles(_TBSimulation* simulation, _TBBuoyancy* fluid, _TBSimulationSystem* system,
                    const float* normal, float distance)
{
    // The first body's geometry supplies the volume and radius used for every particle, so without
    // it there is nothing to measure with.
    if (system->bodyCount < 1 || !system->bodies[0])
        return 1;
    // Weight of a unit volume of fluid along the normal. Gravity normally points against the
    // normal, so the minus sign makes this positive: density 1000 with gravity 9.8 straight down
    // gives 9800.
    const float weight = fluid->density * -bDot3(normal, simulation->gravity);
    const _TBCollisionGeometry* first = system->bodies[0]->geometry;
    const bool soft = system->kind == BSYSTEM_SOFTBODY;
    // For a cloth the last slot holds the triangle-list body that bcClothCreate adds after the
    // grid bodies; it is not a particle and gets no lift.
    for (int i = 0; i < system->bodyCount - 1; i++) {
        _TBBody* particle = system->bodies[i];
        if (!particle)
            continue;
        // Positive below the surface, since the plane holds the points where normal dot p equals
        // distance.
        const float depth = distance - bDot3(normal, particle->position);
        if (depth > 0.0f) {
            float volume = first->volume;
            // A soft body's particle gains its lift gradually over the first radius of depth: at
            // 0.05 deep with radius 0.2 it displaces a quarter of its volume. A cloth particle
            // displaces its whole volume as soon as it is under.
            if (soft && depth < first->radius)
                volume = depth / first->radius * first->volume;
            TBVector force;
            bmVectorSet(force, normal[0] * weight * volume, normal[1] * weight * volume, normal[2] * weight * volume,
                        0.0f);
            bcBodyApplyForce(particle, force, nullptr, 0, 0, 255, 127);
        }
        bApplyDrag(simulation, fluid, particle, false);
    }
    return 1;
}

}   // namespace

void bBuoyancyRefreshSurface(_TBBuoyancy* fluid)
{
    _TBBody* surface = fluid->surfaceBody;
    if (!surface)
        return;
    TBVector normal;
    bSurfaceNormal(fluid, normal);
    // The height counts along the normal from the system's position. An upright system at y = 10
    // with a surface height of 2 has its plane at distance 12.
    const float distance = bDot3(normal, fluid->position) + fluid->surfaceHeight;
    // Both the geometry's plane and the world copy are written, so a collision callback later in
    // the same step already sees the new surface.
    for (_TBCollisionPlane* plane : {surface->geometry->data.plane, surface->worldGeometry.plane}) {
        if (!plane)
            continue;
        for (int k = 0; k < 3; k++)
            plane->normal[k] = normal[k];
        plane->distance = distance;
    }
}

_TBSimulationSystem* bcBuoyancyCreate(_TBBuoyancy* buoyancy, EBBodyType kind, void* data, float level, float area,
                                      float density, float linearDrag, float quadraticDrag, int flags, void* user)
{
    // The record has one body slot and no joints. The surface body stays out of that array and is
    // held by surfaceBody alone.
    auto* fluid = static_cast<_TBBuoyancy*>(
        bSimulationSystemCreate(buoyancy, BSYSTEM_BUOYANCY, int(sizeof(_TBBuoyancy)), 0, 1, 0, 0, 0));
    if (!fluid)
        return nullptr;
    fluid->userData = user;
    _TBCollisionGeometry* shape = bcCollisionGeometryCreate(nullptr, kind, data, 0.0f, nullptr, BBUOYANCY_GEOMFLAGS);
    _TBBody* body = shape ? bcBodyCreate(nullptr, shape, nullptr, nullptr, nullptr, BBUOYANCY_FLUIDFLAGS,
                                         BBUOYANCY_MATERIAL, user)
                          : nullptr;
    // Only a starting value: bcBuoyancySetFluidLevel below overwrites the normal and distance
    // through the refresh.
    _TBCollisionPlane start = {{0.0f, 1.0f, 0.0f}, 1.0f};
    _TBCollisionGeometry* plane =
        bcCollisionGeometryCreate(nullptr, BBODYTYPE_PLANE, &start, 0.0f, nullptr, BBUOYANCY_GEOMFLAGS);
    _TBBody* surface = plane ? bcBodyCreate(nullptr, plane, nullptr, nullptr, nullptr, BBUOYANCY_SURFACEFLAGS,
                                            BBUOYANCY_MATERIAL, user)
                             : nullptr;
    if (body) {
        body->methodFlags |= BBODYMETHOD_CALLBACKSONLY;
        body->collisionCallback = bBuoyancyCollisionCallback;
        bBodySetSystem(body, fluid);
        fluid->bodies[0] = body;
    } else if (shape) {
        // No body took the shape over, so it has to be deleted here; the same goes for the plane
        // below.
        bcCollisionGeometryDelete(shape, 0);
    }
    if (!surface && plane)
        bcCollisionGeometryDelete(plane, 0);
    // The surface body and delete callback are set before the failure test, so that deleting a
    // half-built system also deletes a surface body that was made.
    fluid->surfaceBody = surface;
    fluid->deleteCallback = bBuoyancyDeleteCallback;
    if (!body || !surface) {
        bcSystemDelete(fluid);
        return nullptr;
    }
    fluid->density = density;
    fluid->linearDrag = linearDrag;
    fluid->quadraticDrag = quadraticDrag;
    fluid->surfaceArea = area;
    fluid->buoyancyFlags = flags;
    // bRaisedSurface reads the displaced volume, the area and the flags, so they must be set
    // before the level call.
    fluid->displacedVolume = 0.0f;
    // Set here as well because bcBuoyancySetFluidLevel leaves the height alone when the surface is
    // fixed.
    fluid->surfaceHeight = level;
    fluid->fluidLevel = level;
    fluid->fluidVolume = area * level;
    bcBuoyancySetFluidLevel(fluid, level);
    fluid->moveCallback = bBuoyancyMoveCallback;
    fluid->rotateCallback = bBuoyancyRotateCallback;
    return fluid;
}

void bcBuoyancySetFluidLevel(_TBBuoyancy* fluid, float level)
{
    fluid->fluidLevel = level;
    fluid->fluidVolume = fluid->surfaceArea * level;
    // The volume already displaced still counts: area 100, level 2 and 5 displaced put the surface
    // at 2.05.
    if (!(fluid->buoyancyFlags & BBUOYANCY_FIXEDSURFACE))
        fluid->surfaceHeight = bRaisedSurface(fluid);
    bBuoyancyRefreshSurface(fluid);
}

int bBuoyancyMoveCallback(_TBSimulationSystem* system, const float* position, EBSimulationSystemPositionRefType)
{
    bmVectorCopy(system->position, position);
    bBuoyancyRefreshSurface(static_cast<_TBBuoyancy*>(system));
    return 1;
}

int bBuoyancyRotateCallback(_TBSimulationSystem* system, const float* orientation, EBSimulationSystemPositionRefType)
{
    auto* fluid = static_cast<_TBBuoyancy*>(system);
    // An exact test for no rotation; q and -q are the same turn, hence both signs of w. Any other
    // orientation clears the level flag, even a turn about y, and the collision callback then
    // stops using bounding-box heights as depth extents.
    const bool upright = orientation[0] == 0.0f && orientation[1] == 0.0f && orientation[2] == 0.0f &&
                         (orientation[3] == 1.0f || orientation[3] == -1.0f);
    fluid->buoyancyFlags = upright ? fluid->buoyancyFlags | BBUOYANCY_LEVEL : fluid->buoyancyFlags & ~BBUOYANCY_LEVEL;
    bmQuatCopy(fluid->orientation, orientation);
    bBuoyancyRefreshSurface(fluid);
    return 1;
}

void bBuoyancyDeleteCallback(_TBSimulationSystem* system)
{
    auto* fluid = static_cast<_TBBuoyancy*>(system);
    if (fluid->surfaceBody)
        bcBodyDelete(fluid->surfaceBody, 1);
    // Cleared so that a second call finds nothing to delete.
    fluid->surfaceBody = nullptr;
}

float bVolumeOfBoxUnderPlane(const _TBCollisionBox* box, const _TBCollisionPlane* plane, float, float* centre)
{
    // Into the box's frame: the normal and the centre turned by the conjugate; the distance as it is.
    const TBQuaternion inverse = {-box->orientation[0], -box->orientation[1], -box->orientation[2],
                                  box->orientation[3]};
    // Turning normal and centre by the same rotation leaves their dot product unchanged, which is
    // why the plane's distance holds in the box's frame too.
    TBVector normal, middle;
    const TBVector planeNormal = {plane->normal[0], plane->normal[1], plane->normal[2], 0.0f};
    bmQuatRotateVector2(normal, inverse, planeNormal);
    bmQuatRotateVector2(middle, inverse, box->centre);
    int count = 0;
    TBVector sum = {0, 0, 0, 0};
    const float* half = box->halfExtents;
    for (int i = 0; i < 5; i++) {
        for (int j = 0; j < 5; j++) {
            for (int k = 0; k < 5; k++) {
                // Five samples an axis at -1, -0.5, 0, 0.5 and 1 times the half extent, so the
                // outer ones lie on the faces.
                const float p[3] = {middle[0] - half[0] + float(i) * half[0] * 0.5f,
                                    middle[1] - half[1] + float(j) * half[1] * 0.5f,
                                    middle[2] - half[2] + float(k) * half[2] * 0.5f};
                // Samples on the plane count as under. An upright box cut through its centre has
                // three of five layers under, 75 of 125, which gives 0.6.
                if (bDot3(normal, p) > plane->distance)
                    continue;
                count++;
                for (int a = 0; a < 3; a++)
                    sum[a] += p[a];
            }
        }
    }
    // With no sample under, the centre is left as the caller set it, and the returned fraction is
    // 0.
    if (count) {
        const TBVector mean = {sum[0] / float(count), sum[1] / float(count), sum[2] / float(count), 1.0f};
        bmQuatRotateVector2(centre, box->orientation, mean);
    }
    return float(count) / 125.0f;
}

int bBuoyancyCollisionCallback(_TBSimulation* simulation, _TBBody* fluidBody, _TBBody* body,
                               _TBSimulationCollision*, int)
{
    auto* fluid = static_cast<_TBBuoyancy*>(fluidBody->system);
    if (!fluid || body == fluid->attachedBody)
        return 0;
    const _TBCollisionPlane* plane = bSurfacePlane(fluid);
    if (!plane)
        return 1;
    TBVector normal;
    bmVectorSet(normal, plane->normal[0], plane->normal[1], plane->normal[2], 0.0f);
    const EBBodyType type = body->geometry ? body->geometry->type : BBODYTYPE_NOCOLLISION;
    // One hit on the surface body of a cloth or soft body floats its whole system, so the tests
    // for single bodies below are skipped.
    if (body->system && (body->system->kind == BSYSTEM_CLOTH || body->system->kind == BSYSTEM_SOFTBODY) &&
        (type == BBODYTYPE_TRIANGLELIST || type == BBODYTYPE_BOUNDEDPLANE))
        return bFloatParticles(simulation, fluid, body->system, normal, plane->distance);

    _TBCollision records[BBUOYANCY_SURFACERECORDS];
    const int found = bSimulationCollide(body, fluid->surfaceBody, nullptr, nullptr, nullptr,
                                         BBUOYANCY_SURFACEREQUEST, records, BBUOYANCY_SURFACERECORDS, 0);
    if (found <= 0)
        return 1;
    body->state |= BBODYSTATE_KEEPAWAKE;
    // Starting from the first record keeps the point valid even when no record has a positive
    // depth.
    float depth = 0.0f;
    TBVector point;
    bmVectorCopy(point, records[0].point);
    for (int i = 0; i < found; i++) {
        if (records[i].depth > depth) {
            depth = records[i].depth;
            bmVectorCopy(point, records[i].point);
        }
    }

    const _TBCollisionGeometry* geometry = body->geometry;
    float volume;
    if (type == BBODYTYPE_BOX && body->worldGeometry.box) {
        volume = geometry->volume * bVolumeOfBoxUnderPlane(body->worldGeometry.box, plane, 0.0f, point);
    } else if (type == BBODYTYPE_SPHERE && body->worldGeometry.sphere) {
        const _TBCollisionSphere* sphere = body->worldGeometry.sphere;
        volume = bSphereUnder(sphere->radius, depth, sphere->centre, normal, point);
    } else {
        // The height of the bounding box matches the depth only while the surface is level;
        // otherwise twice the geometry's radius stands in for the extent. A box 2 high and 0.5
        // deep is a quarter under.
        const bool boxHeight = (body->flags & BBODYFLAG_AABOUNDINGBOX) && (fluid->buoyancyFlags & BBUOYANCY_LEVEL);
        const float extent = boxHeight ? body->bounds.max[1] - body->bounds.min[1] : 2.0f * geometry->radius;
        // An extent of 0 has no depth to measure against: any depth is wholly under.
        const float fraction = extent > 0.0f ? std::min(depth / extent, 1.0f) : 1.0f;
        volume = fraction * geometry->volume;
    }

    const float lift = fluid->density * -bDot3(normal, simulation->gravity) * volume;
    TBVector force, offset;
    bmVectorSet(force, normal[0] * lift, normal[1] * lift, normal[2] * lift, 0.0f);
    // The offset runs from the body's position to the point of lift, so lift away from that
    // position also turns the body.
    bmVectorSub(offset, point, body->position);
    offset[3] = 0.0f;
    bcBodyApplyForce(body, force, offset, 0, 0, 255, 127);

    // The surface rises only after this body's lift is applied, so its own volume does not deepen
    // it in this call; the next body is measured against the higher plane.
    if (!(fluid->buoyancyFlags & BBUOYANCY_FIXEDSURFACE)) {
        fluid->displacedVolume += volume;
        fluid->surfaceHeight = bRaisedSurface(fluid);
        bBuoyancyRefreshSurface(fluid);
    }
    bApplyDrag(simulation, fluid, body, true);
    return 1;
}
