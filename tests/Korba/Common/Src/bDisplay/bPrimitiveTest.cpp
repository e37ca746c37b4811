// Vertex layouts, the draws of each vertex type and primitive, quads, two
// colour channels, the scaled, normal-vector, wireframe and indexed draws.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include "bDisplay/bShader.h"
#include "bPictureCheck.h"
#include "bPrimitiveTestSupport.h"

namespace {

using Primitives = PrimitiveTest;

// Colours that the EFB's six bits a channel keep exactly.
constexpr uint32_t kRed = 0xFF0000FF;
// Colours are written with red in the highest byte and alpha in the lowest.
constexpr uint32_t kYellow = 0xFFFF00FF;

using Draw = std::function<void(unsigned int prim, void* verts, int count, unsigned int type)>;

// Factors for x, y and z. With y and z at 0, a normal can move a vertex only sideways.
float gScale[3] = {20.0f, 0.0f, 0.0f};
const Draw kOrdinary = [](unsigned p, void* v, int n, unsigned t) { bdDrawPrimitive(p, v, n, t); };
// The scaled draw takes a fifth argument; binding gScale here gives it the same signature as the
// others, so that one loop can run them all.
const Draw kScaled = [](unsigned p, void* v, int n, unsigned t) { bDrawPrimitiveScaled(p, v, n, t, gScale); };
const Draw kNormals = bDrawPrimitiveNormalVector;
const Draw kWireframe = bDrawPrimitiveLineMode;
const Draw kIndexed = bdDrawPrimitiveIndex;

TEST(VertexTypes, SizesAndOffsets)
{
    struct Case {
        int type, size, position, normal, uv, colour;
    };
    // An offset of -1 means that the vertex has no such attribute, and a size of 0 that the type
    // has no fixed vertex layout. The patch control vertex is the one whose position comes last,
    // at 24, after uv, colour and normal.
    const Case cases[] = {
        {BVERTTYPE_SINGLE, 36, 0, 12, 28, 24},
        {BVERTTYPE_SINGLE2D, 24, 0, -1, 16, 12},
        {BVERTTYPE_DUAL, 44, 0, 12, 28, 24},
        {BVERTTYPE_QUAD2D, 48, 0, -1, 16, 12},
        {BVERTTYPE_BLENDEDSINGLE, 52, 0, 28, 44, 40},
        {BVERTTYPE_BLENDEDQUAD, 80, 0, 32, 48, 44},
        {BVERTTYPE_POINTSPRITE, 16, 0, -1, -1, 12},
        {BVERTTYPE_DISPLAYLIST_INDEXED, 0, -1, -1, -1, -1},
        {BVERTTYPE_PATCHCONTROL, 36, 24, 12, 0, 8},
        {27, 0, -1, -1, -1, -1},
        {-1, 0, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        // 99 is no expected offset, so an output that the function leaves unwritten fails the
        // comparison.
        int position = 99, normal = 99, uv = 99, colour = 99;
        bGetVertexOffsets(c.type, &position, &normal, &uv, &colour);
        EXPECT_EQ(bGetVertexSize(c.type), c.size) << c.type;
        EXPECT_EQ(position, c.position) << c.type;
        EXPECT_EQ(normal, c.normal) << c.type;
        EXPECT_EQ(uv, c.uv) << c.type;
        EXPECT_EQ(colour, c.colour) << c.type;
    }
    // A caller may pass null for the offsets it does not want.
    bGetVertexOffsets(BVERTTYPE_SINGLE, nullptr, nullptr, nullptr, nullptr);

    // The records agree with the tables.
    int position, normal, uv, colour;
    bGetVertexOffsets(BVERTTYPE_SINGLE, &position, &normal, &uv, &colour);
    EXPECT_EQ(offsetof(_TBPrimVertex, normal), size_t(normal));
    EXPECT_EQ(offsetof(_TBPrimVertex, colour), size_t(colour));
    EXPECT_EQ(offsetof(_TBPrimVertex, u), size_t(uv));
    bGetVertexOffsets(BVERTTYPE_SINGLE2D, &position, &normal, &uv, &colour);
    EXPECT_EQ(offsetof(_TBPrimVertex2D, colour), size_t(colour));
    EXPECT_EQ(offsetof(_TBPrimVertex2D, u), size_t(uv));
    bGetVertexOffsets(BVERTTYPE_BLENDEDSINGLE, &position, &normal, &uv, &colour);
    EXPECT_EQ(offsetof(_TBBlendedPrimVertex, normal), size_t(normal));
    EXPECT_EQ(offsetof(_TBBlendedPrimVertex, colour), size_t(colour));
    EXPECT_EQ(offsetof(_TBBlendedPrimVertex, u), size_t(uv));
}

TEST_F(Primitives, OnlyTheDrawnTypesDrawAndTheOthersSaySo)
{
    // The types in drawn must draw without logging; all the others from 0 to 27 must log and draw
    // nothing. The refused type is drawn once more to compare its message word for word.
    struct Case {
        const char* name;
        Draw draw;
        std::initializer_list<unsigned int> drawn;
        unsigned int refused;
        const char* message;
    };
    const Case cases[] = {
        {"ordinary", kOrdinary, {0, 1, 8}, 2, "bdDrawPrimitive: Vertex type 2 [BVERTTYPE_DUAL] not yet supported\n"},
        {"scaled", kScaled, {0, 8}, 1, "bDrawPrimitiveScaled: Vertex type 1 [BVERTTYPE_SINGLE2D] not yet supported\n"},
        {"normals",
         kNormals,
         {0, 8},
         1,
         "bDrawPrimitiveNormalVector: Vertex type 1 [BVERTTYPE_SINGLE2D] not yet supported\n"},
        {"wireframe",
         kWireframe,
         {0, 8},
         1,
         "bDrawPrimitiveLineMode: Vertex type 1 [BVERTTYPE_SINGLE2D] not yet supported\n"},
        {"indexed",
         kIndexed,
         {0, 2, 8},
         1,
         "bdDrawPrimitiveIndex: Vertex type 1 [BVERTTYPE_SINGLE2D] not yet supported\n"},
    };
    for (const Case& c : cases) {
        for (unsigned int type = 0; type <= 27; ++type) {
            std::vector<uint8_t> quad = MakeRectangle(type, -40, 40, 40, -40, kRed);
            // The largest vertex in the size table has 80 bytes, so four of them fit whatever the
            // type, and a draw that wrongly accepts a type still reads inside the buffer.
            quad.resize(4 * 80);   // room for any type
            log.clear();
            const uint64_t before = Triangles();
            c.draw(BDPRIMTYPE_QUADLIST, quad.data(), 4, type);
            const bool drawn = std::find(c.drawn.begin(), c.drawn.end(), type) != c.drawn.end();
            EXPECT_EQ(Triangles() > before, drawn) << c.name << " type " << type;
            EXPECT_EQ(log.empty(), drawn) << c.name << " type " << type << ": " << log;
        }
        // The loop has already refused this type once, so the exact match also shows that the
        // message comes at each refusal and not just at the first.
        log.clear();
        std::vector<uint8_t> quad(4 * 80, 0);
        c.draw(BDPRIMTYPE_QUADLIST, quad.data(), 4, c.refused);
        EXPECT_EQ(log, c.message);
    }
    // The vertices are null, so an unknown type has to be refused before any vertex is read.
    kOrdinary(BDPRIMTYPE_QUADLIST, nullptr, 4, 27);
    EXPECT_TRUE(Logged("bdDrawPrimitive: Vertex type 27 [UNKNOWN] not yet supported\n")) << log;
}

TEST_F(Primitives, AQuadInStripOrderFillsItsRectangle)
{
    // Sent in stored order the quad would be a bow tie, missing its bottom.
    for (const Draw& draw : {kOrdinary, kIndexed}) {
        // Cleared for each draw, so that the second cannot pass on pixels left by the first.
        bdClear(0x18, 0x18, 0x20, 128, 1.0f, 0, 0x1F);
        std::vector<uint8_t> quad = MakeRectangle(BVERTTYPE_SINGLE, -40, 40, 40, -40, kRed);
        draw(BDPRIMTYPE_QUADLIST, quad.data(), 4, BVERTTYPE_SINGLE);
        // Each point lies 5 pixels inside the middle of one edge. The last check, at y = -45, is 5
        // pixels outside the bottom edge.
        const float inside[4][2] = {{0, -35}, {0, 35}, {-35, 0}, {35, 0}};
        for (const float* p : inside)
            EXPECT_EQ(At(p[0], p[1]), kRed) << p[0] << ", " << p[1];
        EXPECT_EQ(At(0, -45), kBackground);
    }
}

// A filled quad list draws whole quads only: the vertices left over after
// the last group of four draw nothing and are not read (the vertex block
// ends with them).
TEST_F(Primitives, AFilledQuadListWhoseCountIsNoMultipleOfFourDrawsItsWholeQuads)
{
    for (const Draw& draw : {kOrdinary, kScaled, kIndexed}) {
        for (int leftOver : {1, 2, 3}) {
            bdClear(0x18, 0x18, 0x20, 128, 1.0f, 0, 0x1F);
            std::vector<uint8_t> vertices = MakeRectangle(BVERTTYPE_SINGLE, -100, 40, -20, -40, kRed);
            const std::vector<uint8_t> next = MakeRectangle(BVERTTYPE_SINGLE, 20, 40, 100, -40, kYellow);
            // Appends only the first one to three vertices of the second rectangle, so a draw that
            // rounded the count up to two quads would read past the data.
            vertices.insert(vertices.end(), next.begin(), next.begin() + leftOver * sizeof(_TBPrimVertex));
            const uint64_t before = Triangles();
            draw(BDPRIMTYPE_QUADLIST, vertices.data(), 4 + leftOver, BVERTTYPE_SINGLE);
            // One quad is two triangles.
            EXPECT_EQ(Triangles() - before, 2u) << leftOver;
            EXPECT_EQ(At(-60, 0), kRed) << leftOver;
            // Three vertices in strip order would cover half of the second rectangle, with the
            // long side running from (20, -40) to (100, 40). That line passes through (60, 0),
            // where the result could go either way, so (60, 35), well inside the half, is checked
            // too.
            EXPECT_EQ(At(60, 0), kBackground) << leftOver;
            EXPECT_EQ(At(60, 35), kBackground) << leftOver;

            // Fewer than four vertices draw nothing.
            draw(BDPRIMTYPE_QUADLIST, vertices.data() + 4 * sizeof(_TBPrimVertex), leftOver, BVERTTYPE_SINGLE);
            // Still counted from before the first draw, so 2 means that this one added nothing.
            EXPECT_EQ(Triangles() - before, 2u) << leftOver;
        }
    }
}

TEST_F(Primitives, TwoColourChannelsKeepTheVertexStreamInStep)
{
    // With two channels each vertex carries a second colour. If a draw sent fewer or more colours
    // than the vertex format expects, the data after them would be read from the wrong place and
    // the quad would not come out red and in position.
    bColourChannels = 2;
    for (unsigned int type : {BVERTTYPE_SINGLE, BVERTTYPE_SINGLE2D, BVERTTYPE_BLENDEDSINGLE}) {
        bdClear(0x18, 0x18, 0x20, 128, 1.0f, 0, 0x1F);
        std::vector<uint8_t> quad = MakeRectangle(type, -40, 40, 40, -40, kRed);
        bdDrawPrimitive(BDPRIMTYPE_QUADLIST, quad.data(), 4, type);
        EXPECT_EQ(At(0, 0), kRed) << type;
    }
    // BVERTTYPE_DUAL appears only here because the ordinary draw refuses it.
    for (unsigned int type : {BVERTTYPE_SINGLE, BVERTTYPE_DUAL}) {
        bdClear(0x18, 0x18, 0x20, 128, 1.0f, 0, 0x1F);
        std::vector<uint8_t> quad = MakeRectangle(type, -40, 40, 40, -40, kRed);
        bdDrawPrimitiveIndex(BDPRIMTYPE_QUADLIST, quad.data(), 4, type);
        EXPECT_EQ(At(0, 0), kRed) << type;
    }
    // Yellow lines cannot be mistaken for the red of the vertices.
    bLineColour[0] = 0xFF, bLineColour[1] = 0xFF, bLineColour[2] = 0, bLineColour[3] = 0xFF;
    std::vector<uint8_t> quad = MakeRectangle(BVERTTYPE_SINGLE, -40, 40, 40, -40, kRed);
    bDrawPrimitiveLineMode(BDPRIMTYPE_QUADLIST, quad.data(), 4, BVERTTYPE_SINGLE);
    EXPECT_TRUE(Near(-40, 0, kYellow));
    // A global that later tests also draw with. The checks above are EXPECTs, so this line is
    // reached even when one of them fails.
    bColourChannels = 1;
}

TEST_F(Primitives, TheScaledDrawPushesPositionsAlongTheNormals)
{
    // Normals along +x, pushed 20 pixels; y and z scaled by 0.
    std::vector<uint8_t> quad = MakeVertices(BVERTTYPE_SINGLE, {{-10, 10, 0.5f, kRed, 1, 1, 1},
                                                                {-10, -10, 0.5f, kRed, 1, 1, 1},
                                                                {10, 10, 0.5f, kRed, 1, 1, 1},
                                                                {10, -10, 0.5f, kRed, 1, 1, 1}});
    // The quad spans -10 to 10 and moves by 1 x 20 to x 10 to 30, while y stays, although the
    // normals are (1, 1, 1). The point (28, 8) would be missed if y moved too, or if the normal
    // were first brought to unit length: the push would then be about 11.5 and the right edge near
    // 21.5.
    bDrawPrimitiveScaled(BDPRIMTYPE_QUADLIST, quad.data(), 4, BVERTTYPE_SINGLE, gScale);
    EXPECT_EQ(At(20, 0), kRed);
    EXPECT_EQ(At(28, 8), kRed);
    EXPECT_EQ(At(0, 0), kBackground);
}

TEST_F(Primitives, NormalVectorsAreLinesOfTheNormalLength)
{
    // Opposite normals, so the two lines run up and down from y = 0 and each shows its own
    // vertex's colour.
    std::vector<uint8_t> verts =
        MakeVertices(BVERTTYPE_SINGLE, {{-50, 0, 0.5f, kRed, 0, 1, 0}, {50, 0, 0.5f, kYellow, 0, -1, 0}});
    // The length is a global the actor shaders also set: start from its
    // first value whatever ran before.
    bNormalLength = 20.0f;
    const uint64_t before = Triangles();
    bDrawPrimitiveNormalVector(BDPRIMTYPE_POINTLIST, verts.data(), 2, BVERTTYPE_SINGLE);
    // A line is counted as two triangles.
    EXPECT_EQ(Triangles() - before, 4u);   // two lines, whatever the primitive
    EXPECT_TRUE(Near(-50, 10, kRed));
    // The first line ends at y = 20, so 25 is already beyond it.
    EXPECT_EQ(At(-50, 25), kBackground);
    EXPECT_TRUE(Near(50, -10, kYellow));

    // There is no clear before this draw, and none is needed: y = 35 lies beyond the reach of the
    // first lines and can only be red if the new length is used.
    bNormalLength = 40.0f;
    bDrawPrimitiveNormalVector(BDPRIMTYPE_POINTLIST, verts.data(), 2, BVERTTYPE_SINGLE);
    EXPECT_TRUE(Near(-50, 35, kRed));
    bNormalLength = 20.0f;
}

TEST_F(Primitives, WireframeLinesOfEachPrimitive)
{
    // Vertices on a circle, so that no two make a line of no length.
    std::vector<VertexSpec> ring;
    // Steps of 0.7 radians end at 4.9, short of a full turn, so no vertex falls on an earlier one.
    for (int i = 0; i < 8; ++i)
        ring.push_back({100.0f * std::cos(i * 0.7f), 100.0f * std::sin(i * 0.7f), 0.5f, kRed});
    struct Case {
        unsigned int prim;
        int count, lines;
    };
    // A triangle list gives three lines a triangle and a quad list four a quad. A strip of n
    // vertices gives 2n - 3 from two vertices up: 4 give 5 and 2 give 1. Fans, line lists and
    // point lists give none. Of 5 list vertices one triangle is whole, and of 7 quad vertices one
    // quad.
    const Case cases[] = {
        {BDPRIMTYPE_TRIANGLELIST, 6, 6}, {BDPRIMTYPE_TRIANGLESTRIP, 4, 5}, {BDPRIMTYPE_TRIANGLESTRIP, 2, 1},
        {BDPRIMTYPE_QUADLIST, 8, 8},     {BDPRIMTYPE_TRIANGLEFAN, 5, 0},   {BDPRIMTYPE_LINELIST, 4, 0},
        {BDPRIMTYPE_POINTLIST, 4, 0},    {BDPRIMTYPE_TRIANGLESTRIP, 1, 0},
        // Counts beyond whole triangles or quads: the part left over is not read.
        {BDPRIMTYPE_TRIANGLELIST, 5, 3}, {BDPRIMTYPE_QUADLIST, 7, 4},
    };
    for (const Case& c : cases) {
        // Sized to exactly the count, so reading a left-over part as if it were whole would run
        // past the buffer.
        std::vector<uint8_t> verts(size_t(c.count) * sizeof(_TBPrimVertex));
        for (int i = 0; i < c.count; ++i) {
            const VertexSpec& s = ring[size_t(i)];
            const std::vector<uint8_t> one = MakeVertices(BVERTTYPE_SINGLE, {s});
            std::memcpy(&verts[size_t(i) * sizeof(_TBPrimVertex)], one.data(), one.size());
        }
        // No type has the code -1, so the check after the draw proves that this very draw set the
        // format.
        bLastVtxFormat = -1;
        const uint64_t before = Triangles();
        bDrawPrimitiveLineMode(c.prim, verts.data(), c.count, BVERTTYPE_SINGLE);
        EXPECT_EQ(Triangles() - before, uint64_t(2 * c.lines)) << c.prim << " of " << c.count;
        EXPECT_EQ(bLastVtxFormat, int(BVERTTYPE_SINGLE));   // the descriptor is set even when nothing is drawn
    }
}

TEST_F(Primitives, AWireframeQuadShowsItsEdgesInStoredOrder)
{
    // Strip order: the edges 0-1 and 2-3 are the sides, 1-2 and 3-0 the diagonals.
    bLineColour[0] = 0xFF, bLineColour[1] = 0xFF, bLineColour[2] = 0, bLineColour[3] = 0xFF;
    std::vector<uint8_t> quad = MakeRectangle(BVERTTYPE_SINGLE, -40, 40, 40, -40, kRed);
    bDrawPrimitiveLineMode(BDPRIMTYPE_QUADLIST, quad.data(), 4, BVERTTYPE_SINGLE);
    EXPECT_TRUE(Near(-40, 0, kYellow));
    EXPECT_TRUE(Near(40, 0, kYellow));
    // The centre, where both diagonals cross.
    EXPECT_TRUE(Near(0, 0, kYellow));
    // The top and bottom edges are not drawn. At x = -20 the diagonals pass at y = 20 and y = -20,
    // far enough away not to be taken for an edge.
    EXPECT_FALSE(Near(-20, 40, kYellow));
    EXPECT_FALSE(Near(-20, -40, kYellow));
}

TEST_F(Primitives, IndexedDrawsGiveTheOrdinaryPicture)
{
    const auto picture = [] {
        std::vector<uint8_t> efb(512 * 448 * 4);
        plGXReadEFB(0, 0, 512, 448, efb.data());
        return efb;
    };
    // Each vertex has its own colour, so a vertex out of order or a colour read from the wrong
    // offset changes the blend across the fan.
    std::vector<uint8_t> fan = MakeVertices(BVERTTYPE_SINGLE, {{0, 0, 0.5f, 0xFFFFFFFF},
                                                               {-100, -60, 0.5f, 0xFF0000FF},
                                                               {100, -60, 0.5f, 0x00FF00FF},
                                                               {120, 80, 0.5f, 0x0000FFFF},
                                                               {-80, 100, 0.5f, 0xFF00FFFF}});
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLEFAN, fan.data(), 5, BVERTTYPE_SINGLE);
    // Taken without a clear in this test, so the fixture must start from the same background as
    // the clear in the loop below; the comparison covers the whole EFB, not only the fan.
    const std::vector<uint8_t> expected = picture();
    for (unsigned int type : {BVERTTYPE_SINGLE, BVERTTYPE_DUAL, BVERTTYPE_BLENDEDSINGLE}) {
        std::vector<uint8_t> verts = MakeVertices(type, {{0, 0, 0.5f, 0xFFFFFFFF},
                                                         {-100, -60, 0.5f, 0xFF0000FF},
                                                         {100, -60, 0.5f, 0x00FF00FF},
                                                         {120, 80, 0.5f, 0x0000FFFF},
                                                         {-80, 100, 0.5f, 0xFF00FFFF}});
        bdClear(0x18, 0x18, 0x20, 128, 1.0f, 0, 0x1F);
        bdDrawPrimitiveIndex(BDPRIMTYPE_TRIANGLEFAN, verts.data(), 5, type);
        // Every byte must agree, with no tolerance, for each vertex layout.
        EXPECT_TRUE(picture() == expected) << type;
    }
}

TEST_F(Primitives, BlendedVerticesUseTheirFirstMatrixSlot)
{
    const float moved[3][4] = {{1, 0, 0, 100}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    // Moves x by 100. A position matrix fills three rows of matrix memory, so index 3 is the
    // second matrix and the one at 0 stays as it was.
    GXLoadPosMtxImm(moved, 3);
    for (const Draw& draw : {kOrdinary, kIndexed}) {
        bdClear(0x18, 0x18, 0x20, 128, 1.0f, 0, 0x1F);
        std::vector<uint8_t> quad = MakeRectangle(BVERTTYPE_BLENDEDSINGLE, -20, 20, 20, -20, kRed);
        // Only the first slot is set. The quad must then appear at x = 100 and leave the centre
        // empty; with the matrix at 0 it would be drawn there instead.
        for (int i = 0; i < 4; ++i)
            reinterpret_cast<_TBBlendedPrimVertex*>(quad.data())[i].matrixSlots[0] = 3;
        draw(BDPRIMTYPE_QUADLIST, quad.data(), 4, BVERTTYPE_BLENDEDSINGLE);
        EXPECT_EQ(At(100, 0), kRed);
        EXPECT_EQ(At(0, 0), kBackground);
    }
}

}   // namespace

namespace {

// Every primitive code in a cell of its own, then the 2D type, the wireframe
// and the normal vectors.
TEST_F(Primitives, Picture)
{
    // Gives the vertices of cell i, with the points relative to its centre. The cells are 128 x
    // 224, four across and two down: cell 6 is centred at x = -192 + 2 x 128 = 64, y = -112.
    // Points must stay within 64 and 112 of the centre or they run into the next cell. Colours
    // repeat after six vertices.
    const auto cell = [](int i, std::initializer_list<std::pair<float, float>> points, unsigned int type) {
        const float cx = -192.0f + float(i % 4) * 128.0f, cy = i < 4 ? 112.0f : -112.0f;
        static const uint32_t colours[6] = {0xFF4040FF, 0x40FF40FF, 0x4040FFFF, 0xFFFF40FF, 0x40FFFFFF, 0xFF40FFFF};
        std::vector<uint8_t> out;
        int k = 0;
        for (const auto& p : points) {
            // The normal points up; it matters only for the normal-vector draw at the end.
            const std::vector<uint8_t> one =
                MakeVertices(type, {{cx + p.first, cy + p.second, 0.5f, colours[k++ % 6], 0.0f, 1.0f, 0.0f}});
            out.insert(out.end(), one.begin(), one.end());
        }
        return out;
    };
    std::vector<uint8_t> v;
    v = cell(0, {{-40, 40}, {0, 40}, {40, 40}, {-40, 0}, {0, 0}, {40, 0}, {-40, -40}, {0, -40}, {40, -40}},
             BVERTTYPE_SINGLE);
    bdDrawPrimitive(BDPRIMTYPE_POINTLIST, v.data(), 9, BVERTTYPE_SINGLE);
    v = cell(1, {{-50, 80}, {50, 60}, {-50, 0}, {50, -20}, {-50, -80}, {50, -60}}, BVERTTYPE_SINGLE);
    bdDrawPrimitive(BDPRIMTYPE_LINELIST, v.data(), 6, BVERTTYPE_SINGLE);
    v = cell(2, {{-50, 80}, {50, 60}, {-50, 0}, {50, -20}, {-50, -80}, {50, -60}}, BVERTTYPE_SINGLE);
    bdDrawPrimitive(BDPRIMTYPE_LINESTRIP, v.data(), 6, BVERTTYPE_SINGLE);
    v = cell(3, {{-50, 90}, {50, 90}, {0, 10}, {-50, -10}, {50, -30}, {-20, -90}}, BVERTTYPE_SINGLE);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLELIST, v.data(), 6, BVERTTYPE_SINGLE);
    v = cell(4, {{-50, 90}, {50, 70}, {-40, 30}, {40, 0}, {-50, -50}, {50, -90}}, BVERTTYPE_SINGLE);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, v.data(), 6, BVERTTYPE_SINGLE);
    // The last point repeats the first one on the rim to close the fan: 8 vertices make 6
    // triangles.
    v = cell(5, {{0, 0}, {55, 0}, {27, 48}, {-27, 48}, {-55, 0}, {-27, -48}, {27, -48}, {55, 0}}, BVERTTYPE_SINGLE);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLEFAN, v.data(), 8, BVERTTYPE_SINGLE);
    // Two separate quads, each with its four vertices in strip order.
    v = cell(6, {{-50, 90}, {-40, 20}, {50, 80}, {40, 10}, {-30, -10}, {-50, -90}, {50, -20}, {30, -80}},
             BVERTTYPE_SINGLE);
    bdDrawPrimitive(BDPRIMTYPE_QUADLIST, v.data(), 8, BVERTTYPE_SINGLE);
    // The 2D quad fills the upper part of the last cell, from y 30 to 90 about its centre, and
    // leaves the rest to the wireframe.
    v = cell(7, {{-50, 90}, {-50, 30}, {50, 90}, {50, 30}}, BVERTTYPE_SINGLE2D);
    bdDrawPrimitive(BDPRIMTYPE_QUADLIST, v.data(), 4, BVERTTYPE_SINGLE2D);
    bLineColour[0] = 0xFF, bLineColour[1] = 0xFF, bLineColour[2] = 0xFF, bLineColour[3] = 0xFF;
    v = cell(7, {{-50, 10}, {50, 10}, {0, -90}, {-50, -60}, {-50, -90}, {50, -75}}, BVERTTYPE_SINGLE);
    bDrawPrimitiveLineMode(BDPRIMTYPE_TRIANGLELIST, v.data(), 6, BVERTTYPE_SINGLE);
    // Uses the wireframe's vertices again. The length of these lines comes from the global
    // bNormalLength, so a test that changed it and did not put it back would alter this picture.
    bDrawPrimitiveNormalVector(BDPRIMTYPE_TRIANGLELIST, v.data(), 6, BVERTTYPE_SINGLE);
    // All the cells are compared in one picture, so a change to any draw above needs the stored
    // PNG written again.
    bCheckPicture("primitives/primitive_codes.png", 2);
}

}   // namespace
