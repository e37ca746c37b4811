// Actors drawn and compared with stored pictures: both mesh kinds with one
// and two textures in every pass; directional, point and spot lights; the
// outline, shell, cartoon, environment and alpha-edge modes. Each picture
// also has pixels worked out by hand from the colours that make them.
#include <cmath>

#include "bActor/bMorph.h"
#include "bActorDrawTestEnv.h"
#include "bMaths/bMathsMatrix.h"
#include "hero/hero.h"

namespace {

struct ActorPictures : ActorDrawTest {
    void SetUp() override
    {
        ActorDrawTest::SetUp();
        Clear();
    }

    // The screen pixel (from the top left) of a world point.
    static void Project(float x, float y, float z, int* sx, int* sy)
    {
        TBVector p = {x, y, z, 1.0f};
        bmMatMultiplyVector(bViewInfo.viewMatrix, p);
        bmMatMultiplyVector(bPerspMatrix, p);
        *sx = int(256.0f + p[0] / p[3] * 256.0f);
        *sy = int(224.0f - p[1] / p[3] * 224.0f);
    }
    static uint32_t At(float x, float y, float z)
    {
        int sx, sy;
        Project(x, y, z, &sx, &sy);
        return Pixel(sx, sy);
    }
    static int Channel(uint32_t rgba, int k) { return int(rgba >> (24 - 8 * k) & 0xFF); }
    // Points for the light setters, two at a time.
    static float* Vector(float x, float y, float z)
    {
        static TBVector v[2];
        static int next;
        float* p = v[next++ & 1];
        bmVectorSet(p, x, y, z, 1.0f);
        return p;
    }

    // A mesh of one sphere of radius 40 facing the view, in one batch.
    static ActrMesh Ball(const std::string& texture = "", const uint8_t colour[4] = nullptr)
    {
        static const uint8_t grey[4] = {128, 128, 128, 128};
        ActrMesh mesh;
        ActrBatch batch;
        batch.texture[0] = texture;
        const float centre[3] = {0, 0, 0};
        heroSphere(&mesh, centre, 40, 16, 24, colour ? colour : grey, &batch);
        mesh.passes[0].push_back(batch);
        return mesh;
    }

    // Draws the actor at the position in every slot and pass.
    _TBActorInstance* DrawAt(_TBActor* actor, float x, float y, float z)
    {
        _TBActorInstance* instance = Placed(actor, x, y, z);
        baDrawActorInstance(instance, 7);
        return instance;
    }

    static void CheckPicture(const char* name, int tolerance = 2)
    {
        bCheckPicture(std::string("actors/") + name, tolerance);
    }
};

TEST_F(ActorPictures, MeshKindsTexturesAndPasses)
{
    const Texture textures[] = {Solid("red", 0xC82828FF), Solid("blue", 0x2850C8FF),
                                Solid("half", 0x80808080), Solid("leaf", 0x30B03000, 8)};
    std::vector<Texture> all(std::begin(textures), std::end(textures));
    // The leaf is a key: opaque in its middle only.
    TexImage& leaf = all[3].source.frames[0];
    for (int y = 2; y < 6; y++)
        for (int x = 2; x < 6; x++)
            leaf.rgba[size_t(4 * (y * 8 + x) + 3)] = 255;
    // Top row, one texture: vertex buffer, display list, type 4.
    for (ActrMeshKind kind : {ACTR_MESH_VERTEXBUFFER, ACTR_MESH_DISPLAYLIST, ACTR_MESH_ASYNC}) {
        ActrMesh mesh;
        mesh.kind = kind;
        mesh.vertices = Square(30);
        mesh.passes[0] = {Batch({Strip()}, "red")};
        _TBActor* actor = LoadWith(MeshActor(mesh, kind == ACTR_MESH_ASYNC ? BACTORNODE_ASYNCMESH : BACTORNODE_MESH),
                                   all);
        ASSERT_NE(actor, nullptr);
        DrawAt(actor, -120.0f + 120.0f * float(kind), 60, 300);
    }
    // Bottom row: two textures, the second a light map doubling (gray 128 is
    // 1) on a second stage with coordinates of its own (a second set in the
    // vertices of the vertex-buffer mesh), in both kinds; then every pass of
    // one mesh: solid blue, the keyed leaf over it, a half-transparent square
    // over both.
    bSetNumberOfActiveStages(2, 0);
    bdEnableTextureMatrix(1, BTEXTUREMATRIX_TEXCOORD_IDENTITY);
    for (ActrMeshKind kind : {ACTR_MESH_VERTEXBUFFER, ACTR_MESH_DISPLAYLIST}) {
        ActrMesh mesh;
        mesh.kind = kind;
        mesh.vertices = Square(30);
        mesh.passes[0] = {Batch({Strip()}, "blue", "half")};
        ActrSource source = MeshActor(mesh);
        if (kind == ACTR_MESH_VERTEXBUFFER)
            source.vertexType = BVERTTYPE_DUAL;
        source.flags |= 0x4000;   // the light-map fix
        DrawAt(LoadWith(source, all), -120.0f + 120.0f * float(kind), -60, 300);
    }
    bdDisableTextureMatrix(1);
    bSetNumberOfActiveStages(1, 0);
    ActrMesh passes;
    passes.vertices = Square(30);
    for (ActrVertex v : Square(20)) {
        v.position[2] = -1;
        passes.vertices.push_back(v);
    }
    for (ActrVertex v : Square(25)) {
        v.position[2] = -2;
        v.colour[3] = 64;   // half of full alpha
        passes.vertices.push_back(v);
    }
    passes.passes[0] = {Batch({Strip(0)}, "blue")};
    passes.passes[1] = {Batch({Strip(4)}, "leaf")};
    passes.passes[2] = {Batch({Strip(8)})};
    DrawAt(LoadWith(MeshActor(passes), all), 120, -60, 300);
    CheckPicture("meshes.png");

    // By hand: red 200 times vertex colour 128 at the texture stage's scale of 2.
    for (float x : {-120.0f, 0.0f, 120.0f})
        EXPECT_NEAR(Channel(At(x, 60, 300), 0), 200, 4) << x;
    // Blue texture 200 times the light map's 128, doubled: 200.
    EXPECT_NEAR(Channel(At(-120, -60, 300), 2), 200, 4);
    EXPECT_NEAR(Channel(At(0, -60, 300), 2), 200, 4);
    // The alpha square over the blue: without a texture its vertex colour
    // 128 as it is, its alpha doubled to half: half of 128 over 200.
    EXPECT_NEAR(Channel(At(120 + 24, -60 + 24, 300), 2), (128 + 200) / 2, 4);
}

TEST_F(ActorPictures, DirectionalPointAndSpotLights)
{
    // White textured balls, so that the lit vertex colour (128 full) comes
    // out doubled; dim ambient; each ball lit by one light alone.
    _TBActor* ball = LoadWith(MeshActor(Ball("white")), {Solid("white", 0xFFFFFFFF)});
    ASSERT_NE(ball, nullptr);
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 1, 0);
    baSetAmbientLight(16, 16, 16);
    _TBLightsource* sun = Light();
    baSetLightColour(sun, 128, 100, 60);
    baSetDirectionalLight(sun, Vector(-1, 1, -1));
    _TBLightsource* lamp = Light();
    baSetLightColour(lamp, 100, 128, 100);
    baSetPointLight(lamp, Vector(30, 40, 220), 1.0f / 90.0f);
    _TBLightsource* spot = Light();
    baSetLightColour(spot, 128, 128, 128);
    baSetSpotLight(spot, Vector(120, -30, 150), Vector(120, -30, 300), 1.0f / 110.0f, 0.5f);
    const float xs[3] = {-120, 0, 120};
    _TBLightsource* each[3] = {sun, lamp, spot};
    for (int i = 0; i < 3; i++) {
        baEnableLight(each[i], 1);
        DrawAt(ball, xs[i], 0, 300);
        baEnableLight(each[i], 0);
    }
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    CheckPicture("lights.png");

    // By hand at the front of the first ball (normal toward the view, a
    // vertex of the ball): ambient 32 / 255 plus N.L = 1 / sqrt(3) of the
    // doubled light, times the vertex colour 128, doubled by the texture stage.
    const double lit[3] = {255, 200, 120};
    for (int k = 0; k < 3; k++) {
        const double ras = 128.0 * std::min(1.0, 32.0 / 255.0 + lit[k] / 255.0 / std::sqrt(3.0));
        EXPECT_NEAR(Channel(At(-120, 0, 260), k), 2.0 * std::floor(255.0 * ras / 256.0), 6) << k;
    }
    // The spot's axis meets the third ball's front: full light there; the
    // ball's edge lies outside the cone: ambient only.
    const auto front = [](float y) { return 300.0f - std::sqrt(1600.0f - y * y); };
    EXPECT_GT(Channel(At(120, -30, front(-30)), 0), 150);
    EXPECT_NEAR(Channel(At(120, 35, front(35)), 0), 2 * (128 * 32 / 255) * 255 / 256, 6);
}

TEST_F(ActorPictures, RenderModes)
{
    std::vector<Texture> textures = {Solid("white", 0xFFFFFFFF), Solid("env", 0x000000FF, 16),
                                     Solid("ramp", 0x000000FF, 16)};
    // The environment map brightens toward its middle; the ramp darkens in
    // three steps toward its left.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            uint8_t* env = &textures[1].source.frames[0].rgba[size_t(4 * (y * 16 + x))];
            const float d = std::hypot(float(x) - 7.5f, float(y) - 7.5f) / 8.0f;
            env[0] = env[1] = uint8_t(std::max(0.0f, 1.0f - d) * 200.0f);
            uint8_t* ramp = &textures[2].source.frames[0].rgba[size_t(4 * (y * 16 + x))];
            ramp[0] = ramp[1] = ramp[2] = x < 5 ? 60 : x < 10 ? 150 : 255;
        }
    const uint8_t orange[4] = {128, 80, 20, 128};
    _TBActor* ball = LoadWith(MeshActor(Ball("white", orange)), textures);
    ASSERT_NE(ball, nullptr);
    const float xs[5] = {-200, -100, 0, 100, 200};
    _TBActRenderMode_Outline outline = {3.0f, 0, 0, 0, 255};
    _TBActRenderMode_Outline shell = {6.0f, 80, 160, 255, 200};
    _TBLightsource* light = Light();
    baSetDirectionalLight(light, Vector(-1, 1, -1));
    baEnableLight(light, 1);
    _TBActRenderMode_Cartoon cartoon = {FindTexture("ramp"), 8, light};
    _TBActRenderMode_EnvironmentMap env = {FindTexture("env"), BDBLEND_ADDITIVE, 128, 1, 0};
    _TBActRenderMode_AlphaEdge edge = {0, 128, 1, {0, 0, 0}};
    struct Slot {
        EBActRenderMode mode[2];
        void* params[2];
    };
    const Slot slots[5] = {
        {{BACTRENDERMODE_NORMAL, BACTRENDERMODE_OUTLINE}, {nullptr, &outline}},
        {{BACTRENDERMODE_NORMAL, BACTRENDERMODE_SHELL}, {nullptr, &shell}},
        {{BACTRENDERMODE_CARTOON, BACTRENDERMODE_NONE}, {&cartoon, nullptr}},
        {{BACTRENDERMODE_NORMAL, BACTRENDERMODE_ENVIRONMENT}, {nullptr, &env}},
        {{BACTRENDERMODE_ALPHAEDGE, BACTRENDERMODE_NONE}, {&edge, nullptr}},
    };
    for (int i = 0; i < 5; i++) {
        _TBActorInstance* instance = Placed(ball, xs[i], 0, 420);
        for (int s = 0; s < 2; s++)
            baSetActorRenderMode(instance, s, slots[i].mode[s], slots[i].params[s]);
        baDrawActorInstance(instance, 7);
    }
    CheckPicture("modes.png");
    // By hand: the outline is black just outside the ball.
    EXPECT_EQ(At(-200, 41.5f, 420) >> 8, 0u);
    // The cartoon's side toward the light reads the ramp's brightest column,
    // 255: the orange doubled, (255, 160, 40); the side away from it (N.L
    // below 0, red 0) the darkest, 60 of 256 of that.
    const float front = 420.0f - std::sqrt(800.0f);
    EXPECT_NEAR(Channel(At(-20, 20, front), 0), 255, 4);
    EXPECT_NEAR(Channel(At(-20, 20, front), 1), 160, 4);
    EXPECT_NEAR(Channel(At(20, -20, front), 0), 255 * 60 / 256, 4);
    EXPECT_NEAR(Channel(At(20, -20, front), 1), 160 * 60 / 256, 4);
    // The environment map's middle, where the normal faces the view, adds
    // its (200, 200, 0) to the orange.
    EXPECT_EQ(Channel(At(100, 0, 380), 1), 255);
    EXPECT_NEAR(Channel(At(100, 0, 380), 2), 40, 4);
}

// A colour-keyed leaf under an environment map combined in the stages by the
// previous alpha (the hero's look): the map brightens the leaf, and the
// key's holes stay holes for the alpha test. Vertex colour 128 shows the
// leaf's (48, 176, 48) as it is, and the map's grey 64 at the leaf's full
// alpha adds 64: (112, 240, 112). Its outer ring of texels, of alpha 0,
// leaves the clear (32, 32, 40) in view.
TEST_F(ActorPictures, AKeyedTextureKeepsItsHolesUnderACombinedEnvironmentMap)
{
    std::vector<Texture> textures = {Solid("leaf", 0x30B03000), Solid("env", 0x404040FF)};
    TexImage& leaf = textures[0].source.frames[0];
    for (int y = 2; y < 6; y++)
        for (int x = 2; x < 6; x++)
            leaf.rgba[size_t(4 * (y * 8 + x) + 3)] = 255;
    const uint8_t grey[4] = {128, 128, 128, 128};
    ActrMesh mesh;
    mesh.vertices = Square(40, grey);
    mesh.passes[1] = {Batch({Strip()}, "leaf")};
    _TBActor* actor = LoadWith(MeshActor(mesh), textures);
    ASSERT_NE(actor, nullptr);
    _TBActRenderMode_EnvironmentMap env = {FindTexture("env"), 1, 127, 1, BENVMAP_TEV | BENVMAP_PREVIOUSALPHA};
    _TBActorInstance* instance = Placed(actor, 0, 0, 300);
    baSetActorRenderMode(instance, 0, BACTRENDERMODE_ENVIRONMENT, &env);
    baDrawActorInstance(instance, 7);
    const int lit[3] = {112, 240, 112}, clear[3] = {32, 32, 40};
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(Channel(At(0, 0, 300), k), lit[k], 4) << k;
        // Texel 0 of the eight across and down lies within 10 of the edges.
        EXPECT_EQ(Channel(At(-35, 0, 300), k), clear[k]) << k;
        EXPECT_EQ(Channel(At(0, 35, 300), k), clear[k]) << k;
        EXPECT_EQ(Channel(At(35, -35, 300), k), clear[k]) << k;
    }
}

// A patch actor: on the left a cubic Bezier patch whose middle rows bulge
// sideways, on the right a clamped cubic B-spline sheet, both facing the view
// in flat colours.
TEST_F(ActorPictures, CurvedPatches)
{
    ActrSource source;
    source.nodes = {Node("root"), Node("patches", 0)};
    source.nodes[1].type = BACTORNODE_MESH5;
    ActrPatch bezier;
    for (int v = 0; v < 4; v++)
        for (int u = 0; u < 4; u++) {
            ActrVertex c;
            const float bulge = (v == 1 || v == 2) && (u == 0 || u == 3) ? 16.0f : 0.0f;
            c.position[0] = -120.0f + (float(u) - 1.5f) * 20.0f + (u == 0 ? -bulge : bulge);
            c.position[1] = (1.5f - float(v)) * 20.0f;
            c.normal[2] = -1;
            const uint8_t red[4] = {200, 40, 40, 128};
            std::memcpy(c.colour, red, 4);
            bezier.controls.push_back(c);
        }
    ActrPatch sheet;
    sheet.type = 1;
    sheet.countU = sheet.countV = 6;
    for (int v = 0; v < 6; v++)
        for (int u = 0; u < 6; u++) {
            ActrVertex c;
            c.position[0] = 120.0f + (float(u) - 2.5f) * 12.0f;
            c.position[1] = (2.5f - float(v)) * 12.0f;
            c.position[2] = u == 2 || u == 3 ? -10.0f : 0.0f;
            c.normal[2] = -1;
            const uint8_t green[4] = {40, 180, 60, 128};
            std::memcpy(c.colour, green, 4);
            sheet.controls.push_back(c);
        }
    source.nodes[1].patches = {bezier, sheet};
    _TBActor* actor = LoadWith(source, {});
    ASSERT_NE(actor, nullptr);
    DrawAt(actor, 0, 0, 300);
    CheckPicture("patches.png");

    // By hand: untextured, the vertex colour as it is (within the frame
    // buffer's six bits a channel: 200 reads 203).
    const uint32_t red = At(-120, 0, 300), green = At(120, 0, 295);
    EXPECT_NEAR(Channel(red, 0), 200, 4);
    EXPECT_NEAR(Channel(red, 1), 40, 4);
    EXPECT_NEAR(Channel(green, 1), 180, 4);
    // The Bezier's left edge at v = 0.5 lies at -150 - 16 x (3/8 + 3/8) = -162
    // (x from -120): inside at -160; at its corners (y = +-30) the edge is at -150.
    EXPECT_NEAR(Channel(At(-120 - 40, 0, 300), 0), 200, 4) << "the bulge";
    EXPECT_NE(Channel(At(-120 - 40, 28, 300), 0), 200) << "no bulge at the corner rows";
    // The clamped B-spline passes through its corner control point (x +30, y +30 from its centre)
    // and ends there.
    EXPECT_NEAR(Channel(At(120 + 29, 29, 300), 1), 180, 4);
    EXPECT_NE(Channel(At(120 + 32, 32, 300), 1), 180);
}

// The ribbon skin with its upper bone turned a quarter about +z, 100 ahead:
// on the left one weight a vertex on the hardware path, in the middle two
// weights a vertex on the CPU path, on the right one weight forced onto the
// CPU. The one-weight skin forced onto the CPU in the hardware's place gives
// the hardware's picture.
TEST_F(ActorPictures, SkinsBendOnTheHardwareAndOnTheCPU)
{
    _TBActor* hardware = LoadWith(SkinActor(false, 1, 90.0f), {});
    _TBActor* twoWeights = LoadWith(SkinActor(true, 2, 90.0f), {});
    _TBActor* forced = LoadWith(SkinActor(true, 1, 90.0f), {});
    ASSERT_TRUE(hardware && twoWeights && forced);
    DrawAt(hardware, -50, 0, 100);
    DrawAt(twoWeights, 0, 0, 100);
    bForceCPUSkinning = 1;
    DrawAt(forced, 50, 0, 100);
    bForceCPUSkinning = 0;
    EXPECT_EQ(hardware->softSkin->flags & BSKINFLAG_CPUWRITTEN, 0u);
    EXPECT_NE(forced->softSkin->flags & BSKINFLAG_CPUWRITTEN, 0u);
    CheckPicture("skins.png");

    // By hand, with the lower bone still: the bottom square (-8 to 8 across,
    // -10 to 0 up) keeps the vertex colour (200, 60, 40) in every ribbon.
    // The quarter turn about +z, which points away from the view, is
    // clockwise as seen: the top row, (+-8, 10), goes to (10, +-8) and then
    // 5 up, to (10, 13) and (10, -3), so nothing stands 12 up in the middle
    // any more (15 up unbent). With one weight the middle row stays, so (6,
    // 4) lies in the triangle (-8, 0), (10, 13), (10, -3); with two the
    // middle row's left end goes halfway to (0, 13), to (-4, 6.5), and its
    // right end to (4, -1.5): (-2, 4) lies under the strip's join, in the
    // lower quad.
    for (const float x : {-50.0f, 0.0f, 50.0f}) {
        SCOPED_TRACE(x);
        const uint32_t body = At(x, -6, 100);
        EXPECT_NEAR(Channel(body, 0), 200, 4);
        EXPECT_NEAR(Channel(body, 1), 60, 4);
        EXPECT_NEAR(Channel(body, 2), 40, 4);
        EXPECT_EQ(At(x, 12, 100) >> 8, 0x202028u);
        EXPECT_NEAR(Channel(At(x == 0.0f ? -2.0f : x + 6.0f, 4, 100), 0), 200, 4);
    }

    std::vector<uint8_t> onHardware(size_t(100) * 120 * 4), onCPU(onHardware.size());
    plGXReadEFB(30, 150, 100, 120, onHardware.data());
    Clear();
    bForceCPUSkinning = 1;
    DrawAt(forced, -50, 0, 100);
    bForceCPUSkinning = 0;
    plGXReadEFB(30, 150, 100, 120, onCPU.data());
    int worst = 0;
    for (size_t i = 0; i < onHardware.size(); i++)
        worst = std::max(worst, std::abs(int(onHardware[i]) - int(onCPU[i])));
    EXPECT_LE(worst, 2);
}

// Two copies of a triangle whose morph record moves its vertices 1 and 2:
// on the left as built, on the right with target 1 (10 right) at 1 and
// target 2 (4 up) at 0.5, so that (-5, 5), (-5, -5), (5, 5) become (-5, 5),
// (5, -3), (15, 7). Each copy is its own actor, as instances of one share
// the blended vertices.
TEST_F(ActorPictures, MorphTargetsMoveTheVerticesTheirWeightsSay)
{
    ActrSource source = MorphTriangleActor(ACTR_MESH_DISPLAYLIST);
    const uint8_t green[4] = {40, 180, 60, 128};
    for (ActrVertex& v : source.nodes[1].mesh.vertices)
        std::memcpy(v.colour, green, 4);
    _TBActor* plain = LoadWith(source, {});
    _TBActor* morphed = LoadWith(source, {});
    ASSERT_TRUE(plain && morphed);
    DrawAt(plain, -30, 0, 100);
    _TBActorInstance* instance = Instance(morphed);
    ASSERT_NE(instance, nullptr);
    unsigned char targets[2] = {1, 2};
    float weights[2] = {1.0f, 0.5f};
    baSetMorphTargetList(instance, &instance->nodes[1], 2, targets, weights, 2);
    bmVectorSet(instance->position, 30, 0, 100, 1.0f);
    baPrepActorInstance(instance, 1);
    baDrawActorInstance(instance, 7);
    CheckPicture("morphs.png");
    // By hand: (-4, -2) lies inside the triangle as built (right of its edge
    // x = -5, above its diagonal y = x) but below the morphed edge from (-5,
    // 5) to (5, -3), 4.2 up there; (8, 2) lies right of the built triangle
    // and inside the morphed one, above its edge y = x - 8 and below the one
    // from (-5, 5) to (15, 7), 6.3 up there; (0, 4) lies in both.
    const struct {
        float x, y;
        bool inPlain, inMorphed;
    } points[] = {{-4, -2, true, false}, {8, 2, false, true}, {0, 4, true, true}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        EXPECT_EQ(Channel(At(-30 + p.x, p.y, 100), 1) > 150, p.inPlain);
        EXPECT_EQ(Channel(At(30 + p.x, p.y, 100), 1) > 150, p.inMorphed);
    }
}

}   // namespace
