// Dynamic lights, light matrices and lighting rigs: records, ranges, the
// rooms a light reaches, the rig selection's fading, putting a rig into
// force and the ambient queries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bActor/bLight.h"
#include "bDisplay/bLightMatrix.h"
#include "feCore/CFCamera.h"
#include "feCore/CFLightingContext.h"
#include "frRoomTestEnv.h"
#include "frRuntime/CFWorldNodeLight.h"
#include "frRuntime/CFWorldSector.h"

namespace {

WsNodeRecord LightRecord(const std::string& name, WsLight light, std::vector<WsNodeRecord> children = {})
{
    WsTokens data;
    wsLight(&data, light);
    return Record("dynamic_light", name, data, std::move(children));
}

// A reference point placed at the origin.
WsNodeRecord Placed(const std::string& name)
{
    WsAdvancedNode node;
    node.node.transform = At(0, 0, 0);
    WsTokens data;
    wsAdvancedNode(&data, node);
    return Record("refpoint", name, data);
}

WsLight PointAt(float x, float y, float z, float falloff, uint8_t brightness = 255)
{
    WsLight light;
    light.node.node.transform = At(x, y, z);
    light.type = FLIGHTTYPE_POINT;
    light.falloff = falloff;
    light.colour[0] = light.colour[1] = light.colour[2] = brightness;
    return light;
}

class Lights : public RoomWorldTest {
protected:
    void SetUp() override
    {
        RoomWorldTest::SetUp();
        context = new ("File", 0, BALLOC_ENGINE) CFLightingContext("CFLightingContext");
        world->SetLightingContext(context);
        world->fLightsMode = 2;
    }
    CFWorldNodeLight* Light(const char* name) const { return dynamic_cast<CFWorldNodeLight*>(Node(name)); }
    CFLightingContext* context = nullptr;
};

TEST_F(Lights, TheRecordGivesRangeBoxBrightnessAndALightSource)
{
    WsLight dark = PointAt(0, 0, 0, 0.0f, 0);
    WsLight spot;
    spot.type = FLIGHTTYPE_SPOT;
    spot.falloff = 0.0f;
    spot.coneAngle = BM_PI / 2.0f;
    spot.colour[0] = 50, spot.colour[1] = 200, spot.colour[2] = 100;
    WsLight sun;
    sun.type = FLIGHTTYPE_DIRECTIONAL;
    WsLight near = PointAt(0, 0, 0, 0.01f);
    ASSERT_EQ(Parse(OneSectorWorld({LightRecord("Dark", dark), LightRecord("Spot", spot), LightRecord("Sun", sun),
                                    LightRecord("Near", near)})),
              1);
    const struct {
        const char* name;
        float radius;
        float inverseBrightness;
        float side;   // half the box across
    } cases[] = {
        {"Dark", 16666.666f, 1.0f, 16666.666f},
        {"Spot", 20000.0f, 1.0f / 200.0f, 20000.0f * std::tan(BM_PI / 4.0f)},
        {"Near", 166.66666f, 1.0f / 255.0f, 166.66666f},
    };
    for (const auto& c : cases) {
        CFWorldNodeLight* light = Light(c.name);
        ASSERT_NE(light, nullptr) << c.name;
        EXPECT_FLOAT_EQ(light->fBoundingRadius, c.radius) << c.name;
        EXPECT_FLOAT_EQ(light->fInverseBrightness, c.inverseBrightness) << c.name;
        EXPECT_FLOAT_EQ(light->fBounds.max[0], c.side) << c.name;
        EXPECT_FLOAT_EQ(light->fBounds.max[2], c.radius) << c.name;
        EXPECT_NE(light->fLightSource, nullptr) << c.name;
        EXPECT_TRUE(light->fLightSource->fFlags & FLIGHTFLAG_ENABLED) << c.name;
    }
    // A directional light reads nothing further: the next record still reads right.
    EXPECT_EQ(Light("Sun")->fLightType, FLIGHTTYPE_DIRECTIONAL);
    Light("Near")->EnableNode(0);
    EXPECT_FALSE(Light("Near")->fLightSource->fFlags & FLIGHTFLAG_ENABLED);
}

TEST_F(Lights, ACopyLightsWithALightSourceOfItsOwn)
{
    WsLight spot;
    spot.type = FLIGHTTYPE_SPOT;
    spot.falloff = 0.1f;
    spot.coneAngle = 0.5f;
    spot.colour[0] = 10, spot.colour[1] = 20, spot.colour[2] = 40;
    ASSERT_EQ(Parse(OneSectorWorld({LightRecord("Spot", spot)})), 1);
    CFWorldNodeLight* source = Light("Spot");
    auto* copy =
        dynamic_cast<CFWorldNodeLight*>(source->ReplicateNode(source, world->fSectors[0], FATTACH_SIBLING, "%s2", 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->fLightType, FLIGHTTYPE_SPOT);
    EXPECT_EQ(copy->fConeAngle, 0.5f);
    EXPECT_FLOAT_EQ(copy->fBoundingRadius, 20.0f);
    EXPECT_FLOAT_EQ(copy->fInverseBrightness, 1.0f / 40.0f);
    ASSERT_NE(copy->fLightSource, nullptr);
    EXPECT_NE(copy->fLightSource, source->fLightSource);
    EXPECT_TRUE(copy->fLightSource->fFlags & FLIGHTFLAG_ENABLED);
    // Each goes with its own source; the context keeps the other's.
    copy->Delete();
    EXPECT_TRUE(source->fLightSource->fFlags & FLIGHTFLAG_ENABLED);
}

TEST_F(Lights, WithoutLightManagementNoLightSourceIsMade)
{
    world->fLightsMode = 0;
    ASSERT_EQ(Parse(OneSectorWorld({LightRecord("Lamp", PointAt(0, 0, 0, 0.1f))})), 1);
    EXPECT_EQ(Light("Lamp")->fLightSource, nullptr);
}

TEST_F(Lights, ALightReachesTheNeighbouringRoomsThroughItsRoomsPortalsEachOnce)
{
    // Lamp (radius 166.7) in Hall; Cellar lies beyond two of Hall's portals,
    // Attic beyond a portal 1000 away, and five more rooms beyond near portals.
    std::vector<std::string> hallPortals = {"DoorA", "DoorB", "Far"};
    std::vector<WsNodeRecord> nodes = {PortalRecord("DoorA", PortalAt(0, 0, 10, "Hall", "Cellar")),
                                       PortalRecord("DoorB", PortalAt(5, 0, 10, "Hall", "Cellar")),
                                       PortalRecord("Far", PortalAt(0, 0, 1000, "Hall", "Attic")),
                                       RoomRecord("Cellar", {"DoorA", "DoorB"}), RoomRecord("Attic", {"Far"})};
    for (int i = 0; i < 5; i++) {
        const std::string room = "Side" + std::to_string(i), portal = "Arch" + std::to_string(i);
        hallPortals.push_back(portal);
        nodes.push_back(PortalRecord(portal, PortalAt(float(i), 0, -10, room, "Hall")));
        nodes.push_back(RoomRecord(room, {portal}));
    }
    nodes.push_back(RoomRecord("Hall", hallPortals, {LightRecord("Lamp", PointAt(0, 0, 0, 0.01f))}));
    ASSERT_EQ(Parse(OneSectorWorld(nodes)), 1);
    CFWorldNodeLight* lamp = Light("Lamp");
    ASSERT_EQ(lamp->fRoom, Room("Hall"));
    // Cellar once, Attic out of reach, and the sides until the list of four is full.
    ASSERT_EQ(lamp->fAffectedRoomCount, 4);
    EXPECT_EQ(lamp->fAffectedRooms[0], Room("Cellar"));
    EXPECT_EQ(lamp->fAffectedRooms[1], Room("Side0"));
    EXPECT_EQ(lamp->fAffectedRooms[3], Room("Side2"));
}

// Three point lights on the z axis at 1, 2 and 3 from the origin (keys 1, 4
// and 9 at brightness 1) and a node at the origin, in the sector Yard: the
// global sector's lights, outside rooms, would count at any distance.
class RigTest : public Lights {
protected:
    void SetUp() override
    {
        Lights::SetUp();
        WsLight sun;
        sun.type = FLIGHTTYPE_DIRECTIONAL;
        sun.node.node.transform = At(0, 0, 100000);
        WsWorld script = OneSectorWorld();
        script.sectors.push_back(NamedSector("Yard", {LightRecord("One", PointAt(0, 0, 1, 0.01f, 1)),
                                                      LightRecord("Two", PointAt(0, 0, 2, 0.01f, 1)),
                                                      LightRecord("Three", PointAt(0, 0, 3, 0.01f, 1)),
                                                      LightRecord("Sun", sun)}));
        ASSERT_EQ(Parse(script), 1);
        Light("Sun")->EnableNode(0);
        // The node stands at the origin in the world's sector, which deletes it.
        node = new ("File", 0, FALLOC_RUNTIME) CFWorldNodeAdvanced(FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT);
        node->fFlags |= FWORLDNODE_STATIC;
        node->InitNode();
        world->fSectors[1]->AttachSiblingNode(node, nullptr);
        rig = CreateLightingRig(2, FLIGHTINGRIG_FADESTEP);
    }
    void TearDown() override
    {
        DeleteLightingRig(rig);
        Lights::TearDown();
    }
    std::string Rig() const
    {
        std::string text;
        for (int i = 0; i < rig->count; i++)
            text += std::string(rig->lights[i].light->fName) + "=" + std::to_string(rig->lights[i].weight) + " ";
        return text;
    }
    CFWorldNodeAdvanced* node = nullptr;
    TFLightingRig* rig = nullptr;
};

TEST_F(RigTest, TheNearestLightsEnterAtFullWeightThenFadeByTheStep)
{
    EXPECT_EQ(world->GetMostInfluentialLights(node, rig, 0xFFF, nullptr), 2);
    EXPECT_EQ(Rig(), "One=256 Two=256 ");
    EXPECT_EQ(rig->firstUse, 0);
    // Three becomes the nearest: One and Two keep their places (down 10, up
    // 20 for the one still among the first two); Three waits for a place.
    Light("Three")->fTransform->SetPosition(0, 0, 0.5f);
    world->GetMostInfluentialLights(node, rig, 0xFFF, nullptr);
    EXPECT_EQ(Rig(), "One=256 Two=246 ");
    world->GetMostInfluentialLights(node, rig, 0xFFF, nullptr);
    EXPECT_EQ(Rig(), "One=256 Two=236 ");
    // A disabled light leaves at the next selection; a new one enters at step + 1.
    Light("Two")->EnableNode(0);
    world->GetMostInfluentialLights(node, rig, 0xFFF, nullptr);
    EXPECT_EQ(Rig(), "One=256 Three=11 ");
    world->GetMostInfluentialLights(node, rig, 0xFFF, nullptr);
    EXPECT_EQ(Rig(), "One=256 Three=21 ");
    // The mask decides which lights count.
    Light("One")->fLightMask = 0x1000;
    world->GetMostInfluentialLights(node, rig, 0xFFF, nullptr);
    EXPECT_EQ(Rig(), "One=246 Three=31 ");
    // Cleared, the next selection starts at full weight again.
    world->ClearLightingRig(rig);
    EXPECT_EQ(rig->count, 0);
    world->GetMostInfluentialLights(node, rig, 0xFFF, nullptr);
    EXPECT_EQ(Rig(), "Three=256 ");
}

TEST_F(RigTest, RangeRulesDirectionalLightsAndTheDefaultRig)
{
    // Out of range (radius 166.7) a point light is no candidate; a directional one always is.
    for (const char* name : {"One", "Two", "Three"})
        Light(name)->fTransform->SetPosition(0, 0, 1000);
    Light("Sun")->EnableNode(1);
    world->GetMostInfluentialLights(node, rig, 0xFFF, nullptr);
    EXPECT_EQ(Rig(), "Sun=256 ");
    // The default rig skips the range test.
    world->fDefaultLightingRig = CreateLightingRig(4, FLIGHTINGRIG_FADESTEP);
    world->GetMostInfluentialLights(node, world->fDefaultLightingRig, 0xFFF, nullptr);
    EXPECT_EQ(world->fDefaultLightingRig->count, 4);
    // A node outside any sector gets an empty rig.
    CFWorldNodeAdvanced loose(FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT);
    EXPECT_EQ(world->GetMostInfluentialLights(&loose, rig, 0xFFF, nullptr), 0);
    EXPECT_EQ(rig->count, 0);
}

TEST_F(RigTest, ADestroyedLightLeavesEveryRigTheOthersClosingUp)
{
    world->fDefaultLightingRig = CreateLightingRig(4, FLIGHTINGRIG_FADESTEP);
    world->GetMostInfluentialLights(node, world->fDefaultLightingRig, 0xFFF, nullptr);
    world->GetMostInfluentialLights(node, rig, 0xFFF, nullptr);
    ASSERT_EQ(Rig(), "One=256 Two=256 ");
    Light("One")->Delete();
    EXPECT_EQ(Rig(), "Two=256 ");
    ASSERT_EQ(world->fDefaultLightingRig->count, 2);
    EXPECT_EQ(world->fDefaultLightingRig->lights[0].light, Light("Two"));
    EXPECT_EQ(world->fDefaultLightingRig->lights[1].light, Light("Three"));
    // Putting the rigs into force reads only live lights.
    world->SetLightingRig(rig);
    world->SetLightingRig(world->fDefaultLightingRig);
    world->GetMostInfluentialLights(node, rig, 0xFFF, nullptr);
    EXPECT_EQ(Rig(), "Two=256 Three=11 ");
}

TEST_F(RigTest, ARigInForceLightsItsSourcesAtTheirWeights)
{
    world->fDefaultLightingRig = CreateLightingRig(2, FLIGHTINGRIG_FADESTEP);
    world->GetMostInfluentialLights(node, rig, 0xFFF, nullptr);
    Light("One")->SetColour(200, 100, 50);
    rig->lights[0].weight = 128;
    world->SetLightingRig(rig);
    EXPECT_FALSE(world->fWorldFlags & FWORLDFLAG_DEFAULTRIG);
    CFLightsource* one = Light("One")->fLightSource;
    EXPECT_TRUE(one->fFlags & FLIGHTFLAG_ENABLED);
    EXPECT_FALSE(Light("Three")->fLightSource->fFlags & FLIGHTFLAG_ENABLED);
    // (200, 100, 50) at weight 128: half of each, on the actor layer's 0 to 128 scale.
    _TBLightsource expected{};
    baCreateLight(&expected, 0);
    float at[4] = {0, 0, 1, 1};
    baSetPointLight(&expected, at, 0.01f);
    baSetLightColour(&expected, 100, 50, 25);
    EXPECT_EQ(std::memcmp(one->fLight.colour, expected.colour, sizeof expected.colour), 0);
    baDeleteLight(&expected);
    world->SetDefaultLightingRig();
    EXPECT_TRUE(world->fWorldFlags & FWORLDFLAG_DEFAULTRIG);
}

// A light matrix of 2 x 2 x 2 cells over the box (0, 0, 0) to (10, 10, 10):
// red is 100 times the x cell, green 100 times y, blue 100 times z.
class MatrixTest : public Lights {
protected:
    void SetUp() override
    {
        Lights::SetUp();
        for (int y = 0; y < 2; y++)
            for (int z = 0; z < 2; z++)
                for (int x = 0; x < 2; x++) {
                    uint8_t* cell = cells + 3 * (y * 4 + z * 2 + x);
                    cell[0] = uint8_t(100 * x), cell[1] = uint8_t(100 * y), cell[2] = uint8_t(100 * z);
                }
        grid.type = BLIGHTMATRIX_GRID;
        grid.sizeX = grid.sizeY = grid.sizeZ = 2;
        grid.data = cells;
        grid.dataSize = sizeof cells;
        WsLightMatrix record;
        record.boxMax[0] = record.boxMax[1] = record.boxMax[2] = 10.0f;
        WsTokens data;
        wsLightMatrix(&data, record);
        WsRoom room;
        room.ambient[0] = 7;
        room.ownAmbient = true;
        WsTokens roomData;
        wsRoom(&roomData, room);
        WsWorld script = OneSectorWorld(
            {Record("room", "Hall", roomData, {Record("light_matrix", "Glow", data), Placed("Statue")}), Placed("Outside")});
        script.sectors[0].ambient[0] = 3;
        ASSERT_EQ(Parse(script), 1);
        matrix = dynamic_cast<CFWorldNodeLightMatrix*>(Node("Glow"));
        ASSERT_NE(matrix, nullptr);
        matrix->fMatrix = &grid;
    }
    void TearDown() override
    {
        matrix->fMatrix = nullptr;
        Lights::TearDown();
    }
    uint8_t cells[24] = {};
    _TBLightMatrix grid{};
    CFWorldNodeLightMatrix* matrix = nullptr;
};

TEST_F(MatrixTest, ValuesAreInterpolatedInTheBoxAndHeldToItOutside)
{
    EXPECT_EQ(Room("Hall")->fLightMatrix, matrix);
    const struct {
        float at[3];
        int rgb[3];
        int inside;
        const char* what;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 1, "the first cell"},
        {{5, 5, 5}, {50, 50, 50}, 1, "the middle: half of each"},
        {{2.5f, 7.5f, 10}, {25, 75, 100}, 1, "a quarter and three quarters; z on the maximum face"},
        {{10, 10, 10}, {100, 100, 100}, 1, "the far corner, every axis on its maximum face"},
        {{-5, 5, 20}, {0, 50, 100}, 0, "outside: the nearest point of the box"},
    };
    for (const auto& c : cases) {
        int r = -1, g = -1, b = -1;
        EXPECT_EQ(matrix->GetLightValue(c.at, r, g, b), c.inside) << c.what;
        EXPECT_EQ(r, c.rgb[0]) << c.what;
        EXPECT_EQ(g, c.rgb[1]) << c.what;
        EXPECT_EQ(b, c.rgb[2]) << c.what;
        TFColour colour = {1, 2, 3, 4};
        EXPECT_EQ(matrix->GetLightValue(c.at, &colour), c.inside) << c.what;
        EXPECT_EQ(colour.red, c.inside ? c.rgb[0] : 1) << c.what;
        EXPECT_EQ(colour.alpha, 4) << c.what;
    }
}

TEST_F(MatrixTest, EmptyBoxesAndGridsGiveDefinedValues)
{
    const float middle[3] = {5, 5, 5};
    int r, g, b;
    matrix->fBoxMax[0] = 0.0f;   // no extent along x
    grid.sizeY = 1;              // one cell along y
    EXPECT_EQ(matrix->GetLightValue(middle, r, g, b), 0);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 50);
    matrix->fMatrix = nullptr;
    EXPECT_EQ(matrix->GetLightValue(middle, r, g, b), 0);
    EXPECT_EQ(r, 127);
}

TEST_F(MatrixTest, AmbientComesFromTheRoomsMatrixRoomSectorOrTheWorld)
{
    CFWorldNode* statue = Node("Statue");
    statue->fTransform->SetPosition(5, 5, 5);
    TFColour colour = {0, 0, 0, 9};
    world->GetAmbientLight(statue, &colour, nullptr);
    EXPECT_EQ(colour.red, 25);   // half of the matrix's 50
    EXPECT_EQ(colour.alpha, 9);
    // Outside the matrix's box the room's own ambient colour.
    statue->fTransform->SetPosition(50, 5, 5);
    world->GetAmbientLight(statue, &colour, nullptr);
    EXPECT_EQ(colour.red, 7);
    // Outside rooms, the sector's (without its own, the world's global sector's).
    world->GetAmbientLight(Node("Outside"), &colour, nullptr);
    EXPECT_EQ(colour.red, 3);
}

}   // namespace
