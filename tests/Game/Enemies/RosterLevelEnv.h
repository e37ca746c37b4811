// The demo disc's roster levels loaded as the game loads a level over the
// static world "S1", with the game's effect manager (the enemies start
// their effects through it), the hero and his pads, the level's camera and
// its enemy manager's pools.
#pragma once
#include <cmath>
#include <cstring>
#include <vector>

#include "Characters/CPropGulpo.h"
#include "Effects/CEffectManager.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CSpawnerBase.h"
#include "Game/DemoLevelEnv.h"
#include "Props/CWorldNodeSpline.h"
#include "bKernel/bString.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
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
    // The named spawner (one that starts disabled) enabled and one frame played: its enemy, or null.
    template <class Enemy = CAIBase>
    Enemy* CaseEnemy(const char* spawnerName)
    {
        auto* node = Get<CFWorldNode>(level, spawnerName);
        auto* spawner = dynamic_cast<CSpawnerBase*>(node);
        EXPECT_NE(spawner, nullptr) << spawnerName;
        if (!spawner)
            return nullptr;
        node->EnableNode(1);
        Frames(1);
        return spawner->m_enemies ? dynamic_cast<Enemy*>(spawner->m_enemies[0]) : nullptr;
    }
    static float Flat(const float* a, const float* b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }
    // The pixel at which the roster roads' camera sees a point: it stands at (0, 2600, -3600) looking at the
    // origin (35.8 degrees down), its view's forward (0, -0.5855, 0.8107) and up (0, 0.8107, 0.5855); its
    // 60 degrees across the 4:3 view are 443 pixels for a tangent of 1 across and 517 up and down from the
    // middle (256, 224).
    static void RoadPixel(const float* at, int* x, int* y)
    {
        const float v[3] = {at[0], at[1] - 2600.0f, at[2] + 3600.0f};
        const float depth = -0.5855f * v[1] + 0.8107f * v[2];
        *x = int(std::lround(256.0f + 443.0f * v[0] / depth));
        *y = int(std::lround(224.0f - 517.0f * (0.8107f * v[1] + 0.5855f * v[2]) / depth));
    }
    // The enemy's own animation set, or null.
    static CFAnimationResource* Clips(const CAIBase* enemy)
    {
        auto* actor = dynamic_cast<CFBaseAnimActorResource*>(enemy->fActorResource);
        return actor ? actor->GetAnimationResource() : nullptr;
    }
    // The set's node of the name, or null.
    static const _TBActorNode* SetNode(const CFAnimationResource* set, const char* name)
    {
        for (int i = 0; i < set->fSet->nodeCount; i++)
            if (set->fSet->nodeTable[i]->crc == bkStringCRC(name, 0))
                return set->fSet->nodeTable[i];
        return nullptr;
    }
    // The frames into the clip at which the node fires the event with the data word "1"; -1 for one
    // with another word or off the clip's whole frames.
    static std::vector<int> EventFrames(const _TBActorNode* node, const _TBActorAnimSegment* clip, const char* name)
    {
        std::vector<int> frames;
        for (int i = 0; i < node->eventCount; i++) {
            const _TBActorAnimEvent& event = node->events[i];
            const int at = event.frame * 1024;   // segments count in 1/1024 frames
            if (std::strcmp(event.name, name) != 0 || at < clip->firstFrame || at > clip->lastFrame)
                continue;
            const bool word = std::strcmp(reinterpret_cast<const char*>(event.data), "1") == 0;
            const bool whole = (at - clip->firstFrame) % 1024 == 0;
            frames.push_back(word && whole ? (at - clip->firstFrame) / 1024 : -1);
        }
        return frames;
    }

    CGameMode_World* level = nullptr;
    CPropGulpo* hero = nullptr;
    CFWorldNodeCamera* camera = nullptr;
    CEnemyManager* manager = nullptr;
};
