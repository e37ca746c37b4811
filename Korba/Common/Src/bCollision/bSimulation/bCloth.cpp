// Cloth access: its grid bodies, colour, textures and drawing.
#include "bCollision/bSimulation/bCloth.h"

#include "bDisplay/bPatch.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"

namespace {

// Looks up, colours, textures and draws an existing cloth. Colour and pass are tied together:
// bcClothSetColour writes the colour into the vertices and control points and sets the translucent
// flag from alpha, and bcClothDraw uses that flag to choose the one pass it draws in. The patch
// flag then decides between the patch and the triangle strip.
constexpr int BCLOTH_OPAQUEPASS = 0x1;
constexpr int BCLOTH_TRANSLUCENTPASS = 0x4;
// Above this alpha a cloth is opaque.
constexpr int BCLOTH_OPAQUEALPHA = 126;
// Culling values of render-state key 4 for the two sides.
constexpr unsigned BCLOTH_CULLFRONT = 2;
constexpr unsigned BCLOTH_CULLBACK = 1;

void bClothColourVertices(_TBPrimVertex* vertices, int count, const uint8_t colour[4])
{
    if (!vertices)
        return;
    for (int i = 0; i < count; i++)
        for (int k = 0; k < 4; k++)
            vertices[i].colour[k] = colour[k];
}

}   // namespace

_TBBody* bcClothGetBody(_TBCloth* cloth, int row, int column)
{
    // A row equal to rows is valid, because the grid has one more line of bodies than of quads.
    // With 4 columns, row 2 and column 3 give body 2 * 5 + 3 = 13.
    if (row < 0 || column < 0 || row > cloth->rows || column > cloth->columns)
        return nullptr;
    const int index = row * (cloth->columns + 1) + column;
    return index < cloth->bodyCount ? cloth->bodies[index] : nullptr;
}

void bcClothSetColour(_TBCloth* cloth, int red, int green, int blue, int alpha)
{
    // Red first: the packed word's top byte, as the vertex holds it.
    const uint8_t colour[4] = {uint8_t(red), uint8_t(green), uint8_t(blue), uint8_t(alpha)};
    // A single-sided cloth has no back vertices; the helper skips a null array.
    bClothColourVertices(cloth->frontVertices, cloth->vertexCount, colour);
    bClothColourVertices(cloth->backVertices, cloth->vertexCount, colour);
    if (cloth->patchControls) {
        const int points = (cloth->rows + 1) * (cloth->columns + 1);
        for (int i = 0; i < points; i++)
            for (int k = 0; k < 4; k++)
                cloth->patchControls[i].colour[k] = colour[k];
    }
    if (alpha > BCLOTH_OPAQUEALPHA)
        cloth->clothFlags &= ~uint32_t(BCLOTH_TRANSLUCENT);
    else
        cloth->clothFlags |= BCLOTH_TRANSLUCENT;
}

void bcClothSetTexture(_TBCloth* cloth, _TBTexture* front, _TBTexture* back)
{
    cloth->frontTexture = front;
    cloth->backTexture = back;
    // A patch keeps its own texture pointer, so it has to be updated along with the cloth's.
    if ((cloth->clothFlags & BCLOTH_PATCH) && cloth->patch)
        cloth->patch->texture = front;
}

void bcClothDraw(_TBCloth* cloth, const float matrix[4][4], int passFlags, int, int)
{
    const int pass = (cloth->clothFlags & BCLOTH_TRANSLUCENT) ? BCLOTH_TRANSLUCENTPASS : BCLOTH_OPAQUEPASS;
    if (!(passFlags & pass))
        return;
    bdSetObjectMatrix(matrix ? matrix : bIdentityMatrix);
    if (cloth->clothFlags & BCLOTH_PATCH) {
        if (cloth->patch) {
            bdSetPatchSubdivisions(cloth->patchSubdivisions, cloth->patchSubdivisions);
            bdDrawPatch(cloth->patch);
        }
        return;
    }
    bdSetTexture(0, cloth->frontTexture);
    if (cloth->clothFlags & BCLOTH_SINGLESIDED) {
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, cloth->frontVertices, cloth->vertexCount);
        return;
    }
    // Each side is drawn with the opposite culling, and the push and pop give later drawing its
    // old cull state back.
    bdPushRenderState(BDRENDERSTATE_CULL, BCLOTH_CULLFRONT, 0);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, cloth->frontVertices, cloth->vertexCount);
    // Without a back texture the front one stays bound and covers both sides.
    if (cloth->backTexture)
        bdSetTexture(0, cloth->backTexture);
    bdSetRenderState(BDRENDERSTATE_CULL, BCLOTH_CULLBACK, 0);
    if (cloth->backVertices)
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, cloth->backVertices, cloth->vertexCount);
    bdPopRenderState(BDRENDERSTATE_CULL);
}
