// The prop body base and the props on it, the collectibles, the cloth, the
// hint prop and the scenery: defaults, fused blends, clients and fix-up.
#include <cstring>

#include "feCore/CFResource.h"
#include "fGameClassesTestSupport.h"

namespace {

using PropClasses = GameClasses;

// Of the fields set here only the strength is interpolated. The ghost node, the map and its blend
// mode differ between the sources, yet the result must keep the defaults of the fresh instance.
TEST_F(PropClasses, APropBodyBaseBlendsOnlyItsStrength)
{
    auto* a = Read<CECScenic>("Scenic", {{"fGhostObjectInfo", "A"}, {"fEnvironmentMapBlend", 1u},
                                         {"fEnvironmentMapStrength", 0.25}, {"fEnvironmentMap", "chrome"}});
    auto* b = Read<CECScenic>("Scenic", {{"fGhostObjectInfo", "B"}, {"fEnvironmentMapBlend", 3u},
                                         {"fEnvironmentMapStrength", 0.75}, {"fEnvironmentMap", "gold"}});
    auto* scenic = Made<CECScenic>("Scenic");
    EXPECT_EQ(scenic->fEnvironmentMapStrength, 0.5f);
    EXPECT_EQ(scenic->fEnvironmentMap.deploy, 4);
    // A value far from both sources and from the default shows that the blend overwrites the field
    // and takes nothing from what it held before.
    scenic->fEnvironmentMapStrength = 9.0f;
    scenic->BlendValues(a, b, 0.25f);
    // 0.25 + (0.75 - 0.25) x 0.25 = 0.375, which is exact in binary.
    EXPECT_EQ(scenic->fEnvironmentMapStrength, 0.375f);
    EXPECT_EQ(scenic->fEnvironmentMapBlend, 0u);
    EXPECT_EQ(scenic->fEnvironmentMap.crc, 0u);
    EXPECT_EQ(scenic->fGhostObjectInfo.crc, 0u);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{a, b, scenic})
        c->Release();
}

// The environment map is a typed texture client, one for every class naming it.
TEST_F(PropClasses, ClassesNamingOneEnvironmentMapShareOneTypedClient)
{
    // Two classes name the same map, a third names another and the last names none, which covers
    // sharing, separation and absence in one pass of registration.
    auto* scenic = Read<CECScenic>("Scenic", {{"fEnvironmentMap", "chrome"}});
    auto* coin = Read<CECCoinCollectible>("Coin Collectible", {{"fEnvironmentMap", "chrome"}});
    auto* arrow = Read<CECBobbingArrow>("BobbingArrow", {{"fEnvironmentMap", "gold"}});
    auto* none = Read<CECMazeDashStrip>("MazeDashStrip");
    // The array behind a named initializer list lives as long as the list, so it can be walked
    // here to register and again at the end to release.
    const std::initializer_list<CFEntityClass*> all = {scenic, coin, arrow, none};
    for (CFEntityClass* c : all)
        c->RegisterResourceClients(world, 1, 2);
    // The pointer is kept in a local because the client is still examined after scenic has
    // unregistered and given up its hold.
    CFResourceClient* chrome = scenic->fEnvironmentMap.client;
    ASSERT_NE(chrome, nullptr);
    EXPECT_NE(dynamic_cast<CFTextureResource*>(chrome), nullptr);
    EXPECT_FALSE(chrome->fFlags & FRESOURCECLIENT_GENERIC);   // not a plain resource
    EXPECT_EQ(chrome->fType, FRESOURCECLIENT_TEXTURE);
    EXPECT_EQ(coin->fEnvironmentMap.client, chrome);
    // One count each for scenic and coin; the arrow's gold map has a client of its own.
    EXPECT_EQ(chrome->fRefCount, 2);
    ASSERT_NE(arrow->fEnvironmentMap.client, nullptr);
    EXPECT_NE(arrow->fEnvironmentMap.client, chrome);
    EXPECT_EQ(none->fEnvironmentMap.client, nullptr);
    scenic->UnregisterResourceClients();
    // Unregistering one user gives back one count. The coin still holds the other, which keeps the
    // client alive for this check.
    EXPECT_EQ(chrome->fRefCount, 1);
    for (CFEntityClass* c : all)
        c->Release();
}

TEST_F(PropClasses, APropBodyBasesThreeNodesAndAKeysThreeAreFixedUpOnPassZeroOnly)
{
    auto* maze = Read<CECMazeMesh>("MazeMesh", {{"fGhostObjectInfo", "Info"}, {"fGhostPuzzle", "Puzzle"},
                                                {"fBrokenPartsManager", "Debris"}, {"fMazeNode", "Cells"}});
    auto* key = Read<CECKeyCollectible>("KeyCollectible", {{"fCarrier", "Cart"}, {"fLock", "Gate"},
                                                           {"fKeyObject", "Key"}, {"fSpline", "Path"}});
    // The mesh supplies all three nodes of the base and its own maze node. The key supplies its
    // three and the spline, with one base node repeated to show that the base's fix-up also runs
    // for a second class.
    const std::vector<TFNodeReference*> references = {
        &maze->fGhostObjectInfo, &maze->fGhostPuzzle, &maze->fBrokenPartsManager, &maze->fMazeNode,
        &key->fGhostObjectInfo,  &key->fCarrier,      &key->fLock,                &key->fKeyObject,
        &key->fSpline,
    };
    ExpectNodesFixedUpOnPassZeroOnly({maze, key}, references);
    // The reference still holds the CRC of the name it was read with after the fix-up passes.
    EXPECT_EQ(key->fSpline.crc, bkStringLwrCRC("Path", 0));
    maze->Release();
    key->Release();
}

// Covers two separate things: how sizes and counts blend, and that each cloth gets texture clients
// of its own even when the names are the same.
TEST_F(PropClasses, ClothSizesBlendAndItsCountsTruncateItsTwoClientsArePrivate)
{
    auto* a = Read<CECCloth>("Cloth", {{"fWidth", 10.0}, {"fColumns", 4u}, {"fRows", 7u}, {"fCreationOption", 1},
                                       {"fTexture1", "flag"}, {"fTexture2", "pole"}});
    auto* b = Read<CECCloth>("Cloth", {{"fWidth", 30.0}, {"fColumns", 7u}, {"fRows", 2u}, {"fCreationOption", 0},
                                       {"fTexture1", "flag"}, {"fTexture2", "pole"}});
    auto* cloth = Made<CECCloth>("Cloth");
    EXPECT_EQ(cloth->fHeight, 50.0f);
    EXPECT_EQ(cloth->fColumns, 4u);
    cloth->BlendValues(a, b, 0.5f);
    EXPECT_EQ(cloth->fWidth, 20.0f);
    // Neither record states a height, so both sources hold the default 50 and the blend gives 50
    // again.
    EXPECT_EQ(cloth->fHeight, 50.0f);
    // 5.5 becomes 5, which rules out rounding to the nearest. The rows below fall from 7 to 2, so
    // truncation is also tried on a blend that goes down.
    EXPECT_EQ(cloth->fColumns, 5u);   // 5.5
    EXPECT_EQ(cloth->fRows, 4u);      // 4.5
    EXPECT_EQ(cloth->fCreationOption, 0);

    a->RegisterResourceClients(world, 1, 2);
    b->RegisterResourceClients(world, 1, 2);
    ASSERT_NE(a->fTexture1.client, nullptr);
    ASSERT_NE(a->fTexture2.client, nullptr);
    EXPECT_EQ(a->fTexture1.client->fType, FRESOURCECLIENT_TEXTURE);
    EXPECT_EQ(a->fTexture2.client->fType, FRESOURCECLIENT_ACTOR);   // as registered, an actor
    // Both cloths name the same flag and pole but must not share clients, unlike the environment
    // map, where one name gives one client.
    EXPECT_NE(a->fTexture1.client, b->fTexture1.client);
    EXPECT_NE(a->fTexture2.client, b->fTexture2.client);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{a, b, cloth})
        c->Release();
}

TEST_F(PropClasses, CollectiblesStartWithTheirTypesAndStates)
{
    struct Case {
        const char* display;
        uint32_t type;
        uint8_t active;
        uint8_t bob;
    };
    // The three crystals are the ones that start active, and the key is the only one that does not
    // bob. The defaults that are alike for every row are checked in the loop and have no column.
    const Case cases[] = {
        {"Collectible", 10, 0, 1},          {"HealthCollectible", 2, 0, 1},     {"FruitCollectible", 9, 0, 1},
        {"Coin Collectible", 10, 0, 1},     {"BigHealthCollectible", 3, 0, 1},  {"ExtraLifeCollectible", 4, 0, 1},
        {"RedCrystal", 1, 1, 1},            {"KeyCollectible", 14, 0, 0},       {"MazeFruitCollectible", 9, 0, 1},
        {"StarwispCollectible", 15, 0, 1},  {"MazePowerUp", 16, 0, 1},          {"YellowCrystal", 23, 1, 1},
        {"BlueCrystal", 24, 1, 1},          {"CardCollectible", 25, 0, 1},      {"GulpoTrophy", 30, 0, 1},
    };
    for (const Case& c : cases) {
        // The fields compared belong to the collectible base, so its pointer type serves every
        // row. The fruit kind and the travel time belong to derived classes and are checked after
        // the loop with their own types.
        auto* collectible = Made<CECCollectible>(c.display);
        EXPECT_EQ(collectible->fCollectibleType, c.type) << c.display;
        EXPECT_EQ(collectible->fActiveAtStart, c.active) << c.display;
        EXPECT_EQ(collectible->fBob, c.bob) << c.display;
        EXPECT_EQ(collectible->fSpin, 1) << c.display;
        EXPECT_EQ(collectible->fRespawns, 0) << c.display;
        EXPECT_EQ(collectible->fRespawnDelay, 15.0f) << c.display;
        EXPECT_EQ(collectible->fGlowTexture.client, nullptr) << c.display;
        EXPECT_EQ(collectible->fEnvironmentMapStrength, 0.5f) << c.display;
        collectible->Release();
    }
    auto* fruit = Made<CECFruitCollectible>("FruitCollectible");
    EXPECT_EQ(fruit->fFruitKind, 3u);
    fruit->Release();
    auto* key = Made<CECKeyCollectible>("KeyCollectible");
    EXPECT_EQ(key->fTravelTime, 2.0f);
    key->Release();
}

// The starwisp names the maze by the lower-case CRC of "Maze Cell Array".
TEST_F(PropClasses, AStarwispNamesTheMazeCellArrayByDefault)
{
    auto* starwisp = Made<CECStarwispCollectible>("StarwispCollectible");
    EXPECT_EQ(starwisp->fMazeCellArray.crc, 0xD07CB1DDu);
    EXPECT_EQ(starwisp->fMazeCellArray.node, nullptr);
    // Pass 0 is the pass that resolves nodes, so the null that follows comes from a lookup that
    // found nothing and not from a pass that was skipped. A missing node leaves the reference
    // empty.
    starwisp->PostLoadFixup(world, 0);
    EXPECT_EQ(starwisp->fMazeCellArray.node, nullptr);   // no such node in this world
    starwisp->Release();
}

TEST_F(PropClasses, ACollectibleBlendsItsDelayAndACardItsNumberFused)
{
    auto* a = Read<CECCardCollectible>("CardCollectible", {{"fCardNumber", 13}, {"fRespawnDelay", 10.0},
                                                           {"fCollectibleType", 3u}, {"fBob", 0}});
    auto* b = Read<CECCardCollectible>("CardCollectible", {{"fCardNumber", 3}, {"fRespawnDelay", 20.0},
                                                           {"fCollectibleType", 5u}, {"fBob", 1}});
    auto* card = Made<CECCardCollectible>("CardCollectible");
    // 13 and 3 at 0.3 are exactly 10 with one rounding of the sum (9.99999905 with two).
    card->BlendValues(a, b, 0.3f);
    // The count is truncated, so the rounding decides the result: an exact 10 stays 10, while
    // 9.99999905 would become 9. Splitting the blend into two rounded steps would break this
    // check.
    EXPECT_EQ(card->fCardNumber, 10);
    EXPECT_EQ(card->fRespawnDelay, 13.0f);
    // Blending 3 and 5 would give 4; the type stays the card's own 25.
    EXPECT_EQ(card->fCollectibleType, 25u);
    EXPECT_EQ(card->fBob, 1);
    // The second blend goes into the same card. Its result, halfway between 13 and 3, is 8 and
    // owes nothing to the 10 left by the first.
    card->BlendValues(a, b, 0.5f);
    EXPECT_EQ(card->fCardNumber, 8);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{a, b, card})
        c->Release();
}

TEST_F(PropClasses, ACollectiblesGlowTextureIsAPrivateClient)
{
    auto* a = Read<CECHealthCollectible>("HealthCollectible", {{"fGlowTexture", "glow"}});
    auto* b = Read<CECRedCrystal>("RedCrystal", {{"fGlowTexture", "glow"}});
    a->RegisterResourceClients(world, 1, 2);
    b->RegisterResourceClients(world, 1, 2);
    ASSERT_NE(a->fGlowTexture.client, nullptr);
    // Two classes naming one glow texture get a client each, in contrast to the shared environment
    // map.
    EXPECT_NE(a->fGlowTexture.client, b->fGlowTexture.client);
    EXPECT_EQ(a->fGlowTexture.client->fType, FRESOURCECLIENT_TEXTURE);
    // The generic flag marks a plain resource client. The environment map's typed client has it
    // clear, so the two kinds of texture reference can be told apart by it.
    EXPECT_TRUE(a->fGlowTexture.client->fFlags & FRESOURCECLIENT_GENERIC);
    a->UnregisterResourceClients();
    EXPECT_EQ(a->fGlowTexture.client, nullptr);
    a->Release();
    b->Release();
}

TEST_F(PropClasses, BrokenPartsHintPropsAndSceneryHoldTheirDefaults)
{
    auto* part = Made<CECBrokenPart>("BrokenPart");
    const float values[7] = {3.0f, 1.0f, 0.75f, 0.3f, 100.0f, 75.0f, 20.0f};
    // The fields are gathered in the order of the expected values, so one comparison covers all
    // seven. The two lists must be kept in step when a field is added.
    const float held[7] = {part->fLifetime, part->fFadeTime,  part->fFadeTimeRandom, part->fDirectionBlend,
                           part->fSpread,   part->fUpward,    part->fUpwardRandom};
    EXPECT_EQ(0, std::memcmp(held, values, sizeof values));
    part->Release();

    auto* hint = Made<CECHintProp>("Hint Prop");
    EXPECT_EQ(hint->fOpacity, 0.0f);
    EXPECT_EQ(hint->fScale, 1.0f);
    hint->Release();

    auto* object = Made<CECSimpleRotatingObject>("Simple Rotating Object");
    auto* skybox = Made<CECSimpleRotatingSkybox>("SimpleRotatingSkybox");
    EXPECT_EQ(object->fSpeed, 45.0f);
    EXPECT_EQ(skybox->fTurnTime, 8.0f);
    EXPECT_EQ(object->fAxis, 1u);
    EXPECT_EQ(skybox->fRepeat, 1);
    EXPECT_EQ(skybox->fBlendMode, 0u);
    object->Release();
    skybox->Release();

    // The ghost's eye parts are plain CRCs: nothing resolves them.
    auto* eyes = Read<CECGhostAttachmentManager>("GhostAttachmentManager",
                                                 {{"fPartTemplates", {1.0, 2.0, 3.0, 4.0}}, {"fAttachNodes", {5.0, 6.0, 7.0, 8.0}}});
    // The null world is part of the check: a fix-up that tried to look up one of these CRCs would
    // have no world to search.
    eyes->PostLoadFixup(nullptr, 0);
    // The numbers are written as floating-point values and arrive as integers. The last part and
    // the first node are the two neighbours where the arrays meet in the record, so a shift by one
    // entry would show in either.
    EXPECT_EQ(eyes->fPartTemplates[3], 4u);
    EXPECT_EQ(eyes->fAttachNodes[0], 5u);
    eyes->Release();
}

}   // namespace
