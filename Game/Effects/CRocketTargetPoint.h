// A ground target marker: two textured squares lying on the ground about
// the node that pop up with an overshoot when the effect starts (over
// 0.3 s, to 1.5 times their size before settling) and turn slowly in
// opposite directions. The outer square shows the right half of the
// texture, the inner one its left half.
#pragma once
#include <cstdint>

#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECRocketTargetPoint;

// Seconds of the pop-up, and its overshoot.
extern float g_ROCKET_TARGET_POINT_INIT_TIME;
extern float g_ROCKET_TARGET_POINT_OVERSHOOT;

class CRocketTargetPoint : public CFWorldNodeEffect {
public:
    // The effect's; Z writes off in the shared block; no turn yet.
    CRocketTargetPoint();
    ~CRocketTargetPoint() override;
    // The effect's; on the last pass the two squares, the raised transform and its copies.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The pop-up's scale while it runs, the turn, then the effect's Update.
    void Update() override;
    // The effect's; no turn and no size until the pop-up.
    void Reset() override;
    // Each square of a size, turned its way about the node.
    void Render_Foreground(TFRoomViewInfo* view) override;

    static TBRenderStateBlock ms_RenderStateBlock;

    _TBPrimVertex m_decals[2][4] = {};
    float m_spinSpeed = 0.0f;
    float m_spinAngle = 0.0f;
    float m_position[4] = {};
    float m_orientation[4] = {};

private:
    CECRocketTargetPoint* Settings() const;
    // The transform the marker moves: the next one.
    CFTransform* Moving() const;
};
