// The demo disc's effects level ("tests\effectlevel") played headless: an
// explosion of each type at the middle of the room Blast reaches through
// the door into the room Beyond, damages each prop it takes in once by the
// amount its type gives at that distance, and starts its pictures as
// numbered copies of the static world's templates; the level's shockwaves
// spread lying flat and upright, a crate dies through the shred node with
// the level's own textures, the spinner's arc follows a spinner at a stand-in's place and
// a punch trail follows the hero's fist.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Characters/CPropPlayableCharacter.h"
#include "Effects/CCharacterPunchEffect.h"
#include "Effects/CEffectManager.h"
#include "Effects/CExplosionManager.h"
#include "Effects/CRibbonTrailEffect.h"
#include "Effects/CShockwaveEffect.h"
#include "Effects/CShredEffect.h"
#include "Effects/ElectricityEffects.h"
#include "Enemies/CSpinner.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Util/CLoopArray.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Game/DemoLevelEnv.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Platform/plGraphics.h"
#include "Game/Framework/Props/PropTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/frEffectDraw.h"
#include "frRuntime/frRegistries.h"

namespace {

// A dying crate that draws itself through its shred while the shred is ready, counting its draws.
class CLevelShreddedCrate : public CPropObjectBase {
public:
    void Render_Midground(TFRoomViewInfo* view) override
    {
        midground++;
        if (shred && shred->m_ready)
            shred->Render(this, view, deathTime);
    }
    void Render_Foreground(TFRoomViewInfo*) override { foreground++; }
    CShredEffect* shred = nullptr;
    float deathTime = 0.0f;
    int midground = 0, foreground = 0;
};

CFWorldNode* MakeDamageLogProp() { return new ("File", 0, BALLOC_GAME) CHurtProp; }
CFWorldNode* MakeShreddedProp() { return new ("File", 0, BALLOC_GAME) CLevelShreddedCrate; }

// The props an explosion at the middle may reach, by their distance from it.
const char* const kProps[] = {"CrateCentre", "CrateNear", "ScenerySide", "MekkoStandIn", "CrateBeyond", "CrateFar"};
constexpr int kPropCount = 6;

struct EffectLevel : DemoLevelEnv {
    CGameMode_World* level = nullptr;
    CEffectManager* effects = nullptr;

    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        frRegisterNodeFactory("CDamageLogProp", MakeDamageLogProp);
        frRegisterNodeFactory("CShreddedProp", MakeShreddedProp);
        level = LoadLevel("effectlevel", "tests");
        ASSERT_NE(level, nullptr) << log;
        game->m_pCurrentWorld = level;
        effects = new ("File", 0, BALLOC_GAME) CEffectManager;
        game->m_pEffectManager = effects;
    }
    void TearDown() override
    {
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    template <class Node> Node* Find(const char* name) const { return Get<Node>(level, name); }
    static void Frames(int frames)
    {
        for (int frame = 0; frame < frames; frame++)
            Frame();
    }
};

TEST_F(EffectLevel, AnExplosionOfEachTypeDamagesEachPropOnceThroughTheDoor)
{
    CHurtProp* props[kPropCount];
    for (int i = 0; i < kPropCount; i++) {
        props[i] = Find<CHurtProp>(kProps[i]);
        ASSERT_NE(props[i], nullptr) << kProps[i];
    }
    auto* blast = Find<CFWorldNodeRoom>("Blast");
    auto* beyond = Find<CFWorldNodeRoom>("Beyond");
    ASSERT_NE(blast, nullptr);
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(props[0]->fRoom, blast);
    EXPECT_EQ(props[4]->fRoom, beyond);
    CExplosionManager* const manager = level->m_pExplosionManager;
    ASSERT_NE(manager, nullptr);

    // The falloff type: 5 (the table's explosion damage) × 20 at the middle,
    // shrinking to nothing at the radius 400: 100 × (400 − d) / 400.
    // The fixed type: 1 each. By target: 20 each, 10 for the playable Mekko.
    const struct {
        EExplosionType type;
        int shockwave, big;
        int amounts[kPropCount];   // -1: not hit
        std::vector<std::string> pictures;
    } cases[] = {
        {EXPLOSIONTYPE_FALLOFF, 1, 1, {100, 75, 50, 25, 12, -1}, {"FX_BigExplosion0", "FX_ExplosionShockwave1"}},
        {EXPLOSIONTYPE_FIXED, 0, 0, {1, 1, 1, 1, 1, -1}, {"FX_ExplosionTest2"}},
        {EXPLOSIONTYPE_BYTARGET, 1, 0, {20, 20, 20, 10, 20, -1}, {"FX_ExplosionTest3", "FX_ExplosionShockwave4"}},
    };
    EXPECT_EQ(SDamage::GetDamage(DAMAGEDBY_EXPLOSION), 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        for (CHurtProp* prop : props)
            prop->damages.clear();
        float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        manager->StartExplosion(nullptr, at, blast, 400.0f, c.type, 50.0f, 0.0f, c.shockwave, c.big);
        const CExplosion& slot = manager->m_pExplosions[(manager->m_startCursor + EXPLOSION_SLOTS - 1) % EXPLOSION_SLOTS];
        ASSERT_EQ(slot.m_roomCount, 2) << "the front reaches through the door";
        EXPECT_EQ(slot.m_rooms[1], beyond);
        // The shockwave spreads to the explosion's radius over the front's 400 / (50 × 60) s.
        for (const std::string& picture : c.pictures) {
            auto* effect = Find<CFWorldNodeEffect>(picture.c_str());
            ASSERT_NE(effect, nullptr) << picture;
            if (auto* wave = dynamic_cast<CShockwaveEffect*>(effect)) {
                EXPECT_EQ(wave->m_endRadius, 400.0f);
                EXPECT_FLOAT_EQ(wave->fDuration, 400.0f / 3000.0f);
            }
        }
        // 50 a frame: the front passes 400 in the ninth frame; a few more change nothing.
        Frames(12);
        EXPECT_EQ(manager->m_activeCount, 0);
        for (int i = 0; i < kPropCount; i++) {
            SCOPED_TRACE(kProps[i]);
            if (c.amounts[i] < 0) {
                EXPECT_TRUE(props[i]->damages.empty());
                continue;
            }
            ASSERT_EQ(props[i]->damages.size(), 1u);
            EXPECT_EQ(props[i]->damages[0].m_cause, DAMAGEDBY_EXPLOSION);
            EXPECT_EQ(props[i]->damages[0].m_amount, c.amounts[i]);
        }
    }
}

TEST_F(EffectLevel, TheShockwavesSpreadLyingFlatAndUpright)
{
    auto* flat = Find<CShockwaveEffect>("FlatWave");
    auto* upright = Find<CShockwaveEffect>("UprightWave");
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(upright, nullptr);
    Frames(61);
    // Turned a quarter about x: the ring's y axis now lies along z.
    TBQuaternion quarter;
    bmQuatXRotation(quarter, BM_PI * 0.5f);
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(flat->fTransform->fOrientation[i], quarter[i], 1e-5f) << i;
        EXPECT_NEAR(upright->fTransform->fOrientation[i], i == 3 ? 1.0f : 0.0f, 1e-6f) << i;
    }
    // About a second of two from 10 to 310: half way, 160.
    for (CShockwaveEffect* wave : {flat, upright}) {
        EXPECT_NEAR(wave->m_radius, 160.0f, 6.0f);
        EXPECT_EQ(wave->m_radius, flat->m_radius);
    }
}

TEST_F(EffectLevel, ACrateDiesThroughTheShredAndTheSpinnerArcAndPunchTrailFollowTheirOwners)
{
    // The shred's three textures are the level's own.
    auto* shred = Find<CShredEffect>("Shred");
    auto* crate = Find<CLevelShreddedCrate>("ShreddedCrate");
    ASSERT_NE(shred, nullptr);
    ASSERT_NE(crate, nullptr);
    auto* settings = dynamic_cast<CECShredEffect*>(shred->fEntityClass);
    ASSERT_NE(settings, nullptr);
    EXPECT_NE(frEffectTexture(settings->fOverlayTexture), nullptr);
    EXPECT_NE(frEffectTexture(settings->fFadeTexture1), nullptr);
    EXPECT_NE(frEffectTexture(settings->fFadeTexture2), nullptr);
    EXPECT_FLOAT_EQ(shred->m_totalTime, 1.6f);
    crate->shred = shred;
    // Half way through the blend: the crate once more in the midground and once blended in the foreground;
    // in the burn, its ember and ash passes. (The frames of the load may have drawn it already.)
    crate->midground = crate->foreground = 0;
    crate->deathTime = 0.25f;
    crate->Render_Midground(nullptr);
    EXPECT_EQ(crate->midground, 2);
    EXPECT_EQ(crate->foreground, 1);
    crate->midground = crate->foreground = 0;
    crate->deathTime = 1.0f;
    crate->Render_Midground(nullptr);
    EXPECT_EQ(crate->midground, 3);
    EXPECT_EQ(crate->foreground, 0);

    // The arc runs 30 either side of the stand-in spinner, 30 above it.
    auto* arc = Find<CSpinnerElectricityEffect>("SpinnerArc");
    auto* standIn = Find<CFWorldNode>("SpinnerStandIn");
    ASSERT_NE(arc, nullptr);
    ASSERT_NE(standIn, nullptr);
    auto* spinner = new ("File", 0, BALLOC_GAME) CSpinner;
    spinner->InitNode();
    spinner->fTransform->SetPosition(standIn->fTransform->fPosition[0], standIn->fTransform->fPosition[1],
                                     standIn->fTransform->fPosition[2]);
    std::memcpy(spinner->fTransform->fOrientation, standIn->fTransform->fOrientation, 4 * sizeof(float));
    arc->SetOwner(spinner);
    Frames(2);
    ASSERT_EQ(arc->fStartTransform, &arc->m_startPoint);
    const float* start = arc->m_startPoint.fPosition;
    const float* end = arc->m_endPoint.fPosition;
    EXPECT_NEAR(std::fabs(start[0] - 600.0f), 30.0f, 1e-3f);
    EXPECT_NEAR(start[0] + end[0], 1200.0f, 1e-3f);
    EXPECT_NEAR(start[2], -600.0f, 1e-3f);
    EXPECT_EQ(start[1], 30.0f);
    arc->SetOwner(nullptr);
    delete spinner;

    // A punch trail started on the hero binds him and samples his fist and elbow, textured from the static world.
    auto* hero = dynamic_cast<CPropPlayableCharacter*>(CCharacterManager::CurrentCharacter());
    ASSERT_NE(hero, nullptr);
    const float at[4] = {0.0f, 0.0f, -900.0f, 1.0f};
    auto* punch = dynamic_cast<CCharacterPunchEffect*>(
        effects->StartEffect("FX_GulpoPunch1", at, nullptr, nullptr, level->fGlobalSector));
    ASSERT_NE(punch, nullptr);
    EXPECT_EQ(punch->m_pCharacter, hero);
    ASSERT_NE(punch->m_pSettings, nullptr);
    EXPECT_NE(frEffectTexture(punch->m_pSettings->fTexture), nullptr);
    Frames(6);
    EXPECT_GE(punch->m_trail.m_count, 3);
    // The newest sample's two edges are the fist and the elbow: apart.
    const float* sample = punch->m_trail.m_pSamples + punch->m_trail.m_head * 8;
    EXPECT_GT(std::hypot(sample[0] - sample[4], sample[1] - sample[5], sample[2] - sample[6]), 1.0f);
    // Its half second's run ends it.
    Frames(40);
    EXPECT_EQ(Find<CFWorldNode>("FX_GulpoPunch10"), nullptr);
}

}   // namespace

// The static world's ribbon lays a point each time its node has run more than 25: both the template, which
// the hero restarts and hangs on his head, and a copy started through the effect manager at a position (the
// template is placed nowhere of its own: the copy had no transform, so it was never placed and laid nothing).
TEST_F(EffectLevel, TheStaticWorldsRibbonLaysPointsAsItMovesItselfOrAsACopy)
{
    const float at[4] = {0.0f, 10.0f, -600.0f, 1.0f};
    auto* copy = dynamic_cast<CRibbonTrailEffect*>(
        effects->StartEffect("FX_PowerPillNewRibbonTrail", at, nullptr, nullptr, level->fGlobalSector));
    auto* ribbon = dynamic_cast<CRibbonTrailEffect*>(level->m_pStaticWorld->FindNode("FX_PowerPillNewRibbonTrail", nullptr, 1));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(ribbon, nullptr);
    ASSERT_NE(ribbon->GetSafeTransform(), nullptr);
    ribbon->GetSafeTransform()->SetPosition(at);
    ribbon->Restart();
    for (CRibbonTrailEffect* trail : {copy, ribbon}) {
        ASSERT_NE(trail->m_pPoints, nullptr);
        ASSERT_NE(trail->GetSafeTransform(), nullptr);
        EXPECT_EQ(trail->GetSafeTransform()->fPosition[2], -600.0f);
        EXPECT_EQ(trail->m_pPoints->m_count, 2) << trail->fName;
    }
    // Twenty moves of 40 along x: each commits the head, so 22 points.
    for (int step = 1; step <= 20; step++) {
        const float to[4] = {40.0f * float(step), 10.0f, -600.0f, 1.0f};
        effects->TeleportEffect(copy, to, nullptr);
        ribbon->GetSafeTransform()->SetPosition(to);
        Frames(1);
    }
    EXPECT_EQ(copy->m_pPoints->m_count, 22);
    EXPECT_EQ(ribbon->m_pPoints->m_count, 22);

    // The two strips, on one path, seen from BlastCamera. Worked by hand: the camera at (0, 2400, -1400)
    // looks at (0, 0, -100) with 60 degrees across 512 pixels: 443.4 pixels a unit at depth 1 across, and
    // 512 / 448 of that, 506.7, down the screen (the view keeps 4:3 on the 512 by 448 frame). The path's
    // middle, (400, 10, -600), lies 2482.5 deep along the view and 434.9 below its axis: at (327.4, 312.8),
    // the strip, 56.25 to each side, spanning about 11 rows either way. 200 beyond the path, (400, 10,
    // -400) lies 2577.8 deep and 259 below: at (324.8, 274.9), where the floor shows, (90, 150, 80) under
    // the level's ambient of 60, 60 / 128 of it: (42, 70, 37).
    auto* camera = Find<CFWorldNodeCamera>("BlastCamera");
    ASSERT_NE(camera, nullptr);
    DrawThrough(camera->fCamera);
    bCheckPicture("effects/ribbon.png", 2);
    uint8_t strip[4];
    plGXReadEFB(327, 313, 1, 1, strip);
    EXPECT_FALSE(strip[0] == 42 && strip[1] == 70 && strip[2] == 37) << "the strip covers the floor";
    EXPECT_GT(int(strip[0]) + strip[1] + strip[2], 42 + 70 + 37 + 60) << "the strip is brighter than the floor";
    ExpectPixelByHand(325, 275, 42, 70, 37);
}
