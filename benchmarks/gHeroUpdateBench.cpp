// The hero's own frame while he rolls on a floor: his Update and PostUpdate
// (pill clock, wall probes, tilt, shadow change running, the rolling state,
// face and look), against BM_HeroBaseUpdateRolling, the playable
// character's Update alone on the same hero in the same roll. The roll is
// kept going (its time left put back each frame). Each counts frames.
#include <benchmark/benchmark.h>

#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStates.h"
#include "Characters/PlayerStates.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Player/CControllers.h"
#include "Framework/States/CStateManager.h"
#include "Framework/Util/Homers.h"
#include "GameSchema/fEntityClasses.h"
#include "feCore/CFTransform.h"
#include "gBenchLevel.h"

namespace {

constexpr float kHeroRollLeft = 24.0f;

struct RollingHero : BenchLevel {
    CCharacterManager* manager = nullptr;
    CControllers* controllers = nullptr;
    CPropGulpo* hero = nullptr;
    CGulpoStateRevRoll* roll = nullptr;

    RollingHero()
    {
        InitPowLookUpTables();
        game->m_gameFlags |= GAMEFLAG_INGAMEMENUS;
        Body(BBODYTYPE_BOX, 0, -60, 0, 2000, 10, 2000);   // the floor
        manager = new ("File", 0, BALLOC_GAME) CCharacterManager;
        controllers = new ("File", 0, BALLOC_GAME) CControllers;
        hero = new ("File", 0, BALLOC_GAME) CPropGulpo;
        hero->InitNode();
        hero->GetSafeTransform()->SetPosition(0.0f, -10.0f, 0.0f);
        hero->fEntityClass = new ("File", 0, BALLOC_GAME) CFEntityClass;
        hero->fEntityClass->fId = FENTITYCLASSID_GULPO;
        sector->AttachSiblingNode(hero, nullptr);
        hero->fKind = FSIMOBJKIND_BODY;
        hero->fBody = Body(BBODYTYPE_SPHERE, 0.0f, -10.0f, 0.0f, 40, 40, 40);
        hero->fMainBody = reinterpret_cast<_TBBody**>(&hero->fBody);
        hero->CreateStates();
        hero->CreateGenericStates();
        hero->InitPhysicsPropertiesForStates();
        hero->m_pStateManager = new ("File", 0, BALLOC_GAME) CStateManager(hero, "Hero", 4);
        hero->m_pController = controllers;
        manager->AddToList(hero);
        manager->SetCurrentCharacter(hero);
        hero->m_standingTime = 10.0f;
        roll = static_cast<CGulpoStateRevRoll*>(hero->m_pStateRevRoll);
        static const int32_t skipTheCharge = 1;
        hero->RequestState(roll, const_cast<int32_t*>(&skipTheCharge));
        hero->StartShadowTransition(90, 40, 20, 80.0f, int(hero->m_shadowBlend));
    }
    ~RollingHero()
    {
        manager->RemoveFromList(hero);
        DeleteNode(hero);   // its class goes with it
        delete controllers;
        delete manager;
    }
    RollingHero(const RollingHero&) = delete;
    RollingHero& operator=(const RollingHero&) = delete;
};

void BM_HeroUpdateRolling(benchmark::State& state)
{
    RollingHero level;
    int64_t rolling = 0;
    for (auto _ : state) {
        level.roll->m_timer = kHeroRollLeft;
        level.hero->Update();
        level.hero->PostUpdate();
        rolling += level.hero->IsRevRolling();
    }
    // The share of frames still rolling.
    state.counters["rolling"] = double(rolling) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeroUpdateRolling)->Unit(benchmark::kMicrosecond);

void BM_HeroBaseUpdateRolling(benchmark::State& state)
{
    RollingHero level;
    int64_t rolling = 0;
    for (auto _ : state) {
        level.roll->m_timer = kHeroRollLeft;
        level.hero->CPropPlayableCharacter::Update();
        rolling += level.hero->IsRevRolling();
    }
    state.counters["rolling"] = double(rolling) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeroBaseUpdateRolling)->Unit(benchmark::kMicrosecond);

}   // namespace
