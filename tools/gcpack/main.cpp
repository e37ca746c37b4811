// gcpack <manifest | folder> <output.gcp>: builds a package file.
// gcpack --master <folder> <output.gcp>: builds the master package of every
// package below the folder. The formats are described in gcpack.h.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/bigEndianWriter.h"
#include "gcpack/gcpack.h"

int main(int argc, char** argv)
{
    const bool master = argc == 4 && std::strcmp(argv[1], "--master") == 0;
    if (argc != 3 && !master) {
        std::fprintf(stderr, "usage: gcpack <manifest | folder> <output.gcp>\n"
                             "       gcpack --master <folder> <output.gcp>\n");
        return 2;
    }
    const char* source = argv[argc - 2];
    const char* output = argv[argc - 1];
    GcpPackage package;
    std::string error;
    std::error_code unknown;
    bool read = master                                          ? gcpReadMasterFolder(source, &package, &error)
                : std::filesystem::is_directory(source, unknown) ? gcpReadFolder(source, &package, &error)
                                                                 : gcpReadManifest(source, &package, &error);
    if (read && package.packageId == 0) {
        package.packageId = gcpDefaultPackageId(output);
    }
    std::vector<uint8_t> file;
    if (!read || !gcpBuild(package, &file, &error)) {
        std::fprintf(stderr, "gcpack: %s\n", error.c_str());
        return 1;
    }
    if (!writeWholeFile(output, file)) {
        std::fprintf(stderr, "gcpack: cannot write '%s'\n", output);
        return 1;
    }
    return 0;
}
