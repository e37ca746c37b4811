// herobuild <folder>: writes the demo hero (ACTR/hero.act and its textures in
// TEXR) into a package's contents folder.
#include <cstdio>

#include "hero/hero.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: herobuild <folder>\n");
        return 2;
    }
    std::string error;
    if (!heroWrite(argv[1], &error)) {
        std::fprintf(stderr, "herobuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
