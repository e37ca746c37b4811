/*
 * Builds worlds of nodes for tests and records what happens to them. Make, MakeLogging and the
 * Load methods create a node, link it into the sector and enter its name in the world's tree; Read
 * encodes tokens and lets the node parse them through the world's parser. FixUp then takes a list
 * of nodes through the fix-up passes and registers their resources. Logging nodes write to the
 * same gSchemaLog as the test schema, so the order of events can be compared across both.
 */
#include "frWorldNodeTestEnv.h"

#include <algorithm>

#include "Platform/plOS.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/bString.h"
#include "feCore/CFSystem.h"
#include "frRuntime/frRegistries.h"
#include "frRuntime/frRuntime.h"

LoggingNode::~LoggingNode() { gSchemaLog.push_back(std::string("destroy ") + fName); }

// The entry is written before the base method runs, so it precedes anything the base call logs in
// turn. The other overrides that call their base do the same.
void LoggingNode::PreShutdown(int pass)
{
    gSchemaLog.push_back("shutdown" + std::to_string(pass) + " " + fName);
    CFWorldNodeAdvanced::PreShutdown(pass);
}

void LoggingNode::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                          unsigned int sectorPackageCrc)
{
    gSchemaLog.push_back(std::string("register ") + fName);
    CFWorldNodeAdvanced::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
}

void LoggingNode::UnregisterResourceClients()
{
    gSchemaLog.push_back(std::string("unregister ") + fName);
    CFWorldNodeAdvanced::UnregisterResourceClients();
}

void LoggingNode::PostLoadFixup(CFMode_World* world, int pass)
{
    gSchemaLog.push_back("fixup" + std::to_string(pass) + " " + fName);
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
}

void LoggingNode::GlobalPackageLoaded() { gSchemaLog.push_back(std::string("global ") + fName); }

// Stands in for the base calculation, which is not called; the bounds themselves are left as they
// are.
int LoggingNode::CalculateBounds()
{
    gSchemaLog.push_back(std::string("bounds ") + fName);
    return 1;
}

CFWorldNode* AnyKindWorld::ReturnParseNode(char type, char subType, const char* name, CFEntityClass* entityClass)
{
    // The real world's choice has priority; the fallback below covers only the kinds for which it
    // gives no node.
    if (CFWorldNode* node = CFMode_World::ReturnParseNode(type, subType, name, entityClass))
        return node;
    if (type < 0 || type >= FWORLDNODETYPE_COUNT || subType < 0 || subType >= FWORLDNODESUBTYPE_COUNT)
        return nullptr;
    // Types up to the last advanced one need the advanced class, because callers cast to it by
    // type. The entity class is not passed on to a fallback node.
    if (type <= FWORLDNODETYPE_LASTADVANCED)
        return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeAdvanced(EFWorldNodeType(type), EFWorldNodeSubType(subType));
    return new ("File", 0, FALLOC_RUNTIME) CFWorldNode(EFWorldNodeType(type), EFWorldNodeSubType(subType));
}

static CFActionListEntry* PbfBare() { return new ("File", 0, FALLOC_RUNTIME) CFActionListEntry; }

// Call it after SetUp has saved the registries: the base TearDown then removes the row with the
// rest. The returned key is the one to use in records, as sorting can move the row.
uint32_t AddTestAction(const char* name, TFActionFunction implementation)
{
    const uint32_t key = bkStringLwrCRC(name, 0);
    TFRegistry<TFSimpleActionEntry>& registry = fSimpleActionRegistry;
    registry.entries[registry.count++] = {implementation, key, PbfBare, name};
    std::sort(registry.entries + 1, registry.entries + registry.count,
              [](const TFSimpleActionEntry& a, const TFSimpleActionEntry& b) { return a.key < b.key; });
    return key;
}

static CFWorldNode* NodeFactory_LoggingNode() { return new ("File", 0, FALLOC_RUNTIME) LoggingNode; }

static void Capture(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }

void WorldNodeTest::SetUp()
{
    frRuntimeTest::SetUp();
    bkCreateDebugStream(&stream, nullptr, BDEBUGSTREAM_DEBUGOUTPUT);
    bkSetDebugStream(&stream);
    plSetDebugSink(&Capture, &log);
    frRegisterNodeFactory(kLoggingFactory, NodeFactory_LoggingNode);
    // Two passes, 0 and 1, which FixUp reads from these globals.
    fFirstFixupPassNumber = 0;
    fLastFixupPassNumber = 1;
    fCurrentFixupPassNumber = 0;
    CFSystem::deltaT60ths = 1.0f;
    bFlipCount = 1;
    world = new ("File", 0, BALLOC_ENGINE) AnyKindWorld;
    sector = new ("File", 0, FALLOC_RUNTIME) CFWorldSector("World", nullptr, world);
    sector->fPackageNameCRC = bkStringLwrCRC("levels\\town_square", 0);
}

void WorldNodeTest::TearDown()
{
    // The nodes go first, and the checks that follow prove that each left both the sector's count
    // and the world's name tree. The sector was created with a pointer to the world, so it is
    // deleted before it.
    if (sector->fFirstNode)
        sector->fFirstNode->fDeleteNodeList();
    EXPECT_EQ(sector->fNodeCount, 0);
    EXPECT_EQ(world->fNodeTreeRoot, nullptr);
    delete sector;
    delete world;
    plSetDebugSink(nullptr, nullptr);
    bkSetDebugStream(nullptr);
    frRuntimeTest::TearDown();
}

// The CRC is taken from the stored name, not the argument, so the two agree even when a long name
// was cut to fit. Both are set before the node enters the tree.
void WorldNodeTest::Name(CFWorldNode* node, const std::string& name)
{
    bkStringNPrintf(node->fName, sizeof node->fName, "%s", name.c_str());
    node->fNameCRC = bkStringLwrCRC(node->fName, 0);
    world->fAddNodeToTree(node);
}

static void Link(CFWorldSector* sector, CFWorldNode* node, CFWorldNode* parent)
{
    if (parent)
        sector->AttachChildNode(node, parent);
    else
        sector->AttachSiblingNode(node, nullptr);
}

// The caller must know which class the type yields, since nothing here checks it. A null parent
// puts the node at the top level of the sector.
CFWorldNode* WorldNodeTest::Make(EFWorldNodeType type, const std::string& name, CFWorldNode* parent,
                                 EFWorldNodeSubType subType)
{
    CFWorldNode* node = world->ReturnParseNode(type, subType, name.c_str(), nullptr);
    Link(sector, node, parent);
    Name(node, name);
    return node;
}

CFWorldNodeAdvanced* WorldNodeTest::MakeAdvanced(const std::string& name, CFWorldNode* parent)
{
    return static_cast<CFWorldNodeAdvanced*>(Make(FWORLDNODETYPE_REFPOINT, name, parent));
}

// Goes through the factory registered in SetUp instead of ReturnParseNode, and stores the
// factory's CRC on the node.
LoggingNode* WorldNodeTest::MakeLogging(const std::string& name, CFWorldNode* parent)
{
    const unsigned int factoryCrc = bkStringCRC(kLoggingFactory, 0);
    auto* node = static_cast<LoggingNode*>(frFindNodeFactory(factoryCrc)());
    node->fFactoryCRC = factoryCrc;
    Link(sector, node, parent);
    Name(node, name);
    return node;
}

// The encoded bytes stay in a member because the world's parser reads from them after this method
// returns. Opening another record replaces them.
void WorldNodeTest::Open(const WsTokens& tokens, WsForm form)
{
    std::string error;
    ASSERT_TRUE(wsEncode(tokens, form, &script, &error)) << error;
    world->fParser.fOpen(script.data(), script.size(), form == WsForm::Binary, 1);
}

void WorldNodeTest::Read(CFWorldNode* node, const WsTokens& tokens, WsForm form)
{
    Open(tokens, form);
    node->ParseNode(world);
}

CFWorldNode* WorldNodeTest::Load(EFWorldNodeType type, const std::string& name, const WsNode& record,
                                 CFWorldNode* parent)
{
    CFWorldNode* node = Make(type, name, parent);
    WsTokens tokens;
    wsNode(&tokens, record);
    Read(node, tokens, WsForm::Text);
    return node;
}

CFWorldNodeAdvanced* WorldNodeTest::Load(const std::string& name, const WsAdvancedNode& record, CFWorldNode* parent)
{
    CFWorldNodeAdvanced* node = MakeAdvanced(name, parent);
    WsTokens tokens;
    wsAdvancedNode(&tokens, record);
    Read(node, tokens, WsForm::Text);
    return node;
}

void WorldNodeTest::FixUp(const std::vector<CFWorldNode*>& nodes)
{
    // Every node finishes a pass before any node starts the next, so pass 1 can rely on what pass
    // 0 did to the others. A node's fFixupPass is 1 after pass 0 and 2 after pass 1.
    for (int pass = fFirstFixupPassNumber; pass <= fLastFixupPassNumber; pass++) {
        fCurrentFixupPassNumber = pass;
        for (CFWorldNode* node : nodes) {
            node->PostLoadFixup(world, pass);
            node->fFixupPass = int8_t(pass + 1);
        }
    }
    // Moves the current pass beyond the last one before registration starts, so with passes 0 and
    // 1 it reads 2.
    fCurrentFixupPassNumber = fLastFixupPassNumber + 1;
    for (CFWorldNode* node : nodes)
        node->RegisterResourceClients(world, 0, sector->fPackageNameCRC);
}

// Follows the link chosen by the member pointer, so one walk serves every kind of ring. A, B, C
// and back to A gives three names, and a node linked to itself gives one. The walk also ends at a
// null link, and at 100 names in case the links never return to the head.
std::vector<std::string> WorldNodeTest::Ring(CFWorldNode* head, CFWorldNode* CFWorldNode::*next)
{
    std::vector<std::string> names;
    if (!head)
        return names;
    CFWorldNode* node = head;
    do {
        names.push_back(node->fName);
        node = node->*next;
    } while (node && node != head && names.size() < 100);
    return names;
}
