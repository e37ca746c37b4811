// The class table with the game's rows: every class made by its factory
// under its key, the records' lengths and ancestors, the node-class CRCs
// taken from the names, the card collectible made before the class pool,
// and the fixture records of the first levels read through the table.
#include <algorithm>

#include "GameSchema/fEntityClasses.h"
#include "feCore/CFResource.h"
#include "fGameClassesTestSupport.h"
#include "frRuntime/frRuntime.h"

namespace {

TEST_F(GameClasses, EveryRowsFactoryFillsItsHeader)
{
    for (const WsClassSchema& c : wsGameSchema.classes) {
        const uint32_t key = bkStringLwrCRC(c.display.c_str(), 0);
        CFEntityClass* shared = frGetEntityClass(key, 0);   // made when the runtime started
        ASSERT_NE(shared, nullptr) << c.display;
        CFEntityClass* made = fGlobalEntityClassFactories[shared->fId]();
        EXPECT_STREQ(made->fName, c.display.c_str());
        EXPECT_EQ(made->fKey, key) << c.display;
        EXPECT_EQ(made->fId, shared->fId) << c.display;
        EXPECT_EQ(made->fLayoutSignature, c.signature) << c.display;
        EXPECT_EQ(made->fNodeClassCRC, c.nodeClassCrc) << c.display;
        EXPECT_EQ(made->fRefCount, 1) << c.display;
        EXPECT_EQ(made->fFlags & ~FENTITYCLASS_KEPT, FENTITYCLASS_SHARED) << c.display;
        made->Release();
        shared->Release();
    }
    // A key worked out by hand from its display name; a name no class has finds none.
    EXPECT_EQ(fGlobalEntityClasses[FENTITYCLASSID_FRONTEND_BUTTON]->fKey, 0xEC480210u);
    EXPECT_EQ(frGetEntityClass(bkStringLwrCRC("Maze Tile Grid", 0), 1), nullptr);
}

TEST_F(GameClasses, RecordsCarryTheTokensOfTheirWholeChain)
{
    struct Case {
        const char* display;
        size_t tokens;
    };
    // Prop body base 7; character 12 more; playable character 2 more; the
    // enemy attribute block 16 (three nodes, two bools, a float, two bytes,
    // an int, a node, a hex, two bytes, three floats).
    const Case cases[] = {
        {"Prop Body Base", 7},
        {"Scenic", 7},
        {"MazeDashStrip", 7},
        {"BrokenPart", 16},
        {"Cloth", 9},
        {"Hint Prop", 4},
        {"Collectible", 16},
        {"Coin Collectible", 16},
        {"KeyCollectible", 22},
        {"CardCollectible", 17},
        {"character", 19},
        {"playable character", 21},
        {"henchman playable", 21},
        {"ghost", 25},
        {"Dorran", 25},
        {"gulpo", 23},
        {"mekko playable", 24},
        {"Master Enemy", 20},
        {"Master Floor Bug", 20},
        {"Master Wall Bug", 23},
        {"Master Henchman", 36},
        {"Master Gunner Drone", 37},
        {"Master Bomber Drone", 37},
        {"Master Spectral Hunter", 38},
        {"Master Spectral Sneaker", 22},
        {"Master Spectral Spitter", 22},
        {"FrontEnd_Button", 23},
        {"FrontEnd_Icon", 32},
        {"FrontEnd_ShopItem", 35},
        {"FrontEnd_CollectorsCard", 32},
        {"FrontEnd_MeshScrollBox", 15},
        {"FrontEnd_ShopScrollBox", 27},
        {"FrontEnd_SplashScreen", 5},
        {"Simple Rotating Object", 12},
        {"GhostAttachmentManager", 8},
        {"Simple Anim Object", 0},
        {"GulpoAttachmentManager", 0},
    };
    for (WsForm form : {WsForm::Text, WsForm::Binary})
        for (const Case& c : cases) {
            EXPECT_EQ(ClassRecord(c.display).fields.size(), c.tokens) << c.display;
            Read<CFEntityClass>(c.display, {}, form)->Release();   // reads exactly those
        }
}

TEST_F(GameClasses, AncestorsAreAnsweredNearestFirstAndNeverTheClassItself)
{
    struct Case {
        const char* display;
        std::vector<int> ancestors;
    };
    const Case cases[] = {
        {"playable character", {49, 73}},
        {"Dorran", {220, 51, 49, 73}},
        {"gulpo", {51, 49, 73}},
        {"Master Henchman", {317, 49, 73}},
        {"HealthCollectible", {272, 73}},
        {"Scenic", {73}},
        {"FrontEnd_BriefingScrollBox", {325}},
        {"FrontEnd_CollectorsCard", {246}},
        {"FrontEnd_CollectibleMesh", {95}},
        {"FrontEnd_ShopScrollBox", {56}},
        {"Prop Body Base", {}},
        {"Cloth", {}},
        {"GhostAttachmentManager", {}},
        {"FrontEnd_Button", {}},
    };
    const int probes[] = {49, 51, 56, 73, 95, 220, 246, 272, 317, 325};
    for (const Case& c : cases) {
        CFEntityClass* made = Made<CFEntityClass>(c.display);
        for (int id : probes) {
            const bool ancestor = std::find(c.ancestors.begin(), c.ancestors.end(), id) != c.ancestors.end();
            EXPECT_EQ(made->HasParentClass(EFEntityClassId(id)), ancestor ? 1 : 0) << c.display << " " << id;
        }
        EXPECT_EQ(made->HasParentClass(made->fId), 0) << c.display;
        EXPECT_EQ(made->HasClass(made->fId), 1) << c.display;
        made->Release();
    }
    // An enemy is told by its master class, directly or through an ancestor.
    CFEntityClass* henchman = Made<CFEntityClass>("Master Henchman");
    EXPECT_EQ(henchman->HasClass(FENTITYCLASSID_MASTERENEMY), 1);
    henchman->Release();
}

// Six listed node-class CRCs are not the CRCs of their classes' names; a node
// record naming no node class must find its class by the name's CRC.
TEST_F(GameClasses, NodeClassCrcsAreTheCrcsOfTheNodeClassNames)
{
    struct Case {
        const char* display;
        const char* nodeClass;
        uint32_t computed;   // worked out apart from the code under test
        uint32_t listed;
    };
    const Case cases[] = {
        {"gulpo", "CPropGulpo", 0x42CF33BF, 0x92B54FF2},
        {"Dorran", "CPropDorran", 0xBD7B3793, 0xD16725A5},
        {"Moxa", "CPropMoxa", 0x7FB7699D, 0xF521A755},
        {"mekko playable", "CPropMekko", 0x8BD11607, 0x0D12318D},
        {"MazeGulpo", "CPropMazeGulpo", 0x9D7A26A7, 0x35613146},
        {"RaceGulpo", "CPropRaceGulpo", 0x06E0B628, 0x9AB2DE59},
        // Listed values that are the names' CRCs.
        {"henchman playable", "CPropHenchMan", 0xF6687F00, 0xF6687F00},
        {"Master Floor Bug", "CFloorBug", 0xC8C7D35D, 0xC8C7D35D},
        {"Master Spectral Spitter", "CSpectralHunter", 0x4AA945A9, 0x4AA945A9},
    };
    for (const Case& c : cases) {
        CFEntityClass* made = Made<CFEntityClass>(c.display);
        EXPECT_EQ(bkStringCRC(c.nodeClass, 0), c.computed) << c.display;
        EXPECT_EQ(made->fNodeClassCRC, c.computed) << c.display;
        made->Release();
    }
    // The demo hero's record names it by the computed CRC.
    const WsClassSchema* gulpo = wsFindClass(wsGameSchema, "gulpo");
    ASSERT_NE(gulpo, nullptr);
    EXPECT_EQ(gulpo->nodeClassCrc, 0x42CF33BFu);
}

TEST_F(GameClasses, TheCardCollectibleIsMadeWithTheTableAndKeptThroughAPartialFree)
{
    CFEntityClass* card = fGlobalEntityClasses[FENTITYCLASSID_CARDCOLLECTIBLE];
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->fFlags, 0xC0000000u);   // shared, and kept as its constructor says

    // A factory instance has the constructor's bit; a private copy neither bit.
    CFEntityClass* made = EntityClassFactory_CardCollectible();
    EXPECT_EQ(made->fFlags, 0xC0000000u);
    made->Release();
    CFEntityClass* copy = Made<CFEntityClass>("CardCollectible");
    EXPECT_EQ(copy->fFlags, 0u);
    copy->Release();
    // The shared instance the lookup hands out is the one made at start.
    CFEntityClass* shared = frGetEntityClass(bkStringLwrCRC("CardCollectible", 0), 0);
    EXPECT_EQ(shared, card);
    EXPECT_EQ(card->fRefCount, 2);
    shared->Release();

    frFreeGlobalEntityClassTable(0);
    EXPECT_EQ(fGlobalEntityClasses[FENTITYCLASSID_CARDCOLLECTIBLE], card);
    EXPECT_EQ(fGlobalEntityClasses[FENTITYCLASSID_COLLECTIBLE], nullptr);

    // Starting the table again makes only the kept classes, outside the pool.
    frFreeGlobalEntityClassTable(1);
    fInitGlobalEntityClassTable();
    for (int id = 0; id < FENTITYCLASS_TABLESIZE; id++) {
        if (CFEntityClass* kept = fGlobalEntityClasses[id]) {
            EXPECT_EQ(kept->fId, id);
            EXPECT_EQ(kept->fFlags, 0xC0000000u) << id;
        }
    }
    ASSERT_NE(fGlobalEntityClasses[FENTITYCLASSID_CARDCOLLECTIBLE], nullptr);
}

// The records of the first levels, written by the tools, read through the
// class table, registered with the world and released.
TEST_F(GameClasses, TheFixtureRecordsReadIntoInstancesWithTheirValues)
{
    for (WsForm form : {WsForm::Text, WsForm::Binary}) {
        WsTokens tokens;
        for (const WsTokens& record : {
                 GameClassRecord("gulpo", {{"fEnvironmentMap", "chrome"}, {"fLipSyncNode1", "jaw"},
                                           {"fBlobShadowSize", 60.0}, {"fTexture", {0x1234u, 1}}}),
                 GameClassRecord("ghost", {{"fAmbientRed", 10}, {"fAmbientGreen", 20}, {"fAmbientBlue", 30}}),
                 GameClassRecord("Scenic", {{"fGhostObjectInfo", "GhostInfo"}, {"fEnvironmentMap", "chrome"},
                                            {"fBrokenPartsManager", "Debris"}}, 2),
                 GameClassRecord("Coin Collectible", {{"fActiveAtStart", 1}, {"fRespawns", 1},
                                                      {"fRespawnDelay", 5.0}, {"fGlowTexture", "glow"}}),
                 GameClassRecord("Master Henchman", {{"fPoolSize", 4}, {"fPatrolSpline", "Route1"},
                                                     {"fPatrolTurnsBack", 0}, {"fHitPoints", 8},
                                                     {"fMenaceDistance", 300.0}}),
                 GameClassRecord("FrontEnd_Button", {{"fWidgetId", 7}, {"fTexture1", "button_off"},
                                                     {"fColour2", {1, 2, 3, 4}}, {"fTexture3", "button_on"},
                                                     {"fFocusUp", "Quit"}}),
                 GameClassRecord("FrontEnd_Menu", {{"fWidgetId", 3}, {"fColour3", {10, 20, 30, 40}},
                                                   {"fValue3", 12.5}, {"fFocusDown", "Play"}}),
             })
            tokens.insert(tokens.end(), record.begin(), record.end());
        CFWorldFileParser& stream = Stream(tokens, form);
        auto* gulpo = static_cast<CECGulpo*>(stream.fGetNextEntityClass(1));
        auto* ghost = static_cast<CECGhost*>(stream.fGetNextEntityClass(1));
        auto* scenic = static_cast<CECScenic*>(stream.fGetNextEntityClass(1));
        auto* coin = static_cast<CECCoinCollectible*>(stream.fGetNextEntityClass(1));
        auto* henchman = static_cast<CECMasterHenchman*>(stream.fGetNextEntityClass(1));
        auto* button = static_cast<CECFrontEnd_Button*>(stream.fGetNextEntityClass(1));
        auto* menu = static_cast<CECFrontEnd_Menu*>(stream.fGetNextEntityClass(1));
        EXPECT_TRUE(AtEnd());
        EXPECT_EQ(stream.fErrorCount, 0);
        for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{gulpo, ghost, scenic, coin, henchman, button, menu})
            ASSERT_NE(c, nullptr);

        EXPECT_EQ(gulpo->fId, FENTITYCLASSID_GULPO);
        EXPECT_EQ(gulpo->fFlags, 0u);   // a private copy
        EXPECT_EQ(gulpo->fEnvironmentMap.crc, bkStringLwrCRC("chrome", 0));
        EXPECT_EQ(gulpo->fLipSyncNode1, bkStringLwrCRC("jaw", 0));
        EXPECT_EQ(gulpo->fBlobShadowSize, 60.0f);
        EXPECT_EQ(gulpo->fPlayableCharacterType, 1u);
        EXPECT_EQ(gulpo->fTexture.crc, 0x1234u);
        EXPECT_EQ(gulpo->fTexture.deploy, 1);
        EXPECT_EQ(ghost->fPlayableCharacterType, 2u);
        EXPECT_EQ(ghost->fBlobShadowSize, 75.0f);
        EXPECT_EQ(ghost->fAmbientGreen, 20);
        EXPECT_EQ(ghost->fGhostByte, 255);
        EXPECT_EQ(scenic, fGlobalEntityClasses[FENTITYCLASSID_SCENIC]);   // the shared instance
        EXPECT_EQ(scenic->fGhostObjectInfo.crc, bkStringLwrCRC("GhostInfo", 0));
        EXPECT_EQ(scenic->fBrokenPartsManager.crc, bkStringLwrCRC("Debris", 0));
        EXPECT_EQ(scenic->fEnvironmentMapStrength, 0.5f);
        EXPECT_EQ(coin->fCollectibleType, 10u);
        EXPECT_EQ(coin->fActiveAtStart, 1);
        EXPECT_EQ(coin->fRespawnDelay, 5.0f);
        EXPECT_EQ(coin->fBob, 1);
        EXPECT_EQ(henchman->fPoolSize, 4);
        EXPECT_EQ(henchman->fPatrolSpline.crc, bkStringLwrCRC("Route1", 0));
        EXPECT_EQ(henchman->fAttributeBools, 0x40000000u);   // turns back 0, goes on 1
        EXPECT_EQ(henchman->fHitPoints, 8);
        EXPECT_EQ(henchman->fMenaceDistance, 300.0f);
        EXPECT_EQ(henchman->fNearRadius, 2000.0f);
        EXPECT_EQ(button->fWidgetId, 7);
        EXPECT_EQ(button->fColour2[2], 3);
        EXPECT_EQ(button->fColour1[3], 20);
        EXPECT_EQ(button->fActive, 1);
        EXPECT_EQ(button->fFocusUp.crc, bkStringLwrCRC("Quit", 0));
        EXPECT_EQ(menu->fColour3[1], 20);
        EXPECT_EQ(menu->fValue3, 12.5f);
        EXPECT_EQ(menu->fFocusDown.crc, bkStringLwrCRC("Play", 0));

        for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{gulpo, ghost, scenic, coin, henchman, button, menu}) {
            c->PostLoadFixup(world, 0);
            c->RegisterResourceClients(world, 1, 2);
        }
        // The hero and the scenic prop name one environment map: one client.
        ASSERT_NE(gulpo->fEnvironmentMap.client, nullptr);
        EXPECT_EQ(scenic->fEnvironmentMap.client, gulpo->fEnvironmentMap.client);
        EXPECT_EQ(gulpo->fEnvironmentMap.client->fRefCount, 2);
        EXPECT_NE(gulpo->fTexture.client, nullptr);
        EXPECT_NE(coin->fGlowTexture.client, nullptr);
        EXPECT_NE(button->fTexture1.client, nullptr);
        EXPECT_EQ(button->fTexture2.client, nullptr);   // CRC 0
        EXPECT_EQ(ghost->fEnvironmentMap.client, nullptr);

        for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{gulpo, ghost, scenic, coin, henchman, button, menu}) {
            c->UnregisterResourceClients();
            c->Release();
        }
        EXPECT_EQ(scenic->fEnvironmentMap.client, nullptr);   // still held by the table
    }
}

}   // namespace
