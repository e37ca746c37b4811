// The demo disc's enemies world, in both script forms: every node stands
// with its class and the values its record sets, the prompt box holds its
// condition and, once a character is current, its text from the sector's
// string table, and nothing is left behind when the world goes.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "Cameras/CWorldNodeCamera.h"
#include "Dialogue/CCutsceneLocator.h"
#include "Dialogue/CPropNPC.h"
#include "Enemies/CPropEndGameBoss.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Nodes/CMekkoTargetManager.h"
#include "Framework/Nodes/CMoxaPuzzle.h"
#include "Framework/Nodes/CTriggerBoxes.h"
#include "Game/Characters/TestPlayableCharacter.h"
#include "Game/DemoClassWorldEnv.h"
#include "MiniGames/CPropRaceFiend.h"
#include "MiniGames/CPropRaceGhost.h"
#include "MiniGames/CRaceManager.h"
#include "bKernel/bKernel.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "feCore/CFResource.h"
#include "feCore/CFPackageHandler.h"
#include "frRuntime/CFWorldNodeCondition.h"
#include "frRuntime/CFWorldSector.h"

namespace {

using EnemiesWorld = DemoClassWorld;

TEST_P(EnemiesWorld, EveryNodeStandsWithItsClassAndItsSetValuesAndThePromptFindsItsText)
{
    const EBLanguageID language = bLanguage;
    bkSetLanguage(BLANGUAGE_US);   // the table is "prompts.us"
    CTestWorld* world = Load();
    ASSERT_EQ(world->m_loaded, 1) << log;

    // Node names are the display names without their blanks and underscores.
    int found = 0;
    for (const WsClassSchema& c : wsGameSchema.classes) {
        std::string name;
        for (char ch : c.display)
            if (ch != ' ' && ch != '_')
                name += ch;
        CFWorldNode* node = world->FindNode(name.c_str(), nullptr, 1);
        if (!node)
            continue;
        found++;
        ASSERT_NE(node->fEntityClass, nullptr) << name;
        EXPECT_EQ(node->fEntityClass->fKey, bkStringLwrCRC(c.display.c_str(), 0)) << name;
    }
    EXPECT_EQ(found, 63);
    const struct {
        const char* name;
        int id;
    } nodes[] = {
        {"MechVidoviScrutterSpawner", 119}, {"GunTurret", 316}, {"MasterMightyVidovi", 172}, {"npc", 241},
        {"RaceFiend", 48}, {"endgameboss", 202}, {"SingleSpawner", 267}, {"Scrutterenemy", 52},
        {"WallBug", 135}, {"CutsceneLiteController", 82}, {"PromptAndActionTrigger", 195},
        {"HintCameraBox", 321}, {"MekkoTargetWave", 222}, {"EndGameBossPhase", 67}, {"BDoingTarget", 229},
    };
    for (const auto& node : nodes)
        DemoNodeClass<CFEntityClass>(world, node.name, node.id);

    // The target manager stands as its class's node; without waves it makes no pool.
    auto* targets = dynamic_cast<CMekkoTargetManager*>(world->FindNode("MekkoTargetManager", nullptr, 1));
    ASSERT_NE(targets, nullptr);
    EXPECT_EQ(targets->m_poolSize, 0);
    EXPECT_EQ(targets->m_state, MEKKOGAME_IDLE);

    CFWorldNode* track = world->FindNode("Track", nullptr, 1);
    ASSERT_NE(track, nullptr);
    if (auto* spawn = DemoNodeClass<CECTestEnemy>(world, "TestEnemy", 186)) {
        EXPECT_EQ(std::string(spawn->fAnimationSet), "set_" + std::string(59, 'x'));
        EXPECT_EQ(spawn->fTestValue, 2.5f);
        EXPECT_STREQ(spawn->fChaseAnimation, "run");
    }
    if (auto* wall = DemoNodeClass<CECWallBug>(world, "WallBug", 135)) {
        EXPECT_EQ(wall->fWallBugBools, 0u);
        EXPECT_EQ(wall->fAttributeBools, 0xC0000000u);
        EXPECT_EQ(wall->fWallSpline.node, track);
    }
    if (auto* single = DemoNodeClass<CECSingleSpawner>(world, "SingleSpawner", 267)) {
        EXPECT_EQ(single->fHitPoints, -56);
        EXPECT_EQ(single->fLimboDistance, 12);
        EXPECT_EQ(single->fCollectible.node, track);
    }
    if (auto* lummox = DemoNodeClass<CECMasterMightyVidovi>(world, "MasterMightyVidovi", 172)) {
        EXPECT_EQ(lummox->fTier, 1u);
        EXPECT_EQ(lummox->fPoolSize, 3);
        EXPECT_EQ(lummox->fBlobShadowSize, 250.0f);
    }
    if (auto* boss = DemoNodeClass<CECBoss>(world, "boss", 108)) {
        EXPECT_EQ(boss->fBodyHitPoints, 1500);
        EXPECT_EQ(boss->fPhase1.node, world->FindNode("BossPhase", nullptr, 1));
        EXPECT_NE(boss->fPhase1.node, nullptr);
    }
    // The end boss placed without ghosts, rockets or cameras loads with empty slots, never touched.
    if (auto* end = dynamic_cast<CPropEndGameBoss*>(world->FindNode("endgameboss", nullptr, 1))) {
        EXPECT_EQ(end->m_ghosts[0], nullptr);
        EXPECT_EQ(end->m_ghosts[1], nullptr);
        EXPECT_EQ(end->m_ghostComponents[0], nullptr);
        EXPECT_EQ(end->m_rocketCount, 0);
        EXPECT_EQ(end->m_rockets, nullptr);
        EXPECT_EQ(end->m_cutCamera, nullptr);
    } else {
        ADD_FAILURE() << "the end boss is its class's node";
    }
    if (auto* locator = DemoNodeClass<CECCutsceneLocator>(world, "CutsceneLocator", 137)) {
        EXPECT_STREQ(locator->fCutsceneName, "CS_002_003");
        EXPECT_EQ(locator->fCutsceneNode.node, track);
    }
    // The locator and the focus reference are their classes' nodes; the locator takes its destination.
    auto* placed = dynamic_cast<CCutsceneLocator*>(world->FindNode("CutsceneLocator", nullptr, 1));
    ASSERT_NE(placed, nullptr);
    EXPECT_STREQ(placed->GetStringID(), "CS_002_003");
    EXPECT_EQ(placed->GetDestinationSector(), track->fSector);
    EXPECT_NE(dynamic_cast<CCameraFocusRef*>(world->FindNode("CameraFocus", nullptr, 1)), nullptr);
    if (auto* task = DemoNodeClass<CECNPCTask>(world, "NPCTask", 90)) {
        EXPECT_EQ(task->fCharacterMask, 0x80000000u);
    }
    // The non-player character and the task stand as their classes' nodes; without a task the character
    // gives none and starts no conversation.
    auto* npc = dynamic_cast<CPropNPC*>(world->FindNode("npc", nullptr, 1));
    ASSERT_NE(npc, nullptr);
    EXPECT_NE(dynamic_cast<CNPCTask*>(world->FindNode("NPCTask", nullptr, 1)), nullptr);
    EXPECT_EQ(npc->m_pCurrentTask, nullptr);
    EXPECT_EQ(npc->StartConversationWithPlayer(), 0);
    if (auto* phase = DemoNodeClass<CECMidGameBossPhase>(world, "MidGameBossPhase", 183)) {
        EXPECT_EQ(phase->fComponentCount, 3);
        EXPECT_EQ(phase->fMidValue4, 90.0f);
        EXPECT_EQ(phase->fPhaseValues[0], 1);
    }
    if (auto* ghost = DemoNodeClass<CECRaceGhost>(world, "RaceGhost", 319)) {
        EXPECT_EQ(ghost->fTrackSpline.crc, 0x7527CB3Cu);
        EXPECT_EQ(ghost->fTrackSpline.node, nullptr);   // the world has no node of that name
    }
    // The race's nodes are their classes' nodes; without a track or a manager of their kinds they wait.
    auto* raceGhost = dynamic_cast<CPropRaceGhost*>(world->FindNode("RaceGhost", nullptr, 1));
    ASSERT_NE(raceGhost, nullptr);
    EXPECT_EQ(raceGhost->m_pSpline, nullptr);
    EXPECT_EQ(raceGhost->m_speed, 3000.0f);
    auto* rival = dynamic_cast<CPropRaceFiend*>(world->FindNode("RaceFiend", nullptr, 1));
    ASSERT_NE(rival, nullptr);
    EXPECT_EQ(rival->m_pManager, nullptr);
    auto* race = dynamic_cast<CRaceManager*>(world->FindNode("RaceManager", nullptr, 1));
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(race->m_state, RACESTATE_IDLE);
    EXPECT_EQ(race->ClassTrack(), nullptr);

    // The ghost-energy puzzle stands as its class's node, with no member registered.
    auto* puzzle = dynamic_cast<CMoxaPuzzle*>(world->FindNode("MoxaPuzzle", nullptr, 1));
    ASSERT_NE(puzzle, nullptr);
    EXPECT_EQ(puzzle->m_storedCount, 0);
    EXPECT_EQ(puzzle->m_pRegistered, nullptr);
    EXPECT_EQ(puzzle->m_nextSlot, -1);

    // The prompt box: its condition, its key, and its text once a character is current.
    auto* box = dynamic_cast<CPromptAndTriggerBox*>(world->FindNode("PromptAndActionTrigger", nullptr, 1));
    ASSERT_NE(box, nullptr);
    CFWorldNode* condition = world->FindNode("TalkCondition", nullptr, 1);
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(box->m_pCondition, condition);
    EXPECT_FALSE(condition->fFlags & FWORLDNODE_ENABLED);
    EXPECT_EQ(box->m_promptKey, 0xA80CA511u);
    box->Update();
    EXPECT_STREQ(box->m_promptText, "");   // no character is current
    // The sector's package, as a level asks for it, brings the table.
    const std::string packageName = std::string(world->fGlobalSector->fPackageName) + "_world";
    CFPackage* package = LoadPackage(world, packageName.c_str());
    ASSERT_NE(package, nullptr) << packageName;
    ASSERT_EQ(package->fState, FPACKAGESTATE_LOADED) << world->fGlobalSector->fPackageName;
    auto* hero = new ("File", 0, BALLOC_GAME) CTestPlayableCharacter;
    auto* characters = new ("File", 0, BALLOC_GAME) CCharacterManager;
    characters->SetCurrentCharacter(hero);
    box->Update();
    ASSERT_NE(box->m_pStringTable, nullptr);
    EXPECT_NE(box->m_pStringTable->fTable, nullptr);
    EXPECT_STREQ(box->m_promptText, "Press X to speak");
    delete characters;
    delete hero;

    feModeStack->fExtractModeNow(world, nullptr);
    feClientShutdown();
    bkSetLanguage(language);
}

INSTANTIATE_TEST_SUITE_P(BothForms, EnemiesWorld, testing::Values("enemies", "enemiestext"));

}   // namespace
