// What the timed disc and the ribbon puzzle share: the glow effect that is
// the prop's first child, switched on and off and sized with the spin, and
// the disc loop sound made on the prop's transform.
//
// The glow's size lives in its entity class. A class shared with other
// glows is never written (one disc's spin would size every glow of that
// class); only a glow holding the only reference to its class is sized.
#pragma once

class CFSoundResource;
class CFWorldNode;
class CFWorldNodeEffect;
class CSoundUser;

// The glow's size at full spin.
constexpr float DISC_GLOW_SIZE = 1.65f;

// The node's first child when it is a glow effect, else null.
CFWorldNodeEffect* FindDiscGlow(CFWorldNode* node);
// Writes the glow's size when it holds its class alone.
void SetDiscGlowSize(CFWorldNodeEffect* glow, float size);
// Switches the glow on or off (nothing without a glow).
void SwitchDiscGlow(CFWorldNodeEffect* glow, bool on);
// The disc loop, positional on the node's transform and not started; null without a transform.
CFSoundResource* CreateDiscLoop(CSoundUser& soundUser, CFWorldNode* node);
// Starts or stops the loop (nothing without one).
void PlayDiscLoop(CFSoundResource* loop, bool on);
// The node's actor at the opacity.
void SetDiscOpacity(CFWorldNode* node, float opacity);
