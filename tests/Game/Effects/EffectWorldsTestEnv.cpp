/*
 * Builds a static world and a level world for effect tests and takes both down again. SetUp
 * creates the worlds empty, so it has to run before Load, which turns each list of node records
 * into a one-sector script and reads it into its world. Tests make those records with
 * TemplateRecord and EffectNode, then reach the loaded nodes through Find and advance them with
 * Step. The game mode points at both worlds from a successful Load until TearDown.
 */
#include "Game/Effects/EffectWorldsTestEnv.h"

#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/bString.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeParticleSystem.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRegistries.h"
#include "frRuntime/frRuntime.h"

namespace {

CFWorldNode* NodeFactory_TestParticleSystem() { return new ("File", 0, BALLOC_GAME) CFWorldNodeParticleSystem; }
CFWorldNode* NodeFactory_TestPlainEffect() { return new ("File", 0, BALLOC_GAME) CFWorldNodeEffect; }

WsWorld OneSector(std::vector<WsNodeRecord> nodes, int vertices)
{
    WsWorld script;
    script.world.vertices3D = vertices;
    WsSector sector;
    sector.name = "World";
    sector.nodes = std::move(nodes);
    script.sectors.push_back(sector);
    return script;
}

}   // namespace

WsEffect TemplateRecord(float duration, const float* position, const float* orientation)
{
    WsEffect record;
    record.duration = duration;
    record.node.node.enabled = false;
    record.node.node.shown = false;
    WsPlacement placement;
    // A null position ends the loop at once and keeps the placement's default; the orientation
    // below works the same way.
    for (int k = 0; k < 3 && position; k++)
        placement.position[k] = position[k];
    for (int k = 0; k < 4 && orientation; k++)
        placement.orientation[k] = orientation[k];
    // Set even when both pointers are null, so the record carries a transform in every case.
    record.node.node.transform = placement;
    return record;
}

WsNodeRecord EffectNode(const std::string& name, const WsEffect& record, const std::string& entityClass,
                        const std::string& factory)
{
    WsTokens data;
    wsEffect(&data, record);
    WsNodeRecord node = NodeRecord("effect", name, data, {}, "", factory);
    if (!entityClass.empty())
        node.entityClass = ClassRecord(entityClass, {}, 0);
    return node;
}

void EffectWorldsTest::SetUp()
{
    GameModeTest::SetUp();
    ASSERT_EQ(bdOpenDisplay(512, 448, 32, 32, 0), 1);
    frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
    frRegisterNodeFactory(kTestParticleSystem, NodeFactory_TestParticleSystem);
    frRegisterNodeFactory(kTestPlainEffect, NodeFactory_TestPlainEffect);
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    staticWorld = new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, FWORLDFLAG_AUXILIARY, "StaticWorld");
    level = new ("File", 0, BALLOC_GAME) CGameMode_World(staticWorld, 0, "CFModeStackEntry_World");
    manager = new ("File", 0, BALLOC_GAME) CEffectManager;
    game->m_pEffectManager = manager;
}

void EffectWorldsTest::TearDown()
{
    // Cleared first, so the game mode holds no pointer to a deleted world during the rest of the
    // teardown.
    game->m_pStaticWorld = game->m_pLevelWorld = nullptr;
    // The level goes first because it was constructed on top of the static world.
    for (CGameMode_World* world : {level, staticWorld}) {
        world->Free();
        delete world;
    }
    frShutdownRuntime();
    bdCloseDisplay();
    GameModeTest::TearDown();
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
}

void EffectWorldsTest::Load(std::vector<WsNodeRecord> staticNodes, std::vector<WsNodeRecord> levelNodes,
                            int vertices)
{
    // A failed read returns from Load only, with the game mode's world pointers not yet set; the
    // calling test runs on unless it checks for fatal failures.
    ASSERT_EQ(LoadWorldScript(staticWorld, OneSector(std::move(staticNodes), 0), &staticScript), 1) << log;
    ASSERT_EQ(LoadWorldScript(level, OneSector(std::move(levelNodes), vertices), &levelScript), 1) << log;
    game->m_pStaticWorld = staticWorld;
    game->m_pLevelWorld = level;
}

CFWorldSector* EffectWorldsTest::LevelSector() const { return level->fGlobalSector; }

CFWorldNode* EffectWorldsTest::Find(const std::string& name) const
{
    const uint32_t crc = bkStringLwrCRC(name.c_str(), 0);
    CFWorldNode* node = staticWorld->FindNodeByCrc(crc, nullptr, 1);
    // The static world wins when both worlds hold the name.
    return node ? node : level->FindNodeByCrc(crc, nullptr, 1);
}

bool EffectWorldsTest::Step(CFWorldNodeEffect* effect, float seconds)
{
    // This global step stays in force after the call, until something sets it again.
    CFSystem::deltaTSeconds = seconds;
    effect->Update();
    // Read from the class and not through the effect, which Update may have deleted.
    return !CFWorldNodeEffect::deleted;
}
