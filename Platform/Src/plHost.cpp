// The development host's file server: files written in one host folder.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "Platform/plHost.h"
#include "plInternal.h"

namespace {

// Creates and writes files in one host folder, handing out small integer handles in place of
// descriptors. A handle is an index into fds, so plHostCreateFile fills a slot, plHostWriteFile
// looks it up and closing sets it back to -1. Creating fails until plHostSetFolder has named a
// folder.
struct HostFiles {
    std::mutex lock;
    std::string folder;
    std::vector<int> fds;   // by handle; -1 when free
};

HostFiles& TheHost()
{
    return plLasting<HostFiles>();
}

// A single file name: no separators, not "." or "..".
bool IsPlainName(const char* name)
{
    return name != nullptr && name[0] != '\0' && std::strpbrk(name, "/\\") == nullptr &&
           std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

int FdOf(HostFiles& host, int handle)
{
    // An out-of-range handle gives -1, just like a closed one, so callers need one test.
    return handle >= 0 && handle < static_cast<int>(host.fds.size()) ? host.fds[handle] : -1;
}

}   // namespace

void plHostSetFolder(const std::string& hostFolder)
{
    HostFiles& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    host.folder = hostFolder;
}

const std::string& plHostFolder()
{
    return TheHost().folder;
}

int plHostCreateFile(const char* name)
{
    HostFiles& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    if (host.folder.empty() || !IsPlainName(name)) {
        return -1;
    }
    std::string path = host.folder + "/" + name;
    // O_NOFOLLOW makes the open fail if the name is a symbolic link, which could lead out of the
    // folder.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return -1;
    }
    for (size_t i = 0; i < host.fds.size(); i++) {
        // The lowest free slot is reused: after handles 0, 1 and 2, closing 1 makes the next file
        // 1 again.
        if (host.fds[i] < 0) {
            host.fds[i] = fd;
            return static_cast<int>(i);
        }
    }
    host.fds.push_back(fd);
    return static_cast<int>(host.fds.size() - 1);
}

int plHostWriteFile(int handle, const void* data, int length)
{
    HostFiles& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    int fd = FdOf(host, handle);
    if (fd < 0 || length < 0 || (data == nullptr && length > 0)) {
        return -1;
    }
    int done = 0;
    while (done < length) {
        ssize_t wrote = ::write(fd, static_cast<const char*>(data) + done, length - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        // Bytes written by earlier passes stay in the file even though the call reports -1.
        if (wrote <= 0) {
            return -1;
        }
        done += static_cast<int>(wrote);
    }
    return done;
}

void plHostCloseFile(int handle)
{
    HostFiles& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    int fd = FdOf(host, handle);
    if (fd >= 0) {
        ::close(fd);
        // The slot is emptied, not erased, since erasing would shift the handles after it.
        host.fds[handle] = -1;
    }
}

void plHostCloseAll()
{
    HostFiles& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    for (int& fd : host.fds) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}
