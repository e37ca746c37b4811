// What the spawner, enemy, cutscene and prompt classes hold beyond their
// values: shared texture, string-table and actor clients registered and
// released, node references and owned action lists fixed up on pass 0 only,
// copies that own their lists, damaged lists and tokens too long for their
// buffers.
#include <string>

#include "GameSchema/fScriptBlocks.h"
#include "bKernel/bString.h"
#include "fGameClassesTestSupport.h"
#include "frRuntime/CFWorldNode.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"

namespace {

// The fixture with a sector of named nodes that fix-up can find.
class EnemyStoryClassClients : public GameClasses {
protected:
    void TearDown() override
    {
        if (sector) {
            if (sector->fFirstNode)
                sector->fFirstNode->fDeleteNodeList();
            delete sector;
        }
        GameClasses::TearDown();
    }

    // A plain node of the name CRC in the world's sector.
    CFWorldNode* Place(uint32_t crc)
    {
        if (!sector)
            sector = new ("File", 0, FALLOC_RUNTIME) CFWorldSector("World", nullptr, world);
        CFWorldNode* node = world->ReturnParseNode(FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT, "Node", nullptr);
        sector->AttachSiblingNode(node, nullptr);
        node->fNameCRC = crc;
        world->fAddNodeToTree(node);
        return node;
    }
    CFWorldNode* Place(const char* name) { return Place(bkStringLwrCRC(name, 0)); }

    // A ShowNode action record naming the node.
    WsAction Show(const char* node)
    {
        WsAction show;
        std::string error;
        EXPECT_TRUE(wsActionRecord(wsGameSchema, "ShowNode", {{"fNode", node}, {"fShow", 1}}, &show, &error)) << error;
        return show;
    }

    CFWorldSector* sector = nullptr;
};

// Spawner, master and spawn-class grunts naming one texture share one client;
// a name of 0 makes none; each release gives back its own reference.
TEST_F(EnemyStoryClassClients, GruntClassesNamingOneTextureShareAClientAndReleaseIt)
{
    auto* spawn = Made<CECRoboticGrunt>("Robotic Grunt");
    auto* master = Made<CECMasterRoboticGrunt>("Master Robotic Grunt");
    auto* spawner = Read<CECRoboticGruntSpawner>("RoboticGruntSpawner", {{"fEyeTexture", {0.0, 4.0}}});
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{spawn, master, spawner})
        c->RegisterResourceClients(world, 1, 2);
    CFResourceClient* body = spawn->fBodyTexture.client;
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(master->fBodyTexture.client, body);
    EXPECT_EQ(spawner->fBodyTexture.client, body);
    EXPECT_EQ(body->fRefCount, 3);
    EXPECT_EQ(body->fType, FRESOURCECLIENT_TEXTURE);
    EXPECT_EQ(body->fNameCRC, 0x5C9E534Du);
    EXPECT_EQ(spawner->fEyeTexture.client, nullptr);
    ASSERT_NE(master->fEyeTexture.client, nullptr);
    EXPECT_EQ(master->fEyeTexture.client, spawn->fEyeTexture.client);
    EXPECT_NE(master->fEyeTexture.client, body);
    spawner->UnregisterResourceClients();
    EXPECT_EQ(spawner->fBodyTexture.client, nullptr);
    EXPECT_EQ(body->fRefCount, 2);
    spawner->UnregisterResourceClients();
    EXPECT_EQ(body->fRefCount, 2);
    master->Release();
    EXPECT_EQ(body->fRefCount, 1);
    spawn->Release();
    spawner->Release();

    auto* monster = Made<CECCrumpetMonster>("Crumpet Monster");
    auto* monsterMaster = Made<CECMasterCrumpetMonster>("Master Crumpet Monster");
    monster->RegisterResourceClients(world, 1, 2);
    monsterMaster->RegisterResourceClients(world, 1, 2);
    ASSERT_NE(monster->fTexture.client, nullptr);
    EXPECT_EQ(monster->fTexture.client, monsterMaster->fSwapTexture.client);
    monster->Release();
    monsterMaster->Release();
}

// Locators and prompts naming one table share its client; members share actors.
TEST_F(EnemyStoryClassClients, LocatorsPromptsAndMembersShareTheirClientsPerName)
{
    auto* locator = Read<CECCutsceneLocator>("CutsceneLocator", {{"fStringTable", "talk"}});
    auto* prompt = Read<CECPromptAndActionTrigger>("PromptAndAction Trigger", {{"fStringTable", "talk"}});
    auto* other = Read<CECPromptAndActionTrigger>("PromptAndAction Trigger", {{"fStringTable", "signs"}});
    auto* none = Read<CECCutsceneLocator>("CutsceneLocator");
    auto* m1 = Read<CECCutsceneMember>("CutsceneMember", {{"fActor", "gulpo"}});
    auto* m2 = Read<CECCutsceneMember>("CutsceneMember", {{"fActor", "gulpo"}});
    auto* m0 = Read<CECCutsceneMember>("CutsceneMember");
    CFEntityClass* all[] = {locator, prompt, other, none, m1, m2, m0};
    for (CFEntityClass* c : all)
        c->RegisterResourceClients(world, 1, 2);
    CFResourceClient* talk = locator->fStringTable.client;
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(prompt->fStringTable.client, talk);
    EXPECT_EQ(talk->fType, FRESOURCECLIENT_STRINGTABLE);
    EXPECT_EQ(talk->fRefCount, 2);
    ASSERT_NE(other->fStringTable.client, nullptr);
    EXPECT_NE(other->fStringTable.client, talk);
    EXPECT_EQ(none->fStringTable.client, nullptr);
    ASSERT_NE(m1->fActor.client, nullptr);
    EXPECT_EQ(m1->fActor.client, m2->fActor.client);
    EXPECT_EQ(m1->fActor.client->fType, FRESOURCECLIENT_ACTOR);
    EXPECT_EQ(m1->fActor.client->fRefCount, 2);
    EXPECT_EQ(m0->fActor.client, nullptr);
    locator->UnregisterResourceClients();
    EXPECT_EQ(locator->fStringTable.client, nullptr);
    EXPECT_EQ(talk->fRefCount, 1);
    for (CFEntityClass* c : all)
        c->Release();   // the heap's check at the end tells that every client went
}

// The lite controller's four nodes, then its list; the list is fixed up
// without a world too, its nodes then null.
TEST_F(EnemyStoryClassClients, NodesAndListsAreFixedUpOnPassZeroOnly)
{
    CFWorldNode* door = Place("Door");
    CFWorldNode* cam = Place("Cam");
    auto* lite = Read<CECCutsceneLiteController>(
        "CutsceneLite Controller", {{"fNode1", "Cam"}, {"fNode4", "Door"}, {"fActions", std::vector<WsAction>{Show("Door")}}});
    auto* locator = Read<CECCutsceneLocator>(
        "CutsceneLocator", {{"fCutsceneNode", "Cam"}, {"fActions", std::vector<WsAction>{Show("Door"), Show("Cam")}}});
    ASSERT_NE(lite->fActions, nullptr);
    ASSERT_NE(locator->fActions, nullptr);
    auto shown = [](CFActionListEntry* entry) { return &static_cast<CFShowNode*>(entry)->fNode; };
    lite->PostLoadFixup(world, 1);
    EXPECT_EQ(shown(lite->fActions)->node, nullptr);
    lite->PostLoadFixup(world, 0);
    locator->PostLoadFixup(world, 0);
    EXPECT_EQ(lite->fNode1.node, cam);
    EXPECT_EQ(lite->fNode2.node, nullptr);
    EXPECT_EQ(lite->fNode4.node, door);
    EXPECT_EQ(shown(lite->fActions)->node, door);
    EXPECT_EQ(locator->fCutsceneNode.node, cam);
    EXPECT_EQ(shown(locator->fActions->fNext)->node, cam);
    lite->PostLoadFixup(nullptr, 0);
    EXPECT_EQ(lite->fNode1.node, nullptr);
    EXPECT_EQ(shown(lite->fActions)->node, nullptr);

    // The other classes' references, naming no node of the world, then the
    // race classes' default name resolving once its node is there.
    auto* ghost = Made<CECRaceGhost>("RaceGhost");
    auto* fiend = Read<CECRaceFiend>("RaceFiend", {{"fPartner", "Far"}});
    auto* boss = Read<CECMidgameBoss>("midgame boss", {{"fPhase1", "Far"}, {"fTurretTemplate", "Far"}});
    auto* task = Read<CECNPCTask>("NPCTask", {{"fTalkPosition", "Far"}});
    auto* wave = Read<CECMekkoTargetWave>("Mekko Target Wave", {{"fSubWaveNode", "Far"}, {"fWaveNode", "Far"}});
    auto* single = Read<CECScrutterEnemy>("Scrutter enemy", {{"fCollectible", "Far"}, {"fRightCanopy", "Far"}});
    ExpectNodesFixedUpOnPassZeroOnly({ghost, fiend, boss, task, wave, single},
                                     {&ghost->fTrackSpline, &fiend->fPartner, &boss->fPhase1, &boss->fTurretTemplate,
                                      &boss->fProtectedComponent, &task->fTalkPosition, &wave->fSubWaveNode,
                                      &wave->fWaveNode, &single->fCollectible, &single->fRightCanopy,
                                      &single->fAvoidanceSpline});
    CFWorldNode* track = Place(0x7527CB3Cu);
    ghost->PostLoadFixup(world, 0);
    fiend->PostLoadFixup(world, 0);
    EXPECT_EQ(ghost->fTrackSpline.node, track);
    EXPECT_EQ(fiend->fTrackSpline.node, track);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{lite, locator, ghost, fiend, boss, task, wave, single})
        c->Release();
}

// A copy owns a list of its own; FreeData frees and nulls the list; either
// instance can go first.
TEST_F(EnemyStoryClassClients, CopiesOwnTheirListsAndEitherInstanceCanGoFirst)
{
    for (bool sourceFirst : {true, false}) {
        auto* locator = Read<CECCutsceneLocator>("CutsceneLocator",
                                                 {{"fActions", std::vector<WsAction>{Show("Door"), Show("Cam")}}});
        auto* copy = static_cast<CECCutsceneLocator*>(frReplicateEntityClass(locator));
        ASSERT_NE(copy->fActions, nullptr);
        EXPECT_NE(copy->fActions, locator->fActions);
        EXPECT_NE(copy->fActions->fNext, locator->fActions->fNext);
        EXPECT_EQ(copy->fActions->fNext->fNext, copy->fActions);   // a ring of two
        EXPECT_STREQ(copy->fCutsceneName, "CS_001_001");
        EXPECT_NE(copy->fCutsceneName, locator->fCutsceneName);
        CECCutsceneLocator* first = sourceFirst ? locator : copy;
        CECCutsceneLocator* second = sourceFirst ? copy : locator;
        first->FreeData();
        EXPECT_EQ(first->fActions, nullptr);
        EXPECT_EQ(static_cast<CFShowNode*>(second->fActions->fNext)->fNode.crc, bkStringLwrCRC("Cam", 0));
        first->Release();
        second->Release();
    }
    auto* lite = Read<CECCutsceneLiteController>("CutsceneLite Controller",
                                                 {{"fActions", std::vector<WsAction>{Show("Door")}}});
    auto* liteCopy = static_cast<CECCutsceneLiteController*>(frReplicateEntityClass(lite));
    ASSERT_NE(liteCopy->fActions, nullptr);
    EXPECT_NE(liteCopy->fActions, lite->fActions);
    liteCopy->Release();
    lite->Release();
}

// A count beyond the records held fails the stream and leaves no list; an
// unknown action is skipped by its token count.
TEST_F(EnemyStoryClassClients, DamagedListsLeaveNoListOrSkipTheUnknownRecord)
{
    WsEntityClass record = ClassRecord("CutsceneLocator", {{"fActions", std::vector<WsAction>{Show("Door")}}});
    record.fields[8] = wsInt(5);   // the list's count: five records, one held
    WsTokens tokens;
    wsEntityClass(&tokens, record);
    for (WsForm form : {WsForm::Text, WsForm::Binary}) {
        EXPECT_EQ(Stream(tokens, form).fGetNextEntityClass(1), nullptr);
        EXPECT_TRUE(parser.fFailed);
        auto* locator = Made<CECCutsceneLocator>("CutsceneLocator");
        Stream(record.fields, form);
        locator->Parse(&parser);
        EXPECT_TRUE(parser.fFailed);
        EXPECT_EQ(locator->fActions, nullptr);
        locator->Release();
    }

    WsAction unknown;
    unknown.key = 0x0DDBA11u;
    unknown.parameters = {wsString("x y"), wsInt(1), wsHex(3)};
    auto* lite = Read<CECCutsceneLiteController>(
        "CutsceneLite Controller",
        {{"fActions", std::vector<WsAction>{unknown, Show("Door"), unknown}}, {"fControllerName", "intro"}});
    ASSERT_NE(lite->fActions, nullptr);
    EXPECT_EQ(lite->fActions->fNext, lite->fActions);   // the one known record
    EXPECT_EQ(parser.fSkippedRecords, 2);
    EXPECT_STREQ(lite->fControllerName, "intro");
    lite->Release();
}

// Tokens keep 63 characters and the terminator; the cut is a parser warning
// and the next field reads right.
TEST_F(EnemyStoryClassClients, LongTokensAreCutToTheirBuffersAndTheRecordStaysInStep)
{
    for (size_t length : {63u, 64u, 70u}) {
        const std::string token(length, 'w');
        for (WsForm form : {WsForm::Text, WsForm::Binary}) {
            auto* spawn = Parsed<CECTestEnemy>("Test Enemy", {{"fAnimationSet", token}, {"fTestValue", 2.5}}, form);
            EXPECT_EQ(std::string(spawn->fAnimationSet), token.substr(0, 63)) << length;
            EXPECT_EQ(spawn->fTestValue, 2.5f) << length;
            EXPECT_EQ(parser.fErrorCount, length > 63 ? 1 : 0) << length;
            spawn->Release();
        }
        auto* master = Parsed<CECMasterTestEnemy>("Master Test Enemy", {{"fPatrolAnimation", token}, {"fChaseAnimation", "dash"}});
        EXPECT_EQ(std::string(master->fPatrolAnimation), token.substr(0, 63)) << length;
        EXPECT_STREQ(master->fChaseAnimation, "dash");
        master->Release();
        auto* locator = Parsed<CECCutsceneLocator>("CutsceneLocator", {{"fCutsceneName", token}, {"fCutsceneByte", 7}});
        EXPECT_EQ(std::string(locator->fCutsceneName), token.substr(0, 63)) << length;
        EXPECT_EQ(locator->fCutsceneByte, 7);
        locator->Release();
    }
}

}   // namespace
