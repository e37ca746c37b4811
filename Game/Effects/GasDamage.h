// What the gas effects share to hurt characters: the box a character
// fills, the overlap of two boxes, the characters of a room in the level
// world, and the gas damage itself.
#pragma once
#include <functional>

class CFWorldNodeRoom;
class CPropCharacter;

// The character's box: within its radius of its position on x and z, up by its height on y.
void GasCharacterBox(const CPropCharacter* character, float low[3], float high[3]);
// Whether the boxes (touching counts) overlap on all three axes.
bool GasBoxesMeet(const float* minA, const float* maxA, const float* minB, const float* maxB);
// Calls the visit with every placed character of the level world in the room
// whose box meets the given box; nothing without a level world.
void GasVisitCharacters(const CFWorldNodeRoom* room, const float* low, const float* high,
                        const std::function<void(CPropCharacter*)>& visit);
// Hurts the character by the gas at the place, pushed along the direction
// from `from` to `to` (normalised; none when they meet); what Damage answers.
int GasHurt(CPropCharacter* character, const float* place, const float* from, const float* to);
