// Texture-coordinate generation per stage and the stages' texture and
// post-transform matrices, including the one that follows the view for
// environment mapping.
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"

namespace {

// Chooses what each texture stage builds its coordinates from and loads the matrices that
// transform them. Enabling a stage programs a generator, records its type and slot in
// bRenderState, recounts the generators and then ties the stage to its coordinates and colour
// channel; disabling returns it to its own untransformed coordinates. Matrices are loaded by a
// separate call, and their ids come from the stage and not the generator, so both sides must use
// the same stage number. Ids step by three, one per matrix row: stage 2 uses GX_TEXMTX0 + 6.
uint32_t bTextureMatrixId(int stage) { return GX_TEXMTX0 + 3 * uint32_t(stage); }
uint32_t bPostMatrixId(int stage) { return GX_PTTEXMTX0 + 3 * uint32_t(stage); }

// One generator per stage up to the highest that has a type, at least one.
void bCountGenerators()
{
    // The hardware runs generators 0 to count - 1 without gaps, so types on stages 0 and 2 give 3,
    // not 2.
    int count = 1;
    for (int stage = 0; stage < BDSTAGES; ++stage)
        if (bRenderState.texGenType[stage] != 0)
            count = stage + 1;
    GXSetNumTexGens(uint8_t(count));
}

// A row-vector 4x4 matrix transposed into the hardware's 3x4.
void bLoadTransposed(const float m[4][4], uint32_t id)
{
    // The translation in m's last row lands in the last column, so m[3][0] becomes hardware[0][3];
    // m's fourth column is dropped.
    Mtx hardware;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            hardware[r][c] = m[c][r];
    GXLoadTexMtxImm(hardware, id, GX_TG_MTX3x4);
}

bool bValidStage(int stage) { return stage >= 0 && stage < BDSTAGES; }

}   // namespace

int bEnableTextureGeneration(int stage, EBTextureMatrixType type, int generator)
{
    if (!bValidStage(stage) || generator < 0 || generator >= BDSTAGES)
        return 0;
    _TBRenderState& rs = bRenderState;
    rs.texCoordSlot[stage] = generator;
    const GXTexCoordID coord = GXTexCoordID(generator);
    // The source follows the stage even when another stage's generator is used.
    const GXTexGenSrc ownCoords = GXTexGenSrc(GX_TG_TEX0 + uint32_t(stage));
    const uint32_t matrix = bTextureMatrixId(stage), post = bPostMatrixId(stage);
    switch (type) {
    case BTEXTUREMATRIX_POSITION: GXSetTexCoordGen(coord, GX_TG_MTX3x4, GX_TG_POS, matrix); break;
    case BTEXTUREMATRIX_NORMAL: GXSetTexCoordGen(coord, GX_TG_MTX3x4, GX_TG_NRM, matrix); break;
    // The _POST forms normalise the result of the first matrix and then apply the stage's post
    // matrix.
    case BTEXTUREMATRIX_POSITION_POST: GXSetTexCoordGen2(coord, GX_TG_MTX3x4, GX_TG_POS, matrix, true, post); break;
    case BTEXTUREMATRIX_NORMAL_POST: GXSetTexCoordGen2(coord, GX_TG_MTX3x4, GX_TG_NRM, matrix, true, post); break;
    case BTEXTUREMATRIX_TEXCOORD: GXSetTexCoordGen(coord, GX_TG_MTX3x4, ownCoords, matrix); break;
    case BTEXTUREMATRIX_TEXCOORD_POST: GXSetTexCoordGen2(coord, GX_TG_MTX3x4, ownCoords, matrix, true, post); break;
    case BTEXTUREMATRIX_TEXCOORD_IDENTITY: GXSetTexCoordGen(coord, GX_TG_MTX2x4, ownCoords, GX_IDENTITY); break;
    case BTEXTUREMATRIX_COLOUR: GXSetTexCoordGen(coord, GX_TG_SRTG, GX_TG_COLOR0, GX_IDENTITY); break;
    default: return 0;
    }
    rs.texGenType[stage] = type;
    rs.texScrollMatrixLoaded[stage] = 0;
    // Must follow the store to texGenType, which the count is taken from.
    bCountGenerators();
    const GXChannelID channel = type == BTEXTUREMATRIX_COLOUR ? GX_COLOR0A0 : bMainColourChannel;
    GXSetTevOrder(GXTevStageID(stage), coord, uint32_t(stage), channel);
    rs.stageChannel[stage] = channel;
    return 1;
}

int bDisableTextureGeneration(int stage)
{
    if (!bValidStage(stage))
        return 1;
    _TBRenderState& rs = bRenderState;
    rs.texGenType[stage] = 0;
    rs.texCoordSlot[stage] = stage;
    // Still programmed although the stage is off, because a higher stage with a type keeps this
    // generator inside the count.
    GXSetTexCoordGen(GXTexCoordID(stage), GX_TG_MTX2x4, GXTexGenSrc(GX_TG_TEX0 + uint32_t(stage)), GX_IDENTITY);
    GXSetTevOrder(GXTevStageID(stage), GXTexCoordID(stage), uint32_t(stage), bMainColourChannel);
    bCountGenerators();
    return 1;
}

int bdEnableTextureMatrix(int stage, EBTextureMatrixType type) { return bEnableTextureGeneration(stage, type, stage); }

int bdDisableTextureMatrix(int stage) { return bDisableTextureGeneration(stage); }

void bdSetTextureMatrix(int stage, const float matrix[4][4], const float post[4][4])
{
    if (!bValidStage(stage))
        return;
    bLoadTransposed(matrix, bTextureMatrixId(stage));
    if (post)
        bLoadTransposed(post, bPostMatrixId(stage));
}

int bUpdateEnvironmentMapMatrix()
{
    // Numbered from one, with 0 for no stage: a value of 3 loads the matrix of stage 2.
    const int stage = bRenderState.envMapStage;
    if (stage < 1 || stage > BDSTAGES)
        return 0;
    bCalcTotalMatrix();
    bdSetTextureMatrix(stage - 1, bViewInfo.environmentMatrix, nullptr);
    return 1;
}
