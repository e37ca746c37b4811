// The draw recorder: a frame's draws written at the display copy that ends
// it, read back and drawn again to the same EFB; the frame asked for among
// several shown; damaged files refused; the flat copy of a recording covering
// the same pixels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/Src/graphics/gxRecord.h"
#include "Platform/plVideo.h"
#include "gxRandomScene.h"
#include "gxTestSupport.h"
#include "gxTextureSetup.h"

namespace {

class GXRecord : public ::testing::Test {
protected:
    void SetUp() override { plVideoReset(); }
    void TearDown() override
    {
        plGXStopRecording();
        plVideoReset();
        plGXReset();
        std::filesystem::remove(path_);
    }

    // Draws the scene of the seed with its frame recorded, and reads the
    // recording back; false with a failure when it cannot be read.
    bool RecordScene(uint32_t seed, gxTest::Result& drawn, gxRecording& recording)
    {
        gxTest::Scene scene(seed, 96, 64);
        plGXRecordFrame(1, path_.c_str());   // the first frame after a reset shows from retrace 1
        drawn = scene.Draw(nullptr);
        GXCopyDisp(nullptr, false);
        plGXStopRecording();
        std::string error;
        const bool read = gxLoadRecording(path_, recording, error);
        EXPECT_TRUE(read) << error;
        return read;
    }

    static std::vector<uint8_t> ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    const std::string path_ =
        (std::filesystem::temp_directory_path() / ("gxrecord-" + std::to_string(getpid()) + ".rec")).string();
};

TEST_F(GXRecord, ARecordedFrameDrawsAgainToTheEFBItLeft)
{
    // Random states, textures, culling, scissors, lines and points.
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        gxTest::Result drawn;
        gxRecording recording;
        ASSERT_TRUE(RecordScene(seed, drawn, recording));
        EXPECT_EQ(recording.endChecksum, gxEFBChecksum(gxGet())) << seed;

        plGXReset();
        gxReplayStart(recording);
        gxReplay(recording);
        const gxState& s = gxGet();
        ASSERT_TRUE(s.efbColour == drawn.colour && s.efbDepth == drawn.depth) << "scene " << seed;
        EXPECT_EQ(plGXGetCounters().pixelsTested, drawn.tested);
        EXPECT_EQ(gxEFBChecksum(s), recording.endChecksum);
    }
}

TEST_F(GXRecord, TheFrameAskedForIsTheOneShownWithItsNumber)
{
    plGXReset();
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    gxSetUpPixelDrawing(64, 48);
    static uint8_t xfb[640 * 480 * 2];
    const uint32_t colours[] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF};
    plGXRecordFrame(1, path_.c_str());
    // Frame 0 shown; then a frame left black, which is not shown, so that the
    // next one is frame 1 again and takes its place.
    for (int drawing = 0; drawing < 3; ++drawing) {
        GXTest::Draw(GX_QUADS, {{0, 0, 0.5f, colours[drawing]},
                                {float(8 + drawing), 0, 0.5f, colours[drawing]},
                                {float(8 + drawing), 8, 0.5f, colours[drawing]},
                                {0, 8, 0.5f, colours[drawing]}});
        GXCopyDisp(xfb, true);
        VISetNextFrameBuffer(xfb);
        VISetBlack(drawing == 1);
        VIFlush();
    }
    EXPECT_EQ(plVideoFramesShown(), 2u);
    gxRecording recording;
    std::string error;
    ASSERT_TRUE(gxLoadRecording(path_, recording, error)) << error;
    EXPECT_EQ(recording.frame, 1u);
    ASSERT_EQ(recording.draws.size(), 1u);
    ASSERT_EQ(recording.draws[0].shapes.size(), 2u);   // the quad's two triangles
    EXPECT_EQ(recording.draws[0].vertices[1].x, 10.0f);
    // It began on the EFB the copy before it cleared, not on the drawing's quad.
    EXPECT_EQ(recording.startColour[0], 0x000000FFu);
}

TEST_F(GXRecord, DamagedRecordingsAreRefused)
{
    // A small frame: a textured rectangle with an alpha compare, and lines.
    plGXReset();
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    gxSetUpPixelDrawing(64, 48);
    GXTest::Clear(0x000000FF, 0xFFFFFF);
    plGXRecordFrame(1, path_.c_str());
    gxSetUpTextureDrawing(GX_MODULATE);
    std::vector<uint8_t> texels(GXGetTexBufferSize(4, 4, GX_TF_RGBA8, false, 0), 0x9C);
    GXTexObj object;
    GXInitTexObj(&object, texels.data(), 4, 4, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, false);
    GXLoadTexObj(&object, GX_TEXMAP0);
    GXSetAlphaCompare(GX_GREATER, 10, GX_AOP_AND, GX_ALWAYS, 0);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const float corners[4][4] = {{2, 2, 0, 0}, {30, 2, 2, 0}, {30, 20, 2, 2}, {2, 20, 0, 2}};
    for (const auto& c : corners) {
        GXPosition3f32(c[0], c[1], 0.5f);
        GXColor1u32(0xFFFFFFFF);
        GXTexCoord2f32(c[2], c[3]);
    }
    GXEnd();
    GXBegin(GX_LINES, GX_VTXFMT0, 2);
    for (float x : {4.0f, 40.0f}) {
        GXPosition3f32(x, 30, 0.25f);
        GXColor1u32(0x80FF40FF);
        GXTexCoord2f32(0, 0);
    }
    GXEnd();
    GXCopyDisp(nullptr, false);
    const std::vector<uint8_t> bytes = ReadFile(path_);
    gxRecording recording;
    std::string error;
    ASSERT_TRUE(gxLoadRecording(path_, recording, error)) << error;
    ASSERT_EQ(recording.draws.size(), 2u);
    EXPECT_EQ(recording.draws[1].shapes, std::vector<gxRecordedShape>{GX_SHAPE_QUAD});
    EXPECT_EQ(recording.textures.size(), 1u);

    // Cut short anywhere, it is refused.
    for (size_t length = 0; length < bytes.size(); length += 3) {
        WriteFile(path_, std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(length)));
        ASSERT_FALSE(gxLoadRecording(path_, recording, error)) << length;
        EXPECT_TRUE(recording.draws.empty());
        EXPECT_FALSE(error.empty());
    }
    // Any word made huge is refused or read within the file, never past it,
    // and what is read draws.
    for (size_t at = 8; at + 4 <= bytes.size(); at += 3) {
        std::vector<uint8_t> damaged = bytes;
        for (size_t i = 0; i < 4; ++i)
            damaged[at + i] = 0xFF;
        WriteFile(path_, damaged);
        if (gxLoadRecording(path_, recording, error)) {
            gxReplayStart(recording);
            gxReplay(recording);
        }
    }
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    WriteFile(path_, longer);
    EXPECT_FALSE(gxLoadRecording(path_, recording, error));
    EXPECT_NE(error.find("damaged"), std::string::npos);
    std::filesystem::remove(path_);
    EXPECT_FALSE(gxLoadRecording(path_, recording, error));
    EXPECT_NE(error.find("not a draw recording"), std::string::npos);
}

TEST_F(GXRecord, TheFlatCopyFillsTheSamePixelsInOneColour)
{
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        gxTest::Result drawn;
        gxRecording recording;
        ASSERT_TRUE(RecordScene(seed, drawn, recording));
        const gxRecording flat = gxFlatRecording(recording);
        plGXReset();
        gxReplayStart(flat);
        for (uint32_t& c : gxGet().efbColour)
            c = 0;
        gxReplay(flat);
        EXPECT_EQ(plGXGetCounters().pixelsTested, drawn.tested) << seed;
        EXPECT_EQ(plGXGetCounters().pixelsWritten, drawn.tested) << "every pixel written, no depth test";
        size_t coloured = 0;
        for (uint32_t c : gxGet().efbColour)
            coloured += c != 0;
        EXPECT_LE(coloured, drawn.tested);
        EXPECT_EQ(coloured > 0, drawn.tested > 0);
    }
}

}   // namespace
