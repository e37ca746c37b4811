// The destructible, spawner, power-up, platform, hazard and level-manager
// classes: record lengths in both forms, stated and changed defaults, the
// bools words, blends fused and plain, records shared by signature, and the
// ancestors every class answers for.
#include <algorithm>
#include <cstring>

#include "fGameClassesTestSupport.h"

namespace {

using HazardPropClasses = GameClasses;

// Each class is checked twice over: the number of tokens its default record holds, then a full
// read of that record as text and as binary. The count comes from the record's field list alone,
// so it can fail apart from the reading.
TEST_F(HazardPropClasses, RecordsCarryTheStatedTokensInBothForms)
{
    struct Case {
        const char* display;
        // Counts the tokens of the class's fields. A sum such as 7 + 17 keeps the base's share
        // apart from the class's own, so Doors comes to 24, and 0 stands for a class whose record
        // holds no field token.
        size_t tokens;
    };
    // The prop body base's 7 tokens open every prop record; a resource takes two.
    const Case cases[] = {
        {"MovingPlatform", 22},        {"StartStopPlatform", 22},       {"RevRollBlock", 23},
        {"Laser", 26},                 {"Destructable Object", 45},     {"GenericSpawner", 76},
        {"Falling Object", 50},        {"MidGame Boss Turret Container", 45},
        {"EndBoss CrystalPillar", 22}, {"FiremanPole", 7},              {"ProjectileManager", 30},
        {"Wind", 10},                  {"ElectrifiedObject", 6},        {"FallingObjectManager", 8},
        {"GhostObjectInfo", 3},        {"ChromePowerPellet", 0},        {"HeliumPowerPellet", 0},
        {"ElectricAttackPowerPellet", 0}, {"AttackPowerPellet", 0},     {"BoostPowerPellet", 0},
        {"PowerPill", 0},              {"RibbonPowerPellet", 0},        {"SlowPowerPellet", 0},
        {"StompPowerPellet", 0},       {"AvoidSplineSafePoint", 0},     {"Doors", 7 + 17},
        {"PowerPellet_Stomp", 17},     {"AdvancedMovingPlatform", 37},  {"ButtBouncePlatform", 7 + 11},
    };
    for (const Case& c : cases) {
        // An EXPECT lets the loop go on, and the display name added to the message tells which row
        // failed.
        EXPECT_EQ(GameClassFields(c.display).size(), c.tokens) << c.display;
        for (WsForm form : {WsForm::Text, WsForm::Binary}) {
            // The empty value list overrides no field, so both forms carry the defaults of the
            // record.
            CFEntityClass* read = Read<CFEntityClass>(c.display, {}, form);
            // This has to be an ASSERT because the pointer is used for Release below. It leaves
            // the whole test, so the classes after a failed one are not tried.
            ASSERT_NE(read, nullptr) << c.display;
            EXPECT_EQ(parser.fErrorCount, 0) << c.display;
            read->Release();
        }
    }
}

// Made gives an instance that has read no record, so the values below come from the class itself.
// Each instance is released as soon as it has been checked.
TEST_F(HazardPropClasses, FreshInstancesHoldTheStatedAndChangedDefaults)
{
    auto* spawner = Made<CECGenericSpawner>("GenericSpawner");
    // Bools are packed from the top bit down, so two set bools give bits 31 and 30, which is
    // 0xC0000000. They are fPatrolTurnsBack and fPatrolGoesOn; the bools test below reads both as
    // 0 and gets an empty word.
    EXPECT_EQ(spawner->fAttributeBools, 0xC0000000u);
    EXPECT_EQ(spawner->fCapacity, 5);
    EXPECT_EQ(spawner->fLimboDistance, 80);
    EXPECT_EQ(spawner->fHitPoints, 5);
    EXPECT_EQ(spawner->fObjectHitPoints, 1u);
    EXPECT_EQ(spawner->fShardSpeed, 15.0f);
    spawner->Release();

    // The chrome pellet's row, the collectible's other defaults kept.
    auto* chrome = Made<CECPowerPellet_Chrome>("PowerPellet_Chrome");
    EXPECT_EQ(chrome->fCollectibleType, 6u);
    EXPECT_EQ(chrome->fRespawns, 0);
    EXPECT_EQ(chrome->fGlowTexture.crc, 0x5E5C571Au);
    EXPECT_EQ(chrome->fGlowTexture.deploy, 4);
    // A reference in a fresh instance has its CRC and deploy value but no client yet. Clients are
    // made by RegisterResourceClients, which is not called here.
    EXPECT_EQ(chrome->fGlowTexture.client, nullptr);
    EXPECT_EQ(chrome->fPillType, 1u);
    EXPECT_EQ(chrome->fActiveAtStart, 0);
    EXPECT_EQ(chrome->fRespawnDelay, 15.0f);
    EXPECT_EQ(chrome->fBob, 1);
    EXPECT_EQ(chrome->fSpin, 1);
    chrome->Release();
    // The plain pellet is the counterpart of the chrome one: type 5 against 6, respawning against
    // not, and another glow texture. It shows that chrome's changed defaults stay with chrome.
    auto* pellet = Made<CECPowerPellet>("PowerPellet");
    EXPECT_EQ(pellet->fCollectibleType, 5u);
    EXPECT_EQ(pellet->fRespawns, 1);
    EXPECT_EQ(pellet->fGlowTexture.crc, 0x2736BE35u);
    pellet->Release();

    // One row of expected defaults for a class in the destructible family. The fields compared
    // belong to CECDestructableObject, so one struct and one pointer type serve all the rows.
    struct Shards {
        const char* display;
        uint32_t smallestDamage, wreck, shards, stage1;
        float radius, speed, lifeMax;
        uint32_t destroySound;
    };
    // Rows state every value in full, changed or not, so differences can be read down a column:
    // the smallest damage is 1 for three classes and 5000 for the rocket, and the shard speed is
    // 15 except for the 10 of the damaging object.
    const Shards shards[] = {
        {"Destructable Object", 1, 0, 0, 0, 0.0f, 15.0f, 2.0f, 0},
        {"MidGame Boss Turret Container", 1, 2, 5, 0, 0.0f, 15.0f, 2.0f, 0},
        {"Damaging Destructable Object", 1, 2, 5, 2, 0.5f, 10.0f, 3.4f, 0xAB77CDEB},
        {"Mortar Rocket", 5000, 2, 5, 0, 0.3f, 15.0f, 2.0f, 0},
    };
    for (const Shards& s : shards) {
        auto* d = Made<CECDestructableObject>(s.display);
        EXPECT_EQ(d->fSmallestDamage, s.smallestDamage) << s.display;
        EXPECT_EQ(d->fWreckLook, s.wreck) << s.display;
        EXPECT_EQ(d->fShardCount, s.shards) << s.display;
        EXPECT_EQ(d->fStageHitPoints1, s.stage1) << s.display;
        EXPECT_EQ(d->fShardRadius, s.radius) << s.display;
        EXPECT_EQ(d->fShardSpeed, s.speed) << s.display;
        EXPECT_EQ(d->fShardLifeMax, s.lifeMax) << s.display;
        EXPECT_EQ(d->fDestroySound, s.destroySound) << s.display;
        // In these rows a class has shard actors exactly when it has shards. The plain
        // destructible, with a count of 0, must hold CRC 0, while the three with a count of 5 must
        // name the two actors below. A new row with shards but other actors would need columns of
        // its own.
        const bool housed = s.shards != 0;
        EXPECT_EQ(d->fShardActor1.crc, housed ? 0xDEA27E7Eu : 0u) << s.display;
        EXPECT_EQ(d->fShardActor3.crc, housed ? 0xD7204510u : 0u) << s.display;
        // The deploy value is 4 whether or not an actor is named, so it is not tied to the housed
        // case.
        EXPECT_EQ(d->fShardActor3.deploy, 4) << s.display;
        d->Release();
    }

    // The target point's masks are the bit reversals of 0, 1 and 0.
    auto* point = Made<CECMekkoTargetPoint>("Mekko Target Point");
    EXPECT_EQ(point->fWaves, 0u);
    // Reversing 32 bits moves bit 0 to bit 31, so 1 becomes 0x80000000. Zero reverses to itself,
    // which leaves this mask as the one of the three that shows the reversal.
    EXPECT_EQ(point->fSubWaves, 0x80000000u);
    EXPECT_EQ(point->fOpenSubWaves, 0u);
    EXPECT_EQ(point->fPathSpeed, -1.0f);
    EXPECT_EQ(point->fNodeClassCRC, 0u);
    point->Release();

    auto* pillar = Made<CECEndBossCrystalPillar>("EndBoss CrystalPillar");
    EXPECT_EQ(pillar->fReturnMode, 1);
    EXPECT_EQ(pillar->fWaitTime, 60.0f);
    EXPECT_EQ(pillar->fReturnMaxSpeed, -1.0f);
    pillar->Release();
    auto* machine = Made<CECMunChainMachine>("MunChainMachine");
    EXPECT_EQ(machine->fChainSpline.crc, 0x63D128DBu);
    EXPECT_EQ(machine->fCrystalType, 1u);
    machine->Release();
    auto* pad = Made<CECB_Doing>("B_Doing");
    EXPECT_EQ(pad->fSound, 0xD8F2C5CDu);
    pad->Release();
    auto* attachment = Made<CECSpectralEyes>("Spectral Eyes");
    EXPECT_EQ(attachment->fTexture.crc, 0xBA23C062u);   // "t__effect_bubble"
    attachment->Release();
    auto* falling = Made<CECFallingObject>("Falling Object");
    EXPECT_EQ(falling->fWarningEffect, 0x12A534EBu);
    EXPECT_EQ(falling->fRespawn, 1);
    falling->Release();
    auto* axis = Made<CECAxisAlignedPlatform>("AxisAlignedPlatform");
    // The fourth float is 1 even when the offset is zero, so a vector cleared to four zeros would
    // fail here.
    const float zero[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The comparison is of all 16 bytes, which is stricter than comparing floats: a negative zero
    // would equal 0.0f but has other bits and would fail.
    EXPECT_EQ(0, std::memcmp(axis->fOffset, zero, sizeof zero));
    axis->Release();
    auto* bounce = Made<CECButtBouncePlatform>("ButtBouncePlatform");
    // The default travel is 10 units down the second axis, with the same 1 in the fourth float as
    // above.
    const float down[4] = {0.0f, -10.0f, 0.0f, 1.0f};
    EXPECT_EQ(0, std::memcmp(bounce->fTravel, down, sizeof down));
    bounce->Release();
    auto* classic = Made<CECClassicPowerPellet>("ClassicPowerPellet");
    EXPECT_EQ(classic->fTexture2.crc, 0x270B134Cu);
    classic->Release();
    auto* plane = Made<CECElectrifiedTriggerPlane>("Electrified Trigger Plane");
    EXPECT_EQ(plane->fColumns, 3u);
    EXPECT_EQ(plane->fWarningEffects, 2u);
    plane->Release();
    auto* info = Made<CECGhostObjectInfo>("GhostObjectInfo");
    EXPECT_EQ(info->fPatternTexture.crc, 0x620e919bu);
    EXPECT_EQ(info->fNodeClassCRC, 0x15e15414u);
    info->Release();
    auto* drop = Made<CECDeathDropTriggerPlane>("DeathDrop Trigger Plane");
    EXPECT_EQ(drop->fDelay, 0.8f);
    drop->Release();
}

// Parse clears a bools word before reading and keeps bit 0 of each bool.
TEST_F(HazardPropClasses, BoolsWordsHoldOnlyTheRecordsBits)
{
    // Ten bools take the ten highest bits of the word. Ten ones followed by 22 zeros make
    // 0xFFC00000, the value expected below; a bool added to the class would change that constant
    // as well as this list.
    const char* bools[] = {"fBreathe",    "fPlayHit",    "fPlayDeath",  "fKeepBody",   "fStageAnim1",
                           "fStageAnim2", "fStageAnim3", "fStageLoops1", "fStageLoops2", "fStageLoops3"};
    // The values 3 and 2 show that bit 0 decides and not whether the number is zero: 3 & 1 is 1,
    // so it counts as set, while 2 & 1 is 0, so it counts as clear although it is not zero.
    for (int value : {1, 0, 3, 2}) {
        WsValues values;
        for (const char* name : bools)
            values.push_back({name, value});
        auto* d = Made<CECDestructableObject>("Destructable Object");
        // Filling the word first makes leftovers visible. If Parse only set bits, the round with 0
        // would keep all 32, and the round with 1 would keep the low 22 that belong to no bool in
        // the record.
        d->fObjectBools = 0xFFFFFFFFu;
        // Parse returns 0 on success, but that alone does not show that the whole record was used.
        // The AtEnd check after it does, and has to come before the stream is filled again.
        EXPECT_EQ(d->Parse(&Stream(GameClassFields("Destructable Object", values))), 0);
        EXPECT_TRUE(AtEnd());
        EXPECT_EQ(d->fObjectBools, (value & 1) ? 0xFFC00000u : 0u) << value;
        d->Release();
    }
    // The spawner starts with both bits set, so an empty word after the read shows that the
    // record's zeros replaced the defaults instead of being merged with them.
    auto* spawner = Read<CECGenericSpawner>("GenericSpawner", {{"fPatrolTurnsBack", 0}, {"fPatrolGoesOn", 0}});
    EXPECT_EQ(spawner->fAttributeBools, 0u);
    spawner->Release();
}

// Values keep their fields' widths, unchecked.
TEST_F(HazardPropClasses, ValuesKeepTheirFieldsWidths)
{
    auto* bounce = Read<CECButtBouncePlatform>("ButtBouncePlatform", {{"fStages", 300}});
    // The field is 8 bits wide, so 300 keeps its low byte: 300 - 256 = 44. It is neither clamped
    // to the largest value nor refused.
    EXPECT_EQ(bounce->fStages, 44);
    bounce->Release();
    auto* laser = Read<CECLaser>("Laser", {{"fValue1", 40000}});
    // The field is a signed 16-bit one. 40000 is above 32767, so it wraps to 40000 - 65536 =
    // -25536.
    EXPECT_EQ(laser->fValue1, 40000 - 65536);
    laser->Release();
    auto* electrified = Read<CECElectrifiedObject>("ElectrifiedObject", {{"fWarningEffects", 255}});
    // All eight bits of 255 fit, but the field is signed, so they read back as -1.
    EXPECT_EQ(electrified->fWarningEffects, -1);
    electrified->Release();
}

// Two sources are read from records and blended into a third, fresh instance. The sources differ
// in every field they are given, so a field of the result shows whether it was blended, copied
// from one source or left alone.
TEST_F(HazardPropClasses, ADestructibleBlendsItsCountsAndShardsAndKeepsTheRest)
{
    auto* a = Read<CECDestructableObject>("Destructable Object",
                                          {{"fObjectHitPoints", 10u}, {"fSmallestDamage", 1u}, {"fStageHitPoints1", 3u},
                                           {"fStageHitPoints2", 2u}, {"fStageHitPoints3", 1u}, {"fShardCount", 4u},
                                           {"fShardSpeed", 10.0}, {"fShardRadius", 1.0}, {"fShardLifeMin", 1.0},
                                           {"fShardLifeMax", 2.0}, {"fDotCount", 0u}, {"fWreckLook", 1u},
                                           {"fHitSound", "thud"}, {"fBreathe", 1}, {"fEnvironmentMapStrength", 0.0}});
    auto* b = Read<CECDestructableObject>("Destructable Object",
                                          {{"fObjectHitPoints", 15u}, {"fSmallestDamage", 4u}, {"fStageHitPoints1", 8u},
                                           {"fStageHitPoints2", 6u}, {"fStageHitPoints3", 4u}, {"fShardCount", 7u},
                                           {"fShardSpeed", 20.0}, {"fShardRadius", 3.0}, {"fShardLifeMin", 2.0},
                                           {"fShardLifeMax", 4.0}, {"fDotCount", 5u}, {"fWreckLook", 2u},
                                           {"fHitSound", "bang"}, {"fBreathe", 0}, {"fEnvironmentMapStrength", 1.0}});
    auto* d = Made<CECDestructableObject>("Destructable Object");
    // The weight is that of the second source: 0 would give a, 1 would give b, and 0.5 gives the
    // midpoint of each blended field.
    d->BlendValues(a, b, 0.5f);
    EXPECT_EQ(d->fObjectHitPoints, 12u);   // 12.5
    EXPECT_EQ(d->fSmallestDamage, 2u);     // 2.5
    // Halfway from 3 to 8 is 5.5, and a count drops its fraction. This case and the shard count,
    // also 5.5, tell truncation from rounding to the nearest even number, which would give 6; 12.5
    // and 2.5 come out as 12 and 2 either way.
    EXPECT_EQ(d->fStageHitPoints1, 5u);
    EXPECT_EQ(d->fStageHitPoints2, 4u);
    EXPECT_EQ(d->fStageHitPoints3, 2u);
    EXPECT_EQ(d->fShardCount, 5u);
    // The float fields keep their fractions. The inputs and midpoints are exact in binary, so
    // comparing for equality is sound here.
    EXPECT_EQ(d->fShardSpeed, 15.0f);
    EXPECT_EQ(d->fShardRadius, 2.0f);
    EXPECT_EQ(d->fShardLifeMin, 1.5f);
    EXPECT_EQ(d->fShardLifeMax, 3.0f);
    EXPECT_EQ(d->fDotCount, 2u);
    EXPECT_EQ(d->fEnvironmentMapStrength, 0.5f);
    EXPECT_EQ(d->fWreckLook, 0u);   // kept: the instance's own
    EXPECT_EQ(d->fHitSound, 0u);
    // The first source has fBreathe set, so a word copied from it would not be 0. The bools stay
    // those of the blended instance.
    EXPECT_EQ(d->fObjectBools, 0u);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{a, b, d})
        c->Release();
}

// Each class here has fields that blend and others that do not. For the second kind the sources
// are mostly given values unlike the instance's default, so that a copied or blended value would
// show.
TEST_F(HazardPropClasses, PlatformsSwitchesPadsChestsAndShopsBlendTheirMarkedFields)
{
    auto* a = Read<CECLaser>("Laser", {{"fRunTime", 2.0}, {"fAccelerationPercent", 0.0}, {"fDecelerationPercent", 0.0},
                                       {"fTurnSpeed", 0.0}, {"fStartOffset", 0.0}, {"fStartPause", 0.0},
                                       {"fEndPause", 0.0}, {"fPingPong", 0}, {"fValue1", -10}, {"fValue2", 0.0}});
    auto* b = Read<CECLaser>("Laser", {{"fRunTime", 4.0}, {"fAccelerationPercent", 20.0}, {"fDecelerationPercent", 40.0},
                                       {"fTurnSpeed", 90.0}, {"fStartOffset", 1.0}, {"fStartPause", 2.0},
                                       {"fEndPause", 4.0}, {"fPingPong", 0}, {"fValue1", 10}, {"fValue2", 4.0}});
    auto* laser = Made<CECLaser>("Laser");
    // At 0.25 the first source weighs three quarters, so swapped sources would show, which a
    // weight of 0.5 would hide. The run time is 2 + (4 - 2) x 0.25 = 2.5. Where the first source
    // is 0 the result is a quarter of the second, as with 90 giving 22.5.
    laser->BlendValues(a, b, 0.25f);
    EXPECT_EQ(laser->fRunTime, 2.5f);
    EXPECT_EQ(laser->fAccelerationPercent, 5.0f);
    EXPECT_EQ(laser->fDecelerationPercent, 10.0f);
    EXPECT_EQ(laser->fTurnSpeed, 22.5f);
    EXPECT_EQ(laser->fStartOffset, 0.25f);
    EXPECT_EQ(laser->fStartPause, 0.5f);
    EXPECT_EQ(laser->fEndPause, 1.0f);
    // Both sources hold 0, so no blend or copy of them could give this 1.
    EXPECT_EQ(laser->fPingPong, 1);   // kept
    // Signed values blend across zero: -10 + 20 x 0.25 = -5.
    EXPECT_EQ(laser->fValue1, -5);
    EXPECT_EQ(laser->fValue2, 1.0f);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{a, b, laser})
        c->Release();

    auto* s1 = Read<CECSwitch>("Switch", {{"fReleaseTime", 1.0}, {"fKind", 1u}, {"fLatching", 0}});
    auto* s2 = Read<CECSwitch>("Switch", {{"fReleaseTime", 3.0}, {"fKind", 3u}, {"fLatching", 0}});
    auto* sw = Made<CECSwitch>("Switch");
    sw->BlendValues(s1, s2, 0.5f);
    EXPECT_EQ(sw->fReleaseTime, 2.0f);
    // Blending 1 and 3 would give 2, and copying would give 1 or 3. The 0 is the switch's own
    // default, just as the latching flag keeps its 1 although both sources say 0.
    EXPECT_EQ(sw->fKind, 0u);
    EXPECT_EQ(sw->fLatching, 1);
    auto* p1 = Read<CECB_Doing>("B_Doing", {{"fJourneySpeed", 100.0}, {"fSteeringScale", 1}, {"fActInMidAir", 0}});
    auto* p2 = Read<CECB_Doing>("B_Doing", {{"fJourneySpeed", 300.0}, {"fSteeringScale", 4}, {"fActInMidAir", 0}});
    auto* pad = Made<CECB_Doing>("B_Doing");
    pad->BlendValues(p1, p2, 0.5f);
    EXPECT_EQ(pad->fJourneySpeed, 200.0f);
    EXPECT_EQ(pad->fSteeringScale, 2);   // 2.5
    EXPECT_EQ(pad->fActInMidAir, 1);
    auto* c1 = Read<CECTreasureChestPowerPill>("TreasureChestPowerPill", {{"fElectricCount", 1}, {"fStompCount", -3}});
    auto* c2 = Read<CECTreasureChestPowerPill>("TreasureChestPowerPill", {{"fElectricCount", 2}, {"fStompCount", 0}});
    auto* chest = Made<CECTreasureChestPowerPill>("TreasureChestPowerPill");
    chest->BlendValues(c1, c2, 0.5f);
    // 1.5 loses its fraction. The stomp count below adds the negative case, where rounding down
    // would give -2 instead of -1.
    EXPECT_EQ(chest->fElectricCount, 1);
    EXPECT_EQ(chest->fStompCount, -1);   // -1.5 toward zero
    auto* e1 = Read<CECPowerPellet_Electric>("PowerPellet_Electric", {{"fPillType", 2u}, {"fRespawnDelay", 1.0}});
    auto* e2 = Read<CECPowerPellet_Electric>("PowerPellet_Electric", {{"fPillType", 4u}, {"fRespawnDelay", 3.0}});
    auto* electric = Made<CECPowerPellet_Electric>("PowerPellet_Electric");
    electric->BlendValues(e1, e2, 0.5f);
    // The pill type names a kind, so it is not blended: 2 and 4 would meet at 3, but the electric
    // pellet keeps its own 5. The respawn delay next to it does blend, from 1 and 3 to 2.
    EXPECT_EQ(electric->fPillType, 5u);
    EXPECT_EQ(electric->fRespawnDelay, 2.0f);
    auto* m1 = Read<CECMunShop>("MunShop", {{"fOnSale2", 0}, {"fPrice2", 100}, {"fPrice13", 7}});
    auto* m2 = Read<CECMunShop>("MunShop", {{"fOnSale2", 1}, {"fPrice2", 301}, {"fPrice13", 8}});
    auto* shop = Made<CECMunShop>("MunShop");
    shop->BlendValues(m1, m2, 0.5f);
    EXPECT_EQ(shop->fOnSale2, 0);
    EXPECT_EQ(shop->fPrice2, 200);   // 200.5
    // 7.5 becomes 7, where rounding to the nearest even number would give 8. The 200.5 above gives
    // 200 under either rule, so this price is the one that settles it.
    EXPECT_EQ(shop->fPrice13, 7);
    // The element type has to be written out. These pointers are of different classes, and a bare
    // braced list in a range-for needs all its elements to have one type.
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{s1, s2, sw, p1, p2, pad, c1, c2, chest, e1, e2,
                                                                  electric, m1, m2, shop})
        c->Release();
}

// The manager rows blend with two roundings (t x b rounded first, then the sum).
TEST_F(HazardPropClasses, ManagerClassesBlendPlainly)
{
    auto* a = Read<CECElectrifiedTriggerPlane>("Electrified Trigger Plane", {{"fColumns", 2.0}, {"fRows", 2.0},
                                                                             {"fNodePattern", 1}});
    // Multiplying by 1.0 turns the largest 32-bit unsigned value into a double, which holds
    // 4294967295 exactly. A float could not; it would round to 4294967296.
    auto* b = Read<CECElectrifiedTriggerPlane>("Electrified Trigger Plane", {{"fColumns", 4.0}, {"fRows", 0xFFFFFFFF * 1.0},
                                                                             {"fNodePattern", 5}});
    auto* plane = Made<CECElectrifiedTriggerPlane>("Electrified Trigger Plane");
    plane->BlendValues(a, b, 0.5f);
    EXPECT_EQ(plane->fColumns, 3u);
    // As a float the second source is 4294967296, and half of it is 2147483648. Adding the first
    // source's 1 changes nothing, since floats of that size lie 256 apart. Had the field been
    // treated as signed, the second source would count as -1 and the result would be 0.
    EXPECT_EQ(plane->fRows, 2147483648u);   // unsigned: 1 + 4294967295 over 2, in single precision
    // Blending 1 and 5 would give 3; the pattern keeps the instance's own 0.
    EXPECT_EQ(plane->fNodePattern, 0);
    // Each product rounded, then the sum.
    auto* p1 = Read<CECProjectileManager>("ProjectileManager", {{"fRadius", 0.1}, {"fPoolSize", 1}});
    auto* p2 = Read<CECProjectileManager>("ProjectileManager", {{"fRadius", 0.7}, {"fPoolSize", 4}});
    auto* projectiles = Made<CECProjectileManager>("ProjectileManager");
    projectiles->BlendValues(p1, p2, 0.3f);
    // The expected radius is built in the same steps as the blend. Each product goes into a float
    // of its own and is rounded there before the sum; written as one expression, the compiler
    // could fuse a product with the sum and round only once.
    const float s = 1.0f - 0.3f, tb = 0.3f * 0.7f;
    const float sa = s * 0.1f;
    EXPECT_EQ(projectiles->fRadius, sa + tb);
    // 1 x 0.7 + 4 x 0.3 is 1.9, which truncates to 1 where rounding to the nearest would give 2.
    EXPECT_EQ(projectiles->fPoolSize, 1);   // 1.9
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{a, b, plane, p1, p2, projectiles})
        c->Release();
}

// A record of one class parses into another of the same signature; only the defaults differ.
TEST_F(HazardPropClasses, ClassesOfOneSignatureReadEachOthersRecords)
{
    struct Case {
        const char* writer;
        const char* reader;
        WsValues values;
    };
    // Each pair has the same token layout under two class names, and the values given are fields
    // of the writer. In the last pair the reader adds nothing to the base: the FiremanPole record
    // is just the base's 7 tokens.
    const Case cases[] = {
        {"MazeFruitCollectible", "PowerPellet_Stomp", {{"fFruitKind", 4u}, {"fRespawnDelay", 2.0}}},
        {"Destructable Object", "MidGame Boss Turret Container", {{"fShardCount", 9u}, {"fDotCount", 3u}}},
        {"DangerousObject", "EnergyFountain", {{"fCharacterFilter", 1u}}},
        {"PropAttachment", "Spectral Eyes", {{"fActorKind", 2u}, {"fTexture", "eye"}}},
        {"RevRollPlate", "SavePoint", {{"fCarrier", "Cart"}}},
        {"MovingPlatform", "StartStopPlatform", {{"fRunTime", 7.0}}},
        {"Prop Body Base", "FiremanPole", {{"fEnvironmentMapStrength", 0.25}}},
    };
    for (const Case& c : cases) {
        CFEntityClass* written = Read<CFEntityClass>(c.writer, c.values);
        CFEntityClass* reader = Made<CFEntityClass>(c.reader);
        // Equal signatures are what allows the exchange. If a field is added to one class of a
        // pair, this check fails first and explains a failed read below.
        EXPECT_EQ(reader->fLayoutSignature, written->fLayoutSignature) << c.reader;
        EXPECT_EQ(reader->Parse(&Stream(GameClassFields(c.writer, c.values))), 0);
        // Reaching the end shows that the reader took exactly as many tokens as the writer's
        // record holds, neither stopping short nor running past it.
        EXPECT_TRUE(AtEnd()) << c.reader;
        written->Release();
        reader->Release();
    }
    // What the reader holds is the writer's record.
    auto* stomp = Made<CECPowerPellet_Stomp>("PowerPellet_Stomp");
    stomp->Parse(&Stream(GameClassFields("MazeFruitCollectible", {{"fFruitKind", 4u}})));
    // Values are matched by their place in the record and not by field name, so the fruit kind of
    // the writer arrives as the pill type of the reader.
    EXPECT_EQ(stomp->fPillType, 4u);
    EXPECT_EQ(stomp->fCollectibleType, 9u);   // the fruit's default, written into the record
    stomp->Release();
    // A destructible record is read by the turret housing's own row without a warning.
    WsEntityClass record = ClassRecord("Destructable Object", {{"fShardCount", 9u}});
    // Only the name changes. The record keeps the signature and values built for the destructible,
    // so the reader looks up the turret housing and then finds a layout that matches its own.
    record.name = "MidGame Boss Turret Container";
    WsTokens tokens;
    wsEntityClass(&tokens, record);
    auto* turret = static_cast<CECMidGameBossTurretContainer*>(Stream(tokens).fGetNextEntityClass(1));
    ASSERT_NE(turret, nullptr);
    EXPECT_TRUE(AtEnd());
    // A matching signature counts no error, unlike the foreign Doors record in the next test,
    // which counts one.
    EXPECT_EQ(parser.fErrorCount, 0);
    EXPECT_EQ(turret->fShardCount, 9u);
    // The turret's own default is 2, as the defaults test shows, so this 0 can only have come from
    // the record.
    EXPECT_EQ(turret->fWreckLook, 0u);   // the record's value
    turret->Release();
}

// Another layout's record resets the class before its tokens are read.
TEST_F(HazardPropClasses, ARecordOfAnotherSignatureDefaultsTheClassBeforeReading)
{
    auto* shared = Shared<CECDoors>(FENTITYCLASSID_DOORS);
    // Marks the shared instance with a value that must be gone after the read. The default is 1,
    // so a 9 left in place would mean that the class was not reset.
    shared->fOpenTime = 9.0f;
    auto* read = static_cast<CECDoors*>(Stream(ForeignSharedRecord("Doors", {{"fCloseTime", 4.0}})).fGetNextEntityClass(1));
    // The record is read into the shared instance itself and not into a copy, which is why the
    // mark set above is a fair test of the reset.
    ASSERT_EQ(read, shared);
    EXPECT_TRUE(AtEnd());
    // The mismatch is counted once but does not stop the read: the instance still comes back, and
    // the record's close time of 4 is in it.
    EXPECT_EQ(parser.fErrorCount, 1);
    EXPECT_EQ(read->fOpenTime, 1.0f);
    EXPECT_EQ(read->fCloseTime, 4.0f);
    read->Release();
}

TEST_F(HazardPropClasses, EachClassAnswersForItsAncestorsAmongTheseClasses)
{
    const std::vector<int> props = {73};
    // Each row lists the ids its class must answer for, nearest ancestor first. PowerPellet has
    // 272 and 73, and the pellets built on it put 340 in front of those. An empty list means no
    // ancestor among the ids tried, so a class given a new parent needs its row changed.
    const std::vector<AncestorCase> cases = {
        {"Destructable Object", props},          {"GenericSpawner", {334, 73}},
        {"PowerPellet", {272, 73}},              {"PowerPellet_Classic", {340, 272, 73}},
        {"PowerPellet_Chrome", {340, 272, 73}},  {"PowerPellet_Ribbon", {340, 272, 73}},
        {"PowerPellet_Stomp", {340, 272, 73}},   {"PowerPellet_Electric", {340, 272, 73}},
        {"MazeClassicPowerPellet", {340, 272, 73}}, {"PowerPellet_Electric_Respawning", {340, 272, 73}},
        {"MovingPlatform", props},               {"RevRollBlock", {93, 73}},
        {"Laser", {93, 73}},                     {"StartStopPlatform", {93, 73}},
        {"RotatingPlatform", props},             {"CrumblingObject", props},
        {"AnimatingSpikes", props},              {"ProximityPlatform", props},
        {"Switch", props},                       {"B_Doing", props},
        {"Pole", props},                         {"MunChainMachine", props},
        {"Falling Object", {334, 73}},           {"MidGame Boss Turret Container", {334, 73}},
        {"Damaging Destructable Object", {334, 73}}, {"Mortar Rocket", {334, 73}},
        {"FallingDebris", {}},                   {"RevRollPlatform", props},
        {"RevRollPlate", props},                 {"RevRollRotatingPlatform", props},
        {"EndBoss CrystalPillar", {256, 73}},    {"Doors", props},
        {"KeyPad", props},                       {"PropLock", props},
        {"AxisAlignedPlatform", props},          {"ButtBouncePlatform", props},
        {"RetractingPlatform", props},           {"AdvancedMovingPlatform", props},
        {"FiremanPole", props},                  {"DangerousObject", props},
        {"PropWithHazardPlane", props},          {"Fungus", props},
        {"Blinker", props},                      {"PropAttachment", props},
        {"Spectral Eyes", {145, 73}},            {"EnergyFountain", props},
        {"MunShop", props},                      {"SavePoint", props},
        {"GhostCallerPoint", props},             {"Ribbon Puzzle", props},
        {"SyphonControl", props},                {"Timed Collectible", props},
        {"Electrified Timed Collectible", props}, {"MekkoTarget", props},
        {"Mekko Target Point", props},           {"ChromePowerPellet", {}},
        {"HeliumPowerPellet", {}},               {"ElectricAttackPowerPellet", {}},
        {"AttackPowerPellet", {}},               {"BoostPowerPellet", {}},
        {"PowerPill", {}},                       {"RibbonPowerPellet", {}},
        {"SlowPowerPellet", {}},                 {"StompPowerPellet", {}},
        {"ClassicPowerPellet", {}},              {"TreasureChestPowerPill", {}},
        {"ProjectileManager", {}},               {"FallingObjectManager", {}},
        {"Wind", {}},                            {"ElectrifiedObject", {}},
        {"Electrified Trigger Plane", {}},       {"DeathDrop Trigger Plane", {}},
        {"Blast Wall Barrier", {}},              {"Broken Parts Manager", {}},
        {"GhostObjectInfo", {}},                 {"AvoidSplineSafePoint", {}},
    };
    ExpectAncestorsAmong(cases, {73, 272});
}

}   // namespace
