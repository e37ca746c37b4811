/*
 * These are free functions through which the playable-character states reach the character's tree
 * actor, body, transform, records and sound user. The animation wrappers look the actor up anew on
 * each call and give 0 without one, so a state can use the result to choose a fallback animation.
 * The motion helpers write the body's velocity or the placement's orientation, some of them scaled
 * by the frame time. Nothing is kept here between calls: whatever lasts is written to the
 * character, its body or the caller's arrays.
 */
#include "Characters/PlayerStateHelpers.h"

#include "Characters/CPropGulpo.h"
#include "Characters/CPropPlayableCharacter.h"
#include "Dialogue/CConversationManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Util/Homers.h"
#include "bCollision/bSimulation/bBody.h"
#include "bInput/bInput.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

const float kOrigin[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// The cast gives null both for a missing resource and for one of another type, so callers test one
// pointer for both.
CAnimTreeActorResource* Actor(CPropPlayableCharacter* c)
{
    return dynamic_cast<CAnimTreeActorResource*>(c->fActorResource);
}

}   // namespace

// The static cast holds only because IsHero is asked first.
CPropGulpo* Hero(CPropPlayableCharacter* c) { return c->IsHero() ? static_cast<CPropGulpo*>(c) : nullptr; }

CPropGulpo* HeroFace(CPropPlayableCharacter* c) { return c->m_hurtTimer <= 0.0f ? Hero(c) : nullptr; }

void UseSlot(CPropPlayableCharacter* c, int slot)
{
    // The slot is not range-checked. Without records the current one becomes null, which the
    // states test before writing through it.
    c->m_pCurrentProperties = c->m_pStateProperties ? &c->m_pStateProperties[slot] : nullptr;
}

void SetFlag(uint32_t& word, uint32_t bits, bool on) { word = on ? word | bits : word & ~bits; }

const float* Position(CPropPlayableCharacter* c) { return c->fTransform ? c->fTransform->fPosition : kOrigin; }

void Facing(CPropPlayableCharacter* c, float* out)
{
    // The default +z direction survives when there is no transform.
    bmVectorSet(out, 0.0f, 0.0f, 1.0f, 1.0f);
    if (c->fTransform)
        bmQuatToDirection(out, c->fTransform->fOrientation, nullptr);
    out[3] = 1.0f;
}

void Offset(float* out, const float* from, const float* direction, float distance, float height)
{
    // Each component is read before it is written, so out may be the same array as from. A
    // negative distance steps backwards.
    for (int i = 0; i < 3; i++)
        out[i] = from[i] + (direction ? direction[i] * distance : 0.0f);
    out[1] += height;
    out[3] = 1.0f;
}

int PlayAnim(CPropPlayableCharacter* c, uint32_t crc, int loop, uint32_t flags, float blend, float speed,
             float clearBlend)
{
    CAnimTreeActorResource* actor = Actor(c);
    return actor ? actor->PlayAnim(crc, loop, flags, blend, speed, clearBlend) : 0;
}

int PlayAnimOfType(CPropPlayableCharacter* c, uint32_t type, int loop, uint32_t flags, float blend, float speed,
                   float clearBlend)
{
    CAnimTreeActorResource* actor = Actor(c);
    return actor ? actor->PlayAnimOfType(type, loop, flags, blend, speed, clearBlend) : 0;
}

int SetDefaultAnim(CPropPlayableCharacter* c, uint32_t crc, int loop, float blend)
{
    CAnimTreeActorResource* actor = Actor(c);
    return actor ? actor->SetDefaultAnim(crc, loop, blend) : 0;
}

void ClearDefaultAnim(CPropPlayableCharacter* c, int flag, float blend)
{
    if (CAnimTreeActorResource* actor = Actor(c))
        actor->ClearDefaultAnim(flag, blend);
}

void FlushAnims(CPropPlayableCharacter* c, float blend)
{
    if (CAnimTreeActorResource* actor = Actor(c))
        actor->FlushAnims(blend);
}

int IsAnimPlaying(CPropPlayableCharacter* c)
{
    CAnimTreeActorResource* actor = Actor(c);
    return actor ? actor->IsAnimPlaying() : 0;
}

int IsAnimPlaying(CPropPlayableCharacter* c, uint32_t crc)
{
    CAnimTreeActorResource* actor = Actor(c);
    return actor ? actor->IsAnimPlaying(crc) : 0;
}

void PlayCharacterSound(CPropPlayableCharacter* c, uint32_t crc)
{
    if (!c->fTransform)
        return;
    c->m_soundUser.PlaySoundPositional(crc, c->fTransform->fPosition, PLAYER_SOUND_NEAR, PLAYER_SOUND_FAR,
                                       PLAYER_SOUND_VOLUME, PLAYER_SOUND_FLAGS);
}

void SetHorizontalVelocity(CPropPlayableCharacter* c, const float* direction, float speed)
{
    _TBBody* body = c->GetMainBody();
    if (!body)
        return;
    // The vertical speed is carried over so that a fall or jump goes on undisturbed; the
    // direction's y is ignored.
    const float v[4] = {direction[0] * speed, body->velocity[1], direction[2] * speed, 1.0f};
    bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
}

void SetJumpGravity(CPropPlayableCharacter* c, bool on)
{
    _TBBody* body = c->GetMainBody();
    // The hero's gravity scale is left alone both on entry and on exit.
    if (body && !c->IsHero())
        body->gravityScale = on ? c->m_jumpGravityScale : 1.0f;
}

void Boost(CPropPlayableCharacter* c, _TBBody* body, float* v, float m, float time)
{
    v[1] = m;
    v[3] = 1.0f;
    // Time is in sixtieths. The horizontal parts of v stay as the caller filled them, while its
    // height is overwritten in the caller's array.
    if (time < 1.0f) {
        bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
        return;
    }
    const float inertia = c->m_pCurrentProperties ? c->m_pCurrentProperties->inertia : 1.0f;
    bcBodyLerpToVelocity(body, v, CoveredFraction(inertia, CFSystem::deltaT60ths));
}

void TurnPlacementToward(CPropPlayableCharacter* c, const float* q, float turnSpeed)
{
    // The turn starts from the current orientation but is written to the next transform when there
    // is one.
    CFTransform* placement = c->fNextTransform ? c->fNextTransform : c->fTransform;
    if (!placement || !c->fTransform)
        return;
    float turned[4];
    bmQuatSlerpAtFixedSpeed(turned, c->fTransform->fOrientation, q, CFSystem::deltaT60ths * turnSpeed);
    bmQuatNorm(placement->fOrientation, turned);
}

bool ConversationPlaying()
{
    CMode_Game* game = CMode_Game::Get();
    return game && game->m_pConversationManager && (game->m_pConversationManager->m_flags & CONVERSATION_PLAYING);
}

const _TBIInputChannel* PadChannel(const CControllers* controllers, int channel)
{
    if (!controllers)
        return nullptr;
    const CFController& pad = controllers->m_controller;
    // A number equal to the count is already past the end.
    if (!pad.fChannels || channel < 0 || channel >= pad.fChannelCount)
        return nullptr;
    return pad.fChannels[channel];
}
