// Queries into a simulation outside its step: rays cast through its
// collision space and primitives swept through it, answering every body hit
// or only the nearest.
#include <algorithm>
#include <cmath>

#include "bCollision/bCollide.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

namespace {

// What a query carries through the space walk.
struct TBSimQuery {
    _TBSimulation* sim;
    int flags;
    void* user;
    int max;
    _TBCollision* results;
    int count;         // the hits of the last body taken (the nearest one in nearest mode)
    _TBBody* nearest;  // the body of the nearest hits so far
    float scale;       // how much of the query as cast is left
    _TBCollision buffer[BSIMQUERY_MAXHITS];   // the results when the caller gives no array
};

struct TBRayQuery : TBSimQuery {
    TBSimRayCallback hit;
    const float* start;
    const float* vector;
};

struct TBSweepQuery : TBSimQuery {
    TBSimSweepCallback hit;
    EBBodyType kind;
    _UBGeometryType primitive;
    TBVector motion;
    bool moving;
    _TBCollisionNode node;   // stands for the volume in the space
};

// Sets the query up; false when it can hit nothing.
bool bStartQuery(TBSimQuery* query, _TBSimulation* sim, int flags, bool callback, void* user, int max,
                 _TBCollision* results)
{
    if (max <= 0 || !sim->collisionSpace)
        return false;
    if (!callback && !results)
        flags &= ~BSIMQUERY_REQUESTMASK;
    query->sim = sim;
    query->flags = flags;
    query->user = user;
    query->results = results ? results : query->buffer;
    query->max = results ? max : std::min(max, BSIMQUERY_MAXHITS);
    query->count = 0;
    query->nearest = nullptr;
    query->scale = 1.0f;
    return true;
}

// Takes a body's hits. In nearest mode the nearest of them comes first, its
// time becomes a fraction of the query as cast and the query is cut short
// there (shorten is given the fraction of what was left); a start inside the
// body ends the walk. Otherwise the per-body callback may end it. Returns the
// walk's answer: -1 to end, 1 to go on.
template <typename Shorten, typename Tell>
int bTakeHits(TBSimQuery* query, _TBBody* body, int count, Shorten shorten, Tell tell)
{
    query->count = count;
    _TBCollision* hits = query->results;
    if (!(query->flags & BSIMQUERY_NEAREST))
        return tell(body, hits, count) ? -1 : 1;
    std::iter_swap(hits, std::min_element(hits, hits + count, [](const _TBCollision& a, const _TBCollision& b) {
                       return a.time < b.time;
                   }));
    query->nearest = body;
    const float t = hits[0].time;
    if (t <= 0.0f)
        return -1;
    for (int i = 0; i < count; ++i)
        hits[i].time *= query->scale;
    query->scale *= t;
    shorten(t);
    return 1;
}

// The closing of a query: the nearest body's hits handed to the callback
// and the body to the caller.
template <typename Tell> int bFinishQuery(TBSimQuery* query, _TBBody** hitBody, Tell tell)
{
    if ((query->flags & BSIMQUERY_NEAREST) && query->nearest && query->count > 0) {
        tell(query->nearest, query->results, query->count);
        if (hitBody)
            *hitBody = query->nearest;
    }
    return query->count;
}

// The centre and bounding radius of a swept primitive; false for a kind
// without a rule.
bool bSweptSphere(EBBodyType kind, _UBGeometryType primitive, const _TBCollisionAABox& box, float* centre,
                  float* radius)
{
    TBVector half = {0.0f, 0.0f, 0.0f, 1.0f};
    bmVectorSub(half, box.max, box.min);
    bmVectorCMul(half, 0.5f);
    bmVectorAdd(centre, box.min, half);
    centre[3] = 1.0f;
    switch (kind) {
    case BBODYTYPE_SPHERE:
    case BBODYTYPE_SPHERESHELL:
        bmVectorCopy(centre, primitive.sphere->centre);
        centre[3] = 1.0f;
        *radius = primitive.sphere->radius;
        return true;
    case BBODYTYPE_LINE:
    case BBODYTYPE_TRIANGLE:
    case BBODYTYPE_AABOX:
    case BBODYTYPE_AABOXSHELL:
    case BBODYTYPE_BOX:
    case BBODYTYPE_BOXSHELL:
        *radius = bmVectorLen(half);
        return true;
    default:
        break;
    }
    TBAxialView axial;
    const bool cylinderOrCapsule = (kind >= BBODYTYPE_AACYLINDER && kind <= BBODYTYPE_CYLINDERSHELL) ||
                                   (kind >= BBODYTYPE_AACAPSULE && kind <= BBODYTYPE_CAPSULESHELL);
    if (!cylinderOrCapsule || !bAxialView(kind, primitive, &axial))
        return false;
    *radius = *axial.radius + *axial.length * 0.5f;
    return true;
}

}   // namespace

int bcSimulationCheckRayCollisions(_TBSimulation* sim, float* start, float* vector, int flags, TBSimRayCallback hit,
                                   void* user, int max, int group, int exclusion, _TBCollision* results,
                                   _TBBody** hitBody)
{
    TBRayQuery query;
    if (!bStartQuery(&query, sim, flags, hit != nullptr, user, max, results))
        return 0;
    query.hit = hit;
    query.start = start;
    query.vector = vector;
    _TBCollRay ray;
    bmVectorCopy(ray.start, start);
    ray.start[3] = 1.0f;
    const float length = bmVectorNorm(ray.direction, vector);
    ray.direction[3] = length;
    for (int a = 0; a < 3; ++a)
        ray.inverse[a] = vector[a] != 0.0f ? 1.0f / vector[a] : 0.0f;
    ray.inverse[3] = 1.0f;
    ray.group = uint32_t(group);
    ray.exclusion = uint32_t(exclusion);
    bCollisionSpaceCheckRay(sim->collisionSpace, &ray, bCheckGeometryRayCollision, &query);
    return bFinishQuery(&query, hitBody, [&](_TBBody* body, _TBCollision* hits, int count) {
        return hit ? hit(sim, body, start, vector, hits, count, user) : 0;
    });
}

int bCheckGeometryRayCollision(_TBCollisionSpace*, _TBCollisionNode* node, _TBCollRay* ray, void* data)
{
    auto* query = static_cast<TBRayQuery*>(data);
    auto* body = static_cast<_TBBody*>(node->user);
    if (!body || !body->geometry)
        return 1;
    const bool plane = body->geometry->type == BBODYTYPE_PLANE;
    const int bits = (query->flags & BSIMQUERY_REQUESTMASK) | BCOLLREQ_POINT;
    const int count =
        bSimulationCollideRay(body, ray, bits, query->results, query->max, plane ? BSIMCOLLIDE_INBOUNDS : 0);
    if (count == 0)
        return 1;
    const auto shorten = [ray](float t) {
        ray->direction[3] *= t;
        for (int a = 0; a < 3; ++a)
            ray->inverse[a] /= t;
    };
    return bTakeHits(query, body, count, shorten, [query](_TBBody* hitBody, _TBCollision* hits, int hitCount) {
        return query->hit &&
               query->hit(query->sim, hitBody, query->start, query->vector, hits, hitCount, query->user) != 0;
    });
}

int bcSimulationCheckSweptVolumeCollisions(_TBSimulation* sim, EBBodyType kind, _UBGeometryType primitive,
                                           float* motion, int flags, TBSimSweepCallback hit, void* user, int max,
                                           int group, int exclusion, _TBCollision* results, _TBBody** hitBody)
{
    if (!bValidKind(kind) || !primitive.data)
        return 0;
    const TBCollisionStaticBoundsFunc bounds = bColPrimStaticBoundsList[size_t(bUniqueKind(kind))];
    TBSweepQuery query;
    if (!bounds || !bStartQuery(&query, sim, flags, hit != nullptr, user, max, results))
        return 0;
    _TBCollisionAABox box;
    bounds(primitive.data, &box);
    TBVector centre;
    float radius = 0.0f;
    if (!bSweptSphere(kind, primitive, box, centre, &radius))
        return 0;
    query.hit = hit;
    query.kind = kind;
    query.primitive = primitive;
    query.moving = motion != nullptr;
    bmVectorSet(query.motion, 0.0f, 0.0f, 0.0f, 1.0f);
    if (motion)
        bmVectorCopy(query.motion, motion);
    query.motion[3] = 1.0f;
    _TBCollisionNode* node =
        bcCollisionNodeInit(&query.node, query.moving ? int(BCOLLNODE_MOVING) : 0, static_cast<TBSimQuery*>(&query));
    node->group = uint32_t(group);
    node->exclusion = uint32_t(exclusion);
    bcCollisionNodeSetBounds(node, radius, &box, nullptr);
    bcCollisionNodePosition(node, centre, query.motion, query.moving ? bmVectorLen(query.motion) : 0.0f);
    bCollisionSpaceCheckNode(sim->collisionSpace, node, bCheckGeometrySweptVolumeCollision, &query);
    return bFinishQuery(&query, hitBody, [&](_TBBody* body, _TBCollision* hits, int count) {
        return hit ? hit(sim, body, kind, primitive, query.moving ? query.motion : nullptr, hits, count, user) : 0;
    });
}

int bCheckGeometrySweptVolumeCollision(_TBCollisionSpace*, _TBCollisionNode* node1, _TBCollisionNode* node2,
                                       void* data)
{
    auto* query = static_cast<TBSweepQuery*>(data);
    _TBCollisionNode* candidate = node1 == &query->node ? node2 : node1;
    auto* body = static_cast<_TBBody*>(candidate->user);
    if (!body || !body->geometry)
        return 1;
    float* motion = query->moving ? query->motion : nullptr;
    const int count = bcCollide(query->kind, query->primitive.data, body->geometry->type, body->worldGeometry.data,
                                motion, nullptr, nullptr, query->flags & BSIMQUERY_REQUESTMASK, query->results,
                                query->max);
    if (count == 0)
        return 1;
    const auto shorten = [query](float t) { bmVectorCMul(query->motion, t); };
    return bTakeHits(query, body, count, shorten, [query, motion](_TBBody* hitBody, _TBCollision* hits, int hitCount) {
        return query->hit && query->hit(query->sim, hitBody, query->kind, query->primitive, motion, hits, hitCount,
                                        query->user) != 0;
    });
}
