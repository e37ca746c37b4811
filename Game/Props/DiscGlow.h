// What the timed disc and the ribbon puzzle share: the glow effect that is
// the prop's first child, switched on and off and sized with the spin, and
// the disc loop sound made on the prop's transform.
//
// The glow's size lives in the class it draws with, which it may share
// with every other glow of its kind: one disc's spin would size them all.
// So the prop gives its glow a class of its own (a copy) at its first
// update, and only such a class of the glow's own is ever sized.
#pragma once

class CFSoundResource;
class CFWorldNode;
class CFWorldNodeEffect;
class CSoundUser;

// The glow's size at full spin.
constexpr float DISC_GLOW_SIZE = 1.65f;

// The node's first glow child given a class of its own to draw with; null without one.
CFWorldNodeEffect* TakeDiscGlow(CFWorldNode* node);
// Writes the glow's size into the class it draws with, when that class is its own.
void SetDiscGlowSize(CFWorldNodeEffect* glow, float size);
// Switches the glow on or off (nothing without a glow).
void SwitchDiscGlow(CFWorldNodeEffect* glow, bool on);
// The disc loop, positional on the node's transform and not started; null without a transform.
CFSoundResource* CreateDiscLoop(CSoundUser& soundUser, CFWorldNode* node);
// Starts or stops the loop (nothing without one).
void PlayDiscLoop(CFSoundResource* loop, bool on);
// The node's actor at the opacity.
void SetDiscOpacity(CFWorldNode* node, float opacity);
