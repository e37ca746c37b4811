/*
 * Looks up state tunables and named effects, reads the pad, makes effects follow the hero, and
 * steers and revs up his roll. A missing pad, world or effect gives null, false or no action, so
 * states can call in without testing first. The roll's turn speed lives in a global between calls,
 * while the animation speed and pitch counters belong to the caller and come in by pointer.
 * SteerRevRoll turns him from where he faces now, without touching m_heading; FaceHeading goes the
 * other way and sets his facing from m_heading.
 */
#include "Characters/GulpoStateCommon.h"

#include <cmath>

#include "Characters/CPropGulpo.h"
#include "Characters/PlayerStateHelpers.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Util/Homers.h"
#include "Framework/Util/UtilMaths.h"
#include "bCollision/bSimulation/bBody.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bSound/bSample.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

// Signed angle turned per SteerRevRoll call, kept between calls so that a turn builds up and fades
// out.
float m_revTurnSpeed = 0.0f;
float g_PLAYERTURNSPEED = 0.26f;

namespace {

constexpr float kStickFull = 32760.0f;
constexpr float kTurnAccel = 0.002f;
constexpr float kTurnDecay = 0.005f;
constexpr float kMaxTurn = 0.07f;
constexpr int kRevPitchStep = 400;
constexpr int kRevPitchTop = 44100;
constexpr int kRevPitchVolume = 190;
constexpr int kRevAnimSpeedTop = 3063;
constexpr int kRevAnimSpeedStep = 32;
constexpr float kRevAnimSpeedUnit = 1024.0f;

void TuneLoop(CFSoundResource* sound, int pitch)
{
    // A voice below 0 is no channel to tune.
    if (sound && sound->fSample && sound->fVoice >= 0) {
        bsSetChannelFrequency(sound->fVoice, pitch);
        bsSetChannelVolume(sound->fVoice, kRevPitchVolume);
    }
}

}   // namespace

const SStatePhysicsProperties& GulpoTunable(int slot)
{
    // The first row with the slot wins; an unknown slot gets row 0, so the table needs at least
    // one row. The result refers into the table and is no copy.
    for (const SGulpoStateTunables& row : g_GULPOSTATE_)
        if (row.slot == slot)
            return row.properties;
    return g_GULPOSTATE_[0].properties;
}

CFWorldNodeEffect* FindWorldEffect(const char* name)
{
    CMode_Game* game = CMode_Game::Get();
    if (!game)
        return nullptr;
    // The static world comes first, so its effect wins when both have the name. A node of that
    // name that is no effect fails the cast, and the search goes on.
    for (CGameMode_World* world : {game->m_pStaticWorld, game->m_pLevelWorld})
        if (world)
            if (auto* effect = dynamic_cast<CFWorldNodeEffect*>(world->FindNode(name, nullptr, 1)))
                return effect;
    return nullptr;
}

CEffectManager* GameEffects()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pEffectManager : nullptr;
}

void LerpBodyVelocity(CPropPlayableCharacter* c, const float* target, float t)
{
    if (_TBBody* body = c->GetMainBody())
        bcBodyLerpToVelocity(body, target, CoveredFraction(t, CFSystem::deltaT60ths));
}

bool ControlPressed(CPropPlayableCharacter* c, int control)
{
    // control is an index into g_playerControls, while ChannelPressed takes the channel number
    // found there.
    return ChannelPressed(c, g_playerControls[control]);
}

bool ControlHeld(CPropPlayableCharacter* c, int control)
{
    const _TBIInputChannel* channel = PadChannel(c->m_pController, g_playerControls[control]);
    return channel && channel->value != 0;
}

bool ChannelPressed(CPropPlayableCharacter* c, int channel)
{
    const _TBIInputChannel* pad = PadChannel(c->m_pController, channel);
    return pad && pad->pressed != 0;
}

CPropGulpo* FreeFace(CPropGulpo* hero)
{
    return hero && !hero->m_chomping && !(hero->m_hurtTimer > 0.0f) ? hero : nullptr;
}

void SetNodeFlags(CFWorldNode* node, uint32_t bits, bool on)
{
    if (node)
        SetFlag(node->fFlags, bits, on);
}

void StartFollowingEffect(CFWorldNodeEffect* effect, CFWorldNode* hero)
{
    if (!effect)
        return;
    SetNodeFlags(effect, FWORLDNODE_ENABLED | FWORLDNODE_SHOWN, true);
    effect->Reset();
    effect->TeleportToNode(hero, false, false);
    // Set until EndFollowingEffect clears it, so the effect doesn't time out while it follows him.
    effect->fEffectFlags |= FEFFECT_NOTIMEOUT;
    if (hero->fTransform && effect->fNextTransform) {
        effect->fNextTransform->SetPosition(hero->fTransform->fPosition);
        effect->fNextTransform->SetOrientation(hero->fTransform->fOrientation);
    }
}

void EndFollowingEffect(CFWorldNodeEffect* effect)
{
    if (!effect)
        return;
    // The effect isn't hidden here: its timeout counts again, with no duration left.
    effect->fEffectFlags &= ~FEFFECT_NOTIMEOUT;
    effect->fDuration = 0.0f;
}

float HeadingOfFacing(CPropPlayableCharacter* c)
{
    float f[4];
    Facing(c, f);
    // Facing (0, 0, -1) gives 0 and facing (1, 0, 0) a quarter turn.
    return Aabs(std::atan2(f[0], -f[2]));
}

void SteerRevRoll(CPropGulpo* hero)
{
    const _TBIInputChannel* stick = PadChannel(hero->m_pController, GULPOCHANNEL_STICKX);
    // The channel is an integer: any value off centre counts as pushed.
    const float x = stick ? float(stick->value) : 0.0f;
    const float accel = CFSystem::deltaT60ths * kTurnAccel;
    const float decay = CFSystem::deltaT60ths * kTurnDecay;
    // With the stick centred the speed falls toward 0 by 0.005 per sixtieth of a second, from the
    // full 0.07 in about 14. Within one step of 0 it is set to 0, or it would swing from side to
    // side.
    if (x == 0.0f) {
        if (m_revTurnSpeed > decay)
            m_revTurnSpeed -= decay;
        else if (m_revTurnSpeed >= -decay)
            m_revTurnSpeed = 0.0f;
        else
            m_revTurnSpeed += decay;
    } else {
        const float s = x / kStickFull;
        const bool sameWay = x > 0.0f ? m_revTurnSpeed >= 0.0f : m_revTurnSpeed <= 0.0f;
        // Pushing against the current turn drops its speed at once: at 0.07, half a push the other
        // way gives -0.001 after a sixtieth of a second. Pushing the same way adds up, reaching
        // the 0.07 limit in about 35 sixtieths at full stick.
        m_revTurnSpeed = sameWay ? m_revTurnSpeed + accel * s : accel * s;
        m_revTurnSpeed = std::fmax(-kMaxTurn, std::fmin(kMaxTurn, m_revTurnSpeed));
    }
    float forward[4], turn[4], q[4];
    Facing(hero, forward);
    bmQuatYRotation(turn, m_revTurnSpeed);
    bmQuatRotateVector(turn, forward);
    bmDirectionToQuat(q, forward, 0.0f);
    TurnPlacementToward(hero, q, g_PLAYERTURNSPEED);
}

void FaceHeading(CPropGulpo* hero)
{
    if (!hero->fTransform)
        return;
    float q[4];
    bmQuatYRotation(q, hero->m_heading);
    // Sets the facing at once, with no easing, and writes the transforms only, not the body.
    hero->fTransform->SetOrientation(q);
    if (hero->fNextTransform)
        hero->fNextTransform->SetOrientation(q);
}

void RevUpAnim(CPropGulpo* hero, int32_t* revAnimSpeed)
{
    // Grows per call, not by time. From 1024, 64 calls reach 3072, which is speed 3.0, and there
    // it stays.
    if (*revAnimSpeed <= kRevAnimSpeedTop)
        *revAnimSpeed += kRevAnimSpeedStep;
    if (auto* actor = dynamic_cast<CAnimTreeActorResource*>(hero->fActorResource))
        actor->SetAnimSpeed(bkStringLwrCRC("revrollstart", 0), float(*revAnimSpeed) / kRevAnimSpeedUnit);
}

void RaiseRevPitch(int32_t* pitch, CFSoundResource* revLoop, CFSoundResource* otherLoop)
{
    if (*pitch >= kRevPitchTop)
        return;
    // Only a present revLoop raises the pitch; otherLoop just takes the current value. The last
    // step may pass the top by less than 400: 43900 becomes 44300, and later calls change nothing.
    if (revLoop) {
        *pitch += kRevPitchStep;
        TuneLoop(revLoop, *pitch);
    }
    TuneLoop(otherLoop, *pitch);
}

CFSoundResource* RevLoopSound(CPropGulpo* hero, const char* sample, uint32_t flags)
{
    if (!hero)
        return nullptr;
    return hero->m_soundUser.CreateSoundPositional(bkStringCRC(sample, 0), 0, hero->fTransform, PLAYER_SOUND_NEAR,
                                                   PLAYER_SOUND_FAR, PLAYER_SOUND_VOLUME, flags, uint32_t(-1));
}
