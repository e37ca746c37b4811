// Placeholder until the pink ghost and the playable henchman are built: the
// character manager's playable-henchman slot. The ghost that possesses a
// henchman enemy holds the level's playable henchman, which takes the
// enemy's place while the player controls it. The stand-in keeps one holder
// and the playable henchman it holds (set by whoever stands in for the ghost)
// and records the enemy the playable henchman stands in for and the
// henchman switch in its reach (which its activate state presses).
#pragma once

class CHenchman;
class CPropCharacter;
class CPropPlayableCharacter;
class CPropSwitch;

struct SPlayableHenchmanSlot {
    CPropCharacter* holder = nullptr;               // the possessing ghost
    CPropPlayableCharacter* henchman = nullptr;     // the playable henchman it holds
    CHenchman* standsInFor = nullptr;               // the enemy the playable henchman replaces
    CPropSwitch* switchInReach = nullptr;           // the henchman switch it stands at
};

inline SPlayableHenchmanSlot g_playableHenchmanSlot;

// The playable henchman the character holds; null for none, or for a character holding none.
inline CPropPlayableCharacter* PlayableHenchmanOf(const CPropCharacter* character)
{
    return character && character == g_playableHenchmanSlot.holder ? g_playableHenchmanSlot.henchman : nullptr;
}

// Links the playable henchman to the henchman enemy it stands in for.
inline void PlayableHenchmanStandIn(CPropPlayableCharacter* henchman, CHenchman* enemy)
{
    if (henchman && henchman == g_playableHenchmanSlot.henchman)
        g_playableHenchmanSlot.standsInFor = enemy;
}

// The character manager's playable henchman; null when the level has none.
inline CPropPlayableCharacter* PlayableHenchman() { return g_playableHenchmanSlot.henchman; }

// Sets (or clears, with null) the henchman switch in the playable henchman's reach.
inline void PlayableHenchmanSetSwitchInReach(CPropPlayableCharacter* henchman, CPropSwitch* reached)
{
    if (henchman && henchman == g_playableHenchmanSlot.henchman)
        g_playableHenchmanSlot.switchInReach = reached;
}
