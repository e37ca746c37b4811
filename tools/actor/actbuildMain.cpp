// actbuild [--set] [--like model.gltf] [--flags N] <model.gltf or model.glb>
// <segments.txt> <out> [texture folder]: builds an actor resource from a glTF
// file's nodes, meshes and first animation and a segment list (the format is
// in actor.h), and a texture resource (RGB5A3) for each base-colour texture
// of its materials, named as the actor's batches name it, in the texture
// folder (the out file's folder by default).
//   --set          an animation set to be packaged apart from its model: the
//                  nodes' keys and the segments, no meshes and no textures
//   --like MODEL   the actor must have the node layout of that glTF model
//                  (a level of detail, or the set of that model)
//   --flags N      actor flag bits to set (0x2000 the alpha pass of a faded
//                  actor, 0x4000 lightmapped, 0x10000 vertex-alpha blending)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "actor/actor.h"
#include "common/bigEndianWriter.h"

namespace {

const char* const kUsage =
    "usage: actbuild [--set] [--like model.gltf] [--flags N] <model.gltf or model.glb> <segments.txt> <out> "
    "[texture folder]\n";

struct ActbuildOptions {
    bool set = false;
    const char* like = nullptr;
    uint32_t flags = 0;
};

// Takes the options off the front of the arguments; false for a bad one.
bool actbuildOptions(int* argc, char*** argv, ActbuildOptions* options)
{
    while (*argc > 1 && std::strncmp((*argv)[1], "--", 2) == 0) {
        const char* option = (*argv)[1];
        const bool valued = !std::strcmp(option, "--like") || !std::strcmp(option, "--flags");
        if (valued && *argc < 3)
            return false;
        if (!std::strcmp(option, "--set")) {
            options->set = true;
        } else if (!std::strcmp(option, "--like")) {
            options->like = (*argv)[2];
        } else if (!std::strcmp(option, "--flags")) {
            char* end = nullptr;
            const unsigned long flags = std::strtoul((*argv)[2], &end, 0);
            if (*end || flags > 0xFFFFFFFFul)
                return false;
            options->flags = uint32_t(flags);
        } else {
            return false;
        }
        *argc -= valued ? 2 : 1;
        *argv += valued ? 2 : 1;
    }
    return true;
}

}   // namespace

int main(int argc, char** argv)
{
    ActbuildOptions options;
    if (!actbuildOptions(&argc, &argv, &options) || (argc != 4 && argc != 5)) {
        std::fprintf(stderr, "%s", kUsage);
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
    if (!actrFromGltf(argv[1], list, &source, &error, &textures)) {
        std::fprintf(stderr, "actbuild: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (options.like) {
        ActrSource model;
        if (!actrFromGltf(options.like, ActrSegmentList{}, &model, &error) ||
            !actrSameLayout(model, source, &error)) {
            std::fprintf(stderr, "actbuild: %s: not of the layout of %s: %s\n", argv[1], options.like, error.c_str());
            return 1;
        }
    }
    if (options.set) {
        source = actrAnimationSet(source);
        textures.clear();
    }
    source.flags |= options.flags;
    if (!actrBuild(source, &file, &error)) {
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
