// Small operations the playable-character states share: the hero and his
// face (only for the hero, and his face only while not hurt), the record
// slot, the character's position and facing, animations on its tree actor,
// its sounds and its body's launch boost.
#pragma once
#include <cstdint>

class CControllers;
class CPropGulpo;
class CPropPlayableCharacter;
struct _TBBody;
struct _TBIInputChannel;

constexpr float PLAYER_SOUND_NEAR = 50.0f;
constexpr float PLAYER_SOUND_FAR = 5000.0f;
constexpr int PLAYER_SOUND_VOLUME = 255;
constexpr uint32_t PLAYER_SOUND_FLAGS = 0xC0000000;

// The hero node when the character is the hero, else null.
CPropGulpo* Hero(CPropPlayableCharacter* c);
// The hero while his face may change (not hurt), else null.
CPropGulpo* HeroFace(CPropPlayableCharacter* c);
// Points the current record at the slot (nothing without records).
void UseSlot(CPropPlayableCharacter* c, int slot);
// Sets or clears the bits.
void SetFlag(uint32_t& word, uint32_t bits, bool on);
// The character's position (a zero point without a transform).
const float* Position(CPropPlayableCharacter* c);
// The forward direction of the character's orientation (w = 1).
void Facing(CPropPlayableCharacter* c, float* out);
// out = from + direction x distance + (0, height, 0), w = 1 (no direction: only the height).
void Offset(float* out, const float* from, const float* direction, float distance, float height);
// Animation calls on the character's tree actor; 0 and nothing without one.
int PlayAnim(CPropPlayableCharacter* c, uint32_t crc, int loop, uint32_t flags, float blend, float speed,
             float clearBlend);
int PlayAnimOfType(CPropPlayableCharacter* c, uint32_t type, int loop, uint32_t flags, float blend, float speed,
                   float clearBlend);
int SetDefaultAnim(CPropPlayableCharacter* c, uint32_t crc, int loop, float blend);
void ClearDefaultAnim(CPropPlayableCharacter* c, int flag, float blend);
void FlushAnims(CPropPlayableCharacter* c, float blend);
int IsAnimPlaying(CPropPlayableCharacter* c);
int IsAnimPlaying(CPropPlayableCharacter* c, uint32_t crc);
// The sound at the character (the states' distances, volume and flags).
void PlayCharacterSound(CPropPlayableCharacter* c, uint32_t crc);
// The body's horizontal velocity becomes the direction x speed; its vertical one stays.
void SetHorizontalVelocity(CPropPlayableCharacter* c, const float* direction, float speed);
// A character other than the hero takes its jump gravity (on) or back 1.0.
void SetJumpGravity(CPropPlayableCharacter* c, bool on);
// One boost frame of a launch: v's height becomes m, set at once in the first sixtieth, then blended.
void Boost(CPropPlayableCharacter* c, _TBBody* body, float* v, float m, float time);
// Turns the placement orientation toward q by at most d x turnSpeed, normalised.
void TurnPlacementToward(CPropPlayableCharacter* c, const float* q, float turnSpeed);
// Whether the conversation manager's playing bit is set.
bool ConversationPlaying();
// The pad channel of the number, or null (no controllers, no channels, a number past them).
const _TBIInputChannel* PadChannel(const CControllers* controllers, int channel);
