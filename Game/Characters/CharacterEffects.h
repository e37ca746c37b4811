// What the playable characters do with the effect nodes they wear: the
// damage record a boo effect carries, its follow flag, and wearing an
// effect at an offset from the character (or one of its actor nodes).
#pragma once
#include <cstdint>

struct SDamage;
class CFWorldNodeAdvanced;
class CFWorldNodeEffect;
class CPropObjectBase;
enum EDamagedBy : int32_t;

// The damage record of a boo effect's volume; null for any other effect or none.
SDamage* EffectDamageRecord(CFWorldNodeEffect* effect);
// Fills the effect's damage record (when it has one): the cause, its amount and the source.
void FillEffectDamage(CFWorldNodeEffect* effect, EDamagedBy cause, CPropObjectBase* source);
// A boo effect follows its attachment from now on; nothing for another effect or none.
void SetEffectFollowsAttachment(CFWorldNodeEffect* effect);
// The effect follows the wearer's position and orientation (at the actor node of the CRC, 0 for the
// wearer) through an offset of the turn (a quaternion) and the translation, and moves under the wearer.
void WearEffect(CFWorldNodeEffect* effect, CFWorldNodeAdvanced* wearer, uint32_t actorNodeCrc, const float* turn,
                float x, float y, float z);
