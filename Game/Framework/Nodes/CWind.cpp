/*
 * Runs a wind through a repeating cycle of calm, rising, blowing, falling and pause. On pass 0 the
 * fix-up takes the phase lengths and the starting point from the node's class; Update then
 * advances m_cycleTime and changes state as each phase's end is passed. The state decides how hard
 * the current character is pushed, how fast child props sway, the sound's pitch, and when child
 * effects start and stop. All of these read the same m_cycleTime and m_phaseTimes, so the fix-up
 * has to come first.
 */
#include "Framework/Nodes/CWind.h"

#include "Characters/CPropPlayableCharacter.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Nodes/ChildRing.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bAnimation.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frRuntime/CFWorldNodeTrigger.h"

namespace {

constexpr unsigned int kSoundFlags = 0x4000000;
constexpr int kPhasedKeyframes = 3;
constexpr float kSpeedSteps = 1024.0f * 4.0f;

// The prop child's animated actor once it has loaded, else null.
CFAnimatingActorResource* LoadedActor(CFWorldNode* child)
{
    // Looked up afresh at each use, so a prop whose actor is not loaded yet is passed over and
    // joins in once it is.
    auto* prop = child->fType == FWORLDNODETYPE_PROP ? dynamic_cast<CFWorldNodeProp*>(child) : nullptr;
    auto* actor = prop ? dynamic_cast<CFAnimatingActorResource*>(prop->fActorResource) : nullptr;
    return actor && actor->fIsLoaded() && actor->fInstance ? actor : nullptr;
}

bool BoxHolds(CFWorldNode* node, float* at)
{
    auto* box = node->fType == FWORLDNODETYPE_TRIGGER ? dynamic_cast<CFWorldNodeTriggerBox*>(node) : nullptr;
    return box && box->ContainsPoint(at);
}

}   // namespace

CWind::CWind() { fPollingFlags |= FNODEPOLL_UPDATE; }

CWind::~CWind() = default;

const CECWind* CWind::Class() const
{
    // The HasClass test is what makes the static_cast valid. Null for another class leaves the
    // wind idle, since Update returns on it.
    return fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_WIND) ? static_cast<const CECWind*>(fEntityClass)
                                                                       : nullptr;
}

void CWind::PostLoadFixup(CFMode_World* world, int pass)
{
    CRefPoint::PostLoadFixup(world, pass);
    const CECWind* ec = Class();
    if (pass != 0 || !ec)
        return;
    // Taken once, on pass 0: turning the node later does not turn the wind.
    if (fTransform)
        bmQuatToForwardVector(m_direction, fTransform->fOrientation);
    // Negative phases count as none; the offset is taken within the cycle.
    const float given[WINDPHASE_COUNT] = {ec->fCalm, ec->fRising, ec->fBlowing, ec->fFalling, ec->fPause};
    m_cycleLength = 0.0f;
    for (int i = 0; i < WINDPHASE_COUNT; i++) {
        m_phaseTimes[i] = given[i] > 0.0f ? given[i] : 0.0f;
        m_cycleLength += m_phaseTimes[i];
    }
    const float percent = ec->fStartPercent < 0.0f ? 0.0f : ec->fStartPercent > 100.0f ? 100.0f : ec->fStartPercent;
    // With phases of 2, 1, 4, 1 and 2 seconds the cycle is 10 long, and a start of 25 percent
    // gives 2.5. That is past the calm's end at 2 but before 3, so the wind starts in the rising
    // phase, 0.5 seconds into it.
    m_cycleTime = m_cycleLength * percent * 0.01f;
    m_pSound = ec->fSound ? m_soundUser.CreateSound(ec->fSound, 0, 255, kSoundFlags, unsigned(-1)) : nullptr;
    // A time on a boundary belongs to the later phase.
    float end = 0.0f;
    // The state doubles as the index into m_phaseTimes, so both must keep the same order. The
    // strict comparison skips phases of zero length. Pause is not tested but is what remains, so a
    // start of 100 percent or an all-zero cycle lands there.
    int phase = WIND_CALM;
    for (; phase < WIND_PAUSE; phase++) {
        if (m_cycleTime < end + m_phaseTimes[phase])
            break;
        end += m_phaseTimes[phase];
    }
    m_state = phase;
    InitEffects(EWindStates(phase), m_cycleTime - end);
}

bool CWind::CheckTriggerBoxes()
{
    CPropCharacter* character = CCharacterManager::CurrentCharacter();
    if (!character || !character->fTransform)
        return false;
    float* at = character->fTransform->fPosition;
    bool inside = false;
    // Direct child boxes are the wind's area, and boxes below them are shelters. A shelter counts
    // only if its parent box holds the character too, but then it ends the search with false, even
    // if an earlier box had already set inside.
    for (CFWorldNode* box = fFirstChild; box; box = NextChild(this, box)) {
        if (!BoxHolds(box, at))
            continue;
        for (CFWorldNode* shelter = box->fFirstChild; shelter; shelter = NextChild(box, shelter))
            if (BoxHolds(shelter, at))
                return false;
        inside = true;
    }
    return inside;
}

void CWind::Push(float fraction)
{
    const CECWind* ec = Class();
    auto* character = dynamic_cast<CPropPlayableCharacter*>(CCharacterManager::CurrentCharacter());
    // The box walk comes last in the test, so it is skipped when there is no class or playable
    // character.
    if (!ec || !character || !CheckTriggerBoxes())
        return;
    // Added every frame: the character's movement takes it in.
    const float force = ec->fForce * 100.0f * fraction;
    for (int i = 0; i < 3; i++)
        character->m_extraVelocity[i] += m_direction[i] * force;
}

void CWind::RisingSwayAndPitch()
{
    const float rise = m_phaseTimes[WINDPHASE_CALM] + m_phaseTimes[WINDPHASE_RISING];
    // Both divide by the calm and rising time: neither is set without it.
    if (rise == 0.0f)
        return;
    // Calm and rising count as one ramp. With 2 seconds each, a cycle time of 1 gives speed 0.25
    // and pitch 0.625; at 4 both reach 1.
    SetAnimSpeed(m_cycleTime / rise);
    m_soundUser.SetPitch(m_pSound, 0.5f + 0.5f * m_cycleTime / rise);
}

void CWind::Update()
{
    CRefPoint::Update();
    if (!Class())
        return;
    m_cycleTime += CFSystem::deltaTSeconds;
    const float calm = m_phaseTimes[WINDPHASE_CALM], rising = m_phaseTimes[WINDPHASE_RISING];
    const float blowing = m_phaseTimes[WINDPHASE_BLOWING], falling = m_phaseTimes[WINDPHASE_FALLING];
    // At most one state change happens per call, so after a long frame, or across phases of zero
    // length, the wind catches up over the following frames.
    switch (m_state) {
    case WIND_CALM:
        if (m_cycleTime > calm)
            m_state = WIND_RISING;
        RisingSwayAndPitch();
        break;
    case WIND_RISING:
        // Tested before the division below: the frame that passes the end pushes at full strength
        // instead of by a fraction above 1.
        if (m_cycleTime > calm + rising) {
            m_state = WIND_BLOWING;
            Push(1.0f);
        } else if (rising != 0.0f) {
            // Grows from 0 to 1 over the rising time alone: with calm 2 and rising 4, a cycle time
            // of 3 gives 0.25.
            Push((m_cycleTime - calm) / rising);
        }
        RisingSwayAndPitch();
        break;
    case WIND_BLOWING:
        if (m_cycleTime > calm + rising + blowing)
            m_state = WIND_FALLING;
        Push(1.0f);
        break;
    case WIND_FALLING: {
        // A falling time of 0 falls at once: f is 0, not a division by it.
        const float f = falling != 0.0f ? 1.0f - (m_cycleTime - (calm + rising + blowing)) / falling : 0.0f;
        // With a falling time of 4, one second into the phase f is 0.75, which gives a pitch of
        // 0.875.
        if (falling != 0.0f)
            SetAnimSpeed(f);
        if (m_cycleTime <= calm + rising + blowing + falling) {
            if (falling != 0.0f)
                Push(f);
        } else {
            m_state = WIND_PAUSE;
            // Flushing removes the sway for the pause; PlayPropAnims has to start it again when
            // the next cycle begins.
            FlushPropAnims();
            StopEffects();
            if (m_pSound && m_pSound->IsActive())
                m_pSound->Stop();
        }
        m_soundUser.SetPitch(m_pSound, 0.5f + 0.5f * f);
        break;
    }
    case WIND_PAUSE:
        if (m_cycleTime > m_cycleLength) {
            m_state = WIND_CALM;
            StartEffects();
            // Subtracting keeps the overshoot, so the cycle does not drift: with a length of 10, a
            // time of 10.02 becomes 0.02 and not 0.
            m_cycleTime -= m_cycleLength;
            // Starts at speed 0; RisingSwayAndPitch then raises it during the calm and rising
            // phases.
            PlayPropAnims(0.0f);
            if (m_pSound)
                m_pSound->Start();
        }
        break;
    default:
        break;
    }
}

void CWind::PlayPropAnims(float speed)
{
    const unsigned int name = bkStringCRC("default", 0);
    for (CFWorldNode* child = fFirstChild; child; child = NextChild(this, child))
        if (CFAnimatingActorResource* actor = LoadedActor(child))
            actor->PlayAnim(name, EFAnimLoopStyle(1), 0, 0.0f, speed * 4.0f, 0.0f, nullptr);
}

void CWind::SetAnimSpeed(float fraction)
{
    for (CFWorldNode* child = fFirstChild; child; child = NextChild(this, child))
        if (CFAnimatingActorResource* actor = LoadedActor(child))
            baSetAnimSpeed(actor->fInstance, int(fraction * kSpeedSteps), 0.1f, 0.0f, 1);
}

void CWind::FlushPropAnims()
{
    for (CFWorldNode* child = fFirstChild; child; child = NextChild(this, child))
        if (CFAnimatingActorResource* actor = LoadedActor(child))
            actor->FlushAnims();
}

// InitEffects, StartEffects and StopEffects all walk through here, so they reach the same effects.
// Children of other types are skipped, and visitors may index keyframes 0 to 2 without a check of
// their own.
template <class Visit> void CWind::ForEachPhasedEffect(Visit visit)
{
    for (CFWorldNode* child = fFirstChild; child; child = NextChild(this, child)) {
        if (child->fType != FWORLDNODETYPE_EFFECT)
            continue;
        auto* effect = dynamic_cast<CFWorldNodeEffect*>(child);
        // The walk ends at the first effect of too few phases.
        if (!effect || effect->fKeyframeCount < kPhasedKeyframes || !effect->fKeyframes)
            return;
        visit(effect);
    }
}

void CWind::InitEffects(EWindStates state, float)
{
    // Three keyframes serve five phases: calm and rising share the first, blowing and falling have
    // one each, and the pause has none.
    const float times[kPhasedKeyframes] = {m_phaseTimes[WINDPHASE_CALM] + m_phaseTimes[WINDPHASE_RISING],
                                           m_phaseTimes[WINDPHASE_BLOWING], m_phaseTimes[WINDPHASE_FALLING]};
    // Calm and rising give 0, blowing 1, falling 2 and pause 3. With just three keyframes 3 is out
    // of range, and the test below turns it into 0.
    const int phase = state - 1 > 0 ? state - 1 : 0;
    ForEachPhasedEffect([&](CFWorldNodeEffect* effect) {
        for (int i = 0; i < kPhasedKeyframes; i++)
            effect->fKeyframes[i].blendTime = times[i];
        effect->fCurrentKeyframe = phase < effect->fKeyframeCount ? phase : 0;
        effect->fKeyframeTimer = 0.0f;
    });
}

void CWind::StartEffects()
{
    ForEachPhasedEffect([](CFWorldNodeEffect* effect) {
        // FEFFECT_NOTIMEOUT stays set from here until StopEffects clears it. Idle and stopping are
        // cleared because the last cycle may have left them set.
        effect->fEffectFlags = (effect->fEffectFlags | FEFFECT_NOTIMEOUT) & ~(FEFFECT_IDLE | FEFFECT_STOPPING);
        effect->ShowNode(1);
        effect->EnableNode(1);
        effect->fCurrentKeyframe = 0;
        effect->fKeyframeTimer = 0.0f;
    });
}

void CWind::StopEffects()
{
    ForEachPhasedEffect([](CFWorldNodeEffect* effect) {
        // The node is neither hidden nor disabled here; zero duration with the timeout allowed
        // again leaves the ending to the effect itself.
        effect->fDuration = 0.0f;
        effect->fEffectFlags &= ~FEFFECT_NOTIMEOUT;
    });
}

CFWorldNode* NodeFactory_CWind() { return new ("File", 0, BALLOC_GAME) CWind; }
