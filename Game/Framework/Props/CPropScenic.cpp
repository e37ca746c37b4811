/*
 * Sets up a scenic prop's body, gives it the motion of the simulated prop it hangs under, and
 * brings its animation back to the frame held in a checkpoint. PostLoadFixup prepares the body and
 * registers the callbacks, and PostUpdate then copies the carrier's motion. The saved frame links
 * the rest: SaveNode and LoadNode set it, and the two load callbacks pose the actor from it, so a
 * record may be read before the actor or its animation has arrived. A saved frame of -1 means
 * there is none.
 */
#include "Framework/Props/CPropScenic.h"

#include "Enemies/CPropBoss.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Props/CActorResource.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bAnimation.h"
#include "bActor/bLight.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bCollisionTypes.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bDisplay/bRenderState.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFLightingContext.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeLight.h"

namespace {

// Body flags: a mesh or collision-less body, and one carried by a simulated prop.
constexpr unsigned kBodyMeshLike = 0x80000;
constexpr unsigned kBodyCarried = 0x100000;
constexpr int kScenicMaterial = 4;
constexpr int kScenicExclusion = 0x8000005;

// Every light of the rig at its own colour times fade / 256 (256: its own).
void SetRigLights(const TFLightingRig* rig, int fade)
{
    // A null rig skips the loop, so callers need no test. Colours are scaled from the node's own
    // fColour, not from the light's current value, so repeated calls do not add up: 200 at a fade
    // of 128 gives 100, and at 256 gives 200 again.
    for (int i = 0; rig && i < rig->count; i++) {
        const CFWorldNodeLight* light = rig->lights[i].light;
        if (light && light->fLightSource)
            baSetLightColour(&light->fLightSource->fLight, (light->fColour[0] * fade) >> 8,
                             (light->fColour[1] * fade) >> 8, (light->fColour[2] * fade) >> 8);
    }
}

// The simulated prop the node hangs under, when it has a body.
CPropObjectBase* Carrier(CFWorldNode* parent)
{
    if (!parent || !parent->fEntityClass || !parent->fEntityClass->HasClass(FENTITYCLASSID_PROPBODYBASE))
        return nullptr;
    auto* carrier = dynamic_cast<CPropObjectBase*>(parent);
    // A carrier without a body counts as none, so PostUpdate can use its body unchecked.
    return carrier && carrier->fGetBody() ? carrier : nullptr;
}

}   // namespace

// Finds the segment with the lowest first frame. A tie keeps the earlier one: starts of 30, 10, 10
// pick the second. A null actor or one without segments gives null.
_TBActorAnimSegment* FirstStartingSegment(_TBActor* actor)
{
    _TBActorAnimSegment* first = nullptr;
    for (uint32_t i = 0; actor && i < actor->segmentCount; i++)
        if (!first || actor->segments[i].firstFrame < first->firstFrame)
            first = &actor->segments[i];
    return first;
}

// The Inform functions in the base pass events on only when these bits are set.
CPropScenic::CPropScenic() { m_reportFlags |= PROPREPORT_CONTACTS | PROPREPORT_COLLISIONS; }

CPropScenic::~CPropScenic() = default;

void CPropScenic::AnimLoaded()
{
    // An animation already playing is left alone, since setting a frame here would disturb it.
    if (!fAnimationCount || !fAnimationResource || !fActorResource || !fActorResource->fInstance ||
        fActorResource->IsAnimPlaying())
        return;
    _TBActorAnimSegment* segment = FirstStartingSegment(fAnimationResource->GetActor());
    if (!segment)
        return;
    // A frame from a checkpoint wins over the animation's own start.
    const int32_t frame = m_savedFrame != -1 ? m_savedFrame : segment->firstFrame;
    baSetActorInstanceFrame(fActorResource->fInstance, fAnimationResource->GetActor(), unsigned(frame));
}

// Plain function for the loaded callback. The pointer must be the CPropScenic that PostLoadFixup
// registered, as the cast checks nothing.
void CPropScenic::AnimLoaded(void* prop) { static_cast<CPropScenic*>(prop)->AnimLoaded(); }

void CPropScenic::ShowFrame(int32_t frame)
{
    _TBActorInstance* instance = fActorResource ? fActorResource->fInstance : nullptr;
    if (!instance || !fAnimationResource)
        return;
    // The queue is emptied first, so that no queued animation goes on to replace the frame set
    // below.
    if (auto* queue = dynamic_cast<CFAnimatingActorResource*>(fActorResource))
        queue->FlushAnims();
    baSetActorInstanceFrame(instance, instance->actor, unsigned(frame));
}

void CPropScenic::ActorResourceCallback(EFResourceClientReason reason, CFResourceClient*, CFResourceClient*, void* data)
{
    auto* prop = static_cast<CPropScenic*>(data);
    if (reason != FRESOURCEREASON_LOADED || !prop->fActorResource || !prop->fActorResource->fInstance ||
        !prop->fAnimationCount)
        return;
    // From here on SaveNode may record a frame. Until then it writes -1.
    prop->m_frameShown = 1;
    if (prop->m_savedFrame != -1)
        prop->ShowFrame(prop->m_savedFrame);
}

void CPropScenic::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    // The base runs on each pass, but the setup below belongs to the first one only.
    if (pass != fFirstFixupPassNumber)
        return;
    _TBBody* const body = fGetBody();
    if (body) {
        body->material = kScenicMaterial;
        // A body without geometry is treated as one of the no-collision type, so it gets the
        // mesh-like flag too.
        const EBBodyType kind = body->geometry ? body->geometry->type : BBODYTYPE_NOCOLLISION;
        if (kind == BBODYTYPE_MESH || kind == BBODYTYPE_NOCOLLISION)
            bcBodySetFlags(body, kBodyMeshLike, kBodyMeshLike);
    } else {
        DebugMessage("VERY IMPORTANT : (%s) Scenics must have collision.  If you don't need collision, consider "
                     "making this a normal Prop",
                     fName);
    }
    if (fAnimationCount)
        if (auto* actor = dynamic_cast<CAnimatingActorResource*>(fActorResource))
            actor->SetLoadedCallback(&CPropScenic::AnimLoaded, this);
    // Looks only at the parent's class. Whether the parent has a body is left to Carrier at each
    // update.
    if (body && fParent && fParent->fEntityClass && fParent->fEntityClass->HasClass(FENTITYCLASSID_PROPBODYBASE))
        bcBodySetFlags(body, kBodyCarried, kBodyCarried);
    if (body && body->collisionNode)
        bcCollisionNodeSetCollisionGroups(body->collisionNode, 0, 0, kScenicExclusion, kScenicExclusion, 1, 1);
    if (fActorResource)
        fActorResource->SetCallback(&CPropScenic::ActorResourceCallback, this);
}

// Writes the velocities a rigid attachment would have, so that props standing on this body read
// the right surface motion. It does not move the body. With an offset of (1, 0, 0), a parent spin
// of (0, 2, 0) and a parent velocity of (5, 0, 0), the result is (5, 0, 2).
void CPropScenic::PostUpdate()
{
    CPropObjectBase::PostUpdate();
    _TBBody* const body = fGetBody();
    CPropObjectBase* carrier = body ? Carrier(fParent) : nullptr;
    // With no carrier the body's velocities stay as the base left them.
    if (!carrier)
        return;
    const _TBBody* parent = carrier->fGetBody();
    TBVector r, spin;
    bmVectorSub(r, body->position, parent->position);
    bmVectorCross(spin, r, parent->angularVelocity);
    bmVectorAdd(body->velocity, parent->velocity, spin);
    body->velocity[3] = 1.0f;
    bmVectorCopy(body->angularVelocity, parent->angularVelocity);
}

void CPropScenic::Render_Midground(TFRoomViewInfo* view)
{
    // Stays null unless a lit prop is drawn while a boss exists, which turns the restoring call at
    // the end into a no-op.
    const TFLightingRig* dimmed = nullptr;
    if (!(fPropFlags & FPROP_LIT)) {
        bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    } else if (g_boss) {
        CFMode_World* world = frCurrentWorld(this);
        dimmed = world ? world->fDefaultLightingRig : nullptr;
        SetRigLights(dimmed, g_BOSS_SCENIC_LIGHT_FADE);
    }
    CPropObjectBase::Render_Midground(view);
    // The rig belongs to the world, so its lights must go back to full colour before anything else
    // is drawn with them.
    SetRigLights(dimmed, 256);
}

void CPropScenic::Render_Foreground(TFRoomViewInfo* view)
{
    CPropObjectBase::Render_Foreground(view);
    // Set after the base has drawn, so the fog state holds this value on return whatever the
    // drawing did to it.
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}

int CPropScenic::SaveNode(char** cursor)
{
    CPropObjectBase::SaveNode(cursor);
    _TBActorInstance* instance = fActorResource ? fActorResource->fInstance : nullptr;
    if (!m_frameShown || !instance) {
        // A word is written in either case, because LoadNode expects one after the base's record.
        UtilWriteInt(cursor, -1);
    } else {
        m_savedFrame = instance->currentFrame;
        UtilWriteInt(cursor, m_savedFrame);
    }
    return 1;
}

void CPropScenic::LoadNode(char** cursor)
{
    // The base must read first, since the frame follows its record in the stream.
    CPropObjectBase::LoadNode(cursor);
    if (!RecordHolds(*cursor, [](CStreamExtent& e) { e.Word(); }))
        return;
    int frame = -1;
    UtilReadInt(cursor, &frame);
    if (frame == -1)
        return;
    // Kept even if ShowFrame finds no instance yet, so that the load callbacks can apply it later.
    m_savedFrame = frame;
    ShowFrame(frame);
}

CFWorldNode* NodeFactory_CPropScenic() { return new ("File", 0, BALLOC_GAME) CPropScenic; }
