/*
 * Draws a ground marker from two flat textured squares that grow out of nothing and turn against
 * each other. PostLoadFixup builds the squares about the origin, so a frame needs just one matrix
 * per square. Reset shrinks the transforms to zero, Update grows them again from fEffectTimer and
 * advances the one angle both squares share, and Render_Foreground places them through fTransform.
 */
#include "Effects/CRocketTargetPoint.h"

#include <cstring>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/UtilDraw.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CRocketTargetPoint() { return new ("File", 0, BALLOC_GAME) CRocketTargetPoint; }

float g_ROCKET_TARGET_POINT_INIT_TIME = 0.3f;
float g_ROCKET_TARGET_POINT_OVERSHOOT = 1.5f;
TBRenderStateBlock CRocketTargetPoint::ms_RenderStateBlock;

namespace {

constexpr unsigned kMarkerAlphaTest = 40;
constexpr float kMarkerRise = 5.0f;

}   // namespace

CRocketTargetPoint::CRocketTargetPoint()
{
    fPollingFlags |= 0x08000000u;
    bdInitRenderStateBlock(&ms_RenderStateBlock);
    // The block is static, so each new marker writes the same values into it again.
    bdSetRenderStateBlockState(&ms_RenderStateBlock, BDRENDERSTATE_ZWRITE, 0, 0);
}

CRocketTargetPoint::~CRocketTargetPoint() = default;

CECRocketTargetPoint* CRocketTargetPoint::Settings() const
{
    return dynamic_cast<CECRocketTargetPoint*>(fCurrentClass);
}

// Falls back on fTransform when there is no next transform, and gives null when there is neither,
// so callers test the result.
CFTransform* CRocketTargetPoint::Moving() const { return fNextTransform ? fNextTransform : fTransform; }

void CRocketTargetPoint::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    // Acting on a single pass keeps the rise below from being added more than once in a run of
    // passes.
    if (pass != fLastFixupPassNumber)
        return;
    const CECRocketTargetPoint* const settings = Settings();
    const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float up[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 2; i++) {
        // Without settings the size is 0 and the square collapses to a point.
        const float size = settings ? (i == 0 ? settings->fSize1 : settings->fSize2) : 0.0f;
        DrawDecal(origin, up, size, 127, 127, 127, 127, m_decals[i], float(i) * 0.5f, 0.5f);
    }
    CFTransform* const moving = Moving();
    if (!moving)
        return;
    moving->fPosition[1] += kMarkerRise;
    m_spinSpeed = settings ? settings->fSpin : 0.0f;
    // Copied after the rise, so the saved position includes the extra 5 units.
    std::memcpy(m_position, moving->fPosition, sizeof m_position);
    std::memcpy(m_orientation, moving->fOrientation, sizeof m_orientation);
}

void CRocketTargetPoint::Reset()
{
    CFWorldNodeEffect::Reset();
    const CECRocketTargetPoint* const settings = Settings();
    m_spinSpeed = settings ? settings->fSpin : 0.0f;
    m_spinAngle = 0.0f;
    // Both transforms are zeroed, so neither can show the marker at full size before the first
    // Update.
    for (CFTransform* transform : {fTransform, fNextTransform}) {
        if (!transform)
            continue;
        transform->SetScale(0.0f, 0.0f, 0.0f);
        transform->fScale[3] = 1.0f;
        transform->fFlags |= FTRANSFORM_SCALED;
    }
}

void CRocketTargetPoint::Update()
{
    CFTransform* const moving = Moving();
    if (moving) {
        if (fEffectTimer <= g_ROCKET_TARGET_POINT_INIT_TIME) {
            moving->fFlags |= FTRANSFORM_SCALED;
            const float s = UtilGetSmoothedOvershoot(fEffectTimer / g_ROCKET_TARGET_POINT_INIT_TIME,
                                                     g_ROCKET_TARGET_POINT_OVERSHOOT);
            // Height keeps the 0 from Reset, which does no harm because the squares are flat. At
            // 0.15 s the helper gets 0.15 / 0.3 = 0.5.
            moving->fScale[0] = moving->fScale[2] = s;
        } else {
            // Past the pop-up the flag is dropped, so the last computed scale no longer matters.
            moving->fFlags &= ~FTRANSFORM_SCALED;
        }
    }
    m_spinAngle += m_spinSpeed * CFSystem::deltaTSeconds;
    CFWorldNodeEffect::Update();
}

void CRocketTargetPoint::Render_Foreground(TFRoomViewInfo*)
{
    const CECRocketTargetPoint* const settings = Settings();
    if (!settings || !fTransform)
        return;
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetRenderStateBlock(&ms_RenderStateBlock);
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, 5, kMarkerAlphaTest / 2);
    bdSetTexture(0, frEffectTexture(settings->fTexture));
    TBMatrix node;
    fTransform->GetMatrix(node);
    for (int i = 0; i < 2; i++) {
        if ((i == 0 ? settings->fSize1 : settings->fSize2) == 0.0f)
            continue;
        TBMatrix turn, placed;
        // One angle with opposite signs keeps the two turns exactly mirrored.
        bmMatYRotation(turn, i == 0 ? -m_spinAngle : m_spinAngle);
        bmMatMultiply(placed, node, turn);
        bdSetObjectMatrix(placed);
        bdDrawPrimitive(BDPRIMTYPE_QUADLIST, m_decals[i], 4);
    }
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, 7, 0);
}
