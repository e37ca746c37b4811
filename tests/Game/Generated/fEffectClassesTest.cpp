// The game's effect classes: their records' lengths in both forms, the
// defaults and class-wide values an initialised instance holds, what their
// blends give, their ancestors, fix-up, and values that keep their field's
// width.
#include <cstring>
#include <string>

#include "GameSchema/fEntityClasses.h"
#include "fGameClassesTestSupport.h"
#include "frRuntime/frRuntime.h"

namespace {

using EffectClasses = GameClasses;

// The counts are taken from the records the test support builds. Reading the same records through
// each class then ties those counts to what the class consumes.
TEST_F(EffectClasses, RecordsCarryTheTokensOfTheirFields)
{
    struct Case {
        const char* display;
        size_t tokens;
    };
    // A resource reference takes two tokens, a vector and a colour three and four.
    const Case cases[] = {
        {"LensFlare Effect", 28},
        {"HeatHaze Particle Effect", 14},
        {"Moths Effect", 5},
        {"GlowEffect", 23},
        {"CharacterPunch Effect", 18},
        {"GasCloud", 28},
        {"SuperNova Effect", 41},
        {"Boss Shield Effect", 12},
        {"NewGlowEffect", 43},
        {"CounterRotatingTextureEffect", 36},
        {"TeleportEffect", 37},
        {"ExplosionEffect", 39},
        {"PortalEffect", 24},
        {"Spectral Creature Colours", 32},
        {"MidGame Boss Crystal Effect", 20},
        {"Particle Area Effect", 18},
        {"Bird Area Effect", 8},
        {"EffectRef", 5},
        {"Random Pulse Gen", 2},
        {"RibbonTrailEffect", 4},
    };
    // Both forms are read from the same fields, so a class that took a token too many or too few
    // in just one of them would be noticed.
    for (WsForm form : {WsForm::Text, WsForm::Binary})
        for (const Case& c : cases) {
            EXPECT_EQ(ClassRecord(c.display).fields.size(), c.tokens) << c.display;
            Read<CFEntityClass>(c.display, {}, form)->Release();   // reads exactly those
        }
}

// These instances are made without a record, so the values come from initialisation alone.
TEST_F(EffectClasses, AFreshInstanceHoldsTheStatedDefaults)
{
    auto* flare = Made<CECLensFlareEffect>("LensFlare Effect");
    const TFResourceReference* textures[] = {
        &flare->fElementTexture1, &flare->fElementTexture2, &flare->fElementTexture3,
        &flare->fElementTexture4, &flare->fElementTexture5, &flare->fElementTexture6,
        &flare->fElementTexture7, &flare->fElementTexture8, &flare->fElementTexture9};
    // The names stand in the order of the array above, so index i of one belongs to index i of the
    // other. A failure prints that index.
    const uint32_t crcs[] = {0xCDD1DC08, 0xC092FAD1, 0xC453E766, 0xDA14B763, 0xDED5AAD4,
                             0xD3968C0D, 0xD75791BA, 0xEF182C07, 0xEBD931B0};
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(textures[i]->crc, crcs[i]) << i;
        EXPECT_EQ(textures[i]->deploy, 4) << i;
        // Initialisation only names the textures. Their clients are made later, when the instance
        // registers its resources.
        EXPECT_EQ(textures[i]->client, nullptr) << i;
    }
    flare->Release();

    auto* punch = Made<CECCharacterPunchEffect>("CharacterPunch Effect");
    EXPECT_EQ(punch->fFistNode, 0x2BBC0AAAu);    // "rfingers1"
    EXPECT_EQ(punch->fElbowNode, 0x867B6C76u);   // "relbow"
    EXPECT_EQ(punch->fFistOffset[3], 1.0f);
    punch->Release();

    auto* ghost = Made<CECGhostGlow>("GhostGlow");
    // Both textures start out with the same name.
    EXPECT_EQ(ghost->fTexture1.crc, 0x91189A7Eu);
    EXPECT_EQ(ghost->fTexture2.crc, 0x91189A7Eu);
    ghost->Release();

    auto* cloud = Made<CECGasCloud>("GasCloud");
    // The comparison is byte by byte, so it also covers the fourth component, which defaults to 1,
    // and would tell a negative zero from a positive one.
    const float gravity[4] = {0.0f, -980.0f, 0.0f, 1.0f};
    EXPECT_EQ(std::memcmp(cloud->fAcceleration, gravity, sizeof gravity), 0);
    cloud->Release();

    auto* drift = Made<CECDriftEffect>("DriftEffect");
    EXPECT_EQ(drift->fSpline.crc, 0x7527CB3Cu);
    drift->Release();

    auto* drip = Made<CECDripEffect>("DripEffect");
    EXPECT_EQ(drip->fTexture.crc, 0x39F1AE2Du);
    drip->Release();

    auto* shield = Made<CECBossShieldEffect>("Boss Shield Effect");
    EXPECT_STREQ(shield->fSound, "");
    EXPECT_EQ(shield->fBolts, 3);
    shield->Release();
}

// The default word has bit 31 set. A record writes its two values to bits 31 and 30, and the word
// has to be cleared before that or the default would show through.
TEST_F(EffectClasses, TheHeatHazesBoolsWordDefaultsToBit31AndARecordClearsItFirst)
{
    auto* made = Made<CECHeatHazeParticleEffect>("HeatHaze Particle Effect");
    EXPECT_EQ(made->fBools, 0x80000000u);
    made->Release();
    struct Case {
        int first, second;
        uint32_t word;
    };
    // Bit 0 of each value only.
    const Case cases[] = {{0, 0, 0}, {0, 1, 0x40000000u}, {1, 0, 0x80000000u}, {3, 2, 0x80000000u}, {2, 3, 0x40000000u}};
    for (const Case& c : cases) {
        auto* read = Parsed<CECHeatHazeParticleEffect>("HeatHaze Particle Effect",
                                                       {{"fValue13", c.first}, {"fWarpEveryUpdate", c.second}});
        EXPECT_EQ(read->fBools, c.word) << c.first << " " << c.second;
        read->Release();
    }
}

// These values are static members shared by all instances of a class. Initialising any instance
// overwrites them, even when others are alive, while the other operations must not touch them.
TEST_F(EffectClasses, ClassWideValuesAreSetByEveryInitAndLeftAloneOtherwise)
{
    CFEntityClass* fire = Made<CFEntityClass>("FireEffect");
    EXPECT_EQ(CECFireEffect::m_numSections, 9);
    EXPECT_EQ(CECFireEffect::m_guideCylinderRadius, 100.0f);
    EXPECT_EQ(CECFireEffect::m_guideCylinderHeight, 200.0f);
    EXPECT_EQ(CECFireEffect::m_guideCylinderBaseOrigin, 1);
    EXPECT_EQ(CECFireEffect::m_guideCylinderBasePlane, 0);

    // A node may change them; reading, copying and blending leave the change.
    auto* read = Made<CECFireEffect>("FireEffect");
    // The change comes after both instances are made, since making another one would undo it. 7
    // differs from the initial 100, so a reset by any of the next three calls would show.
    CECFireEffect::m_guideCylinderRadius = 7.0f;
    EXPECT_EQ(read->Parse(&Stream(GameClassFields("FireEffect"))), 0);
    read->CopyEntityClass(fire);
    read->BlendValues(fire, fire, 0.5f);
    EXPECT_EQ(CECFireEffect::m_guideCylinderRadius, 7.0f);
    // The next instance made sets them again.
    CFEntityClass* again = fGlobalEntityClassFactories[FENTITYCLASSID_FIREEFFECT]();
    EXPECT_EQ(CECFireEffect::m_guideCylinderRadius, 100.0f);
    // The cast gives all entries of the list one pointer type, which the loop needs to deduce it.
    for (CFEntityClass* c : {fire, static_cast<CFEntityClass*>(read), again})
        c->Release();

    // The mid-game crystal sets the crystal's.
    CECCrystalEffect::m_guideCylinderRadius = 1.0f;
    CECCrystalEffect::m_guideCylinderBaseOrigin = 5;
    Made<CFEntityClass>("MidGame Boss Crystal Effect")->Release();
    EXPECT_EQ(CECCrystalEffect::m_guideCylinderRadius, 55.0f);
    EXPECT_EQ(CECCrystalEffect::m_guideCylinderHeight, 150.0f);
    EXPECT_EQ(CECCrystalEffect::m_guideCylinderBasePlane, 0);
    EXPECT_EQ(CECCrystalEffect::m_guideCylinderBaseOrigin, 0);
}

// Each result is the first value times 1 - t plus the second times t, converted to the field's own
// type.
TEST_F(EffectClasses, BlendsGiveTheStatedValues)
{
    // The blended instance starts as a copy of the first source, so whatever blending leaves alone
    // keeps that source's value. Both sources are released before returning, which leaves the
    // caller just the result to release.
    auto blend = [&](const char* display, const WsValues& a, const WsValues& b, float t) {
        CFEntityClass* from = Parsed<CFEntityClass>(display, a);
        CFEntityClass* to = Parsed<CFEntityClass>(display, b);
        CFEntityClass* blended = from->ReplicateEntityClass();
        blended->CopyEntityClass(from);
        blended->BlendValues(from, to, t);
        from->Release();
        to->Release();
        return blended;
    };
    // A quarter of -100 plus three quarters of 100 is 50, so the sign of the field has to survive
    // the blend.
    auto* glow = static_cast<CECGlowEffect*>(
        blend("GlowEffect", {{"fRed", -100}, {"fGreen", 0}}, {{"fRed", 100}, {"fGreen", 1000}}, 0.75f));
    EXPECT_EQ(glow->fRed, 50);
    glow->Release();
    glow = static_cast<CECGlowEffect*>(blend("GlowEffect", {{"fGreen", 0}}, {{"fGreen", 1000}}, 0.5f));
    EXPECT_EQ(glow->fGreen, 500);
    glow->Release();

    auto* moths = static_cast<CECMothsEffect*>(blend("Moths Effect", {{"fMoths", 10}}, {{"fMoths", 21}}, 0.5f));
    EXPECT_EQ(moths->fMoths, 15);   // 15.5 truncated
    moths->Release();

    auto* muzzle = static_cast<CECDorranGunMuzzleEffect*>(
        blend("DorranGunMuzzleEffect", {{"fShrinkRate", -2.5}}, {{"fShrinkRate", -0.5}}, 0.5f));
    EXPECT_EQ(muzzle->fShrinkRate, -1.5f);
    muzzle->Release();

    // The value is blended as one whole number and not byte by byte: 65536 and 15466 have the mean
    // 40501, which is 0x9E35.
    auto* teleport = static_cast<CECTeleportEffect*>(blend("TeleportEffect", {{"fAlphaFactor2", 0x00010000u}},
                                                           {{"fAlphaFactor2", 0x00003C6Au}}, 0.5f));
    EXPECT_EQ(teleport->fAlphaFactor2, 0x00009E35u);
    teleport->Release();

    // Two equal integers can come out one lower: s = 1 - t rounds.
    auto* drip = static_cast<CECDripEffect*>(
        blend("DripEffect", {{"fColour", {226, 0, 0, 0}}}, {{"fColour", {226, 0, 0, 0}}}, 0.2937903106212616f));
    EXPECT_EQ(drip->fColour[0], 225);
    drip->Release();

    // Vectors blend x, y and z and keep w.
    auto* area = static_cast<CECParticleAreaEffect*>(
        blend("Particle Area Effect", {{"fVelocity", {0, 10, -20}}}, {{"fVelocity", {100, 30, 20}}}, 0.25f));
    EXPECT_EQ(area->fVelocity[0], 25.0f);
    EXPECT_EQ(area->fVelocity[1], 15.0f);
    EXPECT_EQ(area->fVelocity[2], -10.0f);
    EXPECT_EQ(area->fVelocity[3], 1.0f);
    area->Release();
}

// Some fields are switches or choices for which a value between two others has no use, and
// blending leaves them as the target had them.
TEST_F(EffectClasses, TheSuperNovasUnblendedFieldsAreKept)
{
    const WsValues a = {{"fSpokeType", 1}, {"fHueCycle", 1}, {"fBlend", 4}, {"fSpinDirection", 2},
                        {"fRandomTilt", 1}, {"fHoldAtHalf", 1}, {"fExplosion", 1}, {"fFadeOut", 1},
                        {"fKiteShape", 1}, {"fDepthTest", 7}, {"fSpokes", 10}};
    const WsValues b = {{"fSpokeType", 0}, {"fHueCycle", 0}, {"fBlend", 0}, {"fSpinDirection", 0},
                        {"fRandomTilt", 0}, {"fHoldAtHalf", 0}, {"fExplosion", 0}, {"fFadeOut", 0},
                        {"fKiteShape", 0}, {"fDepthTest", 0}, {"fSpokes", 20}};
    auto* from = Parsed<CECSuperNovaEffect>("SuperNova Effect", a);
    auto* to = Parsed<CECSuperNovaEffect>("SuperNova Effect", b);
    // The target is made fresh and not copied from a source, so an untouched field shows its
    // default instead of the first source's value.
    auto* blended = Made<CECSuperNovaEffect>("SuperNova Effect");
    blended->BlendValues(from, to, 0.5f);
    // This field is blended, 10 and 20 giving 15, which shows that the call did its work and the
    // defaults below were really skipped.
    EXPECT_EQ(blended->fSpokes, 15);
    // The defaults, as the instance had them.
    EXPECT_EQ(blended->fSpokeType, 0u);
    EXPECT_EQ(blended->fHueCycle, 0);
    // Blending 4 and 0 would give 2 here and copying the first source would give 4, so 1 can only
    // be the default. The depth test works the same way, with 3 and 7 as the wrong results.
    EXPECT_EQ(blended->fBlend, 1u);
    EXPECT_EQ(blended->fSpinDirection, 0u);
    EXPECT_EQ(blended->fRandomTilt, 0);
    EXPECT_EQ(blended->fHoldAtHalf, 0);
    EXPECT_EQ(blended->fExplosion, 0);
    EXPECT_EQ(blended->fFadeOut, 0);
    EXPECT_EQ(blended->fKiteShape, 0);
    EXPECT_EQ(blended->fDepthTest, 1);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{from, to, blended})
        c->Release();
}

// The blend has to cover the fields inherited from the crystal as well as the class's own time.
TEST_F(EffectClasses, TheMidGameCrystalBlendsTheCrystalsBytesAndItsTimeAndKeepsItsNodes)
{
    auto* from = Parsed<CECMidGameBossCrystalEffect>(
        "MidGame Boss Crystal Effect",
        {{"fColour1", {0, 0, 0, 0}}, {"fColour3", {100, 100, 100, 100}}, {"fActivationTime", 1.0}, {"fValue1", 0x11u}});
    auto* to = Parsed<CECMidGameBossCrystalEffect>(
        "MidGame Boss Crystal Effect",
        {{"fColour1", {200, 100, 50, 255}}, {"fColour3", {0, 0, 0, 0}}, {"fActivationTime", 3.0}, {"fValue1", 0x22u}});
    // Replicating and then copying gives the target the first source's node names, which the blend
    // must leave in place.
    auto* blended = static_cast<CECMidGameBossCrystalEffect*>(from->ReplicateEntityClass());
    blended->CopyEntityClass(from);
    blended->BlendValues(from, to, 0.5f);
    // Each byte is blended separately and truncated, so 0 and 255 give 127 from 127.5.
    const uint8_t colour1[4] = {100, 50, 25, 127};
    EXPECT_EQ(std::memcmp(blended->fColour1, colour1, 4), 0);
    const uint8_t colour3[4] = {50, 50, 50, 50};
    EXPECT_EQ(std::memcmp(blended->fColour3, colour3, 4), 0);
    EXPECT_EQ(blended->fActivationTime, 2.0f);
    EXPECT_EQ(blended->fValue1.crc, 0x11u);   // as copied
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{from, to, blended})
        c->Release();
}

// The parent query counts ancestors only, while the class query also accepts the class itself. For
// the mid-game crystal 313 is its own id, refused by the first and accepted by the second, and 359
// is accepted by both.
TEST_F(EffectClasses, OnlyTheMidGameCrystalHasAParent)
{
    CFEntityClass* crystal = Made<CFEntityClass>("MidGame Boss Crystal Effect");
    EXPECT_EQ(crystal->HasParentClass(EFEntityClassId(359)), 1);
    EXPECT_EQ(crystal->HasParentClass(EFEntityClassId(313)), 0);
    EXPECT_EQ(crystal->HasClass(EFEntityClassId(313)), 1);
    EXPECT_EQ(crystal->HasClass(EFEntityClassId(359)), 1);
    crystal->Release();
    for (const char* display : {"CrystalEffect", "PortalEffect", "Random Pulse Gen", "TeleportEffect"}) {
        CFEntityClass* root = Made<CFEntityClass>(display);
        // The loop includes the class's own id, which must be refused too.
        for (int id = 0; id < FENTITYCLASS_TABLESIZE; id++)
            EXPECT_EQ(root->HasParentClass(EFEntityClassId(id)), 0) << display << " " << id;
        root->Release();
    }
}

// The four classes are fixed up together, and the second list names the ten node references
// expected to be resolved, including three of the crystal's and three of the bird area's.
TEST_F(EffectClasses, NodeReferencesAreResolvedOnPassZeroOnly)
{
    auto* shield = Parsed<CECBossShieldEffect>("Boss Shield Effect", {{"fLightning", "bolt"}, {"fFollower", "orb"}});
    auto* crystal = Parsed<CECMidGameBossCrystalEffect>("MidGame Boss Crystal Effect", {{"fEffectTemplate", "fx"}});
    auto* reference = Parsed<CECEffectRef>("EffectRef", {{"fValue1", "a"}, {"fValue2", "b"}});
    auto* birds = Parsed<CECBirdAreaEffect>("Bird Area Effect");
    // The reference stores the name's checksum, so it is compared with the result of the same
    // function and seed.
    EXPECT_EQ(shield->fLightning.crc, bkStringLwrCRC("bolt", 0));
    ExpectNodesFixedUpOnPassZeroOnly(
        {shield, crystal, reference, birds},
        {&shield->fLightning, &shield->fFollower, &crystal->fValue1, &crystal->fEffectTemplate, &crystal->fValue4,
         &reference->fValue1, &reference->fValue2, &birds->fPerch1, &birds->fPerch2, &birds->fPerch3});
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{shield, crystal, reference, birds})
        c->Release();
}

// A value too large for its field loses its upper bits and is not clamped. In 16 bits 40000
// becomes 40000 - 65536 = -25536 and 70000 becomes 4464, and in 8 bits 300 becomes 44.
TEST_F(EffectClasses, ValuesKeepTheirFieldsWidth)
{
    auto* glow = Parsed<CECGlowEffect>("GlowEffect", {{"fRed", 40000}, {"fGreen", 70000}, {"fLayers", 300}});
    EXPECT_EQ(glow->fRed, -25536);
    EXPECT_EQ(glow->fGreen, 4464);
    EXPECT_EQ(glow->fLayers, 44);
    glow->Release();
    // The same holds for colour bytes: 256 wraps to 0, while 511 and -1 both end as 255. Clamping
    // would have given 255 for the first and 0 for the third.
    auto* teleport = Parsed<CECTeleportEffect>("TeleportEffect", {{"fColour", {256, 511, -1, 128}}});
    const uint8_t colour[4] = {0, 255, 255, 128};
    EXPECT_EQ(std::memcmp(teleport->fColour, colour, 4), 0);
    teleport->Release();
}

TEST_F(EffectClasses, ARecordOfAnotherSignatureDefaultsTheClassBeforeItIsRead)
{
    // The shared instance is read again in place; only a record of another
    // layout sets its class-wide values anew first.
    for (bool otherLayout : {false, true}) {
        // The last argument selects the kind of record that is read into the shared instance,
        // which the pointer comparison below confirms.
        WsEntityClass record = ClassRecord("FireEffect", {{"fSize", 33.0}}, 2);
        // Flipping one bit is enough to make the signature differ. The fields stay as they are, so
        // the size of 33 is read correctly in both rounds. The change must precede the writing of
        // the tokens.
        if (otherLayout)
            record.signature ^= 1;
        WsTokens tokens;
        wsEntityClass(&tokens, record);
        // 7 is a marker that initialisation never writes: it survives a read in place and turns
        // into 100 when the defaults were applied first.
        CECFireEffect::m_guideCylinderRadius = 7.0f;
        auto* fire = static_cast<CECFireEffect*>(Stream(tokens).fGetNextEntityClass(1));
        ASSERT_NE(fire, nullptr);
        EXPECT_TRUE(AtEnd());
        EXPECT_EQ(fire, Shared<CECFireEffect>(FENTITYCLASSID_FIREEFFECT));
        EXPECT_EQ(fire->fSize, 33.0f);
        EXPECT_EQ(CECFireEffect::m_guideCylinderRadius, otherLayout ? 100.0f : 7.0f) << otherLayout;
        fire->Release();
    }
}

// The lengths lie on both sides of the limit. 63 characters fit whole, 64 is the first length to
// lose one, and 100 loses 37.
TEST_F(EffectClasses, AShieldSoundNameIsCutTo63CharactersAndTheRecordStaysInStep)
{
    for (size_t length : {63u, 64u, 100u}) {
        const std::string name(length, 'a');
        auto* shield = Parsed<CECBossShieldEffect>("Boss Shield Effect", {{"fSound", name}, {"fSoundRange", 123.0}});
        EXPECT_EQ(std::string(shield->fSound), name.substr(0, 63)) << length;
        // A correct range shows that the cut characters were consumed along with the name and not
        // taken for the next field.
        EXPECT_EQ(shield->fSoundRange, 123.0f) << length;
        // The count is expected to be 1 for both long names and not to add up, so it has to start
        // from 0 for each record.
        EXPECT_EQ(parser.fErrorCount, length > 63 ? 1 : 0) << length;   // the cut is a warning
        shield->Release();
    }
}

// Copying a vector transfers x, y and z only, just as blending does.
TEST_F(EffectClasses, ACopyKeepsItsOwnVectorW)
{
    auto* source = Parsed<CECCharacterPunchEffect>("CharacterPunch Effect", {{"fFistOffset", {1, 2, 3}}});
    auto* copy = static_cast<CECCharacterPunchEffect*>(source->ReplicateEntityClass());
    // The source's w is left at its default of 1, so 0.5 in the copy tells a kept value from a
    // transferred one.
    copy->fFistOffset[3] = 0.5f;
    copy->CopyEntityClass(source);
    EXPECT_EQ(copy->fFistOffset[0], 1.0f);
    EXPECT_EQ(copy->fFistOffset[2], 3.0f);
    EXPECT_EQ(copy->fFistOffset[3], 0.5f);
    copy->Release();
    source->Release();
}

}   // namespace
