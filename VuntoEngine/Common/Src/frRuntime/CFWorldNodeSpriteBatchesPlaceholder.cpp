// Placeholder until the effect nodes are built: sprite batches that draw nothing.
#include "frRuntime/CFWorldNodeSpriteBatches.h"

CFWorldNodeSpriteBatches::CFWorldNodeSpriteBatches()
    : CFWorldNodeAdvanced(FWORLDNODETYPE_SPRITEBATCHES, FWORLDNODESUBTYPE_DEFAULT)
{
}
