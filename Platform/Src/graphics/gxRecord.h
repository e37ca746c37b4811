// The draw recorder: a debug facility that writes the draws of one frame, as
// the rasteriser received them, into a file that can be drawn again.
//
// While the frame asked for is being drawn (frames are numbered as the frame
// dumps number them: the frames shown before it), each draw's pixel state
// (colour stages, constant colours, depth, alpha compare, fog, blending,
// formats, scissor, culling and the textures its stages read) and each of its
// triangles and rectangles in window coordinates are kept, with the EFB as it
// was when the frame's first draw began. The display copy that ends the frame
// writes the file, with a checksum of the EFB as the frame left it. A frame
// that turns out black (not shown) is followed by another of the same number,
// which takes its place.
//
// A recording read back (gxLoadRecording, every count and size checked) is
// drawn again by gxReplay through the same rasteriser; drawn over the EFB it
// started from (gxReplayStart), it leaves the EFB the frame left. The
// benchmarks replay recorded frames of the game's levels, and the same
// triangles with a flat colour (gxFlatRecording).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Src/graphics/gxState.h"

// One primitive of a draw: a triangle, culled as the state says, or a
// rectangle of lines and points (two triangles, never culled).
enum gxRecordedShape : uint8_t { GX_SHAPE_TRIANGLE, GX_SHAPE_QUAD };

struct gxRecordedDraw {
    std::vector<uint8_t> state;   // the pixel state in the file's form, checked when read
    std::vector<gxRecordedShape> shapes;
    std::vector<gxRasterVertex> vertices;   // three or four a shape, in order
};

struct gxRecording {
    uint32_t frame = 0;
    std::vector<uint32_t> startColour, startDepth;   // the EFB when the frame began
    uint64_t endChecksum = 0;                        // of the EFB the frame left
    std::vector<std::shared_ptr<const gxDecodedTexture>> textures;
    std::vector<gxRecordedDraw> draws;
};

// Reads a recording; false with a message when the file is missing or damaged.
bool gxLoadRecording(const std::string& path, gxRecording& out, std::string& error);
// Sets the EFB to the recording's start.
void gxReplayStart(const gxRecording& recording);
// Draws the recording's draws again.
void gxReplay(const gxRecording& recording);
// The same triangles, culled and scissored as recorded, in one flat colour
// (every vertex of one colour and 1/w) with no texture, depth test, alpha
// compare, fog or blending.
gxRecording gxFlatRecording(const gxRecording& recording);
// A checksum of the EFB's colours and depths (64-bit FNV-1a).
uint64_t gxEFBChecksum(const gxState& s);

// The rasteriser's hooks: a draw begins, a shape is drawn, the frame ends at
// a display copy. Cheap when nothing is being recorded.
void gxRecordDrawBegin(const gxState& s);
void gxRecordShape(gxRecordedShape shape, const gxRasterVertex* const* vertices);
void gxRecordFrameEnd(const gxState& s);
