// The demo disc's worlds in the game's world modes, loaded as the game-state
// machine loads them: the static world "S1", the front-end worlds, the
// front-end level and the first level, Zarvos Pit, each over "S1". The level
// holds what it is made of, its camera becomes active, its package carries
// its strings, and its crates fall one after another onto its floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>

#include "DemoLevelEnv.h"
#include "Characters/CPropGulpo.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Dialogue/FaceAttachmentParts.h"
#include "Framework/Props/CPropAttachment.h"
#include "Effects/CCrystalEffect.h"
#include "Effects/CEffectManager.h"
#include "Effects/CFireEffect.h"
#include "Effects/CPortalEffect.h"
#include "Effects/FP_CLightningEffect.h"
#include "Framework/Managers/CBrokenPartsManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/LevelTable.h"
#include "Framework/Nodes/CRoom.h"
#include "Framework/Nodes/CSimulationBody.h"
#include "Framework/Nodes/CTriggerPlanes.h"
#include "Framework/Saves/CLoadSave.h"
#include "MiniGames/CMazeCellArray.h"
#include "MiniGames/MazeTypes.h"
#include "Props/CPropStarwispCollectible.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CAvoidanceSpline.h"
#include "Props/CCollectible.h"
#include "Props/CWorldNodeSpline.h"
#include "bKernel/bBkgLoad.h"
#include "bKernel/bPackage.h"
#include "bKernel/bString.h"
#include "bActor/bAnimation.h"
#include "bSound/bSample.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFPackage.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResource.h"
#include "feCore/CFSoundContext.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"

namespace {

struct DemoLevels : DemoLevelEnv {};

const char* const kCrates[] = {"CrateA", "CrateB", "CrateC", "CrateD", "CrateE", "CrateF"};

// Package names as the package handler keeps them.
std::string Lower(std::string name)
{
    for (char& c : name)
        c = char(std::tolower(uint8_t(c)));
    return name;
}

// Each world is its global sector alone, needed, whose package holds one
// text: the world is loaded once that is in. The static world holds the
// template effects (12 of them the pick-ups' ten collection glows, the
// coin's glow and the health sparkle, and the last 9 a blow's small and
// big sparks, ray and glow and its three teleport flashes, then the first
// enemies' 8: the spinner's impact and arc, the scrutter's sparks, the
// drone's wreck and the robotic grunt's four, the 2 of a crumpet
// monster's charge, and the spectral creatures' 4: their colours, their two
// trails and the flash of one eaten, then their eyes' manager, its template
// and the copy it makes at load, and their bodies' preset, then the 6 of the
// playable ghosts and the robot rival: the suck-down, the orange ghost's boo
// and uber boo, the rival's blast and its two fists' trails); the front-end worlds hold the widgets' templates (the
// set of four texts and two end arrows), the empty object bank and the
// load/save screen's 18 nodes (its marker, three panels, the file menu and
// its three slots, six texts, three descriptions and a title); the front
// end's also the splash's 5 (its marker, the legal panel and its three
// pages), the main menu's 24 (its marker, the title and main panels, the
// title's background, shadow and logo, the prompt, the menu and its four
// items, the level name, the extras panel, menu and its four items, the
// difficulty panel, menu and three items), the confirm screen's 77 (its
// marker, the question's panel and text, the yes/no menu and its item; the
// game-over panel and 4 buttons with their 4 labels, the end-of-level panel
// and 3 with their 3, the message
// panel with its box and text, the table's panel, title, two arrows and 30
// texts, the chooser's panel and 4 buttons, the initials' panel and 13
// nodes) and the options screen's 39 (its marker, seven panels, the
// background's picture, four menus with 14 items, three bars, four position
// buttons and five hint texts); the menus
// of play also hold the death animation's holder and the HUD's 69 (its
// marker; the main panel with the two letterbox bars, the score source and
// combo texts, the score item and its two texts, the health item with 9
// chunks, 8 frames, 7 shards, 6 lives, 6 shadows and the count, the coin
// item and its text, the subtitle item, text and box, and the pill item
// with its amount and 4 pills; the always-on panel; the boss panel, its bar
// item and bar; the maze panel, its lives item with 3 lives and its score
// item with its text). Level select adds its two extras items and screen 14's 12
// (its marker, its panel with the background, the icon box, the icon, the
// selector and the description, the arrows' panel and four arrows); the
// menus of play hold the open lock's holder, the bank's 8 meshes and the
// HUD's 73 more (the smoothies' item with 5 backs, bars and swirls, the key
// door's item and 4 locks, the chat item with its box, face and text, the
// fruit item with 7 rows of back, text and picture, the moving pictures'
// source; the pink ghost's panel, its bar item with back and bar, its
// energy item with 3 backs, swirls and pulses; the orange ghost's panel,
// bar item and energy item with 3 backs and bars). The menus of play hold
// the pause screens' 40 too: the shop's six texts; the pause screen's 20
// (its marker, the menu's panel, menu and four items, the items page with
// its ring and description, the device's panel and device, the hints' panel
// with five hints, title and message), the quick menu's 7 (its marker, its
// panel, ring, description, two arrows and the pill text) and the shop's 7
// (its marker, its panel, background, list, money, the list's clip and the
// question's set); and the confirm
// screen's 58 + 23 (its marker, the question's 4, the high-score table's 34,
// its chooser's 5 and the initials' 14; the game-over, end-of-level and
// message panels' 12, the first two's 7 labels and the end-of-level page's
// two scores with their 2 labels) and the options screen's 32 (its marker,
// background 1, hub 6, audio 10, picture 4, controller 5, position 5).
TEST_F(DemoLevels, TheStaticAndFrontEndWorldsLoadTheirOneSector)
{
    const struct {
        const char* name;
        int nodes;
    } worlds[] = {{"S1", 15 + 1 + 10 + 4 + 12 + 9 + 8 + 2 + 4 + 4 + 6}, {"FrontEndWorld", 8 + 5 + 24 + 77 + 18 + 39 + 2 + 12}, {"InGameMenus", 8 + 1 + 18 + 69 + 1 + 8 + 73 + 40 + 58 + 23 + 32}};
    for (const auto& [name, nodes] : worlds) {
        SCOPED_TRACE(name);
        auto* world = new ("File", 0, BALLOC_GAME) CTestWorld(nullptr, 0);
        PushAndLoad(world, name);
        ASSERT_EQ(world->m_loaded, 1) << log;
        EXPECT_EQ(world->GetState(), FWORLDSTATE_MAIN) << "no faulty record";
        ASSERT_EQ(world->fSectorCount, 1);
        const CFWorldSector* sector = world->fGlobalSector;
        EXPECT_EQ(sector->fPackageName, Lower(std::string(name) + "_world"));
        EXPECT_TRUE(fePackageHandler->IsPackageLoaded(sector->fPackageNameCRC, 0));
        EXPECT_EQ(sector->fNodeCount, nodes);
        EXPECT_EQ(world->worldLoadedCalls, 1);
        feModeStack->fPopNow(nullptr);
    }
}

// The global sector's own WorldSector class names the level package, the
// string table and the light of each level the table loads over "S1"; in
// the front-end level a condition makes the level's camera the one the first
// viewport looks through once the level runs, while Zarvos Pit leaves its
// camera idle for the hero's hint camera.
TEST_F(DemoLevels, EachLevelNamesItsPackageStringsAndLightAndActivatesItsCamera)
{
    const struct {
        const char* world;
        const char* package;
        const char* strings;
        const char* light;
        const char* camera;
        bool active;            // the camera is made the viewport's
        const char16_t* name;   // the level's name in its strings
    } levels[] = {
        {"Zarvos_Pit", "s_Zarvos_Pit", "zarvos_pit", "PitSun", "PitCamera", false, u"Bot Boneyard"},
        {"ZRK5FrontEnd", "s_frontend", "frontend", "MenuSun", "MenuCamera", true, u"Gulpovia"},
    };
    for (const auto& row : levels) {
        SCOPED_TRACE(row.world);
        CGameMode_World* level = LoadLevel(row.world);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->GetState(), FWORLDSTATE_MAIN) << "no faulty record";
        auto* sector = dynamic_cast<CECWorldSector*>(level->fGlobalSector->fEntityClass);
        ASSERT_NE(sector, nullptr);
        EXPECT_STREQ(sector->fSectorText1, row.package);
        EXPECT_EQ(sector->fStringTable.crc, bkStringLwrCRC(row.strings, 0));
        EXPECT_EQ(sector->fStringTable.deploy, FDEPLOY_ANY);
        EXPECT_NE(sector->fSectorNode.node, nullptr);
        EXPECT_EQ(sector->fSectorNode.node, level->FindNode(row.light, nullptr, 1));
        EXPECT_EQ(sector->fSectorNode.node->fType, FWORLDNODETYPE_DYNAMICLIGHT);
        auto* camera = Get<CFWorldNodeTrackingCamera>(level, row.camera);
        ASSERT_NE(camera, nullptr);
        for (int frame = 0; frame < 3; frame++)
            Frame();
        EXPECT_EQ(level->fViewports[0].camera, row.active ? camera : nullptr);
        // The package the class names, requested as the level's row asks,
        // brings the strings the class names.
        CFPackage* package = fePackageHandler->SetPackagePriority(sector->fSectorText1, FPACKAGEPRIORITY_TOP, level, 0);
        ASSERT_NE(package, nullptr);
        for (int frame = 0; frame < 60 && package->fState != FPACKAGESTATE_LOADED; frame++)
            Frame();
        ASSERT_EQ(package->fState, FPACKAGESTATE_LOADED);
        auto* strings = dynamic_cast<CFStringTableResource*>(sector->fStringTable.client);
        ASSERT_NE(strings, nullptr);
        ASSERT_NE(strings->FindString("LEVEL_NAME", 0), nullptr);
        EXPECT_EQ(std::u16string(strings->FindString("LEVEL_NAME", 0)), row.name);
        game->m_pLevelWorld = nullptr;
        feModeStack->fPopNow(nullptr);
        feModeStack->fPopNow(nullptr);
    }
}

// Zarvos Pit's bonus maze waits in its own sector, not loaded with the
// level, behind the arcade token that names its grid. The grid is built at
// load from the half layout mirrored: 16 by 12 tiles of 50 from (20000, 0,
// 0); by hand from its rows, 72 dots, 4 pills (the four corners of rows 1
// and 10), the two start tiles of row 1, 8 house tiles (4 inside, 4 before
// the door) and the door's 2 restricted tiles.
TEST_F(DemoLevels, ZarvosPitsBonusMazeWaitsUnloadedBehindItsToken)
{
    CGameMode_World* level = LoadLevel("Zarvos_Pit");
    ASSERT_NE(level, nullptr);
    CFWorldSector* mazeSector = level->FindSectorByCrc(bkStringLwrCRC("BonusMaze", 0));
    ASSERT_NE(mazeSector, nullptr);
    EXPECT_FALSE(mazeSector->IsLoaded());
    auto* cells = Get<CMazeCellArray>(level, "BonusCells");
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->fSector, mazeSector);
    auto* token = Get<CPropStarwispCollectible>(level, "BonusToken");
    ASSERT_NE(token, nullptr);
    const auto* tokenClass = dynamic_cast<const CECStarwispCollectible*>(token->fEntityClass);
    ASSERT_NE(tokenClass, nullptr);
    EXPECT_EQ(tokenClass->fMazeCellArray.node, cells);
    ASSERT_EQ(cells->m_width, 16);
    ASSERT_EQ(cells->m_height, 12);
    EXPECT_EQ(cells->m_tileSize, 50.0f);
    std::map<int, int> types;
    for (int i = 0; i < 16 * 12; i++)
        types[cells->m_pTiles[i].type]++;
    EXPECT_EQ(types[MAZETILE_DOT], 72);
    EXPECT_EQ(types[MAZETILE_PILL], 4);
    EXPECT_EQ(types[MAZETILE_HEROSTART], 2);
    EXPECT_EQ(types[MAZETILE_HOUSE], 8);
    EXPECT_EQ(types[MAZETILE_RESTRICTED], 2);
    for (int z : {1, 10})
        for (int x : {1, 14})
            EXPECT_EQ(cells->m_pTiles[z * 16 + x].type, MAZETILE_PILL) << x << ", " << z;
    float corner[4];
    cells->GetTileWorldPosition(corner, 0, 0);
    EXPECT_EQ(corner[0], 20025.0f);
    EXPECT_EQ(corner[2], 25.0f);
}

// Zarvos Pit's nodes by kind, each made by the game: its rooms and portal,
// the camera, the reset point, the death-drop plane, the broken-parts
// manager with its pool, the camera's spline, the avoidance outline with its
// four islands and its safe point, the props (with the five parts of the
// hero's face, which he wears from the static world, the scrolling panel and
// the beacon), the crates, the scenery, the arrow and the lights.
TEST_F(DemoLevels, ZarvosPitHoldsItsNodesByKind)
{
    CGameMode_World* level = LoadLevel("Zarvos_Pit");
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->fSectorCount, 2);
    const struct {
        int type;
        int count;
    } kinds[] = {
        // With the portal's cue, and with the dots and platforms: the
        // fountain's condition, spout and trigger box, the ferry's audio, the
        // dot spline and the two tracks; the yard's road; the puzzle yard's
        // bridge condition, counter and key path; the gauntlet's beams, its
        // rocks' manager, its fence with its box and plane; the enemies' three
        // paths, the wall bug's spline and its one-off spawner; the traversal
        // stretch's camera with its spot and focus, the pad's journey, the
        // look of its far wall, and its wake condition with the gate that
        // fires it; the further enemies' hunter cue, test enemy, drone post,
        // hunter gate, shots, their six outlines (the crumpet's among them)
        // with their safe points, their three paths and knots, the
        // scrutters' two canopies and one prop copied for those enemies as
        // the level loads; the laser grunt's three wake conditions and the
        // box they watch, its shots, its outline with its safe point, its
        // way in and its arm.
        // The coin row's cue, and the Tunnel's reset point, its two boxes
        // and their conditions, and its camera's hint box. The bonus maze's
        // sector: its two rooms and
        // portal, camera, simulation, light and the ghosts' eyes and faces.
        {FWORLDNODETYPE_ROOM, 4},   {FWORLDNODETYPE_PORTAL, 2},       {FWORLDNODETYPE_CAMERA, 3},
        {FWORLDNODETYPE_CONDITION, 16}, {FWORLDNODETYPE_REFPOINT, 27}, {FWORLDNODETYPE_TRIGGER, 11},
        {FWORLDNODETYPE_SPLINE, 27}, {FWORLDNODETYPE_SIMULATION, 2},   {FWORLDNODETYPE_PROP, 30},
        {FWORLDNODETYPE_DYNAMICLIGHT, 4},
        // The floor, the Tunnel's ground and roof, six crates, two splinters and the
        // pool's copy of each, the hero, the step, the block, three coins,
        // the scenery, the arrow, the ferry, the spinner, the pellet, and
        // the two kick walls with their floor; the yard's four floors, the
        // proximity platform, the slab, the block, the rev plate and its
        // platform, the far floor, the perch, the slope and five pick-ups;
        // the puzzle yard's floor, switch, crystal, machine, two keys, lock,
        // two key objects, door, two discs and bridge; the gauntlet's floor,
        // two crates, the coin in the first, the pillar, the turret and the
        // electric pill's pellet, three rocks and the fence's post; the
        // enemies' four spawners, five masters and the pillar their defender
        // stands on; the traversal stretch's two floors, wall, block, spikes,
        // bar, fireman's pole and pad, and the crate at its gate with the
        // heart in it; the further enemies' four spawners and five masters;
        // the laser grunt's spawner, master and landing slab; the arcade
        // token; the bonus maze's walls, hero, four ghosts and pill.
        {FWORLDNODETYPE_SIMULATIONOBJECT, 108},
    };
    for (const auto& kind : kinds)
        EXPECT_EQ(Count(level, kind.type), kind.count) << "type " << kind.type;
    for (const char* room : {"Pit", "Tunnel"})
        EXPECT_NE(Get<CRoom>(level, room), nullptr) << room;
    EXPECT_NE(Get<CPortal>(level, "TunnelMouth"), nullptr);
    EXPECT_NE(Get<CWorldNodeSpline>(level, "CameraTrack"), nullptr);
    for (const char* outline : {"PitBounds", "PitIslandNearLeft", "PitIslandNearRight", "PitIslandFarLeft",
                                "PitIslandFarRight"})
        EXPECT_NE(Get<CAvoidanceSpline>(level, outline), nullptr) << outline;
    auto* pit = Get<CDeathDropTriggerPlane>(level, "PitBottom");
    ASSERT_NE(pit, nullptr);
    EXPECT_EQ(pit->m_delay, 0.8f);   // its class's default
    auto* start = Get<CRefPoint>(level, "StartPoint");
    ASSERT_NE(start, nullptr);
    ASSERT_NE(start->fEntityClass, nullptr);
    EXPECT_EQ(start->fEntityClass->fId, FENTITYCLASSID_RESETPOINT);
    auto* debris = Get<CBrokenPartsManager>(level, "Debris");
    ASSERT_NE(debris, nullptr);
    EXPECT_EQ(debris->m_numTemplates, 2);
    EXPECT_EQ(debris->m_numGroups, 2);
    ASSERT_EQ(debris->m_poolSize, 4);
    EXPECT_STREQ(debris->m_pPool[3]->fName, "SplinterB_Group1");
    EXPECT_EQ(debris->m_numCollisions, 2) << "a collision node in each simulation: the Pit's and the maze's";
    for (const char* crate : kCrates)
        EXPECT_NE(Get<CSimulationBody>(level, crate), nullptr) << crate;
    // The floor's actor is the box of three edges its shape line gave.
    auto* floor = Get<CSimulationBody>(level, "Floor");
    ASSERT_NE(floor, nullptr);
    ASSERT_NE(floor->fActorResource, nullptr);
    const _TBActor* actor = floor->fActorResource->fLevelActors[0];
    ASSERT_NE(actor, nullptr);
    const float bounds[6] = {-800, 800, -50, 50, -800, 800};
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(actor->bounds[k], bounds[k]) << k;
}

// The hero stands at Zarvos Pit's StartPoint with his actor, whose face
// places are there, and the shared actors he asks for by name; the level
// made his hint camera; the coins are pick-ups of type 10, in play.
TEST_F(DemoLevels, ZarvosPitHoldsTheHeroAtItsStartPointAndItsCoins)
{
    CGameMode_World* level = LoadLevel("Zarvos_Pit");
    ASSERT_NE(level, nullptr);
    auto* hero = Get<CPropGulpo>(level, "Gulpo");
    ASSERT_NE(hero, nullptr);
    auto* start = Get<CRefPoint>(level, "StartPoint");
    ASSERT_NE(start, nullptr);
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(hero->GetSafeTransform()->fPosition[k], start->GetSafeTransform()->fPosition[k], 1.0f) << k;
    // Standing on the floor, his sphere pressed a little into it. (Without
    // drawing, no ground ray is cast, so he steps back as from an edge.)
    for (int frame = 0; frame < 10; frame++)
        Frame();
    EXPECT_NEAR(hero->GetSafeTransform()->fPosition[1], start->GetSafeTransform()->fPosition[1], 5.0f);
    EXPECT_NE(hero->m_standingTime, 0.0f) << "the floor holds him";
    EXPECT_NE(level->m_pHintCamera, nullptr);
    ASSERT_NE(hero->fActorResource, nullptr);
    ASSERT_NE(hero->fActorResource->fInstance, nullptr) << log;
    for (const char* node : {"head", "spine", "attach1", "rfingers1", "lfingers1", "mouth", "left_eye", "right_eye"})
        EXPECT_NE(hero->fActorResource->FindNode(bkStringLwrCRC(node, 0)), nullptr) << node;
    for (CFActorResource* shared : {static_cast<CFActorResource*>(hero->m_pGhostCallerActor), hero->m_pCoinActor}) {
        ASSERT_NE(shared, nullptr);
        EXPECT_NE(shared->fInstance, nullptr) << std::hex << shared->fNameCRC;
    }
    for (const char* name : {"CoinA", "CoinB", "CoinC"}) {
        auto* coin = Get<CCollectible>(level, name);
        ASSERT_NE(coin, nullptr) << name;
        EXPECT_EQ(coin->m_type, 10) << name;
        EXPECT_EQ(coin->m_state, COLLECTIBLE_COLLECTIBLE) << name;
    }
}

// From the frame the level is loaded, at the game's gravity of 4,400 units
// per second squared scaled by each crate's own scale: a crate whose bottom
// starts h above the floor lands after sqrt(2h / g) seconds, A after 2.38
// (h 625, scale 0.05), B 3.24 (925, 0.04), C 4.03 (1250, 0.035), D 4.81
// (1525, 0.03), E 5.29 (1850, 0.03); then each rests on the floor, its
// centre half its edge above it (75, or 50 for the small ones). The sixth
// crate, hidden and disabled, is brought into play by the level's script
// as the level is loaded (no loading screen runs here). Once the last crate
// rests, the tunnel's portal opens over 0.4 s and starts its hum; the
// crystal over the floor spins all along. The level has a sound context of
// its own, as in the program, so the hum plays on a channel of the mixer.
TEST_F(DemoLevels, ZarvosPitsCratesFallOneAfterAnotherOntoItsFloor)
{
    feRegisterClass("CFSoundContext", ClassFactory_CFSoundContext);
    CGameMode_World* level = LoadLevel("Zarvos_Pit");
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level->fSoundContext, nullptr);
    const struct {
        const char* name;
        float seconds;
        float rest;
    } crates[] = {{"CrateA", 2.38f, 75.0f}, {"CrateB", 3.24f, 75.0f}, {"CrateC", 4.03f, 50.0f},
                  {"CrateD", 4.81f, 75.0f}, {"CrateE", 5.29f, 50.0f}};
    std::map<std::string, int> landed;
    std::map<std::string, float> height;
    auto* sixth = Get<CSimulationBody>(level, "CrateF");
    ASSERT_NE(sixth, nullptr);
    EXPECT_EQ(sixth->fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED), 0u);
    // The tunnel's portal waits, closed, for the last crate to rest; then it
    // opens over 0.4 s and its hum starts. The crystal spins all along.
    auto* portal = Get<CPortalEffect>(level, "TunnelPortal");
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(portal->m_openness, 0.0f);
    EXPECT_FLOAT_EQ(portal->m_size, 130.0f);
    auto* crystal = Get<CCrystalEffect>(level, "PitCrystal");
    ASSERT_NE(crystal, nullptr);
    const float spin = crystal->m_spin;
    // The hum: the portal's loop sound started, its sample playing on its channel.
    const unsigned int hum = bkStringCRC("ge_spectral_portal_loop.wav", 0);
    auto humming = [&] {
        const CFSoundResource* sound = portal->m_pLoopSound;
        if (!sound || !sound->IsActive() || sound->fVoice < 0)
            return false;
        const _TBSample* sample = bSoundChannel[sound->fVoice].sample;
        return bsGetChannelStatus(sound->fVoice) == BCHANNEL_PLAYING && sample && sample->info.crc == hum;
    };
    int opening = 0, open = 0, humFrames = 0;
    bool humOnOpening = false;
    for (int frame = 1; frame <= 480; frame++) {
        Frame();
        if (!opening && portal->m_opening)
            opening = frame;
        if (opening && !open && portal->m_openness == 1.0f) {
            open = frame;
            humOnOpening = humming();
        }
        if (!opening) {
            EXPECT_FALSE(humming()) << "silent while closed, frame " << frame;
        }
        humFrames += open && humming();
        for (const auto& crate : crates) {
            auto* node = Get<CSimulationBody>(level, crate.name);
            ASSERT_NE(node, nullptr);
            height[crate.name] = node->fNextTransform->fPosition[1];
            if (!landed.count(crate.name) && height[crate.name] < crate.rest + 2.0f)
                landed[crate.name] = frame;
        }
    }
    for (const auto& crate : crates) {
        SCOPED_TRACE(crate.name);
        ASSERT_TRUE(landed.count(crate.name));
        EXPECT_NEAR(landed[crate.name] / 60.0f, crate.seconds, 0.1f);
        EXPECT_NEAR(height[crate.name], crate.rest, 1.0f);
    }
    EXPECT_EQ(sixth->fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED), FWORLDNODE_SHOWN | FWORLDNODE_ENABLED);
    EXPECT_GE(opening, landed["CrateE"]);
    EXPECT_NEAR(open - opening, 25, 1) << "0.4 s after it started";
    EXPECT_TRUE(humOnOpening) << "the hum starts as it opens";
    // The loop goes on to the end of the run, past its sample's length.
    EXPECT_EQ(humFrames, 480 - open + 1);
    EXPECT_NE(crystal->m_spin, spin);
    // The level's echo, once its package is in.
    const std::string echo = "Zarvos Pit: the crates are falling";
    const size_t at = log.find(echo);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(echo, at + 1), std::string::npos) << "once";
}

// The bolt PitBolt crackles from the far left pillar's middle (-700, 200,
// 700) to the far right one's (700, 200, 700): 1,400 long over segments of
// 25, it keeps the most points, 15, and its ribbon their 34 vertices. Its
// ends stay on the pillars; each new shape, every 15 to 25 sixtieths (4 to
// 8 in two seconds), scatters point i on each axis at most 0.1 x 1,400 x
// t sin(pi t) (t = i / 14) from the line; between shapes the points drift.
TEST_F(DemoLevels, ZarvosPitsBoltCracklesBetweenItsFarPillars)
{
    CGameMode_World* level = LoadLevel("Zarvos_Pit");
    ASSERT_NE(level, nullptr);
    auto* bolt = Get<FP_CLightningEffect>(level, "PitBolt");
    ASSERT_NE(bolt, nullptr);
    auto* left = Get<CFWorldNodeProp>(level, "PillarFarLeft");
    auto* right = Get<CFWorldNodeProp>(level, "PillarFarRight");
    ASSERT_TRUE(left && right);
    EXPECT_EQ(bolt->m_pStart, left->fTransform->fPosition);
    EXPECT_EQ(bolt->m_pEnd, right->fTransform->fPosition);
    const float start[3] = {-700.0f, 200.0f, 700.0f};
    int shapes = 0, still = 0;
    float countdown = bolt->m_countdown, middle = 0.0f;
    for (int frame = 0; frame < 120; frame++) {
        Frame();
        ASSERT_EQ(bolt->m_pointCount, 15);
        ASSERT_EQ(bolt->m_vertexCount, 34) << "drawn every frame";
        for (int axis = 0; axis < 3; axis++) {
            EXPECT_EQ(bolt->m_points[0][axis], start[axis]) << frame;
            // The last point's weight, sin(pi) in single precision, is a hair above 0.
            EXPECT_NEAR(bolt->m_points[14][axis], axis == 0 ? 700.0f : start[axis], 0.01f) << frame;
        }
        still += frame > 0 && bolt->m_points[7][1] == middle;
        middle = bolt->m_points[7][1];
        const bool reshaped = bolt->m_countdown > countdown;
        countdown = bolt->m_countdown;
        if (!reshaped)
            continue;
        shapes++;
        for (int i = 1; i < 14; i++) {
            const float t = float(i) / 14.0f, reach = 140.0f * t * std::sin(3.14159265f * t) + 0.01f;
            EXPECT_NEAR(bolt->m_points[i][0], -700.0f + 1400.0f * t, reach) << i;
            EXPECT_NEAR(bolt->m_points[i][1], 200.0f, reach) << i;
            EXPECT_NEAR(bolt->m_points[i][2], 700.0f, reach) << i;
        }
    }
    EXPECT_GE(shapes, 4);
    EXPECT_LE(shapes, 8);
    EXPECT_EQ(still, 0) << "its middle never rests";
}

// Behind the menu the crates of the front-end level stand as they were
// stacked: two of edge 150 on the floor, one of edge 100 on them, its centre
// at 150 + 50; each contact under the stack, in the middle of the faces it
// joins, lets it sink a few units, the top crate by two contacts' worth.
TEST_F(DemoLevels, TheFrontEndLevelsStackStandsStill)
{
    CGameMode_World* level = LoadLevel("ZRK5FrontEnd");
    ASSERT_NE(level, nullptr);
    for (int frame = 0; frame < 300; frame++)
        Frame();
    const struct {
        const char* name;
        float height;
    } stack[] = {{"StackLeft", 75.0f}, {"StackRight", 75.0f}, {"StackTop", 200.0f}};
    for (const auto& crate : stack) {
        auto* node = Get<CSimulationBody>(level, crate.name);
        ASSERT_NE(node, nullptr) << crate.name;
        EXPECT_NEAR(node->fNextTransform->fPosition[1], crate.height, 10.0f) << crate.name;
    }
}

// What the game-state machine loads for the first level's row and the
// front-end level's row is on the disc: the row's world script and level
// package, and the static and front-end worlds' scripts.
TEST_F(DemoLevels, TheDiscHoldsWhatTheLevelTableRowsLoad)
{
    auto onDisc = [](const std::string& package) {
        return bkPackageFileLength(fePackageHandler->fMasterPackage, Lower(package).c_str(), 0) > 0;
    };
    EXPECT_FALSE(onDisc("s_Nowhere"));
    EXPECT_STREQ(g_levelInfo[1].m_worldName, "Zarvos_Pit");
    EXPECT_STREQ(g_levelInfo[37].m_displayName, "*FrontEndZarvosPit");
    for (int row : {1, 37}) {
        const SLevelInfo& level = g_levelInfo[row];
        SCOPED_TRACE(level.m_worldName);
        EXPECT_TRUE(onDisc(level.m_packageName)) << level.m_packageName;
        EXPECT_TRUE(onDisc(std::string(level.m_worldName) + "_fetm"));
    }
    for (const char* world : {"S1_fetm", "FrontEndWorld_fetm", "InGameMenus_fetm"})
        EXPECT_TRUE(onDisc(world)) << world;
}

// Zarvos Pit's effect PitShimmer is enabled in its record: it runs from the
// last fix-up pass on, without timeout, and its working class blends from
// keyframe to keyframe (start widths 60, 10 and 30, over 1, 2 and 3 s).
TEST_F(DemoLevels, ZarvosPitsKeyframedEffectRunsFromLoadAndCyclesItsClass)
{
    CGameMode_World* level = LoadLevel("Zarvos_Pit");
    ASSERT_NE(level, nullptr);
    auto* shimmer = Get<CFWorldNodeEffect>(level, "PitShimmer");
    ASSERT_NE(shimmer, nullptr);
    EXPECT_EQ(shimmer->fEffectFlags & (FEFFECT_IDLE | FEFFECT_STOPPING), 0u) << "started at load";
    EXPECT_TRUE(shimmer->fFlags & FWORLDNODE_ENABLED);
    ASSERT_EQ(shimmer->fKeyframeCount, 3);
    auto width = [](CFEntityClass* entityClass) {
        return static_cast<CECDefaultSingleTrailEffect*>(entityClass)->fStartWidth;
    };
    EXPECT_EQ(width(shimmer->fKeyframes[0].entityClass), 60.0f);
    EXPECT_EQ(width(shimmer->fKeyframes[1].entityClass), 10.0f);
    EXPECT_EQ(width(shimmer->fKeyframes[2].entityClass), 30.0f);
    std::vector<int> keyframes;
    float narrowest = 100.0f, widest = 0.0f;
    for (int frame = 0; frame < 8 * 60; frame++) {
        Frame();
        if (keyframes.empty() || keyframes.back() != shimmer->fCurrentKeyframe)
            keyframes.push_back(shimmer->fCurrentKeyframe);
        narrowest = std::min(narrowest, width(shimmer->fCurrentClass));
        widest = std::max(widest, width(shimmer->fCurrentClass));
    }
    EXPECT_EQ(keyframes, (std::vector<int>{0, 1, 2, 0, 1})) << "6 s a cycle";
    EXPECT_NEAR(narrowest, 10.0f, 0.5f);
    EXPECT_NEAR(widest, 60.0f, 0.5f);
    EXPECT_EQ(shimmer->fEffectFlags & FEFFECT_IDLE, 0u) << "still running";
}

// The static world's spectral body takes a class of its own at its first
// fix-up pass, before its node's clients are registered: the copy then
// registers clients of its own with the node, so that when the world goes
// no copy is left holding clients its source gave back.
TEST_F(DemoLevels, TheStaticWorldsSpectralBodyHoldsClientsOfItsOwnAndGoesCleanly)
{
    auto* s1 = new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, FWORLDFLAG_AUXILIARY, "StaticWorld");
    PushAndLoad(s1, "S1");
    ASSERT_EQ(s1->m_loaded, 1) << log;
    auto* body = Get<CFWorldNodeEffect>(s1, "FX_SpectralHunter_Particles");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->fCurrentClass, body->fEntityClass) << "a class of its own";
    EXPECT_TRUE(body->fCurrentClass->fFlags & FENTITYCLASS_CLIENTSREGISTERED);
    feModeStack->fPopNow(nullptr);
    EXPECT_EQ(log.find("still holds"), std::string::npos) << log;
}

// The node records of the checkpoint in the buffer, by name CRC: each
// record whole (its CRC, size, data and node flags).
std::map<uint32_t, std::string> NodeRecords(const CLoadSave* saves)
{
    std::map<uint32_t, std::string> records;
    const char* at = saves->m_pCurrent + CHECKPOINT_HEADER_SIZE;
    const char* const end = saves->m_pCurrent + CHECKPOINT_STREAM_END;
    auto word = [](const char* bytes) {
        const auto* b = reinterpret_cast<const uint8_t*>(bytes);
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    };
    for (;;) {
        at += -reinterpret_cast<uintptr_t>(at) & 3;
        if (end - at < 8 || word(at) == 0)
            break;
        const uint32_t size = word(at + 4);
        if (size < 8 || size > uint32_t(end - at - 4)) {
            ADD_FAILURE() << "a record runs past the stream";
            break;
        }
        records[word(at)] = std::string(at, 4 + size);
        at += 4 + size;
    }
    return records;
}

// Zarvos Pit's checkpoint saved, loaded and saved again holds the same
// records of its effects: the portal, the burning PitFire and the explosion
// fires, one that burnt out after a blast lit it, one burning, one never lit
// (as placed: disabled, idle). (A condition that ran comes back idle, so
// its record may differ.)
TEST_F(DemoLevels, ZarvosPitsCheckpointSavedLoadedAndSavedAgainHoldsTheSameRecords)
{
    CGameMode_World* level = LoadLevel("Zarvos_Pit");
    ASSERT_NE(level, nullptr);
    game->m_pCurrentWorld = level;
    CFireEffect* fires[3];
    for (int i = 0; i < 3; i++) {
        const std::string name = "gw_ExplosionFire_" + std::to_string(i);
        fires[i] = Get<CFireEffect>(level, name.c_str());
        ASSERT_NE(fires[i], nullptr) << name;
        EXPECT_TRUE(fires[i]->fEffectFlags & FEFFECT_IDLE) << name;
    }
    // Lit as a blast lights one, for 0.5 s, then the next one for 10 s.
    for (int i : {0, 1}) {
        fires[i]->fDuration = i == 0 ? 0.5f : 10.0f;
        fires[i]->SwitchOn();
        for (int frame = 0; frame < 240; frame++)
            Frame();
    }
    EXPECT_TRUE(fires[0]->fEffectFlags & FEFFECT_IDLE) << "burnt out";
    EXPECT_FALSE(fires[0]->fFlags & FWORLDNODE_ENABLED);
    EXPECT_FALSE(fires[1]->fEffectFlags & (FEFFECT_IDLE | FEFFECT_STOPPING)) << "burning";
    EXPECT_TRUE(fires[1]->fFlags & FWORLDNODE_ENABLED);
    uint32_t flags[3];
    for (int i = 0; i < 3; i++)
        flags[i] = fires[i]->fEffectFlags;

    CLoadSave* saves = game->m_pLoadSave;
    saves->SaveCheckpoint(level, 0, false, 0);
    const std::map<uint32_t, std::string> first = NodeRecords(saves);
    for (CFireEffect* fire : fires)
        EXPECT_TRUE(first.count(fire->fNameCRC)) << fire->fName;
    saves->LoadCheckpoint(level, 0, 0, 0);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(fires[i]->fEffectFlags, flags[i]) << fires[i]->fName;
    saves->SaveCheckpoint(level, 0, false, 0);
    const std::map<uint32_t, std::string> second = NodeRecords(saves);
    ASSERT_EQ(first.size(), second.size());
    std::vector<std::string> effects;
    for (const auto& [crc, record] : first) {
        CFWorldNode* node = level->FindNodeByCrc(crc, nullptr, 1);
        ASSERT_NE(node, nullptr);
        if (node->fType != FWORLDNODETYPE_EFFECT)
            continue;
        effects.push_back(node->fName);
        EXPECT_EQ(second.count(crc) ? second.at(crc) : std::string(), record) << node->fName;
    }
    std::sort(effects.begin(), effects.end());
    EXPECT_EQ(effects, (std::vector<std::string>{"PitFire", "TunnelPortal", "gw_ExplosionFire_0", "gw_ExplosionFire_1",
                                                 "gw_ExplosionFire_2"}));
}

// Copies of the static world's templates started in the level: named by
// the counter, the timed ones tell 1 then 2 and go, the steady one stays
// until it is stopped.
TEST_F(DemoLevels, TemplatesOfTheStaticWorldStartInTheLevel)
{
    CGameMode_World* level = LoadLevel("Zarvos_Pit");
    ASSERT_NE(level, nullptr);
    game->m_pStaticWorld = static_cast<CGameMode_World*>(level->m_pStaticWorld);
    game->m_pLevelWorld = level;
    auto* manager = new ("File", 0, BALLOC_GAME) CEffectManager;
    game->m_pEffectManager = manager;
    struct Heard {
        std::vector<int> reasons;
        static void Callback(CFWorldNodeEffect*, void* data, EFEffectCallbackReason reason)
        {
            static_cast<Heard*>(data)->reasons.push_back(int(reason));
        }
    };
    const float at[4] = {0.0f, 50.0f, 0.0f, 1.0f};
    const char* const names[] = {"FX_LandingDust", "FX_LandingDust", "FX_RecoilShockwave", "FX_SteadyGlow"};
    const char* const copies[] = {"FX_LandingDust0", "FX_LandingDust1", "FX_RecoilShockwave2", "FX_SteadyGlow3"};
    Heard heard[4];
    for (int i = 0; i < 4; i++) {
        CFWorldNodeEffect* copy = manager->StartEffect(names[i], at, nullptr, nullptr, level->fGlobalSector);
        ASSERT_NE(copy, nullptr) << names[i];
        EXPECT_STREQ(copy->fName, copies[i]);
        copy->fCallback = Heard::Callback;
        copy->fCallbackData = &heard[i];
    }
    for (int frame = 0; frame < 90; frame++)
        Frame();
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(copies[i]);
        EXPECT_EQ(heard[i].reasons, (std::vector<int>{1, 2}));
        EXPECT_EQ(Get<CFWorldNode>(level, copies[i]), nullptr) << "gone";
    }
    auto* steady = Get<CFWorldNodeEffect>(level, copies[3]);
    ASSERT_NE(steady, nullptr);
    EXPECT_TRUE(heard[3].reasons.empty());
    manager->StopEffect(steady);
    EXPECT_EQ(Get<CFWorldNode>(level, copies[3]), nullptr);
    EXPECT_TRUE(heard[3].reasons.empty()) << "a stop calls nothing";
    game->m_pStaticWorld = game->m_pLevelWorld = nullptr;
}

// The static world holds the hero's face attachments, five shown attachment
// props of its own sector with their actors in, each fixed to its node of the
// level's hero and drawn where that node is; and the hero's shared textures,
// each loaded at its picture's size.
TEST_F(DemoLevels, TheStaticWorldHoldsTheHerosFaceAndSharedTextures)
{
    CGameMode_World* level = LoadLevel("Zarvos_Pit");
    ASSERT_NE(level, nullptr);
    const CFMode_World* s1 = level->m_pStaticWorld;
    auto* face = Get<CGulpoAttachmentManager>(s1, "GulpoAttachments");
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->fEntityClass->fId, FENTITYCLASSID_GULPOATTACHMENTMANAGER);
    auto* hero = Get<CPropGulpo>(level, "Gulpo");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(face->m_pCharacter, hero);
    const struct {
        const char* name;
        const char* node;
        const char* mesh;
    } parts[] = {{"GulpoHeadOpen", "head", "gulpo_head_open_m"},
                 {"GulpoMouthBreathe", "mouth", "breathe_m"},
                 {"GulpoEyeLeft", "left_eye", "gulpo_eye_left_m"},
                 {"GulpoEyeRight", "right_eye", "gulpo_eye_right_m"},
                 {"GulpoMundot", "attach1", "gulpo_mundot_m"}};
    for (int frame = 0; frame < 2; frame++)
        Frame();
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(parts[i].name);
        CPropAttachment* part = face->m_pParts[i];
        ASSERT_NE(part, nullptr);
        EXPECT_STREQ(part->fName, parts[i].name);
        EXPECT_EQ(part->fAttachedTo, hero);
        EXPECT_EQ(part->fActorNodeCRC, bkStringLwrCRC(parts[i].node, 0));
        EXPECT_EQ(part->fParent, hero) << "the hero's child";
        // The mouth part hides while the head shows its own open mouth.
        EXPECT_EQ((part->fFlags & FWORLDNODE_SHOWN) != 0, i != GULPOPART_MOUTH || face->m_mouthShape != GULPOMOUTH_HEADOPEN);
        EXPECT_FALSE(FacePartHidden(part));
        ASSERT_NE(part->fActorResource, nullptr);
        EXPECT_NE(part->fActorResource->fInstance, nullptr) << "its actor is in";
        EXPECT_EQ(part->fActorResource->fLevelCrcs[0], bkStringLwrCRC(parts[i].mesh, 0));
        // Where the hero's actor node is: the head at his body's centre, the
        // rest in front of it (the hero faces -z).
        CFActorNodeTransform node(hero->fActorResource, bkStringLwrCRC(parts[i].node, 0), FTRANSFORM_ORIENTED);
        node.Evaluate();
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(part->GetSafeTransform()->fPosition[k], node.fPosition[k], 0.01f) << k;
    }
    EXPECT_TRUE(face->HeadReady()) << "the head's actor is in";
    CPropAttachment* head = face->m_pParts[GULPOPART_HEAD];

    const struct {
        const char* name;
        int size;
    } textures[] = {{"t_gulpo(envmap)", 32}, {"t_pill_chromemap_01", 32}, {"t_gulpo_chromeTint_NEW", 16},
                    {"t__effect_bubble", 32}};
    for (const auto& t : textures) {
        auto* texture = new ("File", 0, BALLOC_ENGINE) CFTextureResource(bkStringCRC("s1_world", 0), t.name);
        CFResourceClient* kept = feResourceHandler->RegisterClient(texture, level, 0);
        Frame();
        EXPECT_EQ(static_cast<CFTextureResource*>(kept)->fWidth, t.size) << t.name;
        kept->Release();
    }
    // The head's actor has the nodes the face hangs on.
    CFActorResource* headActor = static_cast<CFWorldNodeProp*>(head)->fActorResource;
    for (const char* node : {"head", "mouth"})
        EXPECT_NE(headActor->FindNode(bkStringLwrCRC(node, 0)), nullptr) << node;
    // The shared actors are found by the bare names the hero asks for, as
    // entries of that name: the look-up matches the entry's name exactly.
    const unsigned int s1World = bkStringCRC("s1_world", 0);
    CFActorResource* actors[] = {
        new ("File", 0, BALLOC_ENGINE) CFAnimatingActorResource(s1World, "ghostcaller_m", 0, 0x10340020),
        new ("File", 0, BALLOC_ENGINE) CFActorResource(s1World, "vexlo_coin", 0, 0x10340020)};
    for (CFActorResource*& actor : actors)
        actor = static_cast<CFActorResource*>(feResourceHandler->RegisterClient(actor, level, 0));
    Frame();
    for (CFActorResource* actor : actors)
        EXPECT_NE(actor->fInstance, nullptr) << std::hex << actor->fNameCRC;
    _TBActor* device = actors[0]->fLevelActors[0];
    EXPECT_NE(device ? baFindAnimSegmentByCRC(device, bkStringCRC("idle", 0)) : nullptr, nullptr)
        << "the device's lamp turns";
    for (CFActorResource* actor : actors)
        actor->Release();
}

}   // namespace
