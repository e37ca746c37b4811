// The demo disc's wall level ("tests\\walllevel"): its floor and walls are
// one collision mesh built from glTF, each wall's surface word from the
// scene, and in front of them the traversal props (bars, a fireman's pole,
// spikes, bounce pads and a wall spline). The hero stands in it with a
// sphere body in the level's simulation, facing the walls (-z), his states
// ready and breathing.
#pragma once
#include <gtest/gtest.h>

#include "Characters/CPropGulpo.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Game/Characters/CharacterSphereBody.h"
#include "Game/DemoLevelEnv.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"
#include "Framework/Modes/CMode_Game.h"
#include "Game/Characters/HeroReady.h"
#include "GameSchema/fEntityClasses.h"
#include "feCore/CFSystem.h"

struct WallLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        level = LoadLevel("walllevel", "tests");
        ASSERT_NE(level, nullptr) << log;
        game->m_pCurrentWorld = level;
        room = Get<CFWorldNodeRoom>(level, "Walls");
        physics = Get<CFWorldNodeSimulation>(level, "Physics");
        ASSERT_NE(room, nullptr);
        ASSERT_NE(physics, nullptr);
        ASSERT_TRUE(physics->fHasSimulation());
        game->m_gameFlags |= GAMEFLAG_INGAMEMENUS;
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        gulpo = new ("File", 0, BALLOC_GAME) CPropGulpo;
        gulpo->fEntityClass = new ("File", 0, BALLOC_GAME) CECGulpo;   // the hero: spikes hurt him
        gulpo->fEntityClass->InitEntityClass();
        gulpo->InitNode();
        gulpo->GetSafeTransform();
        room->fSector->AttachChildNode(gulpo, room);
        sphereBody.Give(gulpo, &physics->fSimulation);
        body = sphereBody.body;
        ReadyHero(gulpo, body);
        manager = new ("File", 0, BALLOC_GAME) CCharacterManager;   // the current character takes requests
        manager->AddToList(gulpo);
        manager->SetCurrentCharacter(gulpo);
        gulpo->m_pStateManager->RequestStateChange(gulpo->m_pBreatheState, false, false, nullptr, true);
    }
    void TearDown() override
    {
        if (gulpo) {
            sphereBody.TakeBack(gulpo);   // the body is the test's
            manager->RemoveFromList(gulpo);
            delete manager;
            gulpo->Detach();
            delete gulpo;
        }
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    // The hero at the point, facing the walls, with the floor found that far below.
    void At(float x, float y, float z, float floorBelow)
    {
        gulpo->fTransform->SetPosition(x, y, z);
        const float facing[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        gulpo->fTransform->SetOrientation(facing);
        const float at[4] = {x, y, z, 1.0f};
        bcBodySetPosition(body, at, BBODYPOSREF_ROTATION, 1, 1);
        gulpo->m_rayHitFound = 1;
        gulpo->CPropCharacter::m_rayHitPoint[1] = y - floorBelow;
    }

    CGameMode_World* level = nullptr;
    CFWorldNodeRoom* room = nullptr;
    CFWorldNodeSimulation* physics = nullptr;
    CPropGulpo* gulpo = nullptr;
    CCharacterManager* manager = nullptr;
    CharacterSphereBody sphereBody;
    _TBBody* body = nullptr;
};
