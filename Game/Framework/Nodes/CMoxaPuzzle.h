// A ghost-energy puzzle of the pink ghost (entity class 230, no settings of
// its own): a reference point that its members name in their class data or
// stand below.
//
// Members register at fix-up: ghostly props (a CGhostObject that is not real
// from the start), ghost caller points and energy fountains. Pass 0 counts
// them, the later pass stores them into an array sized by that count (grown
// when a member's fix-up runs again, as a replica's does).
//
// The pink ghost drains fountains into three energy slots (AddNewEnergy) and
// spends a slot's energy to make a ghostly object real (TransmuteObject):
// the first object takes the first fountain's slot and starts the
// round-robin at that slot; later objects take a fountain after the
// round-robin's slot; once no slot holds a fountain, each new object takes
// the round-robin's slot from the object there, which turns ghostly again.
// ReturnEnergyToFountains gives every held fountain its energy back.
//
// While a ghost is out the level world shows the members
// (ActivateGhostlyObjects): ghostly props shown and solid, and, for the pink
// ghost, the fountains; sent away, the props hide again except those made
// real. The checkpoint keeps the slots (by node name) and the round-robin.
#pragma once
#include <cstdint>

#include "Framework/Nodes/CRefPoint.h"

class CPropObjectBase;

constexpr int MOXAPUZZLE_SLOTS = 3;
constexpr int32_t MOXAPUZZLE_NO_SLOT = -1;

class CMoxaPuzzle : public CRefPoint {
public:
    ~CMoxaPuzzle() override;

    // The engine's fix-up and update.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    void Update() override;
    // The three slots' node name CRCs (0 for empty), then the round-robin slot; 1.
    int SaveNode(char** cursor) override;
    // Reads what SaveNode wrote: a CRC that names no prop of the current level gives an empty slot, a
    // round-robin slot outside -1 to 2 reads as -1; nothing of a record cut short.
    void LoadNode(char** cursor) override;

    // Pass 0 counts the member; a later pass stores it (the array made on the first store, grown when full).
    void InformMoxaPuzzleOfNode(CFWorldNode* node, int pass);
    // The fountain into the first empty slot; 1, or 0 when all three are used.
    int AddNewEnergy(CPropObjectBase* fountain);
    // The ghostly object made real into a slot (see the overview); 1 when it was.
    int TransmuteObject(CPropObjectBase* object);
    int IsThereFreeEnergySlot() const;
    // The slots holding something, 0 to 3.
    int GetNumberOfSlotsUsed() const;
    // Whether slot n (0 to 2) holds something other than a fountain; false for any other n.
    int IsSlotUsed(int n) const;
    // Whether the object is in a slot.
    int IsMoxaMakingObjectReal(const CPropObjectBase* object) const;
    // Every fountain held recharges and leaves its slot.
    void ReturnEnergyToFountains();
    // Shows (1) or hides (0) the members (see the overview).
    void ActivateGhostlyObjects(int activate);

    CPropObjectBase* m_pSlots[MOXAPUZZLE_SLOTS] = {};
    int32_t m_nextSlot = MOXAPUZZLE_NO_SLOT;
    int32_t m_registeredCount = 0;
    int32_t m_storedCount = 0;
    CFWorldNode** m_pRegistered = nullptr;
    int32_t m_capacity = 0;

private:
    // Whether slot n holds an energy fountain.
    bool HoldsFountain(int n) const;
    // The object takes slot n, made real, the HUD's slot showing it.
    void Fill(int n, CPropObjectBase* object);
};

// Whether the node is an energy fountain (class 164 or derived).
bool IsEnergyFountain(const CFWorldNode* node);
