// bankbuild SOURCE OUT [SAMPLEDIR]: builds a sound bank from its text source;
// a part's length and rate come from the SAMP file of its sample's name in
// SAMPLEDIR (default: the source's folder) unless the source gives them.
#include <cstdio>
#include <filesystem>

#include "bankbuild/bank.h"
#include "common/bigEndianWriter.h"

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: bankbuild SOURCE OUT [SAMPLEDIR]\n");
        return 2;
    }
    const std::filesystem::path folder =
        argc == 4 ? std::filesystem::path(argv[3]) : std::filesystem::path(argv[1]).parent_path();
    std::vector<uint8_t> text;
    std::string error;
    if (!readWholeFile(argv[1], &text, &error, TOOL_TEXT_LIMIT)) {
        std::fprintf(stderr, "bankbuild: %s\n", error.c_str());
        return 1;
    }
    // A SAMP header: the sample count, then the rate.
    auto samples = [&](const std::string& name, float* length, uint32_t* frequency) {
        std::vector<uint8_t> file;
        std::string ignored;
        if (!readWholeFile((folder / name).string(), &file, &ignored) || file.size() < 8)
            return false;
        const uint32_t count = uint32_t(file[0]) << 24 | uint32_t(file[1]) << 16 | uint32_t(file[2]) << 8 | file[3];
        *frequency = uint32_t(file[4]) << 24 | uint32_t(file[5]) << 16 | uint32_t(file[6]) << 8 | file[7];
        *length = *frequency ? float(double(count) * 1000.0 / *frequency) : 0.0f;
        return true;
    };
    const std::vector<uint8_t> bank = bankBuild(std::string(text.begin(), text.end()), samples, &error);
    if (bank.empty()) {
        std::fprintf(stderr, "bankbuild: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!writeWholeFile(argv[2], bank)) {
        std::fprintf(stderr, "bankbuild: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
