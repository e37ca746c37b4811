/*
 * Draws a bar as one textured quad, with an optional second quad behind it, and keeps both vertex
 * sets ready between frames. PostLoadFixup copies the settings from the entity class, and Init
 * must come after it, because it builds from those settings and picks the arrows by orientation.
 * The fraction setters all pass through SetPercentage, which clamps and then calls BuildGeometry.
 * BuildGeometry writes the vertices and also moves the end arrows, so Render only sets state and
 * draws what is stored.
 */
#include "FrontEnd/CProgressBar.h"

#include <algorithm>
#include <cstring>

#include "FrontEnd/FrontEndWidgets.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "frRuntime/frRenderStateBlock.h"

namespace {

constexpr uint8_t BAR_ALPHA_FULL = 127;
constexpr uint8_t BAR_ARROW_GREY = 127;

const CECFrontEnd_ProgressBar* ProgressBarClassOf(const CFWorldNode* node)
{
    return FrontEndClassData<CECFrontEnd_ProgressBar>(node, FRONTENDCLASS_PROGRESSBAR);
}

// Copies four channels and caps the fourth, the alpha, at 127: an alpha of 255 is stored as 127,
// one of 60 stays 60.
void TakeColour(uint8_t out[4], const uint8_t in[4])
{
    std::memcpy(out, in, 4);
    out[3] = std::min(out[3], BAR_ALPHA_FULL);
}

void SetVertex(_TBPrimVertex* v, float x, float y, const uint8_t colour[4], float u, float vv)
{
    v->position[0] = x;
    v->position[1] = y;
    v->position[2] = 0.0f;
    std::memcpy(v->colour, colour, 4);
    v->u = u;
    v->v = vv;
}

}   // namespace

void CProgressBar::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeTextureOverlay::PostLoadFixup(world, pass);
    const CECFrontEnd_ProgressBar* data = ProgressBarClassOf(this);
    // Pass 0 ends after the base fix-up, and a node without the class data keeps the header's
    // defaults.
    if (!data || pass == 0)
        return;
    m_widgetId = data->fWidgetId;
    m_vertical = data->fValue2;
    // Thicknesses are halved because the vertices lie at plus and minus this distance from the
    // centre line.
    m_halfStartThickness = data->fValue3 / 2.0f;
    m_halfEndThickness = data->fValue4 / 2.0f;
    TakeColour(m_startColour, data->fColour1);
    TakeColour(m_fullColour, data->fColour2);
    m_length = data->fValue5;
    m_maxValue = data->fShort1;
    m_background = data->fByte1;
    TakeColour(m_backStartColour, data->fColour3);
    TakeColour(m_backEndColour, data->fColour4);
    // Needs both halves and the length set above. Half thicknesses 5 and 10 over a length of 100
    // give 0.05 per unit.
    m_taper = (m_halfEndThickness - m_halfStartThickness) / m_length;
}

// Read from the class data at each build, not stored; without class data the texture is not
// scaled.
float CProgressBar::UScale() const
{
    const CECFrontEnd_ProgressBar* data = ProgressBarClassOf(this);
    return data ? data->fValue6 : 1.0f;
}

float CProgressBar::VScale() const
{
    const CECFrontEnd_ProgressBar* data = ProgressBarClassOf(this);
    return data ? data->fValue7 : 1.0f;
}

void CProgressBar::Init()
{
    m_renderMatrix = nullptr;
    const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    SetRenderOffset(origin);
    // The arrow pointers are not yet filled for a new bar; UpdateEndPositions tests each one, so
    // building first is allowed.
    BuildGeometry();
    m_visible = 1;
    // A vertical bar stops here, so its arrow pointers stay null and later code must test them.
    if (m_vertical)
        return;
    CFWorldNodeOverlay* arrows[2];
    FrontEndMakeEndArrows(this, true, arrows);
    m_pLeftEnd = arrows[0];
    m_pRightEnd = arrows[1];
    for (CFWorldNodeOverlay* arrow : arrows)
        if (arrow) {
            arrow->ShowNode(1);
            // The arrows are shown from the start but with alpha 0 and no fade time, so
            // SetEndVisible only has to change their alpha.
            arrow->AlterToColour(BAR_ARROW_GREY, BAR_ARROW_GREY, BAR_ARROW_GREY, 0, 0.0f, 0);
        }
}

// The bar grows from its start along x (or y for a vertical bar) to the
// fraction of its length, its half thickness growing by the taper; the edge
// colour runs from the start colour to the full colour with the fraction.
void CProgressBar::BuildGeometry()
{
    const float p = m_fraction, length = m_length, h = m_halfStartThickness, s = m_taper;
    // x is the filled end, t the half thickness there, and far the half thickness at full length.
    // With length 100, h 5 and taper 0.05, a fraction of 0.5 gives x 50, t 7.5 and far 10.
    const float x = length * p, t = s * x + h, far = s * length + h;
    uint8_t edge[4];
    // Each channel is blended and cut to a whole number: 100 to 200 at a fraction of 0.25 gives
    // 125. Alpha is blended too and stays within 127, as both ends do.
    for (int c = 0; c < 4; ++c)
        edge[c] = uint8_t(int64_t(float(m_startColour[c]) * (1.0f - p) + float(m_fullColour[c]) * p));
    const uint8_t* bs = m_backStartColour;
    const uint8_t* be = m_backEndColour;
    if (!m_vertical) {
        // u grows with the fraction, so filling uncovers more of the texture instead of stretching
        // it: at 0.5 with a scale of 4 it reaches 2.
        const float u = p * UScale();
        SetVertex(&m_bar[0], 0.0f, h, m_startColour, 0.0f, 0.0f);
        SetVertex(&m_bar[1], 0.0f, -h, m_startColour, 0.0f, 1.0f);
        SetVertex(&m_bar[2], x, t, edge, u, 0.0f);
        SetVertex(&m_bar[3], x, -t, edge, u, 1.0f);
        if (m_background) {
            SetVertex(&m_back[0], 0.0f, h, bs, 0.0f, 0.0f);
            SetVertex(&m_back[1], 0.0f, -h, bs, 0.0f, 1.0f);
            SetVertex(&m_back[2], length, far, be, u, 0.0f);
            SetVertex(&m_back[3], length, -far, be, u, 1.0f);
        }
    } else {
        // v starts at 1 and falls as the bar fills: a fraction of 0.25 with a scale of 2 ends at
        // 0.5. Here vertices 0 and 1 share one long side, and 2 and 3 the other.
        const float v = 1.0f - p * VScale();
        SetVertex(&m_bar[0], -h, 0.0f, m_startColour, 0.0f, 1.0f);
        SetVertex(&m_bar[1], -t, x, edge, 0.0f, v);
        SetVertex(&m_bar[2], h, 0.0f, m_startColour, 1.0f, 1.0f);
        SetVertex(&m_bar[3], t, x, edge, 1.0f, v);
        if (m_background) {
            SetVertex(&m_back[0], -h, 0.0f, bs, 0.0f, 0.0f);
            SetVertex(&m_back[1], -far, length, be, 0.0f, 0.0f);
            SetVertex(&m_back[2], h, 0.0f, bs, 1.0f, 1.0f);
            SetVertex(&m_back[3], far, length, be, 1.0f, v);
        }
    }
    UpdateEndPositions();
}

void CProgressBar::SetPercentage(float fraction)
{
    // The clamp keeps the filled end within the length and the colour blend within the range of a
    // byte.
    m_fraction = std::clamp(fraction, 0.0f, 1.0f);
    BuildGeometry();
}

// A maximum of 0 would divide by 0: it counts as 1.
void CProgressBar::SetPercentageByValue(uint16_t value)
{
    SetPercentage(float(value) / float(m_maxValue ? m_maxValue : 1));
}

// The sum may leave the range, since SetPercentage clamps it: 0.9 plus 0.25 ends at 1.
void CProgressBar::AddPercentage(float amount) { SetPercentage(m_fraction + amount); }

void CProgressBar::RemovePercentage(float amount) { SetPercentage(m_fraction - amount); }

void CProgressBar::SetVisible(bool visible)
{
    m_visible = visible;
    FrontEndSetShownAndEnabled(this, visible);
}

void CProgressBar::SetEndVisible(bool visible)
{
    // Update reads this flag, so the per-update rebuild stops as soon as the fade out begins.
    m_endVisible = visible;
    for (CFWorldNodeOverlay* arrow : {m_pLeftEnd, m_pRightEnd})
        if (arrow)
            arrow->AlterToColour(BAR_ARROW_GREY, BAR_ARROW_GREY, BAR_ARROW_GREY, visible ? BAR_ALPHA_FULL : 0,
                                 PROGRESSBAR_ARROW_FADE, 0);
}

void CProgressBar::UpdateEndPositions()
{
    const float x = fProperties[FOVERLAYPROP_X].value, y = fProperties[FOVERLAYPROP_Y].value;
    if (m_pLeftEnd)
        m_pLeftEnd->AlterToPosition(x - PROGRESSBAR_ARROW_GAP, y, 0.0f, 0, 0);
    // The right arrow stands past the full length, not the filled end: a bar at x 100 with length
    // 200 has its arrows at 84 and 316.
    if (m_pRightEnd)
        m_pRightEnd->AlterToPosition(x + m_length + PROGRESSBAR_ARROW_GAP, y, 0.0f, 0, 0);
}

void CProgressBar::SetRenderOffset(const float* offset) { std::memcpy(m_renderOffset, offset, sizeof m_renderOffset); }

void CProgressBar::Shutdown()
{
    FrontEndDeleteEndArrow(m_pLeftEnd);
    FrontEndDeleteEndArrow(m_pRightEnd);
}

void CProgressBar::Update()
{
    CFWorldNodeTextureOverlay::Update();
    // Rebuilding brings the arrows to the overlay's present X and Y, which UpdateEndPositions
    // reads.
    if (m_endVisible)
        BuildGeometry();
}

void CProgressBar::Render()
{
    if (!m_visible)
        return;
    TBRenderStateBlock block;
    bdInitRenderStateBlock(&block);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_ZCOMPARE, 1, 0);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_BLENDMODE, 0, 0);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_ORTHOOBJECTMATRIX, 1, 0);
    bdSetRenderStateBlock(&block);
    // Applied after the block above, so the node's own render state class has the last word on
    // states both set.
    if (fRenderStateClass)
        frSetRenderStateBlock(reinterpret_cast<CECBaseRenderStateBlock*>(fRenderStateClass));
    // The pointer is kept, not the matrix, so whoever set it must keep the matrix alive while the
    // bar is drawn.
    if (m_renderMatrix) {
        bdSetObjectMatrix(m_renderMatrix);
    } else if (fParent) {
        // The parent's matrix is brought up to date before this node's own, so the bar does not
        // draw from a stale parent position. The type test must precede the cast.
        if (FrontEndClassOf(fParent) != FRONTENDCLASS_PANEL && fParent->fType == FWORLDNODETYPE_OVERLAY) {
            auto* parent = static_cast<CFWorldNodeOverlay*>(fParent);
            parent->RecalculateObjectMatrix();
            parent->DirtyMatrix();
            RecalculateObjectMatrix();
        }
        bdSetObjectMatrix(fObjectMatrix);
    }
    fBind(fResourceTexture());
    // Depth writes are off, so drawing order alone puts the bar over its background.
    if (m_background)
        bdDrawPrimitive(BDPRIMTYPE_QUADLIST, m_back, 4);
    bdDrawPrimitive(BDPRIMTYPE_QUADLIST, m_bar, 4);
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}
