#include "FrontEnd/CFrontEnd_TextureBox.h"

#include <cstring>

#include "FrontEnd/FrontEndWidgets.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bView.h"
#include "frRuntime/frOverlayVertices.h"

namespace {

constexpr int TEXTUREBOX_ROWS = 4;

// The wrap of stage 0 by whether the texture rectangle runs past 1 in u and v.
unsigned int WrapMode(float rightU, float bottomV)
{
    const bool u = rightU > 1.0f, v = bottomV > 1.0f;
    return u && v ? 3u : u ? 9u : v ? 6u : 12u;
}

}   // namespace

void CFrontEnd_TextureBox::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeTextureOverlay::PostLoadFixup(world, pass);
    const auto* data = FrontEndClassData<CECFrontEnd_TextureBox>(this, FRONTENDCLASS_TEXTUREBOX);
    if (pass == 0 || !data)
        return;
    m_widgetId = data->fWidgetId;
    m_cornerShare = data->fValue2;
    m_borderSize = data->fValue3;
}

void CFrontEnd_TextureBox::Update() { CFWorldNode::Update(); }

void CFrontEnd_TextureBox::Init()
{
    m_visible = 0;
    GenerateVertices();
}

// Each strip is four rows from the bottom edge up, each row a pair (inner,
// outer) of the column's two edges: the left strip (x1, xl), the middle
// (x2, x1) and the right (xr, x2); the texture coordinates likewise.
void CFrontEnd_TextureBox::GenerateVertices()
{
    for (int s = 0; s < 3; ++s)
        m_stripPointers[s] = m_strips[s];
    if (fColourCounter)
        for (auto& strip : m_strips)
            for (_TBPrimVertex& v : strip)
                std::memcpy(v.colour, fColour, 4);
    if (fRectangleChanged) {
        const float s = m_cornerShare;
        const float ul = fLeftU + (fRightU - fLeftU) * s, ur = fRightU - (fRightU - fLeftU) * s;
        const float va = fBottomV - (fBottomV - fTopV) * s, vb = fTopV + (fBottomV - fTopV) * s;
        const float rowV[TEXTUREBOX_ROWS] = {fBottomV, va, vb, fTopV};
        const float pairU[3][2] = {{ul, fLeftU}, {ur, ul}, {fRightU, ur}};
        for (int strip = 0; strip < 3; ++strip)
            for (int row = 0; row < TEXTUREBOX_ROWS; ++row)
                for (int k = 0; k < 2; ++k) {
                    m_strips[strip][row * 2 + k].u = pairU[strip][k];
                    m_strips[strip][row * 2 + k].v = rowV[row];
                }
        fRectangleChanged = 0;
    }
    if (fSizeChanged) {
        const float b = m_borderSize;
        const float xl = -fWidth * fPivotX, x1 = xl + b, x2 = xl + fWidth - b, xr = xl + fWidth;
        const float top = fHeight * fPivotY, bottom = top - fHeight;
        const float rowY[TEXTUREBOX_ROWS] = {bottom, bottom + b, top - b, top};
        const float pairX[3][2] = {{x1, xl}, {x2, x1}, {xr, x2}};
        for (int strip = 0; strip < 3; ++strip)
            for (int row = 0; row < TEXTUREBOX_ROWS; ++row)
                for (int k = 0; k < 2; ++k) {
                    _TBPrimVertex& v = m_strips[strip][row * 2 + k];
                    v.position[0] = pairX[strip][k];
                    v.position[1] = rowY[row];
                    v.position[2] = 0.0f;
                }
        fSizeChanged = 0;
    }
}

void CFrontEnd_TextureBox::SetVisible(bool visible)
{
    m_visible = visible;
    FrontEndSetShownAndEnabled(this, visible);
}

// The texture (none: untextured) is bound unless the overlay pass bound it
// last: every overlay that binds a texture (text, pictures, other boxes)
// keeps that one record, so a box never draws with the picture something
// else left bound.
void CFrontEnd_TextureBox::Render()
{
    if (!m_visible)
        return;
    bdSetProjectionMode(BDPROJECTION_ORTHO, 0);
    bdSetObjectMatrix(fObjectMatrix);
    fSetRenderStates(WrapMode(fRightU, fBottomV), false);
    fChooseFrame(false);
    fBind(fResourceTexture());
    CFMode_World* world = fGetWorld();
    for (const _TBPrimVertex* strip : m_stripPointers) {
        int free = 0;
        _TBPrimVertex* out = frLockOverlayVertices(world, &free, 0);
        if (!out)
            return;
        if (free < TEXTUREBOX_STRIP_VERTICES) {
            frUnlockAndDrawOverlayVertices(world, 0, BDPRIMTYPE_TRIANGLESTRIP);
            return;
        }
        std::memcpy(out, strip, sizeof(_TBPrimVertex) * TEXTUREBOX_STRIP_VERTICES);
        frUnlockAndDrawOverlayVertices(world, TEXTUREBOX_STRIP_VERTICES, BDPRIMTYPE_TRIANGLESTRIP);
    }
}
