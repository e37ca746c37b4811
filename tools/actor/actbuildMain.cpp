// actbuild <model.gltf or model.glb> <segments.txt> <out> [texture folder]:
// builds an actor resource from a glTF file's nodes, meshes and first
// animation and a segment list (the format is in actor.h), and a texture
// resource (RGB5A3) for each base-colour texture of its materials, named as
// the actor's batches name it, in the texture folder (the out file's folder
// by default).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "actor/actor.h"
#include "common/bigEndianWriter.h"

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: actbuild <model.gltf or model.glb> <segments.txt> <out> [texture folder]\n");
        return 2;
    }
    std::ifstream in(argv[2]);
    if (!in) {
        std::fprintf(stderr, "actbuild: cannot read '%s'\n", argv[2]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    ActrSegmentList list;
    ActrSource source;
    std::vector<ActrTexture> textures;
    std::vector<uint8_t> file;
    std::string error;
    if (!actrParseSegmentList(text.str(), &list, &error)) {
        std::fprintf(stderr, "actbuild: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    if (!actrFromGltf(argv[1], list, &source, &error, &textures) || !actrBuild(source, &file, &error)) {
        std::fprintf(stderr, "actbuild: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!writeWholeFile(argv[3], file)) {
        std::fprintf(stderr, "actbuild: cannot write '%s'\n", argv[3]);
        return 1;
    }
    const std::filesystem::path folder =
        argc == 5 ? std::filesystem::path(argv[4]) : std::filesystem::path(argv[3]).parent_path();
    for (const ActrTexture& texture : textures) {
        TexSource made;
        texFormatFromName("RGB5A3", &made.format);
        made.frames = {texture.picture};
        std::vector<uint8_t> bytes;
        const std::string out = (folder / texture.entry).string();
        if (!texBuild(made, &bytes, &error) || !writeWholeFile(out, bytes)) {
            std::fprintf(stderr, "actbuild: texture '%s': %s\n", out.c_str(), error.empty() ? "cannot write" : error.c_str());
            return 1;
        }
    }
    return 0;
}
