// The character manager: its list, the current and main characters, and
// switching between them.
#include <gtest/gtest.h>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Game/Characters/TestPlayableCharacter.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Game/Framework/GameTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "frRuntime/frRuntime.h"

namespace {

// Hero and ghost get entity classes, by which the tests tell their behaviour apart; rival starts
// without one, so the manager also meets a character whose class is null.
struct Characters : GameModeTest {
    CCharacterManager* manager = nullptr;
    // Made once the kernel has started.
    CTestPlayableCharacter *hero = nullptr, *ghost = nullptr, *rival = nullptr;

    void SetUp() override
    {
        GameModeTest::SetUp();
        // The runtime must be up before the entity classes are looked up below, and it is shut
        // down only after they have been released.
        frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
        hero = new ("File", 0, BALLOC_GAME) CTestPlayableCharacter;
        ghost = new ("File", 0, BALLOC_GAME) CTestPlayableCharacter;
        rival = new ("File", 0, BALLOC_GAME) CTestPlayableCharacter;
        manager = new ("File", 0, BALLOC_GAME) CCharacterManager;
        hero->fEntityClass = frGetEntityClass(bkStringLwrCRC("gulpo", 0), 1);
        ghost->fEntityClass = frGetEntityClass(bkStringLwrCRC("ghost", 0), 1);
        for (CTestPlayableCharacter* character : {hero, ghost, rival})
            manager->AddToList(character);
    }
    // The order matters: the manager goes first, while the characters in its list still exist;
    // then the classes are released and their pointers cleared before the characters are deleted;
    // the runtime is shut down once nothing uses it.
    void TearDown() override
    {
        delete manager;
        EXPECT_EQ(CCharacterManager::m_pCharacterManager, nullptr);
        for (CTestPlayableCharacter* character : {hero, ghost, rival}) {
            // Rival has a class only in the test that gives it "mazegulpo", hence the check.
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
    // m_list is the head and holds no character itself; the first entry is its m_pNext. Hero was
    // added first, so new characters go to the end.
    EXPECT_EQ(static_cast<CCharacterList*>(manager->m_list.m_pNext)->m_pCharacter, hero);
    EXPECT_EQ(manager->SaveNode(nullptr), 0) << "it saves nothing";
}

TEST_F(Characters, SwitchingDeactivatesTheOldAndActivatesTheNew)
{
    // No one is current yet, so this call only activates. Rival's single deactivation comes from
    // the next switch.
    manager->SetCurrentCharacter(rival);
    EXPECT_EQ(manager->m_pCurrentCharacter, rival);
    EXPECT_EQ(rival->m_inactive, 0);
    EXPECT_EQ(rival->m_activations, 1);
    manager->m_pMainCharacter = hero;
    // Without an argument the main character is taken, here hero.
    manager->SetCurrentCharacter();
    EXPECT_EQ(manager->m_pCurrentCharacter, hero);
    EXPECT_EQ(rival->m_inactive, 1);
    EXPECT_EQ(rival->m_deactivations, 1);
    // The current one again: deactivated and activated again.
    manager->SetCurrentCharacter(hero);
    // Hero was activated by the call without an argument. Choosing it again adds one deactivation
    // and a second activation, so the manager doesn't skip a switch to the same character.
    EXPECT_EQ(hero->m_deactivations, 1);
    EXPECT_EQ(hero->m_activations, 2);
    EXPECT_EQ(CCharacterManager::CurrentCharacter(), hero);
}

TEST_F(Characters, AGhostAlreadyShownIsReactivatedInPlace)
{
    manager->SetCurrentCharacter(hero);
    // The shown flag selects the special path: hero is deactivated but stays current, while the
    // ghost is activated. Once the flag is cleared, the same call makes the ghost current.
    ghost->fFlags |= FWORLDNODE_SHOWN;
    manager->SetCurrentCharacter(ghost);
    EXPECT_EQ(manager->m_pCurrentCharacter, hero) << "the hero stays current, deactivated";
    EXPECT_EQ(hero->m_deactivations, 1);
    EXPECT_EQ(ghost->m_activations, 1);
    ghost->fFlags &= ~FWORLDNODE_SHOWN;
    manager->SetCurrentCharacter(ghost);
    EXPECT_EQ(manager->m_pCurrentCharacter, ghost);
    // Called again while itself current and shown: re-activated (it vanishes), not deactivated, which would hide
    // it before its hand-over; meanwhile no one is current.
    ghost->fFlags |= FWORLDNODE_SHOWN;
    manager->SetCurrentCharacter(ghost);
    // One activation from each of the three calls on the ghost: shown beside hero, chosen while
    // hidden, and chosen while current and shown.
    EXPECT_EQ(ghost->m_activations, 3);
    EXPECT_EQ(ghost->m_deactivations, 0);
    EXPECT_EQ(manager->m_pCurrentCharacter, nullptr);
}

TEST_F(Characters, NullOrAMissingMainCharacterChangesNothing)
{
    manager->SetCurrentCharacter(rival);
    manager->SetCurrentCharacter(nullptr);
    // No main character has been set in this test, so the call without an argument has nobody to
    // take and must leave rival current and active.
    manager->SetCurrentCharacter();
    EXPECT_EQ(manager->m_pCurrentCharacter, rival);
    EXPECT_EQ(rival->m_deactivations, 0);
}

// Hero holds both roles before the removal, so one call must clear both pointers; otherwise either
// could outlive the character it points to.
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

// The level's hint camera beside the characters, each with its look-at target.
struct CharactersAndCamera : Characters {
    // The base fixture has to run first, since it makes the characters that receive the look-at
    // targets.
    void SetUp() override
    {
        Characters::SetUp();
        hero->m_pLookAtInfo = &heroLook;
        ghost->m_pLookAtInfo = &ghostLook;
        rival->m_pLookAtInfo = &rivalLook;
        camera = new ("File", 0, BALLOC_GAME) FP_CHintCamera(&context, &heroLook, &collision);
        CGameMode_World::s_pHintCam = camera;
        camera->m_distanceModifier = 0.5f;   // a reset puts it back to 1
    }
    // The static pointer is cleared before the camera is released. The look-at pointers are
    // cleared before the base TearDown deletes the characters, because their targets are members
    // of this fixture.
    void TearDown() override
    {
        CGameMode_World::s_pHintCam = nullptr;
        camera->Release();
        hero->m_pLookAtInfo = ghost->m_pLookAtInfo = rival->m_pLookAtInfo = nullptr;   // the fixture's own
        Characters::TearDown();
    }

    // Members are constructed in the order of declaration, so the transforms come before the
    // look-at infos that take their addresses.
    CFMovingTransform heroAt{0}, ghostAt{0}, rivalAt{0};
    FP_CCameraLookAtInfo heroLook{&heroAt}, ghostLook{&ghostAt}, rivalLook{&rivalAt};
    FP_CCameraManager context;
    FP_CCollisionSystem collision;
    FP_CHintCamera* camera = nullptr;
};

// The three switches go through the cases in turn: an ordinary character, a ghost with a clear
// view, and a maze character.
TEST_F(CharactersAndCamera, TheCameraFollowsTheNewCharacterAndResetsUnlessAGhostsViewIsClear)
{
    manager->SetCurrentCharacter(rival);
    EXPECT_EQ(camera->m_pLookAt, &rivalLook);
    EXPECT_EQ(camera->m_freezeDuration, 0.0f) << "no blend";
    EXPECT_EQ(camera->m_distanceModifier, 1.0f) << "reset";

    // The first switch put the modifier back to 1, so it is set to 0.5 again; otherwise a missing
    // reset couldn't be told from a reset.
    camera->m_distanceModifier = 0.5f;
    manager->SetCurrentCharacter(ghost);   // nothing blocks its view
    EXPECT_EQ(camera->m_pLookAt, &ghostLook);
    EXPECT_EQ(camera->m_freezeDuration, 1.0f) << "a blend of a second";
    EXPECT_EQ(camera->m_distanceModifier, 0.5f) << "no reset";

    // Rival had no class until now. TearDown releases this one, as it does those from SetUp.
    rival->fEntityClass = frGetEntityClass(bkStringLwrCRC("mazegulpo", 0), 1);
    ASSERT_NE(rival->fEntityClass, nullptr);
    manager->SetCurrentCharacter(rival);
    EXPECT_EQ(camera->m_pLookAt, &ghostLook) << "a maze character has its own camera";
}

TEST_F(CharactersAndCamera, TheHintCameraHoldsTheControlsInFirstPerson)
{
    manager->SetCurrentCharacter(hero);
    // The engine's current camera is global, so it is kept here and put back before the test ends.
    CFCamera* kept = fCurrentCamera;
    fCurrentCamera = camera;
    // The hold needs two conditions. Here the hint camera is current but not in first person; the
    // second Update meets both, and the third has first person without the camera being current,
    // which must lift the hold.
    manager->Update();
    EXPECT_EQ(hero->m_stateMachineHeld, 0);
    camera->m_flags |= HINTCAMFLAG_FIRSTPERSON;
    manager->Update();
    EXPECT_EQ(hero->m_stateMachineHeld, 1);
    fCurrentCamera = kept;
    manager->Update();
    EXPECT_EQ(hero->m_stateMachineHeld, 0) << "not the engine's camera";
}

}   // namespace
