// The blast wall: arcs between the barriers of its sector in the order of
// their angles, its sounds and its wibble (only with a game wibble object), the two arcs meeting at a barrier shrinking away from it as
// the ring passes (also after a draw has ordered them by distance), the
// rise and the sinking, the hum's pitch, the layers of one arc's ribbon
// worked by hand, a full buffer, and walls of no barrier, one barrier, too
// many barriers and no layers, and feet that follow the ground of the
// current character's simulation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Effects/CBlastWallEffect.h"
#include "Effects/FP_CWibbleEffect.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Audio/RecordingSoundContext.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

constexpr float kWallPi = 3.14159265f;

struct BlastWall : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CBlastWallEffect", NodeFactory_CBlastWallEffect);
    }
    // A barrier of radius 80 at the point.
    static WsNodeRecord Barrier(const std::string& name, float x, float z)
    {
        WsAdvancedNode node;
        WsPlacement placement;
        placement.position[0] = x;
        placement.position[2] = z;
        node.node.transform = placement;
        WsTokens data;
        wsAdvancedNode(&data, node);
        WsNodeRecord record = NodeRecord("refpoint", name, data);
        record.entityClass = ClassRecord("Blast Wall Barrier", {{"fRadius", 80.0}});
        return record;
    }
    // A running wall of the values at the origin among the barriers.
    CBlastWallEffect* Wall(const WsValues& values, std::vector<WsNodeRecord> barriers = {})
    {
        barriers.insert(barriers.begin(), Record("Wall", "CBlastWallEffect", "Blast Wall Effect", values));
        return LoadNodes<CBlastWallEffect>(barriers);
    }
    static void Frame(CFWorldNodeEffect* effect, float seconds = 1.0f / 60.0f)
    {
        CFSystem::deltaT60ths = seconds * 60.0f;
        Step(effect, seconds);
    }
};

TEST_F(BlastWall, ArcsRunBetweenTheBarriersInTheOrderOfTheirAngles)
{
    // B, found first, stands at angle pi (straight ahead, +z); A at angle 0 (behind, -z).
    CBlastWallEffect* wall = Wall({}, {Barrier("B", 0.0f, 800.0f), Barrier("A", 0.0f, -500.0f)});
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(wall->m_arcCount, 2);
    const CBlastWallEffectArc& first = wall->m_arcs[0];
    const CBlastWallEffectArc& second = wall->m_arcs[1];
    EXPECT_EQ(std::string(first.m_pBarrier->fName), "A");
    EXPECT_EQ(std::string(second.m_pBarrier->fName), "B");
    EXPECT_NEAR(first.m_startAngle, 0.0f, 1e-6f);
    EXPECT_NEAR(first.m_endAngle, kWallPi, 1e-6f);
    EXPECT_NEAR(second.m_startAngle, kWallPi, 1e-6f);
    EXPECT_NEAR(second.m_endAngle, 0.0f, 1e-6f);
    EXPECT_NEAR(second.m_span, kWallPi, 1e-5f) << "wrapping past 2 pi";
    EXPECT_NEAR(first.m_midAngle, kWallPi / 2.0f, 1e-6f);
    EXPECT_NEAR(second.m_midAngle, kWallPi * 1.5f, 1e-5f);
    // Clearances 500 - 80 and 800 - 80; half-angles atan2(80, clearance).
    EXPECT_FLOAT_EQ(first.m_clearance, 420.0f);
    EXPECT_FLOAT_EQ(second.m_clearance, 720.0f);
    EXPECT_NEAR(first.m_halfAngle, 0.1882215f, 1e-6f);
    EXPECT_NEAR(second.m_halfAngle, 0.1106572f, 1e-6f);
    // pi x 7 = 21.99: 21 sections, 46 vertices; direction k turned by k pi / 21 from -z.
    EXPECT_EQ(first.m_sectionCount, 21);
    EXPECT_EQ(first.m_vertexCount, 46);
    EXPECT_NEAR(first.m_directions[0][2], -1.0f, 1e-6f);
    EXPECT_NEAR(first.m_directions[21][2], 1.0f, 1e-6f);
    EXPECT_NEAR(first.m_directions[7][0], -std::sin(kWallPi / 3.0f), 1e-6f);
    EXPECT_NEAR(first.m_directions[7][2], -std::cos(kWallPi / 3.0f), 1e-6f);
    // At 20 layers and a thickness of 300 the layers are 15 apart.
    Frame(wall);
    EXPECT_FLOAT_EQ(wall->m_layerSpacing, 15.0f);
}

TEST_F(BlastWall, ThePassingRingShrinksTheTwoArcsAtTheBarrierEvenAfterADrawSortedThem)
{
    CBlastWallEffect* wall =
        Wall({{"fResetRadius", 400.0}, {"fSpeed", 1000.0}}, {Barrier("B", 0.0f, 800.0f), Barrier("A", 0.0f, -500.0f)});
    ASSERT_NE(wall, nullptr);
    CBlastWallEffectArc* arcs = wall->m_arcs;
    // A draw from the +x side puts the second arc (mid angle 3 pi / 2, at +x) first in the draw order.
    Frame(wall);
    bViewInfo.position[0] = 300.0f;
    wall->Render_Foreground(nullptr);
    bViewInfo.position[0] = 0.0f;
    EXPECT_EQ(wall->m_drawOrder[0], 1);
    EXPECT_EQ(std::string(arcs[0].m_pBarrier->fName), "A") << "the arcs keep their angle order";
    // 400 + 2 x 16.67 passes A's clearance of 420: the arc starting at A
    // shrinks from its start, the arc before it (ending at A) from its end,
    // by A's half-angle over 80 / 1000 s.
    Frame(wall);
    EXPECT_FLOAT_EQ(arcs[0].m_shrinkLeft, arcs[0].m_halfAngle);
    EXPECT_FLOAT_EQ(arcs[0].m_shrinkLeftRate, arcs[0].m_halfAngle / 0.08f);
    EXPECT_FLOAT_EQ(arcs[0].m_fadeLeftRate, 12.5f);
    for (int i = 0; i < 8; i++)
        Frame(wall);
    EXPECT_NEAR(arcs[0].m_startAngle, 0.1882215f, 1e-5f);
    EXPECT_NEAR(arcs[0].m_endAngle, kWallPi, 1e-5f);
    EXPECT_NEAR(arcs[1].m_endAngle, 2.0f * kWallPi - 0.1882215f, 1e-5f);
    EXPECT_NEAR(arcs[1].m_startAngle, kWallPi, 1e-5f);
    EXPECT_EQ(arcs[0].m_shrinkingLeft, 1);
    EXPECT_EQ(arcs[0].m_shrinkingRight, 0);
    EXPECT_EQ(arcs[1].m_shrinkingRight, 1);
    EXPECT_EQ(arcs[1].m_shrinkingLeft, 0);
    EXPECT_FLOAT_EQ(arcs[0].m_fadeLeft, 1.0f);
    EXPECT_FLOAT_EQ(arcs[1].m_fadeRight, 1.0f);
    EXPECT_EQ(arcs[0].m_sectionCount, int((kWallPi - 0.1882215f) * 7.0f));
}

TEST_F(BlastWall, AWallWithoutSpeedOrBarrierRadiusShrinksInOneStep)
{
    CBlastWallEffectArc arc;
    arc.m_startAngle = 0.0f;
    arc.m_endAngle = 1.0f;
    arc.Init();
    // An endless time (a speed of 0) and a time of 0 (a radius of 0) both take it all at the next step.
    arc.StartShrinkLeft(0.2f, INFINITY);
    arc.StartShrinkRight(0.3f, 0.0f);
    EXPECT_TRUE(std::isinf(arc.m_shrinkLeftRate));
    EXPECT_TRUE(std::isinf(arc.m_fadeRightRate));
    // A side already shrinking keeps its fade.
    arc.m_shrinkingLeft = 1;
    arc.StartShrinkLeft(0.2f, 0.5f);
    EXPECT_EQ(arc.m_fadeLeftRate, 0.0f);
    // Shrinking by the whole span leaves nothing to draw.
    arc.ShrinkLeft(1.0f);
    EXPECT_EQ(arc.m_vertexCount, 0);
}

TEST_F(BlastWall, TheWallRisesSinksAndHumsLowerFartherAway)
{
    struct PitchCase {
        float distance, pitch;
    };
    const PitchCase pitches[] = {{0.0f, 1.1f}, {2500.0f, 0.65f}, {5000.0f, 0.2f}, {8000.0f, 0.2f}};
    for (const PitchCase& c : pitches)
        EXPECT_NEAR(CBlastWallEffect::Pitch(c.distance), c.pitch, 1e-6f) << c.distance;

    CBlastWallEffect* wall = Wall({{"fRise", 1000.0}, {"fRiseTime", 0.5}, {"fResetRadius", 300.0}});
    ASSERT_NE(wall, nullptr);
    // The running time counts on after the wall's own steps: at the 16th
    // update it has run 0.25 s of 0.5, half height.
    for (int i = 0; i < 16; i++)
        Frame(wall);
    EXPECT_NEAR(wall->m_height, 500.0f, 1e-2f);
    EXPECT_EQ(wall->m_baseAlpha, 16.0f);
    // The camera stands over the centre: the hum stays there.
    EXPECT_EQ(wall->m_pSoundTransform->fPosition[0], 0.0f);
    EXPECT_EQ(wall->m_pSoundTransform->fPosition[2], 0.0f);
    for (int i = 0; i < 30; i++)
        Frame(wall);
    EXPECT_EQ(wall->m_height, 1000.0f);
    wall->SwitchOff();
    for (int i = 0; i < 15; i++)
        Frame(wall);
    EXPECT_NEAR(wall->m_height, 500.0f, 1e-2f);
    EXPECT_FALSE(wall->fEffectFlags & FEFFECT_IDLE);
    for (int i = 0; i < 16 && !(wall->fEffectFlags & FEFFECT_IDLE); i++)
        Frame(wall);
    EXPECT_EQ(wall->m_height, 0.0f);
    EXPECT_TRUE(wall->fEffectFlags & FEFFECT_IDLE);
}

TEST_F(BlastWall, ARiseTimeOfNoneRisesAndSinksAtOnce)
{
    CBlastWallEffect* wall = Wall({{"fRise", 700.0}, {"fRiseTime", 0.0}});
    ASSERT_NE(wall, nullptr);
    Frame(wall);
    EXPECT_EQ(wall->m_height, 700.0f);
    wall->SwitchOff();
    Frame(wall);
    EXPECT_EQ(wall->m_height, 0.0f);
    EXPECT_TRUE(wall->fEffectFlags & FEFFECT_IDLE);
}

TEST_F(BlastWall, OneLayerOfTheRingDrawsItsFeetAndTopsAsWorkedByHand)
{
    // No barrier: one ring from 0 to 6.2821856, 43 sections, 90 vertices.
    CBlastWallEffect* wall = Wall({{"fLayers", 1},
                                   {"fThickness", 100.0},
                                   {"fResetRadius", 1000.0},
                                   {"fSpeed", 0.0},
                                   {"fRise", 600.0},
                                   {"fRiseTime", 0.0},
                                   {"fColour", {200, 100, 50, 120}}});
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(wall->m_arcCount, 1);
    const CBlastWallEffectArc& ring = wall->m_arcs[0];
    EXPECT_FLOAT_EQ(ring.m_endAngle, 6.2821856f);
    ASSERT_EQ(ring.m_sectionCount, 43);
    ASSERT_EQ(ring.m_vertexCount, 90);
    Frame(wall);
    Scribble();
    wall->Render_Foreground(nullptr);
    ASSERT_EQ(Written3D(), 90);
    std::vector<_TBPrimVertex> v = Vertices3D(90);
    // Layer 0 of 1: r = 1000 + (0 - 0.5) x 100 = 950, h = 600. The foot of
    // section 0 at (0, 0, -950) (a lone ring does not follow the ground),
    // in the wall's colour; its top 600 x (1 + 0.8 noise) above, alpha 0.
    // The first vertex repeats the foot, the last the final top.
    EXPECT_EQ(v[0].position[2], v[1].position[2]);
    EXPECT_NEAR(v[1].position[0], 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(v[1].position[1], 0.0f);
    EXPECT_NEAR(v[1].position[2], -950.0f, 1e-3f);
    EXPECT_EQ(v[1].colour[0], 200);
    EXPECT_EQ(v[1].colour[3], 120);
    EXPECT_EQ(v[2].colour[3], 0);
    EXPECT_GE(v[2].position[1], 600.0f * (1.0f - 0.8f * 0.5f) - 1e-3f);
    EXPECT_LE(v[2].position[1], 600.0f * (1.0f + 0.8f * 0.5f) + 1e-3f);
    EXPECT_FLOAT_EQ(v[2].v, v[1].v + 1.0f);
    // u runs min(0.001 x 950, 4) = 0.95 a radian of the ring.
    const float step = 6.2821856f / 43.0f;
    EXPECT_NEAR(v[3].u - v[1].u, step * 0.95f, 1e-5f);
    EXPECT_NEAR(v[3].position[0], -950.0f * std::sin(step), 1e-2f);
    EXPECT_EQ(v[89].position[1], v[88].position[1]);
}

TEST_F(BlastWall, AFullBufferStopsTheRemainingArcs)
{
    // Two arcs of 46 vertices a layer, 20 layers: 920 for the first, then
    // room in the buffer of 1024 for two layers more.
    CBlastWallEffect* wall =
        Wall({{"fResetRadius", 400.0}}, {Barrier("B", 0.0f, 800.0f), Barrier("A", 0.0f, -500.0f)});
    ASSERT_NE(wall, nullptr);
    Frame(wall);
    Scribble();
    wall->Render_Foreground(nullptr);
    EXPECT_EQ(Written3D(), 920 + 2 * 46);
}

TEST_F(BlastWall, NoLayersDrawsNothing)
{
    CBlastWallEffect* wall = Wall({{"fLayers", 0}});
    ASSERT_NE(wall, nullptr);
    Frame(wall);
    Scribble();
    wall->Render_Foreground(nullptr);
    EXPECT_EQ(Written3D(), 0);
    EXPECT_EQ(wall->m_layerSpacing, 0.0f);
}

TEST_F(BlastWall, ALoneBarrierMakesAnArcOfNoSpan)
{
    CBlastWallEffect* wall = Wall({}, {Barrier("A", 300.0f, 0.0f)});
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(wall->m_arcCount, 1);
    EXPECT_EQ(wall->m_arcs[0].m_span, 0.0f);
    // Its single section's two edges stand at the same angle: nothing to see.
    EXPECT_EQ(wall->m_arcs[0].m_directions[0][0], wall->m_arcs[0].m_directions[1][0]);
}

// A barrier at a place that is not a number (a broken level file) gives its arcs no real angle: they
// collapse to no span, with one section whose edges are real directions.
TEST_F(BlastWall, AnArcWithoutARealAngleHasNoSpan)
{
    for (const float bad : {NAN, INFINITY}) {
        SCOPED_TRACE(bad);
        CBlastWallEffectArc arc;
        arc.m_startAngle = bad;
        arc.m_endAngle = 1.0f;
        arc.Init();
        EXPECT_EQ(arc.m_span, 0.0f);
        EXPECT_EQ(arc.m_sectionCount, 1);
        EXPECT_TRUE(std::isfinite(arc.m_directions[0][0]) && std::isfinite(arc.m_directions[1][2]));
    }
}

TEST_F(BlastWall, ATwentyFirstBarrierIsLeftOut)
{
    std::vector<WsNodeRecord> barriers;
    for (int i = 0; i < 21; i++) {
        const float angle = float(i) * 0.29f;
        barriers.push_back(Barrier("Barrier" + std::to_string(i), 600.0f * std::sin(angle), 600.0f * std::cos(angle)));
    }
    CBlastWallEffect* wall = Wall({}, barriers);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->m_arcCount, BLASTWALL_MAX_ARCS);
}

TEST_F(BlastWall, EnablingHumsPlaysTheStartAndWibblesOnlyWithAWibbleObject)
{
    auto* sounds = new ("File", 0, BALLOC_GAME) CRecordingContext;
    level->SetSoundContext(sounds);
    game->m_pCurrentWorld = level;
    CBlastWallEffect* wall = Wall({{"fResetRotation", 1}});
    ASSERT_NE(wall, nullptr);
    // The hum is made once, at the sound transform, looping (volume 255, flags
    // 0xC8000000); enabled as loading ends, the wall plays its start at the
    // node (volume 255, near 50, far 5000, flags 0xC0000000).
    const std::string hum = "positional " + std::to_string(unsigned(-1)) + " " +
                            std::to_string(bkStringCRC("s_laser wall_loop.wav", 0)) + " 0 255 " +
                            std::to_string(0xC8000000u) + " tracked";
    const std::string start = "play at " + std::to_string(bkStringCRC("s_laser_wall_start.wav", 0)) + " 255 0 50 5000 " +
                              std::to_string(0xC0000000u);
    ASSERT_EQ(sounds->calls.size(), 2u);
    EXPECT_EQ(sounds->calls[0], hum);
    EXPECT_EQ(sounds->calls[1], start);
    EXPECT_EQ(wall->m_pLoopSound, &sounds->sound);

    // No game wibble object (the root game mode never makes one): no wibble.
    const float turned[4] = {0.0f, 0.7071068f, 0.0f, 0.7071068f};
    wall->fTransform->SetOrientation(turned);
    sounds->calls.clear();
    wall->EnableNode(1);
    EXPECT_EQ(wall->m_wibbleSlot, -1);
    ASSERT_EQ(sounds->calls.size(), 1u);
    EXPECT_EQ(sounds->calls[0], start);
    // The level flag takes the turn out of the node.
    EXPECT_EQ(wall->fTransform->fOrientation[1], 0.0f);
    EXPECT_EQ(wall->fTransform->fOrientation[3], 1.0f);

    // With one, the wibble holds from enabling to disabling.
    game->m_pWibble = new ("File", 0, BALLOC_GAME) FP_CWibbleEffect;
    wall->EnableNode(1);
    EXPECT_GE(wall->m_wibbleSlot, 0);
    wall->EnableNode(0);
    EXPECT_EQ(wall->m_wibbleSlot, -1);
    delete game->m_pWibble;
    game->m_pWibble = nullptr;

    // Shutting down lets the hum go.
    wall->PreShutdown(0);
    EXPECT_EQ(wall->m_pLoopSound, nullptr);
    game->m_pCurrentWorld = nullptr;
}

TEST_F(BlastWall, FeetFollowTheGroundOfTheCurrentCharactersSimulation)
{
    // A strip of ground 200 wide along z, its top at 101; the character stands
    // far off in the same simulation, in the group the rays pass through.
    _TBSimulation simulation{};
    ASSERT_NE(bcSimulationCreate(&simulation, 100, 0, nullptr, 0, 8, 20, nullptr, -1, 64), nullptr);
    _TBCollisionBox strip = {{0, 0, 0, 1}, {0, 0, 0, 1}, {100, 1, 1000, 1}};
    _TBCollisionGeometry* ground = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &strip, 0.0f, nullptr, 0);
    const TBVector groundAt = {0.0f, 100.0f, 0.0f, 1.0f};
    _TBBody* groundBody = bcBodyCreate(nullptr, ground, nullptr, groundAt, nullptr, 0, 0, nullptr);
    bcSimulationAddBody(&simulation, groundBody, nullptr, nullptr);
    // Scenery's group: not the group 8 that the wall's rays pass through.
    bcCollisionNodeSetCollisionGroups(groundBody->collisionNode, -1, 1, 0, 0, 1, 0);
    _TBCollisionBox small = {{0, 0, 0, 1}, {0, 0, 0, 1}, {10, 10, 10, 1}};
    _TBCollisionGeometry* body = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &small, 1.0f, nullptr, 0);
    auto* character = new ("File", 0, BALLOC_GAME) CPropCharacter;
    const TBVector far = {5000.0f, 0.0f, 5000.0f, 1.0f};
    character->fKind = FSIMOBJKIND_BODY;
    character->fBody = bcBodyCreate(nullptr, body, nullptr, far, nullptr, 0, 0, nullptr);
    character->fMainBody = reinterpret_cast<_TBBody**>(&character->fBody);
    bcSimulationAddBody(&simulation, static_cast<_TBBody*>(character->fBody), nullptr, nullptr);
    {
        CCharacterManager characters;
        characters.m_pCurrentCharacter = character;
        CBlastWallEffect* wall = Wall({{"fResetRadius", 400.0}, {"fSpeed", 0.0}},
                                      {Barrier("B", 0.0f, 800.0f), Barrier("A", 0.0f, -500.0f)});
        ASSERT_NE(wall, nullptr);
        // Every other section a frame: two frames reach them all. Rays fall
        // 400 from 400 above the centre: the strip (|x| < 100) is found at
        // 101, its feet 10 below it; elsewhere the ground counts as 0.
        Frame(wall);
        Frame(wall);
        const CBlastWallEffectArc& arc = wall->m_arcs[0];
        EXPECT_NEAR(arc.m_directions[0][1], 91.0f, 1e-3f) << "angle 0, at (0, -400)";
        EXPECT_NEAR(arc.m_directions[1][1], 91.0f, 1e-3f) << "angle pi / 21, x = -59.8";
        EXPECT_NEAR(arc.m_directions[10][1], -10.0f, 1e-3f) << "angle 10 pi / 21, x = -399";
        characters.m_pCurrentCharacter = nullptr;
        level->Free();
    }
    delete character;
    bcBodyDelete(groundBody, 0);
    bcSimulationDelete(&simulation);
    bcCollisionGeometryDelete(ground, 1);
    bcCollisionGeometryDelete(body, 1);
}

}   // namespace
