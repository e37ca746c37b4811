// The effect manager: templates found in the static world first, numbered
// copies placed and started, their life to the end, stops, moves and
// restarts of any effect node, handles that outlive their copies, and
// drawing into the level's buffer.
#include <cstring>
#include <string>
#include <vector>

#include "Effects/CEffect.h"
#include "Game/Effects/EffectWorldsTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "bDisplay/bPrimitive.h"
#include "bKernel/bString.h"
#include "feCore/CFSharedVertexBuffer.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeParticleSystem.h"
#include "frRuntime/CFWorldSector.h"

namespace {

struct EffectManager : EffectWorldsTest {
    // The usual pair: "FX_Both" in both worlds (the static one runs 0.5 s,
    // the level's 9 s), "FX_Shadowed" a reference point in the static world
    // and an effect in the level, "FX_Level" in the level only, the particle
    // system "FX_Sparks", the plain effect "FX_Dust" of a particle class, and
    // the reference point "Holder".
    void LoadUsual()
    {
        const float at[3] = {10.0f, 20.0f, 30.0f};
        const float turned[4] = {0.0f, 0.6f, 0.0f, 0.8f};
        WsAdvancedNode holder;
        WsTokens holderData;
        wsAdvancedNode(&holderData, holder);
        Load({EffectNode("FX_Both", TemplateRecord(0.5f, at, turned)),
              NodeRecord("refpoint", "FX_Shadowed", holderData),
              EffectNode("FX_Sparks", TemplateRecord(1.0f), "DefaultParticleSystem", kTestParticleSystem),
              EffectNode("FX_Dust", TemplateRecord(1.0f), "DefaultParticleSystem", kTestPlainEffect)},
             {EffectNode("FX_Both", TemplateRecord(9.0f)), EffectNode("FX_Shadowed", TemplateRecord(2.0f)),
              EffectNode("FX_Level", TemplateRecord(3.0f)), NodeRecord("refpoint", "Holder", holderData)},
             200);
    }
    CFWorldNodeEffect* Start(const char* name, CFWorldNode* parent = nullptr, const float* orientation = nullptr)
    {
        return manager->StartEffect(name, position, orientation, parent, LevelSector());
    }
    static void Heard(CFWorldNodeEffect*, void* data, EFEffectCallbackReason reason)
    {
        static_cast<std::vector<int>*>(data)->push_back(int(reason));
    }

    float position[4] = {1.0f, 2.0f, 3.0f, 1.0f};
};

TEST_F(EffectManager, TemplatesAreFoundInTheStaticWorldFirstAndOnlyAsEffects)
{
    LoadUsual();
    EXPECT_EQ(manager->m_type, MANAGERTYPE_EFFECT);
    EXPECT_EQ(game->m_managerList.FindManager(nullptr, MANAGERTYPE_EFFECT, 0), manager);
    const struct {
        const char* name;
        CGameMode_World* world;   // null: none
    } cases[] = {{"FX_Both", staticWorld}, {"fx_both", staticWorld}, {"FX_Shadowed", level},
                 {"FX_Level", level},      {"Holder", nullptr},      {"FX_Nowhere", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFWorldNodeEffect* found = manager->FindWorldNodeEffect(bkStringLwrCRC(c.name, 0));
        if (!c.world) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found, c.world->FindNodeByCrc(bkStringLwrCRC(c.name, 0), nullptr, 1));
    }
    CFWorldNodeEffect* copy = Start("FX_Both");
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->fDuration, 0.5f) << "the static world's template";
    manager->StopEffect(copy);

    // Without worlds nothing is found.
    game->m_pStaticWorld = game->m_pLevelWorld = nullptr;
    EXPECT_EQ(manager->FindWorldNodeEffect(bkStringLwrCRC("FX_Both", 0)), nullptr);
}

TEST_F(EffectManager, CopiesAreNumberedPlacedAndStarted)
{
    LoadUsual();
    auto* source = static_cast<CFWorldNodeEffect*>(Find("FX_Both"));
    CFWorldNodeEffect* first = Start("FX_Both");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->fName, "FX_Both0");
    EXPECT_EQ(first->fNameCRC, bkStringLwrCRC("fx_both0", 0));
    EXPECT_EQ(first->fSector, LevelSector());
    EXPECT_EQ(first->fParent, nullptr) << "at the top of the sector";
    EXPECT_EQ(first->fFirstChild, nullptr);
    EXPECT_EQ(first->fEffectFlags & (FEFFECT_IDLE | FEFFECT_STOPPING | FEFFECT_DELETEWHENFINISHED),
              FEFFECT_DELETEWHENFINISHED);
    EXPECT_TRUE(first->fFlags & FWORLDNODE_ENABLED);
    EXPECT_TRUE(first->fFlags & FWORLDNODE_SHOWN);
    for (CFTransform* transform : {first->fTransform, first->fNextTransform}) {
        EXPECT_EQ(std::vector<float>(transform->fPosition, transform->fPosition + 3),
                  (std::vector<float>{1.0f, 2.0f, 3.0f}));
        EXPECT_EQ(std::vector<float>(transform->fOrientation, transform->fOrientation + 4),
                  std::vector<float>(source->fTransform->fOrientation, source->fTransform->fOrientation + 4))
            << "a null orientation keeps the template's";
    }
    EXPECT_EQ(manager->m_replicaCounter, 1u);

    // Under a parent, turned as asked.
    CFWorldNode* holder = Find("Holder");
    const float quarter[4] = {0.0f, 0.0f, 0.70710678f, 0.70710678f};
    CFWorldNodeEffect* held = Start("FX_Level", holder, quarter);
    ASSERT_NE(held, nullptr);
    EXPECT_STREQ(held->fName, "FX_Level1");
    EXPECT_EQ(held->fParent, holder);
    EXPECT_FLOAT_EQ(held->fTransform->fOrientation[2], 0.70710678f);

    // An unknown or null template gives null and leaves the counter.
    EXPECT_EQ(Start("FX_Nowhere"), nullptr);
    EXPECT_EQ(manager->StartEffect(static_cast<CFWorldNodeEffect*>(nullptr), position, nullptr, nullptr,
                                   LevelSector()),
              nullptr);
    EXPECT_EQ(manager->m_replicaCounter, 2u);

    // The counter runs 0 to 999: the 1,001st copy repeats the first's suffix.
    for (int i = 2; i < 1000; i++)
        manager->StopEffect(Start("FX_Level"));
    EXPECT_EQ(manager->m_replicaCounter, 0u);
    CFWorldNodeEffect* again = Start("FX_Both");
    EXPECT_STREQ(again->fName, "FX_Both0");
}

TEST_F(EffectManager, ALongNameIsCutTo31CharactersWithTheCutNamesCrc)
{
    const char* name = "FX_ABCDEFGHIJKLMNOPQRSTUVWXYZ1";   // 30 characters
    Load({EffectNode(name, TemplateRecord(1.0f))}, {});
    manager->m_replicaCounter = 12;
    CFWorldNodeEffect* copy = Start(name);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->fName, "FX_ABCDEFGHIJKLMNOPQRSTUVWXYZ11");
    EXPECT_EQ(copy->fNameCRC, bkStringLwrCRC("FX_ABCDEFGHIJKLMNOPQRSTUVWXYZ11", 0));
    EXPECT_EQ(manager->m_replicaCounter, 13u);
}

// A timed copy tells its owner 1, then 2, and is gone; stop, teleport and
// reset of its handle do nothing then, and the handle finds nothing.
TEST_F(EffectManager, ATimedCopyReportsItsEndAndGoesAndIsThenLeftAlone)
{
    LoadUsual();
    std::vector<int> reasons;
    CFWorldNodeEffect* copy = Start("FX_Level");
    copy->fCallback = Heard;
    copy->fCallbackData = &reasons;
    const SEffectHandle handle = manager->HandleOf(copy);
    EXPECT_EQ(manager->Resolve(handle), copy);
    EXPECT_TRUE(Step(copy, 2.0f));
    EXPECT_TRUE(reasons.empty());
    EXPECT_FALSE(Step(copy, 1.5f));
    EXPECT_EQ(reasons, (std::vector<int>{1, 2}));
    EXPECT_EQ(Find("FX_Level0"), nullptr);
    EXPECT_EQ(manager->Resolve(handle), nullptr);
    EXPECT_EQ(manager->HandleOf(copy).serial, 0u);
    // The copy's memory is gone: these must not touch it.
    manager->StopEffect(handle);
    manager->TeleportEffect(handle, position, nullptr);
    manager->ResetEffect(handle, 1, 1);

    // A later copy in the same memory is not the old handle's.
    CFWorldNodeEffect* later = Start("FX_Level");
    EXPECT_EQ(manager->Resolve(handle), nullptr);
    EXPECT_EQ(manager->Resolve(manager->HandleOf(later)), later);
}

// A copy stopped and a newer one started: the newer copy takes the old one's
// memory, and the old handle's stop, teleport and reset leave it alone; its
// own handle reaches it.
TEST_F(EffectManager, AStaleHandleLeavesTheNewerCopyInItsMemoryAlone)
{
    LoadUsual();
    CFWorldNodeEffect* old = Start("FX_Level");
    const SEffectHandle stale = manager->HandleOf(old);
    manager->StopEffect(stale);
    EXPECT_EQ(Find("FX_Level0"), nullptr);
    CFWorldNodeEffect* newer = Start("FX_Level");
    ASSERT_EQ(newer, old) << "the heap gives the freed block back to the next copy of the same size";
    EXPECT_EQ(stale.node, newer);
    const float far[4] = {500.0f, 600.0f, 700.0f, 1.0f};
    manager->TeleportEffect(stale, far, nullptr);
    EXPECT_FLOAT_EQ(newer->fTransform->fPosition[0], 1.0f);
    newer->fEffectFlags |= FEFFECT_STOPPING;
    manager->ResetEffect(stale, 0, 0);
    EXPECT_TRUE(newer->fEffectFlags & FEFFECT_STOPPING) << "not restarted";
    manager->StopEffect(stale);
    EXPECT_EQ(Find("FX_Level1"), newer) << "not stopped";
    const SEffectHandle own = manager->HandleOf(newer);
    EXPECT_NE(own.serial, stale.serial);
    manager->TeleportEffect(own, far, nullptr);
    EXPECT_FLOAT_EQ(newer->fTransform->fPosition[0], 500.0f);
    manager->StopEffect(own);
    EXPECT_EQ(Find("FX_Level1"), nullptr);
}

TEST_F(EffectManager, StopDeletesAtOnceWithoutACallback)
{
    LoadUsual();
    std::vector<int> reasons;
    CFWorldNodeEffect* copy = Start("FX_Level");
    copy->fCallback = Heard;
    copy->fCallbackData = &reasons;
    manager->StopEffect(copy);
    EXPECT_TRUE(reasons.empty());
    EXPECT_EQ(Find("FX_Level0"), nullptr);
    manager->StopEffect(static_cast<CFWorldNodeEffect*>(nullptr));
}

// An effect placed in the level, not started by the manager, is moved,
// restarted and stopped all the same.
TEST_F(EffectManager, AnEffectPlacedInTheLevelIsMovedRestartedAndStopped)
{
    LoadUsual();
    auto* placed = dynamic_cast<CFWorldNodeEffect*>(Find("FX_Level"));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(manager->HandleOf(placed).serial, 0u) << "no copy of the manager's";
    const float there[4] = {-5.0f, 6.0f, -7.0f, 1.0f};
    manager->TeleportEffect(placed, there, nullptr);
    for (CFTransform* transform : {placed->fTransform, placed->fNextTransform})
        EXPECT_EQ(std::vector<float>(transform->fPosition, transform->fPosition + 3),
                  (std::vector<float>{-5.0f, 6.0f, -7.0f}));
    placed->fEffectFlags |= FEFFECT_IDLE;
    placed->fFlags &= ~(FWORLDNODE_ENABLED | FWORLDNODE_SHOWN);
    manager->ResetEffect(placed, 0, 0);
    EXPECT_EQ(placed->fEffectFlags & FEFFECT_IDLE, 0u);
    EXPECT_TRUE(placed->fFlags & FWORLDNODE_ENABLED);
    EXPECT_TRUE(placed->fFlags & FWORLDNODE_SHOWN);
    std::vector<int> reasons;
    placed->fCallback = Heard;
    placed->fCallbackData = &reasons;
    manager->StopEffect(placed);
    EXPECT_TRUE(reasons.empty());
    EXPECT_EQ(Find("FX_Level"), nullptr);
}

// A particle system's emitter follows a teleport and a reset zeroes its
// emission timer; an effect of another kind with a particle class has
// neither, and only its transforms move.
TEST_F(EffectManager, TeleportAndResetTouchTheEmitterOfParticleSystemsOnly)
{
    LoadUsual();
    auto* sparks = dynamic_cast<CFWorldNodeParticleSystem*>(Start("FX_Sparks"));
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(std::vector<float>(sparks->fEmitterPosition, sparks->fEmitterPosition + 3),
              (std::vector<float>{1.0f, 2.0f, 3.0f}));
    const float there[4] = {-5.0f, 6.0f, -7.0f, 1.0f};
    manager->TeleportEffect(sparks, there, nullptr);
    EXPECT_EQ(std::vector<float>(sparks->fEmitterPosition, sparks->fEmitterPosition + 3),
              (std::vector<float>{-5.0f, 6.0f, -7.0f}));
    sparks->fEmissionTimer = 0.3f;
    sparks->fEffectFlags |= FEFFECT_STOPPING;
    manager->ResetEffect(sparks, 0, 0);
    EXPECT_FLOAT_EQ(sparks->fEmissionTimer, 0.0f);
    EXPECT_EQ(sparks->fEffectFlags & FEFFECT_STOPPING, 0u);

    CFWorldNodeEffect* dust = Start("FX_Dust");
    ASSERT_NE(dust, nullptr);
    EXPECT_EQ(dynamic_cast<CFWorldNodeParticleSystem*>(dust), nullptr);
    manager->TeleportEffect(dust, there, nullptr);
    EXPECT_FLOAT_EQ(dust->fTransform->fPosition[2], -7.0f);
    manager->ResetEffect(dust, 0, 0);
    EXPECT_EQ(dust->fEffectFlags & FEFFECT_IDLE, 0u);
}

// Effects draw into the level world's buffer: 5 vertices from cursor 0
// leave the cursor at 16; without a level world nothing is locked or drawn.
TEST_F(EffectManager, TheBufferIsTheLevelWorlds)
{
    LoadUsual();
    game->m_pLevelWorld = nullptr;
    int free = -1;
    EXPECT_EQ(manager->LockEffectsBuffer3D(&free), nullptr);
    manager->UnlockAndDrawEffectsBuffer3D(3, BDPRIMTYPE_POINTLIST, 0);
    manager->DrawPrimEffectsBuffer3D(3, BDPRIMTYPE_POINTLIST, 1);

    game->m_pLevelWorld = level;
    CFSharedVertexBuffer& buffer = level->Shared3DVertexBuffer();
    ASSERT_NE(manager->LockEffectsBuffer3D(&free), nullptr);
    EXPECT_EQ(free, buffer.fCapacity);
    manager->DrawPrimEffectsBuffer3D(5, BDPRIMTYPE_POINTLIST, 1);
    EXPECT_EQ(buffer.fUsed, 16);
    manager->UnlockAndDrawEffectsBuffer3D(0, BDPRIMTYPE_POINTLIST, 0);
    EXPECT_EQ(buffer.fUsed, 16);
    _TBPrimVertex* next = manager->LockEffectsBuffer3D(&free);
    EXPECT_EQ(free, buffer.fCapacity - 16);
    manager->UnlockAndDrawEffectsBuffer3D(2, BDPRIMTYPE_POINTLIST, 0);
    EXPECT_EQ(manager->LockEffectsBuffer3D(nullptr), next + 32 - 16);
    manager->UnlockAndDrawEffectsBuffer3D(0, BDPRIMTYPE_POINTLIST, 0);
}

TEST_F(EffectManager, FogCallsDoNothingAndTheScriptedFogIsTheManagers)
{
    EXPECT_EQ(CEffectManager::ScriptedFog(), 0);
    manager->m_scriptedFog = 1;
    EXPECT_EQ(CEffectManager::ScriptedFog(), 1);
    manager->MotionBlur_Default();
    manager->MotionBlur_SetValue(3);
    manager->SetFogParams(true, 1.0f, 2.0f, 3.0f, 4, 5, 6, 7.0f);
    game->m_pEffectManager = nullptr;
    EXPECT_EQ(CEffectManager::ScriptedFog(), 0) << "without a manager";
    game->m_pEffectManager = manager;
}

// The saveable effect base keeps nothing: no record.
TEST_F(EffectManager, TheSaveableBaseSavesNothing)
{
    CEffect effect;
    char buffer[16] = {};
    char* cursor = buffer;
    EXPECT_EQ(effect.SaveNode(&cursor), 0);
    effect.LoadNode(&cursor);
    effect.NodeLoaded();
    EXPECT_EQ(cursor, buffer);
    EXPECT_EQ(effect.fType, FWORLDNODETYPE_EFFECT);
}

}   // namespace
