// The stage builder: the extra colour-combining stages after the texture
// stages (global alpha, specular colour, frame write, depth texture), the
// stage blend kinds, the global actor alpha and the environment texture
// matrix.
#include <cstring>

#include "bActor/bActorShader.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"

// Builds the combiner stages that follow the caller's texture stages and keeps two values shared
// with other drawing code. bSetNumberOfActiveStages appends the stages in a fixed order, each
// reading the previous result and writing it back to GX_TEVPREV, then tells GX how many there are.
// What the stages were built from is kept in bRenderState, so a call with nothing changed returns
// early. The global alpha is only stored by its setter and takes effect at the next build; 127
// means unscaled.
int bGlobalActorAlphaScale = 127;
float bEnvTextureMatrix[4][4];

namespace {

GXTevStageID bStage(int stage) { return GXTevStageID(stage); }

// A stage that reads no texture, its colour from the channel.
void bUntexturedStage(int stage, GXChannelID channel)
{
    GXSetTevOrder(bStage(stage), GX_TEXCOORD_NULL, GX_TEXMAP_NULL, channel);
    // Stages here can run up to GX_MAX_TEVSTAGE, while channels are recorded for the first
    // BDSTAGES only.
    if (stage < BDSTAGES)
        bRenderState.stageChannel[stage] = channel;
}

void bOps(int stage, GXTevOp colour, GXTevOp alpha)
{
    GXSetTevColorOp(bStage(stage), colour, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    GXSetTevAlphaOp(bStage(stage), alpha, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
}

// The range is half open and clipped at BDSTAGES, so an empty range changes nothing.
void bEnableTexturing(int from, int to, int on)
{
    for (int s = from; s < to && s < BDSTAGES; s++)
        bdSetRenderState(BDRENDERSTATE_TEXTUREENABLE, uint32_t(s), uint32_t(on));
}

// scale(0.5, -0.5, 0), then translate(0.5, 0.5, 1).
void bEnvProjection(TBMatrix m)
{
    // m[2][2] stays 0, so z drops out. As a row vector, (x, y, z, 1) becomes (0.5x + 0.5, 0.5 -
    // 0.5y, 1, 1): (0, 0, 1) lands on the centre (0.5, 0.5) and (0, 1, 0) on (0.5, 0).
    std::memset(m, 0, sizeof(TBMatrix));
    m[0][0] = 0.5f;
    m[1][1] = -0.5f;
    m[3][0] = 0.5f;
    m[3][1] = 0.5f;
    m[3][2] = 1.0f;
    m[3][3] = 1.0f;
}

}   // namespace

void bInitShaderSelector() { baResetEnvTextureMatrix(); }

void bSetNumberOfActiveStages(int stages, int mode)
{
    _TBRenderState& rs = bRenderState;
    // Mode 2 undoes mode 1 on the extra stages. It needs the counts of the last build, so it has
    // to run before they are overwritten below.
    if (mode == 2)
        bEnableTexturing(rs.textureStagesAtBuild, rs.stagesInUse, 1);
    // The global alpha, write mask and depth texture are not compared here; a change to one of
    // them alone reaches the stages only through tevFlags or tevDirty.
    if (stages == rs.textureStagesAtBuild && rs.tevFlags == rs.tevFlagsAtBuild && !rs.tevDirty) {
        if (mode == 1)
            bEnableTexturing(stages, rs.stagesInUse, 0);
        return;
    }
    rs.tevDirty = 0;
    rs.tevFlagsAtBuild = rs.tevFlags;
    rs.textureStages = rs.textureStagesAtBuild = stages;
    int n = stages;
    if (bGlobalActorAlphaScale != 127 && n < GX_MAX_TEVSTAGE) {
        // The alpha times the global alpha in register 1.
        bUntexturedStage(n, GX_COLOR0A0);
        GXSetTevColorIn(bStage(n), GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
        // With d + (1 - c)a + cb this is previous alpha times A1: 1.0 and 0.5 give 0.5. The colour
        // passes through d unchanged.
        GXSetTevAlphaIn(bStage(n), GX_CA_ZERO, GX_CA_APREV, GX_CA_A1, GX_CA_ZERO);
        bOps(n++, GX_TEV_ADD, GX_TEV_ADD);
    }
    if (rs.secondColourStage && n < GX_MAX_TEVSTAGE) {
        // A specular light's highlight from channel 1 added to the colour.
        bUntexturedStage(n, GX_COLOR1A1);
        // b and c are 0, so a is added whole to d and the sum is clamped: 200 + 100 gives 255.
        GXSetTevColorIn(bStage(n), GX_CC_RASC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
        GXSetTevAlphaIn(bStage(n), GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
        bOps(n++, GX_TEV_ADD, GX_TEV_ADD);
    }
    // Placed after the alpha and specular stages so that the mask acts on their result; n comes
    // back unchanged when no stage is needed.
    n = bSetFrameWriteStage(n);
    if (rs.depthTexture && n < BDSTAGES) {
        GXLoadTexObj(static_cast<const GXTexObj*>(rs.depthTexture), GXTexMapID(n));
        GXSetTevOrder(bStage(n), GXTexCoordID(rs.texCoordSlot[n]), uint32_t(n), GX_COLOR0A0);
        // Colour and alpha pass through d; the texel is bound to this stage but not mixed into
        // either.
        GXSetTevColorIn(bStage(n), GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
        GXSetTevAlphaIn(bStage(n), GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
        bOps(n++, GX_TEV_ADD, GX_TEV_ADD);
    }
    rs.stagesInUse = n;
    if (mode == 1)
        bEnableTexturing(stages, n, 0);
    // The two stages above the last get a null texture, so they do not keep one from a longer
    // build.
    for (int s = n; s < n + 2 && s < BDSTAGES; s++)
        bSetTexture(s, nullptr, GX_COLOR0A0, 0);
    GXSetNumTevStages(uint8_t(n));
}

// Returns the next free stage, which is the stage passed in when the mask needs no per-channel
// work.
int bSetFrameWriteStage(int stage)
{
    const uint32_t mask = bRenderState.current[BDRENDERSTATE_WRITEMASK].value;
    if (mask <= 1 || mask == 0x10 || mask == 0xE || stage >= GX_MAX_TEVSTAGE)
        return stage;
    // Each channel of the mask passes where it is above 0; the others
    // compare with 255 and are written as 0.
    GXSetColorUpdate(true);
    // Mask 0x6 gives thresholds 0, 0, 255, so the colour (10, 20, 30) is written as (10, 20, 0).
    // Alpha has threshold 0 here and is switched by GXSetAlphaUpdate instead.
    GXSetTevColor(GX_TEVREG2, {uint8_t(mask & 0x2 ? 0 : 255), uint8_t(mask & 0x4 ? 0 : 255),
                               uint8_t(mask & 0x8 ? 0 : 255), 0});
    GXSetAlphaUpdate((mask & 0x10) != 0);
    bUntexturedStage(stage, GX_COLOR0A0);
    GXSetTevColorIn(bStage(stage), GX_CC_CPREV, GX_CC_C2, GX_CC_CPREV, GX_CC_ZERO);
    GXSetTevAlphaIn(bStage(stage), GX_CA_APREV, GX_CA_A2, GX_CA_APREV, GX_CA_ZERO);
    bOps(stage, GX_TEV_COMP_RGB8_GT, GX_TEV_COMP_A8_GT);
    return stage + 1;
}

void bSetupTexureStageForBlending(int stage, int kind, GXTevColorArg colour, GXTevAlphaArg alpha, int alphaCompare)
{
    // d (+ or -) lerp(a, b, c), with P the previous colour and T the texel.
    struct Kind {
        GXTevColorArg a, b, c, d;
        GXTevOp op;
        GXTevScale scale;
    };
    const GXTevColorArg A = colour;
    // Built on each call because A is an argument. Kind 2 with P = 0.5 and T = 0.75 gives 2 x
    // 0.375 = 0.75.
    const Kind kinds[7] = {
        {GX_CC_CPREV, GX_CC_TEXC, A, GX_CC_ZERO, GX_TEV_ADD, GX_CS_SCALE_1},             // P(1 - A) + TA
        {GX_CC_ZERO, GX_CC_TEXC, A, GX_CC_CPREV, GX_TEV_ADD, GX_CS_SCALE_1},             // P + AT
        {GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO, GX_TEV_ADD, GX_CS_SCALE_2},    // 2PT
        {GX_CC_ZERO, GX_CC_TEXC, A, GX_CC_CPREV, GX_TEV_SUB, GX_CS_SCALE_1},             // P - AT
        {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC, GX_TEV_ADD, GX_CS_SCALE_1},     // T
        {GX_CC_CPREV, GX_CC_TEXC, GX_CC_APREV, GX_CC_ZERO, GX_TEV_ADD, GX_CS_SCALE_1},   // P(1 - Ap) + T Ap
        {GX_CC_ZERO, GX_CC_TEXC, GX_CC_APREV, GX_CC_CPREV, GX_TEV_ADD, GX_CS_SCALE_1},   // P + T Ap
    };
    // A kind outside 0 to 6 falls back to 4, the texel alone.
    const Kind& k = kinds[kind >= 0 && kind < 7 ? kind : 4];
    GXSetTevColorIn(bStage(stage), k.a, k.b, k.c, k.d);
    GXSetTevColorOp(bStage(stage), k.op, GX_TB_ZERO, k.scale, true, GX_TEVPREV);
    if (alphaCompare) {
        // The compare adds KONST to alpha only where alpha equals 0: alpha 0 becomes KONST, alpha
        // 200 stays 200.
        GXSetTevAlphaIn(bStage(stage), alpha, GX_CA_ZERO, GX_CA_KONST, alpha);
        GXSetTevAlphaOp(bStage(stage), GX_TEV_COMP_A8_EQ, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    } else {
        GXSetTevAlphaIn(bStage(stage), GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, alpha);
        GXSetTevAlphaOp(bStage(stage), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    }
}

void baResetEnvTextureMatrix() { bEnvProjection(bEnvTextureMatrix); }

void baSetEnvTextureMatrixForSpecular(float* lightDirection, float* eye, float power)
{
    const _TBViewInfo& v = bViewInfo;
    TBVector L, E, H, N, a, b, sum;
    // The light direction points away from the light, so it is negated to point towards it.
    bmVectorSet(L, -lightDirection[0], -lightDirection[1], -lightDirection[2], 0.0f);
    if (eye) {
        bmVectorSet(E, eye[0] - v.position[0], eye[1] - v.position[1], eye[2] - v.position[2], 0.0f);
        bmVectorNorm(E, E);
    } else {
        bmVectorSet(E, v.rotation[0][2], v.rotation[1][2], v.rotation[2][2], 0.0f);
    }
    bmVectorAdd(sum, L, E);
    bmVectorNorm(sum, sum);
    bmVectorCMulAdd(H, E, power, sum);
    bmVectorNorm(H, H);
    bmMatMultiply33Vector2(N, v.viewMatrix, H);
    bmVectorNorm(N, N);
    const TBVector xAxis = {1, 0, 0, 0}, yAxis = {0, 1, 0, 0};
    // Close to the y axis, yAxis x N is almost zero and could not be normalised, so the x axis is
    // used instead.
    if (bmFAbs(N[1]) > 0.999999f)
        bmVectorCross(a, N, xAxis);
    else
        bmVectorCross(a, yAxis, N);
    bmVectorNorm(a, a);
    bmVectorCross(b, N, a);
    // transpose(B) takes a view-space normal into the basis (a, N x a, N).
    TBMatrix basis = {}, projection;
    for (int r = 0; r < 3; r++) {
        basis[r][0] = a[r];
        basis[r][1] = b[r];
        basis[r][2] = N[r];
    }
    basis[3][3] = 1.0f;
    // For N = (0, 0, 1) the basis is the identity, which leaves the same matrix as
    // baResetEnvTextureMatrix. In general a normal equal to N maps to the texture's centre.
    bEnvProjection(projection);
    bmMatMultiply(bEnvTextureMatrix, projection, basis);
}

void baSetGlobalAlpha(int alpha)
{
    bSetGlobalAlpha(alpha);
    bGlobalActorAlphaScale = alpha;
}
