// Placeholder until the actor shaders and lights are built: one colour
// channel straight from the vertex colours, and as many colour-combining
// stages as texture stages are asked for, without the extra stages (global
// alpha, specular, frame write, depth texture) that the stage builder adds.
#include <algorithm>

#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"

int bColourChannels = 1;
GXChannelID bMainColourChannel = GX_COLOR0A0;

void bInitShaderSelector() {}

void bSetNumberOfActiveStages(int stages, int)
{
    _TBRenderState& rs = bRenderState;
    rs.textureStages = rs.textureStagesAtBuild = rs.stagesInUse = stages;
    GXSetNumTevStages(uint8_t(std::clamp(stages, 1, BDSTAGES)));
}

void bUpdateColourChannelStatus()
{
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
}
