// An animated prop (a pool, a vat, a field of goo) with up to two
// rectangular hazard planes, trigger planes its class names. The current
// player character is hurt on every update while its collision sphere cuts
// the rectangle of the first plane. Copies of an effect pop up at random
// places on one of the planes and move to a new random place after a random
// time. A prop whose class names no first plane hurts nobody.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"
#include "bCollision/bCollisionTypes.h"
#include "feCore/CFResourceClient.h"

class CECPropWithHazardPlane;
class CFWorldNodeTriggerPlane;

enum EPropHazardPlanes : int32_t {
    HAZARDPLANE_FIRST = 0,
    HAZARDPLANE_SECOND = 1,
    HAZARDPLANE_COUNT = 2,
};

class CPropWithHazardPlane : public CPropObjectBase {
public:
    // Frees the effect and timer arrays (the copies stay with their world).
    ~CPropWithHazardPlane() override;
    // First pass, after the prop base: the planes, the effect copies placed, the collision plane, the
    // actor's callback.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The prop base, then the effects' timers and the hazard test.
    void Update() override;

    // The plane's width and height coordinates in its own space, from its axis.
    void FindPlaneDimensions(EPropHazardPlanes plane);
    // The first plane in world space: its normal by its axis turned by its orientation, the distance
    // along it; 1, or 0 (out untouched) without a first plane.
    int GetCollisionPlane(_TBCollisionPlane* out);
    // Once the actor has loaded (reason 2): the class's looping animation, or a report that it cannot.
    static void ActorResourceCallback(EFResourceClientReason reason, CFResourceClient* client, CFResourceClient* source,
                                      void* data);

    // Whether a sphere at the centre with the radius cuts the first plane's rectangle widened by how
    // far it reaches into the plane; d receives its signed distance from the plane.
    bool SphereCutsFirstPlane(const float* centre, float radius, float* d) const;

    // The class when it is a prop with hazard planes, else null.
    const CECPropWithHazardPlane* Class() const;

    CFWorldNodeTriggerPlane* m_pPlanes[HAZARDPLANE_COUNT] = {};
    CFWorldNode** m_pEffects = nullptr;
    float* m_pEffectTimers = nullptr;
    int32_t m_effectPlane = HAZARDPLANE_FIRST;
    int32_t m_planeCoords[HAZARDPLANE_COUNT][2] = {{0, 2}, {0, 2}};
    _TBCollisionPlane m_collisionPlane = {{0.0f, 0.0f, 1.0f}, 1.0f};
    int32_t m_effectCount = 0;

private:
    // Places the effect at a random point of the effect plane.
    void PlaceEffect(CFWorldNode* effect);
    // A new time between the class's minimum and maximum.
    float DrawEffectTime() const;
};
