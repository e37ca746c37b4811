// The script actions on level flow: going back to the last checkpoint,
// completing and unlocking levels, fades, starting the mini-games and
// opening the front end's panels and the HUD's texts, on the root game mode
// and its managers and screens. A manager, screen or HUD that is not there
// counts as absent: the action does nothing (in the museum, completing the
// level quits the game).
//
// Levels unlock in two words of the unlockables: levels 0 to 16 in the
// unlocked-levels word, higher ones in the unlocked-mazes word, where the
// count from 16 goes through the console's shift (a count mod 64 of 32 to
// 63 sets nothing); once the maze word is past 0x3FFFE, collector card 48
// comes with it.
#pragma once
#include <cstdint>

// Unlocks the level of the 8-bit number in the root game mode's unlockables; nothing without a game mode.
void SetLevelUnlocked(uint8_t level);
