// The destructible, pick-up, attachment and manager classes' resource
// clients (private, shared, none for a name of 0, never registered outside
// the deploy locations), their node references fixed up on pass 0 only, and
// token strings cut to their buffers with the record kept in step.
#include <vector>

#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "fGameClassesTestSupport.h"

namespace {

using HazardPropClassClients = GameClasses;

// Fields 12 to 14 and 25 to 27: private actors, registered in that order; a
// name of 0 makes none, and a first stage actor of 0 does not stop the
// second and third.
TEST_F(HazardPropClassClients, ADestructiblesActorsArePrivateInFieldOrderAndANameOfZeroMakesNone)
{
    // The pair {0.0, 4.0} stands for a name of 0. One such pair is the first stage actor and the
    // other the middle shard actor, so a loop that stopped at an empty name would miss actors in
    // both groups.
    const WsValues values = {{"fStageActor1", {0.0, 4.0}}, {"fStageActor2", "crack"}, {"fStageActor3", "rubble"},
                             {"fShardActor1", "shard"},    {"fShardActor2", {0.0, 4.0}}, {"fShardActor3", "chip"}};
    // Two objects are read from the same values, because only a second user of the same names can
    // show that the clients are not shared.
    auto* a = Read<CECDestructableObject>("Destructable Object", values);
    auto* b = Read<CECDestructableObject>("Destructable Object", values);
    a->RegisterResourceClients(world, 1, 2);
    b->RegisterResourceClients(world, 1, 2);
    EXPECT_EQ(a->fStageActor1.client, nullptr);
    EXPECT_EQ(a->fShardActor2.client, nullptr);
    // The rows are in field order and leave out the two empty names, so the table also serves as
    // the expected order of registration further down.
    const struct {
        TFResourceReference* ra;
        TFResourceReference* rb;
        const char* name;
    } named[] = {{&a->fStageActor2, &b->fStageActor2, "crack"},
                 {&a->fStageActor3, &b->fStageActor3, "rubble"},
                 {&a->fShardActor1, &b->fShardActor1, "shard"},
                 {&a->fShardActor3, &b->fShardActor3, "chip"}};
    for (const auto& n : named) {
        ASSERT_NE(n.ra->client, nullptr) << n.name;
        EXPECT_NE(n.ra->client, n.rb->client) << n.name;
        EXPECT_EQ(n.ra->client->fType, FRESOURCECLIENT_ACTOR) << n.name;
        EXPECT_EQ(n.ra->client->fNameCRC, bkStringLwrCRC(n.name, 0)) << n.name;
        EXPECT_TRUE(n.ra->client->fFlags & FRESOURCECLIENT_GENERIC) << n.name;
    }
    // Registered in field order: the handler's ring holds a's four, then b's.
    std::vector<uint32_t> order;
    // The handler's own fClients is the head of the ring and not a client, so the walk begins
    // after it and ends on coming back to it.
    for (CFResourceClient* c = feResourceHandler->fClients.fRegNext; c != &feResourceHandler->fClients;
         c = c->fRegNext)
        order.push_back(c->fNameCRC);
    // Four named actors in each of two objects make 8, so the empty names added nothing. It is an
    // assertion because the loop below indexes up to order[7].
    ASSERT_EQ(order.size(), 8u);
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(order[i], bkStringLwrCRC(named[i].name, 0)) << i;
        EXPECT_EQ(order[i + 4], order[i]) << i;
    }
    // Only a is unregistered by hand. b goes to Release() with its clients still registered, so
    // both ways of giving them up are used.
    a->UnregisterResourceClients();
    for (const auto& n : named)
        EXPECT_EQ(n.ra->client, nullptr) << n.name;
    a->Release();
    b->Release();
}

// Each projectile manager holds a client of its own, even for one actor.
TEST_F(HazardPropClassClients, EachProjectileManagerHoldsItsOwnActorAndUnregisteringTwiceDoesNothing)
{
    auto* a = Read<CECProjectileManager>("ProjectileManager", {{"fActor", "bolt"}});
    auto* b = Read<CECProjectileManager>("ProjectileManager", {{"fActor", "bolt"}});
    // Read with no values, so its actor keeps the default and no client is expected.
    auto* none = Read<CECProjectileManager>("ProjectileManager");
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{a, b, none})
        c->RegisterResourceClients(world, 1, 2);
    ASSERT_NE(a->fActor.client, nullptr);
    EXPECT_NE(a->fActor.client, b->fActor.client);
    EXPECT_EQ(a->fActor.client->fType, FRESOURCECLIENT_ACTOR);
    EXPECT_EQ(a->fActor.client->fRefCount, 1);
    EXPECT_EQ(none->fActor.client, nullptr);
    a->UnregisterResourceClients();
    EXPECT_EQ(a->fActor.client, nullptr);
    // The first call left the pointer null, and the second must accept that. The count of b's
    // client is checked afterwards to show that neither call touched it.
    a->UnregisterResourceClients();
    EXPECT_EQ(a->fActor.client, nullptr);
    ASSERT_NE(b->fActor.client, nullptr);
    EXPECT_EQ(b->fActor.client->fRefCount, 1);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{a, b, none})
        c->Release();
}

TEST_F(HazardPropClassClients, AnAttachmentsTextureIsPrivate)
{
    // Neither object reads a record, so the textures registered are the ones set when an instance
    // is initialised.
    auto* a = Made<CECPropAttachment>("PropAttachment");
    auto* b = Made<CECSpectralEyes>("Spectral Eyes");
    a->RegisterResourceClients(world, 1, 2);
    b->RegisterResourceClients(world, 1, 2);
    ASSERT_NE(a->fTexture.client, nullptr);
    EXPECT_NE(a->fTexture.client, b->fTexture.client);
    EXPECT_EQ(a->fTexture.client->fType, FRESOURCECLIENT_TEXTURE);
    EXPECT_EQ(a->fTexture.client->fNameCRC, bkStringLwrCRC("t__effect_bubble", 0));
    a->Release();
    b->Release();
}

// Classic pellets and ghost-object infos naming one texture share a client.
TEST_F(HazardPropClassClients, PelletsAndGhostInfosNamingOneTextureShareAClient)
{
    auto* a = Made<CECClassicPowerPellet>("ClassicPowerPellet");
    // Only the second texture is emptied here. The first and third are therefore used by both
    // pellets and reach a count of 2, while the second is used by a alone and stays at 1.
    auto* b = Read<CECClassicPowerPellet>("ClassicPowerPellet", {{"fTexture2", {0.0, 4.0}}});
    a->RegisterResourceClients(world, 1, 2);
    b->RegisterResourceClients(world, 1, 2);
    EXPECT_EQ(b->fTexture2.client, nullptr);
    ASSERT_NE(b->fTexture1.client, nullptr);
    ASSERT_NE(b->fTexture3.client, nullptr);
    EXPECT_EQ(a->fTexture1.client, b->fTexture1.client);
    EXPECT_EQ(a->fTexture3.client, b->fTexture3.client);
    // Kept in a local because a is about to be released. It stays valid after that, since b still
    // holds the client.
    CFResourceClient* shared = a->fTexture1.client;
    EXPECT_EQ(shared->fRefCount, 2);
    EXPECT_EQ(shared->fType, FRESOURCECLIENT_TEXTURE);
    EXPECT_EQ(a->fTexture2.client->fRefCount, 1);
    // Releasing without unregistering first must still give up a's use of the client: the count
    // goes from 2 to 1 and b keeps the same one.
    a->Release();
    EXPECT_EQ(shared->fRefCount, 1);
    EXPECT_EQ(b->fTexture1.client, shared);
    b->Release();

    auto* i1 = Made<CECGhostObjectInfo>("GhostObjectInfo");
    // A record that differs in another field must not keep the two infos from sharing the texture.
    auto* i2 = Read<CECGhostObjectInfo>("GhostObjectInfo", {{"fRealFromStart", 1}});
    i1->RegisterResourceClients(world, 1, 2);
    i2->RegisterResourceClients(world, 1, 2);
    ASSERT_NE(i1->fPatternTexture.client, nullptr);
    EXPECT_EQ(i1->fPatternTexture.client, i2->fPatternTexture.client);
    EXPECT_EQ(i2->fRealFromStart, 1);
    // The other way round from the pellets: the later user goes first and the earlier one keeps
    // the client.
    i2->Release();
    EXPECT_EQ(i1->fPatternTexture.client->fRefCount, 1);
    i1->Release();
}

TEST_F(HazardPropClassClients, AnActorOutsideTheDeployLocationsIsNeverRegisteredAndFreedOnUnregistering)
{
    // The pair is a name, 1234, and a location, 7, which is outside the deploy locations.
    auto* d = Read<CECDestructableObject>("Destructable Object", {{"fShardActor1", {1234.0, 7.0}}});
    d->RegisterResourceClients(world, 1, 2);
    // A client is made all the same, so a client that is not null does not mean a registered one.
    ASSERT_NE(d->fShardActor1.client, nullptr);
    EXPECT_FALSE(d->fShardActor1.client->fIsRegistered());
    // Unregistering must also clear a client that was never registered.
    d->UnregisterResourceClients();
    EXPECT_EQ(d->fShardActor1.client, nullptr);
    d->Release();
}

TEST_F(HazardPropClassClients, NodeReferencesAreFixedUpOnPassZeroOnly)
{
    // Each record names only some of its references. Others, such as fGhostPuzzle, fKeypad2 and
    // fNode4, keep their defaults, so the fix-up is tried on named and unnamed ones alike.
    auto* spawner = Read<CECGenericSpawner>("GenericSpawner", {{"fCollectible", "Gem"}, {"fPortal", "Gate"}});
    auto* platform = Read<CECMovingPlatform>("MovingPlatform", {{"fSpline", "Path"}, {"fAudio", "Hum"}});
    auto* doors = Read<CECDoors>("Doors", {{"fKeypad1", "Pad"}, {"fSecondLeafNode", "Leaf"}});
    auto* debris = Read<CECFallingDebris>("FallingDebris", {{"fNode1", "A"}, {"fNode6", "F"}});
    auto* point = Read<CECMekkoTargetPoint>("Mekko Target Point", {{"fPath", "Track"}});
    auto* bounce = Read<CECButtBouncePlatform>("ButtBouncePlatform", {{"fLinkedNode", "Link"}});
    const std::vector<TFNodeReference*> references = {
        &spawner->fGhostPuzzle,    &spawner->fCollectible, &spawner->fAvoidanceSpline, &spawner->fEntranceSpline,
        &spawner->fNode25,         &spawner->fPortal,      &platform->fSpline,         &platform->fAudio,
        &doors->fKeypad1,          &doors->fKeypad2,       &doors->fSecondLeafNode,    &debris->fNode1,
        &debris->fNode4,           &debris->fNode6,        &point->fPath,              &bounce->fLinkedNode,
        &bounce->fAudio,
    };
    ExpectNodesFixedUpOnPassZeroOnly({spawner, platform, doors, debris, point, bounce}, references);
    // The fix-up nulls the node but keeps the CRC of the name.
    EXPECT_EQ(spawner->fPortal.crc, bkStringLwrCRC("Gate", 0));
    // The list type is spelt out because the pointers are of different classes, from which no
    // common type would be deduced.
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{spawner, platform, doors, debris, point, bounce})
        c->Release();
}

// Tokens keep 31 (doors, keypads) or 63 (projectile effects) characters and
// the terminator; the cut is a parser warning and the next field reads right.
TEST_F(HazardPropClassClients, LongTokensAreCutToTheirBuffersAndTheRecordStaysInStep)
{
    // 31 characters just fit, 32 is the first length to be cut, and 100 is far beyond the buffer.
    for (size_t length : {31u, 32u, 100u}) {
        const std::string token(length, 'd');
        for (WsForm form : {WsForm::Text, WsForm::Binary}) {
            auto* doors = Parsed<CECDoors>("Doors", {{"fSecondLeafActor", token}, {"fStartState", 6u}}, form);
            EXPECT_EQ(std::string(doors->fSecondLeafActor), token.substr(0, 31)) << length;
            // Were the characters cut off left in the stream, they would be taken for the fields
            // that follow, and this value would not come out as 6.
            EXPECT_EQ(doors->fStartState, 6u) << length;
            // Stream() clears the count, so it belongs to this record alone: 0 for 31 characters,
            // and a single warning for 32 as for 100, however much is cut.
            EXPECT_EQ(parser.fErrorCount, length > 31 ? 1 : 0) << length;
            doors->Release();
        }
        auto* pad = Parsed<CECKeyPad>("KeyPad", {{"fUnlockedActor", token}});
        EXPECT_EQ(std::string(pad->fUnlockedActor), token.substr(0, 31)) << length;
        pad->Release();
    }
    // The same three cases around the larger limit: 63 fits, 64 loses one character and 100 loses
    // 37.
    for (size_t length : {63u, 64u, 100u}) {
        const std::string name(length, 'p');
        auto* manager = Parsed<CECProjectileManager>("ProjectileManager",
                                                     {{"fHitEffect", name}, {"fExpireEffect", "fizz"}, {"fKind", 2}});
        EXPECT_EQ(std::string(manager->fHitEffect), name.substr(0, 63)) << length;
        // A short token right after the long one must arrive whole, and so must the number after
        // it.
        EXPECT_STREQ(manager->fExpireEffect, "fizz");
        EXPECT_EQ(manager->fKind, 2);
        EXPECT_EQ(parser.fErrorCount, length > 63 ? 1 : 0) << length;
        manager->Release();
    }
}

}   // namespace
