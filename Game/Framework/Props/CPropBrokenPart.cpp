/*
 * Gives a piece of debris a random throw, a limited life and a fade. The fix-up draws the random
 * values from the class, BreakAway turns them into body velocities and restarts the life, and
 * Update counts it down until KillOffObject takes the piece away. m_lifeLeft drives both the fade
 * and the end. BreakAway has to follow the fix-up, because it reuses the direction prepared there.
 */
#include "Framework/Props/CPropBrokenPart.h"

#include "Enemies/CAIBase.h"
#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

constexpr int kDebrisGroup = 0x410000;
constexpr int kDebrisExclusion = 0x640000;
// The launch direction's rise when thrown away from an origin.
constexpr float kAwayRise = 0.25f;

// A draw of the shared random sequence, 0 to 99, as a hundredth.
float Percent() { return float(bmRand() % 100) * 0.01f; }

}   // namespace

CPropBrokenPart::CPropBrokenPart()
{
    SetPollingFlags(PROPPOLL_GHOSTLY | PROPPOLL_MADEREAL, PROPPOLL_GHOSTLY | PROPPOLL_MADEREAL);
    bdInitRenderStateBlock(&m_renderStateBlock);
    bdSetRenderStateBlockState(&m_renderStateBlock, BDRENDERSTATE_CULL, 1, 0);
    bdSetRenderStateBlockState(&m_renderStateBlock, BDRENDERSTATE_FOG, 1, 0);
}

CPropBrokenPart::~CPropBrokenPart() = default;

const CECBrokenPart* CPropBrokenPart::PartClass() const
{
    return fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_BROKENPART)
               ? static_cast<const CECBrokenPart*>(fEntityClass)
               : nullptr;
}

void CPropBrokenPart::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    // The rest runs on the passes after the first.
    if (pass == fFirstFixupPassNumber)
        return;
    const CECBrokenPart* partClass = PartClass();
    if (partClass) {
        m_lifeLeft = partClass->fLifetime;
        // With a fade time of 1, a random part of 0.5 and a draw of 40 the fade lasts 1.2 seconds.
        m_fadeTime = partClass->fFadeTime + Percent() * partClass->fFadeTimeRandom;
        const float spread = partClass->fSpread;
        // Centres the draw on zero: a spread of 2 and a draw of 75 give 1.5 - 1 = 0.5. The draws
        // come from a shared sequence, so changing their order changes the results.
        m_throwDirection[0] = Percent() * spread - spread * 0.5f;
        m_throwDirection[2] = Percent() * spread - spread * 0.5f;
        m_throwDirection[1] = partClass->fUpward + Percent() * partClass->fUpwardRandom;
        m_throwDirection[3] = 1.0f;
        bmVectorNorm(m_throwDirection, m_throwDirection);
    }
    _TBBody* const body = fGetBody();
    if (!body)
        return;
    if (body->collisionNode)
        bcCollisionNodeSetCollisionGroups(body->collisionNode, kDebrisGroup, kDebrisGroup, kDebrisExclusion,
                                          kDebrisExclusion, 1, 1);
    bmVectorSet(body->lastVelocity, 0.0f, 0.0f, 0.0f, 1.0f);
}

void CPropBrokenPart::BreakAway(CFWorldNode* source, float (*origin)[4], float speed)
{
    m_pSource = source;
    ShowNode(1);
    EnableNode(1);
    const CECBrokenPart* partClass = PartClass();
    // Restarts the life, so time spent waiting since the fix-up does not count. Without a class
    // the life is 0 and the next Update kills the piece.
    m_lifeLeft = partClass ? partClass->fLifetime : 0.0f;
    if (fActorResource) {
        fActorResource->fAlpha = 1.0f;
        fActorResource->RefreshRenderPassFlags();
    }
    _TBBody* const body = fGetBody();
    if (!body)
        return;
    TBVector launch;
    bmVectorCopy(launch, m_throwDirection);
    if (origin) {
        TBVector away;
        bmVectorSub(away, body->position, *origin);
        // Only the horizontal direction counts. An origin straight above or below leaves no
        // length, and the piece then keeps its own throw direction.
        away[1] = 0.0f;
        away[3] = 1.0f;
        if (bmVectorNorm(away, away) != 0.0f) {
            away[1] = kAwayRise;
            // A blend of 0 keeps the random direction and 1 takes the one away from the origin.
            bmVectorLerp(launch, m_throwDirection, away, partClass ? partClass->fDirectionBlend : 0.0f);
        }
    }
    launch[3] = 1.0f;
    // Only the direction of launch matters here; its length, changed by the rise and the blend, is
    // replaced by the speed.
    bmVectorScaleToLength(body->velocity, launch, speed);
    body->velocity[3] = 1.0f;
    bmVectorCopy(body->lastVelocity, body->velocity);
    // The spin axis is the flight direction, and its unit length keeps the spin independent of the
    // launch speed.
    bmVectorNorm(body->angularVelocity, launch);
    body->angularVelocity[3] = 1.0f;
}

void CPropBrokenPart::Update()
{
    CPropObjectBase::Update();
    m_lifeLeft -= CFSystem::deltaTSeconds;
    if (m_lifeLeft <= 0.0f) {
        KillOffObject();
        // KillOffObject may have deleted the node, so nothing after it may touch the members.
        return;
    }
    if (m_lifeLeft <= m_fadeTime && fActorResource) {
        // Life is above 0 here and no greater than the fade time, so the divisor cannot be 0. With
        // a fade of 2 seconds and 0.5 left the opacity is 0.25.
        fActorResource->fAlpha = m_lifeLeft / m_fadeTime;
        fActorResource->RefreshRenderPassFlags();
    }
}

void CPropBrokenPart::KillOffObject()
{
    ShowNode(0);
    EnableNode(0);
    _TBBody* const body = fGetBody();
    if (body && body->simulation)
        bcSimulationRemoveBody(body->simulation, body);
    // Deletion comes last, after the body has left its simulation.
    if (m_deleteWhenDead)
        Delete();
}

void CPropBrokenPart::DeleteWhenDead(int remove) { m_deleteWhenDead = remove; }

void CPropBrokenPart::Render_Midground(TFRoomViewInfo* view)
{
    // A robotic grunt's broken parts draw with its swapped textures.
    CAIBase* grunt = m_pSource && m_pSource->fEntityClass &&
                             m_pSource->fEntityClass->HasClass(FENTITYCLASSID_MASTERROBOTICGRUNT)
                         ? dynamic_cast<CAIBase*>(m_pSource)
                         : nullptr;
    // Both hooks test the same pointer, so they run as a pair or not at all.
    if (grunt)
        grunt->BrokenPartPreRenderMid_Ground(view, this);
    CPropObjectBase::Render_Midground(view);
    if (grunt)
        grunt->BrokenPartPostRenderMid_Ground(view, this);
}

void CPropBrokenPart::Render_Foreground(TFRoomViewInfo* view)
{
    bdSetRenderStateBlock(&m_renderStateBlock);
    CPropObjectBase::Render_Foreground(view);
}

int CPropBrokenPart::SaveNode(char**) { return 1; }

// Takes the same path as the end of life, so a piece marked by DeleteWhenDead is deleted during
// the restore.
void CPropBrokenPart::LoadNode(char**) { KillOffObject(); }

// Unlike KillOffObject this leaves the body in its simulation; BreakAway shows and enables the
// piece again.
void CPropBrokenPart::NodeLoaded()
{
    ShowNode(0);
    EnableNode(0);
}

CFWorldNode* NodeFactory_CPropBrokenPart() { return new ("File", 0, BALLOC_GAME) CPropBrokenPart; }
