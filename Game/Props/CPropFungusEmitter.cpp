/*
 * Times a fungus's attacks and puffs spores when an actor event asks for it. Update runs the
 * dormant, breathing and attacking states from one timer, but doesn't emit anything itself.
 * EventEmitSpores looks through the linked list of emitters for the one whose actor instance the
 * event names and calls its Emit. Emit plays the sound and starts or reuses the spore effects.
 */
#include "Props/CPropFungusEmitter.h"

#include "Framework/Events/TActorEventData.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

CPropFungusEmitter* CPropFungusEmitter::ms_pFirst = nullptr;

namespace {
constexpr float kAnimBlend = 0.12f;
constexpr float kSporeHeight = 50.0f;
constexpr float kSporeLife = 1.0f;   // seconds
constexpr unsigned int kPoofFlags = 0xC0000000;
}   // namespace

CPropFungusEmitter::CPropFungusEmitter() : m_poofSound(bkStringCRC("s_fungus_poof.wav", 0))
{
    CPropFungusEmitter** link = &ms_pFirst;
    // Appended at the tail, so the list keeps the order of construction.
    while (*link)
        link = &(*link)->m_pNext;
    *link = this;
}

CPropFungusEmitter::~CPropFungusEmitter()
{
    // Walking the links rather than the nodes lets the first emitter be removed like any other;
    // one left in would give EventEmitSpores a dangling pointer.
    for (CPropFungusEmitter** link = &ms_pFirst; *link; link = &(*link)->m_pNext) {
        if (*link == this) {
            *link = m_pNext;
            break;
        }
    }
}

const CECFungus* CPropFungusEmitter::Class() const
{
    return IsClass(FENTITYCLASSID_FUNGUS) ? static_cast<const CECFungus*>(fEntityClass) : nullptr;
}

void CPropFungusEmitter::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    const CECFungus* ec = Class();
    if (pass != 0 || !ec)
        return;
    TBQuaternion upward;
    bmEulerToQuatXYZ(upward, BM_PI / 2.0f, 0.0f, 0.0f);
    // A quarter turn about X combined with the node's orientation, worked out once here and reused
    // by each emission.
    bmQuatMultiply(m_sporeOrientation, upward, fTransform ? fTransform->fOrientation : bIdentityQuaternion);
    if (ec->fStartDelay != 0.0f)
        m_state = FUNGUS_DORMANT;
}

void CPropFungusEmitter::Update()
{
    CPropObjectBase::Update();
    const CECFungus* ec = Class();
    if (!ec)
        return;
    m_timer += CFSystem::deltaTSeconds;
    switch (m_state) {
    case FUNGUS_ATTACKING:
        if (!IsAnimPlaying())
            m_state = FUNGUS_BREATHING;
        break;
    case FUNGUS_DORMANT:
        if (m_timer > ec->fStartDelay) {
            m_state = FUNGUS_BREATHING;
            m_timer = 0.0f;
        }
        break;
    default:
        if (!IsAnimPlaying())
            PlayAnim(bkStringCRC("breathe", 0), EFAnimLoopStyle(1), 0, kAnimBlend, 1.0f, 0.0f);
        // With an interval of 5 s and a wind-up of 1 s, the fungus is ready at 5 s, the timer
        // restarts, and the attack begins 1 s later. The attack leaves the timer running, so
        // attacks stay about 5 s apart.
        if (m_readyToAttack && m_timer >= ec->fWindUpTime) {
            m_state = FUNGUS_ATTACKING;
            m_readyToAttack = 0;
            PlayAnim(bkStringCRC("attack1", 0), EFAnimLoopStyle(0), 0, kAnimBlend, 1.0f, 0.0f);
        }
        break;
    }
    // In every state, so a dormant time at or above the interval never ends.
    if (m_timer >= ec->fPuffInterval) {
        m_readyToAttack = 1;
        m_timer = 0.0f;
    }
}

void CPropFungusEmitter::Emit()
{
    if (!fTransform)
        return;
    // Played before the effect manager and class are checked, so the sound doesn't depend on them.
    m_soundUser.PlaySoundPositional(m_poofSound, fTransform->fPosition, 200.0f, 2000.0f, 255, kPoofFlags);
    CMode_Game* game = CMode_Game::Get();
    CEffectManager* effects = game ? game->m_pEffectManager : nullptr;
    const CECFungus* ec = Class();
    if (!effects || !ec)
        return;
    TBVector at;
    bmVectorCopy(at, fTransform->fPosition);
    at[1] += kSporeHeight;
    const uint32_t templates[FUNGUS_SPORE_SLOTS] = {ec->fSporeEffect1, ec->fSporeEffect2, ec->fSporeEffect3};
    for (int i = 0; i < FUNGUS_SPORE_SLOTS; i++) {
        // A spore effect that still exists is moved and reset, so a fungus holds at most one for
        // each slot.
        if (effects->Resolve(m_spores[i])) {
            effects->TeleportEffect(m_spores[i], at, m_sporeOrientation);
            effects->ResetEffect(m_spores[i], 1, 1);
            continue;
        }
        // A slot naming no template starts nothing and is tried again at the next emission.
        CFWorldNodeEffect* spore = effects->StartEffect(templates[i], at, m_sporeOrientation, this, fSector);
        if (!spore)
            continue;
        // Cleared so that the finished effect stays for reuse, and so that it neither repeats nor
        // ignores the duration set below.
        spore->fEffectFlags &= ~(FEFFECT_DELETEWHENFINISHED | FEFFECT_NOTIMEOUT | FEFFECT_REPEAT);
        spore->fDuration = kSporeLife;
        m_spores[i] = effects->HandleOf(spore);
    }
}

void CPropFungusEmitter::EventEmitSpores(TActorEventData* event)
{
    if (!event || !event->actorInstance)
        return;
    for (CPropFungusEmitter* fungus = ms_pFirst; fungus; fungus = fungus->m_pNext) {
        // The event carries the actor instance, not the node; the first match puffs and ends the
        // search.
        if (fungus->fActorResource && fungus->fActorResource->fInstance == event->actorInstance) {
            fungus->Emit();
            return;
        }
    }
}

CFWorldNode* NodeFactory_CPropFungusEmitter() { return new ("File", 0, BALLOC_GAME) CPropFungusEmitter; }
