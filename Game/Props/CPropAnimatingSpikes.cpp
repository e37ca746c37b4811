/*
 * Moves spikes through retracted, extending, extended and retracting, and hurts one kind of
 * playable character in each state but retracted. The body follows the root motion of the clips:
 * Update adds each frame's translation, then Step decides on a change of state. Set-up waits for
 * the actor and its clips, measures how far the extend clip travels, and pulls the spikes back by
 * that much, so the placed position counts as extended. Timed spikes run on m_clock, while
 * triggered ones wait for ExtendSpikes and RetractSpikes. Spikes on a carrier keep their offset in
 * the carrier's frame, and PostUpdate turns it into a world position.
 */
#include "Props/CPropAnimatingSpikes.h"

#include <cmath>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/PlatformBody.h"
#include "Props/PlatformRecordReader.h"
#include "bActor/bActorTypes.h"
#include "bActor/bAnimation.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFResourceClient.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kSpikesBlend = 0.12f;
constexpr uint32_t kHurtingCharacterKind = 1;

// Gives null for no actor, for one flagged FACTOR_ANIMTREE and for one of another type, so callers
// have to test the result.
CFAnimatingActorResource* SpikesActor(CFActorResource* actor)
{
    return actor && !(actor->fActorFlags & FACTOR_ANIMTREE) ? dynamic_cast<CFAnimatingActorResource*>(actor)
                                                             : nullptr;
}

// Looks the clip up by the CRC of its name. Null covers a missing actor, a missing animation
// resource and an unknown name alike.
_TBActorAnimSegment* SpikesSegment(CFAnimatingActorResource* actor, const char* name)
{
    CFAnimationResource* set = actor ? actor->GetAnimationResource() : nullptr;
    return set ? set->FindSegment(bkStringCRC(name, 0)) : nullptr;
}

// The length of the segment's whole progress in seconds; 0 without it.
float SegmentLength(CFAnimatingActorResource* actor, const char* name)
{
    _TBActorAnimSegment* segment = SpikesSegment(actor, name);
    return segment ? baAnimSegmentDeltaToTime(segment, 1.0f) : 0.0f;
}

}   // namespace

CPropAnimatingSpikes::CPropAnimatingSpikes()
{
    // Asks for both contact and collision reports, which InContactWith and CollidedWith answer.
    fPollingFlags |= FNODEPOLL_MIDGROUND;
    m_reportFlags |= PROPREPORT_CONTACTS | PROPREPORT_COLLISIONS;
}

const CECAnimatingSpikes* CPropAnimatingSpikes::Class() const
{
    return IsClass(FENTITYCLASSID_ANIMATINGSPIKES) ? static_cast<const CECAnimatingSpikes*>(fEntityClass) : nullptr;
}

void CPropAnimatingSpikes::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    const CECAnimatingSpikes* ec = Class();
    auto* carrier = ec ? dynamic_cast<CPropObjectBase*>(ec->fCarrier.node) : nullptr;
    // The test against this keeps the spikes from being attached to themselves.
    if (carrier && carrier != this && carrier->fTransform && fTransform) {
        m_pAttachNode = carrier;
        TBQuaternion inverse;
        bmQuatInverse(inverse, carrier->fTransform->fOrientation);
        TBVector offset;
        bmVectorSub(offset, fTransform->fPosition, carrier->fTransform->fPosition);
        // Turning by the inverse orientation puts the offset into the carrier's frame, so it stays
        // valid when the carrier rotates. An unturned carrier at (10, 0, 0) with spikes at (10, 2,
        // 0) gives (0, 2, 0).
        bmQuatRotateVector2(m_attachOffset, inverse, offset);
        bmQuatMultiply(m_attachOrientation, inverse, fTransform->fOrientation);
        // m_attachOffset moves with the clips, while this copy keeps the extended position for
        // RestoreEnd.
        bmVectorCopy(m_extendedAttachOffset, m_attachOffset);
    }
    // The attachment is worked out first because the callback reads m_pAttachNode and shifts
    // m_attachOffset.
    if (fActorResource)
        fActorResource->SetCallback(&CPropAnimatingSpikes::ActorResourceCallback, this);
    if (fTransform)
        bmVectorSet(m_initialPosition, fTransform->fPosition[0], fTransform->fPosition[1],
                    fTransform->fPosition[2], 1.0f);
}

// Does the set-up once. m_setupDone guards against a second run, which would subtract the extent
// from the position again. Update also calls it directly until it succeeds.
void CPropAnimatingSpikes::ActorResourceCallback(EFResourceClientReason reason, CFResourceClient*,
                                                 CFResourceClient*, void* data)
{
    auto* spikes = static_cast<CPropAnimatingSpikes*>(data);
    if (reason != FRESOURCEREASON_LOADED || !spikes || spikes->m_setupDone)
        return;
    CFAnimatingActorResource* actor = SpikesActor(spikes->fActorResource);
    // The actor can report itself loaded before its clips: the set-up waits
    // for them (Update tries again), or it would find no segment to measure.
    CFAnimationResource* clips = actor && actor->fInstance ? actor->GetAnimationResource() : nullptr;
    if (clips && !clips->fIsLoaded())
        return;
    // The lengths and the extent have to be known before FindAndSetupCorrectStateByTime, which
    // uses both.
    if (actor && actor->fInstance) {
        spikes->m_extendLength = SegmentLength(actor, "extend");
        spikes->m_retractLength = SegmentLength(actor, "retract");
    }
    spikes->FindExtentOfMovement();
    spikes->FindAndSetupCorrectStateByTime(spikes->m_clock);
    const CECAnimatingSpikes* ec = spikes->Class();
    // Extending 0.5 s, staying out 2 s and retracting 0.5 s need 3 s, so a cycle of 2.5 s prints
    // the message. Step would then extend again as soon as the spikes are back. Triggered spikes
    // have no cycle to exceed.
    if (ec && ec->fTriggeredOnly == 0 &&
        spikes->m_extendLength + spikes->m_retractLength + ec->fExtendedTime > ec->fCycleTime)
        bkPrintf("Animated spikes: %s extending anim time + retracting anim time + time active is longer than "
                 "total loop time\n",
                 spikes->fName);
    // Without a carrier m_attachOffset holds a world position, the retracted one. Step puts the
    // body back there after each retraction.
    if (!spikes->m_pAttachNode)
        spikes->BodyPosition(spikes->m_attachOffset);
    spikes->m_setupDone = 1;
}

// Plays the extend clip through at once and adds up its root translation. Without the clip the
// extent is zero, and extended and retracted positions coincide.
void CPropAnimatingSpikes::FindExtentOfMovement()
{
    CFAnimatingActorResource* actor = SpikesActor(fActorResource);
    _TBActorInstance* instance = actor ? actor->fInstance : nullptr;
    if (!instance)
        return;
    bmVectorSet(m_extent, 0.0f, 0.0f, 0.0f, 1.0f);
    _TBActorAnimSegment* segment = SpikesSegment(actor, "extend");
    if (!segment)
        return;
    actor->PlayAnim(segment->crc, FANIMLOOP_ONCE, 0, kSpikesBlend, 1.0f, 0.0f, nullptr);
    // Played through a frame step at a time; a step of no time still counts one frame, and the loop ends
    // after the segment's frames even when the animation never says it has stopped.
    const float step = CFSystem::deltaT60ths > 0.0f ? CFSystem::deltaT60ths : 1.0f;
    // Frame numbers are divided by 1024 and both ends count: 0 to 30720 gives 31 frames. With a
    // frameTime of 2048, two units a frame, and a step of 1, the limit is 62 + 1 = 63 steps.
    const int64_t frames = (int64_t(segment->lastFrame) - segment->firstFrame) / 1024 + 1;
    const float frameTime = segment->frameTime > 0 ? float(segment->frameTime) / 1024.0f : 1.0f;
    const int64_t steps = int64_t(std::ceil(double(frames) * frameTime / step)) + 1;
    TBVector displacement, spin;
    for (int64_t i = 0; i < steps && actor->IsAnimPlaying(); i++) {
        bmVectorSet(displacement, 0.0f, 0.0f, 0.0f, 1.0f);
        bmQuatCopy(spin, bIdentityQuaternion);
        baUpdateNodes(instance, step, displacement, spin);
        for (int axis = 0; axis < 3; axis++)
            m_extent[axis] += instance->rootTranslation[axis];
    }
}

// The caller passes m_clock by reference, so this sets the running clock. The spikes start
// retracted whatever the percentage, which only changes how long they wait before the first
// extension.
void CPropAnimatingSpikes::FindAndSetupCorrectStateByTime(float& time)
{
    const CECAnimatingSpikes* ec = Class();
    const float cycle = ec ? ec->fCycleTime : 0.0f;
    const float active = ec ? ec->fExtendedTime : 0.0f;
    const float offset = ec ? ec->fStartPercent : 0.0f;
    // With a cycle of 5 s and 3 s of movement and active time, 2 s are idle. At 50 percent the
    // clock starts at 5 - 0.5 * 2 = 4, so the spikes extend after 1 s; 0 percent starts at 5 and
    // extends almost at once.
    time = cycle - offset * 0.01f * (cycle - (m_extendLength + m_retractLength + active));
    PlayLoop("retracted", ec && ec->fLoopRetracted);
    m_state = SPIKES_RETRACTED;
    TBVector at;
    BodyPosition(at);
    // The spikes are placed in their extended position, so going back by the extent gives the
    // retracted one. The carrier offset needs the same shift, or PostUpdate would put them out
    // again.
    bmVectorSub(at, at, m_extent);
    Place(at);
    if (m_pAttachNode)
        bmVectorSub(m_attachOffset, m_attachOffset, m_extent);
}

// The body's position comes first, because it is what Place moves; the node's transform stands in
// when there is no body.
void CPropAnimatingSpikes::BodyPosition(float* out) const
{
    if (_TBBody* body = GetMainBody())
        bcBodyGetPosition(body, out, BBODYPOSREF_ROTATION);
    else if (fTransform)
        bmVectorCopy(out, fTransform->fPosition);
    out[3] = 1.0f;
}

void CPropAnimatingSpikes::Place(const float* point) { PlatformPlaceBody(GetMainBody(), point); }

void CPropAnimatingSpikes::PlayOnce(const char* name, float start)
{
    CFAnimatingActorResource* actor = SpikesActor(fActorResource);
    if (!actor)
        return;
    if (actor->GetAnimationResource())
        actor->FlushAnims();
    actor->PlayAnim(bkStringCRC(name, 0), FANIMLOOP_ONCE, 0, kSpikesBlend, 1.0f, start, nullptr);
}

// Does nothing when the class does not want the loop, so the actor is left as the previous clip
// ended.
void CPropAnimatingSpikes::PlayLoop(const char* name, bool wanted)
{
    if (CFAnimatingActorResource* actor = wanted ? SpikesActor(fActorResource) : nullptr)
        actor->PlayAnim(bkStringCRC(name, 0), FANIMLOOP_LOOP, 0, kSpikesBlend, 1.0f, 0.0f, nullptr);
}

void CPropAnimatingSpikes::Update()
{
    CPropObjectBase::Update();
    CFAnimatingActorResource* actor = SpikesActor(fActorResource);
    if (!actor || !actor->fIsLoaded() || !actor->fInstance)
        return;
    // The callback may have come before the clips were loaded, so the set-up is tried again each
    // frame. Until it is done, no movement or state change takes place.
    if (!m_setupDone)
        ActorResourceCallback(FRESOURCEREASON_LOADED, nullptr, nullptr, this);
    if (!m_setupDone)
        return;
    // Read before Step can start another clip, so Step judges the clip that was running in this
    // frame.
    const bool playing = actor->IsAnimPlaying();
    if (playing) {
        // The translation is added in any state, so a looping clip with root motion of its own
        // moves the spikes too.
        const float* delta = actor->fInstance->rootTranslation;
        TBVector at;
        BodyPosition(at);
        for (int axis = 0; axis < 3; axis++)
            at[axis] += delta[axis];
        Place(at);
        // PostUpdate places attached spikes from this offset, so the movement has to go into it or
        // it would be lost.
        if (m_pAttachNode)
            for (int axis = 0; axis < 3; axis++)
                m_attachOffset[axis] += delta[axis];
    }
    Step(playing);
}

// Makes at most one change of state per call. Movements end when their clip stops playing, and
// rests end by the clock, which stands near 0 when an extension begins. Triggered spikes leave the
// two resting states only through ExtendSpikes and RetractSpikes.
void CPropAnimatingSpikes::Step(bool playing)
{
    const CECAnimatingSpikes* ec = Class();
    const bool timed = ec && ec->fTriggeredOnly == 0;
    m_clock += CFSystem::deltaTSeconds;
    switch (m_state) {
    case SPIKES_EXTENDING:
        if (!playing) {
            PlayLoop("extended", ec && ec->fLoopExtended);
            m_state = SPIKES_EXTENDED;
        }
        return;
    case SPIKES_EXTENDED:
        // The clock has run since the extension began, so the clip's length is added: 0.5 s of
        // extending and 2 s out make 2.5 s. The flag timed also implies that ec is not null.
        if (timed && m_clock > m_extendLength + ec->fExtendedTime) {
            PlayOnce("retract");
            m_state = SPIKES_RETRACTING;
        }
        return;
    case SPIKES_RETRACTING:
        if (!playing) {
            PlayLoop("retracted", ec && ec->fLoopRetracted);
            // Returns to the stored retracted position, so small differences between the two
            // clips' movements do not build up over many cycles.
            if (!m_pAttachNode)
                Place(m_attachOffset);
            m_state = SPIKES_RETRACTED;
        }
        return;
    case SPIKES_RETRACTED:
        // Strictly past the cycle: a clock exactly at the cycle time waits a frame more.
        if (timed && m_clock > ec->fCycleTime) {
            // Subtracting the cycle and not zeroing the clock keeps the overshoot: 5.02 s with a
            // cycle of 5 s goes on from 0.02 s, so the rhythm does not drift.
            m_clock -= ec->fCycleTime;
            PlayOnce("extend");
            m_state = SPIKES_EXTENDING;
        }
        return;
    default:
        return;
    }
}

// Rebuilds the world pose from the carrier's body each frame, undoing the change of frame made in
// PostLoadFixup. For attached spikes this replaces the position Update gave the body.
void CPropAnimatingSpikes::PostUpdate()
{
    CPropObjectBase::PostUpdate();
    _TBBody* carrier = m_pAttachNode ? m_pAttachNode->GetMainBody() : nullptr;
    _TBBody* body = GetMainBody();
    if (!carrier || !body)
        return;
    TBVector at;
    TBQuaternion carrierOrientation, orientation;
    bcBodyGetPosition(carrier, at, BBODYPOSREF_ROTATION);
    bcBodyGetOrientation(carrier, carrierOrientation, BBODYPOSREF_ROTATION);
    TBVector turned;
    bmQuatRotateVector2(turned, carrierOrientation, m_attachOffset);
    bmVectorAdd(at, at, turned);
    at[3] = 1.0f;
    Place(at);
    bmQuatMultiply(orientation, carrierOrientation, m_attachOrientation);
    bcBodySetOrientation(body, orientation, BBODYPOSREF_ROTATION);
}

// Works only from the fully retracted state; a call during a movement is dropped and not
// remembered. The class value has to be exactly 1, since 0 means the cycle in Step drives the
// spikes.
void CPropAnimatingSpikes::ExtendSpikes()
{
    if (m_state != SPIKES_RETRACTED)
        return;
    const CECAnimatingSpikes* ec = Class();
    if (!ec || ec->fTriggeredOnly != 1) {
        bkPrintf("Animated spikes %s: ExtendSpikes called on time based spikes, spikes should be static\n",
                 fName);
        return;
    }
    PlayOnce("extend");
    m_state = SPIKES_EXTENDING;
}

// The counterpart of ExtendSpikes, accepted only when fully extended. Triggered spikes stay out
// until this is called.
void CPropAnimatingSpikes::RetractSpikes()
{
    if (m_state != SPIKES_EXTENDED)
        return;
    const CECAnimatingSpikes* ec = Class();
    if (!ec || ec->fTriggeredOnly != 1) {
        bkPrintf("Animated spikes %s: ContractSpikes called on time based spikes, spikes should be static\n",
                 fName);
        return;
    }
    PlayOnce("retract");
    m_state = SPIKES_RETRACTING;
}

void CPropAnimatingSpikes::HarmPlayer(CPropObjectBase* other, const float* point)
{
    if (!other || !other->IsClass(FENTITYCLASSID_PLAYABLECHARACTER))
        return;
    // The cast relies on the class test above, so the two checks have to stay in this order.
    if (static_cast<const CECPlayableCharacter*>(other->fEntityClass)->fPlayableCharacterType != kHurtingCharacterKind)
        return;
    TBVector position = {0.0f, 0.0f, 0.0f, 1.0f}, direction = {0.0f, 0.0f, 0.0f, 1.0f};
    if (fTransform)
        bmVectorCopy(position, fTransform->fPosition);
    // The direction runs from the character's position to the contact point. Without a point it
    // stays zero and the damage is still dealt.
    if (other->fTransform && point)
        bmVectorSub(direction, point, other->fTransform->fPosition);
    SDamage damage = SDamage::Of(DAMAGEDBY_SPIKES, position, direction);
    damage.m_pSource = this;
    other->Damage(&damage);
}

int CPropAnimatingSpikes::CollidedWith(EFEntityClassId, CPropObjectBase* other, _TBSimulationCollision* collisions,
                                       int count)
{
    // Spikes hurt while moving in either direction as well as when fully out. Only the first
    // collision's point is used, and the character is hurt even when no point is given.
    if (m_state != SPIKES_RETRACTED)
        HarmPlayer(other, collisions && count > 0 ? collisions->collision.point : nullptr);
    return 1;
}

void CPropAnimatingSpikes::InContactWith(EFEntityClassId, CPropObjectBase* other, _TBSimulationContact* contact,
                                         int n)
{
    if (m_state != SPIKES_RETRACTED)
        HarmPlayer(other, contact && n > 0 ? contact->collision.point : nullptr);
}

int CPropAnimatingSpikes::SaveNode(char** cursor)
{
    CPropObjectBase::SaveNode(cursor);
    UtilWriteFloat(cursor, m_clock);
    UtilWriteChar(cursor, char(m_state));
    // Only a movement in progress needs its position and clip progress; RestoreEnd works out the
    // resting states from the state alone. The record therefore varies in length, and LoadNode has
    // to read it in the same order.
    if (m_state == SPIKES_EXTENDING || m_state == SPIKES_RETRACTING) {
        TBVector at;
        if (m_pAttachNode)
            bmVectorCopy(at, m_attachOffset);
        else
            BodyPosition(at);
        UtilWriteVector(cursor, at, 0);
        CFAnimatingActorResource* actor = SpikesActor(fActorResource);
        UtilWriteFloat(cursor, actor ? actor->GetAnimProgress() : 0.0f);
    }
    return 1;
}

void CPropAnimatingSpikes::PoseAtEnd(const char* name)
{
    CFAnimatingActorResource* actor = SpikesActor(fActorResource);
    _TBActorAnimSegment* segment = SpikesSegment(actor, name);
    if (!segment || !actor->fInstance)
        return;
    // A segment may name its own actor. If not, the resource's actor serves, and that resource
    // exists because the segment was found in it.
    _TBActor* source = segment->actor ? segment->actor : actor->GetAnimationResource()->GetActor();
    baSetActorInstanceFrame(actor->fInstance, source, unsigned(segment->lastFrame));
}

// Rebuilds a resting state without playing the movement: the pose from the clip's last frame, the
// position from the stored extended one. With a placed height of 2 and an extent of 1.5, retracted
// spikes stand at 0.5.
void CPropAnimatingSpikes::RestoreEnd(bool extended)
{
    const CECAnimatingSpikes* ec = Class();
    PoseAtEnd(extended ? "extend" : "retract");
    PlayLoop(extended ? "extended" : "retracted", ec && (extended ? ec->fLoopExtended : ec->fLoopRetracted));
    TBVector at;
    bmVectorCopy(at, m_pAttachNode ? m_extendedAttachOffset : m_initialPosition);
    if (!extended)
        bmVectorSub(at, at, m_extent);
    at[3] = 1.0f;
    // With a carrier only the offset is set, and PostUpdate moves the body from it.
    if (m_pAttachNode)
        bmVectorCopy(m_attachOffset, at);
    else
        Place(at);
}

void CPropAnimatingSpikes::LoadNode(char** cursor)
{
    CPropObjectBase::LoadNode(cursor);
    CPlatformRecordReader in(cursor);
    in.Float(m_clock);
    // When the state cannot be read, the rest of the record is left alone.
    if (!in.State(m_state, SPIKES_RETRACTED))
        return;
    if (m_state == SPIKES_EXTENDED || m_state == SPIKES_RETRACTED) {
        RestoreEnd(m_state == SPIKES_EXTENDED);
        return;
    }
    TBVector at;
    BodyPosition(at);
    // The vector has the meaning SaveNode gave it: an offset in the carrier's frame when attached,
    // a world position otherwise. The current value is set as the starting point before the read.
    if (m_pAttachNode)
        bmVectorCopy(at, m_attachOffset);
    float progress = 0.0f;
    in.Vector(at);
    in.Float(progress);
    if (m_pAttachNode)
        bmVectorCopy(m_attachOffset, at);
    else
        Place(at);
    CFAnimatingActorResource* actor = SpikesActor(fActorResource);
    // The saved progress is passed as the start, so the clip goes on from where it was and its
    // remaining root motion completes the movement from the restored position.
    if (actor && actor->GetAnimationResource())
        actor->PlayAnim(bkStringCRC(m_state == SPIKES_EXTENDING ? "extend" : "retract", 0), FANIMLOOP_ONCE, 0,
                        kSpikesBlend, 1.0f, progress, nullptr);
}

CFWorldNode* NodeFactory_CPropAnimatingSpikes() { return new ("File", 0, BALLOC_GAME) CPropAnimatingSpikes; }
