/*
 * Polls a trigger on each update and, after an unbroken countdown, makes the point's ghost the
 * current character. The fix-up finds the puzzle that CallGhost later hands to a moxa ghost, so it
 * has to run before the first call. After a call the state machine rests, ignoring the trigger,
 * until DismissGhost puts it back to waiting.
 */
#include "Props/CPropGhostCallerPoint.h"

#include "Characters/CPropGhost.h"
#include "Characters/CPropGulpo.h"
#include "Characters/CPropMoxa.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Nodes/CMoxaPuzzle.h"
#include "Framework/Player/DebugMessage.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"

namespace {

const CECGhostCallerPoint* CallerClass(const CFWorldNode* node)
{
    // HasClass has to pass before the static_cast is valid; callers get null for a missing or
    // different class and must test for it.
    return node->fEntityClass && node->fEntityClass->HasClass(FENTITYCLASSID_GHOSTCALLERPOINT)
               ? static_cast<const CECGhostCallerPoint*>(node->fEntityClass)
               : nullptr;
}

}   // namespace

CPropGhostCallerPoint::~CPropGhostCallerPoint() = default;

CPropGhost* CPropGhostCallerPoint::Ghost() const
{
    const CECGhostCallerPoint* callerClass = CallerClass(this);
    CFWorldNode* ghost = callerClass ? callerClass->fGhost.node : nullptr;
    if (!ghost || !ghost->fEntityClass || !ghost->fEntityClass->HasClass(FENTITYCLASSID_GHOST))
        return nullptr;
    return dynamic_cast<CPropGhost*>(ghost);
}

bool CPropGhostCallerPoint::TriggerActive() const
{
    const CECGhostCallerPoint* callerClass = CallerClass(this);
    const auto* trigger = callerClass ? dynamic_cast<const CPropObjectBase*>(callerClass->fTrigger.node) : nullptr;
    return trigger && trigger->TriggerActivity() != 0;
}

void CPropGhostCallerPoint::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    const CECPropBodyBase* propClass = PropClass();
    const CPropGhost* ghost = Ghost();
    // Other points keep m_pPuzzle null, which CallGhost allows for.
    const bool namesPuzzle = propClass && propClass->fGhostPuzzle.crc;
    if (!namesPuzzle && !(ghost && ghost->IsClass(FENTITYCLASSID_MOXA)))
        return;
    if (CMoxaPuzzle* puzzle = FindPuzzleNode()) {
        puzzle->InformMoxaPuzzleOfNode(this, pass);
        m_pPuzzle = puzzle;
    } else if (pass == fFirstFixupPassNumber) {
        DebugMessage("Ghost caller %s didnt have a moxa puzzle specified and didnt descend from one", fName);
    }
}

void CPropGhostCallerPoint::Update()
{
    CPropObjectBase::Update();
    switch (m_state) {
    case CALLERPOINT_WAITING:
        if (TriggerActive()) {
            m_state = CALLERPOINT_COUNTING;
            // Reloaded on each entry, so a trigger that drops out after 1.4 s needs the full 1.5 s
            // again.
            m_countdown = CALLERPOINT_COUNTDOWN;
        }
        break;
    case CALLERPOINT_COUNTING:
        if (!TriggerActive()) {
            m_state = CALLERPOINT_WAITING;
            break;
        }
        m_countdown -= CFSystem::deltaTSeconds;
        // The test is strict: with steps of 0.5 s the countdown goes 1.0, 0.5, 0.0, -0.5, and the
        // ghost is called on the fourth step.
        if (m_countdown < 0.0f) {
            CallGhost();
            m_state = CALLERPOINT_CALLED;
        }
        break;
    default:
        break;
    }
}

void CPropGhostCallerPoint::CallGhost()
{
    CPropGhost* ghost = Ghost();
    CCharacterManager* characters = CCharacterManager::m_pCharacterManager;
    if (!ghost || !characters)
        return;
    CPropCharacter* main = characters->m_pMainCharacter;
    // This has to come before SetCurrentCharacter, after which the main character would no longer
    // be the current one and the hero would skip his call.
    if (main && characters->m_pCurrentCharacter == main)
        if (auto* hero = dynamic_cast<CPropGulpo*>(main))
            hero->CallGhost(this);
    // The ghost appears at this point whoever was current.
    ghost->m_pCallerPoint = this;
    characters->SetCurrentCharacter(ghost);
    if (ghost->fEntityClass && ghost->fEntityClass->fId == FENTITYCLASSID_MOXA && m_pPuzzle)
        if (auto* moxa = dynamic_cast<CPropMoxa*>(ghost))
            moxa->SetMoxaPuzzle(m_pPuzzle);
}

// The countdown needs no reset, as entering the counting state reloads it. If the trigger is still
// active, the next update starts a new count.
void CPropGhostCallerPoint::DismissGhost() { m_state = CALLERPOINT_WAITING; }

CFWorldNode* NodeFactory_CPropGhostCallerPoint() { return new ("File", 0, BALLOC_GAME) CPropGhostCallerPoint; }
