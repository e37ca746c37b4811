// World-node records: the input's first byte chooses the form (bit 0:
// binary) and the shape of the hierarchy (bits 1 to 7); the rest is the
// stream. Up to twelve nodes, each a class record and a node record, are read
// as the world's script reader would (plain nodes, advanced nodes, rooms,
// props and effects in turn, each under the one before or at the top level as the shape
// says, named from a small set so that targets and attachments can find
// them), then fixed up, registered, run for three frames with their
// visibility tested, copied with their subtrees, moved and deleted. The
// game's schema provides the classes.
#include <memory>
#include <vector>

#include "bDisplay/bDisplay.h"
#include "bKernel/bString.h"
#include "feCore/CFFrustum.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeAdvanced.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"
#include "fuzzRuntime.h"
#include "fuzzSupport.h"

namespace {

constexpr int kMostNodes = 12;
constexpr const char* kNames[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
constexpr EFWorldNodeType kKinds[] = {FWORLDNODETYPE_NODE, FWORLDNODETYPE_REFPOINT, FWORLDNODETYPE_ROOM,
                                      FWORLDNODETYPE_PROP, FWORLDNODETYPE_EFFECT};
constexpr int kKindCount = int(sizeof kKinds / sizeof kKinds[0]);

// Reads the nodes into the sector; the advanced ones are also listed apart.
void ReadNodes(CFMode_World* world, CFWorldSector* sector, uint8_t shape, std::vector<CFWorldNode*>* nodes)
{
    CFWorldFileParser& parser = world->fParser;
    for (int i = 0; i < kMostNodes && !parser.fFailed; i++) {
        const EFWorldNodeType type = kKinds[(shape + i) % kKindCount];
        CFWorldNode* node = world->ReturnParseNode(type, 0, kNames[i % 8], nullptr);
        if (!node)
            return;
        node->fEntityClass = parser.fGetNextEntityClass(1);
        if (i > 0 && (shape >> (i % 7) & 1))
            sector->AttachChildNode(node, nodes->back());
        else
            sector->AttachSiblingNode(node, nullptr);
        bkStringNPrintf(node->fName, sizeof node->fName, "%s", kNames[i % 8]);
        node->fNameCRC = bkStringLwrCRC(node->fName, 0);
        world->fAddNodeToTree(node);
        node->ParseNode(world);
        // The harness keeps its list of the nodes: none deletes itself when it finishes.
        if (auto* effect = dynamic_cast<CFWorldNodeEffect*>(node))
            effect->fEffectFlags &= ~FEFFECT_DELETEWHENFINISHED;
        nodes->push_back(node);
    }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzStartRuntime();
    if (size == 0)
        return 0;
    fzHeapCheck heap;
    const uint8_t mode = data[0];
    const size_t length = size - 1;
    const std::unique_ptr<uint8_t[]> stream = fzStreamAfterFirstByte(data, size);

    auto* world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
    world->fWorldFlags |= FWORLDFLAG_FOLLOWPORTALS;
    auto* sector = new ("File", 0, FALLOC_RUNTIME) CFWorldSector("World", nullptr, world);
    world->fParser.fOpen(stream.get(), length, mode & 1, 1);
    std::vector<CFWorldNode*> nodes;
    ReadNodes(world, sector, uint8_t(mode >> 1), &nodes);

    if (!nodes.empty()) {
        fzFixUp(world, nodes);
        sector->fFirstNode->fRegisterResourceClientsList(world);

        CFFrustum frustum;
        frustum.Setup(nullptr);
        for (int frame = 0; frame < 3; frame++) {
            bFlipCount++;
            for (CFWorldNode* node : nodes) {
                // The scripts' own harness runs action lists; here they stay still.
                node->EnableActionList(0);
                node->Update();
                auto* advanced = dynamic_cast<CFWorldNodeAdvanced*>(node);
                if (!advanced)
                    continue;
                advanced->PostUpdate();
                advanced->fEndUpdate();
                advanced->TestVisibility(&frustum, nullptr);
            }
        }
        CFWorldNode* first = sector->fFirstNode;
        first->ReplicateNode(nullptr, sector, FATTACH_SIBLING, "c%s", 1);
        nodes.back()->ReattachNode(first, nullptr);
        if (nodes.size() > 2)
            nodes[1]->Delete();
        sector->fFirstNode->fDeleteNodeList();
    }
    delete sector;
    delete world;
    return 0;
}
