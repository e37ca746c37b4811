/*
 * Tests the current character against a hazard rectangle and scatters effects over a plane. The
 * first fix-up pass resolves the planes, then derives from them the rectangle coordinates, the
 * effect positions and the world-space collision plane, in that order, since each step reads what
 * the earlier ones stored. Update then moves the effects whose timers have run out and, when
 * SphereCutsFirstPlane reports a hit, sends damage to the character. The second plane serves only
 * the effects; damage comes from the first.
 */
#include "Props/CPropWithHazardPlane.h"

#include <cmath>
#include <cstdio>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropCharacter.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeTrigger.h"

namespace {

constexpr float kAnimBlend = 0.12f;
constexpr float kDraws = 32767.0f;

// The plane-local normal of each trigger-plane axis.
constexpr int kNormalOf[3] = {1, 2, 0};
// Each axis's width and height coordinates.
constexpr int kCoordsOf[3][2] = {{0, 2}, {0, 1}, {2, 1}};

// The axis indexes both tables above, so a plane must pass this test before it is used. For axis 0
// the normal is local y and the rectangle spans x and z.
bool AxisKnown(const CFWorldNodeTriggerPlane* plane) { return plane && plane->axis >= 0 && plane->axis <= 2; }

}   // namespace

CPropWithHazardPlane::~CPropWithHazardPlane()
{
    bkHeapFree(m_pEffects);
    bkHeapFree(m_pEffectTimers);
}

const CECPropWithHazardPlane* CPropWithHazardPlane::Class() const
{
    // The class id is checked first, which is what makes the static cast valid.
    return IsClass(FENTITYCLASSID_PROPWITHHAZARDPLANE) ? static_cast<const CECPropWithHazardPlane*>(fEntityClass)
                                                       : nullptr;
}

void CPropWithHazardPlane::FindPlaneDimensions(EPropHazardPlanes plane)
{
    const CFWorldNodeTriggerPlane* node = m_pPlanes[plane];
    if (!AxisKnown(node))
        return;
    m_planeCoords[plane][0] = kCoordsOf[node->axis][0];
    m_planeCoords[plane][1] = kCoordsOf[node->axis][1];
}

int CPropWithHazardPlane::GetCollisionPlane(_TBCollisionPlane* out)
{
    const CFWorldNodeTriggerPlane* plane = m_pPlanes[HAZARDPLANE_FIRST];
    if (!plane || !plane->fTransform)
        return 0;
    TBVector normal = {0.0f, 0.0f, 0.0f, 1.0f};
    // The axis needs no check here because PostLoadFixup stores only planes that passed AxisKnown.
    normal[kNormalOf[plane->axis]] = 1.0f;
    bmQuatRotateVector(plane->fTransform->fOrientation, normal);
    for (int i = 0; i < 3; i++)
        out->normal[i] = normal[i];
    const float* at = plane->fTransform->fPosition;
    // A point lies on the plane when its dot product with the normal equals this distance. An
    // unturned axis 0 plane at height 50 gives normal (0, 1, 0) and distance 50, so a centre at
    // height 70 is 20 in front of it.
    out->distance = normal[0] * at[0] + normal[1] * at[1] + normal[2] * at[2];
    return 1;
}

float CPropWithHazardPlane::DrawEffectTime() const
{
    const CECPropWithHazardPlane* ec = Class();
    if (!ec)
        return 0.0f;
    // The draw becomes a fraction of the range between the two times: with 2 and 6 s, a fraction
    // of 0.5 gives 4 s.
    return ec->fCopyTimeMin + float(bmRand()) / kDraws * (ec->fCopyTimeMax - ec->fCopyTimeMin);
}

void CPropWithHazardPlane::PlaceEffect(CFWorldNode* effect)
{
    const CFWorldNodeTriggerPlane* plane = m_pPlanes[m_effectPlane];
    if (!effect || !plane || !plane->fTransform)
        return;
    TBVector local = {0.0f, 0.0f, 0.0f, 1.0f};
    // Both draws are stretched to run from -1 to 1 and then scaled by half the size, so the point
    // stays inside the rectangle. On a width of 200, a value of -0.5 gives -50. The third
    // coordinate stays 0, which keeps the point on the plane.
    const float sw = 2.0f * float(bmRand()) / kDraws - 1.0f;
    const float sh = 2.0f * float(bmRand()) / kDraws - 1.0f;
    local[m_planeCoords[m_effectPlane][0]] = sw * plane->width * 0.5f;
    local[m_planeCoords[m_effectPlane][1]] = sh * plane->height * 0.5f;
    float world[4][4];
    plane->fTransform->GetMatrix(world);
    TBVector at;
    bmMatMultiplyVector2(at, world, local);
    // Both transforms are set, so the effect's current and next positions agree after the jump.
    for (CFTransform* transform : {effect->fTransform, effect->fNextTransform})
        if (transform)
            transform->SetPosition(at);
}

void CPropWithHazardPlane::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    const CECPropWithHazardPlane* ec = Class();
    if (pass != 0 || !ec)
        return;
    const TFNodeReference* named[HAZARDPLANE_COUNT] = {&ec->fHazardPlane1, &ec->fHazardPlane2};
    for (int i = 0; i < HAZARDPLANE_COUNT; i++) {
        auto* plane = dynamic_cast<CFWorldNodeTriggerPlane*>(named[i]->node);
        // A plane of no known axis counts as missing.
        m_pPlanes[i] = AxisKnown(plane) ? plane : nullptr;
        if (!m_pPlanes[i])
            continue;
        if (m_pPlanes[i]->fTransform)
            m_pPlanes[i]->fTransform->fFlags |= FTRANSFORM_ORIENTED;
        FindPlaneDimensions(EPropHazardPlanes(i));
    }
    // Effects prefer the second plane and fall back to the first. With neither, PlaceEffect finds
    // no plane and leaves the effects where they are.
    m_effectPlane = m_pPlanes[HAZARDPLANE_SECOND] ? HAZARDPLANE_SECOND : HAZARDPLANE_FIRST;
    if (CFWorldNode* effect = ec->fHazardEffect.node) {
        // An effect count below 1 keeps the effect itself.
        const int n = ec->fEffectCopies < 1 ? 1 : int(ec->fEffectCopies);
        // Slot 0 holds the class's own effect node and replicas fill the rest, so a count of 4
        // makes three new nodes. Both arrays share the same index and length.
        m_pEffects = static_cast<CFWorldNode**>(bkHeapAlloc(sizeof(CFWorldNode*) * n, "File", 0, BALLOC_GAME));
        m_pEffectTimers = static_cast<float*>(bkHeapAlloc(sizeof(float) * n, "File", 0, BALLOC_GAME));
        m_effectCount = n;
        m_pEffects[0] = effect;
        for (int i = 1; i < n; i++) {
            char format[32];
            // The doubled percent sign leaves a %s in the result: i = 2 gives "%s2", which is
            // itself a format handed to ReplicateNode.
            std::snprintf(format, sizeof format, "%%s%d", i);
            m_pEffects[i] = effect->ReplicateNode(effect, fSector, FATTACH_SIBLING, format, 0);
        }
        // Each effect draws its own time, so they do not all jump together.
        for (int i = 0; i < n; i++)
            m_pEffectTimers[i] = DrawEffectTime();
        for (int i = 0; i < n; i++)
            PlaceEffect(m_pEffects[i]);
    }
    // Must follow the plane lookup above. Without a first plane the default value stays, and
    // SphereCutsFirstPlane returns before reading it.
    GetCollisionPlane(&m_collisionPlane);
    if (fActorResource)
        fActorResource->SetCallback(&CPropWithHazardPlane::ActorResourceCallback, this);
}

void CPropWithHazardPlane::ActorResourceCallback(EFResourceClientReason reason, CFResourceClient*, CFResourceClient*,
                                                 void* data)
{
    auto* prop = static_cast<CPropWithHazardPlane*>(data);
    const CECPropWithHazardPlane* ec = prop ? prop->Class() : nullptr;
    // Other reasons are ignored, as is a class that names no looping animation; neither is
    // reported.
    if (reason != FRESOURCEREASON_LOADED || !ec || !ec->fLoopAnimation)
        return;
    auto* actor = dynamic_cast<CFAnimatingActorResource*>(prop->fActorResource);
    CFAnimationResource* clips = actor ? actor->GetAnimationResource() : nullptr;
    const bool loaded = clips && clips->fIsLoaded();
    // The animation is tried only when the clips have loaded; missing clips and a refused
    // animation give the same report.
    if (!loaded || !prop->PlayAnim(ec->fLoopAnimation, EFAnimLoopStyle(1), 0, kAnimBlend, 1.0f, 0.0f))
        bkPrintf("PropWithHazardPlane %s could not play its animation\n", prop->fName);
}

bool CPropWithHazardPlane::SphereCutsFirstPlane(const float* centre, float radius, float* d) const
{
    const CFWorldNodeTriggerPlane* plane = m_pPlanes[HAZARDPLANE_FIRST];
    if (!plane || !plane->fTransform)
        return false;
    const _TBCollisionPlane& p = m_collisionPlane;
    *d = p.normal[0] * centre[0] + p.normal[1] * centre[1] + p.normal[2] * centre[2] - p.distance;
    // A sphere that just touches the plane does not count. Past this test the value under the
    // square root below is positive.
    if (!(std::fabs(*d) < radius))
        return false;
    // The radius of the circle the sphere cuts out of the plane. With radius 50 and distance 30 it
    // is 40, so a plane 200 wide accepts a local coordinate between -140 and 140. The rectangle
    // grows by this on each side and keeps square corners.
    const float k = bmSqrtApprox(radius * radius - *d * *d);
    float inverse[4][4];
    plane->fTransform->GetInverseMatrix(inverse);
    TBVector local;
    const TBVector at = {centre[0], centre[1], centre[2], 1.0f};
    bmMatMultiplyVector2(local, inverse, at);
    const float u = local[m_planeCoords[HAZARDPLANE_FIRST][0]];
    const float v = local[m_planeCoords[HAZARDPLANE_FIRST][1]];
    const float w = plane->width * 0.5f, h = plane->height * 0.5f;
    return -w - k < u && u < w + k && -h - k < v && v < h + k;
}

void CPropWithHazardPlane::Update()
{
    CPropObjectBase::Update();
    if (!Class())
        return;
    for (int i = 0; i < m_effectCount; i++) {
        m_pEffectTimers[i] -= CFSystem::deltaTSeconds;
        // The new time replaces the old one, so any overshoot below zero is dropped.
        if (m_pEffectTimers[i] < 0.0f) {
            PlaceEffect(m_pEffects[i]);
            m_pEffectTimers[i] = DrawEffectTime();
        }
    }
    CPropCharacter* character = CCharacterManager::CurrentCharacter();
    if (!character || !character->fTransform || !fTransform)
        return;
    float d = 0.0f;
    if (!SphereCutsFirstPlane(character->fTransform->fPosition, character->m_radius, &d))
        return;
    const _TBCollisionPlane& p = m_collisionPlane;
    TBVector direction = {p.normal[0], p.normal[1], p.normal[2], 0.0f};
    // The normal is flipped for a character behind the plane, so the damage direction points to
    // the side its centre is on.
    if (d < 0.0f)
        bmVectorNegate(direction);
    SDamage damage = SDamage::Of(DAMAGEDBY_HARMFULSURFACE, fTransform->fPosition, direction);
    damage.m_direction[3] = d >= 0.0f ? p.distance : 1.0f;
    damage.m_pSource = this;
    character->Damage(&damage);
}

CFWorldNode* NodeFactory_CPropWithHazardPlane() { return new ("File", 0, BALLOC_GAME) CPropWithHazardPlane; }
