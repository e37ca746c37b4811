/*
 * Drives a sliding door as a small state machine. PostLoadFixup works out the closed and open
 * positions, builds the optional second leaf and picks the starting state; the four operations
 * then begin a change, and Update carries it on to a resting state. Most states end in
 * PlaceLeaves, which moves the collision bodies, and PostSimulation copies the second body's pose
 * to the transform its actor is drawn with. m_doorState, m_moveTimer and the two pending flags are
 * shared by the operations and Update, so a change must start through an operation for the timer
 * and flag to match the state. The extents in fBounds are filled in separately, once the actor has
 * loaded.
 */
#include "Props/CPropDoors.h"

#include <cmath>

#include "Characters/CPropPlayableCharacter.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Player/DebugMessage.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropKeypad.h"
#include "Props/PlatformBody.h"
#include "Props/PlatformRecordReader.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bActor/bActorTypes.h"
#include "bDisplay/bSprite.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFCamera.h"
#include "feCore/CFResourceClient.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"

// Indexed by EDoorAnims, so the order here must match the enum; a swapped pair would play the
// wrong movement without any error.
const char* const g_doorAnims[DOORANIM_COUNT] = {"doorunlock",     "doorlock",      "dooropenstart",
                                                 "dooropenloop",   "dooropenend",   "doorclosestart",
                                                 "doorcloseloop",  "doorcloseend"};

namespace {

constexpr float kDoorAnimBlend = 0.12f;
// A point counts as near only within this height of the door's bounds.
constexpr float kDoorProximityHeight = 300.0f;
constexpr float kDoorSoundNear = 50.0f, kDoorSoundFar = 5000.0f;
constexpr int kDoorSoundVolume = 255;
constexpr unsigned kDoorSoundFlags = 0xC0000000u;
// The body flag doors set (what it selects is the simulation's matter).
constexpr unsigned kDoorBodyFlag = 0x100;

// The four animations that Update has to watch are hashed once in PostLoadFixup; the two end
// animations are hashed here at the moment they play.
uint32_t DoorAnimCrc(EDoorAnims anim) { return bkStringCRC(g_doorAnims[anim], 0); }

// Gives null for a missing actor, for one flagged as an animation tree and for one of another
// type, so callers treat all three as a door without animations.
CFAnimatingActorResource* AnimatingActor(CFActorResource* actor)
{
    return actor && !(actor->fActorFlags & FACTOR_ANIMTREE) ? dynamic_cast<CFAnimatingActorResource*>(actor)
                                                             : nullptr;
}

void StopLoop(CFSoundResource* sound)
{
    if (sound && sound->IsActive())
        sound->Stop();
}

}   // namespace

CPropDoors::CPropDoors() = default;

CPropDoors::~CPropDoors()
{
    // An actor and transform taken from a named node still belong to that node, so only the door's
    // own are released.
    if (m_pLeaf2Actor && !m_leaf2FromNode)
        m_pLeaf2Actor->Release();
    if (m_pLeaf2Transform && !m_leaf2FromNode)
        m_pLeaf2Transform->Release();
    // The body was created on the geometry, so it goes first and the geometry after it.
    if (m_pLeaf2Body)
        bcBodyDelete(m_pLeaf2Body, 0);
    if (m_pLeaf2Geometry)
        bcCollisionGeometryDelete(m_pLeaf2Geometry, 0);
}

const CECDoors* CPropDoors::Class() const
{
    // The class id is checked before the static cast, so a node of another class yields null, and
    // callers use that to leave the door inert.
    return IsClass(FENTITYCLASSID_DOORS) ? static_cast<const CECDoors*>(fEntityClass) : nullptr;
}

bool CPropDoors::TwoLeaves() const
{
    const CECDoors* ec = Class();
    return ec && ec->fDoorKind == 1;
}

void CPropDoors::MakeSecondLeaf(const CECDoors* ec)
{
    _TBBody* body = fGetBody();
    // The name alone decides between a copy and a separate actor; the second-leaf node is looked
    // at only when a name is present.
    const bool named = ec->fSecondLeafActor[0] != 0;
    if (body && body->geometry) {
        // The first leaf's shape, moved by its centre: the second leaf meets the first at the middle.
        TBVector offset;
        // The sign goes with the orientation. An unnamed leaf is given a half turn, which carries
        // a positive offset over to the other side; a named leaf keeps the first leaf's
        // orientation, so its offset is negated instead.
        bmVectorCMul(offset, body->geometry->centreOfGeometry, named ? -1.0f : 1.0f);
        offset[3] = 1.0f;
        m_leafGeometryKind = body->geometry->type;
        m_pLeaf2Geometry = bcCollisionGeometryAttach(nullptr, body->geometry, offset, nullptr, 1);
        // The body is created outside any simulation and added below, where the parent collision
        // node can be given. It starts with the first leaf's orientation; Update gives it its own
        // every frame.
        if (m_pLeaf2Geometry)
            m_pLeaf2Body = bcBodyCreate(nullptr, m_pLeaf2Geometry, nullptr, m_closedPosition, m_startOrientation,
                                        int(body->flags & BBODYFLAG_MOVING), body->material, body->userData);
        // The second leaf's collision node hangs beside the first's.
        if (m_pLeaf2Body && body->simulation)
            bcSimulationAddBody(body->simulation, m_pLeaf2Body, nullptr,
                                body->collisionNode ? body->collisionNode->parent : nullptr);
    }
    bmQuatCopy(m_leaf2Orientation, m_startOrientation);
    CFWorldNodeSimulationObject* leafNode = nullptr;
    if (!named) {
        if (fActorResource)
            m_pLeaf2Actor = CreateActorResourceByCRC(fActorResource->GetPackageCRC(), fActorResource->fNameCRC);
        // The copy faces the other way: half a turn about y, about x for a door sliding along y.
        TBQuaternion half;
        if (ec->fSlideAxis == 1)
            bmQuatXRotation(half, float(M_PI));
        else
            bmQuatYRotation(half, float(M_PI));
        // Update writes this orientation back to the second body each frame, so the turn has to be
        // stored here and not just applied to the actor.
        bmQuatMultiply(m_leaf2Orientation, half, m_startOrientation);
    } else if (ec->fSecondLeafNode.node) {
        leafNode = dynamic_cast<CFWorldNodeSimulationObject*>(ec->fSecondLeafNode.node);
        if (leafNode) {
            m_pLeaf2Actor = leafNode->fActorResource;
            // The door draws this actor itself in Render_Midground, so the node that supplied it
            // is hidden and disabled.
            leafNode->ShowNode(0);
            leafNode->EnableNode(0);
        }
    } else {
        // The class field may be filled to its last character with no terminator, so the buffer is
        // one longer and starts zeroed.
        char name[sizeof ec->fSecondLeafActor + 1] = {};
        for (size_t i = 0; i < sizeof ec->fSecondLeafActor; i++)
            name[i] = ec->fSecondLeafActor[i];
        m_pLeaf2Actor = CreateActorResource(fActorResource ? fActorResource->GetPackageCRC() : 0, name);
    }
    if (leafNode && leafNode->fTransform) {
        // From here on PostSimulation writes to the node's own transform, and the destructor
        // leaves both it and the actor alone.
        m_leaf2FromNode = true;
        m_pLeaf2Transform = leafNode->fTransform;
    } else if (m_pLeaf2Actor) {
        m_leaf2FromNode = false;
        const unsigned scaled = leafNode && leafNode->fTransform ? leafNode->fTransform->fFlags & FTRANSFORM_SCALED : 0u;
        m_pLeaf2Transform = new ("File", 0, BALLOC_GAME) CFMovingTransform(FTRANSFORM_ORIENTED | scaled);
        bmVectorCopy(m_pLeaf2Transform->fPosition, m_closedPosition);
        bmQuatCopy(m_pLeaf2Transform->fOrientation, m_leaf2Orientation);
        m_pLeaf2Actor->SetTransform(m_pLeaf2Transform);
    }
    if (m_pLeaf2Actor)
        m_pLeaf2Actor->fOwner = this;
    // The sign of the distance is dropped for two leaves, since they part in opposite directions
    // anyway. A distance of 1.5 gives 150: the first leaf opens 150 along the slide axis and the
    // second 150 against it.
    const float d = std::fabs(ec->fOpenDistance * 100.0f);
    bmVectorCMulAdd(m_openPosition, m_slideAxis, d, m_closedPosition);
    bmVectorCopy(m_leaf2ClosedPosition, m_closedPosition);
    bmVectorCMulAdd(m_leaf2OpenPosition, m_slideAxis, -d, m_closedPosition);
    m_openPosition[3] = m_leaf2OpenPosition[3] = 1.0f;
}

void CPropDoors::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    const CECDoors* ec = Class();
    if (!ec)
        return;
    // The keypad pointers are looked up in the first pass, so their display is set in the last
    // one.
    if (pass == fLastFixupPassNumber)
        ShowKeypads(m_doorState == DOOR_LOCKED);
    if (pass != fFirstFixupPassNumber)
        return;
    fFlags |= FWORLDNODE_BOUNDSGIVEN;
    // The placed transform is taken as the closed pose, even for a door that starts open.
    if (fTransform) {
        bmVectorCopy(m_closedPosition, fTransform->fPosition);
        m_closedPosition[3] = 1.0f;
        bmQuatCopy(m_startOrientation, fTransform->fOrientation);
    }
    TBMatrix rotation;
    bmQuatToMatrix(rotation, m_startOrientation);
    // An axis number above 2 falls back to 0, which keeps the row index within the rotation
    // matrix. The same fallback is used wherever the bounds are indexed, so movement and extents
    // stay on one axis.
    const int axis = ec->fSlideAxis <= 2 ? int(ec->fSlideAxis) : 0;
    bmVectorSet(m_slideAxis, rotation[axis][0], rotation[axis][1], rotation[axis][2], 0.0f);
    if (TwoLeaves()) {
        MakeSecondLeaf(ec);
    } else {
        // A single leaf keeps the sign of the distance, so a negative value slides it the other
        // way: -1.2 opens it 120 against the slide axis.
        bmVectorCMulAdd(m_openPosition, m_slideAxis, ec->fOpenDistance * 100.0f, m_closedPosition);
        m_openPosition[3] = 1.0f;
    }
    m_animOpenStart = DoorAnimCrc(DOORANIM_OPENSTART);
    m_animUnlock = DoorAnimCrc(DOORANIM_UNLOCK);
    m_animCloseStart = DoorAnimCrc(DOORANIM_CLOSESTART);
    m_animLock = DoorAnimCrc(DOORANIM_LOCK);
    const float radius = ec->fProximityRadius * 100.0f;
    // Kept squared so that CheckPointProximity needs no square root; SaveNode stores the squared
    // value too.
    m_proximityRadiusSquared = radius * radius;
    m_pKeypads[0] = dynamic_cast<CPropKeypad*>(ec->fKeypad1.node);
    m_pKeypads[1] = dynamic_cast<CPropKeypad*>(ec->fKeypad2.node);
    m_openMode = int32_t(ec->fOpeningRule);
    m_doorState = int32_t(ec->fStartState);
    // Only resting states may start a door, because a moving one would need a timer and a pending
    // flag that are not set up here. A start state of 4, opening, is reported and becomes locked.
    if (m_doorState != DOOR_LOCKED && m_doorState != DOOR_CLOSED && m_doorState != DOOR_OPEN) {
        DebugMessage("door: %s initialised with a starting state other than unlocked, locked or open", fName);
        m_doorState = DOOR_LOCKED;
    }
    // Needs the open positions of both leaves, so it must follow the setup above.
    PlaceLeaves(m_doorState == DOOR_OPEN ? 1.0f : 0.0f);
    // Without a transform both sound pointers stay null; StartSlide and StopLoop check for that.
    if (fTransform) {
        m_pOpenSound =
            m_soundUser.CreateSoundPositional(ec->fOpenSound, ec->fOpenSound, fTransform, kDoorSoundNear, kDoorSoundFar,
                                              kDoorSoundVolume, kDoorSoundFlags, FPACKAGECRC_ANY);
        m_pCloseSound =
            m_soundUser.CreateSoundPositional(ec->fCloseSound, ec->fCloseSound, fTransform, kDoorSoundNear,
                                              kDoorSoundFar, kDoorSoundVolume, kDoorSoundFlags, FPACKAGECRC_ANY);
    }
    if (_TBBody* body = fGetBody())
        bcBodySetFlags(body, kDoorBodyFlag, kDoorBodyFlag);
    if (fActorResource)
        fActorResource->SetCallback(&CPropDoors::ActorResourceCallback, this);
}

void CPropDoors::PreShutdown(int pass)
{
    // Takes the body out of the simulation while it still exists; the destructor deletes it later.
    if (m_pLeaf2Body && m_pLeaf2Body->simulation)
        bcSimulationRemoveBody(m_pLeaf2Body->simulation, m_pLeaf2Body);
    CPropObjectBase::PreShutdown(pass);
}

void CPropDoors::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                         unsigned int sectorPackageCrc)
{
    CPropObjectBase::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
    const CECDoors* ec = Class();
    // Only an actor the door created itself is registered here; one that came from a node is
    // skipped.
    if (!ec || !m_pLeaf2Actor || m_leaf2FromNode || ec->fSecondLeafNode.node)
        return;
    // A copy has the same package and name CRC as the first leaf's actor and asks for the second
    // location; an actor with its own name asks for the first.
    const EFDeployLocation location = ec->fSecondLeafActor[0] ? FDEPLOY_FIRST : FDEPLOY_SECOND;
    // The registration returns the actor to use from now on, so the old pointer is replaced and
    // the result is tested before use.
    m_pLeaf2Actor = static_cast<CFActorResource*>(
        fRegisterResourceClientEx(m_pLeaf2Actor, world, globalPackageCrc, sectorPackageCrc, location, 0));
    if (m_pLeaf2Actor && (m_pLeaf2Actor->fActorFlags & FACTOR_HASANIMSET)) {
        auto* animated = static_cast<CFBaseAnimActorResource*>(m_pLeaf2Actor);
        // An animated leaf that has no animations yet takes the set with the actor's own package
        // and name CRC.
        if (!animated->GetAnimationResource())
            animated->SetAnimationResource(m_pLeaf2Actor->GetPackageCRC(), m_pLeaf2Actor->fNameCRC, 0);
        if (fDefaultAnimation)
            animated->SetDefaultAnim(fDefaultAnimation, 1);
    }
}

// Rewrites one axis of the box; the other two keep what CalculateBounds gave them.
void CPropDoors::SetExtent(float lo, float hi)
{
    const CECDoors* ec = Class();
    const int axis = ec && ec->fSlideAxis <= 2 ? int(ec->fSlideAxis) : 0;
    fBounds.min[axis] = lo;
    fBounds.max[axis] = hi;
}

void CPropDoors::ActorResourceCallback(EFResourceClientReason reason, CFResourceClient*, CFResourceClient*,
                                       void* data)
{
    auto* door = static_cast<CPropDoors*>(data);
    const CECDoors* ec = door ? door->Class() : nullptr;
    // Runs once per door. CalculateBounds rewrites the box, so a second run would overwrite the
    // extents that opening and closing have set since.
    if (reason != FRESOURCEREASON_LOADED || !ec || !door->m_boundsPending)
        return;
    door->CalculateBounds();
    const int axis = ec->fSlideAxis <= 2 ? int(ec->fSlideAxis) : 0;
    const float lo = door->fBounds.min[axis], hi = door->fBounds.max[axis];
    const float distance = ec->fOpenDistance * 100.0f;
    if (door->TwoLeaves()) {
        // Two leaves cover the same distance on both sides, so the larger reach is mirrored. With
        // lo -10, hi 90 and a distance of 120, the closed extent is -90 to 90 and the open one
        // -210 to 210.
        const float e = std::fmax(std::fabs(lo), hi);
        door->m_closedBoundsMin = -e;
        door->m_closedBoundsMax = e;
        door->m_openBoundsMin = -(e + std::fabs(distance));
        door->m_openBoundsMax = e + std::fabs(distance);
    } else {
        door->m_closedBoundsMin = lo;
        door->m_closedBoundsMax = hi;
        // The open extent covers the closed place as well as the open one, growing only on the
        // side the leaf moves to. With lo -50, hi 50 and a distance of -100 it becomes -150 to 50.
        door->m_openBoundsMin = distance > 0.0f ? lo : lo + distance;
        door->m_openBoundsMax = distance > 0.0f ? hi + distance : hi;
    }
    door->SetBoundsByMinMaxValues(EPSEDoorStates(ec->fStartState));
    door->m_boundsPending = 0;
}

void CPropDoors::SetBoundsByMinMaxValues(EPSEDoorStates state)
{
    if (state == DOOR_LOCKED || state == DOOR_CLOSED) {
        if (_TBBody* body = fGetBody())
            PlatformPlaceBody(body, m_closedPosition);
        if (TwoLeaves())
            SetExtent(m_closedBoundsMin, m_closedBoundsMax);
    } else if (state == DOOR_OPEN && TwoLeaves()) {
        SetExtent(m_openBoundsMin, m_openBoundsMax);
    }
}

bool CPropDoors::CheckPointProximity(const float* point) const
{
    // Measured from the closed position, so the area does not travel with a sliding leaf. On a
    // door that slides along y, the height band does change as SetExtent alters the bounds.
    const float y = m_closedPosition[1];
    if (!(point[1] > y + fBounds.min[1] - kDoorProximityHeight && point[1] < y + fBounds.max[1] + kDoorProximityHeight))
        return false;
    const float dx = point[0] - m_closedPosition[0], dz = point[2] - m_closedPosition[2];
    // Height is left out, which makes the area an upright cylinder. With a radius of 300 the limit
    // is 90000: a point 200 away on both axes gives 80000 and is near. A radius of zero lets
    // nobody count as near.
    return dx * dx + dz * dz < m_proximityRadiusSquared;
}

bool CPropDoors::KindAllowed() const
{
    const CECDoors* ec = Class();
    // A restriction of 0 admits everybody, even when there is no current character; with any other
    // value, having no character fails the test.
    if (!ec || ec->fCharacterRestriction == 0)
        return true;
    const CPropCharacter* current = CCharacterManager::CurrentCharacter();
    const auto* kind = current ? dynamic_cast<const CECPlayableCharacter*>(current->fEntityClass) : nullptr;
    return kind && kind->fPlayableCharacterType == ec->fCharacterRestriction;
}

bool CPropDoors::SomebodyNear(bool camera) const
{
    // The kind test also covers the camera, so a camera in range does not count while the wrong
    // kind of character is current.
    if (!KindAllowed())
        return false;
    const CPropCharacter* current = CCharacterManager::CurrentCharacter();
    if (current && current->fTransform && CheckPointProximity(current->fTransform->fPosition))
        return true;
    // Opening asks for the character alone, while closing also asks about the camera, so a door
    // stays open until both are out of range.
    return camera && fCurrentCamera && fCurrentCamera->fTransform &&
           CheckPointProximity(fCurrentCamera->fTransform->fPosition);
}

// Takes 0 for closed and 1 for open; callers keep the share within that range. Only bodies are
// moved here, and a leaf without a body is skipped.
void CPropDoors::PlaceLeaves(float open)
{
    TBVector at;
    if (_TBBody* body = fGetBody()) {
        bmVectorLerp(at, m_closedPosition, m_openPosition, open);
        at[3] = 1.0f;
        PlatformPlaceBody(body, at);
    }
    if (m_pLeaf2Body) {
        bmVectorLerp(at, m_leaf2ClosedPosition, m_leaf2OpenPosition, open);
        at[3] = 1.0f;
        PlatformPlaceBody(m_pLeaf2Body, at);
    }
}

void CPropDoors::PlayDoorAnim(uint32_t crc)
{
    CFAnimatingActorResource* actor = AnimatingActor(fActorResource);
    CFAnimationResource* set = actor ? actor->GetAnimationResource() : nullptr;
    // A door whose set lacks this segment goes on without it; the state change does not depend on
    // the animation having started.
    if (set && set->FindSegment(crc))
        actor->PlayAnim(crc, FANIMLOOP_ONCE, 0, kDoorAnimBlend, 1.0f, 0.0f, nullptr);
}

bool CPropDoors::Playing(uint32_t crc)
{
    CFAnimatingActorResource* actor = AnimatingActor(fActorResource);
    // An actor without animations counts as finished, so such a door locks, unlocks or begins its
    // slide at the next Update and cannot get stuck waiting.
    return actor && actor->GetAnimationResource() && IsAnimPlaying(crc);
}

void CPropDoors::ShowKeypads(bool locked)
{
    for (CPropKeypad* keypad : m_pKeypads)
        if (keypad)
            locked ? keypad->ShowLocked() : keypad->ShowUnlocked();
}

// Shared by opening and closing. In any state but the expected one it returns 0 and changes
// nothing, so repeated calls do no harm. The timer gets the full time at once, but Update leaves
// it alone until the pending flag is cleared at the end of the start animation.
int CPropDoors::StartSlide(int32_t from, uint32_t anim, int32_t to, int32_t& pending, float time,
                           CFSoundResource* loop)
{
    if (!Class() || m_doorState != from)
        return 0;
    PlayDoorAnim(anim);
    m_doorState = to;
    pending = 1;
    m_moveTimer = time;
    if (loop)
        loop->Start();
    return 1;
}

// Uses no timer: the change lasts as long as its animation, and Update moves on to the resting
// state when that stops.
int CPropDoors::StartLockChange(int32_t from, uint32_t anim, int32_t to, uint32_t sound)
{
    if (!Class() || m_doorState != from)
        return 0;
    PlayDoorAnim(anim);
    m_doorState = to;
    if (fTransform)
        m_soundUser.PlayPropSound(sound, fTransform->fPosition);
    return 1;
}

int CPropDoors::OpenDoors()
{
    const CECDoors* ec = Class();
    if (!ec || !StartSlide(DOOR_CLOSED, m_animOpenStart, DOOR_OPENING, m_openStartPending, ec->fOpenTime, m_pOpenSound))
        return 0;
    // Widened before the leaves move, so the box covers them from the first step of the slide.
    SetExtent(m_openBoundsMin, m_openBoundsMax);
    return 1;
}

// The bounds keep their open extent while the leaves travel; Update narrows them once the door is
// shut.
int CPropDoors::CloseDoors()
{
    const CECDoors* ec = Class();
    return ec ? StartSlide(DOOR_OPEN, m_animCloseStart, DOOR_CLOSING, m_closeStartPending, ec->fCloseTime,
                           m_pCloseSound)
              : 0;
}

int CPropDoors::UnlockDoors()
{
    const CECDoors* ec = Class();
    return ec ? StartLockChange(DOOR_LOCKED, m_animUnlock, DOOR_UNLOCKING, ec->fUnlockSound) : 0;
}

// Works only from closed, so an open door has to be closed first and an attempt to lock it returns
// 0.
int CPropDoors::LockDoors()
{
    const CECDoors* ec = Class();
    return ec ? StartLockChange(DOOR_CLOSED, m_animLock, DOOR_LOCKING, ec->fLockSound) : 0;
}

void CPropDoors::Update()
{
    // Only an actor of the door's own is advanced here; one supplied by a node is not.
    if (m_pLeaf2Actor && !m_leaf2FromNode)
        m_pLeaf2Actor->Update(CFSystem::deltaT60ths);
    CPropObjectBase::Update();
    const CECDoors* ec = Class();
    if (!ec)
        return;
    const float dt = CFSystem::deltaTSeconds;
    switch (m_doorState) {
    case DOOR_CLOSED:
        PlaceLeaves(0.0f);
        // The opening step itself runs from the next Update, since the state changes inside this
        // case.
        if (m_openMode == 0 && SomebodyNear(false))
            OpenDoors();
        break;
    case DOOR_LOCKING:
        PlaceLeaves(0.0f);
        if (!Playing(m_animLock)) {
            m_doorState = DOOR_LOCKED;
            ShowKeypads(true);
        }
        break;
    case DOOR_UNLOCKING:
        PlaceLeaves(0.0f);
        if (!Playing(m_animUnlock)) {
            // Must come before OpenDoors, which starts only from the closed state.
            m_doorState = DOOR_CLOSED;
            ShowKeypads(false);
            if (m_openMode == 1)
                OpenDoors();
        }
        break;
    case DOOR_LOCKED:
        PlaceLeaves(0.0f);
        break;
    case DOOR_OPENING:
        // The timer begins in the same frame in which the start animation is found to have ended.
        if (m_openStartPending && !Playing(m_animOpenStart))
            m_openStartPending = 0;
        if (!m_openStartPending) {
            m_moveTimer -= dt;
            if (m_moveTimer < 0.0f) {
                m_doorState = DOOR_OPEN;
                // Clamped before the leaves are placed, so the last step lands exactly at 1 and
                // does not overshoot.
                m_moveTimer = 0.0f;
                PlayDoorAnim(DoorAnimCrc(DOORANIM_OPENEND));
                StopLoop(m_pOpenSound);
            }
        }
        // The timer counts down, so the share is what has already passed: with an open time of 2
        // and 0.5 left, the leaves are at 0.75. A time of zero would divide by zero, so it places
        // them fully open.
        PlaceLeaves(ec->fOpenTime > 0.0f ? 1.0f - m_moveTimer / ec->fOpenTime : 1.0f);
        break;
    case DOOR_CLOSING:
        if (m_closeStartPending && !Playing(m_animCloseStart))
            m_closeStartPending = 0;
        if (!m_closeStartPending) {
            // Somebody near slides the closing door back open at the same speed; it stays closing.
            m_moveTimer += SomebodyNear(true) ? dt : -dt;
            // Keeps the share at 1 or less. The state stays closing even with the leaves fully
            // open again, so the door carries on shutting as soon as nobody is near. This holds in
            // every open mode.
            if (m_moveTimer > ec->fCloseTime)
                m_moveTimer = ec->fCloseTime;
            if (m_moveTimer < 0.0f) {
                m_doorState = DOOR_CLOSED;
                m_moveTimer = 0.0f;
                PlayDoorAnim(DoorAnimCrc(DOORANIM_CLOSEEND));
                SetExtent(m_closedBoundsMin, m_closedBoundsMax);
                StopLoop(m_pCloseSound);
            }
        }
        // While closing, the time left is itself the open share: 0.5 left of 2 places the leaves
        // at 0.25.
        PlaceLeaves(ec->fCloseTime > 0.0f ? m_moveTimer / ec->fCloseTime : 0.0f);
        break;
    case DOOR_OPEN:
        // A character that fails the kind test leaves the door open.
        if (m_openMode == 0 && KindAllowed() && !SomebodyNear(true))
            CloseDoors();
        else
            PlaceLeaves(1.0f);
        break;
    default:
        break;
    }
    // The states above set positions only. Restoring the orientations each frame undoes any turn
    // the simulation gave the bodies, so the leaves stay straight.
    if (_TBBody* body = fGetBody())
        bmQuatCopy(body->orientation, m_startOrientation);
    if (m_pLeaf2Body)
        bmQuatCopy(m_pLeaf2Body->orientation, m_leaf2Orientation);
}

void CPropDoors::PostSimulation()
{
    CPropObjectBase::PostSimulation();
    // Without a second body the transform keeps the pose it already has.
    if (!m_pLeaf2Body || !m_pLeaf2Transform)
        return;
    bmVectorCopy(m_pLeaf2Transform->fPosition, m_pLeaf2Body->position);
    bmQuatCopy(m_pLeaf2Transform->fOrientation, m_pLeaf2Body->orientation);
}

void CPropDoors::Render_Midground(TFRoomViewInfo* view)
{
    CPropObjectBase::Render_Midground(view);
    if (!m_pLeaf2Actor || !m_pLeaf2Actor->fInstance || !(fFlags & FWORLDNODE_SHOWN))
        return;
    // The leaf's own box test: the node's visibility speaks for the first leaf only.
    if (!m_pLeaf2Actor->TestOwnVisibility())
        return;
    TBMatrix saved;
    // The saved matrix is put back only if a view was entered, so the two calls must stay paired
    // around the draws.
    const bool viewed = fEnterView(m_pLeaf2Actor, view, saved);
    m_pLeaf2Actor->RenderSolidPass();
    m_pLeaf2Actor->RenderCKeyPass();
    if (viewed)
        fLeaveView(m_pLeaf2Actor, saved);
}

// No frustum test is made for the node; the second leaf is tested by its own box in
// Render_Midground.
int CPropDoors::TestVisibility(CFFrustum*, TFRoomViewInfo*) { return 1; }

void CPropDoors::DebugRenderExtended()
{
    if (fTransform)
        bdDrawBox(fTransform->fPosition, fTransform->fOrientation, fBounds.min, fBounds.max, 255, 0, 0, 127);
}

int CPropDoors::SaveNode(char** cursor)
{
    // The base record comes first and the fields follow in a fixed order; LoadNode has to read
    // them in the same one.
    CPropObjectBase::SaveNode(cursor);
    // A moving door is kept at rest: unlocking and closing as closed, locking as locked, opening as open.
    int32_t state = m_doorState;
    // Resting states need no timer or pending flag, so neither is written to the record.
    if (state == DOOR_UNLOCKING || state == DOOR_CLOSING)
        state = DOOR_CLOSED;
    else if (state == DOOR_LOCKING)
        state = DOOR_LOCKED;
    else if (state == DOOR_OPENING)
        state = DOOR_OPEN;
    UtilWriteChar(cursor, char(state));
    UtilWriteChar(cursor, char(m_openMode));
    UtilWriteFloat(cursor, m_proximityRadiusSquared);
    return 1;
}

void CPropDoors::LoadNode(char** cursor)
{
    CPropObjectBase::LoadNode(cursor);
    // The record holds a door at rest, so a slide sound still running from before the load has to
    // end.
    StopLoop(m_pOpenSound);
    StopLoop(m_pCloseSound);
    CPlatformRecordReader in(cursor);
    in.State(m_doorState, DOOR_OPEN);
    in.Char(m_openMode);
    // Replaces the radius worked out from the class in PostLoadFixup, so a changed radius survives
    // saving and loading.
    in.Float(m_proximityRadiusSquared);
    if (m_doorState == DOOR_LOCKED || m_doorState == DOOR_CLOSED)
        PlaceLeaves(0.0f);
    else if (m_doorState == DOOR_OPEN)
        PlaceLeaves(1.0f);
}

// Gives a door with default values only; its leaves, positions and sounds wait for the first pass
// of PostLoadFixup.
CFWorldNode* NodeFactory_CPropDoors() { return new ("File", 0, BALLOC_GAME) CPropDoors; }
