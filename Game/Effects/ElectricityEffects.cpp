/*
 * Places and draws two kinds of electric arc by steering the engine's electricity node through its
 * two end pointers. After each fix-up pass the ends bound by the engine are released and cleared,
 * so an arc has no ends until the game supplies some. The spinner's arc points them at its own two
 * transforms in Update, and its visibility test and drawing do nothing before that. The enemy's
 * arc leaves its ends to others and only wraps the engine's drawing in a Z bias.
 */
#include "Effects/ElectricityEffects.h"

#include <cmath>
#include <cstring>

#include "Enemies/CSpinner.h"
#include "Framework/Main/GameNodeFactories.h"
#include "bActor/bActorInstance.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFActorResource.h"

CFWorldNode* NodeFactory_CSpinnerElectricityEffect()
{
    return new ("File", 0, BALLOC_GAME) CSpinnerElectricityEffect;
}

CFWorldNode* NodeFactory_CEnemyElectricityEffect() { return new ("File", 0, BALLOC_GAME) CEnemyElectricityEffect; }

float g_ENEMY_ELECTRIC_Z_BIAS = -1.5f;

namespace {

constexpr float kArcHalfSpan = 30.0f;
constexpr float kArcRise = 30.0f;

// The ends the engine node bound at load are let go: the game sets its own.
void ReleaseBoundEnds(CFWorldNodeElectricityEffect* arc)
{
    // Each pointer is cleared after its release, so a later pass finds null and does not release
    // the same transform twice.
    for (CFTransform** end : {&arc->fStartTransform, &arc->fEndTransform}) {
        if (*end)
            (*end)->Release();
        *end = nullptr;
    }
}

}   // namespace

CSpinnerElectricityEffect::CSpinnerElectricityEffect() : m_startPoint(0x40000000u), m_endPoint(0x40000000u) {}

CSpinnerElectricityEffect::~CSpinnerElectricityEffect() { fStartTransform = fEndTransform = nullptr; }

void CSpinnerElectricityEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeElectricityEffect::PostLoadFixup(world, pass);
    if (pass == 1)
        fPollingFlags |= 0x88000000u;
    ReleaseBoundEnds(this);
}

void CSpinnerElectricityEffect::Update()
{
    if (!m_pOwner)
        return;
    // Without its "spine" node the arc sits at the owner's position.
    TBVector p = {0.0f, 0.0f, 0.0f, 1.0f};
    // The owner's position goes in first, and the spine node's world position replaces it only
    // when both the actor instance and the node exist.
    if (m_pOwner->fTransform)
        std::memcpy(p, m_pOwner->fTransform->fPosition, sizeof p);
    _TBActorInstance* instance = m_pOwner->fActorResource ? m_pOwner->fActorResource->fInstance : nullptr;
    if (instance && m_pOwner->m_spineNode)
        baGetNodesWorldPosition(instance, m_pOwner->m_spineNode, p, nullptr);
    TBVector d = {0.0f, 0.0f, 1.0f, 0.0f};
    if (m_pOwner->fTransform)
        bmQuatToDirection(d, m_pOwner->fTransform->fOrientation, nullptr);
    // The horizontal perpendicular of the facing.
    float side[3] = {-d[2], 0.0f, d[0]};
    // A facing straight up or down has no horizontal part, so the length is 0, the division is
    // skipped and both ends fall on the same point.
    const float length = std::sqrt(side[0] * side[0] + side[2] * side[2]);
    if (length > 0.0f)
        for (float& axis : side)
            axis /= length;
    // A facing of (0, 0, 1) gives the side (-1, 0, 0), so from p the start lies at x - 30 and the
    // end at x + 30, both 30 higher.
    m_startPoint.SetPosition(p[0] + kArcHalfSpan * side[0], p[1] + kArcRise, p[2] + kArcHalfSpan * side[2]);
    m_endPoint.SetPosition(p[0] - kArcHalfSpan * side[0], p[1] + kArcRise, p[2] - kArcHalfSpan * side[2]);
    fStartTransform = &m_startPoint;
    fEndTransform = &m_endPoint;
    // The engine's update comes last so that it works from this frame's ends.
    CFWorldNodeElectricityEffect::Update();
}

void CSpinnerElectricityEffect::Reset() { fEffectFlags &= ~FEFFECT_DELETEWHENFINISHED; }

void CSpinnerElectricityEffect::Render_Foreground(TFRoomViewInfo* view)
{
    if (!m_pOwner || !(m_pOwner->fPollingFlags & 0x00800000u) || !fStartTransform || !fEndTransform)
        return;
    // The default block keeps states left by earlier drawing out of the bolt's own.
    TBRenderStateBlock defaults;
    bdInitRenderStateBlock(&defaults);
    bdSetRenderStateBlock(&defaults);
    CFWorldNodeElectricityEffect::Render_Foreground(view);
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}

int CSpinnerElectricityEffect::TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view)
{
    if (!fStartTransform || !fEndTransform)
        return 0;
    // Calls the advanced node's test by name, not the electricity node's.
    return CFWorldNodeAdvanced::TestVisibility(frustum, view);
}

CEnemyElectricityEffect::~CEnemyElectricityEffect() { fStartTransform = fEndTransform = nullptr; }

void CEnemyElectricityEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeElectricityEffect::PostLoadFixup(world, pass);
    ReleaseBoundEnds(this);
}

void CEnemyElectricityEffect::Render_Foreground(TFRoomViewInfo* view)
{
    bdSetZBias(g_ENEMY_ELECTRIC_Z_BIAS);
    CFWorldNodeElectricityEffect::Render_Foreground(view);
    // The bias is global render state, so it goes back to 0 or later drawing would be shifted too.
    bdSetZBias(0.0f);
}
