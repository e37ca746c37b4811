// What the engine's drawn effects (trail, bolt, sparks) share: the class
// texture, the render states they fall back on without a block of their
// own, and the emitter's motion new points inherit.
#pragma once

class CFTransform;
class CFWorldNode;
struct TFResourceReference;
struct _TBTexture;

// The blend mode drawn with blending off.
constexpr int FEFFECT_BLEND_NONE = 4;

// The texture of the reference's client; null without a loaded one.
_TBTexture* frEffectTexture(const TFResourceReference& reference);
// The node's render-state block; else, unless the node keeps its states,
// lighting and depth write off, blending on but for FEFFECT_BLEND_NONE, and the blend mode.
void frApplyEffectStates(CFWorldNode* node, int blendMode);
// The transform's velocity per second into out (w 0) when inherit is set
// and the transform moves; zero otherwise. Whether it was the transform's.
bool frInheritedVelocity(const CFTransform* transform, bool inherit, float out[4]);
