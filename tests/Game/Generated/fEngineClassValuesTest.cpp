// The world and engine classes' values: stated defaults, blends in the
// unfused form, and the ancestry each class answers for.
#include <algorithm>
#include <map>

#include "bKernel/bString.h"
#include "fGameClassesTestSupport.h"

namespace {

using EngineClassValues = GameClasses;

// The instances come straight from the factories and no record is parsed, so these values are what
// each class sets for itself. Every instance is released by the test that made it.
TEST_F(EngineClassValues, InitialisedInstancesHoldTheStatedDefaults)
{
    auto* system = static_cast<CECSimSystem*>(EntityClassFactory_SimSystem());
    EXPECT_EQ(system->fTorsoStandsIn, 1);
    EXPECT_EQ(system->fBodiesInSimulation, 1);
    EXPECT_EQ(system->fAnimBodyMassMultiplier, 100.0f);
    EXPECT_EQ(system->fExcludedAtStart, 0);
    system->Release();

    auto* sector = static_cast<CECWorldSector*>(EntityClassFactory_WorldSector());
    EXPECT_EQ(sector->fSectorShort, 100);
    // The string table has a deploy location of 4 even before it names a table.
    EXPECT_EQ(sector->fStringTable.deploy, 4);
    // A first byte of zero makes the text an empty string.
    EXPECT_EQ(sector->fSectorText1[0], 0);
    sector->Release();

    auto* particles = static_cast<CECDefaultParticleSystem*>(EntityClassFactory_DefaultParticleSystem());
    EXPECT_EQ(particles->fMaxParticles, 50);
    // Gravity points down the y axis, and the fourth component is 1, not 0. All four are compared.
    const float gravity[4] = {0.0f, -980.0f, 0.0f, 1.0f};
    EXPECT_TRUE(std::equal(gravity, gravity + 4, particles->fAcceleration));
    EXPECT_EQ(particles->fStartColour[0], 127);
    particles->Release();

    auto* sparks = static_cast<CECDefaultSparkEffect*>(EntityClassFactory_DefaultSparkEffect());
    const uint8_t sparkColour[4] = {128, 128, 128, 255};
    EXPECT_TRUE(std::equal(sparkColour, sparkColour + 4, sparks->fColour));
    sparks->Release();

    // The smoke changes its base's gas flag.
    auto* gas = static_cast<CECGasEmitter*>(EntityClassFactory_GasEmitter());
    // Both are made so that the flag can be compared: the gas emitter has it at 1, and the smoke,
    // which derives from it, sets it to 0 after its base has been initialised.
    auto* smoke = static_cast<CECSmokeEffect*>(EntityClassFactory_SmokeEffect());
    EXPECT_EQ(gas->fDamages, 1);
    EXPECT_EQ(smoke->fDamages, 0);
    EXPECT_EQ(smoke->fFeedCount, 5);
    EXPECT_EQ(smoke->fCullParticles, 1);
    gas->Release();
    smoke->Release();

    auto* player = static_cast<CECDefaultVuntoPlayer1stPerson*>(EntityClassFactory_DefaultVuntoPlayer1stPerson());
    EXPECT_EQ(player->fTurnSpeed, 360.0f);
    EXPECT_EQ(player->fMoveSpeed, 100.0f);
    EXPECT_EQ(player->fJumpImpulse, 500.0f);
    EXPECT_EQ(player->fJumpActions, nullptr);
    player->Release();

    // The conversation camera's tag "1" is the editor's bit 0; the cinematic camera's nodes default to "0".
    auto* conversation = static_cast<CECConversationCamera*>(EntityClassFactory_ConversationCamera());
    // Bit 0 is counted from the top here, so the tag lands in the highest of the 32 bits.
    EXPECT_EQ(conversation->fTags, 0x80000000u);
    EXPECT_EQ(conversation->fMinDistance, -1.0f);
    conversation->Release();
    auto* cinematic = static_cast<CECCinematicCamera*>(EntityClassFactory_CinematicCamera());
    EXPECT_EQ(cinematic->fSpline.crc, bkStringLwrCRC("0", 0));
    EXPECT_EQ(cinematic->fCinematicNode.crc, 0xD4326D90u);
    EXPECT_EQ(cinematic->fCinematicVector[3], 1.0f);
    cinematic->Release();

    // The world nodes' advanced ints, and the classes naming node classes by CRC only.
    auto* advanced = static_cast<CECWorldNodeAdvanced*>(EntityClassFactory_WorldNodeAdvanced());
    EXPECT_EQ(advanced->fValue4, -64);
    EXPECT_EQ(advanced->fValue7, 96);
    EXPECT_EQ(advanced->fNodeFlags, 0u);
    // A node class's name is hashed with bkStringCRC, whereas node names and display names in
    // these tests go through bkStringLwrCRC. The two must not be exchanged.
    EXPECT_EQ(advanced->fNodeClassCRC, bkStringCRC("CFWorldNodeAdvanced", 0));
    advanced->Release();
    // These are read from the table's own instances. Nothing is made or fetched here, so there is
    // nothing to release.
    EXPECT_EQ(fGlobalEntityClasses[FENTITYCLASSID_DECALLEAVINGPARTICLESYSTEM]->fNodeClassCRC, 0x60BEB1F0u);
    EXPECT_EQ(fGlobalEntityClasses[FENTITYCLASSID_LIGHTMATRIXGROUP]->fNodeClassCRC, 0xAE0596F8u);
    EXPECT_EQ(fGlobalEntityClasses[FENTITYCLASSID_CAMERAPOSITIONSPLINEKNOT]->fNodeClassCRC, 0xCB0D0B64u);
    EXPECT_EQ(fGlobalEntityClasses[FENTITYCLASSID_CAMERATARGETSPLINEKNOT]->fNodeClassCRC, 0x1A5145A5u);
    // This class takes no tokens from a record, and its signature is 0.
    EXPECT_EQ(fGlobalEntityClasses[FENTITYCLASSID_LIGHTMATRIXGROUP]->fLayoutSignature, 0u);
}

// Two initialised instances, the second changed, blended at t into the first, which is then checked.
template <class Class, class Change, class Check>
void Blended(CFEntityClass* (*factory)(), float t, Change change, Check check)
{
    // Both start with the same defaults, so any difference in the result comes from what the
    // change function did. It is given both instances, as a test may need to alter the first one
    // too.
    auto* a = static_cast<Class*>(factory());
    auto* b = static_cast<Class*>(factory());
    change(*a, *b);
    // The first instance is both a source and the target. A field the class does not blend
    // therefore keeps the first instance's value, which is what the checks for unblended fields
    // rely on.
    a->BlendValues(a, b, t);
    check(*a);
    a->Release();
    b->Release();
}

// A blended field becomes a + (b - a) * t, and a field left out keeps a's value. Each case changes
// some fields of both kinds in b, so a field blended by mistake shows up as clearly as one
// forgotten.
TEST_F(EngineClassValues, BlendsMixTheMarkedFieldsAndKeepTheOthers)
{
    Blended<CECAmbientManager>(
        EntityClassFactory_AmbientManager, 0.5f, [](auto&, auto& b) { std::fill(b.fColour, b.fColour + 4, 0); },
        [](auto& a) {
            // Halfway from the default 255 to 0 is 127.5, and storing it in a byte drops the
            // fraction instead of rounding up to 128.
            for (uint8_t channel : a.fColour)
                EXPECT_EQ(channel, 127);   // 127.5 truncated
        });
    Blended<CECWorldSector>(
        EntityClassFactory_WorldSector, 0.25f,
        [](auto&, auto& b) {
            b.fSectorShort = 200;
            b.fSectorHex = 7;
        },
        [](auto& a) {
            // 100 + (200 - 100) * 0.25 gives 125. A quarter is used so that swapped sources would
            // show, as they would give 175.
            EXPECT_EQ(a.fSectorShort, 125);
            EXPECT_EQ(a.fSectorHex, 0u);   // not blended
        });
    Blended<CECWorldNodeAdvanced>(
        EntityClassFactory_WorldNodeAdvanced, 0.5f,
        [](auto&, auto& b) {
            b.fValue4 = 64;
            b.fByte6 = 200;
            b.fValue1 = 9;
        },
        [](auto& a) {
            // -64 + 128 * 0.5 gives 0. Treated as unsigned, -64 would be a huge number and the
            // middle would be far from 0.
            EXPECT_EQ(a.fValue4, 0);   // signed: -64 and 64
            // b held 200 here and 9 in fValue1. Blended, they would have left 100 and about 4, so
            // zeros show that both were passed over.
            EXPECT_EQ(a.fByte6, 0);
            EXPECT_EQ(a.fValue1, 0);
        });
    // The default arc is 180, and halfway to 360 is 270.
    Blended<CECCircularStringOverlay>(
        EntityClassFactory_CircularStringOverlay, 0.5f, [](auto&, auto& b) { b.fArcAngle = 360.0f; },
        [](auto& a) { EXPECT_EQ(a.fArcAngle, 270.0f); });
    // The fixed camera blends its base's limits and keeps its bytes.
    Blended<CECFixedCamera>(
        EntityClassFactory_FixedCamera, 0.5f,
        [](auto&, auto& b) {
            b.fMinDistance = 3.0f;
            b.fTrackFocus = 1;
            b.fFixedByte2 = 2;
        },
        [](auto& a) {
            // Halfway between the default -1 and 3. The -1 is mixed like any other number.
            EXPECT_EQ(a.fMinDistance, 1.0f);
            EXPECT_EQ(a.fTrackFocus, 0);
            EXPECT_EQ(a.fFixedByte2, 0);
        });
    // The box blends its size's x, y and z and its body's mass, and keeps w and its ints.
    Blended<CECSimBodyBox>(
        EntityClassFactory_SimBodyBox, 0.5f,
        [](auto& a, auto& b) {
            // Only x is changed in b, so y must come out as the default 100 that both instances
            // hold.
            b.fSize[0] = 300.0f;
            b.fSize[3] = 5.0f;
            b.fBaseAligned = 1;
            b.fBaseAxis = 2;
            b.fMass = 3.0f;
            // The first instance gets a w of its own, so the result can be told from the default,
            // from b's 5 and from 6, the middle of the two.
            a.fSize[3] = 7.0f;
        },
        [](auto& a) {
            // Halfway between the default 100 and 300.
            EXPECT_EQ(a.fSize[0], 200.0f);
            EXPECT_EQ(a.fSize[1], 100.0f);
            EXPECT_EQ(a.fSize[3], 7.0f);
            EXPECT_EQ(a.fBaseAligned, 0);
            EXPECT_EQ(a.fBaseAxis, 0);
            // Halfway between the default mass 1 and 3.
            EXPECT_EQ(a.fMass, 2.0f);
        });
    Blended<CECDefaultVuntoSecurityCamera>(
        EntityClassFactory_DefaultVuntoSecurityCamera, 0.5f,
        [](auto&, auto& b) {
            b.fSweepAngle = 180.0f;
            b.fSweepTime = 5.0f;
            b.fEndPause = 3.0f;
        },
        [](auto& a) {
            // The three defaults are 90, 3 and 1, and b holds 180, 5 and 3, so the middles are
            // 135, 4 and 2.
            EXPECT_EQ(a.fSweepAngle, 135.0f);
            EXPECT_EQ(a.fSweepTime, 4.0f);
            EXPECT_EQ(a.fEndPause, 2.0f);
        });
    // The tracking camera blends only its spline speed.
    Blended<CECDefaultVuntoTrackingCamera>(
        EntityClassFactory_DefaultVuntoTrackingCamera, 0.5f,
        [](auto&, auto& b) {
            b.fSplineSpeed = 3.0f;
            b.fSplinePositionMode = 5;
            b.fSplineLoopMode = 6;
            b.fSource.crc = 1;
        },
        [](auto& a) {
            // Halfway between the default 1 and 3.
            EXPECT_EQ(a.fSplineSpeed, 2.0f);
            // The modes are choices, not amounts: they keep the defaults 1 and 2 instead of moving
            // toward b's 5 and 6. The source's CRC stays 0 likewise, since a CRC between two
            // others would name nothing.
            EXPECT_EQ(a.fSplinePositionMode, 1);
            EXPECT_EQ(a.fSplineLoopMode, 2);
            EXPECT_EQ(a.fSource.crc, 0u);
        });
    // A particle class keeps its gravity's w at 1.
    Blended<CECParticleSystem>(
        EntityClassFactory_ParticleSystem, 0.5f,
        [](auto&, auto& b) {
            b.fAcceleration[1] = 20.0f;
            b.fMaxParticles = 100;
        },
        [](auto& a) {
            // -980 + 1000 * 0.5 gives -480.
            EXPECT_EQ(a.fAcceleration[1], -480.0f);
            EXPECT_EQ(a.fAcceleration[3], 1.0f);
            // Whole numbers blend too: halfway between 50 and 100 is 75.
            EXPECT_EQ(a.fMaxParticles, 75);
        });
    // The render-state blocks have the base's empty blend.
    Blended<CECBaseRenderStateBlock>(
        EntityClassFactory_BaseRenderStateBlock, 0.5f, [](auto&, auto& b) { b.fTextureFilter = 100; },
        [](auto& a) { EXPECT_EQ(a.fTextureFilter, 4); });
}

// Every class is asked about every id in the table, so a wrong yes is caught as well as a missing
// one.
TEST_F(EngineClassValues, EachClassAnswersForItsAncestorsAndNoOtherClass)
{
    // Each list holds the ids of all ancestors, not only the direct base: a cutscene camera
    // answers for 153 and also for 219. The lists run from the nearest up, but the search below
    // does not depend on their order.
    const std::vector<int> camera = {219}, fixed = {153, 219}, body = {4, 5}, item = {5}, system = {15, 5},
                           buoyancy = {18, 15, 5}, particles = {7}, block = {31}, overlay = {37, 31},
                           hud = {57, 37, 31}, eyes = {121, 31};
    // The classes with ancestors; every other answers false for every id.
    const std::map<std::string, std::vector<int>> ancestors = {
        {"FollowCamera", camera}, {"SplineCamera", camera}, {"FixedCamera", camera}, {"IntroCamera", camera},
        {"SlideCamera", camera}, {"CutsceneCamera", fixed}, {"CinematicCamera", fixed},
        {"ConversationCamera", {271, 153, 219}},
        {"AvoidanceObstacleSpline", {166}},
        {"SimBody", item}, {"SimSystem", item}, {"SimBodyPlane", body}, {"SimBodySphere", body}, {"SimBodyBox", body},
        {"SimBodyCylinder", body}, {"SimBodyCapsule", body}, {"SimBodyCone", body}, {"SimBodyMesh", body},
        {"SimBodyAnimMesh", body}, {"SimSystemRagDoll", system}, {"SimSystemBuoyancy", system},
        {"SimSystemBuoyancyPlane", buoyancy}, {"SimSystemBuoyancySphere", buoyancy},
        {"SimSystemBuoyancyBox", buoyancy}, {"SimSystemBuoyancyCylinder", buoyancy},
        {"SimSystemBuoyancyCapsule", buoyancy}, {"SimSystemBuoyancyCone", buoyancy},
        {"SimSystemBuoyancyMesh", buoyancy},
        {"PropRenderStateBlock", block}, {"SkyboxRenderStateBlock", block}, {"EffectRenderStateBlock", block},
        {"SpriteBatchRenderStateBlock", block}, {"OverlayRenderStateBlock", block},
        {"GhostEyesRenderStateBlock", block}, {"ClampedNoLighting", block}, {"GlossMappedRenderStateBlock", block},
        {"FrontEndRenderStateBlock", overlay}, {"FrontEndMeshRenderStateBlock", overlay},
        {"FrontEndForceZWriteRenderBlock", overlay}, {"FrontEnd_HudRenderState", overlay},
        {"FrontEnd_SubtractiveHudRenderState", hud}, {"FrontEnd_AdditiveHudRenderBlock", hud},
        {"SpectralEyesRenderStateBlock", eyes}, {"SpectralTrailRenderStateBlock", eyes},
        {"WorldNodeAdvanced", {46}},
        {"GameSoundEmitter", {8}},
        {"DecalLeavingParticleSystem", particles}, {"Particle Mesh Emitter", particles},
        {"DefaultTrailParticleSystem", particles}, {"GasEmitter", particles}, {"SmokeEffect", {264, 7}},
        {"DefaultActorParticleSystem", particles}, {"ExplosionRing Effect", particles},
        {"SpectralHunterParticles", particles}, {"ParticleSystem", particles},
        {"SpinnerElectricityEffect", {34}}, {"EnemyElectricityEffect", {34}},
    };
    for (const std::string& display : kEngineClassDisplays) {
        // The 0 asks for the shared instance, where the records test passes 1 to get a private
        // one. It is only questioned here, and the release at the end of the loop gives it back.
        CFEntityClass* shared = frGetEntityClass(bkStringLwrCRC(display.c_str(), 0), 0);
        ASSERT_NE(shared, nullptr) << display;
        const auto listed = ancestors.find(display);
        // A class that is not in the map gets an empty list, so it must answer no for every id.
        const std::vector<int> expected = listed == ancestors.end() ? std::vector<int>{} : listed->second;
        for (int id = 0; id < FENTITYCLASS_TABLESIZE; id++) {
            const bool ancestor = std::find(expected.begin(), expected.end(), id) != expected.end();
            // HasParentClass does not count the class itself: the plain "Camera" has no entry in
            // the map and so must answer no even for its own id.
            EXPECT_EQ(shared->HasParentClass(EFEntityClassId(id)) != 0, ancestor) << display << " " << id;
        }
        // HasClass is the question that includes the class itself, so it must say yes to the
        // class's own id.
        EXPECT_TRUE(shared->HasClass(shared->fId));
        shared->Release();
    }
}

}   // namespace
