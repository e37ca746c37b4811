/*
 * Steers a ghost round a spline while it carries up to two props. PostLoadFixup links the spline,
 * speed and props from the entity class, and the first Update calls Initialise to set the look and
 * attach the props. Later updates keep the props attached and the run animation going, then blend
 * the body's velocity towards a point further along the spline. The steering works on the body's
 * current velocity, so each update builds on the one before.
 */
#include "MiniGames/CPropRaceGhost.h"

#include <cmath>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Util/Homers.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CPropMazeGhost.h"
#include "MiniGames/MazeActors.h"
#include "MiniGames/RaceActors.h"
#include "Props/CWorldNodeSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bDisplay/bRenderState.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeProp.h"

float s_raceGhostSnapBackDist = 1000.0f;
const int32_t CPropRaceGhost::ms_textureFrames[6] = {1, 0, 3, 2, 4, 5};

namespace {

constexpr uint32_t kNodeFlagRender = 0x20000000;
constexpr uint32_t kActorAlwaysDirty = 0x3C000000;
constexpr uint32_t kAttachmentActorFlags = 0x14000000;
constexpr uint32_t kAttachmentFollow = 0xE0000000;
constexpr uint32_t kActorHidden = 0x20000;
constexpr float kLookAhead = 0.1f;

uint32_t Crc(const char* name) { return bkStringCRC(name, 0); }

// Only props with actors are carried.
CFWorldNodeProp* CarriedProp(CFWorldNode* node)
{
    auto* prop = dynamic_cast<CFWorldNodeProp*>(node);
    return prop && prop->fActorResource ? prop : nullptr;
}

}   // namespace

CPropRaceGhost::CPropRaceGhost()
{
    SetPollingFlags(FNODEPOLL_FOREGROUND, FNODEPOLL_FOREGROUND);
    bdSetRenderStateBlockState(&m_renderStateBlock, 4, 1, 0);
}

CFActorResource* CPropRaceGhost::CreateActorResource(unsigned int packageCrc, char* name)
{
    fAnimationCount = 11;
    return new ("File", 0, BALLOC_GAME) CAnimTreeActorResource(packageCrc, name, fAnimationCount);
}

void CPropRaceGhost::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropCharacter::PostLoadFixup(world, pass);
    // The links are made on each pass after the first. Running them again is harmless, since they
    // only assign values and set flag bits.
    if (pass == fFirstFixupPassNumber)
        return;
    const auto* ghost = dynamic_cast<const CECRaceGhost*>(fEntityClass);
    if (!ghost)
        return;
    m_pSpline = dynamic_cast<CWorldNodeSpline*>(ghost->fTrackSpline.node);
    m_pSecondNode = ghost->fRaceNode2.node;
    m_speed = ghost->fTrackSpeed;
    fFlags |= kNodeFlagRender;
    m_velocityBlend = 0.015f;
    m_lerpFactor = 0.9f;
    if (fActorResource)
        fActorResource->fActorFlags |= kActorAlwaysDirty;
    // A node that is missing, of another kind or without an actor becomes null here, so later code
    // checks only the pointer before using fActorResource.
    m_pAttachments[0] = CarriedProp(ghost->fAttachment1.node);
    m_pAttachments[1] = CarriedProp(ghost->fAttachment2.node);
    for (CFWorldNodeProp* attachment : m_pAttachments)
        if (attachment) {
            attachment->fActorResource->fActorFlags |= kAttachmentActorFlags;
            attachment->fFlags |= kNodeFlagRender;
        }
    if (CAnimTreeActorResource* actor = RaceActor(this))
        actor->m_specularLighting = 1;
}

void CPropRaceGhost::Initialise()
{
    // 1.
    const auto* ghost = dynamic_cast<const CECRaceGhost*>(fEntityClass);
    m_pColourTexture = bLoadResource(nullptr, "t_mazeghost_colour.tex", BRESOURCETYPE_TEXTURE, 0);
    if (m_pColourTexture && fActorResource) {
        const uint32_t colour = ghost ? ghost->fColourIndex : 0;
        // The texture frame is chosen only when the colour texture has loaded; otherwise the actor
        // keeps the frame it had.
        fActorResource->fTextureFrame = TextureFrame(colour);
    }
    // 2.
    if (CAnimTreeActorResource* actor = RaceActor(this))
        actor->SetDefaultAnim(Crc("breathe"), 1, 0.2f);
    if (fActorResource) {
        // The alpha is set before the refresh so that the render pass flags are worked out with
        // the new value.
        fActorResource->fAlpha = MAZE_GHOST_ALPHA;
        fActorResource->RefreshRenderPassFlags();
    }
    // 3.
    for (CFWorldNodeProp* attachment : m_pAttachments) {
        if (!attachment)
            continue;
        attachment->MakeAttachment(this, Crc("motion"), kAttachmentFollow);
        attachment->fActorNodeCRC = Crc("motion");
        attachment->fAttachmentFlags |= kAttachmentFollow;
        attachment->ReattachNode(this, nullptr);
    }
    // 4.
    if (m_pAttachments[0])
        m_pAttachments[0]->fActorResource->fActorFlags &= ~kActorHidden;
    if (m_pAttachments[1])
        m_pAttachments[1]->fActorResource->fActorFlags |= kActorHidden;
    m_initialised = 1;
}

void CPropRaceGhost::Update()
{
    // 1.
    if (!m_initialised)
        Initialise();
    // 2.
    for (CFWorldNodeProp* attachment : m_pAttachments) {
        if (!attachment)
            continue;
        // A prop is attached again when it has fallen out of the ghost's sector or has another
        // parent.
        if (attachment->fSector != fSector || attachment->fParent != this)
            attachment->ReattachNode(this, nullptr);
        attachment->UpdateAttachment();
        // This comes after UpdateAttachment so that the identity orientation is the one that
        // stays.
        if (attachment->fTransform)
            bmQuatCopy(attachment->fTransform->fOrientation, bIdentityQuaternion);
    }
    // 3.
    if (CAnimTreeActorResource* actor = RaceActor(this); actor && !actor->IsAnimPlaying(Crc("run")))
        actor->PlayAnim(Crc("run"), 1, 0, 0.05f, 2.0f, 0.3f);
    CPropCharacter::Update();
    // A ghost without a path or a speed stands.
    if (!m_pSpline || !(m_speed > 0.0f))
        return;
    // 4.
    float p[4];
    const float t = RaceClosestPoint(m_pSpline, RaceBodyPosition(this), p);
    // Beyond 1000 units from the spline the ghost is placed on its closest point, and steering
    // waits for the next update.
    if (RaceDistanceFrom(p, RaceBodyPosition(this)) > s_raceGhostSnapBackDist) {
        MazePlace(this, p);
        return;
    }
    // 5.
    _TBBody* body = GetMainBody();
    float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (body)
        for (int i = 0; i < 3; i++)
            v[i] = body->velocity[i];
    const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The look-ahead grows with the current speed: at full speed the aim is 0.1 of a parameter
    // unit ahead, and at rest it is the closest point itself.
    float ahead = t + speed / m_speed * kLookAhead;
    const float maxT = m_pSpline->GetMaxT();
    // The parameter wraps at the end of the spline: with maxT 20, t 19.95 at full speed gives
    // 20.05, which becomes 0.05.
    if (ahead > maxT)
        ahead -= maxT;
    float q[4];
    m_pSpline->GetPointOnCurve(ahead, q, 0);
    // 6.
    const float* at = RaceBodyPosition(this);
    float w[4] = {q[0] - at[0], 0.0f, q[2] - at[2], 0.0f};
    const float size = std::sqrt(w[0] * w[0] + w[2] * w[2]);
    // Scales the flat direction to m_speed. When the ghost is exactly on the aim point the
    // direction stays zero, which avoids dividing by zero.
    if (size > 0.0f)
        w[0] *= m_speed / size, w[2] *= m_speed / size;
    // Only 1.5% of the way to the wanted velocity is taken, so the ghost swings wide instead of
    // snapping round: from 0 towards 1000 gives 15. The vertical speed is kept as it was.
    const float b[4] = {v[0] + (w[0] - v[0]) * m_velocityBlend, v[1], v[2] + (w[2] - v[2]) * m_velocityBlend, 1.0f};
    // 7.
    if (body)
        bcBodyLerpToVelocity(body, b, CoveredFraction(m_lerpFactor, CFSystem::deltaT60ths));
    // 8.
    RaceTurnToward(this, b, RACE_TURN_SPEED);
}

// Being eaten only clears the shown and enabled flags; the node and its links stay in place.
void CPropRaceGhost::GetEaten() { fFlags &= ~(FWORLDNODE_SHOWN | FWORLDNODE_ENABLED); }

CFWorldNode* NodeFactory_CPropRaceGhost() { return new ("File", 0, BALLOC_GAME) CPropRaceGhost; }
