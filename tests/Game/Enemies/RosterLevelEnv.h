// The demo disc's roster levels loaded as the game loads a level over the
// static world "S1", with the game's effect manager (the enemies start
// their effects through it), the hero and his pads, the level's camera and
// its enemy manager's pools.
#pragma once
#include <cmath>

#include "Characters/CPropGulpo.h"
#include "Effects/CEffectManager.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CEnemyManager.h"
#include "Game/DemoLevelEnv.h"
#include "Props/CWorldNodeSpline.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/frRegistries.h"

inline CFWorldNode* RosterMakeSpline() { return new ("File", 0, BALLOC_GAME) CWorldNodeSpline; }

struct RosterLevelEnv : DemoLevelEnv {
    // The level of the name under levels\demo, its room made current and its camera the one named.
    void LoadRoster(const char* name, const char* room, const char* cameraName)
    {
        frRegisterNodeFactory("CWorldNodeSpline", RosterMakeSpline);
        game->m_pEffectManager = new ("File", 0, BALLOC_GAME) CEffectManager;
        level = LoadHeroLevel(name, "levels\\demo", room, cameraName, &hero, &camera);
        ASSERT_NE(level, nullptr) << log;
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(camera, nullptr);
        game->m_controllers.Enable(true);
        manager = level->m_pEnemyManager;
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        game->m_controllers.Enable(false);
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    // Frames as the game runs them: the pads read, then the level's frame.
    void Frames(int frames) { PadFramesThrough(camera->fCamera, frames); }
    // The pool's enemy of the type, or null.
    template <class Enemy = CAIBase>
    Enemy* Pooled(EEnemyType type, int index = 0) const
    {
        const CEnemyManager::SPool& pool = manager->m_pools[type];
        return index < pool.size ? dynamic_cast<Enemy*>(pool.enemies[index]) : nullptr;
    }
    static float Flat(const float* a, const float* b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

    CGameMode_World* level = nullptr;
    CPropGulpo* hero = nullptr;
    CFWorldNodeCamera* camera = nullptr;
    CEnemyManager* manager = nullptr;
};
