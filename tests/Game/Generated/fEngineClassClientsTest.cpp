// What the world and engine classes hold beyond their values: resource
// clients registered and released, node references and action lists fixed
// up, copies that own their lists, and damaged records.
#include "GameSchema/fScriptBlocks.h"
#include "bKernel/bString.h"
#include "fGameClassesTestSupport.h"
#include "frRuntime/CFWorldNode.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"

namespace {

// The fixture with a sector of named nodes that fix-up can find.
class EngineClassClients : public GameClasses {
protected:
    // Nodes are deleted through the head of the list while the sector still holds that head, so
    // the sector must go after them. The base fixture comes last, because the sector was made with
    // its world. A test that placed no node has no sector, and a sector may have no first node, so
    // both are tested.
    void TearDown() override
    {
        if (sector) {
            if (sector->fFirstNode)
                sector->fFirstNode->fDeleteNodeList();
            delete sector;
        }
        GameClasses::TearDown();
    }

    // A plain node of the name in the world's sector.
    CFWorldNode* Place(const char* name)
    {
        // The first call makes the sector and later calls add to it, so all the nodes of one test
        // are siblings in one list, which TearDown deletes.
        if (!sector)
            sector = new ("File", 0, FALLOC_RUNTIME) CFWorldSector("World", nullptr, world);
        CFWorldNode* node = world->ReturnParseNode(FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT, name, nullptr);
        sector->AttachSiblingNode(node, nullptr);
        // The copy is cut to the size of fName, while the CRC below is taken from the whole
        // argument. A name too long for the buffer would keep the CRC of its full text.
        bkStringNPrintf(node->fName, sizeof node->fName, "%s", name);
        // References carry a CRC rather than a name, and the tests compare them with this one, so
        // it must be made by the same function that hashes the names they look up.
        node->fNameCRC = bkStringLwrCRC(name, 0);
        // The node enters the tree only once its CRC is set, since nodes are looked up in the
        // world by CRC.
        world->fAddNodeToTree(node);
        return node;
    }

    // Null until Place is first called. The fixture owns it.
    CFWorldSector* sector = nullptr;
};

// Clients are shared by what they name: two classes with the same table get one client with a
// count for each, and giving up one registration must leave the other's client alive.
TEST_F(EngineClassClients, SectorsNamingOneTableShareOneClientAndReleaseIt)
{
    auto* a = Read<CECWorldSector>("WorldSector", {{"fStringTable", "sectornames"}});
    auto* b = Read<CECWorldSector>("WorldSector", {{"fStringTable", "sectornames"}});
    auto* none = Read<CECWorldSector>("WorldSector");
    // The third sector is registered with the others, though it names no table, to show that an
    // empty reference neither makes a client nor adds to the shared count.
    for (CECWorldSector* sector : {a, b, none})
        sector->RegisterResourceClients(world, 1, 2);
    ASSERT_NE(a->fStringTable.client, nullptr);
    EXPECT_EQ(a->fStringTable.client, b->fStringTable.client);
    // One count each for a and b, which also shows that the second registration found the first
    // one's client.
    EXPECT_EQ(a->fStringTable.client->fRefCount, 2);
    EXPECT_EQ(a->fStringTable.client->fType, FRESOURCECLIENT_STRINGTABLE);
    EXPECT_EQ(a->fStringTable.client->fNameCRC, bkStringLwrCRC("sectornames", 0));
    EXPECT_TRUE(a->fStringTable.client->fIsRegistered());
    EXPECT_EQ(none->fStringTable.client, nullptr);   // CRC 0: no client

    // Kept apart because unregistering sets a's own pointer to null. The client can still be read
    // afterwards through this pointer, as b holds the remaining count.
    CFResourceClient* table = a->fStringTable.client;
    a->UnregisterResourceClients();
    EXPECT_EQ(a->fStringTable.client, nullptr);
    // Two counts less the one a gave up.
    EXPECT_EQ(table->fRefCount, 1);
    EXPECT_FALSE(a->fFlags & FENTITYCLASS_CLIENTSREGISTERED);
    // The last release unregisters the class first, and so frees the client.
    for (CECWorldSector* sector : {a, b, none})
        sector->Release();
}

// Two rules side by side: textures and the actor particle systems' actors are looked up and
// shared, while the mesh emitter makes a new client for each actor, even where two fields name the
// same one.
TEST_F(EngineClassClients, ParticleTexturesAndActorsAreSharedAndTheMeshEmittersActorsPrivate)
{
    auto* particles = Read<CECDefaultParticleSystem>("DefaultParticleSystem", {{"fTexture", "smoke"}});
    auto* trail = Read<CECDefaultTrailParticleSystem>(
        "DefaultTrailParticleSystem", {{"fTexture", "smoke"}, {"fStreakTexture", "smoke"}});
    auto* actors = Read<CECDefaultActorParticleSystem>("DefaultActorParticleSystem", {{"fActor", "rock"}});
    auto* moreActors = Read<CECDefaultActorParticleSystem>("DefaultActorParticleSystem", {{"fActor", "rock"}});
    // fMesh1 and fMesh2 both name the actor that the two systems above use, so sharing would show
    // at once. fMesh3 is given as a CRC and a deploy location instead of a name.
    auto* meshes = Read<CECParticleMeshEmitter>(
        "Particle Mesh Emitter", {{"fTexture", "smoke"}, {"fMesh1", "rock"}, {"fMesh2", "rock"}, {"fMesh3", {0x77u, 2}}});
    auto* sparks = Read<CECDefaultSparkEffect>("DefaultSparkEffect", {{"fTexture", "smoke"}});
    // The list's type is written out because the pointers are of different classes, and a plain
    // braced list of them would have no single type to deduce.
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{particles, trail, actors, moreActors, meshes, sparks})
        c->RegisterResourceClients(world, 1, 2);

    CFResourceClient* smoke = particles->fTexture.client;
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->fType, FRESOURCECLIENT_TEXTURE);
    for (CFResourceClient* client : {trail->fTexture.client, trail->fStreakTexture.client, meshes->fTexture.client,
                                     sparks->fTexture.client})
        EXPECT_EQ(client, smoke);
    // One count for each field, not for each class: particles has one, trail two, the mesh emitter
    // one and sparks one, which makes five.
    EXPECT_EQ(smoke->fRefCount, 5);
    ASSERT_NE(actors->fActor.client, nullptr);
    EXPECT_EQ(actors->fActor.client, moreActors->fActor.client);
    EXPECT_EQ(actors->fActor.client->fType, FRESOURCECLIENT_ACTOR);

    // Each of the mesh emitter's actors is a client of its own, not the shared one.
    CFResourceClient* mesh[3] = {meshes->fMesh1.client, meshes->fMesh2.client, meshes->fMesh3.client};
    // A count of 1 on each shows that no other field or class holds it, and being registered shows
    // that private does not mean left out of registration.
    for (CFResourceClient* client : mesh) {
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->fRefCount, 1);
        EXPECT_EQ(client->fType, FRESOURCECLIENT_ACTOR);
        EXPECT_TRUE(client->fIsRegistered());
    }
    // Both were made from "rock", so only the private rule can keep them apart.
    EXPECT_NE(mesh[0], mesh[1]);
    EXPECT_NE(mesh[0], actors->fActor.client);
    // The CRC given in the record reaches the client unchanged.
    EXPECT_EQ(mesh[2]->fNameCRC, 0x77u);

    meshes->UnregisterResourceClients();
    EXPECT_EQ(meshes->fMesh1.client, nullptr);
    EXPECT_EQ(meshes->fTexture.client, nullptr);   // the base's, released first
    // Five less the emitter's one. The other three classes still hold the texture, so reading it
    // here is valid.
    EXPECT_EQ(smoke->fRefCount, 4);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{particles, trail, actors, moreActors, meshes, sparks})
        c->Release();
}

// The locations 9 and 0 lie on either side of the range. Such a reference still gets a client
// object, but one that stays out of the registry, so its class alone must free it.
TEST_F(EngineClassClients, ADeployLocationOutsideOneToFourGivesAClientNeverRegisteredAndFreedOnRelease)
{
    auto* a = Read<CECDefaultSingleTrailEffect>("DefaultSingleTrailEffect", {{"fTexture", {0x1234u, 9}}});
    auto* b = Read<CECDefaultSingleTrailEffect>("DefaultSingleTrailEffect", {{"fTexture", {0x1234u, 0}}});
    a->RegisterResourceClients(world, 1, 2);
    b->RegisterResourceClients(world, 1, 2);
    ASSERT_NE(a->fTexture.client, nullptr);
    ASSERT_NE(b->fTexture.client, nullptr);
    EXPECT_FALSE(a->fTexture.client->fIsRegistered());
    // Both references carry the CRC 0x1234, which would have given one client had the first been
    // registered.
    EXPECT_NE(a->fTexture.client, b->fTexture.client);   // nothing registered to share
    a->Release();   // the heap's check at the end tells that both clients went
    b->Release();
}

// Fix-up has work only on pass 0, where it must reach the player's own reference and those inside
// each action of both lists. The test then copies the player to see who owns the lists.
TEST_F(EngineClassClients, FixUpResolvesTheListsAndTheNodeOnPassZeroOnlyAndNothingWithoutAWorld)
{
    CFWorldNode* door = Place("Door");
    CFWorldNode* pad = Place("Pad");
    // One action record serves three times, twice in the jump list and once in the landing list,
    // so the lists differ in length while all their nodes resolve to "Door".
    WsAction show;
    std::string error;
    ASSERT_TRUE(wsActionRecord(wsGameSchema, "ShowNode", {{"fNode", "Door"}, {"fShow", 1}}, &show, &error)) << error;
    auto* player = Read<CECDefaultVuntoPlayer1stPerson>(
        "DefaultVuntoPlayer1stPerson",
        {{"fJumpActions", std::vector<WsAction>{show, show}}, {"fLandingActions", std::vector<WsAction>{show}},
         {"fController", "Pad"}, {"fJumpChannel", 3}});
    ASSERT_NE(player->fJumpActions, nullptr);
    ASSERT_NE(player->fLandingActions, nullptr);
    // Gives the address of the entry's reference, so that the tests can both overwrite and read
    // it. The cast holds because every entry here was made from a ShowNode record.
    auto shown = [](CFActionListEntry* entry) { return &static_cast<CFShowNode*>(entry)->fNode; };
    // Index 0 is the controller, which names "Pad"; 1 to 3 are the actions, which name "Door". The
    // check after pass 0 relies on this order.
    TFNodeReference* references[] = {&player->fController, shown(player->fJumpActions),
                                     shown(player->fJumpActions->fNext), shown(player->fLandingActions)};
    // A marker that is only compared and never followed. It tells a reference that fix-up left
    // alone from one that it set to null.
    CFWorldNode* const stale = reinterpret_cast<CFWorldNode*>(player);   // any non-null pointer
    auto spoil = [&] {
        for (TFNodeReference* reference : references)
            reference->node = stale;
    };

    spoil();
    // Pass 1 must leave the marker in all four references.
    player->PostLoadFixup(world, 1);
    for (TFNodeReference* reference : references)
        EXPECT_EQ(reference->node, stale);
    player->PostLoadFixup(world, 0);
    EXPECT_EQ(player->fController.node, pad);
    for (TFNodeReference* reference : {references[1], references[2], references[3]})
        EXPECT_EQ(reference->node, door);
    // Without a world there are no nodes; the lists are fixed up all the same.
    spoil();
    // Null must replace the marker, which shows that fix-up wrote to the references inside the
    // lists too and did not simply return when it had no world.
    player->PostLoadFixup(nullptr, 0);
    for (TFNodeReference* reference : references)
        EXPECT_EQ(reference->node, nullptr);

    // A copy owns lists of its own, and outlives the source's.
    auto* copy = static_cast<CECDefaultVuntoPlayer1stPerson*>(frReplicateEntityClass(player));
    ASSERT_NE(copy, player);
    ASSERT_NE(copy->fJumpActions, nullptr);
    EXPECT_NE(copy->fJumpActions, player->fJumpActions);
    EXPECT_NE(copy->fLandingActions, player->fLandingActions);
    EXPECT_EQ(copy->fJumpActions->fNext->fNext, copy->fJumpActions);   // a ring of two
    // The CRC is compared rather than the node, since the fix-up without a world has just cleared
    // the nodes.
    EXPECT_EQ(shown(copy->fLandingActions)->crc, door->fNameCRC);
    EXPECT_EQ(copy->fJumpChannel, 3);
    player->Release();
    // Read after the source has released its lists: a copy that shared them would be reading freed
    // memory here.
    EXPECT_EQ(shown(copy->fJumpActions->fNext)->crc, door->fNameCRC);
    copy->Release();
}

// Each class adds references at its own level or takes them from a base, and one fix-up call on
// the object must reach them all. A name that is not in the world must end as null, not as an
// error.
TEST_F(EngineClassClients, InheritedNodeReferencesAreFixedUpWithTheClassesOwnAndMissingNodesStayNull)
{
    // The order matches the references array below, so that index i pairs a name with the
    // reference that asked for it.
    const char* names[] = {"Jet", "A", "B", "C", "D", "T"};
    for (const char* name : names)
        Place(name);
    auto* smoke = Read<CECSmokeEffect>("SmokeEffect", {{"fJetNode", "Jet"}});
    auto* spinner = Read<CECSpinnerElectricityEffect>("SpinnerElectricityEffect", {{"fStartNode", "A"}, {"fEndNode", "B"}});
    auto* system = Read<CECSimSystemBuoyancyBox>("SimSystemBuoyancyBox", {{"fCollisionNode", "C"}, {"fAttachTo", "D"}});
    auto* advanced = Read<CECWorldNodeAdvanced>("WorldNodeAdvanced", {{"fTargetNode", "T"}});
    auto* conversation = Read<CECConversationCamera>("ConversationCamera", {{"fSceneObject", "Npc"}});   // no such node
    TFNodeReference* references[] = {&smoke->fJetNode,        &spinner->fStartNode, &spinner->fEndNode,
                                     &system->fCollisionNode, &system->fAttachTo,   &advanced->fTargetNode};
    CFEntityClass* classes[] = {smoke, spinner, system, advanced, conversation};
    for (CFEntityClass* c : classes) {
        // Pass 2 goes first so that a class is seen to resolve on pass 0 even after another pass
        // has run.
        c->PostLoadFixup(world, 2);
        c->PostLoadFixup(world, 0);
    }
    // The expected node comes from the world's own search. Two nulls would also compare equal, so
    // the check that follows makes sure that at least the jet node was really found.
    for (size_t i = 0; i < std::size(references); i++)
        EXPECT_EQ(references[i]->node, world->FindNodeByCrc(bkStringLwrCRC(names[i], 0), nullptr, 0)) << names[i];
    EXPECT_NE(smoke->fJetNode.node, nullptr);
    EXPECT_EQ(conversation->fSceneObject.node, nullptr);
    // A copy takes the resolved pointer as it is.
    auto* copy = static_cast<CECWorldNodeAdvanced*>(frReplicateEntityClass(advanced));
    EXPECT_EQ(copy->fTargetNode.node, advanced->fTargetNode.node);
    copy->Release();
    for (CFEntityClass* c : classes)
        c->Release();
}

// Running out of data is met at two levels: the stream drops the whole class, while Parse on its
// own finishes and fills what is missing with zeros.
TEST_F(EngineClassClients, AShortRecordStopsAtTheEndOfTheDataWithZerosAndNothingLeaks)
{
    WsEntityClass record = ClassRecord("DefaultVuntoPlayer1stPerson", {{"fTurnSpeed", 10.0}});
    // The two that stay are the turn speed, given as 10, and the move speed, which the record
    // fills with its default of 100.
    record.fields.resize(2);   // two of its floats, then the data ends
    WsTokens tokens;
    wsEntityClass(&tokens, record);
    for (WsForm form : {WsForm::Text, WsForm::Binary}) {
        // As the loader reads it: the stream fails and the class is dropped.
        EXPECT_EQ(Stream(tokens, form).fGetNextEntityClass(1), nullptr);
        EXPECT_TRUE(parser.fFailed);
        // Its fields read alone: the two values, then zeros.
        Stream(record.fields, form);
        auto* player = static_cast<CECDefaultVuntoPlayer1stPerson*>(EntityClassFactory_DefaultVuntoPlayer1stPerson());
        // Parse returns 0 even though the data ended early; the failure shows only in the parser's
        // flag.
        EXPECT_EQ(player->Parse(&parser), 0);
        EXPECT_TRUE(parser.fFailed);
        EXPECT_EQ(player->fTurnSpeed, 10.0f);
        EXPECT_EQ(player->fMoveSpeed, 100.0f);
        // A new instance starts with 500 here, so the zero shows that Parse writes over the
        // default when a token is missing instead of keeping it.
        EXPECT_EQ(player->fJumpImpulse, 0.0f);
        // No list was read, so none was built, and the release below has nothing of the kind to
        // free.
        EXPECT_EQ(player->fJumpActions, nullptr);
        EXPECT_EQ(player->fController.crc, 0u);
        player->Release();
    }
}

}   // namespace
