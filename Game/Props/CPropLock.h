// A lock that the level's lock keys belong to. Each key counts itself in
// at load and is stored at the last fix-up pass; collecting keys starts the
// HUD's lock puzzle and lights a slot for each. When the hero brings the
// collected keys within the lock's use radius they fly in one by one, and
// the last key used unlocks the lock's doors.
//
// The key array is sized from the keys counted when the first key is
// stored; a key that counts itself in after that (in a sector streamed in
// later) is neither counted nor stored, so the array is never overrun.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"

class CECPropLock;
class CPropDoors;
class CPropKeyCollectible;

class CPropLock : public CPropObjectBase {
public:
    // Frees the key array.
    ~CPropLock() override;
    // The base fix-up; the first pass takes the use radius and the doors.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Uses the collected keys while the main character is within the radius; keeps flying keys moving.
    void Update() override;
    // The base record, then unlocked, collected and used as chars.
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;

    // A key of this lock loaded (first fix-up pass); not counted once the array is made.
    void CountKey();
    // Stores the key while the array has room; the array is made at the first call.
    void AddKey(CPropKeyCollectible* key);
    // A key was collected: the puzzle starts at the first, and the key's slot lights.
    void KeyCollected(CPropKeyCollectible* key);
    // A key reached the lock: one key leaves the inventory; the last unlocks the doors.
    void KeyUsed();

    // The class, or null when the node's class is not a lock.
    const CECPropLock* Class() const;

    int32_t m_numKeys = 0;
    int32_t m_numKeysStored = 0;
    int32_t m_keysAllocated = 0;
    float m_useRadiusSquared = 0.0f;
    CPropKeyCollectible** m_pKeys = nullptr;
    CPropDoors* m_pDoors = nullptr;
    int32_t m_numCollected = 0;
    int32_t m_numUsed = 0;
    int32_t m_unlocked = 0;
};
