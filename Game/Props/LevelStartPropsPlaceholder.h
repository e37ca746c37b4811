// Placeholder until the keys, crystals, trophies and cards are built: their
// per-level globals kept in the static world.
#pragma once

class CBaseWorld;

#define LEVELSTART_PLACEHOLDER(name)                      \
    struct name {                                         \
        static void GlobalInitAtLevelStart(CBaseWorld*) {} \
    };
LEVELSTART_PLACEHOLDER(CPropRedCrystal)
#undef LEVELSTART_PLACEHOLDER
