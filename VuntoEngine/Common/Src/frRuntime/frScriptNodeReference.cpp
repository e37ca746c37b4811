/*
 * Finds the world whose scripts run and tests stored node pointers by walking that world's name
 * tree. The lookups share one search, which compares addresses and reads only nodes the tree
 * holds. No result is kept between calls, except the node that a renewed look-up writes into its
 * reference.
 */
#include "frRuntime/frScriptNodeReference.h"

#include "bKernel/bShift.h"
#include "feCore/CFController.h"
#include "feCore/CFModeStack.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNode.h"
#include "frRuntime/CFWorldNodeSimple.h"

CFMode_World* frCurrentWorld()
{
    CFMode* mode = feModeStack ? feModeStack->fCurrentMode : nullptr;
    if (!mode || !(mode->fModeFlags & FMODEFLAG_WORLD))
        return nullptr;
    // static_cast checks nothing at run time, so the flag test above is what makes this conversion
    // valid.
    return static_cast<CFMode_World*>(mode);
}

namespace {

// Whether the subtree holds the node under the CRC. Nodes of one CRC lie on
// both sides of each other once the tree has been balanced, so both sides of
// a match are searched.
bool fSubtreeHolds(const CFWorldNode* tree, uint32_t crc, const CFWorldNode* node)
{
    while (tree) {
        if (crc < tree->fNameCRC) {
            tree = tree->fTreeLower;
        } else if (crc > tree->fNameCRC) {
            tree = tree->fTreeHigher;
        } else {
            // Only the lower side of a match recurses; the loop carries on with the higher side,
            // so unequal CRCs cost no stack.
            if (tree == node || fSubtreeHolds(tree->fTreeLower, crc, node))
                return true;
            tree = tree->fTreeHigher;
        }
    }
    return false;
}

}  // namespace

bool frWorldHoldsNode(const CFMode_World* world, uint32_t crc, const CFWorldNode* node)
{
    return world && node && fSubtreeHolds(world->fNodeTreeRoot, crc, node);
}

CFWorldNode* frScriptNode(const TFNodeReference& reference)
{
    return frWorldHoldsNode(frCurrentWorld(), reference.crc, reference.node) ? reference.node : nullptr;
}

CFWorldNode* frScriptNodeLookUp(TFNodeReference& reference)
{
    CFMode_World* world = frCurrentWorld();
    if (!world)
        return nullptr;
    // A pointer still in the tree is kept; otherwise it is overwritten, with null too. Without a
    // world the reference stays untouched.
    if (!frWorldHoldsNode(world, reference.crc, reference.node))
        reference.node = world->FindNodeByCrc(reference.crc, nullptr, 1);
    return reference.node;
}

uint32_t frUserFlagBit(uint32_t flagNumber) { return bkShiftLeft(1u, flagNumber); }

const _TBIInputChannel* frScriptInputChannel(const TFNodeReference& controller, uint32_t index)
{
    auto* node = frScriptNodeAs<CFWorldNodeController>(controller);
    CFController* input = node ? node->fController : nullptr;
    if (!input || index >= uint32_t(input->fChannelCount))
        return nullptr;
    return input->fChannels[index];
}
