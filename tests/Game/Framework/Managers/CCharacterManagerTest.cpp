// The character manager: its list, the current and main characters, and
// switching between them.
#include <gtest/gtest.h>

#include "Characters/CPropCharacterPlaceholder.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Game/Framework/GameTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "frRuntime/frRuntime.h"

namespace {

struct Characters : GameModeTest {
    CCharacterManager* manager = nullptr;
    // Made once the kernel has started.
    CPropPlayableCharacter *hero = nullptr, *ghost = nullptr, *rival = nullptr;

    void SetUp() override
    {
        GameModeTest::SetUp();
        frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
        hero = new ("File", 0, BALLOC_GAME) CPropPlayableCharacter;
        ghost = new ("File", 0, BALLOC_GAME) CPropPlayableCharacter;
        rival = new ("File", 0, BALLOC_GAME) CPropPlayableCharacter;
        manager = new ("File", 0, BALLOC_GAME) CCharacterManager;
        hero->fEntityClass = frGetEntityClass(bkStringLwrCRC("gulpo", 0), 1);
        ghost->fEntityClass = frGetEntityClass(bkStringLwrCRC("ghost", 0), 1);
        for (CPropPlayableCharacter* character : {hero, ghost, rival})
            manager->AddToList(character);
    }
    void TearDown() override
    {
        delete manager;
        EXPECT_EQ(CCharacterManager::m_pCharacterManager, nullptr);
        for (CPropPlayableCharacter* character : {hero, ghost, rival}) {
            if (character->fEntityClass)
                character->fEntityClass->Release();
            character->fEntityClass = nullptr;
        }
        delete hero;
        delete ghost;
        delete rival;
        frShutdownRuntime();
        GameModeTest::TearDown();
    }
};

TEST_F(Characters, TheManagerIsTypeNineAndTheLatestOne)
{
    EXPECT_EQ(manager->m_type, MANAGERTYPE_CHARACTER);
    EXPECT_EQ(CCharacterManager::m_pCharacterManager, manager);
    EXPECT_EQ(manager->m_list.m_count, 3);
    EXPECT_EQ(static_cast<CCharacterList*>(manager->m_list.m_pNext)->m_pCharacter, hero);
    EXPECT_EQ(manager->SaveNode(nullptr), 0) << "it saves nothing";
}

TEST_F(Characters, SwitchingDeactivatesTheOldAndActivatesTheNew)
{
    manager->SetCurrentCharacter(rival);
    EXPECT_EQ(manager->m_pCurrentCharacter, rival);
    EXPECT_EQ(rival->m_inactive, 0);
    EXPECT_EQ(rival->m_activations, 1);
    manager->m_pMainCharacter = hero;
    manager->SetCurrentCharacter();
    EXPECT_EQ(manager->m_pCurrentCharacter, hero);
    EXPECT_EQ(rival->m_inactive, 1);
    EXPECT_EQ(rival->m_deactivations, 1);
    // The current one again: deactivated and activated again.
    manager->SetCurrentCharacter(hero);
    EXPECT_EQ(hero->m_deactivations, 1);
    EXPECT_EQ(hero->m_activations, 2);
    EXPECT_EQ(CCharacterManager::CurrentCharacter(), hero);
}

TEST_F(Characters, AGhostAlreadyShownIsReactivatedInPlace)
{
    manager->SetCurrentCharacter(hero);
    ghost->fFlags |= FWORLDNODE_SHOWN;
    manager->SetCurrentCharacter(ghost);
    EXPECT_EQ(manager->m_pCurrentCharacter, hero) << "the hero stays current, deactivated";
    EXPECT_EQ(hero->m_deactivations, 1);
    EXPECT_EQ(ghost->m_activations, 1);
    ghost->fFlags &= ~FWORLDNODE_SHOWN;
    manager->SetCurrentCharacter(ghost);
    EXPECT_EQ(manager->m_pCurrentCharacter, ghost);
}

TEST_F(Characters, NullOrAMissingMainCharacterChangesNothing)
{
    manager->SetCurrentCharacter(rival);
    manager->SetCurrentCharacter(nullptr);
    manager->SetCurrentCharacter();
    EXPECT_EQ(manager->m_pCurrentCharacter, rival);
    EXPECT_EQ(rival->m_deactivations, 0);
}

TEST_F(Characters, RemovingForgetsTheCharacterAsCurrentOrMain)
{
    manager->m_pMainCharacter = hero;
    manager->SetCurrentCharacter(hero);
    manager->RemoveFromList(hero);
    EXPECT_EQ(manager->m_pCurrentCharacter, nullptr);
    EXPECT_EQ(manager->m_pMainCharacter, nullptr);
    EXPECT_EQ(manager->m_list.m_count, 2);
    manager->RemoveFromList(hero);   // not listed: nothing
    EXPECT_EQ(manager->m_list.m_count, 2);
    manager->SetCurrentCharacter(rival);
    manager->Update();
    EXPECT_EQ(rival->m_stateMachineHeld, 0) << "no hint camera";
}

}   // namespace
