// gcpack <manifest | folder> <output.gcp>: builds a package file. The
// manifest format is described in gcpack.h.
#include <cstdio>
#include <filesystem>

#include "common/bigEndianWriter.h"
#include "gcpack/gcpack.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gcpack <manifest | folder> <output.gcp>\n");
        return 2;
    }
    GcpPackage package;
    std::string error;
    std::error_code unknown;
    bool read = std::filesystem::is_directory(argv[1], unknown) ? gcpReadFolder(argv[1], &package, &error)
                                                                : gcpReadManifest(argv[1], &package, &error);
    if (read && package.packageId == 0) {
        package.packageId = gcpDefaultPackageId(argv[2]);
    }
    std::vector<uint8_t> file;
    if (!read || !gcpBuild(package, &file, &error)) {
        std::fprintf(stderr, "gcpack: %s\n", error.c_str());
        return 1;
    }
    if (!writeWholeFile(argv[2], file)) {
        std::fprintf(stderr, "gcpack: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
