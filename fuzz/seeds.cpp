// fuzzSeeds <folder>: writes the harnesses' seeds, made with the data tools'
// own libraries: <folder>/<harness>/<seed> for every harness. Nothing of it
// is kept in the repository; the build makes it again.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "actor/actor.h"
#include "bActor/bActorTypes.h"
#include "bDisplay/bPrimitive.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "cmes/cmes.h"
#include "common/bigEndianWriter.h"
#include "gcpack/gcpack.h"
#include "font/font.h"
#include "hero/hero.h"
#include "lips/lips.h"
#include "movie/movieFile.h"
#include "samp/samp.h"
#include "set/set.h"
#include "bankbuild/bank.h"
#include "cardsave/cardsave.h"
#include "simd/simd.h"
#include "stab/stab.h"
#include "stream/stream.h"
#include "subt/subt.h"
#include "texture/texture.h"
#include "worldscript/worldscript.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptNodes.h"
#include "worldscript/worldscriptSchema.h"
#include "worldscript/worldscriptSource.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

fs::path gFolder;
bool gFailed = false;

// A writer refused its source: the seeds' fault.
void Refused(const std::string& error)
{
    std::fprintf(stderr, "fuzzSeeds: %s\n", error.c_str());
    gFailed = true;
}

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

// A file of the tests' data, as it stands.
void SeedTestFile(const char* harness, const std::string& name, const std::string& path)
{
    Bytes blob;
    std::string error;
    if (readWholeFile(GULPO_TEST_DATA_DIR "/" + path, &blob, &error, 1 << 20))
        Seed(harness, name, blob);
    else
        Refused(error);
}

// Builds with one of the tools' builders; a failure is the seeds' fault.
template <class Source, class Build> Bytes Made(const Source& source, Build build)
{
    Bytes file;
    std::string error;
    if (!build(source, &file, &error))
        Refused(error);
    return file;
}

// The package builder without its optional report of entry places.
bool GcpBuild(const GcpPackage& package, Bytes* file, std::string* error)
{
    return gcpBuild(package, file, error);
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
    if (!stabParseSource(text, &table, &error))
        Refused(error);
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
    attached.strings = {{"A", u"first", "", 1, {"one", "two"}, {}}, {"B", u"second", "side", 2, {"", "three"}, {}}};
    attached.links = {{1, 0x12345678}, {2, 99}};
    Seed("stringTable", "attachments.stab", Made(attached, stabBuild));
    Seed("stringTable", "controls.stab",
         StringTable("@texture hud.tex\nPIC \"a\\{picture hud.tex}b\\{wave 2 3 40 3}w\\{end}\\{break}\"\n"
                     "FX \"\\{slant 5}s\\{tint 128 0 0 64}t\\{end}\\{end}\"\n"));
}

// Fonts of both kinds from a small set of DejaVu Sans characters.
void Fonts()
{
    FontSource source;
    source.facePath = GULPO_FONT_FACE;
    source.pixelSize = 10;
    source.codes = {'A', 'b', ' ', '@', '?', 0xE9};
    Seed("font", "unicode.fnt", Made(source, [](const FontSource& s, Bytes* file, std::string* error) {
             return fontBuild(s, file, error);
         }));
    source.unicode = false;
    source.format = 22;
    Seed("font", "latin1.fnt", Made(source, [](const FontSource& s, Bytes* file, std::string* error) {
             return fontBuild(s, file, error);
         }));
}

// Movies of a few frames, with and without sound and the offset table;
// subtitles with and without colours and second strings.
void Movies()
{
    auto stream = [](int frames, bool sound, bool offsets) {
        MovieStream s;
        s.width = 16;
        s.height = 8;
        s.offsetTable = offsets;
        std::vector<uint8_t> rgb(16 * 8 * 3);
        for (int f = 0; f < frames; ++f) {
            for (size_t i = 0; i < rgb.size(); ++i)
                rgb[i] = uint8_t(i * 7 + f * 40);
            s.pictures.push_back(movieFromRgb(rgb.data(), 16, 8, MovieRange::Full));
        }
        if (sound)
            for (int i = 0; i < 2 * 1600 * frames / 10; ++i)
                s.sound.push_back(int16_t(i * 97));
        return s;
    };
    Seed("thp", "plain.thp", Made(stream(3, false, false), movieBuildThp));
    Seed("thp", "sound.thp", Made(stream(3, true, true), movieBuildThp));
    Seed("thpPlayer", "plain.thp", Made(stream(3, false, false), movieBuildThp));
    Seed("thpPlayer", "sound.thp", Made(stream(3, true, true), movieBuildThp));
    // Long enough for the story movie's first subtitle (at half a second) to come due over its last frames.
    Seed("thpPlayer", "subtitled.thp", Made(stream(48, true, true), movieBuildThp));
    MovieStream ipb = stream(7, true, false);
    ipb.pattern = "IPBB";
    Seed("hvqm4", "ipbb.h4m", Made(ipb, movieBuildHvqm4));
    Seed("hvqm4", "silent.h4m", Made(stream(2, false, false), movieBuildHvqm4));
    SubtTable table;
    table.entries.push_back({0, 1500, {200, 10, 20, 127}, "cs1_line1", "side"});
    table.entries.push_back({2000, 800, {0, 0, 0, 0}, "cs1_line2", ""});
    Seed("subtitle", "two.sub", Made(table, subtBuild));
    Seed("subtitle", "none.sub", Made(SubtTable{}, subtBuild));
    // The demo disc's story movies' subtitles.
    for (const char* name : {"cs1_subtitles", "cs8_subtitles"}) {
        Bytes text;
        std::string error;
        SubtTable demo;
        if (!readWholeFile(std::string(GULPO_DATA_DIR "/packages/resident/SUBT/") + name + ".txt", &text, &error,
                           TOOL_TEXT_LIMIT) ||
            !subtParseSource(std::string(text.begin(), text.end()), &demo, &error))
            Refused(error);
        Seed("subtitle", std::string(name) + ".sub", Made(demo, subtBuild));
    }
}

void LightMatrices()
{
    Seed("lightMatrix", "grid.ltx", LightMatrix(LTMX_GRID, 3));
    Seed("lightMatrix", "grid16.ltx", LightMatrix(LTMX_GRID | LTMX_16BIT, 4));
    Seed("lightMatrix", "octree.ltx", LightMatrix(LTMX_OCTREE, 4));
    Seed("lightMatrix", "both.ltx", LightMatrix(LTMX_GRID | LTMX_OCTREE, 2));
}

void Sets()
{
    SetSource source;
    std::string error;
    setParse("cells 2 1 1\ncell\nentry red blue\nentry - red\ncell\nentry blue -\n"
             "vertex 0 0 0 0 0 1 255 0 0 128 0 0\nvertex 1 1 1 0 0 1 0 255 0 128 1 1\n",
             &source, &error);
    Seed("set", "cells.set", setBuild(source));
    source.words[0x94] = 0x20;
    Seed("set", "shared.set", setBuild(source));
}

// Height fields of a few quads, a closed box, and the two in the rings of an
// actor's nodes.
CmesMesh HeightField(int n, CmesKind kind)
{
    CmesMesh mesh;
    mesh.kind = kind;
    mesh.cellSize = 1;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            mesh.vertices.push_back({float(x), float((x * 7 + z * 3) % 5) * 0.25f, float(z)});
    for (uint32_t z = 0; z < uint32_t(n); ++z)
        for (uint32_t x = 0; x < uint32_t(n); ++x) {
            const uint32_t at = z * uint32_t(n + 1) + x;
            mesh.triangles.push_back({{at, at + uint32_t(n) + 1, at + 1}, at, 1});
            mesh.triangles.push_back({{at + 1, at + uint32_t(n) + 1, at + uint32_t(n) + 2}, at + 1, 2});
        }
    return mesh;
}

void CollisionMeshes()
{
    CmesSource grid, tree, box, hierarchy;
    grid.mesh = HeightField(3, CmesKind::Grid);
    tree.mesh = HeightField(3, CmesKind::Tree);
    box.mesh.kind = CmesKind::Tree;
    for (int i = 0; i < 8; ++i)
        box.mesh.vertices.push_back({float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1)});
    const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        box.mesh.triangles.push_back({{f[0], f[1], f[2]}, 0, 0});
        box.mesh.triangles.push_back({{f[0], f[2], f[3]}, 0, 0});
    }
    hierarchy.hierarchy = true;
    for (int parent : {-1, 0, 0, -1})
        hierarchy.subMeshes.push_back({parent, parent < 0 ? tree.mesh : grid.mesh});
    Seed("collisionMesh", "grid.cms", Made(grid, cmesBuild));
    Seed("collisionMesh", "tree.cms", Made(tree, cmesBuild));
    Seed("collisionMesh", "box.cms", Made(box, cmesBuild));
    Seed("collisionMesh", "hierarchy.cms", Made(hierarchy, cmesBuild));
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
    const Bytes mixedFile = Made(mixed, GcpBuild);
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
        Seed(harness, "plain.gcp", Made(plain, GcpBuild));
        Seed(harness, "nested.gcp", Made(nested, GcpBuild));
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

// An options block as the game keeps it: the picture's offsets, the aspect,
// the volumes, sound mode, switches, rumble strength, difficulty and
// subtitles, then 43 high-score tables of ten entries and the arcade maze's
// best score. The
// odd one has values out of every range and initials without an end.
Bytes OptionsBlock(bool odd)
{
    BigEndianWriter w;
    w.u32(odd ? 0x80000000u : 3);
    w.u32(odd ? 0x7FFFFFFFu : uint32_t(-2));
    for (uint8_t byte : {uint8_t(odd ? 9 : 1), uint8_t(200), uint8_t(220), uint8_t(255), uint8_t(odd ? 7 : 1),
                         uint8_t(1), uint8_t(1), uint8_t(0)})
        w.u8(byte);
    w.f32(odd ? -1e30f : 1.0f);
    w.u8(odd ? 2 : 1);
    w.u8(0);
    w.u16(0);
    w.u32(odd ? 0xFFFFFFFFu : 1);
    w.u32(odd ? 0xFF000000u : 0x01000000u);
    for (int table = 0; table < 43; table++) {
        for (int entry = 0; entry < 10; entry++) {
            w.u32(odd ? uint32_t(entry * 977) : uint32_t((10 - entry) * 1000));
            w.raw(odd ? "ZZZZ" : "GUL", 4);
        }
        w.u32(odd ? 0xFFFFFFFFu : 0);
    }
    w.u32(odd ? 0xFFFFFFFFu : 5000);   // the arcade maze's best score
    w.bytes.resize(3680, odd ? 0xA5 : 0);
    return w.bytes;
}

Bytes CardSave(const Bytes& data)
{
    CardSaveSource save;
    save.gameName = "Gulpo";
    save.comment = "Zarvos Pit";
    save.banner.assign(96 * 32, 7);
    save.bannerPalette.assign(512, 0x7F);
    save.icon.assign(32 * 32, 9);
    save.iconPalette.assign(512, 0x3C);
    save.description = u"Zarvos Pit";
    save.data = data;
    return Made(save, cardSaveBuild);
}

// Card folders for the memoryCard harness: whole files of the three games
// and the options, and the damage a card meets: a file cut short (in its
// data, in its header), a flipped byte (in the header, in the data), a
// checksum that does not match, side records that do not parse or have no
// file.
void CardFolders()
{
    Bytes data(61632);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = uint8_t(i * 5 + (i >> 8));
    const Bytes game = CardSave(data), options = CardSave(OptionsBlock(false));
    const auto cut = [](Bytes bytes, size_t length) {
        bytes.resize(length);
        return bytes;
    };
    const auto flipped = [](Bytes bytes, size_t at) {
        bytes.at(at) ^= 0x10;
        return bytes;
    };
    Bytes wrongSum = game;
    wrongSum.at(5192) ^= 1;   // the data's checksum, the header's still matching
    const uint32_t headerSum = bkCRC32(wrongSum.data(), 5196, 0);
    for (int i = 0; i < 4; i++)
        wrongSum[5196 + i] = uint8_t(headerSum >> (24 - 8 * i));
    const Bytes garbage = {'C', 'S', 'T', 'A', 0xFF, 0xFF, 1, 2, 3};
    const std::vector<std::pair<const char*, std::vector<CardFolderFile>>> folders = {
        {"whole.card", {{0, game}, {1, game}, {2, game}, {3, options}}},
        {"cut.card", {{0, cut(game, 8192)}, {1, game}}},
        {"cutheader.card", {{0, cut(game, 4096)}, {3, cut(options, 100)}}},
        {"flipped.card", {{0, flipped(game, 40)}, {1, flipped(game, 30000)}, {3, flipped(options, 5000)}}},
        {"checksum.card", {{0, wrongSum}, {2, game}, {3, flipped(options, 5196)}}},
        {"records.card", {{0, game}, {4, garbage}, {6, garbage}, {3, options}}},
        {"empty.card", {}},
    };
    for (const auto& [name, files] : folders) {
        Bytes image;
        std::string error;
        if (!cardFolderImage(files, &image, &error))
            Refused(error);
        Seed("memoryCard", name, image);
    }
    Seed("gameOptions", "defaults.opt", OptionsBlock(false));
    Seed("gameOptions", "odd.opt", OptionsBlock(true));
}

// A world-script fragment as the worldScript harness reads it: a class
// record, an action list and an expression, in the form the first byte says.
void WorldScripts()
{
    WsTokens tokens;
    wsEntityClass(&tokens, {"Fuzz Class", 1, 0x10, 0, {wsInt(3), wsFloat(0.5f), wsHex(7), wsString("a \"b\"")}});
    WsAction log;
    log.key = wsKey("Log");
    log.delayInFrames = true;
    log.delay = 1;
    log.parameters = {wsString("tag"), wsInt(2)};
    tokens.push_back(wsInt(2));
    wsActionList(&tokens, {log, log});
    WsOperand flag;
    flag.key = wsKey("Flag");
    flag.parameters = {wsString("f"), wsInt(1)};
    WsOperand nested;
    nested.kind = 2;
    nested.nested = {WsOperator{4, 0, 2, {flag, flag}}};
    wsExpression(&tokens, WsOperator{0, 0, 3, {flag, nested}});
    tokens.push_back(wsString("end"));
    for (WsForm form : {WsForm::Text, WsForm::Binary}) {
        std::string error;
        Bytes script;
        if (!wsEncode(tokens, form, &script, &error))
            Refused(error);
        script.insert(script.begin(), form == WsForm::Binary ? 1 : 0);
        Seed("worldScript", form == WsForm::Binary ? "fragment.bin" : "fragment.txt", script);
    }
    std::string event, error;
    if (!wsAnimEventText({log, log}, &event, &error))
        Refused(error);
    SeedText("worldScript", "event.txt", "\x80" + event);

    // The game's vocabulary: no class, every action with its defaults, and
    // every condition in one expression.
    std::vector<WsAction> actions;
    WsOperator conditions;
    for (const WsIdentifierSchema& id : wsGameSchema.identifiers) {
        if (id.condition) {
            conditions.operands.emplace_back();
            if (!wsConditionOperand(wsGameSchema, id.name, {}, &conditions.operands.back(), &error))
                Refused(error);
        } else {
            actions.emplace_back();
            if (!wsActionRecord(wsGameSchema, id.name, {}, &actions.back(), &error))
                Refused(error);
        }
    }
    WsTokens vocabulary;
    wsNoEntityClass(&vocabulary);
    vocabulary.push_back(wsInt(int32_t(actions.size())));
    wsActionList(&vocabulary, actions);
    wsExpression(&vocabulary, conditions);
    Bytes script;
    if (!wsEncode(vocabulary, WsForm::Binary, &script, &error))
        Refused(error);
    script.insert(script.begin(), 1);
    Seed("worldScript", "vocabulary.bin", script);

    // A record of every class of the game, with its defaults.
    WsTokens classes;
    for (const WsClassSchema& c : wsGameSchema.classes) {
        WsEntityClass record;
        if (!wsClassRecord(wsGameSchema, c.display, 1, {}, &record, &error))
            Refused(error);
        wsEntityClass(&classes, record);
    }
    if (!wsEncode(classes, WsForm::Binary, &script, &error))
        Refused(error);
    script.insert(script.begin(), 1);
    Seed("worldScript", "classes.bin", script);
}

// Node records as the worldNode harness reads them (shape 0: a plain node,
// then advanced ones, each at the top level): targets and attachments that
// find their nodes and one that names a plain node, offsets, a moving node
// and a render state; and (shape 4) a keyframed, repeating effect.
void WorldNodes()
{
    WsTokens tokens;
    WsNode plain;
    plain.transform = WsPlacement{};
    plain.target = "b";
    wsNoEntityClass(&tokens);
    wsNode(&tokens, plain);
    for (const char* target : {"a", "b", "c"}) {
        WsAdvancedNode advanced;
        advanced.node.transform = WsPlacement{{1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 1.0f}, {0.0f, 0.6f, 0.0f, 0.8f}};
        advanced.node.isStatic = false;
        advanced.node.checksPortals = true;
        advanced.node.boundsGiven = true;
        advanced.node.boundsMax[0] = 2.0f;
        advanced.priorities[1] = 3;
        advanced.drawDistance = 50.0f;
        advanced.attachment = WsAttachment{target, "", true, true, false, WsPlacement{}};
        wsNoEntityClass(&tokens);
        wsAdvancedNode(&tokens, advanced);
    }
    // Shape 4: an effect first, keyframed over three classes of its own, then a plain node.
    WsTokens effects;
    std::string error;
    WsEntityClass trail;
    if (!wsClassRecord(wsGameSchema, "DefaultSingleTrailEffect", 1, {{"fStartWidth", 60.0}}, &trail, &error))
        Refused(error);
    WsEffect effect;
    effect.node.node.transform = WsPlacement{};
    effect.repeat = true;
    effect.duration = 0.02f;
    effect.keyframes = {{0.01f, {}}, {0.0f, trail}, {0.02f, trail}};
    wsEntityClass(&effects, trail);
    wsEffect(&effects, effect);
    wsNoEntityClass(&effects);
    wsNode(&effects, plain);
    for (WsForm form : {WsForm::Text, WsForm::Binary}) {
        for (bool effectFirst : {false, true}) {
            Bytes script;
            if (!wsEncode(effectFirst ? effects : tokens, form, &script, &error))
                Refused(error);
            script.insert(script.begin(), uint8_t((effectFirst ? 4 << 1 : 0) | (form == WsForm::Binary ? 1 : 0)));
            Seed("worldNode", std::string(effectFirst ? "effects" : "nodes") + (form == WsForm::Binary ? ".bin" : ".txt"),
                 script);
        }
    }
}

// The demo disc's navigation meshes (the playground's), each with its class
// record, one after another in both forms after the navMesh harness's byte.
void NavMeshes(const WsNodeRecord& record, WsTokens* tokens)
{
    if (record.keyword == "navmesh") {
        if (record.entityClass)
            wsEntityClass(tokens, *record.entityClass);
        else
            wsNoEntityClass(tokens);
        tokens->insert(tokens->end(), record.data.begin(), record.data.end());
    }
    for (const WsNodeRecord& child : record.children)
        NavMeshes(child, tokens);
}

void NavMeshes()
{
    Bytes text;
    std::string error;
    WsWorldSource source;
    if (!readWholeFile(GULPO_DATA_DIR "/worlds/levels/demo/playground.world", &text, &error, TOOL_TEXT_LIMIT) ||
        !wsReadWorldSource(std::string(text.begin(), text.end()), wsGameSchema, &source, &error))
        Refused(error);
    WsTokens tokens;
    for (const WsSector& sector : source.world.sectors)
        for (const WsNodeRecord& record : sector.nodes)
            NavMeshes(record, &tokens);
    if (tokens.empty())
        Refused("the playground has no navigation mesh");
    for (WsForm form : {WsForm::Text, WsForm::Binary}) {
        Bytes script;
        if (!wsEncode(tokens, form, &script, &error))
            Refused(error);
        script.insert(script.begin(), uint8_t(form == WsForm::Binary ? 1 : 0));
        Seed("navMesh", form == WsForm::Binary ? "playground.bin" : "playground.txt", script);
    }
}

// Manager records as the managerRecords harness reads them: a dot manager's
// count and flag, the camera manager's placement, a record of no manager and
// the terminator.
void ManagerRecords()
{
    BigEndianWriter w;
    const auto record = [&w](uint32_t type, uint32_t id, uint32_t size) {
        while (w.position() % 4)
            w.u8(0);
        w.u32(type);
        w.u32(id);
        w.u32(size);
    };
    record(14, 2, 9);
    w.u32(40);
    w.u8(1);
    record(4, 0, 4 + 12 + 6 + 8);
    for (float v : {100.0f, -20.5f, 3.0f})
        w.f32(v);
    for (uint16_t q : {0, 19200, 0})
        w.u16(q);
    for (uint16_t s : {1, 100, 0xFFFE, 7})
        w.u16(s);
    record(11, 0, 8);
    w.u32(0xDEADBEEF);
    while (w.position() % 4)
        w.u8(0);
    w.u32(0);
    Seed("managerRecords", "records.bin", w.bytes);
}

// The script of a world source in both forms, as "<name>.txt" and "<name>.bin".
void WorldFile(const std::string& name, const std::string& source)
{
    WsWorldSource world;
    std::string error;
    if (!wsReadWorldSource(source, wsGameSchema, &world, &error))
        Refused(name + ": " + error);
    WsTokens tokens;
    wsWorldScript(&tokens, world.world);
    for (WsForm form : {WsForm::Text, WsForm::Binary}) {
        Bytes script;
        if (!wsEncode(tokens, form, &script, &error))
            Refused(error);
        Seed("worldFile", name + (form == WsForm::Binary ? ".bin" : ".txt"), script);
    }
}

// Whole world scripts as the worldFile harness reads them: a world of
// every node kind the engine makes, with sprites, a scripted render
// callback, conditions of both groups, rooms, portals, lights and cameras,
// and the demo disc's worlds, in both forms.
void WorldFiles()
{
    const char* source = R"(
streamed
rig 2
callback 4 after
  action faDebugEcho fText="drawn"
end
sector World
  flip 10 20 30
  batch none 1
  sprite 0 1 2 3 4 255 0 0 255
  sprite 1 1 2 3 4
  node condition Tick
    poll frames 2
    repeat 3 frames 1 testagain
    operator or
    when ffNodeEnabled
    watch Start 1
    action faDebugEcho fText="tick"
  end
  node dummy Marks
    node refpoint Start
      position 1 2 3
      moving
    end
  end
  node group Both
    member Start
    member Ray
  end
  node datatable Table
    entry none
  end
  node controller Pad
    channel Jump autorepeat 0.25 0.1 0
    bind 1 2 3 invert
    stick 1 0 1 0.2
  end
  node trigger_box Box
  end
  node trigger_sphere Ball
    radius 2
  end
  node trigger_plane Line
    axis 2
  end
  node trigger_beam Ray
    to 0 0 5
  end
  node spline Path
    knot 0 0 0
    knot 0 0 9
    segment linear 0 1 0 0 9 9 0 1
    segment bezier 1 0 1 1 1 2 2 2 9 45 3
  end
  node cellarray Cells
    cellsize 50
    first 1 2
    cellclass "Maze Cell"
    legend x none
    legend . fTileType=2
    legend o flags 110000000 fTileType=3
    row x.o
    row o.x
  end
end
sector Meadow
  packageneeded
  node room Hall
    fog 10 20 30 5 50 1
    portal Door
    portal Mirror
    needs Meadow
    node portal Door
      position 0 0 10
      area -2 -2 2 2
      bounds -2 -2 -1 2 2 1
      front Hall
      back Cellar
      close 30
      fade 20 200 100 50
    end
    node portal Mirror
      position 5 0 10
      front Hall
      back Cellar
      link Door
      endschain
    end
    node dynamic_light Lamp
      point 0.01
    end
    node camera Eye class DefaultVuntoTrackingCamera
      set fSource=Path fTarget=Start
    end
  end
  node room Cellar
    ambient 1 2 3
    portal Door
    portal Mirror
    node dynamic_light Beam
      spot 0.02 1
    end
    node light_matrix Glow
      box 0 0 0 1 1 1
    end
  end
  node condition Arrive
    group 0
    repeat once
    delete
    action faDebugEcho fText="in"
  end
end
)";
    WorldFile("world", source);
    // The demo disc's own worlds.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(GULPO_DATA_DIR "/worlds")) {
        if (entry.path().extension() != ".world")
            continue;
        Bytes text;
        std::string error;
        if (!readWholeFile(entry.path().string(), &text, &error, TOOL_TEXT_LIMIT))
            Refused(error);
        WorldFile(entry.path().stem().string(), std::string(text.begin(), text.end()));
    }
    // Dot splines whose segments no walk can cross: refused as the node is read.
    SeedTestFile("worldFile", "dotspline-1e12.txt", "world/dotspline-1e12.txt");
    SeedTestFile("worldFile", "dotspline-timeout.bin", "world/dotspline-timeout.bin");
}

}   // namespace

// A chain of spheres with a torso, a compound pair, a triangle list and the
// three controllers a system takes; and the demo disc's rag doll.
void SimulationData()
{
    SimdFile file;
    file.kind = 1;
    file.shapes = {simdSphere(1, 0.3f), simdCapsule(2, 0.2f, 0.5f), simdBox(1, 0.2f, 0.2f, 0.2f),
                   simdSphere(1, 0.1f)};
    file.shapes[2].flags = 1;
    file.shapes[2].next = 3;
    file.shapes[1].flags = 2;
    SimdShape list;
    list.kind = 21;
    list.mass = 0;
    list.triangles.push_back({0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0, 1});
    file.shapes.push_back(list);
    file.hasTorso = true;
    file.torso.shape = 1;
    for (int i = 0; i < 4; ++i) {
        SimdBody body;
        body.shape = i == 3 ? 2 : 0;
        body.position = {float(i), 1, 0, 1};
        body.parent = i - 1;
        file.bodies.push_back(body);
        if (i == 0)
            continue;
        SimdJoint joint;
        joint.kind = i == 2 ? 6 : 0;
        joint.body1 = i - 1;
        joint.body2 = i;
        joint.anchor1 = joint.anchor2 = {float(i) - 0.5f, 1, 0, 1};
        joint.params = {0, 0, 1, 1, -1, 1};
        file.joints.push_back(joint);
    }
    for (int kind = 4; kind <= 6; ++kind) {
        SimdController controller;
        controller.kind = kind;
        controller.body = 1;
        controller.words[1] = controller.words[23] = controller.words[30] = 2;
        controller.words[8] = controller.words[16] = controller.words[24] = 2;
        controller.words[9] = controller.words[17] = controller.words[25] = 3;
        file.controllers.push_back(controller);
    }
    Seed("simulationData", "chain.sim", simdBuild(file));
    Bytes text;
    std::string error;
    SimdFile ragdoll;
    if (readWholeFile(GULPO_DATA_DIR "/packages/s_generic/SIMD/ragdoll.txt", &text, &error, TOOL_TEXT_LIMIT) &&
        simdParseSource(std::string(text.begin(), text.end()), &ragdoll, &error))
        Seed("simulationData", "ragdoll.sim", simdBuild(ragdoll));
}

// Actors as the actor builder writes them: the demo hero at both levels of
// detail and his clips as an animation set, a box in each kind of mesh
// (textured with the hero's shoe, which the harness's package holds) and the
// demo world's slab from its glTF file.
void Actors()
{
    for (int level : {0, 1}) {
        ActrSource hero;
        std::vector<HeroTexture> textures;
        heroMake(&hero, &textures, level);
        Seed("actor", level ? "hero_lod1.act" : "hero.act", Made(hero, actrBuild));
        if (level == 0)
            Seed("actor", "hero_anims.act", Made(actrAnimationSet(hero), actrBuild));
    }
    const std::pair<ActrMeshKind, const char*> kinds[] = {
        {ACTR_MESH_VERTEXBUFFER, "box.act"}, {ACTR_MESH_DISPLAYLIST, "box_list.act"}, {ACTR_MESH_ASYNC, "box_async.act"}};
    for (const auto& [kind, name] : kinds) {
        ActrSource box;
        box.nodes.resize(2);
        box.nodes[0].name = "root";
        ActrNode& mesh = box.nodes[1];
        mesh.name = "box";
        mesh.parent = 0;
        mesh.type = kind == ACTR_MESH_ASYNC ? BACTORNODE_ASYNCMESH : BACTORNODE_MESH;
        mesh.mesh.kind = kind;
        const float low[3] = {-20, -20, -20}, high[3] = {20, 20, 20};
        const uint8_t colour[4] = {128, 100, 60, 128};
        ActrBatch batch;
        batch.texture[0] = "hero_shoe.tex";
        heroBox(&mesh.mesh, low, high, colour, 2, &batch);
        mesh.mesh.passes[0].push_back(batch);
        if (kind != ACTR_MESH_VERTEXBUFFER)
            box.vertexType = BVERTTYPE_DISPLAYLIST_INDEXED;
        Seed("actor", name, Made(box, actrBuild));
    }
    ActrSource slab;
    std::string error;
    if (!actrFromGltf(GULPO_DATA_DIR "/worlds/levels/demo/slab.gltf", {}, &slab, &error))
        Refused(error);
    Seed("actor", "slab.act", Made(slab, actrBuild));
    // Screen coordinates far past the rasteriser's edge set-up, which once
    // overflowed it.
    SeedTestFile("actor", "huge-screen-coordinates.act", "actors/huge-screen-coordinates.actr");
}

// Samples of each format, looping and not, a tone long and one sample long.
void Samples()
{
    std::vector<int16_t> tone(300);
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = int16_t((int(i) * 731 % 2000 - 1000) * 8);
    const struct {
        const char* name;
        SampFormat format;
    } formats[] = {{"pcm8", SampFormat::PCM8}, {"pcm16", SampFormat::PCM16}, {"adpcm", SampFormat::ADPCM}};
    for (const auto& f : formats) {
        SampOptions options;
        options.format = f.format;
        Seed("sample", std::string(f.name) + ".samp", sampBuild(tone, 22050, options));
        Seed("sample", std::string(f.name) + "-one.samp", sampBuild({1234}, 32000, options));
        options.flags = 0x10;
        options.loopStart = 100;
        options.group = 3;
        Seed("sample", std::string(f.name) + "-loop.samp", sampBuild(tone, 11025, options));
    }
}

void SoundBanks()
{
    auto tone = [](const std::string&, float* length, uint32_t* frequency) {
        *length = 500;
        *frequency = 32000;
        return true;
    };
    const struct {
        const char* name;
        const char* source;
    } banks[] = {
        {"parts.sbk", "patch a parts exclusivity 2\npart tone.wav vary 9 9 9 direction 0 2 1 random 0x7E range 30\n"
                      "envelope volume rate 3 depth 0.4 wave saw oscillator points 0 0 0.5 255 1 9\n"
                      "envelope pitch points 0 -1 1 1\nenvelope pan rate 1 depth 1 wave square oscillator\n"},
        {"sequence.sbk", "patch a parts\npart tone.wav length 40\npatch s sequence\ntrack start 5 volume 200\n"
                         "step delay 1 30\nevent 0 silent 1 choices a a\nevent 9\nstep\ntrack\nstep\n"
                         "event 2 choices a\n"},
    };
    for (const auto& b : banks) {
        std::string error;
        const Bytes bank = bankBuild(b.source, tone, &error);
        if (bank.empty())
            Refused(error);
        Seed("soundBank", b.name, bank);
    }
}

// Arrays of audio streams, each followed by its play flags: a mono one-shot,
// two layered stereo tracks that loop, with cues and markers, and both
// together played held; then a record that once could not be stopped.
void AudioStreams()
{
    const auto source = [](const char* name, size_t tracks, size_t voices, size_t count, bool loop) {
        StreamSource s;
        s.name = name;
        s.loop = loop;
        std::vector<int16_t> tone(count);
        for (size_t i = 0; i < count; i++)
            tone[i] = int16_t((int(i) * 731 % 2000 - 1000) * 8);
        s.tracks.assign(tracks, std::vector<std::vector<int16_t>>(voices, tone));
        return s;
    };
    StreamSource layered = source("layered", 2, 2, 3000, true);
    layered.cues = {10, 2000};
    layered.markers = {{5.0f, "bar"}, {60.0f, "end"}};
    const struct {
        const char* name;
        std::vector<StreamSource> sources;
        uint8_t flags;
    } arrays[] = {
        {"mono.astr", {source("mono", 1, 1, 5000, false)}, 0},
        {"layered.astr", {layered}, 1},
        {"both-held.astr", {source("mono", 1, 1, 5000, false), layered}, 0x20},
    };
    for (const auto& a : arrays) {
        Bytes array;
        std::string error;
        if (!streamBuildArray(a.sources, &array, nullptr, &error))
            Refused(error);
        array.push_back(a.flags);
        Seed("audioStream", a.name, array);
    }
    SeedTestFile("audioStream", "flag-stopping.astr", "sound/stream-flag-stopping.bin");
}

// Lip sync, each after the harness's byte saying which it is: the demo
// disc's array of procedural tracks (1), and a track of each data form and a
// procedural one (0).
void LipSync()
{
    Bytes text;
    std::string error;
    std::vector<LipsTrack> tracks;
    if (!readWholeFile(GULPO_DATA_DIR "/packages/s_speech/LIPS/__lipsyncarray__.txt", &text, &error,
                       TOOL_TEXT_LIMIT) ||
        !lipsParseArray(std::string(text.begin(), text.end()), &tracks, &error))
        Refused(error);
    Bytes array = {1};
    for (uint8_t byte : lipsBuildArray(tracks))
        array.push_back(byte);
    Seed("lipSync", "demo-array.lip", array);
    const struct {
        const char* name;
        const char* source;
    } sources[] = {{"level.lip", "0\n40\n200\n255\n90\n0\n"},
                   {"visemes.lip", "10 1\n120 4\n250 7\n0 0\n"},
                   {"weights.lip", "10 1 0 1 2 3 4 5 6 7\n200 5 255 0 255 0 9 9 9 9\n"},
                   {"procedural.lip", "procedural 90 180\n"}};
    for (const auto& source : sources) {
        LipsTrack track;
        track.name = "fuzz.lip";
        if (!lipsParseTrack(source.source, &track, &error))
            Refused(error);
        Bytes file = {0};
        for (uint8_t byte : lipsBuild(track))
            file.push_back(byte);
        Seed("lipSync", source.name, file);
    }
}

// The cloth harness's records: the demo disc's banners (cloth.world's cloth
// nodes) made as its cloth node makes them, and the first banner again with
// each of the library's other ways to make a cloth.
void Cloths()
{
    struct Record {
        float width = 0, height = 0, radius = 0, mass = 1;
        int32_t rows = 0, columns = 0;
        uint32_t flags = 0;
        float position[3] = {0, 0, 0};
        float orientation[4] = {0, 0, 0, 1};
        uint8_t colour[4] = {128, 128, 128, 128};
    };
    const auto seed = [](const std::string& name, const Record& record) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
        Seed("cloth", name, Bytes(bytes, bytes + sizeof record));
    };
    Bytes text;
    std::string error;
    if (!readWholeFile(GULPO_DATA_DIR "/worlds/levels/demo/cloth.world", &text, &error, TOOL_TEXT_LIMIT))
        Refused(error);
    std::istringstream lines(std::string(text.begin(), text.end()));
    std::vector<std::pair<std::string, Record>> banners;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word, name;
        words >> word;
        if (word == "node" && line.find("class Cloth ") != std::string::npos) {
            words >> word >> name;
            banners.push_back({name, Record{}});
        } else if (banners.empty()) {
            continue;
        } else if (word == "position") {
            Record& r = banners.back().second;
            words >> r.position[0] >> r.position[1] >> r.position[2];
        } else if (word == "orientation") {
            Record& r = banners.back().second;
            words >> r.orientation[0] >> r.orientation[1] >> r.orientation[2] >> r.orientation[3];
        } else if (word == "set") {
            Record& r = banners.back().second;
            for (std::string field; words >> field;) {
                const size_t equals = field.find('=');
                const std::string key = field.substr(0, equals), value = field.substr(equals + 1);
                if (key == "fWidth")
                    r.width = std::stof(value);
                else if (key == "fHeight")
                    r.height = std::stof(value);
                else if (key == "fRows")
                    r.rows = std::stoi(value);
                else if (key == "fColumns")
                    r.columns = std::stoi(value);
                else if (key == "fCreationOption")
                    r.flags = value == "0" ? 0x24 : 0x20;   // one-sided unless the option is set
            }
            r.radius = (r.width + r.height) * 0.7f / float(r.rows + r.columns + 2);
        }
    }
    if (banners.empty())
        Refused("cloth.world has no cloth");
    for (const auto& [name, record] : banners)
        seed(name + ".cloth", record);
    const struct {
        const char* name;
        uint32_t flags;
    } ways[] = {{"shear", 0x1}, {"shearboth", 0x2}, {"air", 0x18}, {"trianglelist", 0x40},
                {"fastsprings", 0x80}, {"translucent", 0x100}, {"bezier", 0x200}, {"bspline", 0x400}};
    for (const auto& way : ways) {
        Record record = banners.empty() ? Record{} : banners[0].second;
        record.flags |= way.flags;
        record.colour[3] = 90;
        seed(std::string(way.name) + ".cloth", record);
    }
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzzSeeds <folder>\n");
        return 2;
    }
    gFolder = argv[1];
    Textures();
    StringTables();
    Fonts();
    LightMatrices();
    Sets();
    WorldScripts();
    WorldNodes();
    NavMeshes();
    WorldFiles();
    CollisionMeshes();
    SimulationData();
    Packages();
    PadScripts();
    Settings();
    ManagerRecords();
    // The checkpoint of the checkpoint tests' world, as the tests store it.
    SeedTestFile("checkpoint", "testworld.zrk5", "checkpoint/testworld.zrk5");
    Actors();
    Samples();
    SoundBanks();
    AudioStreams();
    Movies();
    LipSync();
    Cloths();
    CardFolders();
    return gFailed ? 1 : 0;
}
