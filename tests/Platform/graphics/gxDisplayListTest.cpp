// Display lists: what the writer writes the reader gives back, a called list
// draws what the same immediate calls draw, texture commands reach the
// handler, and a damaged list stops where it breaks.
#include <vector>

#include "Platform/plDisplayList.h"
#include "gxTestSupport.h"

namespace {

using GXDisplayList = GXTest;

// Builds a small display list, a texture command followed by a red indexed quad, and uses it to
// test both ways of consuming one. QuadList writes the bytes and IndexedLayout describes their
// vertices to plDLReader, which needs that layout to know how long a draw is. The last test
// instead has GXCallDisplayList run the same bytes, with these positions as the array its indices
// point into.
const float kPositions[4][3] = {{10, 10, 0}, {20, 10, 0}, {20, 20, 0}, {10, 20, 0}};

plDLVertexLayout IndexedLayout()
{
    plDLVertexLayout layout;
    // Attributes are added in the order their bytes appear in a vertex: a 2-byte index, then 4
    // bytes of colour, 6 in all.
    EXPECT_TRUE(plDLAddAttr(&layout, GX_VA_POS, GX_INDEX16, GX_POS_XYZ, GX_F32));
    EXPECT_TRUE(plDLAddAttr(&layout, GX_VA_CLR0, GX_DIRECT, GX_CLR_RGBA, GX_RGBA8));
    return layout;
}

std::vector<uint8_t> QuadList()
{
    plDLWriter list;
    list.Texture(2, 0x1234);
    list.Draw(GX_QUADS, GX_VTXFMT0, 4);
    for (uint16_t i = 0; i < 4; ++i) {
        list.Index(i, GX_INDEX16);
        list.U8(255), list.U8(0), list.U8(0), list.U8(255);
    }
    // Texture command 4 bytes, draw header 3 and four vertices of 6 make 31, so padding adds one
    // byte to reach 32.
    list.Pad();
    return list.bytes;
}

TEST_F(GXDisplayList, TheReaderGivesBackWhatTheWriterWrote)
{
    const std::vector<uint8_t> bytes = QuadList();
    ASSERT_EQ(bytes.size(), 32u);
    // Texture: 61 02 12 34; draw: 80 00 04; first vertex: 00 00 FF 00 00 FF.
    const uint8_t head[13] = {0x61, 0x02, 0x12, 0x34, 0x80, 0x00, 0x04, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF};
    EXPECT_TRUE(std::equal(head, head + 13, bytes.begin()));
    const plDLVertexLayout layout = IndexedLayout();
    EXPECT_EQ(layout.size, 6u);
    // Only format 0 gets a layout, the one the quad is drawn with.
    plDLReader reader{bytes.data(), uint32_t(bytes.size()), {&layout}};
    plDLCommand command;
    ASSERT_TRUE(plDLNext(&reader, &command));
    EXPECT_EQ(command.kind, PLDL_TEXTURES);
    EXPECT_EQ(command.map, 2);
    EXPECT_EQ(command.handle, 0x1234);
    ASSERT_TRUE(plDLNext(&reader, &command));
    EXPECT_EQ(command.kind, PLDL_DRAW);
    EXPECT_EQ(command.primitive, GX_QUADS);
    EXPECT_EQ(command.count, 4);
    EXPECT_EQ(command.offset, 4u);
    for (uint32_t v = 0; v < 4; ++v)
        EXPECT_EQ(plDLVertexIndex(layout, command.vertices + v * layout.size, 0), v);
    // A false result ends the loop for a finished list and a broken one alike; the failed flag
    // tells them apart.
    EXPECT_FALSE(plDLNext(&reader, &command));   // padding to the end
    EXPECT_FALSE(reader.failed);
}

TEST_F(GXDisplayList, DamagedListsStopWhereTheyBreak)
{
    const plDLVertexLayout layout = IndexedLayout();
    std::vector<uint8_t> bytes = QuadList();
    struct Case {
        const char* what;
        size_t keep;     // bytes of the list kept
        uint8_t byte;    // written at 4 when not 0
        int commands;    // read before the failure
    };
    // Three bytes cannot hold the 4-byte texture command. Twenty hold it and the draw header, but
    // not the 24 vertex bytes that end at 31. The other two cases overwrite the draw's command
    // byte, 0x81 being the same draw with format 1.
    const Case cases[] = {
        {"texture cut short", 3, 0, 0},
        {"draw cut short", 20, 0, 1},
        {"unknown command", 32, 0x42, 1},
        {"format without a layout", 32, 0x81, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + long(c.keep));
        if (c.byte)
            damaged[4] = c.byte;
        plDLReader reader{damaged.data(), uint32_t(damaged.size()), {&layout}};
        plDLCommand command;
        int read = 0;
        while (plDLNext(&reader, &command))
            ++read;
        EXPECT_EQ(read, c.commands) << c.what;
        EXPECT_TRUE(reader.failed) << c.what;
    }
}

TEST_F(GXDisplayList, ACalledListDrawsAndHandsItsTexturesOver)
{
    // Static storage lets the handler reach the vector without a capture, so the lambda can still
    // convert to a plain function pointer.
    static std::vector<std::pair<uint32_t, uint32_t>> textures;
    textures.clear();
    plGXSetDisplayListTextureHandler(
        [](uint32_t map, uint32_t handle, void*) { textures.push_back({map, handle}); }, nullptr);
    GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
    GXSetArray(GX_VA_POS, kPositions, sizeof kPositions[0]);
    const std::vector<uint8_t> bytes = QuadList();
    GXCallDisplayList(bytes.data(), uint32_t(bytes.size()));
    // The quad spans 10 to 20 both ways, hence 10 × 10 pixels.
    EXPECT_EQ(Count(0xFF0000FF), 100);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0], std::make_pair(2u, 0x1234u));
    // Cut short inside the draw: nothing of it is drawn.
    Clear(0x000000FF, 0xFFFFFF);
    GXCallDisplayList(bytes.data(), 20);
    EXPECT_EQ(Count(0xFF0000FF), 0);
    // The handler is taken out again so that lists called later do not add to this test's vector.
    plGXSetDisplayListTextureHandler(nullptr, nullptr);
}

}   // namespace
