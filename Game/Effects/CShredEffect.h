// How certain enemies leave when they die: for the class's breakup time
// their actor is drawn with a texture blending in over it, then for its
// burn time a glowing edge eats into it, cut by the alpha test against two
// neighbouring levels of a breakup texture's alpha: an unlit ember pass
// shows as the band between the two cuts, the ash pass above it.
//
// It is a reference point the dying enemy draws itself through; the enemy
// does so only while the effect is ready, so the nested draws below draw
// the enemy normally and never come back here.
#pragma once
#include <cstdint>

#include "Framework/Nodes/CRefPoint.h"
#include "bDisplay/bRenderState.h"

class CECShredEffect;
class CPropObjectBase;
struct TFRoomViewInfo;

// The ember pass's cut lies this far above the ash pass's (before halving).
extern int SHREDEFFECT_ALPHA_THRESHOLD_DIFFERENCE;

class CShredEffect : public CRefPoint {
public:
    // Ready to draw.
    CShredEffect();
    ~CShredEffect() override;
    // The node's; on pass 0 the total time from the class.
    void PostLoadFixup(CFMode_World* world, int pass) override;

    // Draws the prop t seconds into its death: the blend pass, then the burn; nothing when not ready.
    void Render(CPropObjectBase* prop, TFRoomViewInfo* view, float t);
    // The two alpha-test references of the burn t seconds in (after halving), through the out pointers.
    void BurnReferences(float t, int* ember, int* ash) const;

    // The render-state blocks.
    static void GlobalInit();
    // The burn's block: no blending, no Z writes, texture wrap 3.
    static void InitRenderStateBlocks();

    float m_totalTime = 0.0f;
    int32_t m_ready = 1;
    int32_t m_blendPass = 0;

    static TBRenderStateBlock ms_renderStateBlock_breakup;
    // A blocky texture filter on the two burn passes.
    static int ms_blockyEmbers;
    static int ms_blockyAsh;

private:
    CECShredEffect* Settings() const;
    // The blend pass at weight w.
    void RenderBlend(CPropObjectBase* prop, TFRoomViewInfo* view, float w, CECShredEffect* settings);
    // The two burn passes t seconds into the burn.
    void RenderBurn(CPropObjectBase* prop, TFRoomViewInfo* view, float t, CECShredEffect* settings);
};
