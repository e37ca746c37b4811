// actbuild <model.gltf or model.glb> <segments.txt> <out>: builds an actor
// resource from a glTF file's nodes and first animation and a segment list
// (the format is in actor.h).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "actor/actor.h"
#include "common/bigEndianWriter.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: actbuild <model.gltf or model.glb> <segments.txt> <out>\n");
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
    std::vector<uint8_t> file;
    std::string error;
    if (!actrParseSegmentList(text.str(), &list, &error)) {
        std::fprintf(stderr, "actbuild: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    if (!actrFromGltf(argv[1], list, &source, &error) || !actrBuild(source, &file, &error)) {
        std::fprintf(stderr, "actbuild: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!writeWholeFile(argv[3], file)) {
        std::fprintf(stderr, "actbuild: cannot write '%s'\n", argv[3]);
        return 1;
    }
    return 0;
}
