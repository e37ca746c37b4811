// Placeholder until the hero is built: his once-per-session constants.
#pragma once

inline void GlobalInitCharacters() {}
