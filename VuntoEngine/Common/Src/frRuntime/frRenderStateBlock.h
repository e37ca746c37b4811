// Applying the render-state overrides of an entity class.
#pragma once

class CECBaseRenderStateBlock;

using TFRenderStateSetter = int (*)(unsigned int key, unsigned int value, unsigned int parameter);

// Sets the block's enabled overrides in the display layer.
void frSetRenderStateBlock(CECBaseRenderStateBlock* block);
// The same through another setter.
void fApplyRenderStateBlock(const CECBaseRenderStateBlock* block, TFRenderStateSetter set);
