// Pick-ups made in code for the collectible and manager tests: each of a
// class of the pick-up kind (a Collectible unless another is asked for),
// (which the pick-up owns), with a box body when asked, counted and filed as a level's fix-up passes
// would; a recording sound context on the level world; a current character
// of the class asked for.
#pragma once
#include <vector>

#include "Characters/CPropGulpo.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Game/Audio/RecordingSoundContext.h"
#include "Game/Framework/Props/PropTestEnv.h"
#include "Props/CCollectiblesManager.h"

struct PickUpTest : PropTest {
    void SetUp() override
    {
        PropTest::SetUp();
        game->m_pCurrentWorld = level;
        sounds = new ("File", 0, BALLOC_GAME) CRecordingContext;
        level->SetSoundContext(sounds);
        manager = game->m_pCollectiblesManager;
        characters = new ("File", 0, BALLOC_GAME) CCharacterManager;
    }
    void TearDown() override
    {
        manager->CleanUp();
        for (CCollectible* c : pickUps)
            delete c;
        delete hero;
        delete characters;
        level->SetSoundContext(nullptr);
        delete sounds;
        game->m_pCurrentWorld = nullptr;
        PropTest::TearDown();
    }
    // A pick-up of the type and class (its type default overridden), with a body when asked.
    template <class Class = CECCollectible>
    CCollectible* PickUp(int type, bool body = false, int respawns = 0)
    {
        auto* entityClass = NewClass<Class>();
        entityClass->fCollectibleType = uint32_t(type);
        entityClass->fActiveAtStart = 1;
        entityClass->fRespawns = uint8_t(respawns);
        entityClass->fRespawnDelay = 3.0f;
        CCollectible* c = MakeProp<CCollectible>(entityClass, body);
        c->m_type = type;
        pickUps.push_back(c);
        return c;
    }
    // The pick-ups counted (first pass), then filed (last pass).
    void Register(const std::vector<CCollectible*>& list)
    {
        for (CCollectible* c : list)
            manager->AddCollectible(0, c);
        for (CCollectible* c : list)
            manager->AddCollectible(1, c);
    }
    // A hero node of the class id (which it owns) as the current character.
    void CurrentCharacterOfClass(EFEntityClassId id)
    {
        if (!hero) {
            hero = new ("File", 0, BALLOC_GAME) CPropGulpo;
            hero->fEntityClass = new ("File", 0, BALLOC_GAME) CFEntityClass;
        }
        hero->fEntityClass->fId = id;
        characters->m_pCurrentCharacter = hero;
    }

    CCollectiblesManager* manager = nullptr;
    CCharacterManager* characters = nullptr;
    CRecordingContext* sounds = nullptr;
    CPropGulpo* hero = nullptr;
    std::vector<CCollectible*> pickUps;
};
