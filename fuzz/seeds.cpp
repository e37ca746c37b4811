// fuzzSeeds <folder>: writes the harnesses' seeds, made with the data tools'
// own libraries: <folder>/<harness>/<seed> for every harness. Nothing of it
// is kept in the repository; the build makes it again.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bKernel/bResource.h"
#include "common/bigEndianWriter.h"
#include "gcpack/gcpack.h"
#include "stab/stab.h"
#include "texture/texture.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

fs::path gFolder;
bool gFailed = false;

void Seed(const char* harness, const std::string& name, const Bytes& bytes)
{
    fs::create_directories(gFolder / harness);
    if (!writeWholeFile((gFolder / harness / name).string(), bytes)) {
        std::fprintf(stderr, "fuzzSeeds: cannot write %s/%s\n", harness, name.c_str());
        gFailed = true;
    }
}

void SeedText(const char* harness, const std::string& name, const std::string& text)
{
    Seed(harness, name, Bytes(text.begin(), text.end()));
}

// Builds with one of the tools' builders; a failure is the seeds' fault.
template <class Source, class Build>
Bytes Made(const Source& source, Build build)
{
    Bytes file;
    std::string error;
    if (!build(source, &file, &error)) {
        std::fprintf(stderr, "fuzzSeeds: %s\n", error.c_str());
        gFailed = true;
    }
    return file;
}

// Red rising to the right, green downwards, a blue checker, alpha along the
// diagonal.
TexImage Picture(int width, int height)
{
    TexImage image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            image.rgba.push_back(uint8_t(x * 255 / width));
            image.rgba.push_back(uint8_t(y * 255 / height));
            image.rgba.push_back(((x / 2 + y / 2) & 1) ? 255 : 40);
            image.rgba.push_back(uint8_t((x + y) * 255 / (width + height)));
        }
    return image;
}

Bytes Texture(int format, int size, int frames = 1, int mipLevels = 1)
{
    TexSource source;
    source.format = format;
    source.mipLevels = mipLevels;
    for (int f = 0; f < frames; ++f)
        source.frames.push_back(Picture(size, size));
    if (frames > 1) {
        source.durations.assign(size_t(frames), 100);
        source.cycleLength = 100 * frames;
    }
    return Made(source, texBuild);
}

Bytes StringTable(const std::string& text)
{
    StabTable table;
    std::string error;
    if (!stabParseSource(text, &table, &error)) {
        std::fprintf(stderr, "fuzzSeeds: %s\n", error.c_str());
        gFailed = true;
    }
    return Made(table, stabBuild);
}

Bytes LightMatrix(uint32_t type, int size)
{
    LtmxSource source;
    source.type = type;
    source.sizeX = source.sizeY = source.sizeZ = size;
    for (int i = 0; i < size * size * size; ++i)
        source.colours.push_back(i < size * size ? 0x102030u : uint32_t(i * 0x010305));
    return Made(source, ltmxBuild);
}

void Textures()
{
    for (int format : texFormats())
        Seed("texture", std::string(texFormatName(format)) + ".tex", Texture(format, 8));
    Seed("texture", "mipmapped.tex", Texture(15, 16, 1, 3));
    Seed("texture", "frames.tex", Texture(19, 8, 3));
    TexSource scrolled;
    scrolled.format = 23;
    scrolled.frames = {Picture(8, 4)};
    scrolled.uOffset = 0.25f;
    scrolled.vOffset = -0.5f;
    Seed("texture", "scrolled.tex", Made(scrolled, texBuild));
    Seed("splash", "rgb565.spl", Texture(23, 16));
    Seed("splash", "rgba8.spl", Texture(15, 8));
    Seed("splash", "c8.spl", Texture(17, 16));
}

void StringTables()
{
    Seed("stringTable", "plain.stab", StringTable("HELLO \"Hello\"\nBYE \"Goodbye\"\n"));
    Seed("stringTable", "escapes.stab",
         StringTable("@group 7\n@texture hud.tex\nQUOTE \"\\\"q\\\"\\n\\t\\u00e9 \xC3\xA9\" \"speech01.wav\"\n"
                     "EMOJI \"\xF0\x9F\x98\x80\"\n"));
    StabTable attached;
    attached.attachmentCount = 2;
    attached.strings = {{"A", u"first", "", 1, {"one", "two"}}, {"B", u"second", "side", 2, {"", "three"}}};
    attached.links = {{1, 0x12345678}, {2, 99}};
    Seed("stringTable", "attachments.stab", Made(attached, stabBuild));
}

void LightMatrices()
{
    Seed("lightMatrix", "grid.ltx", LightMatrix(LTMX_GRID, 3));
    Seed("lightMatrix", "grid16.ltx", LightMatrix(LTMX_GRID | LTMX_16BIT, 4));
    Seed("lightMatrix", "octree.ltx", LightMatrix(LTMX_OCTREE, 4));
    Seed("lightMatrix", "both.ltx", LightMatrix(LTMX_GRID | LTMX_OCTREE, 2));
}

void Packages()
{
    GcpPackage mixed;
    mixed.packageId = 0x2460;
    mixed.blockSize = 32;
    mixed.entries = {{"strings", {bFourCC("STAB")}, StringTable("KEY \"text\"\n")},
                     {"wall.tex", {bFourCC("TEXR"), 5}, Texture(22, 8)},
                     {"light.ltx", {bFourCC("LTMX")}, LightMatrix(LTMX_OCTREE, 2)},
                     {"title.spl", {bFourCC("SPLA")}, Texture(23, 8)},
                     {"notes.txt", {}, Bytes{'n', 'o', 't', 'e', 's'}}};
    const Bytes mixedFile = Made(mixed, gcpBuild);
    GcpPackage plain;
    plain.packageId = 0x5150;
    plain.blockSize = 2048;
    plain.nameTable = false;
    plain.soundHeaders = true;
    plain.entries = {{"a.bin", {}, Bytes(40, 'a')}, {"b.bin", {1, 2, 3}, Bytes(3, 'b')}};
    GcpPackage nested;
    nested.packageId = 0x7770;
    nested.blockSize = 32;
    nested.entries = {{"inner.gcp", {}, mixedFile}, {"__audiostreamarray__", {}, Bytes(8, 0)}};
    for (const char* harness : {"packageMemory", "packageDisc"}) {
        Seed(harness, "mixed.gcp", mixedFile);
        Seed(harness, "plain.gcp", Made(plain, gcpBuild));
        Seed(harness, "nested.gcp", Made(nested, gcpBuild));
    }
}

void PadScripts()
{
    SeedText("padScript", "readme.pads",
             "# frame port items\n120  0  buttons=A\n135  0  buttons=none\n150  0  stick=60,0\n200  0  stick=0,0\n"
             "240  1  plug\n300  1  unplug\n");
    SeedText("padScript", "everything.pads",
             "0 0 plug=wireless buttons=a,b,x,y,z,l,r,start,up,down,left,right\n"
             "1 1 plug=gba\n1 2 plug=busy error=notready\n2 3 plug=n64mouse\n"
             "3 0 stick=-128,127 cstick=127,-128 triggers=255,0 analog=30,180 error=transfer\n"
             "4 0 error=none buttons= unplug plug=standard\n");
}

void Settings()
{
    SeedText("settings", "display.args", "xres=640\nyres=480\nfps=50\npalmode=1");
    SeedText("settings", "joined.args", "x=320\x95y=240\x95hs=4096\x95nd\nvl=0");
    SeedText("settings", "quoted.args", "world=\"levels/town\nsquare\"\nlang=\"de\"\nmode=CMode_Game");
    SeedText("settings", "commands.args",
             "addsearchpath=data\naddsearchpath=levels\npackage=global\nstreampak=music\nw=levels/square\n"
             "nonexclusive=TRUE\nexclusive=1\nverboseresources");
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzzSeeds <folder>\n");
        return 2;
    }
    gFolder = argv[1];
    Textures();
    StringTables();
    LightMatrices();
    Packages();
    PadScripts();
    Settings();
    return gFailed ? 1 : 0;
}
