// Placeholder until the actor shaders and lights are built: one colour
// channel straight from the vertex colours, one stage passing it on.
#include "Platform/plGraphics.h"
#include "bDisplay/bShader.h"

void bInitShaderSelector() {}
void bSetNumberOfActiveStages(int, int) {}

void bUpdateColourChannelStatus()
{
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
}
