// Builds texture resources ("TEXR", and "SPLA", which has the same layout)
// from pictures: every frame and its mip levels in the tiled layout of one of
// the hardware texel formats, a palette for the colour-index formats, the
// frame-duration table and the scroll offsets. Light matrices ("LTMX") are
// built from a colour per cell, as a grid or an octree.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A picture as bytes red, green, blue, alpha per pixel, rows top to bottom.
struct TexImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Reads a PNG picture of at most maxWidth by maxHeight pixels; a larger one
// is refused from its header, before any memory is taken for it.
bool texReadPNG(const std::string& path, TexImage* image, std::string* error, int maxWidth, int maxHeight);
bool texWritePNG(const std::string& path, const TexImage& image, std::string* error);

// A card face of the size: a frame and a face in a hue of the card number,
// the number plus 1 in white digits in its middle.
void texDrawCard(int number, int width, int height, TexImage* image);
// A card face with the text (digits, capitals, "?", "!", "-", ".") in the hue (degrees).
void texDrawCardFace(const std::string& text, float hue, int width, int height, TexImage* image);
// The size of a timeline entry.
constexpr int TIMELINE_TILE_WIDTH = 128, TIMELINE_TILE_HEIGHT = 112;
// Entry `tile` of a timeline of `tiles`: its date on top toward its page's
// outer side (the left of a page's left column), the named picture
// ("mountains", "temple", "village", "crystal", "hero", "portal", "robot",
// "pit") and its title below, in a frame whose hue runs red to magenta along
// the timeline; false with the error for an unknown picture or a date or
// title wider than the tile.
bool texDrawTimelineTile(int tile, int tiles, const std::string& scene, const std::string& date,
                         const std::string& title, TexImage* image, std::string* error);
// A level's picture, 64 by 64: a sky of the colour blending to the horizon's,
// the ground and the landmark ("scrap", "mesas", "lab", "cliffs", "city",
// "vale", "peaks", "arches", "towers", "canyon", "mech", "bridge", "fortress",
// "dungeon", "zenith", "temple") in the accent, darker and lighter; the
// colours SKY HORIZON GROUND ACCENT as "RRGGBB". False with the error for an
// unknown landmark or colours that do not read.
bool texDrawLevelPicture(const std::string& landmark, const std::vector<std::string>& colours, TexImage* image,
                         std::string* error);
// A maze's picture, 64 by 64: six by six cells seen from above, the walls a
// walk seeded by the number carves, a dot in each cell and the hero in the
// first; the colours FLOOR WALL DOT as "RRGGBB". False with the error for a
// negative number or colours that do not read.
bool texDrawMazePicture(int number, const std::vector<std::string>& colours, TexImage* image, std::string* error);
// The picture the words name: "card NUMBER" or "mark TEXT HUE" (64 by 64), "timeline TILE TILES PICTURE DATE
// TITLE..." (a timeline entry, "_" in the date a space), "level LANDMARK SKY HORIZON GROUND ACCENT" or "maze
// NUMBER FLOOR WALL DOT"; false with the error for any other words.
bool texDrawPicture(const std::vector<std::string>& words, TexImage* image, std::string* error);

// The tiled formats by name ("RGBA8", "RGB5A3", "C8_RGB565", "C8_RGB5A3",
// "C4_RGB565", "C4_RGB5A3", "CMPR", "I4", "RGB565", "I8", "A8") or number.
bool texFormatFromName(const std::string& name, int* format);
// Every format a texture can be built in, and each one's name.
const std::vector<int>& texFormats();
const char* texFormatName(int format);

struct TexSource {
    int format = 0;                  // EBTextureFormat
    int mipLevels = 1;               // 1: none
    std::vector<TexImage> frames;    // all of one size
    std::vector<int32_t> durations;  // milliseconds per frame; empty: no table
    int32_t cycleLength = 0;         // milliseconds; 0: no timed animation
    float uOffset = 0.0f, vOffset = 0.0f;
    uint16_t group = 0;
    uint8_t blendMode = 255;         // an actor's alpha pass blends so (0 to 6); 255 none
};

// False, with the reason, for an unknown format, no frames, frames of other
// sizes, or a duration table whose length is not the frame count.
bool texBuild(const TexSource& source, std::vector<uint8_t>* file, std::string* error);

// --------------------------------------------------------- the tiled layouts
// One level in the tiled layout of a texel format (EBTextureFormat); for the
// colour-index formats `palette` holds the entries' colours (RGBA) and the
// texels are their nearest entries.
std::vector<uint8_t> texEncodeLevel(int format, const TexImage& level, const std::vector<uint32_t>& palette);
// The next mip level: a two-by-two box filter.
TexImage texHalve(const TexImage& image);
// A palette of at most `entries` colours, as the palette format stores them
// (red << 24 | green << 16 | blue << 8 | alpha), for the pictures' pixels.
std::vector<uint32_t> texMakePalette(const std::vector<const TexImage*>& images, int entries, bool rgb5a3);
// A colour packed as red << 24 | green << 16 | blue << 8 | alpha: built from
// the four bytes of a picture's pixel, and its channel k (0 red .. 3 alpha).
inline uint32_t texPackRGBA(int red, int green, int blue, int alpha)
{
    return uint32_t(red) << 24 | uint32_t(green) << 16 | uint32_t(blue) << 8 | uint32_t(alpha);
}
inline uint32_t texPixelColour(const uint8_t* p) { return texPackRGBA(p[0], p[1], p[2], p[3]); }
inline int texChannel(uint32_t colour, int k) { return int(colour >> (24 - 8 * k) & 255); }
// A colour packed as RGB565 or RGB5A3 and what that reads back as.
uint16_t texPack565(uint32_t rgba);
uint16_t texPack5A3(uint32_t rgba);
uint32_t texUnpack565(uint16_t value);
uint32_t texUnpack5A3(uint16_t value);

// ------------------------------------------------------------ light matrices
enum : uint32_t { LTMX_GRID = 1, LTMX_OCTREE = 2, LTMX_16BIT = 4 };
struct LtmxSource {
    uint32_t type = LTMX_GRID;
    int sizeX = 0, sizeY = 0, sizeZ = 0;
    // 0x00RRGGBB per cell, index y * sizeX * sizeZ + z * sizeX + x; an
    // octree needs a cube whose edge is a power of two, at least 2.
    std::vector<uint32_t> colours;
    uint16_t group = 0;
};
bool ltmxBuild(const LtmxSource& source, std::vector<uint8_t>* file, std::string* error);
