// The game's trigger planes. The level world makes a CTriggerPlane for a
// trigger plane placed without a factory; it keeps no checkpoint state. The
// electrified plane's behaviour lies in the script conditions and actions
// that name it. The death-drop plane watches the current character: when
// its collision sphere falls onto the plane's rectangle the character's
// death fall starts, and when the class's delay has run out the character
// takes the death-drop damage and dies, unless the player switched to
// another character meanwhile. Loading a checkpoint makes it idle again.
#pragma once
#include <cstdint>

#include "Framework/Saves/CSaveableNode.h"
#include "frRuntime/CFWorldNodeTrigger.h"

class CPropPlayableCharacter;

class CTriggerPlane : public CFWorldNodeTriggerPlane, public CSaveableNode {
public:
    // Reads nothing.
    void LoadNode(char** cursor) override;
    // Writes nothing; 0.
    int SaveNode(char** cursor) override;
};

class CElectrifiedTriggerPlane : public CTriggerPlane {};

class CDeathDropTriggerPlane : public CTriggerPlane {
public:
    // First pass: the plane's height and the class's delay; the plane is updated every frame.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Watches the current character (see above).
    void Update() override;
    // Becomes idle; reads nothing.
    void LoadNode(char** cursor) override;
    // Only the flag word is kept; 1.
    int SaveNode(char** cursor) override;

    // Whether the character's collision sphere, after a step that did not go up, touches the rectangle.
    bool Catches(const CPropPlayableCharacter* character) const;

    float m_planeHeight = 0.0f;
    int32_t m_triggered = 0;
    float m_delayLeft = 0.0f;   // seconds
    CPropPlayableCharacter* m_pCharacter = nullptr;
    float m_delay = 0.0f;       // the class's delay, seconds
};
