/*
 * Runs a platform through a cycle of touch, delay, crumbling, hiding and reassembly. CollidedWith
 * starts the cycle and Update carries it on, one state at a time, using a separate timer for the
 * delay, the loss of collision and the return. Animation ends drive the steps out of crumbling and
 * reassembling, while SpaceOccupied holds the return back. Loading takes a different path:
 * LoadNode sets the collision and the pose directly, or leaves m_framePending for
 * ActorResourceCallback to finish once the actor has loaded.
 */
#include "Props/CPropCrumblingPlatform.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Nodes/SBodyOwner.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/PlatformBody.h"
#include "Props/PlatformRecordReader.h"
#include "bActor/bAnimation.h"
#include "bActor/bActorTypes.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFResourceClient.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kBlend = 0.12f;
constexpr int kSpaceContacts = 10;

// An actor flagged as using an animation tree gives null here, so Play reports failure for it and
// ShowCrumbleFrame cannot pose it.
CFAnimatingActorResource* Animating(CFActorResource* actor)
{
    return actor && !(actor->fActorFlags & FACTOR_ANIMTREE) ? dynamic_cast<CFAnimatingActorResource*>(actor)
                                                             : nullptr;
}

// The player character a body belongs to, or null.
const CPropObjectBase* PlayerOf(const _TBBody* body)
{
    const auto* owner = static_cast<const SBodyOwner*>(body->userData);
    // The owner's kind is checked before its node is used; a body without an owner, or with one of
    // another kind, counts as no player.
    if (!owner || owner->kind != BODYOWNER_BODY)
        return nullptr;
    const auto* prop = dynamic_cast<const CPropObjectBase*>(owner->node);
    return prop && prop->IsClass(FENTITYCLASSID_PLAYABLECHARACTER) ? prop : nullptr;
}

// The box is widened by grow on both sides: a box from 0 to 2 with grow 0.5 takes in 2.4 but not
// 2.5, since the limits themselves are outside.
bool StrictlyInside(const float* p, const _TBCollisionAABox& box, float grow)
{
    for (int i = 0; i < 3; i++)
        if (!(p[i] > box.min[i] - grow && p[i] < box.max[i] + grow))
            return false;
    return true;
}

// Boxes that only touch do not overlap: one ending at y 2 and another starting at y 2 give false,
// so a character standing exactly on top is not in the way by this test.
bool BoxesOverlap(const _TBCollisionAABox& a, const _TBCollisionAABox& b)
{
    for (int i = 0; i < 3; i++)
        if (!(a.min[i] < b.max[i] && b.min[i] < a.max[i]))
            return false;
    return true;
}

}   // namespace

CPropCrumblingPlatform::CPropCrumblingPlatform() { m_reportFlags |= PROPREPORT_COLLISIONS; }

const CECCrumblingObject* CPropCrumblingPlatform::Class() const
{
    return IsClass(FENTITYCLASSID_CRUMBLINGOBJECT) ? static_cast<const CECCrumblingObject*>(fEntityClass) : nullptr;
}

void CPropCrumblingPlatform::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    if (pass != 0)
        return;
    PlatformSetCollisionGroups(GetMainBody());
    if (fActorResource)
        fActorResource->SetCallback(&CPropCrumblingPlatform::ActorResourceCallback, this);
}

bool CPropCrumblingPlatform::Play(uint32_t crc, bool loop)
{
    CFAnimatingActorResource* actor = Animating(fActorResource);
    CFAnimationResource* set = actor ? actor->GetAnimationResource() : nullptr;
    // The segment is looked up first, so a missing animation leaves the actor as it was and the
    // caller can report it.
    if (!actor || !set || !set->FindSegment(crc))
        return false;
    actor->PlayAnim(crc, loop ? FANIMLOOP_LOOP : FANIMLOOP_ONCE, 0, kBlend, 1.0f, 0.0f, nullptr);
    return true;
}

void CPropCrumblingPlatform::SetColliding(bool colliding)
{
    // The flag means the opposite of the argument: colliding clears the no-collision bit, not
    // colliding sets it.
    if (_TBBody* body = GetMainBody())
        bcBodySetFlags(body, BBODYFLAG_NOCOLLISION, colliding ? 0u : uint32_t(BBODYFLAG_NOCOLLISION));
}

int CPropCrumblingPlatform::CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other,
                                         _TBSimulationCollision* collisions, int count)
{
    CPropObjectBase::CollidedWith(otherClass, other, collisions, count);
    const CECCrumblingObject* ec = Class();
    // Only a whole platform reacts. Without this, a character who stays on it would restart the
    // delay with each report and it would never crumble.
    if (!ec || m_state != CRUMBLING_WHOLE || !other || !other->IsClass(FENTITYCLASSID_PLAYABLECHARACTER))
        return 1;
    // A filter of 0 lets any playable character break it; otherwise the character's type must
    // match.
    if (ec->fCharacterFilter != 0) {
        const auto* kind = dynamic_cast<const CECPlayableCharacter*>(other->fEntityClass);
        if (!kind || kind->fPlayableCharacterType != ec->fCharacterFilter)
            return 1;
    }
    m_state = CRUMBLING_TOUCHED;
    if (ec->fRumble && !Play(bkStringCRC("rumble", 0), true))
        bkPrintf("Crumbling platform %s couldnt find its rumbling anim\n", fName);
    m_crumbleTimer = ec->fDelay;
    if (fTransform)
        m_soundUser.PlayPropSound(ec->fTouchSound, fTransform->fPosition);
    return 1;
}

bool CPropCrumblingPlatform::SpaceOccupied() const
{
    _TBBody* self = GetMainBody();
    // Without a body, a bounding box or a simulation there is nothing to test against, and the
    // space counts as free.
    if (!self || !(self->flags & BBODYFLAG_AABOUNDINGBOX) || !self->simulation)
        return false;
    bool occupied = false;
    _TBBody* const sentinel = self->simulation->bodySentinel;
    // The simulation's bodies form a ring closed by the sentinel, which is where the walk starts
    // and ends.
    for (_TBBody* body = sentinel->nextBody; body && body != sentinel; body = body->nextBody) {
        if (body == self || !PlayerOf(body))
            continue;
        // A cheap test on bounds first, so that the full collision test runs only for players
        // close by. A body without a box is tested as its position with its geometry's radius
        // around it.
        bool near;
        if (body->flags & BBODYFLAG_AABOUNDINGBOX) {
            near = BoxesOverlap(self->bounds, body->bounds);
        } else {
            TBVector at;
            bcBodyGetPosition(body, at, BBODYPOSREF_ROTATION);
            near = StrictlyInside(at, self->bounds, body->geometry ? body->geometry->radius : 0.0f);
        }
        _TBCollision contacts[kSpaceContacts];
        if (near && bSimulationCollide(self, body, nullptr, nullptr, nullptr, 0, contacts, kSpaceContacts, 0) != 0)
            occupied = true;
    }
    return occupied;
}

void CPropCrumblingPlatform::Update()
{
    CPropObjectBase::Update();
    const CECCrumblingObject* ec = Class();
    if (!ec)
        return;
    const float dt = CFSystem::deltaTSeconds;
    switch (m_state) {
    case CRUMBLING_TOUCHED:
        m_crumbleTimer -= dt;
        if (m_crumbleTimer > 0.0f)
            return;
        // The rumble was started as a loop, so it is flushed before the crumble animation is
        // played once.
        if (CFAnimatingActorResource* actor = Animating(fActorResource))
            actor->FlushAnims();
        Play(ec->fCrumbleAnimation, false);
        m_state = CRUMBLING_CRUMBLING;
        m_collisionOffTimer = ec->fCollisionTime;
        return;
    case CRUMBLING_CRUMBLING:
        m_collisionOffTimer -= dt;
        // The timer goes on falling below zero, so this repeats until the animation ends; setting
        // the same flag again changes nothing.
        if (m_collisionOffTimer <= 0.0f)
            SetColliding(false);
        if (IsAnimPlaying())
            return;
        m_state = CRUMBLING_CRUMBLED;
        m_reassembleTimer = ec->fReassembleTime;
        // With a collision time of 2 s and an animation of 1 s, the timer still has a second left
        // here. No later state counts it down, so without this the hidden platform would go on
        // colliding.
        if (m_collisionOffTimer > 0.0f) {
            bkPrintf("Crumbing platform %s finished its crumbing anim before the delay elapsed and it turned its "
                     "collision off\n",
                     fName);
            SetColliding(false);
        }
        ShowNode(0);
        return;
    case CRUMBLING_CRUMBLED:
        // The delay is compared exactly with CRUMBLING_NEVER, before anything is subtracted, so a
        // platform that is gone for good never gets to the countdown.
        if (m_reassembleTimer == CRUMBLING_NEVER)
            return;
        m_reassembleTimer -= dt;
        if (m_reassembleTimer >= 0.0f)
            return;
        // Any time step takes -0.1 below zero again, so the space is tested each frame until it is
        // free. The value must also differ from CRUMBLING_NEVER, which would end the retries.
        m_reassembleTimer = -0.1f;   // the next frames test the space again at once
        if (SpaceOccupied())
            return;
        m_state = CRUMBLING_REASSEMBLING;
        // Collision comes back only after the space has tested free, so the platform does not turn
        // solid around a player. The animation is started before the node is shown, so that it
        // does not appear in its crumbled pose.
        SetColliding(true);
        if (!Play(bkStringCRC("reassemble", 0), false))
            bkPrintf("Crumbing platform %s couldnt find its reassmebling anim\n", fName);
        ShowNode(1);
        return;
    case CRUMBLING_REASSEMBLING:
        // Touches are ignored until this step makes it whole again, even though it already
        // collides.
        if (!IsAnimPlaying())
            m_state = CRUMBLING_WHOLE;
        return;
    default:
        return;
    }
}

bool CPropCrumblingPlatform::ShowCrumbleFrame(bool crumbled)
{
    const CECCrumblingObject* ec = Class();
    CFAnimatingActorResource* actor = Animating(fActorResource);
    if (!actor || !actor->fInstance)
        return false;
    CFAnimationResource* set = actor->GetAnimationResource();
    _TBActorAnimSegment* segment = set && ec ? set->FindSegment(ec->fCrumbleAnimation) : nullptr;
    // A segment that names its own actor is posed from that one, otherwise from the animation
    // set's. With no segment the pose is left alone but the result is still true, so the caller
    // does not wait for another load.
    if (segment)
        baSetActorInstanceFrame(actor->fInstance, segment->actor ? segment->actor : set->GetActor(),
                                unsigned(crumbled ? segment->lastFrame : segment->firstFrame));
    return true;
}

void CPropCrumblingPlatform::ActorResourceCallback(EFResourceClientReason reason, CFResourceClient*,
                                                   CFResourceClient*, void* data)
{
    // data is the platform that PostLoadFixup registered with the callback.
    auto* platform = static_cast<CPropCrumblingPlatform*>(data);
    if (reason != FRESOURCEREASON_LOADED || !platform || !platform->m_framePending)
        return;
    // The platform may have been touched between the restore and the actor's arrival; a pose
    // forced on it then would disturb the running animation, so the request is just dropped.
    if (platform->m_state == CRUMBLING_WHOLE || platform->m_state == CRUMBLING_CRUMBLED)
        platform->ShowCrumbleFrame(platform->m_state == CRUMBLING_CRUMBLED);
    platform->m_framePending = 0;
}

int CPropCrumblingPlatform::SaveNode(char** cursor)
{
    if (m_state < CRUMBLING_WHOLE || m_state > CRUMBLING_REASSEMBLING)
        return 1;
    // A platform crumbled with a reassembly time of 5 s is saved as 0, and one with
    // CRUMBLING_NEVER as 3.
    const bool forGood = m_state == CRUMBLING_CRUMBLED && Class() && Class()->fReassembleTime == CRUMBLING_NEVER;
    UtilWriteChar(cursor, char(forGood ? CRUMBLING_CRUMBLED : CRUMBLING_WHOLE));
    return 1;
}

void CPropCrumblingPlatform::LoadNode(char** cursor)
{
    CPlatformRecordReader in(cursor);
    if (!in.State(m_state, CRUMBLING_REASSEMBLING))
        return;
    if (m_state != CRUMBLING_WHOLE && m_state != CRUMBLING_CRUMBLED)
        return;
    const bool crumbled = m_state == CRUMBLING_CRUMBLED;
    SetColliding(!crumbled);
    // Restored crumbled, it stays so: only a platform that never reassembles is saved that way.
    if (crumbled)
        m_reassembleTimer = CRUMBLING_NEVER;
    // False means that there is no actor instance to pose yet, so the request is left for
    // ActorResourceCallback.
    if (!ShowCrumbleFrame(crumbled))
        m_framePending = 1;
}

CFWorldNode* NodeFactory_CPropCrumblingPlatform() { return new ("File", 0, BALLOC_GAME) CPropCrumblingPlatform; }
