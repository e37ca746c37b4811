/*
 * Keeps the three energy slots and the member list of a ghost puzzle. A slot goes from empty to a
 * fountain (AddNewEnergy), then to the object made real with that energy (TransmuteObject), or
 * back to empty (ReturnEnergyToFountains). Fountains and objects share m_pSlots, so HoldsFountain
 * tells them apart by entity class. Members must be stored through InformMoxaPuzzleOfNode before
 * ActivateGhostlyObjects can show or hide them; filling a slot registers nothing.
 */
#include "Framework/Nodes/CMoxaPuzzle.h"

#include <cstring>

#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CGhostObject.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropEnergyFountain.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/heap/bHeap.h"

namespace {

constexpr int32_t kHudEnergyObject = 2;

bool HasClass(const CFWorldNode* node, EFEntityClassId id)
{
    return node && node->fEntityClass && node->fEntityClass->HasClass(id);
}

// Visibility and collision change together, as hiding alone would leave an unseen body in the way.
// A prop without a main body is just shown or hidden.
void ShowAndCollide(CPropObjectBase* prop, int activate)
{
    prop->ShowNode(activate);
    if (_TBBody* body = prop->GetMainBody())
        bcBodySetFlags(body, BBODYFLAG_NOCOLLISION, activate ? 0u : uint32_t(BBODYFLAG_NOCOLLISION));
}

}   // namespace

bool IsEnergyFountain(const CFWorldNode* node) { return HasClass(node, FENTITYCLASSID_ENERGYFOUNTAIN); }

CMoxaPuzzle::~CMoxaPuzzle() { delete[] m_pRegistered; }

void CMoxaPuzzle::PostLoadFixup(CFMode_World* world, int pass) { CRefPoint::PostLoadFixup(world, pass); }

void CMoxaPuzzle::Update() { CRefPoint::Update(); }

void CMoxaPuzzle::InformMoxaPuzzleOfNode(CFWorldNode* node, int pass)
{
    if (!node)
        return;
    if (pass == 0) {
        m_registeredCount++;
        return;
    }
    // With five members counted in pass 0, the first store allocates five places and the next four
    // just fill them. A sixth store without a new count grows the array to six.
    if (m_storedCount >= m_capacity) {
        // Sized by pass 0's count; a member fixed up again (a replica) needs more room.
        const int32_t capacity = m_registeredCount > m_storedCount ? m_registeredCount : m_storedCount + 1;
        auto** grown = new ("File", 0, BALLOC_GAME) CFWorldNode*[capacity]();
        // On the first store the old array is null, which memcpy must not be given even for zero
        // bytes.
        if (m_storedCount)
            std::memcpy(grown, m_pRegistered, sizeof(CFWorldNode*) * size_t(m_storedCount));
        delete[] m_pRegistered;
        m_pRegistered = grown;
        m_capacity = capacity;
    }
    m_pRegistered[m_storedCount++] = node;
}

bool CMoxaPuzzle::HoldsFountain(int n) const { return IsEnergyFountain(m_pSlots[n]); }

int CMoxaPuzzle::AddNewEnergy(CPropObjectBase* fountain)
{
    for (CPropObjectBase*& slot : m_pSlots)
        if (!slot) {
            slot = fountain;
            return 1;
        }
    return 0;
}

// Overwrites the slot without looking at what it held, so the caller first releases an object
// being displaced. The HUD and the ghost part are both optional.
void CMoxaPuzzle::Fill(int n, CPropObjectBase* object)
{
    if (CMode_Game* game = CMode_Game::Get(); game && game->m_pHud)
        game->m_pHud->SetMoxaEnergyState(char(n), kHudEnergyObject);
    if (object->m_pGhostObject)
        object->m_pGhostObject->Transmute(1);
    m_pSlots[n] = object;
}

// With fountains in slots 0, 1 and 2, the first object takes slot 0 and m_nextSlot becomes 0. The
// second takes slot 1 and the third slot 2, with m_nextSlot still 0. The fourth finds no fountain,
// turns the object in slot 0 ghostly, takes its place and moves m_nextSlot to 1.
int CMoxaPuzzle::TransmuteObject(CPropObjectBase* object)
{
    // An object already in a slot is refused, otherwise it could use up a second energy.
    if (!object || IsMoxaMakingObjectReal(object))
        return 0;
    if (m_nextSlot == MOXAPUZZLE_NO_SLOT) {
        for (int n = 0; n < MOXAPUZZLE_SLOTS; n++)
            if (HoldsFountain(n)) {
                Fill(n, object);
                m_nextSlot = n;
                return 1;
            }
        return 0;
    }
    bool anyFountain = false;
    for (int n = 0; n < MOXAPUZZLE_SLOTS; n++)
        anyFountain = anyFountain || HoldsFountain(n);
    if (anyFountain) {
        // Looks at the two other slots in turn order, wrapping round: from slot 2 it tries 0, then
        // 1. m_nextSlot stays put, so it still marks the first object filled and that one is
        // displaced first.
        for (int step = 1; step <= 2; step++) {
            const int n = (m_nextSlot + step) % MOXAPUZZLE_SLOTS;
            if (HoldsFountain(n)) {
                Fill(n, object);
                return 1;
            }
        }
        return 0;
    }
    // The old occupant must turn ghostly before Fill overwrites the pointer to it.
    if (CPropObjectBase* oldest = m_pSlots[m_nextSlot]; oldest && oldest->m_pGhostObject)
        oldest->m_pGhostObject->Transmute(0);
    Fill(m_nextSlot, object);
    m_nextSlot = (m_nextSlot + 1) % MOXAPUZZLE_SLOTS;
    return 1;
}

int CMoxaPuzzle::IsThereFreeEnergySlot() const
{
    for (const CPropObjectBase* slot : m_pSlots)
        if (!slot)
            return 1;
    return 0;
}

int CMoxaPuzzle::GetNumberOfSlotsUsed() const
{
    int used = 0;
    for (const CPropObjectBase* slot : m_pSlots)
        used += slot != nullptr;
    return used;
}

int CMoxaPuzzle::IsSlotUsed(int n) const
{
    // The range test comes first so that a bad n does not index the array.
    return n >= 0 && n < MOXAPUZZLE_SLOTS && m_pSlots[n] && !HoldsFountain(n);
}

int CMoxaPuzzle::IsMoxaMakingObjectReal(const CPropObjectBase* object) const
{
    for (const CPropObjectBase* slot : m_pSlots)
        if (slot && slot == object)
            return 1;
    return 0;
}

void CMoxaPuzzle::ReturnEnergyToFountains()
{
    for (int n = 0; n < MOXAPUZZLE_SLOTS; n++)
        if (HoldsFountain(n)) {
            // Recharge has to come before the slot is cleared, since the slot is the pointer used
            // to reach the fountain. Slots holding real objects are left alone.
            if (auto* fountain = dynamic_cast<CPropEnergyFountain*>(m_pSlots[n]))
                fountain->Recharge();
            m_pSlots[n] = nullptr;
        }
}

void CMoxaPuzzle::ActivateGhostlyObjects(int activate)
{
    const bool pinkGhost = HasClass(CCharacterManager::CurrentCharacter(), FENTITYCLASSID_MOXA);
    for (int i = 0; i < m_storedCount; i++) {
        auto* prop = dynamic_cast<CPropObjectBase*>(m_pRegistered[i]);
        if (!prop)
            continue;
        // Showing applies to every ghostly prop of this class; the slot test matters when hiding,
        // where it keeps objects made real visible and solid.
        if (prop->IsClass(FENTITYCLASSID_PROPBODYBASE) && prop->m_pGhostObject &&
            (activate || !IsMoxaMakingObjectReal(prop)))
            ShowAndCollide(prop, activate);
        if (pinkGhost && IsEnergyFountain(prop))
            ShowAndCollide(prop, activate);
    }
}

int CMoxaPuzzle::SaveNode(char** cursor)
{
    for (const CPropObjectBase* slot : m_pSlots)
        UtilWriteUint32(cursor, slot ? slot->fNameCRC : 0u);
    UtilWriteInt(cursor, m_nextSlot);
    return 1;
}

void CMoxaPuzzle::LoadNode(char** cursor)
{
    // The whole record, three CRCs and the round-robin slot, is measured before anything is read,
    // so a short one leaves the slots as they were.
    if (!RecordHolds(*cursor, [](CStreamExtent& e) {
            for (int n = 0; n < MOXAPUZZLE_SLOTS + 1; n++)
                e.Word();
        }))
        return;
    CGameMode_World* level = CGameMode_World::Current();
    for (CPropObjectBase*& slot : m_pSlots) {
        unsigned int crc = 0;
        UtilReadUint32(cursor, &crc);
        // A zero CRC means an empty slot and is not looked up. Loading sets just the pointers: it
        // does not go through Fill, so neither the HUD nor the object's ghost state is touched
        // here.
        CFWorldNode* node = crc && level ? level->FindNodeByCrc(crc, nullptr, 1) : nullptr;
        slot = dynamic_cast<CPropObjectBase*>(node);
    }
    int next = MOXAPUZZLE_NO_SLOT;
    UtilReadInt(cursor, &next);
    // The value is later used as an array index, so one out of range falls back to no slot.
    m_nextSlot = next >= MOXAPUZZLE_NO_SLOT && next < MOXAPUZZLE_SLOTS ? next : MOXAPUZZLE_NO_SLOT;
}

CFWorldNode* NodeFactory_CMoxaPuzzle() { return new ("File", 0, BALLOC_GAME) CMoxaPuzzle; }
