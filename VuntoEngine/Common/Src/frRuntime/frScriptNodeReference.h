// What the engine's script handlers share: which world they work in, how
// they reach the nodes their blocks name, and the comparisons and flag bits
// of the conditions.
//
// A block's node reference is a name CRC and the node that its fix-up found.
// The node may be deleted later by another block, by the game or with its
// sector, and the block is never told; so a handler never takes the pointer
// on trust. It takes it only while the current world's name tree still holds
// that very node under the reference's CRC: the pointer is compared with the
// tree's nodes and never read, so a stale one is safe. A handler that looks
// its node up again (one that may run after its node was made or remade)
// finds a node of that name made since and keeps it in the block.
//
// A node of another kind than the handler needs counts as missing, as a
// reference that did not resolve does.
#pragma once
#include <cstdint>

#include "frRuntime/frSchemaFields.h"

class CFMode_World;
class CFWorldNode;
struct _TBIInputChannel;

// The world whose scripts are running: the mode the mode stack is polling, when it is a world; else null.
CFMode_World* frCurrentWorld();

// Whether the world's name tree holds this very node under the CRC (pointers compared; the node is not read).
bool frWorldHoldsNode(const CFMode_World* world, uint32_t crc, const CFWorldNode* node);

// The reference's node while the current world's name tree still holds it under its CRC; else null.
CFWorldNode* frScriptNode(const TFNodeReference& reference);

// As frScriptNode; when that gives null, the current world's node of the CRC
// (nodes only, never a sector), kept in the reference, or null.
CFWorldNode* frScriptNodeLookUp(TFNodeReference& reference);

// The reference's node as the kind the handler needs, or null when it is missing or of another kind.
template <class Kind>
Kind* frScriptNodeAs(const TFNodeReference& reference)
{
    return dynamic_cast<Kind*>(frScriptNode(reference));
}

// As frScriptNodeAs, looking the name up again as frScriptNodeLookUp does.
template <class Kind>
Kind* frScriptNodeLookUpAs(TFNodeReference& reference)
{
    return dynamic_cast<Kind*>(frScriptNodeLookUp(reference));
}

// The comparison of the code (0 <=, 1 <, 2 >=, 3 >, 4 ==, 5 !=) of the value with the target; false for any other code.
template <class T>
bool frCompare(T value, T target, uint32_t code)
{
    switch (code) {
    case 0: return value <= target;
    case 1: return value < target;
    case 2: return value >= target;
    case 3: return value > target;
    case 4: return value == target;
    case 5: return value != target;
    default: return false;
    }
}

// The bit of user flag n in a node's flags word: bit n mod 64, none (0) for 32 to 63.
uint32_t frUserFlagBit(uint32_t flagNumber);

// The channel of the reference's controller node, or null when the node is
// missing or no controller, or the index (taken unsigned) is not below its channel count.
const _TBIInputChannel* frScriptInputChannel(const TFNodeReference& controller, uint32_t index);
