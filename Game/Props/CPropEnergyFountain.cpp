/*
 * Runs a fountain through full, draining and empty. Discharge starts the fade, Update carries it
 * to its end and Recharge fills an empty fountain again. Showing, draining and refilling all
 * switch the attached effects through SwitchEffects, which reads m_state, so the state has to be
 * right before that call. A touch by the matching ghost is handed to the ghost, and the contact
 * handler itself leaves the fountain's state alone.
 */
#include "Props/CPropEnergyFountain.h"

#include <vector>

#include "Characters/CPropDorran.h"
#include "Characters/CPropMoxa.h"
#include "Effects/CNewGlowEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Nodes/CMoxaPuzzle.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeEffect.h"

namespace {

constexpr int kPinkGhostKind = 0;
constexpr int kOrangeGhostKind = 1;

// The keep-on byte of a glow's class; 0 for any other effect.
bool KeptOn(const CFWorldNodeEffect* effect)
{
    const auto* glow = dynamic_cast<const CNewGlowEffect*>(effect);
    const auto* settings = glow ? dynamic_cast<const CECNewGlowEffect*>(glow->fEntityClass) : nullptr;
    return settings && settings->fValue33 != 0;
}

// The glow's switch flag, or null for any other effect.
int32_t* SwitchFlag(CFWorldNodeEffect* effect)
{
    auto* glow = dynamic_cast<CNewGlowEffect*>(effect);
    return glow ? &glow->m_fadeFlag : nullptr;
}

// A NaN fails both comparisons and comes back unchanged, so LoadNode tests for it first.
float Clamped(float opacity)
{
    return opacity < FOUNTAIN_MIN_OPACITY ? FOUNTAIN_MIN_OPACITY : opacity > 1.0f ? 1.0f : opacity;
}

}   // namespace

CPropEnergyFountain::CPropEnergyFountain() { m_reportFlags |= PROPREPORT_CONTACTS; }

CPropEnergyFountain::~CPropEnergyFountain() = default;

int CPropEnergyFountain::GhostKind() const
{
    const auto* settings = dynamic_cast<const CECEnergyFountain*>(fEntityClass);
    return settings ? int(settings->fGhostServed) : -1;
}

void CPropEnergyFountain::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    if (GhostKind() == kPinkGhostKind) {
        // Stands before the pass test below, so the puzzle is informed on every pass; without a
        // puzzle a message is printed and the fix-up goes on.
        if (CMoxaPuzzle* puzzle = FindPuzzleNode()) {
            puzzle->InformMoxaPuzzleOfNode(this, pass);
            m_pPuzzle = puzzle;
        } else {
            DebugMessage("Energy fountain %s didnt have a moxa puzzle specified and didnt descend from one", fName);
        }
    }
    if (pass != fFirstFixupPassNumber)
        return;
    ShowNode(0);
    if (_TBBody* body = GetMainBody())
        bcBodySetFlags(body, BBODYFLAG_NOCOLLISION, BBODYFLAG_NOCOLLISION);
}

void CPropEnergyFountain::ShowNode(int show)
{
    // The base gets 0 even when showing is asked for; the flag reaches just the effects.
    CPropObjectBase::ShowNode(0);
    SwitchEffects(show, 1);
}

void CPropEnergyFountain::SwitchEffects(int on, int force)
{
    // Switching may change the chain; the attachments as they stand now.
    std::vector<CFWorldNodeAdvanced*> attached;
    for (CFWorldNodeAdvanced* a = fFirstDependant; a; a = a->fNextDependant)
        attached.push_back(a);
    for (CFWorldNodeAdvanced* node : attached) {
        auto* effect = dynamic_cast<CFWorldNodeEffect*>(node);
        if (!effect)
            continue;
        const bool keptOn = KeptOn(effect);
        // Unless the fountain is full, switching on reaches just the kept-on glows, so ShowNode(1)
        // on a drained fountain leaves its other effects as they are.
        if (on && m_state != FOUNTAIN_FULL && !keptOn)
            continue;
        int32_t* switchFlag = SwitchFlag(effect);
        // A forced switch clears the flag before the call. A glow that gets this far ends with it
        // at 1, even a kept-on one whose SwitchOff was skipped.
        if (force && switchFlag)
            *switchFlag = 0;
        if (on)
            effect->SwitchOn();
        else if (force || !keptOn)
            effect->SwitchOff();
        if (switchFlag)
            *switchFlag = 1;
    }
}

int CPropEnergyFountain::Discharge()
{
    // Until a recharge, just the first call gets 1, so one filling can't be taken twice.
    if (m_state != FOUNTAIN_FULL)
        return 0;
    m_state = FOUNTAIN_DRAINING;
    m_fadeTimer = FOUNTAIN_FADE_TIME;
    SwitchEffects(0, 0);
    return 1;
}

void CPropEnergyFountain::Recharge()
{
    if (m_state != FOUNTAIN_EMPTY)
        return;
    // Set before SwitchEffects, which would otherwise pass over the effects that aren't kept on.
    m_state = FOUNTAIN_FULL;
    SetOpacity(1.0f);
    SwitchEffects(1, 0);
}

void CPropEnergyFountain::SetOpacity(float opacity)
{
    if (!fActorResource)
        return;
    fActorResource->SetActorAlpha(opacity);
    fActorResource->RefreshRenderPassFlags();
}

void CPropEnergyFountain::Update()
{
    CPropObjectBase::Update();
    if (m_state != FOUNTAIN_DRAINING)
        return;
    m_fadeTimer -= CFSystem::deltaTSeconds;
    if (m_fadeTimer < 0.0f)
        m_state = FOUNTAIN_EMPTY;
    // Maps 5 to 0 s left onto 1.0 to 0.2: at 2.5 s, 0.5 * 0.8 + 0.2 = 0.6. The last step may
    // overshoot, say -0.1 s giving 0.184, and the clamp holds it at 0.2.
    SetOpacity(Clamped(m_fadeTimer / FOUNTAIN_FADE_TIME * (1.0f - FOUNTAIN_MIN_OPACITY) + FOUNTAIN_MIN_OPACITY));
}

void CPropEnergyFountain::InContactWith(EFEntityClassId otherClass, CPropObjectBase* other,
                                        _TBSimulationContact* contact, int n)
{
    CPropObjectBase::InContactWith(otherClass, other, contact, n);
    const int kind = GhostKind();
    // Both the reported class and the object's real type must fit; a null object fails the cast
    // and is ignored.
    if (kind == kPinkGhostKind && otherClass == FENTITYCLASSID_MOXA) {
        if (auto* moxa = dynamic_cast<CPropMoxa*>(other))
            moxa->FountainContacted(this);
    } else if (kind == kOrangeGhostKind && otherClass == FENTITYCLASSID_DORRAN) {
        if (auto* dorran = dynamic_cast<CPropDorran*>(other))
            dorran->FountainContacted(this);
    }
}

int CPropEnergyFountain::SaveNode(char** cursor)
{
    UtilWriteFloat(cursor, m_fadeTimer);
    UtilWriteInt(cursor, m_state);
    UtilWriteFloat(cursor, fActorResource ? fActorResource->fAlpha : 1.0f);
    return 1;
}

void CPropEnergyFountain::LoadNode(char** cursor)
{
    // The record is checked for all three words before the first read, so a short one leaves the
    // fountain unchanged.
    if (!RecordHolds(*cursor, [](CStreamExtent& e) { e.Word(), e.Word(), e.Word(); }))
        return;
    int state = FOUNTAIN_FULL;
    float opacity = 1.0f;
    UtilReadFloat(cursor, &m_fadeTimer);
    UtilReadInt(cursor, &state);
    UtilReadFloat(cursor, &opacity);
    m_state = state >= FOUNTAIN_FULL && state <= FOUNTAIN_EMPTY ? state : FOUNTAIN_FULL;
    // A NaN is no opacity at all: opaque.
    SetOpacity(opacity == opacity ? Clamped(opacity) : 1.0f);
}

CFWorldNode* NodeFactory_CPropEnergyFountain() { return new ("File", 0, BALLOC_GAME) CPropEnergyFountain; }
