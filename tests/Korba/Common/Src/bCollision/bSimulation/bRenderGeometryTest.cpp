// Generated sphere and capsule meshes: counts, points and normals worked by
// hand, the checkered colours, the bands the options keep, the capsule's
// side band and transform; render geometry records of each kind; and the
// shapes a system shows.
#include <bit>
#include <cmath>
#include <vector>

#include "bCollision/bSimulation/bRenderGeometry.h"
#include "bDisplay/bPrimitive.h"
#include "bSystemTestEnv.h"

namespace {

class RenderGeometry : public SystemTest {
protected:
    void TearDown() override
    {
        for (_TBGeneratedMesh* mesh : meshes)
            bkHeapFree(mesh);
        SystemTest::TearDown();
    }

    // Keeps the mesh until the test ends.
    _TBGeneratedMesh* Own(_TBGeneratedMesh* mesh)
    {
        meshes.push_back(mesh);
        return mesh;
    }

    std::vector<_TBGeneratedMesh*> meshes;
};

void ExpectVertex(const _TBPrimVertex& vertex, std::vector<float> position, float tolerance = 1e-6f)
{
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(vertex.position[i], position[size_t(i)], tolerance) << "component " << i;
}

void ExpectColour(const _TBPrimVertex& vertex, std::vector<int> rgba)
{
    EXPECT_EQ(std::vector<int>(vertex.colour, vertex.colour + 4), rgba);
}

TEST_F(RenderGeometry, ASphereOfFifteenSegmentsHasEightBandsOfSixteenQuads)
{
    bColDrawColour[0] = 10, bColDrawColour[1] = 20, bColDrawColour[2] = 30;
    _TBGeneratedMesh* mesh = Own(bcCreateSphere(0, 0, 0, 1, 15, 200, 100, 50, 64, BRENDERSHAPE_CHECKERED));
    bColDrawColour[0] = bColDrawColour[1] = bColDrawColour[2] = 255;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->tag, 3);
    EXPECT_EQ(mesh->vertexCount, 512);   // 8 bands of 16 quads
    EXPECT_EQ(mesh->primitiveType, int(BDPRIMTYPE_QUADLIST));
    const _TBPrimVertex* v = mesh->vertices;
    // The first quad: the pole, then a sixteenth of a half turn down (22.5
    // degrees: cos 0.92388, sin 0.38268) at longitude 0, then both at
    // longitude 22.5 degrees (the pole stays where it is).
    ExpectVertex(v[0], {0, 1, 0});
    EXPECT_NEAR(v[0].normal[1], 1.0f, 1e-6f);
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[0].v, 0.0f);
    ExpectVertex(v[1], {0, 0.92388f, 0.38268f}, 1e-5f);
    EXPECT_EQ(v[1].v, 1.0f);
    ExpectVertex(v[3], {0.38268f * 0.38268f, 0.92388f, 0.38268f * 0.92388f}, 1e-5f);
    EXPECT_EQ(v[3].u, 1.0f);
    // The last quad of a band ends at longitude 0 exactly.
    ExpectVertex(v[63], {0, 0.92388f, 0.38268f}, 1e-5f);
    // Checkered: the draw colour first along the band, the main colour next;
    // the next band starts with the main colour.
    ExpectColour(v[0], {10, 20, 30, 64});
    ExpectColour(v[4], {200, 100, 50, 64});
    ExpectColour(v[64], {200, 100, 50, 64});
    ExpectColour(v[68], {10, 20, 30, 64});
    // The last band ends at the lower pole.
    ExpectVertex(v[511], {0, -1, 0}, 1e-5f);
}

TEST_F(RenderGeometry, OptionsKeepTheirBandsAndPointsRingTheSphere)
{
    struct Case {
        int options;
        int vertices;
        float firstY;   // of a sphere of radius 2: the first band's upper latitude
    };
    // Bands of 45 degrees / 2 = 22.5 degrees: the upper half is bands 0 to
    // 3, and the lower half of those is bands 2 and 3, from 45 degrees down.
    const Case cases[] = {{0, 512, 2.0f},
                          {BRENDERSHAPE_UPPER, 256, 2.0f},
                          {BRENDERSHAPE_UPPER | BRENDERSHAPE_LOWER, 128, 2.0f * 0.70711f},
                          {BRENDERSHAPE_LOWER, 256, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        _TBGeneratedMesh* mesh = Own(bcCreateSphere(0, 0, 0, 2, 15, 255, 0, 0, 255, c.options));
        EXPECT_EQ(mesh->vertexCount, c.vertices);
        EXPECT_NEAR(mesh->vertices[0].position[1], c.firstY, 1e-5f);
    }
    // Three segments as points: the top pole four times, then the equator
    // at longitudes 0, 90, 180 and 270 degrees, about the centre (1, 2, 3).
    _TBGeneratedMesh* points = Own(bcCreateSphere(1, 2, 3, 5, 3, 9, 8, 7, 6, BRENDERSHAPE_POINTS | 0x32));
    ASSERT_EQ(points->vertexCount, 8);
    EXPECT_EQ(points->primitiveType, int(BDPRIMTYPE_POINTLIST));
    const std::vector<std::vector<float>> expected = {{1, 7, 3}, {1, 7, 3}, {1, 7, 3}, {1, 7, 3},
                                                      {1, 2, 8}, {6, 2, 3}, {1, 2, -2}, {-4, 2, 3}};
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        ExpectVertex(points->vertices[i], expected[size_t(i)], 1e-5f);
        ExpectColour(points->vertices[i], {9, 8, 7, 6});
    }
    // Without the checkered option every quad has the main colour.
    _TBGeneratedMesh* plain = Own(bcCreateSphere(0, 0, 0, 1, 5, 1, 2, 3, 4, 0));
    for (int i = 0; i < plain->vertexCount; i++)
        ExpectColour(plain->vertices[i], {1, 2, 3, 4});
}

TEST_F(RenderGeometry, ACapsuleRunsFromItsUpperCapDownItsSideToItsLowerCap)
{
    // Three segments: four quads around, two bands, the equator band 1.
    // Radius 1, length 4: the upper cap about (0, 4, 0), the lower about 0.
    _TBGeneratedMesh* mesh = Own(bcCreateCapsule(0, 0, 0, 1, 4, 3, 255, 0, 0, 255, 0, nullptr));
    ASSERT_EQ(mesh->vertexCount, 48);
    const _TBPrimVertex* v = mesh->vertices;
    ExpectVertex(v[0], {0, 5, 0}, 1e-5f);    // the upper pole
    ExpectVertex(v[1], {0, 4, 1}, 1e-5f);    // the upper cap's equator at longitude 0
    // The side band: at the equator, from the upper cap down to the lower.
    ExpectVertex(v[16], {0, 4, 1}, 1e-5f);
    ExpectVertex(v[17], {0, 0, 1}, 1e-5f);
    ExpectVertex(v[18], {1, 4, 0}, 1e-5f);
    ExpectVertex(v[19], {1, 0, 0}, 1e-5f);
    // The normal is the point's own direction: (0, 4, 1) / sqrt(17).
    EXPECT_NEAR(v[16].normal[2], 1.0f / std::sqrt(17.0f), 1e-5f);
    ExpectVertex(v[47], {0, -1, 0}, 1e-5f);   // the lower pole
    // A quarter turn about z moves the upper pole from (0, 5, 0) to x = -5
    // (row vectors: y turns into -x); the transform's translation follows.
    const float transform[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}};
    _TBGeneratedMesh* turned = Own(bcCreateCapsule(0, 0, 0, 1, 4, 3, 255, 0, 0, 255, 0, transform));
    ExpectVertex(turned->vertices[0], {5, 0, 0}, 1e-5f);
    EXPECT_NEAR(turned->vertices[0].normal[0], 1.0f, 1e-6f);
    // Points: rings 0 (the pole) and 1 about the upper cap, ring 2 (the
    // lower pole) about the lower one.
    _TBGeneratedMesh* points = Own(bcCreateCapsule(0, 0, 0, 1, 4, 3, 1, 1, 1, 1, BRENDERSHAPE_POINTS, nullptr));
    ASSERT_EQ(points->vertexCount, 12);
    ExpectVertex(points->vertices[4], {0, 4, 1}, 1e-5f);
    ExpectVertex(points->vertices[11], {0, -1, 0}, 1e-5f);
    // Fewer than three segments (no place for the side band) count as three.
    EXPECT_EQ(Own(bcCreateCapsule(0, 0, 0, 1, 4, 1, 1, 1, 1, 1, 0, nullptr))->vertexCount, 48);
}

TEST_F(RenderGeometry, RecordsOfEachKindAndTheCallersRecordOnItsBodysDeletion)
{
    // A new sphere record: its mesh checkered with its alternate colour,
    // bColDrawColour left as it was.
    _TBRenderSphereInfo sphere = {{255, 0, 0, 32}, 1.0f, 15, BRENDERSHAPE_CHECKERED, {0, 128, 255, 0}};
    _TBRenderGeometry* made = bcRenderGeometryCreate(nullptr, BRENDERTYPE_SPHERE, &sphere, this, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->flags, 1u);
    EXPECT_EQ(made->useCount, 0);
    EXPECT_EQ(made->userData, this);
    const auto* mesh = static_cast<const _TBGeneratedMesh*>(made->data);
    ExpectColour(mesh->vertices[0], {0, 128, 255, 32});
    ExpectColour(mesh->vertices[4], {255, 0, 0, 32});
    EXPECT_EQ(std::vector<int>(bColDrawColour, bColDrawColour + 3), std::vector<int>({255, 255, 255}));
    // A body deleting it with its render geometry frees record and mesh (the
    // heap check at the end sees them gone).
    _TBCollisionGeometry* geom = Sphere(0, 0, 0, 1, 1);
    bcBodyDelete(bcBodyCreate(nullptr, geom, made, nullptr, nullptr, BBODYFLAG_DELETERENDERGEOMWITHBODY, 0, nullptr),
                 0);
    // A caller's capsule record: marked as the caller's, its mesh freed and
    // its data cleared on the deletion, the record kept and marked.
    _TBRenderCapsuleInfo capsule = {{1, 2, 3, 4}, 1.0f, 2.0f, 3, 0, {}, {}};
    _TBRenderGeometry owned;
    EXPECT_EQ(bcRenderGeometryCreate(&owned, BRENDERTYPE_CAPSULE, &capsule, nullptr, 0), &owned);
    EXPECT_EQ(owned.flags, BRENDERGEOMFLAG_CALLERMEMORY);
    EXPECT_EQ(static_cast<const _TBGeneratedMesh*>(owned.data)->vertexCount, 48);
    bcBodyDelete(bcBodyCreate(nullptr, geom, &owned, nullptr, nullptr, BBODYFLAG_DELETERENDERGEOMWITHBODY, 0, nullptr),
                 0);
    EXPECT_EQ(owned.data, nullptr);
    EXPECT_EQ(owned.flags, BRENDERGEOMFLAG_CALLERMEMORY | BRENDERGEOMFLAG_DELETED);
    // The caller's data is kept as it is for the other kinds.
    _TBRenderGeometry user;
    bcRenderGeometryCreate(&user, BRENDERTYPE_USER, &sphere, nullptr, 0);
    EXPECT_EQ(user.data, &sphere);
}

TEST_F(RenderGeometry, ASystemShowingItsShapesGivesSpheresAndCapsulesTheirs)
{
    // A sphere of radius 0.5, a capsule of radius 0.25 and length 2 turned a
    // quarter about z, and a box.
    SimdFile file;
    file.shapes.push_back(simdSphere(1, 0.5f));
    file.shapes.push_back(simdCapsule(1, 0.25f, 2));
    const float half = std::sqrt(0.5f);
    file.shapes.back().primitive[6] = std::bit_cast<uint32_t>(half);   // z of the turn
    file.shapes.back().primitive[7] = std::bit_cast<uint32_t>(half);   // w
    file.shapes.push_back(simdBox(1, 1, 1, 1));
    for (int i = 0; i < 3; i++) {
        file.bodies.push_back(SimdBody{});
        file.bodies.back().shape = i;
        file.bodies.back().position = {float(3 * i), 0, 0, 1};
    }
    _TBSimulationData* data = Load(file);
    _TBSimulationSystem* shown = Make(data, BSYSTEMFLAG_RENDERSHAPES);
    ASSERT_EQ(shown->bodyCount, 3);
    const _TBRenderGeometry* ball = shown->bodies[0]->renderGeometry;
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->type, BRENDERTYPE_SPHERE);
    EXPECT_EQ(ball->useCount, 1);
    const auto* ballMesh = static_cast<const _TBGeneratedMesh*>(ball->data);
    EXPECT_EQ(ballMesh->vertexCount, 512);   // bSystemRenderSegments, 15
    ExpectVertex(ballMesh->vertices[0], {0, 0.5f, 0});
    ExpectColour(ballMesh->vertices[0], {255, 255, 255, 32});   // white and red, translucent
    ExpectColour(ballMesh->vertices[4], {255, 0, 0, 32});
    const _TBRenderGeometry* pill = shown->bodies[1]->renderGeometry;
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->type, BRENDERTYPE_CAPSULETRANSFORM);
    const auto* pillMesh = static_cast<const _TBGeneratedMesh*>(pill->data);
    EXPECT_EQ(pillMesh->vertexCount, 576);   // 16 quads in 9 bands
    ExpectColour(pillMesh->vertices[4], {255, 0, 0, 127});
    // The upper pole, 2.25 up the capsule's axis, turned a quarter onto x.
    EXPECT_NEAR(std::fabs(pillMesh->vertices[0].position[0]), 2.25f, 1e-5f);
    EXPECT_NEAR(pillMesh->vertices[0].position[1], 0.0f, 1e-5f);
    EXPECT_EQ(shown->bodies[2]->renderGeometry, nullptr);
    // Without the flag no body has one.
    _TBSimulationSystem* plain = Make(data);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(plain->bodies[i]->renderGeometry, nullptr);
}

}   // namespace
