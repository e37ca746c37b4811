// The members of a cutscene: their entry, their animation segments played in
// timeline order with root motion and the camera box, the cuts that hold a
// member's pose while its animation runs on, and their exit.
#include "Cameras/CCameraManager.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Characters/CPropGulpo.h"
#include "Characters/CPropPlayableCharacter.h"
#include "Dialogue/CCutsceneLocator.h"
#include "Dialogue/CCutsceneManager.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Dialogue/FaceAttachmentTables.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Props/CPropAttachment.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "Framework/Util/MoveObjectToSector.h"
#include "Framework/Util/UtilMaths.h"
#include "Framework/Util/UtilQueries.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorTypes.h"
#include "bActor/bAnimTree.h"
#include "bActor/bAnimation.h"
#include "bActor/bMorph.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFCamera.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFWorldNodeAdvanced.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// Member kinds.
constexpr int32_t MEMBER_CONTROLLED = 1;   // a playable character that keeps its full update
// Stays hidden throughout: StartPose places the cutscene camera from its motion tracks, and
// UpdateMemberFrame reads the field of view from one of its nodes.
constexpr int32_t MEMBER_CAMERABOX = 2;
constexpr int32_t MEMBER_HEAD = 3;          // the hero's cutscene head
constexpr int32_t MEMBER_UPDATEDONCE = 4;   // a playable character updated once at entry
constexpr int32_t MEMBER_BASIC = 5;         // a playable character with the basic update

// The polling bits nest: STAGED holds the bits of PLAYING, which holds those of NEXT. SCENICKEPT
// is the exact complement of PLAYING, so StopAnimation clears from a scenic node just the bits
// that StartAnimation set.
constexpr uint32_t MEMBER_POLL_PLAYING = 0x90800000;
constexpr uint32_t MEMBER_POLL_STAGED = 0xBC800000;
constexpr uint32_t MEMBER_POLL_NEXT = 0x80800000;
constexpr uint32_t MEMBER_POLL_TESTVISIBILITY = 0x01000000;
constexpr uint32_t MEMBER_POLL_SCENICKEPT = 0x6F7FFFFF;
constexpr uint32_t MEMBER_TRANSFORM_ROOTMOTION = 0x20000000;
constexpr uint32_t MEMBER_TRANSFORM_TREE = 0x10000000;
constexpr uint32_t MEMBER_TRANSFORM_CONTROLLED = 0x00400000;
constexpr uint32_t MEMBER_NODE_PAUSES = 0x00010000 | 0x00040000;
constexpr uint32_t MEMBER_BODY_CUTSCENE = 0x100;
constexpr uint32_t MEMBER_BODY_ANIMATED = 2;
constexpr uint32_t MEMBER_ACTORFLAG = 0x40;
constexpr uint32_t MEMBER_FACEFLAGS = 0x200 | 0x10;
constexpr int MEMBER_FACEMORPHS = 7;
constexpr int8_t MEMBER_INSTANCEBYTE = 2;
// Frame values are fixed point with 1024 steps to a frame: frame 5.5 is stored as 5632, and
// WholeFrame masks it to 5120, which is frame 5.
constexpr int32_t MEMBER_FRAMEFRACTION = 0x3FF;   // the low 10 bits below the whole frame
constexpr int MEMBER_RESOURCE_QUEUE = 1;
// Resource types given to FindResourceClient when StopPropObject looks up a saved animation set;
// the kind of actor resource decides between them.
constexpr int MEMBER_RESOURCE_TREE = 22;
constexpr int MEMBER_CUTSCENE_TELEPORT = 8;   // the cutscene that puts its members at the destination
constexpr float MEMBER_CAMERABOX_FOVSCALE = 50.0f;
constexpr float MEMBER_CAMERABOX_FOVBASE = 20.0f;

const CECCutsceneMember* MemberClass(const CFWorldNode* member) { return CCutsceneManager::MemberClass(member); }

// Null for a null node or one of another class, so the methods below test the target and need no
// separate class check on the member.
CFWorldNode* Target(const CFWorldNode* member)
{
    const CECCutsceneMember* settings = MemberClass(member);
    return settings ? settings->fMemberNode.node : nullptr;
}

// Gives 0 for a node that is no cutscene member, a value that matches none of the member kinds.
int32_t Kind(const CFWorldNode* member)
{
    const CECCutsceneMember* settings = MemberClass(member);
    return settings ? settings->fMemberValue : 0;
}

bool HasClass(const CFWorldNode* node, EFEntityClassId id)
{
    return node && node->fEntityClass && node->fEntityClass->fId == id;
}

// Tests the entity class id, not the C++ type. The answer splits the members in two: these are
// shown at once and put back where they stood, while the others go through the prop object entry
// and exit.
bool IsAttachmentOrSimple(const CFWorldNode* node)
{
    return HasClass(node, FENTITYCLASSID_PROPATTACHMENT) || HasClass(node, FENTITYCLASSID_SIMPLEANIMOBJECT);
}

CFActorResource* ActorOf(CFWorldNode* node)
{
    // A dynamic_cast of null gives null, so this and the helpers built on it accept a null node
    // and pass the null on.
    auto* prop = dynamic_cast<CFWorldNodeProp*>(node);
    return prop ? prop->fActorResource : nullptr;
}

_TBActorInstance* InstanceOf(CFWorldNode* node)
{
    CFActorResource* actor = ActorOf(node);
    return actor ? actor->fInstance : nullptr;
}

CAnimTreeActorResource* TreeActor(CFWorldNode* node) { return dynamic_cast<CAnimTreeActorResource*>(ActorOf(node)); }

CFAnimatingActorResource* QueueActor(CFWorldNode* node)
{
    return dynamic_cast<CFAnimatingActorResource*>(ActorOf(node));
}

// The actor file whose segments a resource plays: a set's own, a bound set's, else the instance's actor.
const _TBActor* SegmentsOf(CFResourceClient* resource)
{
    if (auto* set = dynamic_cast<CFAnimationResource*>(resource))
        return set->GetActor();
    // A bound set counts only once its animations are loaded; until then the lookup falls through
    // to the instance's own actor file.
    if (auto* bound = dynamic_cast<CFBaseAnimActorResource*>(resource); bound && bound->fAnimationsLoaded())
        return bound->GetAnimationResource()->GetActor();
    auto* actor = dynamic_cast<CFActorResource*>(resource);
    return actor && actor->fInstance ? actor->fInstance->actor : nullptr;
}

}   // namespace

const CECCutsceneMember* CCutsceneManager::MemberClass(const CFWorldNode* member)
{
    const CFEntityClass* entityClass = member ? member->fEntityClass : nullptr;
    return entityClass && entityClass->fId == FENTITYCLASSID_CUTSCENEMEMBER
               ? static_cast<const CECCutsceneMember*>(entityClass)
               : nullptr;
}

// The member's byte chooses the source: set, the segments come from the member's own package;
// clear, from whatever the target's actor resource plays. Segment indices are only meaningful
// against the file returned here.
const _TBActor* CCutsceneManager::MemberSegments(const CFWorldNode* member)
{
    const CECCutsceneMember* settings = MemberClass(member);
    if (!settings)
        return nullptr;
    return SegmentsOf(settings->fMemberByte ? settings->fActor.client : ActorOf(settings->fMemberNode.node));
}

namespace {

// Null for a missing actor, an empty segment table or an index past its end, so callers can pass
// an unchecked index and test the result.
const _TBActorAnimSegment* SegmentAt(const _TBActor* actor, unsigned index)
{
    return actor && actor->segments && index < actor->segmentCount ? &actor->segments[index] : nullptr;
}

int32_t WholeFrame(int32_t frame) { return frame & ~MEMBER_FRAMEFRACTION; }

// The root-motion node's tracks in the actor of the segments, by the instance's motion node.
const _TBActorNode* MotionTracks(const _TBActorInstance* instance, const _TBActor* segments)
{
    const _TBActorNodeInstance* motion = instance ? instance->motionNode : nullptr;
    if (!motion || !motion->node)
        return nullptr;
    // The segments may sit in another actor file than the instance's, so the motion node is
    // matched by the crc of its name node there. Without a match the instance's own node supplies
    // the tracks.
    if (segments && segments->nodeTable)
        for (int i = 0; i < segments->nodeCount; i++)
            if (segments->nodeTable[i] && segments->nodeTable[i]->crc == motion->node->crc)
                return segments->nodeTable[i];
    return motion->node;
}

// A start pose from the root-motion tracks at the segment's start frame (the
// scale too when asked); whether the instance has a root-motion node.
bool StartPose(const _TBActorInstance* instance, const _TBActor* segments, const _TBActorAnimSegment* segment,
               float* position, float* orientation, float* scale)
{
    // Position and orientation get defaults before anything can fail, so a caller may write them
    // even when the result is false. The scale gets no default, and a caller that asks for it must
    // initialise it.
    bmVectorSet(position, 0.0f, 0.0f, 0.0f, 1.0f);
    bmQuatCopy(orientation, bIdentityQuaternion);
    const _TBActorNode* tracks = MotionTracks(instance, segments);
    if (!tracks)
        return false;
    auto* node = const_cast<_TBActorNode*>(tracks);
    const int frame = segment ? WholeFrame(segment->firstFrame) : 0;
    // Each channel is read at the segment's frame only when its key flag is set. A channel without
    // keys is read at frame 0.
    baEvalAnimTrack3(position, &node->position, (node->flags & BNODEFLAG_POSITIONKEYS) ? frame : 0);
    baEvalAnimTrack4(orientation, &node->rotation, (node->flags & BNODEFLAG_ROTATIONKEYS) ? frame : 0);
    if (scale)
        baEvalAnimTrack3(scale, &node->scale, (node->flags & BNODEFLAG_SCALEKEYS) ? frame : 0);
    position[3] = 1.0f;
    return true;
}

// The flags go to both the current and the next transform, so that the two agree whichever is
// read; either may be null.
void SetTransformFlags(CFWorldNode* node, uint32_t value, uint32_t mask)
{
    for (CFTransform* transform : {node->fTransform, node->fNextTransform})
        if (transform)
            transform->SetFlags(value, mask);
}

// Writes the current and the next transform alike. A null orientation or scale leaves that part as
// it was, which the exit code uses to put back a position alone.
void WritePose(CFWorldNode* node, const float* position, const float* orientation, const float* scale)
{
    for (CFTransform* transform : {node->fTransform, node->fNextTransform})
        if (transform) {
            bmVectorCopy(transform->fPosition, position);
            if (orientation)
                bmQuatCopy(transform->fOrientation, orientation);
            if (scale)
                bmVectorCopy(transform->fScale, scale);
        }
}

// The motion pose turned by the locator: the locator's orientation after the
// motion's, the position rotated by it (the locator's translation not added).
void LocatorPose(const CCutsceneLocator* locator, float* position, float* orientation)
{
    const CFTransform* placed = locator ? locator->fTransform : nullptr;
    if (!placed)
        return;
    // The product goes through a temporary because orientation is both an input and the output.
    // With a locator turned half a circle about Y, a motion position of (1, 0, 2) becomes (-1, 0,
    // -2).
    float turned[4];
    bmQuatMultiply(turned, orientation, placed->fOrientation);
    bmQuatCopy(orientation, turned);
    bmQuatRotateVector(placed->fOrientation, position);
    position[3] = 1.0f;
}

// The node is enabled even when show is 0. StartAnimation relies on this for the camera box, which
// entry disabled and which must run without being seen.
void ShowAndEnable(CFWorldNode* node, int show)
{
    node->ShowNode(show);
    node->EnableNode(1);
}

CPropPlayableCharacter* Playable(CFWorldNode* node) { return dynamic_cast<CPropPlayableCharacter*>(node); }

// Null for a node that is not a simulation object, so callers test the body before they touch its
// flags.
_TBBody* BodyOf(CFWorldNode* node)
{
    auto* object = dynamic_cast<CFWorldNodeSimulationObject*>(node);
    return object ? object->GetMainBody() : nullptr;
}

// The hero when he is the main character (in the robot rival's levels he is not).
CPropGulpo* Hero()
{
    CCharacterManager* characters = CCharacterManager::m_pCharacterManager;
    return characters ? dynamic_cast<CPropGulpo*>(characters->m_pMainCharacter) : nullptr;
}

CGulpoAttachmentManager* HeroFace()
{
    CPropGulpo* hero = Hero();
    return hero ? hero->m_pAttachmentManager : nullptr;
}

// The face node of an actor instance (its first node) with its seven morphs at rest.
void RestFace(_TBActorInstance* instance)
{
    _TBActorNodeInstance* face = instance ? instance->nodes : nullptr;
    if (!face)
        return;
    face->flags |= MEMBER_FACEFLAGS;
    // Each call sets three morph targets to weight 0. Seven targets take 3 + 3 + 1, so the last
    // call repeats target 6 to fill its three places.
    baSetMorphTarget(instance, face, 0, 0.0f, 1, 0.0f, 2, 0.0f, 1);
    baSetMorphTarget(instance, face, 3, 0.0f, 4, 0.0f, 5, 0.0f, 1);
    baSetMorphTarget(instance, face, 6, 0.0f, 6, 0.0f, 6, 0.0f, 1);
}

// Searches the level world only and returns null when there is no game or level. The lookup takes
// the name before the package, the reverse of the order of the parameters here.
CFAnimationResource* LevelAnimationSet(unsigned int packageCrc, unsigned int nameCrc)
{
    CMode_Game* game = CMode_Game::Get();
    CFMode* level = game ? game->m_pLevelWorld : nullptr;
    return level ? dynamic_cast<CFAnimationResource*>(level->FindResourceClient(nameCrc, packageCrc, -1)) : nullptr;
}

// Plays the segment once at speed 1 on a queue or tree actor.
void PlaySegment(CFWorldNode* target, const _TBActorAnimSegment* segment)
{
    if (!segment)
        return;
    // The tree cast is tried first, so a resource that matched both casts would be played as a
    // tree. A null segment returned earlier, which leaves the current animation running.
    if (CAnimTreeActorResource* tree = TreeActor(target))
        tree->PlayAnim(segment->crc, 0, 0, 0.0f, 1.0f, 0.0f);
    else if (CFAnimatingActorResource* queue = QueueActor(target))
        queue->PlayAnim(segment->crc, FANIMLOOP_ONCE, 0, 0.0f, 1.0f, 0.0f, nullptr);
}

}   // namespace

// The index returned is valid for both m_memberNodes and m_members of the current record, since
// entry fills the two at the same position. -1 means no current cutscene, a null target or a node
// that did not enter.
int CCutsceneManager::MemberRecord(const CFWorldNode* target) const
{
    // Every record that entered is searched: the count goes down as members leave.
    if (m_currentRecord < 0 || !target)
        return -1;
    const sCutsceneInfo& cutscene = m_cutscenes[m_currentRecord];
    for (int i = 0; i < CUTSCENE_MEMBERS; i++)
        if (cutscene.m_memberNodes[i] == target)
            return i;
    return -1;
}

// Enters one member: saves what the exit must restore, puts the target at its start pose and
// applies the treatment of its kind. The member count goes up only at the very end, so a member
// refused on the way leaves its slot to the next one.
void CCutsceneManager::ProcessCutsceneMember(CFWorldNode* member, CCutsceneLocator* locator)
{
    // 1. and 2.: a ninth member has no record to take.
    const CECCutsceneMember* settings = MemberClass(member);
    if (!settings || m_currentRecord < 0 || m_memberCount >= CUTSCENE_MEMBERS)
        return;
    sCutsceneInfo& cutscene = m_cutscenes[m_currentRecord];
    sCutsceneSaveData& record = cutscene.m_members[m_memberCount];
    // Clears what an earlier cutscene left in the slot. The zero animation name matters:
    // StopPropObject takes it to mean that no set was saved.
    record = sCutsceneSaveData{};
    CFWorldNode* target = settings->fMemberNode.node;
    // 3.
    CFResourceClient* package = settings->fActor.client;
    // A member with its own package needs it loaded already, because the start pose below is read
    // from the segments in it.
    if (!target || (settings->fMemberByte && (!package || !package->fIsLoaded())))
        return;
    // 4.
    CPropPlayableCharacter* playable = Playable(target);
    record.node = target;
    record.segmentIndex = 0;
    record.savedControlled = playable ? uint8_t(playable->m_controlled) : 0;
    const int32_t kind = settings->fMemberValue;
    // 5.
    if (kind == MEMBER_UPDATEDONCE)
        target->Update();
    // 6.
    auto* bound = dynamic_cast<CFBaseAnimActorResource*>(ActorOf(target));
    // The CRCs of the bound set are kept rather than a pointer, and StopPropObject looks the set
    // up again by them.
    if (CFAnimationResource* current = bound ? bound->GetAnimationResource() : nullptr) {
        record.animationPackageCRC = current->fPackageCRC;
        record.animationNameCRC = current->fNameCRC;
    }
    // 7.: where it stands is kept for every target (a prop object's entry writes the same).
    record.sector = target->fSector;
    record.room = target->fRoom;
    if (target->fTransform)
        bmVectorCopy(record.position, target->fTransform->fPosition);
    if (IsAttachmentOrSimple(target)) {
        // This flag picks the exit branch in StopAnimation, and CheckAnimStatus counts only
        // members that have it set.
        record.propObject = 0;
    } else {
        record.propObject = 1;
        // The hero's orientation is kept apart from the record; StopPropObject writes it back to
        // transform, body and heading after the teleport cutscene.
        if (HasClass(target, FENTITYCLASSID_GULPO) && target->fTransform)
            bmQuatCopy(m_savedHeroOrientation, target->fTransform->fOrientation);
        if (auto* prop = dynamic_cast<CPropObjectBase*>(target))
            prop->EnterCutScene(&record, nullptr, 1);
        // Drops the default and the queued animations from before the cutscene, so that neither
        // plays on into it.
        ClearAnimation(member);
        target->EnableNode(1);
    }
    // 8. and 9.
    float position[4], orientation[4];
    // Entry poses from segment 0 of the file, not from the play order. StartAnimation computes the
    // pose again from the first segment in play order, which can be another one.
    const bool motion = StartPose(InstanceOf(target), MemberSegments(member),
                                  SegmentAt(MemberSegments(member), 0), position, orientation, nullptr);
    // The mask covers the bit in either case, so a target without a motion node has it cleared
    // rather than left from earlier use.
    SetTransformFlags(target, motion ? MEMBER_TRANSFORM_ROOTMOTION : 0, MEMBER_TRANSFORM_ROOTMOTION);
    LocatorPose(locator, position, orientation);
    WritePose(target, position, orientation, nullptr);
    // Teleport comes after the pose has been written to both transforms, so it acts on the start
    // pose and not on the old place.
    target->Teleport();
    // 10.
    if (kind == MEMBER_HEAD) {
        if (CGulpoAttachmentManager* face = HeroFace())
            face->UseCutsceneHead(dynamic_cast<CPropAttachment*>(target));
    } else if (kind == MEMBER_CAMERABOX) {
        // The camera is tied to the box object and gets the same start pose as its placed pose, so
        // box and camera begin together.
        if (m_pCutsceneCamera) {
            m_pCutsceneCamera->AssociateObject(dynamic_cast<CSimpleAnimObject*>(target));
            bmVectorCopy(m_pCutsceneCamera->m_placedPosition, position);
            bmQuatCopy(m_pCutsceneCamera->m_placedOrientation, orientation);
        }
        // Hidden and disabled until StartAnimation enables it again, still hidden.
        target->ShowNode(0);
        target->EnableNode(0);
        m_pCameraBoxNode = target;
    } else if (kind == MEMBER_CONTROLLED || kind == MEMBER_UPDATEDONCE || kind == MEMBER_BASIC) {
        if (playable) {
            // Read a second time because Update and EnterCutScene have run since the first read.
            // The value kept is the one held just before the next line overwrites it.
            record.savedControlled = uint8_t(playable->m_controlled);
            playable->m_controlled = kind == MEMBER_CONTROLLED ? 1 : 0;
        }
        // StopPropObject removes this bit again for the same three kinds.
        if (_TBBody* body = BodyOf(target))
            body->flags |= MEMBER_BODY_CUTSCENE;
        SetTransformFlags(target, MEMBER_TRANSFORM_CONTROLLED, MEMBER_TRANSFORM_CONTROLLED);
    }
    // 11.
    cutscene.m_memberNodes[m_memberCount] = target;
    // The count is both the number of members and the next free slot, so it rises only once the
    // slot is completely filled.
    m_memberCount++;
}

// Builds the order in which segment indices are played, by start frame. Segments starting at 2048,
// 0 and 1024 give the order 1, 2, 0: index 1 moves ahead of 0, then index 2 stops between them.
void CCutsceneManager::GeneratePlayOrder(sCutsceneInfo* record, const _TBActor* actor)
{
    if (!record)
        return;
    const uint32_t count = actor ? actor->segmentCount : 0;
    // Entry 0 is there even with no actor or no segments, so the order always has one valid index.
    // Whether such a segment exists is left to SegmentAt.
    record->m_playOrder[0] = 0;
    record->m_playOrderCount = 1;
    if (count < 2 || !actor->segments)
        return;
    // Fifty segments at most; a stable insertion sort by start frame.
    const uint32_t used = count < CUTSCENE_SEGMENTS ? count : CUTSCENE_SEGMENTS;
    for (uint32_t i = 0; i < used; i++) {
        uint8_t entry = uint8_t(i);
        uint32_t j = i;
        // The comparison is strict, so segments with equal start frames stay in file order.
        // Entries that start later move up one place until the gap for the new one is found.
        for (; j > 0 && actor->segments[entry].firstFrame < actor->segments[record->m_playOrder[j - 1]].firstFrame;
             j--)
            record->m_playOrder[j] = record->m_playOrder[j - 1];
        record->m_playOrder[j] = entry;
    }
    record->m_playOrderCount = uint8_t(used);
}

// The play order belongs to the cutscene record, not to the member: every member maps its position
// through the same list, then indexes its own segments. Null comes back past the end of the list,
// or when the member's file has no such segment.
const _TBActorAnimSegment* CCutsceneManager::PlayOrderSegment(const CFWorldNode* member, int index) const
{
    if (m_currentRecord < 0 || index < 0 || index >= m_cutscenes[m_currentRecord].m_playOrderCount)
        return nullptr;
    return SegmentAt(MemberSegments(member), m_cutscenes[m_currentRecord].m_playOrder[index]);
}

// Puts a member that has entered into its first segment: moves it to the destination's sector,
// poses it, binds its animation set and plays. Pose and set must be in place before the play call,
// and a target without a record is ignored.
void CCutsceneManager::StartAnimation(CFWorldNode* member, CCutsceneLocator* locator)
{
    CFWorldNode* target = Target(member);
    if (!target || MemberRecord(target) < 0)
        return;
    // 1.
    if (HasClass(target, FENTITYCLASSID_SCENIC)) {
        // A scenic node has nothing to animate here; it is only shown, enabled and polled.
        ShowAndEnable(target, 1);
        target->SetPollingFlags(MEMBER_POLL_PLAYING, MEMBER_POLL_PLAYING);
        return;
    }
    const int32_t kind = Kind(member);
    const CECCutsceneMember* settings = MemberClass(member);
    // 2.
    if (auto* advanced = dynamic_cast<CFWorldNodeAdvanced*>(target))
        advanced->fVisibilityResult = MEMBER_INSTANCEBYTE;
    // 3.
    CFWorldSector* sector = locator ? locator->m_pDestinationSector : nullptr;
    // Both stay null without a locator, and with no sector the target is left in the sector it is
    // in.
    CFWorldNodeRoom* room = locator ? locator->m_pDestinationRoom : nullptr;
    const bool attachment = IsAttachmentOrSimple(target);
    if (attachment) {
        // The camera box is left out here: it is not shown and not moved to the destination
        // sector.
        if (kind != MEMBER_CAMERABOX) {
            ShowAndEnable(target, 1);
            target->SetPollingFlags(MEMBER_POLL_STAGED, MEMBER_POLL_STAGED);
            if (sector)
                RelocateNode(dynamic_cast<CFWorldNodeProp*>(target), sector, nullptr, room);
        }
    } else {
        // Hidden while it is moved and posed; the tree branch further down shows it again once the
        // pose is written.
        ShowAndEnable(target, 0);
        target->SetPollingFlags(MEMBER_POLL_STAGED, MEMBER_POLL_STAGED);
        // The head is never relocated, whichever of the two branches it takes through its class or
        // this test.
        if (kind != MEMBER_HEAD && sector)
            RelocateNode(dynamic_cast<CFWorldNodeProp*>(target), sector, nullptr, room);
    }
    // 4.
    const _TBActorAnimSegment* segment = PlayOrderSegment(member, 0);
    // StartPose does not touch the scale when there is no motion node, hence the starting value of
    // 1. In that case the scale is not written to the target either.
    float position[4], orientation[4], scale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const bool motion = StartPose(InstanceOf(target), MemberSegments(member), segment, position, orientation, scale);
    SetTransformFlags(target, motion ? MEMBER_TRANSFORM_ROOTMOTION : 0, MEMBER_TRANSFORM_ROOTMOTION);
    LocatorPose(locator, position, orientation);
    WritePose(target, position, orientation, motion ? scale : nullptr);
    // The visibility test is switched off for the cutscene; StopPropObject switches it on again
    // for a prop object whose animation set was saved.
    target->SetPollingFlags(0, MEMBER_POLL_TESTVISIBILITY);
    // 5.
    if (auto* simple = dynamic_cast<CSimpleAnimObject*>(target); simple && HasClass(target, FENTITYCLASSID_SIMPLEANIMOBJECT)) {
        target->SetPollingFlags(MEMBER_POLL_PLAYING, MEMBER_POLL_PLAYING);
        // The camera box stays hidden but must be enabled, because entry disabled it.
        ShowAndEnable(target, kind == MEMBER_CAMERABOX ? 0 : 1);
        target->fFlags &= ~MEMBER_NODE_PAUSES;
        simple->Reset();
        if (segment)
            simple->PlayAnim(0.0f, segment->crc, FANIMLOOP_ONCE, 0, 0.0f, 1.0f);
        return;
    }
    CFResourceClient* package = settings && settings->fMemberByte ? settings->fActor.client : nullptr;
    // 6. and 7.: the own animation package's set becomes the actor's.
    auto* bound = dynamic_cast<CFBaseAnimActorResource*>(ActorOf(target));
    // The set is bound before PlaySegment runs, since that call passes only the segment's crc and
    // not the file it came from. A set that is already bound is not bound again.
    if (bound && package)
        if (CFAnimationResource* set = LevelAnimationSet(package->fPackageCRC, package->fNameCRC);
            set && set != bound->GetAnimationResource())
            bound->SetAnimationResource(set);
    if (kind == MEMBER_HEAD)
        RestFace(InstanceOf(target));
    target->SetPollingFlags(MEMBER_POLL_PLAYING, MEMBER_POLL_PLAYING);
    target->fFlags &= ~MEMBER_NODE_PAUSES;
    if (TreeActor(target)) {
        // The tree actor was hidden above and is shown here, now that it stands at its start pose.
        ShowAndEnable(target, kind == MEMBER_CAMERABOX ? 0 : 1);
        if (target->fTransform)
            target->fTransform->SetFlags(0, MEMBER_TRANSFORM_TREE);
        SetTransformFlags(target, MEMBER_TRANSFORM_CONTROLLED, MEMBER_TRANSFORM_CONTROLLED);
        // Marks the body as animated while the cutscene drives it; StopPropObject clears the same
        // bit.
        if (_TBBody* body = BodyOf(target))
            bcBodySetFlags(body, MEMBER_BODY_ANIMATED, MEMBER_BODY_ANIMATED);
    } else if (CFActorResource* actor = ActorOf(target)) {
        actor->fActorFlags |= MEMBER_ACTORFLAG;
    }
    PlaySegment(target, segment);
}

// Runs one frame for a member: holds a cut pose, feeds the camera's field of view and carries the
// root motion to the transforms. True means that its animation is not playing, which also covers a
// target with no actor or no record.
bool CCutsceneManager::UpdateMemberFrame(CFWorldNode* member)
{
    CFWorldNode* target = Target(member);
    if (!target || MemberRecord(target) < 0)
        return true;
    const int32_t kind = Kind(member);
    // 1.
    if (m_cutCount > 0)
        UpdateCuttingNode(dynamic_cast<CFWorldNodeProp*>(target));
    CFActorResource* actor = ActorOf(target);
    // 2.
    if (kind == MEMBER_CAMERABOX && actor) {
        CCamera* camera = m_pCutsceneCamera ? m_pCutsceneCamera->m_pCamera : nullptr;
        // A box without this node, or a cutscene without a camera, leaves the field of view as it
        // is.
        if (_TBActorNodeInstance* box = actor->FindNode(bkStringCRC("camerabox", 0)); box && camera) {
            // The node's x coordinate carries the field of view: x = 0 gives 20, x = 0.5 gives 50
            // * 0.5 + 20 = 45.
            const float fov = MEMBER_CAMERABOX_FOVSCALE * box->position[0] + MEMBER_CAMERABOX_FOVBASE;
            camera->SetFov(fov, -1.0f, FCHANGE_ATONCE, 1.0f);
            // The camera's three states keep it: its update sets the view's field of view from them.
            for (CCameraState* state : {&camera->m_resetState, &camera->m_currentState, &camera->m_wantedState})
                state->m_fov = fov;
        }
    }
    // 3.
    const bool finished = !actor || !actor->IsAnimPlaying();
    // 4.
    _TBActorInstance* instance = actor ? actor->fInstance : nullptr;
    // Camera box and head are excluded, so their transforms are not overwritten with the motion
    // node's position.
    if (instance && instance->motionNode && kind != MEMBER_CAMERABOX && kind != MEMBER_HEAD) {
        // The motion is carried by the transforms: they receive the motion node's position as it
        // is, not a step added to the last one, and the instance's own root motion is put back to
        // zero.
        bmVectorSet(instance->rootMotion, 0.0f, 0.0f, 0.0f, 1.0f);
        if (target->fNextTransform)
            bmVectorCopy(target->fNextTransform->fPosition, instance->motionNode->position);
        // A queue actor gets only its next transform written. A tree actor also needs its current
        // and its actor transform set in this frame, because PreparePosition and the children's
        // end update follow at once.
        if (TreeActor(target)) {
            for (CFTransform* transform : {actor->fTransform, target->fTransform})
                if (transform)
                    bmVectorCopy(transform->fPosition, instance->motionNode->position);
            actor->PreparePosition();
            // The siblings form a ring: the last child's next sibling is the first child, so
            // coming back to the first ends the walk. Without that test the loop would not stop.
            for (CFWorldNode* child = target->fFirstChild; child;) {
                // The flag is what permits the static_cast; a child without it is skipped.
                if (child->fFlags & FWORLDNODE_ADVANCED)
                    static_cast<CFWorldNodeAdvanced*>(child)->fDoEndUpdate();
                child = child->fNextSibling == target->fFirstChild ? nullptr : child->fNextSibling;
            }
        }
    }
    return finished;
}

// True once segmentIndex has moved past the member's last segment or past the end of the play
// order. With three segments the index runs 0, 1, 2 and the next increment to 3 gives true. A node
// without a record counts as done.
bool CCutsceneManager::PlayedAllSegments(CFWorldNode* member)
{
    const int record = MemberRecord(Target(member));
    if (record < 0)
        return true;
    const int index = m_cutscenes[m_currentRecord].m_members[record].segmentIndex;
    const _TBActor* segments = CCutsceneManager::MemberSegments(member);
    return !segments || index >= int(segments->segmentCount) ||
           index >= m_cutscenes[m_currentRecord].m_playOrderCount;
}

// Moves every recorded member on to its next segment in play order, restarting animation and start
// pose. Members advance together, so one with fewer segments just stops getting new ones.
void CCutsceneManager::IncrementAnimSegments()
{
    ForEachMember([this](CFWorldNode* member) {
        CFWorldNode* target = Target(member);
        const int record = MemberRecord(target);
        if (record < 0)
            return;
        sCutsceneSaveData& data = m_cutscenes[m_currentRecord].m_members[record];
        // Raised before the range check and even when nothing is left to play, because
        // PlayedAllSegments needs the index to pass the end.
        data.segmentIndex++;
        const _TBActor* segments = CCutsceneManager::MemberSegments(member);
        if (!segments || data.segmentIndex >= segments->segmentCount)
            return;
        // Play-order entries past those built are not read: such a member stops here.
        const _TBActorAnimSegment* segment = PlayOrderSegment(member, data.segmentIndex);
        if (!segment)
            return;
        const int32_t kind = Kind(member);
        if (auto* simple = dynamic_cast<CSimpleAnimObject*>(target);
            simple && HasClass(target, FENTITYCLASSID_SIMPLEANIMOBJECT)) {
            // The object stays playing after its first segment and would refuse the next one: it is
            // made idle first, as at the start.
            simple->Reset();
            simple->PlayAnim(0.0f, segment->crc, FANIMLOOP_ONCE, 0, 0.0f, 1.0f);
        } else {
            PlaySegment(target, segment);
        }
        target->SetPollingFlags(MEMBER_POLL_NEXT, MEMBER_POLL_NEXT);
        target->SetPollingFlags(0, MEMBER_POLL_TESTVISIBILITY);
        // The camera box must not become visible when it moves on to another segment.
        if (kind != MEMBER_CAMERABOX)
            ShowAndEnable(target, 1);
        float position[4], orientation[4];
        const bool motion =
            StartPose(InstanceOf(target), segments, segment, position, orientation, nullptr);
        SetTransformFlags(target, motion ? MEMBER_TRANSFORM_ROOTMOTION : 0, MEMBER_TRANSFORM_ROOTMOTION);
        LocatorPose(m_pLocator, position, orientation);
        if (kind == MEMBER_CAMERABOX) {
            // The shot changes in this frame.
            if (!m_pCutsceneCamera)
                return;
            // For the camera box the pose goes to the cutscene camera itself and not to the
            // target.
            WritePose(m_pCutsceneCamera, position, orientation, nullptr);
            // The update with a zero time step takes up the new pose, and SetupView then rebuilds
            // the view from it. Left to a later update, the old shot could still be seen after the
            // change.
            m_pCutsceneCamera->Update(0.0f);
            CMode_Game* game = CMode_Game::Get();
            CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
            if (CFCameraContext* context = level ? level->fCameraContext : nullptr)
                context->SetupView();
        } else if (motion) {
            // Without a motion node StartPose gives only its defaults, so the target keeps its
            // present place instead of being sent to the origin.
            WritePose(target, position, orientation, nullptr);
        }
    });
}

// Asks whether the state of the tree animations equals flag: true asks if one is playing, false
// asks if none is. With no current cutscene or locator the answer is that of none playing. Only
// prop object members with a tree actor are counted.
bool CCutsceneManager::CheckAnimStatus(bool flag)
{
    if (m_currentRecord < 0 || !m_pLocator)
        return !flag;
    bool treePlaying = false;
    bool unloaded = false;
    ForEachMember([this, &treePlaying, &unloaded](CFWorldNode* member) {
        const CECCutsceneMember* settings = MemberClass(member);
        if (!settings)
            return;
        // A package that is missing altogether counts as not loaded.
        if (settings->fMemberByte && (!settings->fActor.client || !settings->fActor.client->fIsLoaded()))
            unloaded = true;
        const int record = MemberRecord(settings->fMemberNode.node);
        if (record < 0 || !m_cutscenes[m_currentRecord].m_members[record].propObject)
            return;
        if (CAnimTreeActorResource* tree = TreeActor(settings->fMemberNode.node); tree && tree->IsAnimPlaying())
            treePlaying = true;
    });
    // Package loading overrides the question: while one is not loaded the answer is false for
    // either value of flag, so neither condition can be met too early.
    if (unloaded)
        return false;
    return treePlaying ? flag : !flag;
}

// Clears the default animation as well as the queued ones, since flushing alone would leave the
// default set. A target with neither a tree nor a queue actor is left alone.
void CCutsceneManager::ClearAnimation(CFWorldNode* member)
{
    CFWorldNode* target = Target(member);
    if (CAnimTreeActorResource* tree = TreeActor(target)) {
        tree->ClearDefaultAnim(1, 0.0f);
        tree->FlushAnims(0.0f);
    } else if (CFAnimatingActorResource* queue = QueueActor(target)) {
        queue->SetDefaultAnim(0, 1);
        queue->FlushAnims();
    }
}

// Takes a member out of the cutscene by the branch its entry chose: scenic, attachment or simple
// object, head, or other prop object. The record stays in its slot, so the remaining members still
// find theirs by node.
void CCutsceneManager::StopAnimation(CFWorldNode* member)
{
    CFWorldNode* target = Target(member);
    if (!target)
        return;   // a child of another class leaves the count alone
    // 1.
    if (HasClass(target, FENTITYCLASSID_SCENIC)) {
        target->SetPollingFlags(0, ~MEMBER_POLL_SCENICKEPT);
        target->ShowNode(0);
        target->EnableNode(0);
        return;
    }
    // 2.
    const int index = MemberRecord(target);
    if (index >= 0) {
        sCutsceneSaveData& record = m_cutscenes[m_currentRecord].m_members[index];
        const int32_t kind = Kind(member);
        CFActorResource* actor = ActorOf(target);
        auto* bound = dynamic_cast<CFBaseAnimActorResource*>(actor);
        // An attachment or simple object goes back to where it was: animations flushed, hidden,
        // then returned to its saved sector, room and position.
        if (!record.propObject) {
            if (CAnimTreeActorResource* tree = TreeActor(target))
                tree->FlushAnims(0.0f);
            else if (CFAnimatingActorResource* queue = QueueActor(target))
                queue->FlushAnims();
            // Binds the set named by the actor resource's own CRCs, not the one saved in the
            // record, which undoes any package set bound by StartAnimation.
            if (bound)
                bound->SetAnimationResource(bound->fPackageCRC, bound->fNameCRC, 1);
            target->ShowNode(0);
            target->EnableNode(0);
            MoveObjectToSector(target, record.sector, record.room, nullptr);
            // Only the position is restored; orientation and scale stay as the cutscene left them.
            WritePose(target, record.position, nullptr, nullptr);
        } else if (kind == MEMBER_HEAD) {
            // The saved animation resource is never written at entry: a prop-object head restores nothing.
            if (CGulpoAttachmentManager* face = HeroFace()) {
                // The counterpart of UseCutsceneHead at entry: the normal head returns first, then
                // both eyes are made visible.
                face->RevertToNormalHead();
                face->SetAttachmentVisible(GULPOPART_LEFTEYE, 1);
                face->SetAttachmentVisible(GULPOPART_RIGHTEYE, 1);
            }
            if (CPropGulpo* hero = Hero())
                hero->ShowNode(1);
        } else {
            StopPropObject(member, record);
        }
    }
    // 3.
    if (m_memberCount > 0)
        m_memberCount--;
}

// Exit of a prop object: it is put back, its saved animation set is bound again, and then the
// flags and control taken at entry are returned. A queue actor finishes early; the tree actor goes
// on to its body and the teleport.
void CCutsceneManager::StopPropObject(CFWorldNode* member, sCutsceneSaveData& record)
{
    CFWorldNode* target = Target(member);
    const int32_t kind = Kind(member);
    // A controlled character stays visible and where the cutscene left it; the other kinds are
    // hidden and returned to their saved position and sector.
    if (kind != MEMBER_CONTROLLED) {
        target->ShowNode(0);
        WritePose(target, record.position, nullptr, nullptr);
        RelocateNode(dynamic_cast<CFWorldNodeProp*>(target), record.sector, nullptr, record.room);
    }
    // A zero name means that entry found no bound set to save, and the exit ends here.
    if (!record.animationNameCRC)
        return;
    const bool tree = TreeActor(target) != nullptr;
    auto* bound = dynamic_cast<CFBaseAnimActorResource*>(ActorOf(target));
    CMode_Game* game = CMode_Game::Get();
    CFAnimationResource* set = nullptr;
    // The static world is searched first, and the level world only when nothing was found there. A
    // missing world is skipped.
    for (CFMode* world : {game ? static_cast<CFMode*>(game->m_pStaticWorld) : nullptr,
                          game ? static_cast<CFMode*>(game->m_pLevelWorld) : nullptr})
        if (!set && world)
            set = dynamic_cast<CFAnimationResource*>(world->FindResourceClient(
                record.animationNameCRC, record.animationPackageCRC, tree ? MEMBER_RESOURCE_TREE : MEMBER_RESOURCE_QUEUE));
    if (bound && set && set != bound->GetAnimationResource())
        bound->SetAnimationResource(set);
    // Null unless the locator has a destination sector; each later use of the position depends on
    // this.
    const float* destination = m_pLocator && m_pLocator->m_pDestinationSector ? m_pLocator->m_destinationPosition : nullptr;
    // A queue actor only needs its visibility test back and, when there is one, the destination.
    if (!tree) {
        target->SetPollingFlags(MEMBER_POLL_TESTVISIBILITY, MEMBER_POLL_TESTVISIBILITY);
        if (destination)
            WritePose(target, destination, nullptr, nullptr);
        return;
    }
    if (auto* prop = dynamic_cast<CPropObjectBase*>(target))
        prop->ExitCutScene(&record);
    _TBBody* body = BodyOf(target);
    if (kind == MEMBER_CONTROLLED || kind == MEMBER_UPDATEDONCE || kind == MEMBER_BASIC) {
        // Gives back the control state saved at entry, where the kind had overwritten it.
        if (CPropPlayableCharacter* playable = Playable(target))
            playable->m_controlled = record.savedControlled;
        if (body) {
            // The exclusive or clears the bit only because entry set it for these same kinds. On a
            // body without the bit it would set it.
            body->flags ^= MEMBER_BODY_CUTSCENE;
            if (destination)
                bBodySetPosition(body, destination, BBODYPOSREF_ROTATION, 0);
        }
    }
    // Undoes what StartAnimation changed: the visibility test comes back and the body is no longer
    // marked as animated.
    target->SetPollingFlags(MEMBER_POLL_TESTVISIBILITY, MEMBER_POLL_TESTVISIBILITY);
    if (body)
        bcBodySetFlags(body, MEMBER_BODY_ANIMATED, 0);
    // Outside the teleport cutscene the work is done: the destination has gone to the body at
    // most, not to the transforms of a tree actor.
    if (m_currentID != MEMBER_CUTSCENE_TELEPORT)
        return;
    if (destination)
        WritePose(target, destination, nullptr, nullptr);
    if (!HasClass(target, FENTITYCLASSID_GULPO))
        return;
    // The position passed is the current transform's own, so in effect it is copied to the next
    // transform, while both receive the orientation the hero had at entry.
    WritePose(target, target->fTransform ? target->fTransform->fPosition : destination, m_savedHeroOrientation,
              nullptr);
    if (body)
        bBodySetOrientation(body, m_savedHeroOrientation, BBODYPOSREF_ROTATION);
    // The heading comes from the same quaternion as the transform and the body, so the three agree
    // when control returns.
    if (CPropPlayableCharacter* playable = Playable(target))
        playable->m_heading = GetAngleAroundYFromQuat(m_savedHeroOrientation);
}

// Moves a node to another sector or room, and also to a pose when a transform is given.
// StartAnimation and StopPropObject pass a null transform and write the pose themselves. A null
// node or sector does nothing.
void CCutsceneManager::RelocateNode(CFWorldNodeProp* node, CFWorldSector* sector, CFTransform* transform,
                                    CFWorldNodeRoom* room)
{
    if (!node || !sector)
        return;
    // 1.: a node taken out of its sector's tree would be in no world; it goes
    // to the sector's top level instead, unless it is in that sector already.
    if (!room && !IsAttachmentOrSimple(node)) {
        if (node->fSector != sector) {
            node->Detach();
            sector->AttachSiblingNode(node, nullptr);
        }
        return;
    }
    // 2. and 3.
    CFWorldNodeSimulation* simulation = UtilSectorSimulation(room ? room->fSector : sector);
    auto* object = dynamic_cast<CFWorldNodeSimulationObject*>(node);
    _TBBody* body = object && object->fKind == FSIMOBJKIND_BODY ? object->GetMainBody() : nullptr;
    const bool single = object && object->fKind == FSIMOBJKIND_BODY;
    // The node may stay when it is a body object in the wanted room whose body is in that sector's
    // simulation, or which has no body where there is no simulation. Without a room, being in the
    // sector is enough. This avoids a needless detach.
    const bool inPlace = (single && node->fRoom == room &&
                          (body ? simulation && body->simulation == &simulation->fSimulation : !simulation)) ||
                         (!room && node->fSector == sector);
    // A node has to leave its old parent before it is attached again: as a child of the room if
    // there is one, else at the sector's top level.
    if (!inPlace) {
        node->Detach();
        if (room)
            room->fSector->AttachChildNode(node, room);
        else
            sector->AttachSiblingNode(node, nullptr);
    }
    // 4.
    if (!transform)
        return;
    // Next transform and body both get the pose before Teleport is called, so that the two agree
    // when it runs.
    if (node->fNextTransform) {
        bmVectorCopy(node->fNextTransform->fPosition, transform->fPosition);
        bmQuatCopy(node->fNextTransform->fOrientation, transform->fOrientation);
    }
    if (body)
        MoveBodyTo(body, transform->fPosition, transform->fOrientation);
    node->Teleport();
}

// Starts holding the current action node at the frame it has now. It finds the member that targets
// the node, works out the frame and its fraction of the segment, and stores both in m_cuts, from
// which UpdateCuttingNode poses the node.
void CCutsceneManager::StartCut()
{
    CFWorldNode* node = fCurrentActionNode;
    if (!node || !GetCutsceneData(node))
        return;
    CFWorldNode* member = nullptr;
    // The first member that targets the node wins; later ones are ignored.
    ForEachMember([node, &member](CFWorldNode* child) {
        if (!member && Target(child) == node)
            member = child;
    });
    if (!member)
        return;
    uint32_t frame = 0;
    _TBAnimTreeNode* treeNode = nullptr;
    const _TBActorAnimSegment* segment = nullptr;
    const int record = MemberRecord(node);
    const CECCutsceneMember* settings = MemberClass(member);
    // The segment comes from the member's animation package: without one the cut holds fraction 0.
    if (settings->fMemberByte && record >= 0)
        segment = PlayOrderSegment(member, m_cutscenes[m_currentRecord].m_members[record].segmentIndex);
    if (CAnimTreeActorResource* tree = TreeActor(node)) {
        _TBActorInstance* instance = tree->fInstance;
        // Without a segment there is no tree node to hold, and a tree actor then starts no cut at
        // all.
        treeNode = instance && segment ? baAnimTreeFindNode(instance, segment->crc, nullptr) : nullptr;
        if (!treeNode)
            return;
        frame = uint32_t(WholeFrame(baAnimSegmentDeltaToFrame(treeNode->segment, treeNode->phase)));
    } else if (_TBActorInstance* instance = fAnimEventActorInstance ? fAnimEventActorInstance : InstanceOf(node);
               instance && instance->queue && instance->count) {
        // The queue is a ring, so head is reduced by count: with 4 entries, head 5 reads entry 1.
        // An empty queue is ruled out above, which also prevents a division by zero.
        frame = uint32_t(WholeFrame(instance->queue[instance->head % instance->count].frame));
    }
    float fraction = 0.0f;
    // The share of the segment already played. From frame 10 to 30 (10240 to 30720), held at frame
    // 15 (15360), it is 5120 / 20480 = 0.25. A segment of zero length is excluded by the test and
    // keeps 0.
    if (segment && segment->lastFrame != segment->firstFrame)
        fraction = (float(frame) - float(segment->firstFrame)) / float(segment->lastFrame - segment->firstFrame);
    // A node has at most one cut: starting another replaces the held frame in place and takes no
    // new slot.
    for (int i = 0; i < m_cutCount; i++)
        if (m_cuts[i].m_pNode == node) {
            m_cuts[i].m_frame = frame;
            m_cuts[i].m_fraction = fraction;
            m_cuts[i].m_pTreeNode = treeNode;
            return;
        }
    // A fourth cut has no place.
    if (m_cutCount >= CUTSCENE_CUTS)
        return;
    m_cuts[m_cutCount] = sCutsceneCut{node, treeNode, fraction, frame};
    m_cutCount++;
    // A new cut is posed at once instead of waiting for the next UpdateMemberFrame.
    UpdateCuttingNode(dynamic_cast<CFWorldNodeProp*>(node));
}

// Shows the held pose without stopping the animation beneath it: the running position is saved,
// the held one posed, and the running one put back. It has to be called again each frame for as
// long as the cut lasts.
void CCutsceneManager::UpdateCuttingNode(CFWorldNodeProp* node)
{
    CFActorResource* actor = node ? node->fActorResource : nullptr;
    _TBActorInstance* instance = actor ? actor->fInstance : nullptr;
    if (!instance)
        return;
    for (int i = 0; i < m_cutCount; i++) {
        const sCutsceneCut& cut = m_cuts[i];
        if (cut.m_pNode != node)
            continue;
        if (cut.m_pTreeNode) {
            // The phase is swapped only around an update of zero time, which poses the actor at
            // the held fraction. With the phase put back, the animation continues from where it
            // really is.
            const float phase = cut.m_pTreeNode->phase;
            cut.m_pTreeNode->phase = cut.m_fraction;
            actor->Update(0.0f);
            cut.m_pTreeNode->phase = phase;
        } else {
            // A queue actor poses from its queue, not its current frame: the held frame is posed
            // directly from the playing segment's actor, and the running frame kept.
            const int32_t frame = instance->currentFrame;
            const _TBQueuedAnim* entry =
                instance->queue && instance->count ? &instance->queue[instance->head % instance->count] : nullptr;
            // The frame must be read from the actor file of the segment being played, which can
            // differ from the instance's own. The latter serves when the queue has no entry in
            // use.
            _TBActor* source = entry && entry->used && entry->segment ? entry->segment->actor : instance->actor;
            baSetActorInstanceFrame(instance, source, cut.m_frame);
            instance->currentFrame = frame;
        }
    }
}

// Ends the hold on the current action node. No pose has to be restored, because the animation's
// own position kept running; a node without a cut changes nothing.
void CCutsceneManager::EndCut()
{
    CFWorldNode* node = fCurrentActionNode;
    for (int i = 0; i < m_cutCount; i++) {
        if (m_cuts[i].m_pNode != node)
            continue;
        // Later cuts move down one place to keep the array packed, since the other loops read only
        // the first m_cutCount entries. Ending the first of three leaves the second and third at 0
        // and 1.
        for (int j = i; j + 1 < m_cutCount; j++)
            m_cuts[j] = m_cuts[j + 1];
        m_cutCount--;
        // The freed last entry is cleared, so it keeps no pointer to a node or tree node.
        m_cuts[m_cutCount] = sCutsceneCut{};
        return;
    }
}

// Shows or hides the current action node. For the hero the eyes and the cutscene head are switched
// too, as the attachment manager sets their visibility part by part.
void CCutsceneManager::ShowCutsceneActor(int show)
{
    CFWorldNode* node = fCurrentActionNode;
    if (!node)
        return;
    // Only the lowest bit counts: 3 shows the node, 2 hides it.
    const int visible = show & 1;
    node->ShowNode(visible);
    if (!HasClass(node, FENTITYCLASSID_GULPO))
        return;
    auto* hero = dynamic_cast<CPropGulpo*>(node);
    if (CGulpoAttachmentManager* face = hero ? hero->m_pAttachmentManager : nullptr)
        for (int part : {GULPOPART_LEFTEYE, GULPOPART_RIGHTEYE, GULPOPART_CUTSCENEHEAD})
            face->SetAttachmentVisible(part, visible);
}
