// The spawner, enemy-master, boss, character, cutscene, task, prompt and
// mini-game classes: record lengths in both forms, stated and changed
// defaults, bools words and bit sets, blends fused and plain, records shared
// by signature, and the ancestors every class answers for.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "fGameClassesTestSupport.h"

namespace {

using EnemyStoryClasses = GameClasses;

// Two checks run for each class: the field list built with no overrides must have the row's token
// count, and a record of those defaults must read back without a parser error in text and in
// binary. A class that gains or loses a field needs its row changed as well, or the first check
// fails.
TEST_F(EnemyStoryClasses, RecordsCarryTheStatedTokensInBothForms)
{
    // One row of the table: the display name under which the class is looked up, and the number of
    // tokens its record holds. The counts written as sums, 8 + 1 and 5 + 1, keep the fixed fields
    // apart from the one token that an empty action list adds.
    struct Case {
        const char* display;
        size_t tokens;
    };
    // Action lists are counted by their count alone: an empty list is one token.
    const Case cases[] = {
        {"Single Spawner", 27},       {"Floor Bug", 27},             {"Henchman Enemy", 27},
        {"Test Enemy", 35},           {"Crumpet Monster", 36},       {"Robotic Grunt", 37},
        {"Wall Bug", 30},             {"Master Test Enemy", 44},     {"Master Scrutter", 42},
        {"Master Ancient Defender", 38}, {"Master Crumpet Monster", 45}, {"Master Robotic Grunt", 46},
        {"boss", 47},                 {"midgame boss", 53},          {"endgame boss", 56},
        {"npc", 24},                  {"MazeMunDotRobot", 19},       {"ScrutterSpawner", 82},
        {"RoboticGruntSpawner", 86},  {"GunTurret", 55},             {"NPCTask", 27},
        {"CutsceneLocator", 8 + 1},   {"CutsceneLite Controller", 5 + 1}, {"Boss Phase", 9},
        {"MidGame Boss Phase", 22},   {"EndGame Boss Phase", 22},    {"Mekko Target Wave", 10},
        {"CutsceneWorldLocator", 0},  {"Camera Focus", 0},           {"MoxaPuzzle", 0},
        {"B_Doing Target", 0},        {"MechVidoviScrutterSpawner", 82}, {"PromptAndAction Trigger", 5},
    };
    for (const Case& c : cases) {
        // This counts the fields alone and needs no parser, so a wrong count is reported here,
        // apart from any reading error found in the loop below.
        EXPECT_EQ(GameClassFields(c.display).size(), c.tokens) << c.display;
        for (WsForm form : {WsForm::Text, WsForm::Binary}) {
            // The rows mix unrelated classes, so the instance is held through the common base
            // CFEntityClass. The empty override list leaves each field at the value
            // GameClassFields gives it.
            CFEntityClass* read = Read<CFEntityClass>(c.display, {}, form);
            // This has to be an ASSERT: a null result would be dereferenced by the Release below,
            // while the ASSERT leaves the test and names the class that failed.
            ASSERT_NE(read, nullptr) << c.display;
            EXPECT_EQ(parser.fErrorCount, 0) << c.display;
            read->Release();
        }
    }
}

// Instances come from Made and no record is parsed into them, so the values checked are those the
// classes set up themselves. Later tests lean on these defaults: a blend target starts as such an
// instance, and a field that the blend leaves alone must still show the value it had here.
TEST_F(EnemyStoryClasses, FreshInstancesHoldTheStatedAndChangedDefaults)
{
    // The test enemy's animation names, in the master and the spawn class, and
    // a copy holding equal strings in buffers of its own.
    const char* names[] = {"walk", "run", "breathe", "attack1", "gethit", "death", ""};
    // Master and spawn class are separate types that use the same field names, so a generic lambda
    // serves both. It returns pointers into the instance's own buffers, not copies of the text,
    // which lets the loop compare contents and addresses alike. The order must match names, since
    // the two are paired by index.
    auto strings = [](auto* c) {
        return std::vector<char*>{c->fPatrolAnimation, c->fChaseAnimation, c->fIdleAnimation, c->fAttackAnimation,
                                  c->fHurtAnimation,   c->fDeathAnimation, c->fAnimationSet};
    };
    auto* master = Made<CECMasterTestEnemy>("Master Test Enemy");
    auto* spawn = Made<CECTestEnemy>("Test Enemy");
    // The replicate call returns the base type, hence the cast. The copy is an instance of its own
    // and is released along with the two made above.
    auto* copy = static_cast<CECMasterTestEnemy*>(frReplicateEntityClass(master));
    ASSERT_NE(copy, master);
    for (size_t i = 0; i < std::size(names); i++) {
        EXPECT_STREQ(strings(master)[i], names[i]) << i;
        EXPECT_STREQ(strings(spawn)[i], names[i]) << i;
        EXPECT_STREQ(strings(copy)[i], names[i]) << i;
        // With char pointers EXPECT_NE compares addresses, where EXPECT_STREQ above compares text.
        // A shared buffer would pass the text check and fail here, and a change to one instance
        // would then show in the other.
        EXPECT_NE(strings(copy)[i], strings(master)[i]) << i;
    }
    EXPECT_EQ(master->fTestValue, 1.5f);
    EXPECT_EQ(spawn->fTestValue, 1.5f);
    // Both patrol bools are on by default. They fill the word from the top: fPatrolTurnsBack is
    // 0x80000000 and fPatrolGoesOn is 0x40000000, which together give 0xC0000000.
    EXPECT_EQ(master->fAttributeBools, 0xC0000000u);
    EXPECT_EQ(spawn->fAttributeBools, 0xC0000000u);
    // The element type is spelled out because the pointers have different class types, from which
    // a braced list could not deduce a common one.
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{master, spawn, copy})
        c->Release();

    auto* single = Made<CECSingleSpawner>("Single Spawner");
    EXPECT_EQ(single->fHitPoints, 5);
    EXPECT_EQ(single->fAttackerLimit, 1);
    EXPECT_EQ(single->fMenaceDistance, 400.0f);
    EXPECT_EQ(single->fNearRadius, 2000.0f);
    EXPECT_EQ(single->fSightDistance, 2000.0f);
    EXPECT_EQ(single->fStartsVisible, 1);
    EXPECT_EQ(single->fStartsEnabled, 1);
    EXPECT_EQ(single->fLimboDistance, 80);
    EXPECT_EQ(single->fValue26, 0);
    single->Release();
    auto* wall = Made<CECWallBug>("Wall Bug");
    // The wall bug keeps a second bools word beside the patrol one. Its top bit is fTurnsBack and
    // the next is fStartsAgain, so 0x40000000 means that it starts again and does not turn back.
    EXPECT_EQ(wall->fWallBugBools, 0x40000000u);
    EXPECT_EQ(wall->fAttributeBools, 0xC0000000u);
    wall->Release();

    auto* lummox = Made<CECMasterMightyVidovi>("Master Mighty Vidovi");
    EXPECT_EQ(lummox->fBlobShadowSize, 250.0f);
    EXPECT_EQ(lummox->fPoolSize, 1);
    EXPECT_EQ(lummox->fNodeClassCRC, bkStringCRC("CMightyVidovi", 0));   // 0xE0ED53C2, not the listed 0x7D95E6A5
    lummox->Release();
    auto* scrutter = Made<CECMasterScrutter>("Master Scrutter");
    EXPECT_EQ(scrutter->fBlobShadowSize, 50.0f);
    EXPECT_EQ(scrutter->fChaseRadius, 2.0f);
    scrutter->Release();
    auto* crumpet = Made<CECCrumpetMonsterSpawner>("CrumpetMonsterSpawner");
    EXPECT_EQ(crumpet->fTexture.crc, 0x69DEED42u);
    EXPECT_EQ(crumpet->fTexture.deploy, 4);
    EXPECT_EQ(crumpet->fClimbSpeed, 1u);
    EXPECT_EQ(crumpet->fGroundTest, 1);
    EXPECT_EQ(crumpet->fCapacity, 5);   // the generic spawner's defaults below
    crumpet->Release();
    auto* turret = Made<CECGunTurret>("GunTurret");
    EXPECT_EQ(turret->fSteerInterval, 833.0f);
    EXPECT_EQ(turret->fTurnArc, 180.0f);
    turret->Release();
    auto* boss = Made<CECBoss>("boss");
    EXPECT_EQ(boss->fBodyHitPoints, 1000);
    EXPECT_EQ(boss->fElectrocuteArg, 8);
    boss->Release();
    // Each race class declares an fTrackSpline of its own, so the field cannot be reached through
    // CECCharacter and the instance has to be cast to its real class first.
    for (const char* race : {"RaceGhost", "RaceFiend"}) {
        auto* c = Made<CECCharacter>(race);
        // Index 4 is the first letter after "Race": 'G' for RaceGhost, 'F' for RaceFiend. The
        // static_cast checks nothing at run time, so a third name added to the loop needs a branch
        // of its own here.
        auto* spline = race[4] == 'G' ? &static_cast<CECRaceGhost*>(c)->fTrackSpline
                                      : &static_cast<CECRaceFiend*>(c)->fTrackSpline;
        EXPECT_EQ(spline->crc, 0x7527CB3Cu) << race;
        // A fresh reference holds the name's CRC alone. The node pointer stays null until
        // PostLoadFixup looks the name up in a world.
        EXPECT_EQ(spline->node, nullptr) << race;
        c->Release();
    }

    auto* locator = Made<CECCutsceneLocator>("CutsceneLocator");
    EXPECT_STREQ(locator->fCutsceneName, "CS_001_001");
    EXPECT_EQ(locator->fStringTable.deploy, 4);
    EXPECT_EQ(locator->fCutsceneValue, 1);
    // No list is allocated for a fresh locator, so code that walks fActions must allow for null.
    EXPECT_EQ(locator->fActions, nullptr);
    locator->Release();
    auto* prompt = Made<CECPromptAndActionTrigger>("PromptAndAction Trigger");
    EXPECT_EQ(prompt->fPromptKey, 0xA80CA511u);
    // The default is pinned twice, as a number and as the hash of its text, so the test notices a
    // change to the stored key as well as one to the hash function.
    EXPECT_EQ(prompt->fPromptKey, bkStringLwrCRC("PRESS_X_TO_SPEAK", 0));
    EXPECT_EQ(prompt->fStringTable.crc, 0xB6569A12u);
    prompt->Release();
    auto* task = Made<CECNPCTask>("NPCTask");
    // The mask is held in reversed bit order, so this default is the one a record would state as
    // token 2: bit 1 of 32 becomes bit 30.
    EXPECT_EQ(task->fCharacterMask, 0x40000000u);
    task->Release();
    auto* phase = Made<CECMidGameBossPhase>("MidGame Boss Phase");
    // The count is signed and starts at -1, so code using it as a number of components must deal
    // with a negative value first.
    EXPECT_EQ(phase->fComponentCount, -1);
    EXPECT_EQ(phase->fHealthThreshold, 100.0f);
    // Index 5 is the last of the six ints, so this also shows that the default reaches the end of
    // the array.
    EXPECT_EQ(phase->fPhaseValues[5], 1);
    EXPECT_EQ(phase->fMidValue4, 120.0f);
    phase->Release();
    auto* manager = Made<CECMekkoTargetManager>("Mekko Target Manager");
    EXPECT_EQ(manager->fManagerShort, 50);
    manager->Release();
}

// Parse clears a bools word before reading and keeps bit 0 of each bool; a
// bit set's token is stored reversed bit for bit.
TEST_F(EnemyStoryClasses, BoolsWordsAndBitSetsHoldOnlyTheRecordsBits)
{
    // The class is passed as an empty type_identity value, because a generic lambda can deduce a
    // type from an argument but cannot be handed one by name in a plain call. The word is copied
    // out before Release, after which the instance may be gone.
    auto clearedBools = [this](auto type, const char* display) {
        using Class = typename decltype(type)::type;
        // Both bools start on, so a Parse that merely set bits would leave 0xC0000000 in the word.
        // Reading 0 shows that the old bits were cleared first.
        auto* c = Read<Class>(display, {{"fPatrolTurnsBack", 0}, {"fPatrolGoesOn", 0}});
        const uint32_t word = c->fAttributeBools;
        c->Release();
        return word;
    };
    EXPECT_EQ(clearedBools(std::type_identity<CECSingleSpawner>{}, "Single Spawner"), 0u);
    EXPECT_EQ(clearedBools(std::type_identity<CECRoboticGrunt>{}, "Robotic Grunt"), 0u);
    EXPECT_EQ(clearedBools(std::type_identity<CECMasterHenchman>{}, "Master Henchman"), 0u);
    EXPECT_EQ(clearedBools(std::type_identity<CECMasterScrutter>{}, "Master Scrutter"), 0u);
    // The value 2 has more than bit 0 in it on purpose. A test for nonzero would set
    // fPatrolGoesOn; keeping bit 0 leaves it clear, and fPatrolTurnsBack alone remains at its
    // default of on, giving 0x80000000. The wall bug's own word has both its bools cleared and so
    // ends at 0.
    auto* wall = Read<CECWallBug>("Wall Bug", {{"fTurnsBack", 0}, {"fStartsAgain", 0}, {"fPatrolGoesOn", 2}});
    EXPECT_EQ(wall->fWallBugBools, 0u);
    EXPECT_EQ(wall->fAttributeBools, 0x80000000u);   // 2 has bit 0 clear
    wall->Release();
    // The opposite case: 3 has bit 0 set, so the bool is on, and its bit 1 must not spill into the
    // neighbouring fStartsAgain bit.
    auto* turning = Read<CECWallBug>("Wall Bug", {{"fTurnsBack", 3}, {"fStartsAgain", 0}});
    EXPECT_EQ(turning->fWallBugBools, 0x80000000u);
    turning->Release();
    auto* task = Read<CECNPCTask>("NPCTask", {{"fCharacterMask", 0x00000002u}});
    EXPECT_EQ(task->fCharacterMask, 0x40000000u);
    task->Release();
    // Bit 0 is the other end of the reversal and lands in bit 31, the sign bit, so the mask has to
    // stay an unsigned type.
    auto* none = Read<CECNPCTask>("NPCTask", {{"fCharacterMask", 0x00000001u}});
    EXPECT_EQ(none->fCharacterMask, 0x80000000u);
    none->Release();
}

// Values keep their fields' widths, unchecked.
TEST_F(EnemyStoryClasses, ValuesKeepTheirFieldsWidths)
{
    // Hit points are a signed byte, so 200 wraps to 200 - 256 = -56. The limbo distance is 16 bits
    // wide and 70000 comes out as 4464. Neither value is clamped or refused.
    auto* single = Read<CECSingleSpawner>("Single Spawner", {{"fHitPoints", 200}, {"fLimboDistance", 70000}});
    EXPECT_EQ(single->fHitPoints, -56);
    EXPECT_EQ(single->fLimboDistance, 70000 - 65536);
    single->Release();
    // The boss's body hit points have 16 bits, so 66000 becomes 464, and the electrocute argument
    // has 8, so 300 becomes 44.
    auto* boss = Read<CECBoss>("boss", {{"fBodyHitPoints", 66000}, {"fElectrocuteArg", 300}});
    EXPECT_EQ(boss->fBodyHitPoints, 66000 - 65536);
    EXPECT_EQ(boss->fElectrocuteArg, 300 - 256);
    boss->Release();
    // A byte of 255 read as signed is -1, the same value a fresh phase holds, so a record can
    // state that default either way.
    auto* phase = Read<CECBossPhase>("Boss Phase", {{"fComponentCount", 255}});
    EXPECT_EQ(phase->fComponentCount, -1);
    phase->Release();
}

// Each case reads two source records that differ and blends them into a third, fresh instance. A
// field that takes part ends between the sources; one that does not keeps the target's own value,
// so the sources are chosen to make a wrongly blended field stand out.
TEST_F(EnemyStoryClasses, SpawnersBlendFusedTheirMarkedFields)
{
    // Hit points 4 and 8 at 0.25: 5.
    auto* a = Read<CECSingleSpawner>("Single Spawner", {{"fHitPoints", 4}, {"fValue26", -8}, {"fLimboDistance", 10},
                                                        {"fStartsVisible", 0}});
    auto* b = Read<CECSingleSpawner>("Single Spawner", {{"fHitPoints", 8}, {"fValue26", 8}, {"fLimboDistance", 50},
                                                        {"fStartsVisible", 0}});
    auto* single = Made<CECSingleSpawner>("Single Spawner");
    // The blend is a + (b - a) * t. At 0.25 fValue26 gives -8 + 16 * 0.25 = -4 and the limbo
    // distance 10 + 40 * 0.25 = 20. Both sources hold 0 for fStartsVisible, so the 1 found below
    // can come from the target alone.
    single->BlendValues(a, b, 0.25f);
    EXPECT_EQ(single->fHitPoints, 5);
    EXPECT_EQ(single->fValue26, -4);
    EXPECT_EQ(single->fLimboDistance, 20);
    EXPECT_EQ(single->fStartsVisible, 1);   // kept
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{a, b, single})
        c->Release();

    // The turret's fields 2 to 7 and 10; its effects and manager kept.
    const char* turretFields[] = {"fDetectAngle", "fDetectRange",     "fWarmUp", "fTurnSpeed",
                                  "fTurnAcceleration", "fSteerInterval", "fTurnArc"};
    // The warning effects 7 and 9 would meet at 8 if they were blended. The 0 expected below is
    // the fresh turret's value.
    WsValues low = {{"fWarningEffect", 7u}}, high = {{"fWarningEffect", 9u}};
    // The seven fields get the same end values, so one expected number, 50, serves them all.
    // Fields with other defaults, such as fSteerInterval at 833 and fTurnArc at 180, must have
    // been overwritten to reach it.
    for (const char* f : turretFields) {
        low.push_back({f, 0.0});
        high.push_back({f, 100.0});
    }
    auto* t1 = Read<CECGunTurret>("GunTurret", low);
    auto* t2 = Read<CECGunTurret>("GunTurret", high);
    auto* turret = Made<CECGunTurret>("GunTurret");
    turret->BlendValues(t1, t2, 0.5f);
    for (float v : {turret->fDetectAngle, turret->fDetectRange, turret->fWarmUp, turret->fTurnSpeed,
                    turret->fTurnAcceleration, turret->fSteerInterval, turret->fTurnArc})
        EXPECT_EQ(v, 50.0f);
    EXPECT_EQ(turret->fWarningEffect, 0u);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{t1, t2, turret})
        c->Release();

    // The defender spawner's field 2 only, besides the base's.
    auto* d1 = Read<CECAncientDefenderSpawner>("AncientDefenderSpawner", {{"fJumpRange", 1000.0}, {"fStartState", 2u}});
    auto* d2 = Read<CECAncientDefenderSpawner>("AncientDefenderSpawner", {{"fJumpRange", 2000.0}, {"fStartState", 4u}});
    auto* defender = Made<CECAncientDefenderSpawner>("AncientDefenderSpawner");
    // The start states 2 and 4 would give 3, so the 0 expected below shows that the field is left
    // out of the blend.
    defender->BlendValues(d1, d2, 0.5f);
    EXPECT_EQ(defender->fJumpRange, 1500.0f);
    EXPECT_EQ(defender->fStartState, 0u);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{d1, d2, defender})
        c->Release();

    // The crumpet master: fields 18 and 21 with the block's, the pool size and the character's.
    auto* c1 = Read<CECMasterCrumpetMonster>("Master Crumpet Monster",
                                             {{"fChargeTurnRate", 1.0}, {"fClimbHeight", -3}, {"fPoolSize", 2},
                                              {"fHitPoints", 2}, {"fKnotPause", 0.0}, {"fTier", 1u},
                                              {"fBlobShadowSize", 0.0}, {"fClimbSpeed", 0u}});
    auto* c2 = Read<CECMasterCrumpetMonster>("Master Crumpet Monster",
                                             {{"fChargeTurnRate", 3.0}, {"fClimbHeight", 0}, {"fPoolSize", 5},
                                              {"fHitPoints", 9}, {"fKnotPause", 4.0}, {"fTier", 3u},
                                              {"fBlobShadowSize", 100.0}, {"fClimbSpeed", 2u}});
    auto* crumpet = Made<CECMasterCrumpetMonster>("Master Crumpet Monster");
    // The integer fields are given end points with a half between them, to pin how the result is
    // cut: 2 and 5 give 3.5 and store 3, while -3 and 0 give -1.5 and store -1. Rounding down
    // would have made the latter -2. fTier would reach 2 if it were blended.
    crumpet->BlendValues(c1, c2, 0.5f);
    EXPECT_EQ(crumpet->fChargeTurnRate, 2.0f);
    EXPECT_EQ(crumpet->fClimbHeight, -1);   // -1.5 toward zero
    EXPECT_EQ(crumpet->fPoolSize, 3);       // 3.5
    EXPECT_EQ(crumpet->fHitPoints, 5);      // 5.5
    EXPECT_EQ(crumpet->fKnotPause, 2.0f);
    EXPECT_EQ(crumpet->fBlobShadowSize, 50.0f);
    EXPECT_EQ(crumpet->fTier, 0u);          // kept
    EXPECT_EQ(crumpet->fClimbSpeed, 1u);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{c1, c2, crumpet})
        c->Release();

    // The race ghost blends only its track speed of its own fields.
    auto* r1 = Read<CECRaceGhost>("RaceGhost", {{"fTrackSpeed", 1000.0}, {"fColourIndex", 1u}, {"fTrackSpline", "A"}});
    auto* r2 = Read<CECRaceGhost>("RaceGhost", {{"fTrackSpeed", 2000.0}, {"fColourIndex", 3u}, {"fTrackSpline", "B"}});
    auto* ghost = Made<CECRaceGhost>("RaceGhost");
    // The colour indices 1 and 3 would give 2 if blended. The sources also name the splines "A"
    // and "B", so the target's unchanged CRC shows that neither name was copied over.
    ghost->BlendValues(r1, r2, 0.5f);
    EXPECT_EQ(ghost->fTrackSpeed, 1500.0f);
    EXPECT_EQ(ghost->fColourIndex, 0u);
    EXPECT_EQ(ghost->fTrackSpline.crc, 0x7527CB3Cu);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{r1, r2, ghost})
        c->Release();
}

// The story and mini-game rows blend plainly; the phases' six ints never blend.
TEST_F(EnemyStoryClasses, PhasesBlendTheirFloatsAndSignedBytePlainlyAndNeverTheirInts)
{
    auto* a = Read<CECBossPhase>("Boss Phase", {{"fComponentCount", -1}, {"fHealthThreshold", 100.0}});
    auto* b = Read<CECBossPhase>("Boss Phase", {{"fComponentCount", 3}, {"fHealthThreshold", 50.0}});
    auto* phase = Made<CECBossPhase>("Boss Phase");
    // The signed byte must be widened with its sign: -1 and 3 meet at 1. Taken as unsigned, -1
    // would be 255 and the result 129.
    phase->BlendValues(a, b, 0.5f);
    EXPECT_EQ(phase->fComponentCount, 1);
    EXPECT_EQ(phase->fHealthThreshold, 75.0f);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{a, b, phase})
        c->Release();

    WsValues low = {{"fComponentCount", 0}, {"fPhaseValue", 0.0}, {"fMidValue1", 0.0}, {"fMidByte1", 0},
                    {"fPhaseValues", {5, 5, 5, 5, 5, 5}}};
    WsValues high = {{"fComponentCount", 4}, {"fPhaseValue", 10.0}, {"fMidValue1", 4.0}, {"fMidByte1", 10},
                     {"fPhaseValues", {9, 9, 9, 9, 9, 9}}};
    auto* m1 = Read<CECMidGameBossPhase>("MidGame Boss Phase", low);
    auto* m2 = Read<CECMidGameBossPhase>("MidGame Boss Phase", high);
    auto* mid = Made<CECMidGameBossPhase>("MidGame Boss Phase");
    // A value that is neither the default nor taken from a source is put in by hand. It tells a
    // field left alone from one that the blend resets to its default of 1, which the check on
    // index 0 could not do.
    mid->fPhaseValues[2] = 42;
    mid->BlendValues(m1, m2, 0.5f);
    EXPECT_EQ(mid->fComponentCount, 2);
    EXPECT_EQ(mid->fPhaseValue, 5.0f);
    EXPECT_EQ(mid->fMidValue1, 2.0f);
    EXPECT_EQ(mid->fMidByte1, 5);
    EXPECT_EQ(mid->fPhaseValues[0], 1);
    EXPECT_EQ(mid->fPhaseValues[2], 42);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{m1, m2, mid})
        c->Release();

    auto* h1 = Read<CECHintCameraBox>("HintCameraBox", {{"fHintByte", -4}, {"fHintValue1", 2}});
    auto* h2 = Read<CECHintCameraBox>("HintCameraBox", {{"fHintByte", 2}, {"fHintValue1", 4}});
    auto* hint = Made<CECHintCameraBox>("HintCameraBox");
    // The byte crosses zero, -4 and 2 giving -1. fHintValue1 has 2 and 4 in the sources and would
    // reach 3, so the 0 expected shows that it takes no part.
    hint->BlendValues(h1, h2, 0.5f);
    EXPECT_EQ(hint->fHintByte, -1);
    EXPECT_EQ(hint->fHintValue1, 0);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{h1, h2, hint})
        c->Release();
}

// A record of one class parses into another of the same signature.
TEST_F(EnemyStoryClasses, ClassesOfOneSignatureReadEachOthersRecords)
{
    // One pairing: the class whose layout builds the record, the class that parses it, and the
    // fields set to something other than their defaults in that record.
    struct Case {
        const char* writer;
        const char* reader;
        WsValues values;
    };
    const Case cases[] = {
        {"GenericSpawner", "FloorBugSpawner", {{"fCapacity", 3}}},
        {"GenericSpawner", "HenchmanSpawner", {{"fHitPoints", 9}}},
        {"SpectralHunterSpawner", "SpectralSneakerSpawner", {{"fSpectralEffect", "glow"}}},
        {"SpectralSneakerSpawner", "SpectralSpitterSpawner", {{"fProjectileManager", "Spit"}}},
        {"BomberDrone Spawner", "GunnerDrone Spawner", {{"fProjectileManager", "Bombs"}}},
        {"Single Spawner", "Floor Bug", {{"fHitPoints", 3}}},
        {"Single Spawner", "Henchman Enemy", {{"fValue26", 7}}},
        {"Spectral Hunter", "Spectral Spitter", {{"fSpectralEffect", "glow"}}},
        {"Bomber Drone", "Gunner Drone", {{"fProjectileManager", "Guns"}}},
        {"ScrutterSpawner", "MechVidoviScrutterSpawner", {{"fVariant", 2u}}},
        {"character", "MazeMunDotRobot", {{"fBlobShadowSize", 20.0}}},
    };
    for (const Case& c : cases) {
        // The writer's instance is needed for its layout signature alone. The record that the
        // reader parses is built again below from the same values.
        CFEntityClass* written = Read<CFEntityClass>(c.writer, c.values);
        CFEntityClass* reader = Made<CFEntityClass>(c.reader);
        EXPECT_EQ(reader->fLayoutSignature, written->fLayoutSignature) << c.reader;
        // Stream loads the bare fields and returns the parser, whose address goes straight to
        // Parse, so no class header is involved. The result 0 together with AtEnd shows that the
        // reader took exactly the writer's tokens, neither stopping short nor running over.
        EXPECT_EQ(reader->Parse(&Stream(GameClassFields(c.writer, c.values))), 0);
        EXPECT_TRUE(AtEnd()) << c.reader;
        written->Release();
        reader->Release();
    }
    // The loop sees its instances through the base class and cannot look at their fields. These
    // two pairs are repeated with the real types to show that a value also lands in the field of
    // the same name.
    auto* floor = Made<CECFloorBug>("Floor Bug");
    floor->Parse(&Stream(GameClassFields("Single Spawner", {{"fHitPoints", 3}})));
    EXPECT_EQ(floor->fHitPoints, 3);
    floor->Release();
    auto* robot = Made<CECMazeMunDotRobot>("MazeMunDotRobot");
    robot->Parse(&Stream(GameClassFields("character", {{"fBlobShadowSize", 20.0}})));
    EXPECT_EQ(robot->fBlobShadowSize, 20.0f);
    robot->Release();
}

// Another layout's record resets the class before its tokens are read.
TEST_F(EnemyStoryClasses, ARecordOfAnotherSignatureDefaultsTheClassBeforeReading)
{
    // This is the shared instance that a record for this class is read into, unlike the separate
    // instances that Made gives. It is dirtied first, so that values left over from earlier use
    // can be told from the defaults.
    auto* shared = Shared<CECMasterTestEnemy>(FENTITYCLASSID_MASTERTESTENEMY);
    std::strcpy(shared->fChaseAnimation, "sprint");
    shared->fTestValue = 9.0f;
    auto* read = static_cast<CECMasterTestEnemy*>(
        Stream(ForeignSharedRecord("Master Test Enemy", {{"fDeathAnimation", "fall"}})).fGetNextEntityClass(1));
    // The read must hand back the same instance. The ASSERT also stops the test on a null result
    // before the checks below dereference it.
    ASSERT_EQ(read, shared);
    EXPECT_TRUE(AtEnd());
    // The foreign signature counts as one error, yet the record is still read through to its end
    // and applied: "fall" comes from the record, while "sprint" and 9 must not survive.
    EXPECT_EQ(parser.fErrorCount, 1);
    EXPECT_STREQ(read->fChaseAnimation, "run");
    EXPECT_STREQ(read->fDeathAnimation, "fall");
    EXPECT_EQ(read->fTestValue, 1.5f);
    // The names read and shared stand for one instance here, so a single Release covers both.
    read->Release();
}

// Each row pairs a display name with the class ids it must answer for as ancestors. An empty list
// states that the class has none among the ids checked, so the test also catches a class that
// claims too much.
TEST_F(EnemyStoryClasses, EachClassAnswersForItsAncestorsAmongTheseClasses)
{
    // The chains shared by many rows are named once, nearest ancestor first. Rows that differ
    // spell theirs out: the gun turret has 334 and 73 without 352, and the midgame and endgame
    // bosses put 108 in front of the character chain.
    const std::vector<int> spawner = {352, 334, 73}, master = {317, 49, 73}, character = {49, 73}, single = {267};
    const std::vector<AncestorCase> cases = {
        {"FloorBugSpawner", spawner},         {"ScrutterSpawner", spawner},
        {"MechVidoviScrutterSpawner", {260, 352, 334, 73}}, {"HenchmanSpawner", spawner},
        {"RoboticGruntSpawner", spawner},     {"CrumpetMonsterSpawner", spawner},
        {"SpectralHunterSpawner", spawner},   {"SpectralSneakerSpawner", spawner},
        {"SpectralSpitterSpawner", spawner},  {"AncientDefenderSpawner", spawner},
        {"SpinnerSpawner", spawner},          {"BomberDrone Spawner", spawner},
        {"GunnerDrone Spawner", spawner},     {"GunTurret", {334, 73}},
        {"Master Spinner", master},           {"Master Test Enemy", master},
        {"Master Crumpet Monster", master},   {"Master Robotic Grunt", master},
        {"Master Mighty Vidovi", master},     {"Master Scrutter", master},
        {"Master Ancient Defender", master},  {"npc", character},
        {"MazeGhost", character},             {"MazeMunDotRobot", character},
        {"RaceGhost", character},             {"RaceFiend", character},
        {"boss", character},                  {"midgame boss", {108, 49, 73}},
        {"endgame boss", {108, 49, 73}},      {"Single Spawner", {}},
        {"Ancient Defender", single},         {"Bomber Drone", single},
        {"Crumpet Monster", single},          {"Floor Bug", single},
        {"Gunner Drone", single},             {"Henchman Enemy", single},
        {"Mighty Vidovi", single},            {"Robotic Grunt", single},
        {"Scrutter enemy", single},           {"Spectral Hunter", single},
        {"Spectral Sneaker", single},         {"Spectral Spitter", single},
        {"Spinner", single},                  {"Test Enemy", single},
        {"Wall Bug", single},                 {"CutsceneLocator", {}},
        {"CutsceneMember", {}},               {"CutsceneWorldLocator", {}},
        {"CutsceneLite Controller", {}},      {"NPCTask", {}},
        {"PromptAndAction Trigger", {}},      {"Camera Focus", {}},
        {"HintCameraBox", {}},                {"Mekko Target SubWave", {}},
        {"Mekko Target Wave", {249}},         {"Mekko Target Manager", {}},
        {"Boss Phase", {}},                   {"MidGame Boss Phase", {362}},
        {"EndGame Boss Phase", {362}},        {"MidGame Boss Turret Point", {}},
        {"RaceManager", {}},                  {"MoxaPuzzle", {}},
        {"B_Doing Target", {}},
    };
    // These ids are handed over beside the table. They are the ones that make up the spawner,
    // master and character chains above.
    ExpectAncestorsAmong(cases, {73, 334, 352, 49, 317});
}

}   // namespace
