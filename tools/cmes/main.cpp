// cmesbuild <grid|tree|hierarchy> <input.gltf|.glb> <output> [cell size]:
// builds a collision-mesh resource ("CMES") from a glTF 2.0 file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmes/cmes.h"
#include "common/bigEndianWriter.h"

// Turns the arguments into a mode and cell size, reads the glTF scene into a source, builds the
// resource in memory and writes it out. Exits with 2 for wrong usage and 1 for a failed step.
int main(int argc, char** argv)
{
    const std::string kind = argc > 1 ? argv[1] : "";
    if ((argc != 4 && argc != 5) || (kind != "grid" && kind != "tree" && kind != "hierarchy")) {
        std::fprintf(stderr, "usage: cmesbuild <grid|tree|hierarchy> <input.gltf|.glb> <output> [cell size]\n");
        return 2;
    }
    const CmesGltfMode mode = kind == "grid"   ? CmesGltfMode::Grid
                              : kind == "tree" ? CmesGltfMode::Tree
                                               : CmesGltfMode::Hierarchy;
    // A missing cell size and text that isn't a number both arrive as 0.
    const float cellSize = argc == 5 ? std::strtof(argv[4], nullptr) : 0.0f;
    CmesSource source;
    std::vector<uint8_t> file;
    std::string error;
    // The build runs only if the reading succeeded, so the message comes from the step that
    // failed.
    if (!cmesFromGltf(argv[2], mode, cellSize, &source, &error) || !cmesBuild(source, &file, &error)) {
        std::fprintf(stderr, "cmesbuild: %s\n", error.c_str());
        return 1;
    }
    // Reached only with a complete resource, so a failed build leaves an existing output file
    // alone.
    if (!writeWholeFile(argv[3], file)) {
        std::fprintf(stderr, "cmesbuild: cannot write '%s'\n", argv[3]);
        return 1;
    }
    return 0;
}
