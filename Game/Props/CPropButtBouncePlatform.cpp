/*
 * Moves a heavy block between evenly spaced stages along its travel when the hero lands on it from
 * above. CollidedWith only chooses the target stage, stores it in the linked counter and starts
 * the sound; Update reads that counter back and does the movement, so blocks that share a counter
 * follow one another. A slide runs from m_fromPos to m_toPos, and the body is dynamic only while
 * it lasts. PostLoadFixup has to record m_startPos before this works, because stage positions are
 * measured from it.
 */
#include "Props/CPropButtBouncePlatform.h"

#include <algorithm>

#include "Characters/CPropPlayableCharacter.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/LevelLogicNodes.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/PlatformBody.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/fSystemVars.h"
#include "feCore/CFTransform.h"
#include "feCore/CFSoundResource.h"

float g_buttBouncePlatformNormalYLimit = 0.8f;

namespace {

constexpr int kBlockMaterial = 4;
constexpr float kBlockMass = 1e7f;
constexpr int kStompStageUp = 100000;
constexpr int kLevelThatHoldsBlocksStill = 6;

bool Playing(const CFSoundResource* sound) { return sound && sound->IsActive(); }

}   // namespace

const CECButtBouncePlatform* CPropButtBouncePlatform::Class() const
{
    return IsClass(FENTITYCLASSID_BUTTBOUNCEPLATFORM) ? static_cast<const CECButtBouncePlatform*>(fEntityClass)
                                                      : nullptr;
}

CCounter* CPropButtBouncePlatform::StageCounter() const
{
    const CECButtBouncePlatform* ec = Class();
    return ec ? dynamic_cast<CCounter*>(ec->fLinkedNode.node) : nullptr;
}

bool CPropButtBouncePlatform::Attached() const { return fAttachedTo && fAttachmentOffset; }

void CPropButtBouncePlatform::StagePosition(int stage, float* position) const
{
    const CECButtBouncePlatform* ec = Class();
    const int stages = ec ? ec->fStages : 0;
    // With 4 stages, stage 1 lies a quarter of the way along the travel and stage 4 at its end. A
    // class with zero stages keeps the start position instead of dividing by zero.
    const float share = stages != 0 ? float(stage) / float(stages) : 0.0f;
    for (int i = 0; i < 3; i++)
        position[i] = m_startPos[i] + (ec ? ec->fTravel[i] : 0.0f) * share;
    position[3] = 1.0f;
}

void CPropButtBouncePlatform::PostLoadFixup(CFMode_World* world, int pass)
{
    const CECButtBouncePlatform* ec = Class();
    if (ec)
        m_reportFlags = ec->fSetsStateBit30 ? m_reportFlags | PROPREPORT_COLLISIONS
                                            : m_reportFlags & ~uint32_t(PROPREPORT_COLLISIONS);
    CPropObjectBase::PostLoadFixup(world, pass);
    if (pass == 0 || !ec)
        return;
    _TBBody* body = GetMainBody();
    PlatformMarkBody(body, kBlockMaterial);
    if (fTransform)
        bmVectorCopy(m_startPos, fTransform->fPosition);
    m_startPos[3] = 1.0f;
    m_stage = 0;
    if (!m_sounds.m_pAudio)
        m_sounds.Create(fName, dynamic_cast<CMovingPlatformAudio*>(ec->fAudio.node), fTransform);
    if (Attached())
        bmVectorCopy(m_attachOffset, fAttachmentOffset->fPosition);
    PlatformSetBodyDynamic(body, false);
    if (body)
        bcBodySetMass(body, kBlockMass, 1, 1);
}

int CPropButtBouncePlatform::CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other,
                                          _TBSimulationCollision* collisions, int count)
{
    const int kept = CPropObjectBase::CollidedWith(otherClass, other, collisions, count);
    const CECButtBouncePlatform* ec = Class();
    if (!ec || !collisions || count < 1 || !other)
        return kept;
    // From above: the normal points down at a block that is the first body, up at the second.
    const float y = collisions[0].collision.normal[1];
    const bool second = collisions[0].body2 == GetMainBody();
    // With the limit at 0.8, a block that is the first body accepts a normal y of -0.9 and turns
    // away -0.5, so contacts on its sides or underneath do nothing.
    if (second ? y < g_buttBouncePlatformNormalYLimit : y > -g_buttBouncePlatformNormalYLimit)
        return kept;
    if (!other->IsClass(FENTITYCLASSID_GULPO))
        return kept;
    const auto* hero = dynamic_cast<CPropPlayableCharacter*>(other);
    const int cause = hero ? hero->m_attackDamageKind : 0;
    if (cause < 1 || cause > 4)
        return kept;
    const bool stomp = cause == 4;
    const int stages = ec->fStages;
    // The step counts from m_stage. With 3 stages and the block at stage 1, an upward class goes
    // to 2 on a bounce and to 3 on a stomp, 100000 being clamped; a downward class goes to 0 on
    // either, the stomp's -1 being clamped.
    int stage = ec->fDirection ? (stomp ? kStompStageUp : m_stage + 1) : (stomp ? -1 : m_stage - 1);
    stage = std::clamp(stage, 0, std::max(stages, 0));
    // m_stage changes only in Update, so further reports before then work out the same stage,
    // count as unchanged and don't start the sound again.
    const bool changed = stage != m_targetStage;
    m_targetStage = stage;
    // Update overwrites m_targetStage with the counter's value, so a bounce not written here would
    // be lost on a block that has a counter.
    if (CCounter* counter = StageCounter())
        counter->m_value = stage;
    if (!changed || !m_sounds.m_pAudio)
        return kept;
    const bool lastStage = stage == (ec->fDirection ? stages : 0);
    CFSoundResource* sound = lastStage && m_sounds.m_pStopSound ? m_sounds.m_pStopSound : m_sounds.m_pStartSound;
    if (sound && !Playing(sound))
        sound->Start();
    return kept;
}

void CPropButtBouncePlatform::Update()
{
    CPropObjectBase::Update();
    const CECButtBouncePlatform* ec = Class();
    if (!ec)
        return;
    _TBBody* body = GetMainBody();
    if (const CCounter* counter = StageCounter())
        m_targetStage = counter->m_value;
    // A new target waits until the running slide has ended; the next slide then starts from a
    // stage position, not from a point part-way.
    if (m_targetStage != m_stage && !m_sliding) {
        m_sliding = 1;
        PlatformSetBodyDynamic(body, true);
        // The parent may have moved since the load, so the start is rebuilt from where it is now
        // plus the offset kept at load.
        if (Attached() && fAttachedTo->fTransform) {
            for (int i = 0; i < 3; i++)
                m_startPos[i] = fAttachedTo->fTransform->fPosition[i] + m_attachOffset[i];
        }
        StagePosition(m_stage, m_fromPos);
        StagePosition(m_targetStage, m_toPos);
        m_slide = 0.0f;
        // Taken at the start of the slide, so a bounce during it counts from the stage the block
        // is heading for.
        m_stage = m_targetStage;
    }
    if (!m_sliding) {
        const CMode_Game* game = CMode_Game::Get();
        if (game && game->m_currentLevelInfo.m_levelId == kLevelThatHoldsBlocksStill)
            PlatformSetBodyVelocity(body, nullptr, nullptr);
        return;
    }
    // m_slide is the fraction done: a stage time of 0.5 s at 60 frames a second adds about 0.033 a
    // frame. A stomp over several stages takes the same time as a single step, and a time of zero
    // or less finishes at once.
    m_slide = ec->fStageTime > 0.0f ? m_slide + CFSystem::deltaTSeconds / ec->fStageTime : 1.0f;
    bool ended = false;
    if (m_slide >= 1.0f) {
        m_slide = 1.0f;
        m_sliding = 0;
        ended = true;
        PlatformSetBodyDynamic(body, false);
    }
    TBVector position;
    bmVectorLerp(position, m_fromPos, m_toPos, m_slide);
    position[3] = 1.0f;
    TBVector velocity = {0.0f, 0.0f, 0.0f, 1.0f};
    // The velocity is this frame's step times the frame rate: 0.1 units at 60 frames a second
    // gives 6 units a second. It is measured before the transform is moved below, and stays zero
    // on the last step so that the block comes to rest.
    if (!ended && fTransform) {
        const float rate = feSystem ? feSystem->fTargetFrameRate : float(FSYSVAR_TARGET_FPS_VAL);
        for (int i = 0; i < 3; i++)
            velocity[i] = (position[i] - fTransform->fPosition[i]) * rate;
    }
    if (Attached()) {
        TBVector offset;
        // The attachment offset shifts by the distance from the start: an offset of y 2 with the
        // block 1 below its start becomes y 1.
        for (int i = 0; i < 3; i++)
            offset[i] = m_attachOffset[i] - (m_startPos[i] - position[i]);
        fAttachmentOffset->SetPosition(offset);
    }
    if (CFTransform* target = fNextTransform ? fNextTransform : fTransform)
        target->SetPosition(position);
    if (body)
        bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
}

CFWorldNode* NodeFactory_CPropButtBouncePlatform()
{
    return new ("File", 0, BALLOC_GAME) CPropButtBouncePlatform;
}
