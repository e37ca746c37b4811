/*
 * Turns the wheel of a plate on which the hero revs on the spot, and keeps the plate moving with
 * the platform that carries it. PostLoadFixup attaches the plate to its carrier and registers for
 * the actor's unloading. Update asks DrivenByHero for the drive and its direction, then turns the
 * wheel node by the hero's speed or lets it run down. PostUpdate hands the carrier's motion to the
 * plate's body. The wheel node is found on demand and forgotten when the actor unloads or a
 * checkpoint loads, so code that uses it must allow for null.
 */
#include "Props/CPropRevRollPlate.h"

#include <cmath>

#include "Characters/CPropGulpo.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/PlatformBody.h"
#include "Props/PlatformRecordReader.h"
#include "bActor/bActorInstance.h"
#include "bActor/bActorTypes.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeAdvanced.h"

// Taken off once per update, not per second: from 3064 the wheel stops in 12 updates.
float CPropRevRollPlate::s_revWheelSlowDownSpeed = 256.0f;
float CPropRevRollPlate::s_revWheelCyclesAtMaxSpeed = 27.0f;

namespace {

// The rev speed the wheel's cycles per frame are measured against.
constexpr float kRevWheelFullSpeed = 3064.0f;
// How near the wheel the hero must stand to be on the plate.
constexpr float kPlateHeightReach = 50.0f;
// The square of 70 units, so that the horizontal test needs no square root.
constexpr float kPlateReachSquared = 4900.0f;

_TBActorInstance* ActorInstance(const CFWorldNodeProp* prop)
{
    return prop->fActorResource ? prop->fActorResource->fInstance : nullptr;
}

// The wheel is the first node below the actor's root. An actor of a lone root
// answers the root, which is never turned: that would turn the whole plate.
_TBActorNodeInstance* WheelNode(_TBActorInstance* instance)
{
    _TBActorNodeInstance* root = instance->nodes;
    return root && root->firstChild ? root->firstChild : root;
}

}   // namespace

const CECRevRollPlate* CPropRevRollPlate::Class() const
{
    return IsClass(FENTITYCLASSID_REVROLLPLATE) ? static_cast<const CECRevRollPlate*>(fEntityClass) : nullptr;
}

void CPropRevRollPlate::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    const CECRevRollPlate* ec = Class();
    // A missing carrier, or one that is no prop of this kind, leaves m_pPlatform null, and the
    // plate then stands alone.
    auto* platform = ec ? dynamic_cast<CPropObjectBase*>(ec->fCarrier.node) : nullptr;
    if (platform && platform->fTransform && fTransform) {
        m_pPlatform = platform;
        const CFTransform* carrier = platform->fTransform;
        TBVector offset;
        bmVectorSub(offset, fTransform->fPosition, carrier->fPosition);
        bmQuatInvRotateVector2(m_localOffset, carrier->fOrientation, offset);
        TBQuaternion inverse;
        bmQuatInverse(inverse, carrier->fOrientation);
        bmQuatMultiply(m_localRotation, fTransform->fOrientation, inverse);
        m_platformHasBody = platform->fEntityClass && platform->fEntityClass->HasParentClass(FENTITYCLASSID_PROPBODYBASE);
        MakeAttachment(platform, 0, FATTACHMENT_POSITION | FATTACHMENT_ORIENTATION);
        // The plate's matrix in the platform's frame: the plate's, then the platform's inverse.
        TBMatrix plate, carrierInverse, local;
        fTransform->GetMatrix(plate);
        carrier->GetInverseMatrix(carrierInverse);
        bmMatMultiply(local, carrierInverse, plate);
        auto* attachment = new ("File", 0, BALLOC_GAME) CFTransform(FTRANSFORM_ORIENTED);
        attachment->SetMatrix(local);
        SetAttachmentOffset(attachment);
        // Gives up the reference held since the new; the transform must not be used through this
        // pointer afterwards.
        attachment->Release();
    }
    _TBBody* body = GetMainBody();
    if (body && body->collisionNode)
        bcCollisionNodeSetCollisionGroups(body->collisionNode, 0, 0, PLATFORM_COLLISION_EXCLUSION,
                                          PLATFORM_COLLISION_EXCLUSION, 1, 1);
    // Carried, the body takes its platform's motion each frame (PostUpdate): gravity must not pull it away
    // from the plate in between, or it sinks out from under the hero.
    if (body && m_pPlatform)
        bcBodySetFlags(body, BBODYFLAG_NOGRAVITY, BBODYFLAG_NOGRAVITY);
    if (!body)
        DebugMessage("RevRollPlate \"%s\" has no body - check if it really should be a RevRollPlate!!", fName);
    bmQuatCopy(m_wheelRotation, bIdentityQuaternion);
    // The wheel node belongs to the actor's instance, so the plate has to hear of an unloading to
    // drop its pointer.
    if (fActorResource)
        fActorResource->SetCallback(&CPropRevRollPlate::ActorResourceCallback, this);
}

// Answers whether the current character is the hero, rev rolling on this very plate. It also sets
// m_wheelDirection, but only on success, so after the hero leaves the last direction stays and
// tells Update which way to slow the wheel.
bool CPropRevRollPlate::DrivenByHero()
{
    CPropCharacter* character = CCharacterManager::CurrentCharacter();
    if (!character || !character->IsClass(FENTITYCLASSID_GULPO))
        return false;
    auto* hero = static_cast<CPropGulpo*>(character);
    if (!hero->IsStaticRevRolling() || hero->m_pRevRollPlate != this || !hero->fTransform || !fTransform)
        return false;
    // The way round the plate: across the line from the plate to the hero, against his facing.
    TBVector toHero = {hero->fTransform->fPosition[0] - fTransform->fPosition[0], 0.0f,
                       hero->fTransform->fPosition[2] - fTransform->fPosition[2], 1.0f};
    bmVectorNorm(toHero, toHero);
    // A quarter turn of the level direction to the hero. With him on the plate's +x side this is
    // +z: facing +z gives a dot product of 1 and direction 0, facing -z gives -1 and direction 1.
    TBVector across = {-toHero[2], 0.0f, toHero[0], 1.0f};
    bmVectorNorm(across, across);
    TBVector facing;
    bmQuatToForwardVector(facing, hero->fTransform->fOrientation);
    facing[1] = 0.0f;
    bmVectorNorm(facing, facing);
    m_wheelDirection = bmVectorDot(across, facing) < 0.0f ? 1 : 0;
    return true;
}

void CPropRevRollPlate::Update()
{
    CPropObjectBase::Update();
    m_driven = DrivenByHero() ? 1 : 0;
    _TBActorInstance* instance = ActorInstance(this);
    if (!instance)
        return;
    // The first update with an actor only finds the wheel and its position; turning starts on the
    // next. The same happens again after the pointer has been dropped.
    if (!m_pWheelNode) {
        m_pWheelNode = WheelNode(instance);
        fActorResource->PrepareNodes();
        if (m_pWheelNode)
            baGetNodesWorldPosition(instance, m_pWheelNode, m_wheelPos, nullptr);
        return;
    }
    if (m_driven) {
        // The cast relies on DrivenByHero having checked the character's class earlier in this
        // same update.
        auto* hero = static_cast<CPropGulpo*>(CCharacterManager::CurrentCharacter());
        m_wheelSpeed = float(hero->GetStaticRevRollSpeed());
        if (m_wheelDirection == 0)
            m_wheelSpeed = -m_wheelSpeed;
    } else if (m_wheelDirection == 0) {
        // Direction 0 runs at negative speed, so slowing adds and stops at 0: -600 goes to -344,
        // -88, then 0. The other branch mirrors this from above.
        m_wheelSpeed = std::fmin(m_wheelSpeed + s_revWheelSlowDownSpeed, 0.0f);
    } else {
        m_wheelSpeed = std::fmax(m_wheelSpeed - s_revWheelSlowDownSpeed, 0.0f);
    }
    if (m_wheelSpeed != 0.0f) {
        // The angle is in degrees: a speed of 1532 is half of full speed and adds 13.5 per update.
        // At up to full speed a step is at most 27, so a single correction by 360 brings the angle
        // back into range.
        m_wheelAngle += m_wheelSpeed / kRevWheelFullSpeed * s_revWheelCyclesAtMaxSpeed;
        if (m_wheelAngle > 360.0f)
            m_wheelAngle -= 360.0f;
        else if (m_wheelAngle < 0.0f)
            m_wheelAngle += 360.0f;
        const TBVector turn = {0.0f, 1.0f, 0.0f, m_wheelAngle * BM_PI / 180.0f};
        bmRotationToQuat(m_wheelRotation, turn);
        bmQuatNorm(m_wheelRotation, m_wheelRotation);
    }
    // Only a lone root has no parent, and it is left unturned. The rotation is set even at speed
    // 0, so a stopped wheel keeps its angle.
    if (m_pWheelNode->parent)
        baSetAdditionalNodeOrientation(m_pWheelNode, m_wheelRotation, instance);
}

void CPropRevRollPlate::PostUpdate()
{
    CPropObjectBase::PostUpdate();
    _TBBody* body = GetMainBody();
    // Only a carrier known to be of a class with a body is asked for one; without it the plate's
    // body keeps its own velocity.
    const _TBBody* carrier = m_pPlatform && m_platformHasBody ? m_pPlatform->GetMainBody() : nullptr;
    if (!body || !carrier)
        return;
    TBVector velocity, spin = {0.0f, 0.0f, 0.0f, 1.0f};
    bmVectorCopy(velocity, carrier->velocity);
    // A plate no longer attached to its platform still takes the linear velocity, but neither the
    // sweep of the arm nor the spin.
    const bool attached = fAttachedTo == m_pPlatform;
    if (attached && fAttachmentOffset && m_pPlatform->fTransform) {
        // The plate's lever arm in the world turns with the platform.
        TBVector arm, swept;
        bmQuatRotateVector2(arm, m_pPlatform->fTransform->fOrientation, fAttachmentOffset->fPosition);
        bmVectorCross(swept, arm, carrier->angularVelocity);
        bmVectorAdd(velocity, velocity, swept);
    }
    if (attached)
        bmVectorCopy(spin, carrier->angularVelocity);
    velocity[3] = spin[3] = 1.0f;
    PlatformSetBodyVelocity(body, velocity, spin);
}

int CPropRevRollPlate::CheckGulpoPos(const float* pos)
{
    // Until the wheel is found there is nothing to measure against, so any position counts as on
    // the plate.
    if (!m_pWheelNode)
        return 1;
    // Taken again for a plate standing alone as well: the position found at its first update may come
    // before its actor stands where the plate is.
    _TBActorInstance* instance = ActorInstance(this);
    if (instance)
        baGetNodesWorldPosition(instance, m_pWheelNode, m_wheelPos, nullptr);
    if (std::fabs(pos[1] - m_wheelPos[1]) > kPlateHeightReach)
        return 0;
    // The edge itself is on the plate: offsets of 42 and 56 give 1764 + 3136 = 4900, which passes.
    const float dx = pos[0] - m_wheelPos[0], dz = pos[2] - m_wheelPos[2];
    return dx * dx + dz * dz <= kPlateReachSquared ? 1 : 0;
}

void CPropRevRollPlate::ActorResourceCallback(EFResourceClientReason reason, CFResourceClient*, CFResourceClient*,
                                              void* data)
{
    if (reason == FRESOURCEREASON_UNLOADING || reason == FRESOURCEREASON_REQUIREMENTUNLOADING)
        static_cast<CPropRevRollPlate*>(data)->m_pWheelNode = nullptr;
}

int CPropRevRollPlate::SaveNode(char** cursor)
{
    // The parent goes by name CRC, with 0 for none. The wheel's speed and angle are not recorded.
    UtilWriteUint32(cursor, fParent ? fParent->fNameCRC : 0u);
    return 1;
}

void CPropRevRollPlate::LoadNode(char** cursor)
{
    // Dropped so that the next update finds the node and its position afresh.
    m_pWheelNode = nullptr;
    CPlatformRecordReader in(cursor);
    uint32_t parentCrc = 0;
    in.Uint(parentCrc);
    // A failed read is treated like a record without a parent.
    PlatformReattach(this, in.ok ? parentCrc : 0u);
}

CFWorldNode* NodeFactory_CPropRevRollPlate() { return new ("File", 0, BALLOC_GAME) CPropRevRollPlate; }
