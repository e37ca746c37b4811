// The props' once-per-session set-up, which the root game mode's
// constructor runs: the pick-ups' render states and the power pellets'
// shared data.
#pragma once

// The pick-ups' render states, the fruit shadow's and the power pellets' states and colour.
void GlobalInitProps();
