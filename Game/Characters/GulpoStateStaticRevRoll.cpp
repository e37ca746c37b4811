// Revving on the spot on a rev-roll plate.
#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStateCommon.h"
#include "Characters/GulpoStates.h"
#include "Characters/PlayerStateHelpers.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Props/CPropRevRollPlate.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

namespace {

// Holds the hero on one spot while his rev speed and the pitch of two sound loops climb. Entering
// notes where he stands and starts the animation, dust and loops; leaving stops the loops and dust
// again. Each frame tests distance and the held button first and returns at once if either fails,
// so letting go wins over a kick pressed in the same frame.
constexpr uint32_t kStaticRevLoopFlags = 0xC0000000;
// How far (squared, across the ground) the hero may stray from where he revs.
constexpr float kStaticRevReachSquared = 2500.0f;
constexpr int kStaticRevMouthClosed = 10;

void StopLoop(CFSoundResource* sound)
{
    // A loop can be null, since the constructor makes none without a hero, so a missing sound is
    // passed over.
    if (sound)
        sound->Stop();
}

void StartLoop(CFSoundResource* sound)
{
    if (sound)
        sound->Start();
}

}   // namespace

CGulpoStateStaticRevRoll::CGulpoStateStaticRevRoll(CPropGulpo* hero) : CState("GulpoStaticRevRoll")
{
    m_pRevLoopSound = RevLoopSound(hero, "s_ge_gulpo_rev_loop.wav", kStaticRevLoopFlags);
    m_pHeliLoopSound = RevLoopSound(hero, "s_ge_heli_loop.wav", kStaticRevLoopFlags);
}

void CGulpoStateStaticRevRoll::EnterState(void* owner, void*)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    m_exitRequested = 0;
    UseSlot(hero, GULPOSLOT_STATICREVROLL);
    SetDefaultAnim(hero, bkStringLwrCRC("revrollstart", 0), 1, 0.2f);
    m_revAnimSpeed = REV_ANIM_SPEED_START;
    // The search by name runs only while the hero has no dust effect; a failed one leaves null and
    // is tried again at the next entry.
    if (!hero->m_pRevDustEffect) {
        CGameMode_World* level = CGameMode_World::Current();
        hero->m_pRevDustEffect = level ? dynamic_cast<CFWorldNodeEffect*>(level->FindNode("Rev Dust", nullptr, 1)) : nullptr;
    }
    hero->InitRevDustEffect();
    FaceHeading(hero);
    m_revPitch = REV_PITCH_START;
    StartLoop(m_pRevLoopSound);
    StartLoop(m_pHeliLoopSound);
    // Without a transform the old start position stays, and Update then uses it for the hero too,
    // so with no plate the distance comes out as 0.
    if (hero->fTransform)
        bmVectorCopy(m_startPosition, hero->fTransform->fPosition);
}

int CGulpoStateStaticRevRoll::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    // 1. Straying from the plate (or from where he began without one), or letting go, ends it.
    const CPropRevRollPlate* plate = hero->m_pRevRollPlate;
    const float* from = plate && plate->fTransform ? plate->fTransform->fPosition : m_startPosition;
    const float* at = hero->fTransform ? hero->fTransform->fPosition : m_startPosition;
    const float dx = at[0] - from[0], dz = at[2] - from[2];
    // Height is left out. Being 30 off in x and 40 in z gives 900 + 1600 = 2500, which already
    // ends the rev.
    if (dx * dx + dz * dz >= kStaticRevReachSquared || !ControlHeld(hero, GULPOCONTROL_REVROLL)) {
        hero->RequestState(hero->m_pBreatheState);
        return 0;
    }
    // 2-4. The dust at the head, the rev speed and the loops' pitch.
    hero->PlaceRevEffect(hero->m_pRevDustEffect);
    RevUpAnim(hero, &m_revAnimSpeed);
    RaiseRevPitch(&m_revPitch, m_pRevLoopSound, m_pHeliLoopSound);
    // 5. Jump, an action event or the hero told to stop: the rev kick.
    auto* actor = dynamic_cast<CAnimTreeActorResource*>(hero->fActorResource);
    // The exit request is cleared only on entry, while a pending action is used up here, whichever
    // of the three set off the kick.
    if (ControlPressed(hero, GULPOCONTROL_REVKICK) || (actor && actor->m_validAction) || m_exitRequested) {
        if (actor)
            actor->m_validAction = 0;
        hero->RequestState(hero->m_pStateRevKick);
        EndFollowingEffect(hero->m_pRevDustEffect);
    }
    return 0;
}

void CGulpoStateStaticRevRoll::LeaveState(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    hero->TrailOff();
    StopLoop(m_pRevLoopSound);
    StopLoop(m_pHeliLoopSound);
    EndFollowingEffect(hero->m_pRevDustEffect);
    if (CPropGulpo* face = FreeFace(hero))
        face->SetMouthShape(kStaticRevMouthClosed);
    hero->m_heading = HeadingOfFacing(hero);
    // Up is set back to the world's vertical, so no lean is carried into the next state.
    bmVectorSet(hero->m_upVector, 0.0f, 1.0f, 0.0f, 1.0f);
}
