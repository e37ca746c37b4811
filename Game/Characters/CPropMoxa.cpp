// The pink ghost: its puzzle, fountains, transmutes, possession and states.
#include "Characters/CPropMoxa.h"

#include <cfloat>

#include "Characters/CPropHenchMan.h"
#include "Characters/PlayerStateHelpers.h"
#include "Dialogue/CGhostAttachmentManager.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CHenchman.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/GameModeStack.h"
#include "Framework/Nodes/CMoxaPuzzle.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Props/CGhostObject.h"
#include "Framework/States/CStateManager.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropEnergyFountain.h"
#include "bCollision/bSimulation/bBody.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFTransform.h"

// Runs a playable ghost that collects puzzle energy, spends it on ghostly objects and hands
// control to a henchman. Contacts and buttons lead to state requests; the state then plays its
// animation on entry and asks for breathe from its Update. The current puzzle links the parts:
// fountains fill it, transmuting spends from it, and the HUD slots mirror it. During possession
// the activate and deactivate calls take a separate path, and the possess state waits for the flag
// that activation sets. Pass 0 of PostLoadFixup must come before play, since it creates the
// states.
SCharacterStateTunables g_MOXASTATE_[2] = {
    {MOXASLOT_TRANSMUTE, "TRANSMUTE", {0xC0000000, 3.0f, 0.2f, 0.1f, 0}},
    {MOXASLOT_ABSORBENERGY, "ABSORB_ENERGY", {0xC0000000, 0.0f, 0.2f, 0.1f, 0}},
};

namespace {

// The controls the pink ghost adds (entries of g_playerControls).
enum : int {
    CONTROL_TRANSMUTE = 18,
    CONTROL_POSSESS = 19,
};

constexpr float kWalkMaxAnimSpeed = 1.0f;
// One float step above 60.
constexpr float kHangDrop = 60.000004f;
// A slot shows energy while that energy is held but unspent, and object once the puzzle reports
// the slot as used.
constexpr int kHudEmpty = 0, kHudEnergy = 1, kHudObject = 2;
constexpr float kStateBlend = 0.12f, kStateClear = 0.3f;

bool PressedControl(const CPropPlayableCharacter* c, int control)
{
    const _TBIInputChannel* pad = PadChannel(c->m_pController, g_playerControls[control]);
    return pad && pad->pressed != 0;
}

}   // namespace

CPropMoxa::CPropMoxa()
{
    // Records are indexed by slot, so the count must stay above the highest slot filled, here 15.
    AllocateRecords(MOXASLOT_COUNT);
    m_analogueWalkMaxAnimSpeed = kWalkMaxAnimSpeed;
    m_levelLedgeHangDrop = m_unevenLedgeHangDrop = m_ledgeHangDrop = kHangDrop;
}

CPropMoxa::~CPropMoxa() { DeleteMoxaStates(); }

void CPropMoxa::DeleteMoxaStates()
{
    // The queue is flushed before the deletes so that no waiting request is left pointing at a
    // deleted state.
    if (m_pStateManager)
        m_pStateManager->FlushQueue();
    // The pointers are nulled because both the last shutdown pass and the destructor come here;
    // the second visit then deletes nothing, and CreateStates can tell the states are gone.
    for (CState** state : {&m_pStateTransmute, &m_pStateAbsorbEnergy, &m_pStatePossess}) {
        delete *state;
        *state = nullptr;
    }
}

void CPropMoxa::InitPhysicsPropertiesForStates()
{
    CPropGhost::InitPhysicsPropertiesForStates();
    FillStateRecords(this, g_MOXASTATE_, 2);
}

void CPropMoxa::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropGhost::PostLoadFixup(world, pass);
    if (pass != 0)
        return;
    m_pAttachmentManager = nullptr;
    // An existing assets world is kept, so running pass 0 again does not push a second one.
    if (!m_pAssetsWorld) {
        auto* assets = new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, FWORLDFLAG_AUXILIARY, "MoxaWorld");
        assets->SetWorld("moxaworld", "", nullptr);
        m_pAssetsWorld = PushWorld(assets);
    }
    CreateStates();
    if (CCharacterManager* characters = CCharacterManager::m_pCharacterManager)
        characters->m_pMoxa = this;
}

void CPropMoxa::CreateStates()
{
    CPropGhost::CreateStates();
    // The transmute state stands for all three: they are created and deleted together, so one test
    // is enough.
    if (m_pStateTransmute)
        return;
    m_pStateTransmute = new ("File", 0, BALLOC_GAME) CMoxaStateTransmute;
    m_pStateAbsorbEnergy = new ("File", 0, BALLOC_GAME) CMoxaStateAbsorbEnergy;
    m_pStatePossess = new ("File", 0, BALLOC_GAME) CMoxaStatePossess;
}

void CPropMoxa::PreShutdown(int pass)
{
    CPropGhost::PreShutdown(pass);
    if (pass != fLastShutdownPassNumber)
        return;
    Extract(m_pAssetsWorld);
    DeleteMoxaStates();
}

void CPropMoxa::Update()
{
    // The attachments are looked up only once the assets world has sectors.
    if (m_pAssetsWorld && m_pAssetsWorld->fSectorCount > 0)
        FindAttachmentManager(m_pAssetsWorld);
    CPropGhost::Update();
}

void CPropMoxa::InContactWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationContact* contact, int n)
{
    CPropPlayableCharacter::InContactWith(otherClass, other, contact, n);
    // The newest contact replaces the previous one, so touching anything that is not a ghostly
    // object of this puzzle clears the pointer.
    m_pContactObject = other && other->m_pGhostObject && m_pMoxaPuzzle && other->m_pPuzzleNode == m_pMoxaPuzzle
                           ? other
                           : nullptr;
}

void CPropMoxa::ShowSlot(int slot, int state)
{
    if (CMode_Game* game = CMode_Game::Get(); game && game->m_pHud)
        game->m_pHud->SetMoxaEnergyState(char(slot), state);
}

void CPropMoxa::SetMoxaPuzzle(CMoxaPuzzle* puzzle)
{
    // Setting the same puzzle again keeps its energy; only a change to another puzzle, or to none,
    // returns it.
    if (m_pMoxaPuzzle && m_pMoxaPuzzle != puzzle)
        m_pMoxaPuzzle->ReturnEnergyToFountains();
    m_pMoxaPuzzle = puzzle;
    // All slots are blanked before the null check, so losing the puzzle also clears the HUD. With
    // two slots filled and the first spent, the display becomes object, energy, empty.
    for (int slot = 0; slot < MOXAPUZZLE_SLOTS; slot++)
        ShowSlot(slot, kHudEmpty);
    if (!puzzle)
        return;
    for (int slot = 0; slot < puzzle->GetNumberOfSlotsUsed(); slot++)
        ShowSlot(slot, puzzle->IsSlotUsed(slot) ? kHudObject : kHudEnergy);
}

void CPropMoxa::FountainContacted(CPropEnergyFountain* fountain)
{
    // Discharge comes last because it drains the fountain: a wrong puzzle or a lack of free slots
    // must stop the test before that happens.
    if (!fountain || !m_pMoxaPuzzle || fountain->m_pPuzzle != m_pMoxaPuzzle ||
        !m_pMoxaPuzzle->IsThereFreeEnergySlot() || !fountain->Discharge())
        return;
    m_pMoxaPuzzle->AddNewEnergy(fountain);
    RequestState(m_pStateAbsorbEnergy);
    // The new energy is already counted, so its slot is the count less one: a second energy shows
    // in slot 1.
    ShowSlot(m_pMoxaPuzzle->GetNumberOfSlotsUsed() - 1, kHudEnergy);
}

void CPropMoxa::FindTransmuteCandidates()
{
    // Empty entries hold the largest float, so any object in reach sorts ahead of them, and their
    // null object marks the end of the list.
    for (SMoxaTransmuteCandidate& candidate : m_transmuteCandidates)
        candidate = {FLT_MAX, nullptr};
    if (!m_pMoxaPuzzle || !fTransform)
        return;
    for (int i = 0; i < m_pMoxaPuzzle->m_storedCount; i++) {
        auto* object = dynamic_cast<CPropObjectBase*>(m_pMoxaPuzzle->m_pRegistered[i]);
        if (!object || !object->m_pGhostObject || !object->IsClass(FENTITYCLASSID_PROPBODYBASE) ||
            !object->fTransform)
            continue;
        const float* a = object->fTransform->fPosition;
        const float* b = fTransform->fPosition;
        const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
        const float distanceSq = dx * dx + dy * dy + dz * dz;
        if (!(distanceSq < MOXA_TRANSMUTE_REACH_SQ))
            continue;
        // Before the first entry farther away: an equal distance goes after it.
        int at = 0;
        // With 100 and 400 stored, a new 225 stops at index 1, and 400 moves to index 2.
        while (at < MOXA_TRANSMUTE_CANDIDATES && !(distanceSq < m_transmuteCandidates[at].distanceSq))
            at++;
        if (at == MOXA_TRANSMUTE_CANDIDATES)
            continue;
        // Moving from the back keeps entries from being overwritten before they are copied; when
        // the list is full, the farthest one drops out.
        for (int k = MOXA_TRANSMUTE_CANDIDATES - 1; k > at; k--)
            m_transmuteCandidates[k] = m_transmuteCandidates[k - 1];
        m_transmuteCandidates[at] = {distanceSq, object};
    }
}

void CPropMoxa::CheckActions()
{
    if (m_inactive)
        return;
    const bool ground = IsInBreathe() || IsWalking() || IsRunning() || InState(m_pLandingState);
    const bool air = InState(m_pStateGenericJump) || InState(m_pFallingState);
    // Outside these ground and air states neither transmuting nor possessing is offered, and the
    // ghost's own choice decides alone.
    if (!ground && !air) {
        CPropGhost::CheckActions();
        return;
    }
    // 1.
    if (!InState(m_pStateTransmute) && !InState(m_pStateAbsorbEnergy) && PressedControl(this, CONTROL_TRANSMUTE)) {
        bool transmuted = false;
        // The touched object counts only while the contact countdown is running. If the puzzle
        // refuses it, the search below still gets its turn.
        if (m_pContactObject && m_contactCountdown != 0 && m_pMoxaPuzzle &&
            m_pMoxaPuzzle->TransmuteObject(m_pContactObject)) {
            RequestState(m_pStateTransmute);
            transmuted = true;
        }
        if (!transmuted) {
            FindTransmuteCandidates();
            for (const SMoxaTransmuteCandidate& candidate : m_transmuteCandidates) {
                // Entries are packed from the front, so the first null ends the list. Without a
                // puzzle the list is empty, and this break also keeps the null puzzle from being
                // used below.
                if (!candidate.object)
                    break;
                // A refused object is passed over for the next nearest; the first success ends the
                // search, so one press transmutes at most one object.
                if (m_pMoxaPuzzle->TransmuteObject(candidate.object)) {
                    RequestState(m_pStateTransmute);
                    break;
                }
            }
        }
    }
    // 2. Only into a level's playable henchman: without one the henchman is never possessed.
    CGameMode_World* level = CGameMode_World::Current();
    CEnemyManager* enemies = level ? level->m_pEnemyManager : nullptr;
    CCharacterManager* characters = CCharacterManager::m_pCharacterManager;
    CPropHenchMan* playable = characters ? characters->m_pPlayableHenchman : nullptr;
    CAIBase* enemy = enemies && fTransform ? enemies->GetClosestEnemy(fTransform->fPosition, 1, 1, nullptr, 0.0f,
                                                                      nullptr)
                                           : nullptr;
    auto* henchman = dynamic_cast<CHenchman*>(enemy);
    // The nearest enemy itself must be the henchman; one standing behind a closer enemy of another
    // kind is not considered.
    if (henchman && henchman->m_enemyType == ENEMYTYPE_HENCHMAN && playable &&
        PressedControl(this, CONTROL_POSSESS)) {
        henchman->Possess();
        m_pPossessedHenchman = playable;
        // Ghost and playable henchman are linked both ways before the state is requested.
        playable->m_pPossessingGhost = this;
        RequestState(m_pStatePossess);
        // Returning here keeps the ghost's own choice from requesting another state on top of the
        // possession.
        return;
    }
    // 3.
    CPropGhost::CheckActions();
}

void CPropMoxa::ActivateCharacter()
{
    m_inactive = 0;
    if (!InState(m_pStatePossess)) {
        CPropGhost::ActivateCharacter();
        return;
    }
    fFlags |= FWORLDNODE_SHOWN | FWORLDNODE_ENABLED;
    // The second argument selects the flags and the third gives their values, so 0 turns collision
    // and gravity back on.
    if (_TBBody* body = GetMainBody())
        bcBodySetFlags(body, BBODYFLAG_NOCOLLISION | BBODYFLAG_NOGRAVITY, 0);
    // This only raises a flag; the possess state sees it in its next Update and asks for breathe
    // itself.
    static_cast<CMoxaStatePossess*>(m_pStatePossess)->m_bControlReturned = 1;
    if (m_pAttachmentManager)
        m_pAttachmentManager->SetAllAttachmentsVisible(1);
}

void CPropMoxa::DeactivateCharacter()
{
    m_inactive = 1;
    // This tests the current state, so possess must already have been entered when control passes
    // on. The early return skips the ghost's own deactivation and leaves the state running.
    if (InState(m_pStatePossess)) {
        fFlags &= ~(FWORLDNODE_SHOWN | FWORLDNODE_ENABLED);
        if (m_pAttachmentManager)
            m_pAttachmentManager->SetAllAttachmentsVisible(0);
        if (_TBBody* body = GetMainBody())
            bcBodySetFlags(body, BBODYFLAG_NOCOLLISION | BBODYFLAG_NOGRAVITY,
                           BBODYFLAG_NOCOLLISION | BBODYFLAG_NOGRAVITY);
        return;
    }
    // The basic animations are rebuilt from the shared playable table before the ghost's
    // deactivation runs.
    for (int i = 0; i < PLAYER_BASIC_ANIM_COUNT; i++)
        m_basicAnimCRCs[i] = bkStringCRC(g_playableCharacterBasicAnims[i], 0);
    CPropGhost::DeactivateCharacter();
}

// The states.

void CMoxaStateTransmute::EnterState(void* owner, void*)
{
    auto* ghost = static_cast<CPropMoxa*>(owner);
    UseSlot(ghost, MOXASLOT_TRANSMUTE);
    PlayAnim(ghost, bkStringCRC("solidifyplatform1", 0), 0, 0, kStateBlend, 1.0f, kStateClear);
}

int CMoxaStateTransmute::Update(void* owner)
{
    auto* ghost = static_cast<CPropMoxa*>(owner);
    // Breathe is requested only after the animation has ended, so its length sets how long the
    // state lasts.
    if (!IsAnimPlaying(ghost))
        ghost->RequestState(ghost->m_pBreatheState);
    return 0;
}

void CMoxaStateAbsorbEnergy::EnterState(void* owner, void*)
{
    auto* ghost = static_cast<CPropMoxa*>(owner);
    UseSlot(ghost, MOXASLOT_ABSORBENERGY);
    PlayCharacterSound(ghost, bkStringCRC("s_moxa_power_up.wav", 0));
    PlayAnim(ghost, bkStringCRC("solidifyplatform1", 0), 0, 0, kStateBlend, 1.0f, kStateClear);
}

int CMoxaStateAbsorbEnergy::Update(void* owner)
{
    auto* ghost = static_cast<CPropMoxa*>(owner);
    // Unlike transmute, this does not wait for the animation: the first Update already asks for
    // breathe.
    ghost->RequestState(ghost->m_pBreatheState);
    return 0;
}

void CMoxaStatePossess::EnterState(void* owner, void*)
{
    auto* ghost = static_cast<CPropMoxa*>(owner);
    // Possession borrows the absorb state's movement record, so tuning that record changes both
    // states.
    UseSlot(ghost, MOXASLOT_ABSORBENERGY);
    PlayAnim(ghost, bkStringCRC("possess", 0), 1, 0, kStateBlend, 1.0f, kStateClear);
    // The state object is reused, so a flag left at 1 by an earlier possession would end this one
    // at its first Update.
    m_bControlReturned = 0;
}

int CMoxaStatePossess::Update(void* owner)
{
    auto* ghost = static_cast<CPropMoxa*>(owner);
    if (m_bControlReturned)
        ghost->RequestState(ghost->m_pBreatheState);
    return 0;
}

CFWorldNode* NodeFactory_CPropMoxa() { return new ("File", 0, BALLOC_GAME) CPropMoxa; }
