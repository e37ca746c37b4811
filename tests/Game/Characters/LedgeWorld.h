// The ledge fixture: the hall-and-yard world with its door 1000 square and a
// test character in HallRoom that hangs 59 below a level ledge and 81 below
// an uneven one, as the hero does.
#pragma once
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Util/Homers.h"
#include "Game/Characters/TestPlayableCharacter.h"
#include "Game/Framework/Worlds/HallAndYardWorld.h"
#include "bCollision/bCollisionSpace.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeRoom.h"

struct LedgeWorld : HallAndYardWorld {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HallAndYardWorld::SetUp());
        InitPowLookUpTables();
        // The door is 1000 wide and high, so that the ledge rays cross it.
        auto* door = Get<CFWorldNodePortal>("Door");
        ASSERT_NE(door, nullptr);
        for (int i = 0; i < 2; i++) {
            door->fArea[1][i] = -500.0f;
            door->fArea[1][i + 2] = 500.0f;
        }
        manager = new ("File", 0, BALLOC_GAME) CCharacterManager;
        hero = new ("File", 0, BALLOC_GAME) CTestPlayableCharacter;
        hero->InitNode();
        hero->GetSafeTransform();
        hero->MakeStates();
        Sector("Hall")->AttachChildNode(hero, hallRoom);
        manager->AddToList(hero);
        manager->SetCurrentCharacter(hero);
        controllers = new ("File", 0, BALLOC_GAME) CControllers;
        hero->m_pController = controllers;
        hero->m_ledgeHangDrop = hero->m_levelLedgeHangDrop = 59.0f;
        hero->m_unevenLedgeHangDrop = 81.0f;
        At(0.0f, 0.0f, 300.0f);
    }
    void TearDown() override
    {
        hero->fKind = FSIMOBJKIND_UNSET;   // the body is the fixture's
        hero->fBody = nullptr;
        hero->fMainBody = nullptr;
        hero->Detach();
        delete controllers;
        delete manager;
        delete hero;
        HallAndYardWorld::TearDown();
    }
    // A wall facing +z (towards the character) whose front is at z, from y0 up to the top, x from x0 to x1.
    _TBBody* Wall(int sector, float z, float y0, float top, float x0 = -200.0f, float x1 = 200.0f)
    {
        return Box(sector, (x0 + x1) * 0.5f, (y0 + top) * 0.5f, z - 50.0f, (x1 - x0) * 0.5f, (top - y0) * 0.5f, 50.0f);
    }
    // The character's body: a sphere of radius 40 at its position in the Hall's simulation.
    _TBBody* GiveHeroBody()
    {
        spheres.push_back({{0, 0, 0, 1}, 40.0f});
        _TBCollisionGeometry* geometry =
            bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &spheres.back(), 0.0f, nullptr, 0);
        geometries.push_back(geometry);
        _TBBody* body = bcBodyCreate(nullptr, geometry, nullptr, hero->fTransform->fPosition, nullptr, 0, 0, nullptr);
        bodies.push_back(body);
        bcSimulationAddBody(simulations[HALL], body, nullptr, nullptr);
        hero->fKind = FSIMOBJKIND_BODY;
        hero->fBody = body;
        hero->fMainBody = reinterpret_cast<_TBBody**>(&hero->fBody);
        return body;
    }
    // Every box taken out of its simulation again.
    void ClearBoxes()
    {
        for (_TBBody* body : bodies)
            if (body->simulation)
                bcSimulationRemoveBody(body->simulation, body);
    }
    void At(float x, float y, float z)
    {
        hero->fTransform->SetPosition(x, y, z);
        hero->m_lastLedgeCheckPosition[0] = x;
        hero->m_lastLedgeCheckPosition[1] = y;
        hero->m_lastLedgeCheckPosition[2] = z;
    }
    // The ledge test looking along -z, into the Yard.
    int LedgeAhead(int allowOneSided = 0, int ignoreGround = 0)
    {
        float toward[4] = {0.0f, 0.0f, -1.0f, 1.0f};
        return hero->CheckToSeeIfPlayerCanLedgeGrab(0, &toward, allowOneSided, ignoreGround);
    }

    CCharacterManager* manager = nullptr;
    CTestPlayableCharacter* hero = nullptr;
    CControllers* controllers = nullptr;
};
