// A key of a lock: collected like any pick-up, it waits until the hero
// brings the lock's keys near the lock; then its key object (a prop hidden
// at load, sitting in the lock) appears, fades in and travels backwards
// along the key's path spline into the lock, plays "unlock", and tells the
// lock it has been used.
//
// A key object that is not a prop body, or none, is never touched: the key
// then unlocks with nothing shown.
#pragma once
#include <cstdint>

#include "Props/CCollectible.h"

class CBaseWorld;
class CFWorldNodeSimulationObject;
class CPropLock;
class CWorldNodeSpline;

// The lock key's states.
enum EKeyCollectibleStates : int32_t {
    KEY_WAITING = 0,
    KEY_TRAVELLING = 1,
    KEY_UNLOCKING = 2,
    KEY_USED = 3,
};

class CPropKeyCollectible : public CCollectible {
public:
    // Its node stays enabled after the fade out.
    CPropKeyCollectible();
    // Finds the glow template.
    static void GlobalInitAtLevelStart(CBaseWorld* staticWorld);

    // The base fix-up; the first pass takes lock, key object and spline, the last stores the key in its lock.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base update, then the travel, the unlock animation and the fade of the key object.
    void Update() override;
    // The base's, the glow, and the lock told.
    void Collected(int reason) override;
    // The base's; then the node is disabled.
    void FinishFadingOut() override;
    // The collectible record, then state, travel timer (travelling only), fading and fade timer (fading only).
    int SaveNode(char** cursor) override;
    void LoadNode(char** cursor) override;

    // The lock takes the key: from waiting, the key object shows and travels or unlocks.
    void UseKey();
    // Enters the state with what it starts.
    void SetKeyState(int32_t state);

    // The class, or null when the node's class is not a key.
    const class CECKeyCollectible* KeyClass() const;

    int32_t m_keyState = KEY_WAITING;
    float m_travelTimer = 0.0f;
    float m_fadeTimer = 0.0f;
    CWorldNodeSpline* m_pSpline = nullptr;
    CFWorldNodeSimulationObject* m_pKeyObject = nullptr;
    CPropLock* m_pLock = nullptr;
    int32_t m_fading = 0;
    int32_t m_keyIconType = 0;

    static CFWorldNode* ms_pCollectionEffect;

private:
    // The lock's key fade time (0 without a lock).
    float LockFadeTime() const;
    // The key object's body moving or still, in or out of collisions.
    void SetKeyObjectBodyFlags(uint32_t mask, uint32_t value);
};
