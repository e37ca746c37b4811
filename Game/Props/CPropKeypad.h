// A keypad beside a door, showing whether the door is locked: an animated
// keypad plays "lock" or "unlock", another swaps its own (locked) actor for
// an unlocked actor named by its class.
#pragma once
#include "Framework/Props/CPropObjectBase.h"

class CECKeyPad;

// The keypad's animations.
extern const char* const g_keypadAnims[2];

class CPropKeypad : public CPropObjectBase {
public:
    // Its own actor current again (the base releases it); the unlocked actor released.
    ~CPropKeypad() override;
    // The base fix-up; the first pass keeps the locked actor and makes the unlocked one.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base's, then the unlocked actor.
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;

    // "lock", or the locked actor.
    void ShowLocked();
    // "unlock", or the unlocked actor.
    void ShowUnlocked();

    // The class, or null when the node's class is not a keypad.
    const CECKeyPad* Class() const;

    CFActorResource* m_pLockedActor = nullptr;
    CFActorResource* m_pUnlockedActor = nullptr;

private:
    // Plays the animation once, or makes the actor current with the current one's render flags.
    void Show(int anim, CFActorResource* actor);
};
