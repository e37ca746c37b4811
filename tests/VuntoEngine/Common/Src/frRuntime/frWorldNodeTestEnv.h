// A world with a sector to place nodes in, on the test schema: records
// written by the world-script writer are read into nodes as the world's
// script reader would, and every node is gone again at the end.
#pragma once
#include <string>
#include <vector>

#include "bKernel/bDebug.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeAdvanced.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRegistries.h"
#include "frRuntime/frRuntime.h"
#include "frTestSchema.h"
#include "worldscript/worldscriptNodes.h"

// An advanced node that logs its hooks into gSchemaLog as "<hook> <name>".
class LoggingNode : public CFWorldNodeAdvanced {
public:
    LoggingNode() : CFWorldNodeAdvanced(FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT) {}
    ~LoggingNode() override;
    void PreShutdown(int pass) override;
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    void UnregisterResourceClients() override;
    void PostLoadFixup(CFMode_World* world, int pass) override;
    void GlobalPackageLoaded() override;
    int CalculateBounds() override;
};

// Adds an action with a bare parameter block to the registry, keeping it
// sorted; the fixture puts the registry back afterwards. Its key.
uint32_t AddTestAction(const char* name, TFActionFunction implementation);

// A world whose default node of a kind not built yet is a plain or an
// advanced node of that kind, as a game's world may make its own.
class AnyKindWorld : public CFMode_World {
public:
    AnyKindWorld() : CFMode_World(0, "CFMode_World") {}
    CFWorldNode* ReturnParseNode(char type, char subType, const char* name, CFEntityClass* entityClass) override;
};

// The registered factory of LoggingNode.
constexpr const char* kLoggingFactory = "LoggingNode";

class WorldNodeTest : public frRuntimeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A node of the type as the world's default factory makes it, named and
    // linked into the sector (under the parent, or at the top level).
    CFWorldNode* Make(EFWorldNodeType type, const std::string& name, CFWorldNode* parent = nullptr,
                      EFWorldNodeSubType subType = FWORLDNODESUBTYPE_DEFAULT);
    CFWorldNodeAdvanced* MakeAdvanced(const std::string& name, CFWorldNode* parent = nullptr);
    // A LoggingNode made through its registered factory.
    LoggingNode* MakeLogging(const std::string& name, CFWorldNode* parent = nullptr);
    // Names the node and puts it in the world's search tree.
    void Name(CFWorldNode* node, const std::string& name);
    // Opens the world's parser over the tokens in the form.
    void Open(const WsTokens& tokens, WsForm form);
    // The node reads the records of the tokens in the form.
    void Read(CFWorldNode* node, const WsTokens& tokens, WsForm form);
    // A node of the type read from a common or advanced record (text form).
    CFWorldNode* Load(EFWorldNodeType type, const std::string& name, const WsNode& record,
                      CFWorldNode* parent = nullptr);
    CFWorldNodeAdvanced* Load(const std::string& name, const WsAdvancedNode& record, CFWorldNode* parent = nullptr);
    // Runs the fix-up passes on the nodes in order, then registers them, as a world's load does.
    void FixUp(const std::vector<CFWorldNode*>& nodes);
    // The names of the ring's nodes from its head.
    static std::vector<std::string> Ring(CFWorldNode* head, CFWorldNode* CFWorldNode::*next);
    CFMode_World* world = nullptr;
    CFWorldSector* sector = nullptr;
    std::vector<uint8_t> script;
    std::string log;   // what the execution log was given

private:
    _TBDebugStream stream{};
};
