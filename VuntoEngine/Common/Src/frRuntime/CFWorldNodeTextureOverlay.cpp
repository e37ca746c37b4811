// The texture, texture-box and pie-chart overlays.
#include "frRuntime/CFWorldNodeTextureOverlay.h"

#include <algorithm>
#include <cmath>

#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeOverlaySet.h"
#include "frRuntime/frOverlayVertices.h"
#include "frRuntime/frRenderStateBlock.h"
#include "frRuntime/frRuntime.h"

namespace {

// Draws a texture in an overlay's rectangle as one quad, a nine-cell box or a pie wedge. Parsing
// keeps a CRC of the texture's name, registering turns it into a counted resource client, and
// unregistering gives that reference back. Rendering sets the projection, matrix and render
// states, chooses the animation frame, then binds and draws. The quad and the box keep their
// vertices between frames and rewrite them when a change flag is up, while the pie writes its own
// into a locked buffer at each draw. All three bind through one static record of the last texture.
constexpr int FOVERLAY_TOKEN_SIZE = 256;
constexpr float FPI = 3.14159265358979f;

// The normal is fixed at +z because the overlays are flat in their own z = 0 plane; the object
// matrix places them.
void fSetVertex(_TBPrimVertex* v, float x, float y)
{
    v->position[0] = x;
    v->position[1] = y;
    v->position[2] = 0.0f;
    v->normal[0] = v->normal[1] = 0.0f;
    v->normal[2] = 1.0f;
}

void fSetColour(_TBPrimVertex* v, const uint8_t colour[4]) { std::copy(colour, colour + 4, v->colour); }

}   // namespace

// ---------------------------------------------------------------- shared

CFWorldNodeTexturedOverlay::CFWorldNodeTexturedOverlay(EFWorldNodeSubType subType)
    : CFWorldNodeOverlay(FWORLDNODETYPE_OVERLAY, subType), fTexture(nullptr), fTextureName(0), fTextureDeploy(0),
      fBlendMode(4), fAnimationTime(0), fFixedFrame(-1)
{
}

// Releases nothing: the reference is given back in UnregisterResourceClients, which has to run
// while the pointer is still set.
CFWorldNodeTexturedOverlay::~CFWorldNodeTexturedOverlay() { fTexture = nullptr; }

// The reads must keep this order, since the parser hands out tokens one after another and the
// derived ParseNode methods go on reading from where this stops.
void CFWorldNodeTexturedOverlay::fParseTexture(CFMode_World* world)
{
    char name[FOVERLAY_TOKEN_SIZE];
    world->fParser.fGetNextToken(name, sizeof name);
    fTextureName = bkStringLwrCRC(name, 0);
    fTextureDeploy = world->fParser.fGetNextInt();
    fParseColour(world);
    fBlendMode = world->fParser.fGetNextInt();
}

void CFWorldNodeTexturedOverlay::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                                         unsigned int sectorPackageCrc)
{
    CFWorldNode::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
    // Looks for an existing client first, so that overlays naming the same texture can share one.
    // The AddRef below pairs with the Release in UnregisterResourceClients.
    CFResourceClient* found = feResourceHandler->FindResourceClientEx(
        fTextureName, FRESOURCECLIENT_TEXTURE, world, globalPackageCrc, sectorPackageCrc,
        EFDeployLocation(fTextureDeploy), 1, 0);
    if (found) {
        found->AddRef();
        fTexture = static_cast<CFTextureResource*>(found);
        return;
    }
    auto* texture = new ("File", 0, FALLOC_RUNTIME) CFTextureResource(0, fTextureName);
    // Keeps the client that registration returns, not the pointer passed in.
    fTexture = static_cast<CFTextureResource*>(fRegisterResourceClientEx(
        texture, world, globalPackageCrc, sectorPackageCrc, EFDeployLocation(fTextureDeploy), 1));
}

void CFWorldNodeTexturedOverlay::UnregisterResourceClients()
{
    if (fTexture)
        fTexture->Release();
    // Cleared so that a second call releases nothing and the drawing code sees that there is no
    // client.
    fTexture = nullptr;
    CFWorldNode::UnregisterResourceClients();
}

void CFWorldNodeTexturedOverlay::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNodeOverlay::fReplicateNodeData(copy);
    auto* to = static_cast<CFWorldNodeTexturedOverlay*>(copy);
    to->fTextureName = fTextureName;
    to->fTextureDeploy = fTextureDeploy;
    to->fBlendMode = fBlendMode;
    // A shared client gains a reference for the copy. One that is not shared is replicated into
    // the copy's world, so the two overlays do not work on the same client.
    if (fTexture && (fTexture->fFlags & FRESOURCECLIENT_SHARED)) {
        fTexture->AddRef();
        to->fTexture = fTexture;
    } else if (fTexture) {
        to->fTexture = static_cast<CFTextureResource*>(fTexture->ReplicateResourceClient(nullptr, copy->fGetWorld()));
    }
}

_TBTexture* CFWorldNodeTexturedOverlay::fResourceTexture() const { return fTexture ? fTexture->fTexture : nullptr; }

void CFWorldNodeTexturedOverlay::fSetRenderStates(unsigned int wrap, bool cull)
{
    // A render-state block replaces all the defaults below, including the wrap and cull arguments.
    if (fRenderStateClass) {
        frSetRenderStateBlock(reinterpret_cast<CECBaseRenderStateBlock*>(fRenderStateClass));
        return;
    }
    // With this flag the node sets no states and draws with whatever is current.
    if (fFlags & FWORLDNODE_PROPUSER)
        return;
    if (cull)
        bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, wrap, 0);
    // Blend mode 4, the constructor's default, is the one that draws with alpha blending off.
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, fBlendMode == 4 ? 0 : 1, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, unsigned(fBlendMode), 0);
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderState(BDRENDERSTATE_ORTHOOBJECTMATRIX, 1, 0);
}

void CFWorldNodeTexturedOverlay::fChooseFrame(bool onlyAnimated)
{
    const _TBTexture* texture = fResourceTexture();
    // Leaving on a null texture also covers a missing client, so fTexture can be used without a
    // check below.
    if (!texture || (onlyAnimated && texture->frames <= 1))
        return;
    // Zero is a valid fixed frame; a negative value, -1 from the constructor, leaves the choice to
    // the time.
    if (fFixedFrame >= 0) {
        fTexture->SetFrame(fFixedFrame);
        return;
    }
    fAnimationTime = fePropertyCompose(&fProperties[FOVERLAYPROP_TIME],
                                       fParentOverlay ? &fParentOverlay->fProperties[FOVERLAYPROP_TIME] : nullptr);
    fTexture->SetFrameByTime(fAnimationTime);
}

// The comparison holds as long as stage 0 is changed through here: a direct bdSetTexture call does
// not update lastTexture, and the next overlay could then skip a bind it needs.
void CFWorldNodeTexturedOverlay::fBind(_TBTexture* texture)
{
    if (texture == CFWorldNodeOverlaySet::lastTexture)
        return;
    bdSetTexture(0, texture);
    CFWorldNodeOverlaySet::lastTexture = texture;
}

// ---------------------------------------------------------------- texture

CFWorldNodeTextureOverlay::CFWorldNodeTextureOverlay()
    : CFWorldNodeTexturedOverlay(FWORLDNODESUBTYPE_TEXTUREOVERLAY), fDirectTexture(nullptr), fVertices{},
      fLeftU(0), fRightU(0), fTopV(0), fBottomV(0), fRectangleChanged(1)
{
}

void CFWorldNodeTextureOverlay::ParseNode(CFMode_World* world)
{
    CFWorldNodeOverlay::ParseNode(world);
    fParseTexture(world);
    fLeftU = world->fParser.fGetNextFloat();
    fRightU = world->fParser.fGetNextFloat();
    fTopV = world->fParser.fGetNextFloat();
    fBottomV = world->fParser.fGetNextFloat();
}

void CFWorldNodeTextureOverlay::UnregisterResourceClients()
{
    // Dropped without a Release, because this pointer is borrowed and carries no reference of the
    // overlay's.
    fDirectTexture = nullptr;
    CFWorldNodeTexturedOverlay::UnregisterResourceClients();
}

void CFWorldNodeTextureOverlay::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNodeTexturedOverlay::fReplicateNodeData(copy);
    auto* to = static_cast<CFWorldNodeTextureOverlay*>(copy);
    to->fLeftU = fLeftU;
    to->fRightU = fRightU;
    to->fTopV = fTopV;
    to->fBottomV = fBottomV;
    // The vertices are not copied, so the copy has to write its texture coordinates at its first
    // Render.
    to->fRectangleChanged = 1;
}

void CFWorldNodeTextureOverlay::SetTexture(CFTextureResource* texture)
{
    if (fTexture)
        fTexture->Release();
    // Render prefers the direct texture, so the new client would stay hidden if this were left
    // set.
    fDirectTexture = nullptr;
    fTexture = texture;
    if (texture)
        texture->AddRef();
}

void CFWorldNodeTextureOverlay::SetUVs(float left, float top, float right, float bottom)
{
    fLeftU = left;
    fTopV = top;
    fRightU = right;
    fBottomV = bottom;
    fRectangleChanged = 1;
}

void CFWorldNodeTextureOverlay::Render()
{
    // Colour has its own trigger, apart from the rectangle and size flags, so a fade rewrites
    // neither positions nor texture coordinates.
    if (fColourCounter)
        for (_TBPrimVertex& v : fVertices)
            fSetColour(&v, fColour);
    if (fRectangleChanged) {
        const float us[4] = {fLeftU, fLeftU, fRightU, fRightU}, vs[4] = {fTopV, fBottomV, fTopV, fBottomV};
        for (int k = 0; k < 4; ++k)
            fVertices[k].u = us[k], fVertices[k].v = vs[k];
        fRectangleChanged = 0;
    }
    if (fSizeChanged) {
        // Positions are relative to the pivot, with y upwards. A width of 100 with pivot x 0.25
        // runs from -25 to 75; a height of 40 with pivot y 0.5 runs from 20 down to -20.
        const float x0 = -fWidth * fPivotX, top = fHeight * fPivotY;
        fSetVertex(&fVertices[0], x0, top);
        fSetVertex(&fVertices[1], x0, top - fHeight);
        fSetVertex(&fVertices[2], x0 + fWidth, top);
        fSetVertex(&fVertices[3], x0 + fWidth, top - fHeight);
        fSizeChanged = 0;
    }
    // With no texture at all it draws as while its texture is not loaded: untextured.
    _TBTexture* texture = fDirectTexture ? fDirectTexture : fResourceTexture();
    bdSetProjectionMode(fIn3DSet() ? BDPROJECTION_PERSPECTIVE : BDPROJECTION_ORTHO, 0);
    bdSetObjectMatrix(fObjectMatrix);
    // Each axis adds one of two bits: 1 or 4 for u, 2 or 8 for v, depending on whether the far
    // edge passes 1. A right u of 2 with a bottom v of 1 gives 1 + 8 = 9; a rectangle ending
    // within the texture gives 12, the value the box and the pie pass.
    fSetRenderStates((fRightU > 1.0f ? 1u : 4u) + (fBottomV > 1.0f ? 2u : 8u), true);
    if (fDirectTexture) {
        if (fFixedFrame >= 0) {
            bdSetTextureFrame(fDirectTexture, fFixedFrame);
        } else {
            fAnimationTime = fePropertyCompose(
                &fProperties[FOVERLAYPROP_TIME], fParentOverlay ? &fParentOverlay->fProperties[FOVERLAYPROP_TIME] : nullptr);
            // The frame call takes whole thousandths, so a time of 1.5 becomes 1500. Going through
            // 64 bits keeps the float conversion defined for times whose thousandths do not fit an
            // int.
            bdSetTextureFrameByTime(fDirectTexture, int(int64_t(fAnimationTime * 1000.0f)));
        }
    } else {
        fChooseFrame(true);
    }
    fBind(texture);
    // The strip's order makes triangles 0-1-2 and 1-2-3, which share the diagonal from bottom left
    // to top right.
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, fVertices, 4);
}

// ---------------------------------------------------------------- pie chart

int CFWorldNodePieChartOverlay::fWedgeVertices(_TBPrimVertex* v, float start, float end) const
{
    // The rectangle's centre seen from the pivot: a width of 100 with pivot x 0 puts it at 50, and
    // a pivot of 0.5 on both axes puts it at the origin.
    const float cx = fWidth * (0.5f - fPivotX), cy = fHeight * (fPivotY - 0.5f);
    // Half the diagonal of a unit square, so at 45 degrees sine and cosine both come to 0.7071 *
    // 0.7071 = 0.5, which is exactly a corner.
    const float half = std::sqrt(2.0f) / 2.0f;
    auto point = [&](_TBPrimVertex* out, float degrees) {
        const float s = std::sin(degrees * FPI / 180.0f) * half, c = std::cos(degrees * FPI / 180.0f) * half;
        fSetVertex(out, cx + fWidth * s, cy + fHeight * c);
        out->u = 0.5f + s;
        out->v = 0.5f + c;
        fSetColour(out, fColour);
    };
    // A triangle a quarter, each reaching the circle through the rectangle's corners.
    int count = 0;
    // The wedge is cut at the quarter boundaries. From 45 to 200 degrees it gives 45-90, 90-180
    // and 180-200, so 9 vertices. An end exactly on a boundary adds a triangle of no area, and
    // nothing past 360 is drawn, which caps the count at 12.
    for (int q = 0; q < 4 && 90.0f * float(q) <= end; ++q) {
        const float a = 90.0f * float(q);
        if (start > a + 90.0f)
            continue;
        fSetVertex(&v[count], cx, cy);
        v[count].u = v[count].v = 0.5f;
        fSetColour(&v[count], fColour);
        point(&v[count + 1], std::max(a, start));
        point(&v[count + 2], std::min(a + 90.0f, end));
        count += 3;
    }
    return count;
}

void CFWorldNodePieChartOverlay::Render()
{
    // Without a texture client there is nothing to draw.
    if (!fTexture)
        return;
    auto* pie = static_cast<CECPieChartOverlay*>(fEntityClass);
    CFMode_World* world = fGetWorld();
    int free = 0;
    _TBPrimVertex* v = frLockOverlayVertices(world, &free, 16);
    if (!v || free < 16)
        return;
    // Without an entity class the whole turn is drawn. The angles are read at each draw, so a
    // changed class shows at once.
    const int count = fWedgeVertices(v, pie ? pie->fStartAngle : 0.0f, pie ? pie->fEndAngle : 360.0f);
    bdSetProjectionMode(BDPROJECTION_ORTHO, 0);
    bdSetObjectMatrix(fObjectMatrix);
    // Cull is left as it stands, unlike for the quad and the box.
    fSetRenderStates(12, false);
    fChooseFrame(true);
    fBind(fResourceTexture());
    frUnlockAndDrawOverlayVertices(world, count, BDPRIMTYPE_TRIANGLELIST);
}

// ---------------------------------------------------------------- box

CFWorldNodeTextureBoxOverlay::CFWorldNodeTextureBoxOverlay()
    : CFWorldNodeTexturedOverlay(FWORLDNODESUBTYPE_TEXTUREBOXOVERLAY), fVertices{}, fUVsChanged(1), fBorder(5.0f),
      fTextureBorder(0.5f)
{
}

void CFWorldNodeTextureBoxOverlay::ParseNode(CFMode_World* world)
{
    CFWorldNodeOverlay::ParseNode(world);
    fParseTexture(world);
    fBorder = world->fParser.fGetNextFloat();
    fTextureBorder = world->fParser.fGetNextFloat();
}

void CFWorldNodeTextureBoxOverlay::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNodeTexturedOverlay::fReplicateNodeData(copy);
    auto* to = static_cast<CFWorldNodeTextureBoxOverlay*>(copy);
    to->fBorder = fBorder;
    to->fTextureBorder = fTextureBorder;
    // This one flag is enough for the copy to build both its texture coordinates and its
    // positions.
    to->fUVsChanged = 1;
}

void CFWorldNodeTextureBoxOverlay::fBuildVertices()
{
    if (fColourCounter)
        for (_TBPrimVertex& v : fVertices)
            fSetColour(&v, fColour);
    if (fUVsChanged) {
        // The same four cuts serve u and v. A border of 0.25 gives 0, 0.25, 0.75 and 1; at the
        // default 0.5 the two inner cuts meet, so the middle cells stretch a single line of the
        // texture.
        const float U[4] = {0.0f, fTextureBorder, 1.0f - fTextureBorder, 1.0f};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Cells run down each column before moving right: column 1, row 1, the centre,
                // starts at vertex 16.
                _TBPrimVertex* cell = &fVertices[(i * 3 + j) * 4];
                const float us[4] = {U[i], U[i], U[i + 1], U[i + 1]}, vs[4] = {U[j], U[j + 1], U[j], U[j + 1]};
                for (int k = 0; k < 4; ++k)
                    cell[k].u = us[k], cell[k].v = vs[k];
            }
    }
    // fUVsChanged rebuilds the positions too, so raising it also brings in a new fBorder. It is
    // cleared here and not in the block above, where this test would miss it.
    if (fSizeChanged || fUVsChanged) {
        const float left = -fWidth * fPivotX, top = fHeight * fPivotY;
        // The border keeps its size while the middle takes the rest: a width of 100 with pivot x 0
        // and border 5 cuts at 0, 5, 95 and 100.
        const float X[4] = {left, left + fBorder, left + fWidth - fBorder, left + fWidth};
        const float Y[4] = {top, top - fBorder, top - fHeight + fBorder, top - fHeight};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                _TBPrimVertex* cell = &fVertices[(i * 3 + j) * 4];
                fSetVertex(&cell[0], X[i], Y[j]);
                fSetVertex(&cell[1], X[i], Y[j + 1]);
                fSetVertex(&cell[2], X[i + 1], Y[j]);
                fSetVertex(&cell[3], X[i + 1], Y[j + 1]);
            }
        fSizeChanged = fUVsChanged = 0;
    }
}

void CFWorldNodeTextureBoxOverlay::Render()
{
    // Without a texture client there is nothing to draw.
    if (!fTexture)
        return;
    fBuildVertices();
    bdSetProjectionMode(fIn3DSet() ? BDPROJECTION_PERSPECTIVE : BDPROJECTION_ORTHO, 0);
    bdSetObjectMatrix(fObjectMatrix);
    fSetRenderStates(12, true);
    // Passing false sets the frame even on a texture with a single frame.
    fChooseFrame(false);
    fBind(fResourceTexture());
    bdDrawPrimitive(BDPRIMTYPE_QUADLIST, fVertices, 36);
}
