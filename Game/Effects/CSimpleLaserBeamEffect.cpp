/*
 * Draws a beam as two textured streaks between the same two world-space points, one at the node
 * and one along its facing. Update handles the stop request and the polling flags, then runs the
 * base update. Render_Foreground works out the end points, asks Widths for the pulsing sizes at
 * the current effect time and draws. Each state it pushes is popped again and the object matrix is
 * put back.
 */
#include "Effects/CSimpleLaserBeamEffect.h"

#include <cmath>

#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bSprite.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CSimpleLaserBeamEffect() { return new ("File", 0, BALLOC_GAME) CSimpleLaserBeamEffect; }

namespace {

constexpr float kShortestLaserBeam = 0.01f;
constexpr float kLaserPulseLag = 0.78539819f;   // the glow's pulse a quarter of pi after the core's

}   // namespace

CSimpleLaserBeamEffect::CSimpleLaserBeamEffect() { fPollingFlags |= 0x88000000u; }

CSimpleLaserBeamEffect::~CSimpleLaserBeamEffect() = default;

void CSimpleLaserBeamEffect::Update()
{
    // The idle flag is raised before the base Update runs, so the base sees it in the same call.
    if (fEffectFlags & FEFFECT_STOPPING)
        fEffectFlags |= FEFFECT_IDLE;
    fPollingFlags = (fPollingFlags & ~0x01000000u) | 0x00800000u;
    CFWorldNodeEffect::Update();
}

void CSimpleLaserBeamEffect::Widths(const CECSimpleLaserBeamEffect& settings, float t, float& core, float& glow)
{
    // The class gives widths in hundreds of units, like the beam length: 0.05 becomes 5 units.
    core = settings.fWidth1 * 100.0f;
    glow = settings.fWidth2 * 100.0f;
    if (settings.fWobbleAmplitude == 0.0f || settings.fWobbleRate == 0.0f)
        return;
    const float amount = settings.fWobbleAmplitude * 100.0f;
    // With a width of 5 and an amount of 2 the core swings between 3 and 7. At t = 0 its offset is
    // 0 while the glow's is already about 0.71 of the amount, an eighth of a cycle ahead.
    core += std::sin(t * settings.fWobbleRate) * amount;
    glow += std::sin(t * settings.fWobbleRate + kLaserPulseLag) * amount;
}

void CSimpleLaserBeamEffect::Render_Foreground(TFRoomViewInfo*)
{
    const auto* const settings = dynamic_cast<const CECSimpleLaserBeamEffect*>(fCurrentClass);
    // These tests come before the first push, so an early return leaves no state to undo.
    if (m_beamLength < kShortestLaserBeam || !settings || !fTransform)
        return;
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdPushRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdPushRenderState(BDRENDERSTATE_BLENDMODE, 1, 0);
    bdPushRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdPushRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    bdPushRenderState(BDRENDERSTATE_ORTHOOBJECTMATRIX, 1, 0);
    TBMatrix saved;
    bdGetObjectMatrix(saved);
    // The end points below are world positions, so the object matrix must not move them a second
    // time.
    bdSetIdentityObjectMatrix();

    float start[4], end[4], facing[4];
    for (int axis = 0; axis < 4; axis++)
        start[axis] = fTransform->fPosition[axis];
    start[3] = 1.0f;
    float angle = 0.0f;
    // The angle is an output the call asks for; the beam uses just the direction. A length of 2.5
    // puts the end 250 units along it.
    bmQuatToDirection(facing, fTransform->fOrientation, &angle);
    for (int axis = 0; axis < 3; axis++)
        end[axis] = start[axis] + facing[axis] * m_beamLength * 100.0f;
    end[3] = 1.0f;

    float core = 0.0f, glow = 0.0f;
    Widths(*settings, fEffectTimer, core, glow);
    _TBTexture* const texture = frEffectTexture(settings->fTexture);
    int glowColour[4], coreColour[4];
    for (int i = 0; i < 4; i++) {
        glowColour[i] = settings->fColour2[i];
        coreColour[i] = settings->fColour1[i];
    }
    // The wide glow takes the class's second colour and goes first; the core takes the first
    // colour and is laid over it.
    bdDrawStreakClipped(start, glow, glow, glowColour, end, glow, glow, glowColour, texture, nullptr, 0.0f);
    bdDrawStreakClipped(start, core, core, coreColour, end, core, core, coreColour, texture, nullptr, 0.0f);

    // Popped in the reverse order of the pushes.
    for (const unsigned key : {BDRENDERSTATE_ORTHOOBJECTMATRIX, BDRENDERSTATE_LIGHTING, BDRENDERSTATE_ZWRITE,
                               BDRENDERSTATE_BLENDMODE, BDRENDERSTATE_ALPHABLEND})
        bdPopRenderState(key);
    bdSetObjectMatrix(saved);
}
