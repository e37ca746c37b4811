// Bounded reads of whole host files.
#include "Platform/plFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Reads a file in 64 KB pieces into bytes, which ends up empty on failure, with the reason in
// error.
bool plReadWholeFile(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes, std::string& error)
{
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = std::string("cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    uint8_t buffer[1 << 16];
    size_t got;
    bool tooLong = false;
    while (!tooLong && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Tested before appending, so bytes never outgrows the limit; a file of exactly limit
        // bytes passes.
        tooLong = bytes.size() + got > limit;
        if (!tooLong)
            bytes.insert(bytes.end(), buffer, buffer + got);
    }
    // errno is saved here because fclose may change it.
    const int readError = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (readError)
        error = std::string("cannot be read (") + std::strerror(readError) + ")";
    else if (tooLong)
        error = "longer than " + std::to_string(limit) + " bytes";
    else
        return true;
    bytes.clear();
    return false;
}
