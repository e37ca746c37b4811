// wsworld [--text] [--files DIR]... <source> <world> <folder>: builds a world
// from its source (worldscriptSource.h) into packages below the folder:
// "<world>_fetm.gcp" holding the script "<name>.fetm" (binary, or text with
// --text), and per sector that lists files "<world>_<sector>.gcp" holding
// them. A listed file is taken from beside the source, else from the first
// DIR that holds it (where a build keeps the files its tools made); one in a
// folder named by a type code ("FONT/sans.fnt") is tagged with it. The
// world is its path on the disc with '/' between the folders
// ("levels/demo/first"), its last name the script's.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "actor/actor.h"
#include "bActor/bActorTypes.h"
#include "cmes/cmes.h"
#include "common/bigEndianWriter.h"
#include "gcpack/gcpack.h"
#include "hero/hero.h"
#include "texture/texture.h"
#include "worldscript/worldscriptSource.h"

namespace fs = std::filesystem;

namespace {

bool writePackage(const fs::path& file, GcpPackage package, std::string* error)
{
    std::vector<uint8_t> bytes;
    package.packageId = gcpDefaultPackageId(file.string());
    if (!gcpBuild(package, &bytes, error))
        return false;
    std::error_code ignored;
    fs::create_directories(file.parent_path(), ignored);
    if (!writeWholeFile(file.string(), bytes)) {
        *error = "cannot write '" + file.string() + "'";
        return false;
    }
    return true;
}

// The light matrix of the picture, as ltmxbuild makes it, named by its node.
bool buildLightMatrix(const WsLightMatrixSource& matrix, const fs::path& folder, GcpEntry* entry, std::string* error)
{
    LtmxSource source;
    source.type = matrix.kind == "octree" ? LTMX_OCTREE : matrix.kind == "grid16" ? LTMX_GRID | LTMX_16BIT : LTMX_GRID;
    source.sizeX = matrix.size[0], source.sizeY = matrix.size[1], source.sizeZ = matrix.size[2];
    const long long height = (long long)source.sizeY * source.sizeZ;
    if (source.sizeX < 1 || source.sizeY < 1 || source.sizeZ < 1 || height > 4096) {
        *error = "light matrix '" + matrix.name + "': the sizes must be positive and y times z at most 4096";
        return false;
    }
    TexImage picture;
    if (!texReadPNG((folder / matrix.picture).string(), &picture, error, source.sizeX, int(height)))
        return false;
    if (picture.width != source.sizeX || picture.height != height) {
        *error = "light matrix '" + matrix.name + "': the picture must be " + std::to_string(source.sizeX) + " by " +
                 std::to_string(height) + " pixels";
        return false;
    }
    for (size_t p = 0; p + 3 < picture.rgba.size(); p += 4)
        source.colours.push_back(uint32_t(picture.rgba[p]) << 16 | uint32_t(picture.rgba[p + 1]) << 8 |
                                 picture.rgba[p + 2]);
    uint32_t tag = 0;
    gcpParseTag("LTMX", &tag);
    *entry = {gcpLowerCase(matrix.name), {tag}, {}};
    return ltmxBuild(source, &entry->data, error);
}

// The actor flag that draws a faded actor whole in the alpha pass.
constexpr uint32_t kFadedAlphaPass = 0x2000;

// The plain actor of the shape, untextured.
bool buildShape(const WsShapeSource& shape, GcpEntry* entry, std::string* error)
{
    ActrSource source;
    uint32_t tag = 0;
    gcpParseTag("ACTR", &tag);
    *entry = {gcpLowerCase(shape.name), {tag}, {}};
    if (shape.head) {
        heroMakeHead(&source, !shape.closedHead);
        return actrBuild(source, &entry->data, error);
    }
    if (shape.face) {
        if (!heroMakeFacePart(&source, shape.name)) {
            *error = "shape '" + shape.name + "': no face part of that name";
            return false;
        }
        return actrBuild(source, &entry->data, error);
    }
    ActrNode root;
    root.name = "root";
    ActrNode body;
    body.name = "body";
    body.parent = 0;
    body.type = BACTORNODE_MESH;
    ActrBatch batch;
    // Half the box's edges, or the ball's radius each way.
    float reach[3];
    for (int k = 0; k < 3; k++)
        reach[k] = shape.ball ? shape.size[0] : shape.size[k] / 2;
    if (shape.ball) {
        const float centre[3] = {0, 0, 0};
        heroSphere(&body.mesh, centre, shape.size[0], shape.rings, 2 * shape.rings, shape.colour, &batch);
    } else {
        const float low[3] = {-reach[0], -reach[1], -reach[2]};
        heroBox(&body.mesh, low, reach, shape.colour, 1.0f, &batch);
    }
    body.mesh.passes[0].push_back(batch);
    source.nodes = {root, body};
    if (shape.faded)
        source.flags |= kFadedAlphaPass;
    for (int k = 0; k < 3; k++) {
        source.bounds[2 * k] = -reach[k];
        source.bounds[2 * k + 1] = reach[k];
    }
    return actrBuild(source, &entry->data, error);
}

// The actor of the glTF scene and its segment list, as actbuild makes it
// (its textures are the package's to hold), under the name the game asks for.
bool buildActor(const WsActorSource& actor, const fs::path& folder, GcpEntry* entry, std::string* error)
{
    std::vector<uint8_t> text;
    ActrSegmentList list;
    ActrSource source;
    if (!readWholeFile((folder / actor.segments).string(), &text, error) ||
        !actrParseSegmentList(std::string(text.begin(), text.end()), &list, error) ||
        !actrFromGltf((folder / actor.scene).string(), list, &source, error)) {
        *error = "actor '" + actor.name + "': " + *error;
        return false;
    }
    uint32_t tag = 0;
    gcpParseTag("ACTR", &tag);
    *entry = {gcpLowerCase(actor.name), {tag}, {}};
    if (actor.faded)
        source.flags |= kFadedAlphaPass;
    return actrBuild(source, &entry->data, error);
}

// The collision mesh of the scene, as cmesbuild makes it.
bool buildCollisionMesh(const WsCollisionMeshSource& mesh, const fs::path& folder, GcpEntry* entry,
                        std::string* error)
{
    CmesSource source;
    const CmesGltfMode mode = mesh.kind == "tree" ? CmesGltfMode::Tree : CmesGltfMode::Grid;
    if (!cmesFromGltf((folder / mesh.scene).string(), mode, 0.0f, &source, error))
        return false;
    uint32_t tag = 0;
    gcpParseTag("CMES", &tag);
    *entry = {gcpLowerCase(mesh.name), {tag}, {}};
    return cmesBuild(source, &entry->data, error);
}

bool buildTexture(const WsTextureSource& texture, const fs::path& folder, GcpEntry* entry, std::string* error)
{
    TexSource source;
    texFormatFromName("RGBA8", &source.format);
    source.frames.emplace_back();
    if (texture.picture == "drawn") {
        if (!texDrawPicture(texture.laterFrames, &source.frames.back(), error))
            return false;
    } else if (!texReadPNG((folder / texture.picture).string(), &source.frames.back(), error, 1024, 1024)) {
        return false;
    }
    for (const std::string& picture : texture.picture == "drawn" ? std::vector<std::string>{} : texture.laterFrames) {
        source.frames.emplace_back();
        if (!texReadPNG((folder / picture).string(), &source.frames.back(), error, 1024, 1024))
            return false;
    }
    if (texture.frameMilliseconds > 0) {
        source.durations.assign(source.frames.size(), texture.frameMilliseconds);
        source.cycleLength = texture.frameMilliseconds * int32_t(source.frames.size());
    }
    uint32_t tag = 0;
    gcpParseTag("TEXR", &tag);
    *entry = {gcpLowerCase(texture.name), {tag}, {}};
    return texBuild(source, &entry->data, error);
}

// Where a listed file is: beside the source, else in the first of the folders holding it.
fs::path findFile(const std::string& name, const fs::path& sourceFolder, const std::vector<fs::path>& folders)
{
    if (fs::exists(sourceFolder / name))
        return sourceFolder / name;
    for (const fs::path& folder : folders)
        if (fs::is_regular_file(folder / name))
            return folder / name;
    return sourceFolder / name;
}

bool build(const char* sourcePath, const std::string& world, const fs::path& folder, bool text,
           const std::vector<fs::path>& fileFolders, std::string* error)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(sourcePath, &bytes, error))
        return false;
    WsWorldSource source;
    if (!wsReadWorldSource(std::string(bytes.begin(), bytes.end()), wsGameSchema, &source, error))
        return false;
    source.world.label = world;
    WsTokens tokens;
    wsWorldScript(&tokens, source.world);
    GcpPackage script;
    script.entries.push_back({gcpLowerCase(fs::path(world).filename().string()) + ".fetm", {}, {}});
    if (!wsEncode(tokens, text ? WsForm::Text : WsForm::Binary, &script.entries[0].data, error) ||
        !writePackage(folder / gcpLowerCase(world + "_fetm.gcp"), script, error))
        return false;
    const fs::path sourceFolder = fs::path(sourcePath).parent_path();
    for (size_t i = 0; i < source.world.sectors.size(); i++) {
        if (source.sectorFiles[i].empty() && source.sectorLightMatrices[i].empty() &&
            source.sectorShapes[i].empty() && source.sectorCollisionMeshes[i].empty() &&
            source.sectorTextures[i].empty() && source.sectorActors[i].empty())
            continue;
        GcpPackage package;
        if (source.sectorPackageBlocks[i] != 0)
            package.blockSize = source.sectorPackageBlocks[i];
        for (const WsShapeSource& shape : source.sectorShapes[i]) {
            GcpEntry entry;
            if (!buildShape(shape, &entry, error))
                return false;
            package.entries.push_back(std::move(entry));
        }
        for (const WsCollisionMeshSource& mesh : source.sectorCollisionMeshes[i]) {
            GcpEntry entry;
            if (!buildCollisionMesh(mesh, sourceFolder, &entry, error))
                return false;
            package.entries.push_back(std::move(entry));
        }
        for (const WsActorSource& actor : source.sectorActors[i]) {
            GcpEntry entry;
            if (!buildActor(actor, sourceFolder, &entry, error))
                return false;
            package.entries.push_back(std::move(entry));
        }
        for (const WsTextureSource& texture : source.sectorTextures[i]) {
            GcpEntry entry;
            if (!buildTexture(texture, sourceFolder, &entry, error))
                return false;
            package.entries.push_back(std::move(entry));
        }
        for (const WsLightMatrixSource& matrix : source.sectorLightMatrices[i]) {
            GcpEntry entry;
            if (!buildLightMatrix(matrix, sourceFolder, &entry, error))
                return false;
            package.entries.push_back(std::move(entry));
        }
        for (const std::string& name : source.sectorFiles[i]) {
            GcpEntry entry{gcpLowerCase(fs::path(name).filename().string()), {}, {}};
            // A file in a folder named by a type code is tagged with it, as gcpack tags a package folder's.
            uint32_t tag = 0;
            const std::string folderName = fs::path(name).parent_path().filename().string();
            if (!folderName.empty() && gcpParseTag(folderName, &tag))
                entry.tags.push_back(tag);
            if (!readWholeFile(findFile(name, sourceFolder, fileFolders).string(), &entry.data, error))
                return false;
            package.entries.push_back(std::move(entry));
        }
        if (!writePackage(folder / gcpLowerCase(world + "_" + source.world.sectors[i].name + ".gcp"), package, error))
            return false;
    }
    return true;
}

}   // namespace

int main(int argc, char** argv)
{
    bool text = false;
    std::vector<fs::path> fileFolders;
    int at = 1;
    for (; at < argc && argv[at][0] == '-' && argv[at][1] == '-'; at++) {
        if (std::strcmp(argv[at], "--text") == 0)
            text = true;
        else if (std::strcmp(argv[at], "--files") == 0 && at + 1 < argc)
            fileFolders.push_back(argv[++at]);
        else
            break;
    }
    if (argc - at != 3) {
        std::fprintf(stderr, "usage: wsworld [--text] [--files DIR]... <source> <world> <folder>\n");
        return 2;
    }
    std::string error;
    if (!build(argv[at], argv[at + 1], argv[at + 2], text, fileFolders, &error)) {
        std::fprintf(stderr, "wsworld: %s: %s\n", argv[at], error.c_str());
        return 1;
    }
    return 0;
}
