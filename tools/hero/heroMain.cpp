// herobuild [--animations] <folder>: writes the demo hero (ACTR/hero.act, its
// second level of detail ACTR/hero_lod1.act and its textures in TEXR) into a
// package's contents folder; with --animations, its clips as an animation set
// (ACTR/hero_anims.act) for a package of their own.
#include <cstdio>
#include <cstring>

#include "hero/hero.h"

int main(int argc, char** argv)
{
    const bool animations = argc == 3 && !std::strcmp(argv[1], "--animations");
    if (argc != 2 && !animations) {
        std::fprintf(stderr, "usage: herobuild [--animations] <folder>\n");
        return 2;
    }
    std::string error;
    const char* folder = argv[argc - 1];
    if (!(animations ? heroWriteAnimations(folder, &error) : heroWrite(folder, &error))) {
        std::fprintf(stderr, "herobuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
