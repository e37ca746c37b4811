// The characters, the playable characters and the master enemies: defaults,
// fused blends, the hero's texture, the enemy attribute block and values
// kept at their fields' widths.
#include "fGameClassesTestSupport.h"

namespace {

using CharacterClasses = GameClasses;

// Nothing is read from a record here, so the values are those an object has straight after Made.
// The blend tests further down depend on such values to tell a field that was left alone from one
// that was blended.
TEST_F(CharacterClasses, ACharacterStartsAtItsDefaultsAndPlayableOnesAtTheirTypes)
{
    auto* character = Made<CECCharacter>("character");
    for (uint8_t value : {character->fByte1, character->fByte2, character->fByte3, character->fByte4})
        EXPECT_EQ(value, 127);
    EXPECT_EQ(character->fLipSyncRotation1, 3.0f);
    EXPECT_EQ(character->fLipSyncRotation2, 3.0f);
    EXPECT_EQ(character->fBlobShadowSize, 50.0f);
    EXPECT_EQ(character->fLipSyncNode1, 0u);
    character->Release();

    struct Case {
        const char* display;
        uint32_t type;
        float shadow;
    };
    // A shadow of 75 goes with type 2 alone. Types 1, 4 and 5 keep the 50 that the plain character
    // above starts with.
    const Case cases[] = {
        {"playable character", 1, 50.0f}, {"ghost", 2, 75.0f},           {"Dorran", 2, 75.0f},
        {"Moxa", 2, 75.0f},               {"gulpo", 1, 50.0f},           {"mekko playable", 4, 50.0f},
        {"henchman playable", 5, 50.0f},  {"MazeGulpo", 1, 50.0f},       {"RaceGulpo", 1, 50.0f},
    };
    // The template argument is the same for all nine names, so the differing types and shadows
    // come from the display name. A new playable class needs its own row here.
    for (const Case& c : cases) {
        auto* playable = Made<CECPlayableCharacter>(c.display);
        EXPECT_EQ(playable->fPlayableCharacterType, c.type) << c.display;
        EXPECT_EQ(playable->fBlobShadowSize, c.shadow) << c.display;
        EXPECT_EQ(playable->fByte1, 127) << c.display;
        playable->Release();
    }
    auto* ghost = Made<CECGhost>("Moxa");
    EXPECT_EQ(ghost->fAmbientRed, 100);
    EXPECT_EQ(ghost->fGhostByte, 255);
    ghost->Release();
    auto* rival = Made<CECMekkoPlayable>("mekko playable");
    EXPECT_EQ(rival->fArmed, 0);
    EXPECT_EQ(rival->fMaxHealth, 1000u);
    EXPECT_EQ(rival->fHealthPickup, 200u);
    rival->Release();
}

// Both sources are read from records with values that differ in every listed field, while the
// target comes fresh from Made. A field that ends at neither source's value nor the midpoint was
// therefore left as the target had it.
TEST_F(CharacterClasses, ACharacterBlendsItsBytesAndFloatsAndKeepsItsWordsAndNode)
{
    auto* a = Read<CECGhost>("ghost", {{"fByte1", 0}, {"fHex5", 0x11u}, {"fLipSyncNode2", "jaw"},
                                       {"fShredEffect", "Shred"}, {"fBlobShadowSize", 40.0}, {"fAmbientRed", 0}});
    auto* b = Read<CECGhost>("ghost", {{"fByte1", 255}, {"fHex5", 0x22u}, {"fLipSyncNode2", "lip"},
                                       {"fShredEffect", "Other"}, {"fBlobShadowSize", 60.0}, {"fAmbientRed", 51}});
    auto* ghost = Made<CECGhost>("ghost");
    // At one half a byte is the midpoint with its fraction dropped: 0 and 255 give 127.5, kept as
    // 127, and 0 and 51 give 25.5, kept as 25. The float shadow needs no rounding, 40 and 60
    // giving 50.
    ghost->BlendValues(a, b, 0.5f);
    EXPECT_EQ(ghost->fByte1, 127);   // 127.5
    EXPECT_EQ(ghost->fBlobShadowSize, 50.0f);
    EXPECT_EQ(ghost->fAmbientRed, 25);
    // The sources hold 0x11 and 0x22, so 0 is the target's own word. The node and the effect below
    // are likewise neither "jaw" nor "lip", neither "Shred" nor "Other".
    EXPECT_EQ(ghost->fHex5, 0u);
    EXPECT_EQ(ghost->fLipSyncNode2, 0u);
    EXPECT_EQ(ghost->fShredEffect.crc, 0u);
    EXPECT_EQ(ghost->fPlayableCharacterType, 2u);

    // The rival's health blends as integers, its armed byte does not.
    auto* ra = Read<CECMekkoPlayable>("mekko playable", {{"fArmed", 1}, {"fMaxHealth", 1000u}, {"fHealthPickup", 15u}});
    auto* rb = Read<CECMekkoPlayable>("mekko playable", {{"fArmed", 0}, {"fMaxHealth", 2001u}, {"fHealthPickup", 0u}});
    auto* rival = Made<CECMekkoPlayable>("mekko playable");
    // The odd sums are deliberate inputs: 1000 and 2001 meet at 1500.5, 15 and 0 at 7.5, and both
    // lose the half. Rounding to nearest would give 1501 and 8.
    rival->BlendValues(ra, rb, 0.5f);
    EXPECT_EQ(rival->fMaxHealth, 1500u);     // 1500.5
    EXPECT_EQ(rival->fHealthPickup, 7u);     // 7.5
    EXPECT_EQ(rival->fArmed, 0);
    // The pointers have different class types, so the list names the base type; a bare braced list
    // would not deduce one element type.
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{a, b, ghost, ra, rb, rival})
        c->Release();
}

// The texture's CRC is a default of the class, but its client exists only between
// RegisterResourceClients and UnregisterResourceClients. The pointer is null before the first call
// and null again after the second.
TEST_F(CharacterClasses, TheHerosTextureIsRegisteredWithTheClassOnly)
{
    auto* hero = Made<CECGulpo>("gulpo");
    EXPECT_EQ(hero->fTexture.crc, 0xAFFA3564u);
    EXPECT_EQ(hero->fTexture.deploy, 4);
    EXPECT_EQ(hero->fTexture.client, nullptr);
    hero->RegisterResourceClients(world, 1, 2);
    ASSERT_NE(hero->fTexture.client, nullptr);
    EXPECT_EQ(hero->fTexture.client->fType, FRESOURCECLIENT_TEXTURE);
    // The client carries the same CRC as the field, so it is the class's value that reaches the
    // resource lookup.
    EXPECT_EQ(hero->fTexture.client->fNameCRC, 0xAFFA3564u);
    EXPECT_TRUE(hero->fTexture.client->fIsRegistered());
    hero->UnregisterResourceClients();
    EXPECT_EQ(hero->fTexture.client, nullptr);

    // Read as 0, it makes no client.
    auto* none = Read<CECGulpo>("gulpo", {{"fTexture", 0u}});
    none->RegisterResourceClients(world, 1, 2);
    EXPECT_EQ(none->fTexture.client, nullptr);
    // Unregistering must also cope with a field that never got a client, since a CRC of 0 leaves
    // the pointer null.
    none->UnregisterResourceClients();
    hero->Release();
    none->Release();
}

// The bools are packed from the top of a 32-bit word: 0xC0000000 is bits 31 and 30 set, the
// remaining bits clear.
TEST_F(CharacterClasses, MastersStartWithAPoolOfOneAndTheBlocksBoolsSet)
{
    auto* master = Made<CECMasterEnemy>("Master Enemy");
    EXPECT_EQ(master->fPoolSize, 1);
    master->Release();

    auto* henchman = Made<CECMasterHenchman>("Master Henchman");
    auto* gunner = Made<CECMasterGunnerDrone>("Master Gunner Drone");
    auto* bomber = Made<CECMasterBomberDrone>("Master Bomber Drone");
    auto* hunter = Made<CECMasterSpectralHunter>("Master Spectral Hunter");
    for (uint32_t word : {henchman->fAttributeBools, gunner->fAttributeBools, bomber->fAttributeBools,
                          hunter->fAttributeBools})
        EXPECT_EQ(word, 0xC0000000u);
    EXPECT_EQ(henchman->fHitPoints, 5);
    EXPECT_EQ(henchman->fAttackerLimit, 1);
    EXPECT_EQ(henchman->fMenaceDistance, 400.0f);
    EXPECT_EQ(henchman->fSightDistance, 2000.0f);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{henchman, gunner, bomber, hunter})
        c->Release();

    // The wall bug has a word of its own, and only bit 30 of it starts set.
    auto* bug = Made<CECMasterWallBug>("Master Wall Bug");
    EXPECT_EQ(bug->fWallBugBools, 0x40000000u);
    bug->Release();

    // A record whose bools are 0 clears the word; a record's bool keeps bit 0 of its token.
    struct Case {
        int turnsBack, goesOn;
        uint32_t word;
    };
    // fPatrolTurnsBack is bit 31 and fPatrolGoesOn bit 30. With 3 and 2 the low bits are 1 and 0,
    // giving 0x80000000; with 2 and 1 they are 0 and 1, giving 0x40000000. A test for non-zero
    // would set both bits in either case.
    for (const Case& c : {Case{0, 0, 0u}, Case{3, 2, 0x80000000u}, Case{2, 1, 0x40000000u}}) {
        auto* read = Read<CECMasterHenchman>("Master Henchman",
                                             {{"fPatrolTurnsBack", c.turnsBack}, {"fPatrolGoesOn", c.goesOn}});
        EXPECT_EQ(read->fAttributeBools, c.word) << c.turnsBack << " " << c.goesOn;
        read->Release();
    }
}

// Three layers are blended in one call: the master's pool size, the attribute block's numbers and
// the fields of the character and prop body bases. Integers drop their fraction, and switches,
// names and words stay with the target.
TEST_F(CharacterClasses, AMasterHenchmanBlendsItsPoolSizeAndTheBlocksBlendedFieldsAndNothingElse)
{
    const WsValues first = {{"fPoolSize", 1}, {"fKnotPause", 1.0}, {"fHitPoints", -3}, {"fAttackerLimit", 1},
                            {"fMenaceDistance", 400.0}, {"fNearRadius", 1000.0}, {"fSightDistance", 10.0},
                            {"fUsesSightCone", 1}, {"fEntrance", 1u}, {"fLimitAttackers", 1},
                            {"fPatrolSpline", "A"}, {"fEntranceAnimation", "walk"}, {"fPatrolGoesOn", 0},
                            {"fByte2", 0}, {"fEnvironmentMapStrength", 0.0}, {"fHex7", 5u}};
    // fUsesSightCone, fEntrance and fLimitAttackers are 1 in both records, so any blend would give
    // 1. Only a field that is not blended can still be 0 afterwards.
    const WsValues second = {{"fPoolSize", 4}, {"fKnotPause", 3.0}, {"fHitPoints", 8}, {"fAttackerLimit", 4},
                             {"fMenaceDistance", 600.0}, {"fNearRadius", 3000.0}, {"fSightDistance", 20.0},
                             {"fUsesSightCone", 1}, {"fEntrance", 1u}, {"fLimitAttackers", 1},
                             {"fPatrolSpline", "B"}, {"fEntranceAnimation", "run"}, {"fPatrolGoesOn", 0},
                             {"fByte2", 100}, {"fEnvironmentMapStrength", 1.0}, {"fHex7", 6u}};
    auto* a = Read<CECMasterHenchman>("Master Henchman", first);
    auto* b = Read<CECMasterHenchman>("Master Henchman", second);
    auto* blended = Made<CECMasterHenchman>("Master Henchman");
    blended->BlendValues(a, b, 0.5f);
    EXPECT_EQ(blended->fPoolSize, 2);         // 2.5
    EXPECT_EQ(blended->fKnotPause, 2.0f);     // block field 6
    // The midpoint of -3 and 8 is 2.5. Taken as an unsigned byte, -3 would be 253 and the result
    // 130.
    EXPECT_EQ(blended->fHitPoints, 2);        // field 8: 2.5, signed
    EXPECT_EQ(blended->fAttackerLimit, 2);    // field 13: 2.5
    EXPECT_EQ(blended->fMenaceDistance, 500.0f);
    EXPECT_EQ(blended->fNearRadius, 2000.0f);
    EXPECT_EQ(blended->fSightDistance, 15.0f);
    EXPECT_EQ(blended->fByte2, 50);           // the character's
    EXPECT_EQ(blended->fEnvironmentMapStrength, 0.5f);   // the prop body base's
    // Kept as the blended instance had them.
    EXPECT_EQ(blended->fUsesSightCone, 0);
    EXPECT_EQ(blended->fEntrance, 0u);
    EXPECT_EQ(blended->fLimitAttackers, 0);
    EXPECT_EQ(blended->fPatrolSpline.crc, 0u);
    EXPECT_EQ(blended->fEntranceAnimation, 0u);
    // Both records clear fPatrolGoesOn, so a word copied from either would lack bit 30. The full
    // 0xC0000000 is the target's default.
    EXPECT_EQ(blended->fAttributeBools, 0xC0000000u);
    EXPECT_EQ(blended->fHex7, 0u);

    // Hit points of -1 and 0 at one half: -0.5 truncated toward zero.
    auto* c = Read<CECMasterHenchman>("Master Henchman", {{"fHitPoints", -1}});
    auto* d = Read<CECMasterHenchman>("Master Henchman", {{"fHitPoints", 0}});
    // The target is used a second time and holds 2 hit points from the blend above, so the 0 is a
    // fresh result. Rounding down instead of toward zero would give -1.
    blended->BlendValues(c, d, 0.5f);
    EXPECT_EQ(blended->fHitPoints, 0);
    for (CFEntityClass* e : std::initializer_list<CFEntityClass*>{a, b, blended, c, d})
        e->Release();
}

// Values too large for a field are neither clamped nor refused; the low bits are kept. Hit points
// are a signed byte, so 200 becomes 200 - 256 = -56.
TEST_F(CharacterClasses, ValuesKeepTheirFieldsWidthsUnchecked)
{
    auto* henchman = Read<CECMasterHenchman>("Master Henchman", {{"fHitPoints", 200}, {"fPoolSize", 70000}});
    EXPECT_EQ(henchman->fHitPoints, -56);
    EXPECT_EQ(henchman->fPoolSize, 4464);   // 70000 - 65536
    henchman->Release();
    auto* racer = Read<CECRaceGulpo>("RaceGulpo", {{"fRacerNumber", 257}});
    // The racer number is one byte wide: 257 - 256 = 1.
    EXPECT_EQ(racer->fRacerNumber, 1);
    racer->Release();
}

// A record of another layout resets the class to its defaults before its
// tokens are read in the class's order.
TEST_F(CharacterClasses, ARecordOfAnotherSignatureDefaultsTheClassBeforeReading)
{
    CECMasterHenchman* shared = Shared<CECMasterHenchman>(FENTITYCLASSID_MASTERHENCHMAN);
    // Neither value is a default, so either one surviving the read would show that the reset had
    // not happened.
    shared->fPoolSize = 9;
    shared->fSightDistance = 1.0f;
    auto* read = static_cast<CECMasterHenchman*>(Stream(ForeignSharedRecord("Master Henchman", {{"fHitPoints", 7}})).fGetNextEntityClass(1));
    // The stream hands back the shared instance itself, so the record changes the object that was
    // altered above and no second one is made.
    ASSERT_EQ(read, shared);
    EXPECT_TRUE(AtEnd());
    // The differing layout counts as one parser error, yet the read goes on to the end of the
    // record and still takes its hit points.
    EXPECT_EQ(parser.fErrorCount, 1);
    EXPECT_EQ(read->fHitPoints, 7);
    EXPECT_EQ(read->fPoolSize, 1);   // the record's default, read after the reset
    EXPECT_EQ(read->fSightDistance, 2000.0f);
    read->Release();
}

TEST_F(CharacterClasses, PairedMastersShareTheirRecords)
{
    // A floor bug's record is a master enemy's; a sneaker's a spitter's.
    auto* floorBug = Read<CECMasterFloorBug>("Master Floor Bug", {{"fPoolSize", 6}});
    auto* master = Made<CECMasterEnemy>("Master Enemy");
    // Parse is called on the object directly, so it is given the record's fields alone. Reaching
    // the end exactly shows that the master enemy consumes as many tokens as the floor bug's
    // record holds.
    EXPECT_EQ(master->Parse(&Stream(ClassRecord("Master Floor Bug", {{"fPoolSize", 6}}).fields)), 0);
    EXPECT_TRUE(AtEnd());
    EXPECT_EQ(master->fPoolSize, floorBug->fPoolSize);
    // Equal signatures are what let one class read the other's record without the reset to
    // defaults tested above.
    EXPECT_EQ(master->fLayoutSignature, floorBug->fLayoutSignature);

    auto* sneaker = Read<CECMasterSpectralSneaker>("Master Spectral Sneaker", {{"fSpectralEffect", "glow"}});
    auto* spitter = Made<CECMasterSpectralSpitter>("Master Spectral Spitter");
    // The same check for the second pair, with a named effect in place of a number: the spitter
    // must end with the value the sneaker read from an equal record.
    spitter->Parse(&Stream(ClassRecord("Master Spectral Sneaker", {{"fSpectralEffect", "glow"}}).fields));
    EXPECT_TRUE(AtEnd());
    EXPECT_EQ(spitter->fSpectralEffect, sneaker->fSpectralEffect);
    EXPECT_EQ(spitter->fLayoutSignature, sneaker->fLayoutSignature);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{floorBug, master, sneaker, spitter})
        c->Release();
}

}   // namespace
