// The disc's file system: a host folder. Names are looked up one component at
// a time without regard to case; nothing outside the folder is reached.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "Platform/plDisc.h"
#include "plInternal.h"

namespace fs = std::filesystem;

namespace {

// Maps disc paths to host files, then opens, reads and closes them. DVDOpen passes its path
// through plDiscResolve and hangs a plDiscFile record on the caller's DVDFileInfo. plDiscFileRead
// serves reads from that record, and plDiscFileRelease frees it once it is closed with nothing
// pending. The root has to be set first: while it is empty, no path resolves.
struct DiscFiles {
    std::string root;
    uint32_t identity = 0;
    std::map<std::string, uint32_t> positions;   // a file's place on the disc, by host path
};

DiscFiles& TheFiles()
{
    return plLasting<DiscFiles>();
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because this std::equal would run past the end of a shorter b.
    // The casts matter too: tolower is undefined for a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The entry of dir named name: the exact name, else the first (by byte order)
// that differs only in case; "" when none.
std::string FindEntry(const fs::path& dir, const std::string& name)
{
    std::error_code error;
    std::string found;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        std::string entry = it->path().filename().string();
        if (entry == name) {
            return entry;
        }
        // Directory order varies between hosts, so the smallest match is kept, not the first met:
        // for "readme", "README" wins over "Readme".
        if (SameIgnoringCase(entry, name) && (found.empty() || entry < found)) {
            found = entry;
        }
    }
    return found;
}

bool Inside(const fs::path& path, const fs::path& root)
{
    // Whole components are compared, so /disc2 is not inside /disc, as a plain string prefix would
    // have it.
    return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
}

}   // namespace

void plDiscSetRoot(const std::string& hostFolder)
{
    DiscFiles& files = TheFiles();
    plLock lock(plLayerMutex());
    files.root = hostFolder;
    files.positions.clear();
    // Another folder is another disc.
    uint32_t hash = 2166136261u;
    // An FNV-1a hash of the path's text: the same path gives the same identity in each run,
    // whatever the folder holds.
    for (char c : hostFolder) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    files.identity = hash;
}

const std::string& plDiscRoot()
{
    return TheFiles().root;
}

uint32_t plDiscIdentity()
{
    return TheFiles().identity;
}

void plDiscSetIdentity(uint32_t identity)
{
    TheFiles().identity = identity;
}

std::string plDiscResolve(const char* discPath)
{
    const std::string& root = TheFiles().root;
    if (discPath == nullptr || root.empty()) {
        return std::string();
    }
    std::string path(discPath);
    // Drops a drive prefix: "D:\Data\a.bin" is looked up as Data, then a.bin.
    if (path.size() >= 2 && path[1] == ':') {
        path.erase(0, 2);
    }
    std::replace(path.begin(), path.end(), '\\', '/');

    fs::path host(root);
    bool named = false;
    size_t start = 0;
    while (start <= path.size()) {
        // With no slash left, find gives npos and min turns it into the size, so start ends one
        // past the size and the loop stops. "a/b" gives "a" (start 0), "b" (start 2), then start
        // 4.
        size_t end = std::min(path.find('/', start), path.size());
        std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") {
            continue;
        }
        // Refused even where the path would stay inside the root.
        if (component == "..") {
            return std::string();
        }
        std::string entry = FindEntry(host, component);
        if (entry.empty()) {
            return std::string();
        }
        host /= entry;
        named = true;
    }

    std::error_code error;
    if (!named || !fs::is_regular_file(host, error)) {
        return std::string();
    }
    // Links may point anywhere: where the file really is must be inside.
    std::error_code rootError;
    fs::path real = fs::canonical(host, error);
    fs::path realRoot = fs::canonical(root, rootError);
    if (error || rootError || !Inside(real, realRoot)) {
        return std::string();
    }
    return host.string();
}

bool DVDOpen(const char* path, DVDFileInfo* file)
{
    std::string host = file != nullptr ? plDiscResolve(path) : std::string();
    if (host.empty()) {
        return false;
    }
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    // Read offsets and lengths are int32_t, so a larger file could not be addressed.
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size > INT32_MAX) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    auto* impl = new plDiscFile;
    impl->fd = fd;
    impl->length = static_cast<uint32_t>(info.st_size);

    DiscFiles& files = TheFiles();
    plLock lock(plLayerMutex());
    // emplace keeps an existing entry, so a file opened again gets the same startAddr. New ones
    // count up from 1 in order of first opening.
    auto placed = files.positions.emplace(host, static_cast<uint32_t>(files.positions.size() + 1)).first;
    file->startAddr = placed->second;
    file->length = impl->length;
    file->callback = nullptr;
    file->impl = impl;
    return true;
}

bool DVDClose(DVDFileInfo* file)
{
    if (file == nullptr || file->impl == nullptr) {
        return false;
    }
    plLock lock(plLayerMutex());
    // Marked before the release, which frees only closed files. If requests are pending, the last
    // to complete frees the record instead.
    file->impl->closed = true;
    plDiscFileRelease(file->impl);
    file->impl = nullptr;
    return true;
}

void plDiscFileRelease(plDiscFile* file)
{
    if (file->closed && file->pending == 0) {
        ::close(file->fd);
        delete file;
    }
}

int32_t plDiscFileRead(plDiscFile* file, void* addr, int32_t length, int32_t offset)
{
    // An offset equal to the length passes and reads 0 bytes.
    if (offset < 0 || length < 0 || static_cast<uint32_t>(offset) > file->length) {
        return -1;
    }
    // Cut at the end of the file: length 64 at offset 80 of a 100-byte file wants 20.
    int32_t wanted = std::min<int32_t>(length, static_cast<int32_t>(file->length - offset));
    int32_t done = 0;
    while (done < wanted) {
        ssize_t got = ::pread(file->fd, static_cast<char*>(addr) + done, wanted - done, offset + done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A 0 here means the file has shrunk since it was opened, as wanted stays within the
        // recorded length.
        if (got <= 0) {
            return -1;
        }
        done += static_cast<int32_t>(got);
    }
    // The disc's DMA wrote the memory: textures read from it are compared again.
    plGXMemoryWritten(addr, uint32_t(done));
    return done;
}
