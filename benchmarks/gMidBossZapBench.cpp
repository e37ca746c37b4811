// One frame of the zapped mid boss: its update, which grows the zap's eight
// bolts from four crystals to the shield (each asking the shield for its
// nearest surface point), crackles eight electrocution bolts over its body,
// runs six turret records and the rocket loop's homer; then each of those
// sixteen bolts' own update. Against it: the same sixteen bolts updated
// alone, their ends left where the boss put them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Effects/CBossShieldEffect.h"
#include "Effects/FP_CLightningEffect.h"
#include "Enemies/CBossStates.h"
#include "Enemies/CCharacterElectrocute.h"
#include "Enemies/CMidGameBossCrystalEffect.h"
#include "Enemies/CPropMidGameBoss.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/States/CStateManager.h"
#include "Props/CPropDestructableObject.h"
#include "bActor/bActorTypes.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/CFWorldSector.h"
#include "gBenchEffectWorld.h"

namespace {

// Ready expects two zap bolts for each crystal, so four crystals make the eight.
constexpr int kCrystals = 4;
constexpr int kBodyNodes = 8;
constexpr int kTurrets = 6;

// An effect record of the class's display name and values at the position.
WsNodeRecord ZapBenchNode(const char* name, const char* display, const char* factory, const WsValues& values,
                          bool enabled, float x, float z)
{
    WsPlacement placement;
    placement.position[0] = x;
    placement.position[2] = z;
    return BenchEffectRecord(name, display, factory, values, enabled, placement);
}

// The zap's bolt, the electrocution's bolt, the shield and four crystals around it.
WsWorld ZapScript()
{
    WsWorld script;
    script.sectors.resize(1);
    script.sectors[0].name = "World";
    auto& nodes = script.sectors[0].nodes;
    // Shared by both bolt nodes, which start disabled; Ready checks that the bolts the boss ends
    // up holding are enabled.
    const WsValues bolt = {{"fWidth", 12.0}, {"fSegmentLength", 10.0}};
    nodes.push_back(ZapBenchNode("ZapBolt", "Lightning Effect", "FP_CLightningEffect", bolt, false, 0.0f, 0.0f));
    nodes.push_back(ZapBenchNode("Spark", "Lightning Effect", "FP_CLightningEffect", bolt, false, 0.0f, 0.0f));
    nodes.push_back(ZapBenchNode("Shield", "Boss Shield Effect", "CBossShieldEffect", {{"fBolts", 0}}, true, 0.0f,
                                 600.0f));
    // The x and z of each crystal. They stand at the corners of a rectangle that has the shield,
    // at (0, 600), inside it.
    const float around[kCrystals][2] = {{-1500.0f, 0.0f}, {1500.0f, 0.0f}, {-1500.0f, 1500.0f}, {1500.0f, 1500.0f}};
    for (int i = 0; i < kCrystals; i++) {
        // Crystal1 to Crystal4: the boss's constructor code looks the nodes up by these names, so
        // the two must agree.
        const std::string name = "Crystal" + std::to_string(i + 1);
        nodes.push_back(ZapBenchNode(name.c_str(), "MidGame Boss Crystal Effect", "CMidGameBossCrystalEffect", {},
                                     true, around[i][0], around[i][1]));
    }
    return script;
}

// The class's fix-up resolves a reference by its name CRC.
void Refer(TFNodeReference& reference, CFWorldNode* node)
{
    // Both fields are set so that the reference still holds after the fix-up. A node that was not
    // found gives null and a CRC of 0.
    reference.node = node;
    reference.crc = node ? node->fNameCRC : 0;
}

// The boss's actor: "zarvoroot" with a chain of nodes below it, 100 apart.
struct SBenchBossActor {
    // The instance and the nodes point into this object's own arrays, so it must stay where it was
    // built and must not be copied.
    _TBActorInstance instance = {};
    _TBActorNode records[kBodyNodes + 1] = {};
    _TBActorNodeInstance nodes[kBodyNodes + 1] = {};

    SBenchBossActor()
    {
        std::memcpy(instance.objectMatrix, bIdentityMatrix, sizeof(TBMatrix));
        for (int n = 0; n <= kBodyNodes; n++) {
            _TBActorNodeInstance& node = nodes[n];
            node.node = &records[n];
            // A ring of one: each node is an only child, so it is its own next and previous
            // sibling.
            node.next = node.prev = &node;
            // Counts the node itself: 9 for the root, 1 for the last node of the chain.
            node.subtreeCount = kBodyNodes + 1 - n;
            std::memcpy(node.nodeMatrix, bIdentityMatrix, sizeof(TBMatrix));
            // Row 3 holds the translation. Node 4 lands at x 100, y 1000, z 600: x repeats every
            // three nodes while y keeps climbing, so the chain zigzags.
            node.nodeMatrix[3][0] = float(n % 3) * 100.0f;
            node.nodeMatrix[3][1] = 600.0f + float(n) * 100.0f;
            node.nodeMatrix[3][2] = 600.0f;
            node.crc = n == 0 ? bkStringCRC("zarvoroot", 0) : bkStringCRC(("part" + std::to_string(n)).c_str(), 0);
            if (n > 0) {
                node.parent = &nodes[n - 1];
                nodes[n - 1].firstChild = &node;
            }
        }
        instance.nodes = &nodes[0];
    }
};

// Builds the boss by hand in the order a level would need: class references, node, actor, fix-up,
// turrets, shield, then the zap. If a step fails, Ready reports it and the benchmark is skipped.
struct BenchZappedBoss {
    BenchEffectWorld bench{ZapScript(),
                           {{"CBossShieldEffect", NodeFactory_CBossShieldEffect},
                            {"FP_CLightningEffect", NodeFactory_FP_CLightningEffect},
                            {"CMidGameBossCrystalEffect", NodeFactory_CMidGameBossCrystalEffect}},
                           nullptr, true};
    SBenchBossActor body;
    CFActorResource* actor = nullptr;
    CFActorResource* shieldActor = nullptr;
    CPropMidGameBoss* boss = nullptr;
    CBossShieldEffect* shield = nullptr;
    std::vector<CFWorldNode*> turretNodes;
    std::vector<FP_CLightningEffect*> bolts;

    BenchZappedBoss()
    {
        CFMode_World* const world = bench.world;
        bench.game->m_pCurrentWorld = bench.game->m_pLevelWorld;
        shield = dynamic_cast<CBossShieldEffect*>(world->FindNode("Shield", nullptr, 1));
        CFWorldSector* const sector = world->FindSectorByCrc(bkStringLwrCRC("World", 0));
        // Leaves the boss null, which Ready turns into a skip and the destructor allows for.
        if (!shield || !sector)
            return;
        auto* cls = new ("File", 0, BALLOC_GAME) CECMidgameBoss;
        cls->InitEntityClass();
        // The class's references are filled before the boss gets the class and is fixed up.
        Refer(cls->fShieldEffect, shield);
        Refer(cls->fEffectNode1, world->FindNode("ZapBolt", nullptr, 1));
        Refer(cls->fElectrocuteNode, world->FindNode("Spark", nullptr, 1));
        // Ready requires exactly eight electrocution bolts, so this number and that check change
        // together.
        cls->fElectrocuteArg = 8;
        TFNodeReference* crystals[kCrystals] = {&cls->fCountNode1, &cls->fCountNode2, &cls->fCountNode3,
                                                &cls->fCountNode4};
        for (int i = 0; i < kCrystals; i++)
            Refer(*crystals[i], world->FindNode(("Crystal" + std::to_string(i + 1)).c_str(), nullptr, 1));
        boss = new ("File", 0, BALLOC_GAME) CPropMidGameBoss;
        boss->fEntityClass = cls;
        boss->InitNode();
        sector->AttachSiblingNode(boss, nullptr);
        std::strcpy(boss->fName, "boss");
        boss->fNameCRC = bkStringLwrCRC("boss", 0);
        world->fAddNodeToTree(boss);
        actor = new ("File", 0, BALLOC_GAME) CFActorResource(0u, "boss", 0, 0);
        // Borrowed from the body member, not allocated; the destructor takes it back before
        // deleting the resource.
        actor->fInstance = &body.instance;
        boss->fActorResource = actor;
        // Both passes, 0 then 1, run after the actor is in place and the node is in the world's
        // tree.
        boss->PostLoadFixup(world, 0);
        boss->PostLoadFixup(world, 1);
        // Six turret records, each with its point and its container waiting out of sight.
        boss->m_numTurrets = kTurrets;
        boss->m_turrets = new ("File", 0, BALLOC_GAME) CMidGameBossTurretInfo[kTurrets];
        for (int i = 0; i < kTurrets; i++) {
            auto* point = new ("File", 0, BALLOC_GAME) CFWorldNodeRefPoint;
            point->InitNode();
            auto* pointClass = new ("File", 0, BALLOC_GAME) CECMidGameBossTurretPoint;
            pointClass->InitEntityClass();
            point->fEntityClass = pointClass;
            auto* container = new ("File", 0, BALLOC_GAME) CPropDestructableObject;
            container->InitNode();
            auto* containerClass = new ("File", 0, BALLOC_GAME) CECMidGameBossTurretContainer;
            containerClass->InitEntityClass();
            container->fEntityClass = containerClass;
            container->EnableNode(0);
            boss->m_turrets[i].m_container = container;
            boss->m_turrets[i].m_point = point;
            // The vector keeps the points and containers for the destructor to delete; the turret
            // records just point at them.
            turretNodes.push_back(point);
            turretNodes.push_back(container);
        }
        // Only a shield that came without an actor gets this one. Otherwise shieldActor stays null
        // and the destructor leaves the shield's own actor alone.
        if (!shield->m_pActor) {
            shieldActor = new ("File", 0, BALLOC_GAME) CFActorResource(0, "shield", 0, 0);
            shield->m_pActor = shieldActor;
        }
        // The shield is made visible, switched on and ready before the zap, because the zap's
        // bolts end on its surface.
        shield->m_pActor->fAlpha = shield->m_normalAlpha;
        shield->SwitchOn();
        shield->MakeReady(50.0f);
        boss->m_health = boss->m_maxHealth = 100;
        boss->Zapped();
        // The zap's bolts come first, then the electrocution's, sixteen in all. The pointers are
        // borrowed, and the destructor does not delete them.
        for (int i = 0; i < boss->m_numZapBolts; i++)
            bolts.push_back(boss->m_zapBolts[i]);
        for (int i = 0; boss->m_electrocute && i < boss->m_electrocute->m_numBolts; i++)
            bolts.push_back(static_cast<FP_CLightningEffect*>(boss->m_electrocute->m_bolts[i].effect));
        // One whole frame places the bolts' ends before Ready looks at them. In the run without
        // the boss these ends stay for the whole measurement.
        Frame(true);
    }
    ~BenchZappedBoss()
    {
        // Detached so that the shield, which lives on in the world until the bench member goes,
        // does not keep a pointer to the actor deleted next.
        if (shield && shield->m_pActor == shieldActor)
            shield->m_pActor = nullptr;
        delete shieldActor;
        for (CFWorldNode* node : turretNodes)
            delete node;
        if (boss) {
            // The boss lets go of its actor first, since the resource is deleted separately below.
            boss->fActorResource = nullptr;
            delete boss;
        }
        if (actor)
            actor->fInstance = nullptr;
        delete actor;
        bench.game->m_pCurrentWorld = nullptr;
    }
    bool Ready() const
    {
        // The null test comes first because the constructor may have returned early. The boss must
        // also still be in the zapped state after the constructor's frame.
        if (!boss || boss->m_numZapBolts != 2 * kCrystals || !boss->m_electrocute ||
            boss->m_electrocute->m_numBolts != 8 || Body() != boss->m_zappedState)
            return false;
        // Every bolt is lit: the zap's from their crystals, the crackle's between two body nodes.
        for (FP_CLightningEffect* bolt : bolts)
            if (!bolt || !(bolt->fFlags & FWORLDNODE_ENABLED))
                return false;
        // Both ends are needed: a crackle bolt without a start or an end node would make the frame
        // cheaper than the one meant to be measured.
        for (int i = 0; i < boss->m_electrocute->m_numBolts; i++)
            if (!boss->m_electrocute->m_bolts[i].start || !boss->m_electrocute->m_bolts[i].end)
                return false;
        return true;
    }
    CState* Body() const { return boss->m_pStateManager ? boss->m_pStateManager->CurrentState() : nullptr; }
    // The boss's frame (held 1.5 seconds into the zap) when asked, then every bolt's.
    void Frame(bool withBoss)
    {
        if (withBoss) {
            // Put back before every update, so the zap never runs on to its end and each iteration
            // measures the same moment.
            boss->m_zappedState->m_timer = 1.5f;
            boss->Update();
        }
        // Null bolts are passed over because the constructor runs a frame before Ready has checked
        // the list.
        for (FP_CLightningEffect* bolt : bolts)
            if (bolt)
                bolt->Update();
    }
};

void BM_MidBossZapped(benchmark::State& state, bool withBoss)
{
    BenchZappedBoss bench;
    if (!bench.Ready()) {
        state.SkipWithError("no zapped boss of eight zap and eight electrocution bolts");
        return;
    }
    for (auto _ : state) {
        bench.Frame(withBoss);
        benchmark::ClobberMemory();
    }
    // Counts bolts, not frames: 1000 iterations with sixteen bolts are 16000 items, in both runs,
    // so their rates compare directly.
    state.SetItemsProcessed(state.iterations() * int64_t(bench.bolts.size()));
}
BENCHMARK_CAPTURE(BM_MidBossZapped, FrameOfTheZappedBoss, true);
BENCHMARK_CAPTURE(BM_MidBossZapped, BoltsAlone, false);

}   // namespace
