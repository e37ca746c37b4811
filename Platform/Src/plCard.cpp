// The memory cards: host folders with a format record, side records for the
// files' status and temporaries that replace a file only when it is closed.
#include "Platform/plCard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

#include "plInternal.h"

namespace {

constexpr char FORMAT_RECORD[] = ".card";
constexpr char FORMAT_TEXT[] = "memory card, encoding ";
constexpr char STAT_MAGIC[4] = {'C', 'S', 'T', 'A'};
// The terms follow the fields of StatRecord in order and come to 29 bytes. ParseStatRecord takes a
// record of exactly this size, so a changed field must be changed here, in the writer and in the
// parser together.
constexpr size_t STAT_RECORD_SIZE = 4 + 2 + 4 + 4 + 2 + 1 + 4 + 2 + 2 + 4;

// An entry's index in Slot::entries is its file number, the one callers pass in and the side
// record stores.
struct Entry {
    bool used = false;
    bool committed = false;   // a host file exists (a created file has none until closed)
    std::string name;
    plCardStat stat;
};

// A file that is open but not yet written keeps -1 here and is read from the card's own file.
// Closing it then has nothing to commit.
struct OpenFile {
    bool open = false;
    int tempFd = -1;   // the temporary copy, once written
};

// Work queued by Start and run by plCardOnRetrace. The work's return value is the result handed to
// the callback, which may be null.
struct Pending {
    std::function<int32_t()> work;
    plCardCallback done = nullptr;
};

struct Slot {
    std::string folder;
    bool inserted = false;
    bool mounted = false;
    bool busy = false;
    // A value of zero or below is handed out by Gate a single time, after which it goes back to 1.
    int32_t injected = 1;   // none when positive
    int32_t megabits = 16;
    int32_t sectorSize = 8192;
    int32_t format = PL_CARD_READY;   // the format record's verdict at mount
    plCardCallback detach = nullptr;
    Entry entries[PL_CARD_FILES];
    // Runs parallel to entries: the same index means the same file in both, so the two must be
    // cleared together.
    OpenFile files[PL_CARD_FILES];
    std::vector<Pending> pending;
};

struct Cards {
    Slot slots[PL_CARD_SLOTS];
};

Cards& TheCards()
{
    return plLasting<Cards>();
}

Slot* SlotOf(int slot)
{
    return slot >= 0 && slot < PL_CARD_SLOTS ? &TheCards().slots[slot] : nullptr;
}

std::string PathOf(const Slot& s, const std::string& name)
{
    return s.folder + "/" + name;
}
// The leading dot keeps side records and temporaries apart from the card's files, since CheckName
// refuses a name that begins with one.
std::string StatPathOf(const Slot& s, const std::string& name)
{
    return PathOf(s, "." + name + ".stat");
}
std::string TempPathOf(const Slot& s, const std::string& name)
{
    return PathOf(s, "." + name + ".tmp");
}

// Writes a whole host file through a temporary, flushed and renamed over it.
bool WriteWhole(const std::string& path, const void* data, size_t length)
{
    std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // A short write counts as a failure, and the flush comes before the rename so that the name
    // does not come to stand for bytes that have not reached the disk. Until the rename succeeds
    // the old file is untouched.
    bool ok = ::write(fd, data, length) == static_cast<ssize_t>(length) && ::fsync(fd) == 0;
    ::close(fd);
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok;
}

// Fails for a file longer than the limit instead of cutting it short. The buffer has one byte to
// spare to notice this: with a limit of 29, a longer file yields 30 bytes and is refused.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& out, size_t limit)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    out.assign(limit + 1, 0);
    ssize_t got = ::read(fd, out.data(), out.size());
    ::close(fd);
    if (got < 0 || static_cast<size_t>(got) > limit) {
        return false;
    }
    out.resize(static_cast<size_t>(got));
    return true;
}

// Flushes the folder itself, so that a rename or a delete in it lasts and not just the bytes of
// the files. A failure is not reported to the caller.
void SyncFolder(const Slot& s)
{
    int fd = ::open(s.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Appends the low bytes of the value, highest first: 0x1234 in 2 bytes becomes 0x12, 0x34.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; i--) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Moves the caller's pointer on, so successive calls must follow the record's field order. It
// checks no bounds; the caller has to know that the bytes are there.
uint32_t Get(const uint8_t*& at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; i++) {
        value = value << 8 | *at++;
    }
    return value;
}

// The side record: magic, directory number, then the status fields the
// console keeps (big-endian).
std::vector<uint8_t> StatRecord(int fileNo, const plCardStat& stat)
{
    std::vector<uint8_t> out(STAT_MAGIC, STAT_MAGIC + 4);
    Put(out, static_cast<uint32_t>(fileNo), 2);
    Put(out, stat.time, 4);
    out.insert(out.end(), stat.gameName, stat.gameName + 4);
    out.insert(out.end(), stat.company, stat.company + 2);
    Put(out, stat.bannerFormat, 1);
    Put(out, stat.iconAddr, 4);
    Put(out, stat.iconFormat, 2);
    Put(out, stat.iconSpeed, 2);
    Put(out, stat.commentAddr, 4);
    return out;
}

// False when the record does not parse; the status then keeps its defaults.
bool ParseStatRecord(const std::vector<uint8_t>& record, int* fileNo, plCardStat* stat)
{
    // The exact size is tested first, which keeps the comparison and the reads below inside the
    // record.
    if (record.size() != STAT_RECORD_SIZE || std::memcmp(record.data(), STAT_MAGIC, 4) != 0) {
        return false;
    }
    const uint8_t* at = record.data() + 4;
    *fileNo = static_cast<int>(Get(at, 2));
    stat->time = Get(at, 4);
    std::memcpy(stat->gameName, at, 4);
    std::memcpy(stat->company, at + 4, 2);
    at += 6;
    stat->bannerFormat = static_cast<uint8_t>(Get(at, 1));
    stat->iconAddr = Get(at, 4);
    stat->iconFormat = static_cast<uint16_t>(Get(at, 2));
    stat->iconSpeed = static_cast<uint16_t>(Get(at, 2));
    stat->commentAddr = Get(at, 4);
    return true;
}

uint32_t NowSeconds()
{
    return static_cast<uint32_t>(plCalendarTicks() / OS_TIMER_CLOCK);
}

// Where the data begins: after the banner and its palette, the icon frames and
// the shared palette of the C8 frames.
uint32_t DataOffsetOf(const plCardStat& stat)
{
    // Without an icon address (all ones) the offset is 0, whatever the formats say.
    if (stat.iconAddr == 0xFFFFFFFFu) {
        return 0;
    }
    uint32_t offset = stat.iconAddr;
    if (stat.bannerFormat == PL_CARD_BANNER_C8) {
        offset += 96 * 32 + 512;
    } else if (stat.bannerFormat == PL_CARD_BANNER_RGB5A3) {
        offset += 96 * 32 * 2;
    }
    bool sharedPalette = false;
    for (int frame = 0; frame < PL_CARD_ICON_FRAMES; frame++) {
        // Each frame has two bits, frame 0 in the lowest. With a C8 banner and one C8 icon the
        // data begins 3072 + 512 + 1024 + 512 = 5120 bytes after iconAddr; a second C8 frame adds
        // 1024 and no further palette.
        int format = (stat.iconFormat >> (2 * frame)) & 3;
        if (format == PL_CARD_ICON_C8) {
            offset += 32 * 32;
            sharedPalette = true;
        } else if (format == PL_CARD_ICON_RGB5A3) {
            offset += 32 * 32 * 2;
        }
    }
    return offset + (sharedPalette ? 512 : 0);
}

// The name rule of the card: at most 32 bytes, a single name of the card's own
// (no separator, nothing beginning with a dot, which the card's records use).
int32_t CheckName(const char* name)
{
    if (name == nullptr || name[0] == '\0' || name[0] == '.' || std::strpbrk(name, "/\\") != nullptr) {
        return PL_CARD_NOPERM;
    }
    return std::strlen(name) > PL_CARD_NAME_MAX ? PL_CARD_NAMETOOLONG : PL_CARD_READY;
}

int FindFile(const Slot& s, const char* name)
{
    for (int i = 0; i < PL_CARD_FILES; i++) {
        if (s.entries[i].used && s.entries[i].name == name) {
            return i;
        }
    }
    return -1;
}

// Rounds up to whole sectors: with sectors of 8192 bytes, 8192 bytes take one, 8193 take two and
// an empty file takes none.
int32_t SectorsOf(const Slot& s, uint32_t length)
{
    return static_cast<int32_t>((length + static_cast<uint32_t>(s.sectorSize) - 1) / static_cast<uint32_t>(s.sectorSize));
}

int32_t FreeSectors(const Slot& s)
{
    // A megabit is 131072 bytes, so 16 megabits in sectors of 8192 make 256 sectors, less those
    // the system keeps. The product is formed in 64 bits so that a large card does not overflow
    // it.
    int64_t total = static_cast<int64_t>(s.megabits) * 131072 / s.sectorSize - PL_CARD_SYSTEM_SECTORS;
    for (const Entry& e : s.entries) {
        if (e.used) {
            total -= SectorsOf(s, e.stat.length);
        }
    }
    // The host folder may hold more than the card's size allows, as ReadDirectory does not weigh
    // the files against it. Such a card counts as full, not as negative.
    return static_cast<int32_t>(total < 0 ? 0 : total);
}

// Drops an open file's temporary without making it the card's file.
void DropOpenFile(Slot& s, int fileNo)
{
    OpenFile& f = s.files[fileNo];
    if (f.tempFd >= 0) {
        ::close(f.tempFd);
        ::unlink(TempPathOf(s, s.entries[fileNo].name).c_str());
    }
    f = OpenFile();
    // An entry that was never committed has no host file behind it, so it goes with its temporary.
    // This must come after the unlink, which builds its path from the entry's name. A committed
    // file keeps its entry and its old bytes.
    if (!s.entries[fileNo].committed) {
        s.entries[fileNo] = Entry();
    }
}

// Open files are dropped before their entries are cleared, because their temporaries are found by
// name. The detach callback is forgotten here without being called; plCardRemove takes its own
// copy first.
void Unmount(Slot& s)
{
    for (int i = 0; i < PL_CARD_FILES; i++) {
        if (s.files[i].open) {
            DropOpenFile(s, i);
        }
        s.entries[i] = Entry();
    }
    s.mounted = false;
    s.detach = nullptr;
}

// The format record's verdict: ready, broken or another encoding. A card
// without one is fresh and gets one.
int32_t ReadFormat(const Slot& s)
{
    std::vector<uint8_t> record;
    std::string path = PathOf(s, FORMAT_RECORD);
    if (::access(path.c_str(), F_OK) != 0) {
        std::string text = std::string(FORMAT_TEXT) + std::to_string(OSGetFontEncode()) + "\n";
        return WriteWhole(path, text.data(), text.size()) ? PL_CARD_READY : PL_CARD_IOERROR;
    }
    if (!ReadWhole(path, record, 64)) {
        return PL_CARD_BROKEN;
    }
    std::string text(record.begin(), record.end());
    size_t prefix = std::strlen(FORMAT_TEXT);
    // At least two characters must follow the prefix: one of the encoding and the closing newline.
    // The encoding is then compared as text, so it must match the number's usual digits exactly.
    if (text.compare(0, prefix, FORMAT_TEXT) != 0 || text.size() < prefix + 2 || text.back() != '\n') {
        return PL_CARD_BROKEN;
    }
    return text.substr(prefix, text.size() - prefix - 1) == std::to_string(OSGetFontEncode()) ? PL_CARD_READY
                                                                                              : PL_CARD_ENCODING;
}

bool EndsWith(const std::string& name, const char* end)
{
    const size_t length = std::strlen(end);
    return name.size() > length && name.compare(name.size() - length, length, end) == 0;
}

// Reads the folder into the directory: every plain file with a name the card
// allows, its status from its side record. Left-over temporaries go, and so
// do side records without their file (a program stopped between the two
// renames of a first close, or within a delete).
void ReadDirectory(Slot& s)
{
    DIR* dir = ::opendir(s.folder.c_str());
    if (dir == nullptr) {
        return;
    }
    std::vector<std::string> names, records;
    while (dirent* item = ::readdir(dir)) {
        std::string name = item->d_name;
        if (name[0] == '.' && EndsWith(name, ".tmp")) {
            ::unlink(PathOf(s, name).c_str());
        } else if (name[0] == '.' && EndsWith(name, ".stat")) {
            records.push_back(name);
        } else if (CheckName(name.c_str()) == PL_CARD_READY) {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    for (const std::string& record : records) {
        // Takes off the leading dot and the five characters of the ending, six in all:
        // ".save.stat" gives "save".
        const std::string file = record.substr(1, record.size() - 6);
        struct stat info;
        if (::lstat(PathOf(s, file).c_str(), &info) != 0) {
            ::unlink(PathOf(s, record).c_str());
        }
    }
    // Files are placed in two passes. Those whose record names a free entry go first; the rest
    // wait here, so that a file without a record cannot take a number that belongs to another.
    std::vector<std::pair<std::string, plCardStat>> unplaced;
    for (const std::string& name : names) {
        struct stat info;
        // lstat does not follow links, so links and folders are passed over. Lengths are handed
        // out as int32_t, hence the upper limit on the size.
        if (::lstat(PathOf(s, name).c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > INT32_MAX) {
            continue;
        }
        plCardStat stat;
        std::strncpy(stat.fileName, name.c_str(), PL_CARD_NAME_MAX);
        stat.length = static_cast<uint32_t>(info.st_size);
        std::vector<uint8_t> record;
        int fileNo = -1;
        // The number comes from two unsigned bytes and cannot be negative, so only the upper bound
        // is tested. When two records claim the same number, the first one read keeps it; the
        // other file still carries its parsed status to the entry it gets below.
        if (!ReadWhole(StatPathOf(s, name), record, STAT_RECORD_SIZE) || !ParseStatRecord(record, &fileNo, &stat) ||
            fileNo >= PL_CARD_FILES || s.entries[fileNo].used) {
            unplaced.push_back({name, stat});
            continue;
        }
        s.entries[fileNo] = Entry{true, true, name, stat};
    }
    // Files without a usable record take the free entries in turn; a card
    // holds no more than its directory does.
    int next = 0;
    for (auto& [name, stat] : unplaced) {
        while (next < PL_CARD_FILES && s.entries[next].used) {
            next++;
        }
        if (next == PL_CARD_FILES) {
            break;
        }
        s.entries[next] = Entry{true, true, name, stat};
    }
}

// The checks every call begins with: a busy hold, an injected result, the
// card's presence and, where asked, the mount.
int32_t Gate(Slot* s, bool needsMount)
{
    if (s == nullptr) {
        return PL_CARD_FATAL;
    }
    if (s->busy) {
        return PL_CARD_BUSY;
    }
    if (s->injected <= 0) {
        int32_t result = s->injected;
        s->injected = 1;
        return result;
    }
    if (!s->inserted) {
        return PL_CARD_NOCARD;
    }
    return needsMount && !s->mounted ? PL_CARD_NOCARD : PL_CARD_READY;
}

// Starts an asynchronous call: the gate's answer goes through the callback
// at the next retrace as the work's would.
int32_t Start(int slot, bool needsMount, plCardCallback done, std::function<int32_t()> work)
{
    Slot* s = SlotOf(slot);
    if (s == nullptr) {
        return PL_CARD_FATAL;
    }
    int32_t gate = Gate(s, needsMount);
    // These two answers are returned at once, and nothing is queued, so the callback is not called
    // for them. Other refusals take the place of the work and arrive through the callback; the
    // ready returned below means only that the call is queued.
    if (gate == PL_CARD_BUSY || gate == PL_CARD_NOCARD) {
        return gate;
    }
    if (gate != PL_CARD_READY) {
        work = [gate]() -> int32_t { return gate; };
    }
    plInterruptScope scope;
    s->pending.push_back(Pending{std::move(work), done});
    return PL_CARD_READY;
}

// The slot is set only on success. A handle closed by plCardClose has file number -1 and fails the
// range test here.
OpenFile* OpenFileOf(const plCardFileInfo* file, Slot** slotOut)
{
    Slot* s = file != nullptr ? SlotOf(file->slot) : nullptr;
    if (s == nullptr || file->fileNo < 0 || file->fileNo >= PL_CARD_FILES || !s->files[file->fileNo].open) {
        return nullptr;
    }
    *slotOut = s;
    return &s->files[file->fileNo];
}

// The answer to a call on a file that is not open: no card when the card has
// gone, else no file.
int32_t NotOpen(const plCardFileInfo* file)
{
    Slot* owner = file != nullptr ? SlotOf(file->slot) : nullptr;
    return owner != nullptr && !owner->inserted ? PL_CARD_NOCARD : PL_CARD_NOFILE;
}

// The temporary copy of an open file, made from the card's file at the first
// write.
int TempOf(Slot& s, int fileNo)
{
    OpenFile& f = s.files[fileNo];
    if (f.tempFd >= 0) {
        return f.tempFd;
    }
    const Entry& e = s.entries[fileNo];
    int fd = ::open(TempPathOf(s, e.name).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return -1;
    }
    // A newly created file starts as zeros over its full length. For a committed one the buffer is
    // filled from the card's file, and a short read fails the call.
    std::vector<uint8_t> bytes(e.stat.length, 0);
    if (e.committed) {
        int source = ::open(PathOf(s, e.name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        bool ok = source >= 0 && ::pread(source, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
        if (source >= 0) {
            ::close(source);
        }
        if (!ok) {
            ::close(fd);
            return -1;
        }
    }
    if (::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        ::close(fd);
        return -1;
    }
    // The descriptor is kept only once the copy is complete. After a failure it is still -1, so
    // the next write starts the copy afresh and O_TRUNC clears what the last attempt left.
    f.tempFd = fd;
    return fd;
}

bool WriteStatRecord(const Slot& s, int fileNo)
{
    std::vector<uint8_t> record = StatRecord(fileNo, s.entries[fileNo].stat);
    return WriteWhole(StatPathOf(s, s.entries[fileNo].name), record.data(), record.size());
}

// The sum is formed in 64 bits, as two large int32_t values could overflow. An empty transfer
// exactly at the end of the file is in range.
bool InRange(const Slot& s, int fileNo, int32_t length, int32_t offset)
{
    return length >= 0 && offset >= 0 &&
           static_cast<int64_t>(offset) + length <= static_cast<int64_t>(s.entries[fileNo].stat.length);
}

// Starts a read or write of an open file: the transfer runs at the retrace
// when the file is still open and the range lies inside it.
int32_t StartTransfer(plCardFileInfo* file, int32_t length, int32_t offset, plCardCallback done,
                      std::function<int32_t(Slot&, int)> transfer)
{
    Slot* s = nullptr;
    if (OpenFileOf(file, &s) == nullptr) {
        return NotOpen(file);
    }
    int slot = file->slot;
    int fileNo = file->fileNo;
    // The slot and file number are copied, so the work does not touch the caller's handle later.
    // The open test is repeated at the retrace because the file may have been closed or the card
    // removed since.
    return Start(slot, true, done, [slot, fileNo, length, offset, transfer]() -> int32_t {
        Slot& s = *SlotOf(slot);
        if (!s.files[fileNo].open) {
            return PL_CARD_NOFILE;
        }
        if (!InRange(s, fileNo, length, offset)) {
            return PL_CARD_LIMIT;
        }
        return transfer(s, fileNo);
    });
}

}   // namespace

void plCardSetFolder(int slot, const std::string& hostFolder)
{
    Slot* s = SlotOf(slot);
    if (s == nullptr) {
        return;
    }
    // The old card goes first, while the folder still names its place: dropping open files builds
    // the paths of their temporaries from it. An empty new folder leaves the slot without a card.
    plCardRemove(slot);
    s->folder = hostFolder;
    if (!hostFolder.empty()) {
        ::mkdir(hostFolder.c_str(), 0755);
        s->inserted = true;
    }
}

// Asks only for a card in the slot, not for a mount. The two outputs are left alone when the
// result is not ready.
int32_t plCardProbe(int slot, int32_t* megabits, int32_t* sectorSize)
{
    Slot* s = SlotOf(slot);
    int32_t result = Gate(s, false);
    if (result == PL_CARD_READY) {
        *megabits = s->megabits;
        *sectorSize = s->sectorSize;
    }
    return result;
}

int32_t plCardFreeBlocks(int slot, int32_t* bytesFree, int32_t* filesFree)
{
    Slot* s = SlotOf(slot);
    int32_t result = Gate(s, true);
    if (result != PL_CARD_READY) {
        return result;
    }
    *bytesFree = FreeSectors(*s) * s->sectorSize;
    *filesFree = 0;
    for (const Entry& e : s->entries) {
        *filesFree += e.used ? 0 : 1;
    }
    return PL_CARD_READY;
}

int32_t plCardGetStatus(int slot, int32_t fileNo, plCardStat* stat)
{
    Slot* s = SlotOf(slot);
    int32_t result = Gate(s, true);
    if (result != PL_CARD_READY) {
        return result;
    }
    if (fileNo < 0 || fileNo >= PL_CARD_FILES) {
        return PL_CARD_FATAL;
    }
    if (!s->entries[fileNo].used) {
        return PL_CARD_NOFILE;
    }
    *stat = s->entries[fileNo].stat;
    // Worked out on the caller's copy at each call; the stored status does not get this value.
    stat->offsetData = DataOffsetOf(*stat);
    return PL_CARD_READY;
}

int32_t plCardOpen(int slot, const char* name, plCardFileInfo* file)
{
    Slot* s = SlotOf(slot);
    int32_t result = Gate(s, true);
    if (result == PL_CARD_READY) {
        result = CheckName(name);
    }
    if (result != PL_CARD_READY) {
        return result;
    }
    int fileNo = FindFile(*s, name);
    if (fileNo < 0) {
        return PL_CARD_NOFILE;
    }
    if (s->files[fileNo].open) {
        return PL_CARD_BUSY;
    }
    // No host file is opened here. A read opens one for itself, and the first write makes the
    // temporary. A file can be open only once at a time, so each has at most one temporary.
    s->files[fileNo].open = true;
    *file = plCardFileInfo{slot, fileNo, static_cast<int32_t>(s->entries[fileNo].stat.length)};
    return PL_CARD_READY;
}

int32_t plCardClose(plCardFileInfo* file)
{
    Slot* s = nullptr;
    OpenFile* f = OpenFileOf(file, &s);
    if (f == nullptr) {
        return NotOpen(file);
    }
    // When the gate refuses, the file stays open with its temporary, and the close can be tried
    // again.
    int32_t result = Gate(s, true);
    if (result != PL_CARD_READY) {
        return result;
    }
    Entry& e = s->entries[file->fileNo];
    if (f->tempFd >= 0) {
        // The commit: the temporary reaches the disk, the status record is
        // replaced, and the rename makes the new bytes the file in one step.
        e.stat.time = NowSeconds();
        // The steps stop at the first failure, so the card's file is replaced only after its new
        // bytes are flushed and its status is written. Until the rename the old bytes remain in
        // place.
        bool ok = ::fsync(f->tempFd) == 0 && WriteStatRecord(*s, file->fileNo) &&
                  ::rename(TempPathOf(*s, e.name).c_str(), PathOf(*s, e.name).c_str()) == 0;
        ::close(f->tempFd);
        // Already closed above, so DropOpenFile must not close the number again. A temporary left
        // in the folder by a failure is cleared by the next ReadDirectory.
        f->tempFd = -1;
        if (!ok) {
            DropOpenFile(*s, file->fileNo);
            return PL_CARD_IOERROR;
        }
        SyncFolder(*s);
        e.committed = true;
    }
    *f = OpenFile();
    if (!e.committed) {
        e = Entry();   // created, never written: nothing reached the card
    }
    file->fileNo = -1;
    return PL_CARD_READY;
}

int32_t plCardUnmount(int slot)
{
    Slot* s = SlotOf(slot);
    int32_t result = Gate(s, false);
    if (result == PL_CARD_READY) {
        Unmount(*s);
    }
    return result;
}

int32_t plCardMountAsync(int slot, void* workArea, plCardCallback detach, plCardCallback done)
{
    // The work area is only tested for null; the mount does not use its memory.
    if (workArea == nullptr) {
        return PL_CARD_FATAL;
    }
    return Start(slot, false, done, [slot, detach]() -> int32_t {
        Slot& s = *SlotOf(slot);
        // Mounting a mounted card starts over: open files lose their unsaved writes, and the old
        // detach callback is replaced without being called.
        if (s.mounted) {
            Unmount(s);
        }
        s.format = ReadFormat(s);
        // The card counts as mounted even when its format is bad, so that plCardCheckAsync and
        // plCardFormatAsync get past the gate. Its directory is then left empty.
        s.mounted = true;
        s.detach = detach;
        if (s.format == PL_CARD_READY) {
            ReadDirectory(s);
        }
        return s.format;
    });
}

int32_t plCardCheckAsync(int slot, plCardCallback done)
{
    return Start(slot, true, done, [slot]() -> int32_t { return SlotOf(slot)->format; });
}

int32_t plCardSetStatusAsync(int slot, int32_t fileNo, const plCardStat* stat, plCardCallback done)
{
    // Copied now, because the work runs at a later retrace, when the caller's structure may be
    // gone.
    plCardStat copy = *stat;
    return Start(slot, true, done, [slot, fileNo, copy]() -> int32_t {
        Slot& s = *SlotOf(slot);
        if (fileNo < 0 || fileNo >= PL_CARD_FILES) {
            return PL_CARD_FATAL;
        }
        Entry& e = s.entries[fileNo];
        if (!e.used) {
            return PL_CARD_NOFILE;
        }
        plCardStat previous = e.stat;
        e.stat = copy;
        // The name, length and time are not the caller's to set: the first two are carried over
        // from the old status and the time is taken anew.
        std::memcpy(e.stat.fileName, previous.fileName, sizeof previous.fileName);
        e.stat.length = previous.length;
        e.stat.time = NowSeconds();
        // An open file that was written takes its status with it at close.
        if (!e.committed || s.files[fileNo].tempFd >= 0) {
            return PL_CARD_READY;
        }
        if (!WriteStatRecord(s, fileNo)) {
            // Puts the old status back, so that memory does not claim what the side record failed
            // to take.
            e.stat = previous;
            return PL_CARD_IOERROR;
        }
        return PL_CARD_READY;
    });
}

int32_t plCardCreateAsync(int slot, const char* name, uint32_t size, plCardFileInfo* file, plCardCallback done)
{
    // The name is checked and copied at once, while the pointer is known to be valid, but a bad
    // name is reported through the callback. The file structure, in contrast, is filled at the
    // retrace and must last until then.
    int32_t nameCheck = CheckName(name);
    std::string copy = nameCheck == PL_CARD_READY ? name : "";
    return Start(slot, true, done, [slot, nameCheck, copy, size, file]() -> int32_t {
        Slot& s = *SlotOf(slot);
        if (nameCheck != PL_CARD_READY) {
            return nameCheck;
        }
        if (size == 0 || size % static_cast<uint32_t>(s.sectorSize) != 0) {
            return PL_CARD_FATAL;
        }
        if (FindFile(s, copy.c_str()) >= 0) {
            return PL_CARD_EXIST;
        }
        int fileNo = 0;
        while (fileNo < PL_CARD_FILES && s.entries[fileNo].used) {
            fileNo++;
        }
        if (fileNo == PL_CARD_FILES) {
            return PL_CARD_NOENT;
        }
        if (SectorsOf(s, size) > FreeSectors(s)) {
            return PL_CARD_INSSPACE;
        }
        Entry& e = s.entries[fileNo];
        e = Entry{true, false, copy, plCardStat()};
        std::strncpy(e.stat.fileName, copy.c_str(), PL_CARD_NAME_MAX);
        e.stat.length = size;
        e.stat.time = NowSeconds();
        // The file is marked open before its temporary is made, and DropOpenFile undoes both the
        // mark and the entry if that fails. The entry stays uncommitted until plCardClose renames
        // the temporary.
        s.files[fileNo].open = true;
        if (TempOf(s, fileNo) < 0) {
            DropOpenFile(s, fileNo);
            return PL_CARD_IOERROR;
        }
        *file = plCardFileInfo{slot, fileNo, static_cast<int32_t>(size)};
        return PL_CARD_READY;
    });
}

int32_t plCardReadAsync(plCardFileInfo* file, void* buffer, int32_t length, int32_t offset, plCardCallback done)
{
    return StartTransfer(file, length, offset, done, [buffer, length, offset](Slot& s, int fileNo) -> int32_t {
        const OpenFile& f = s.files[fileNo];
        // The temporary is preferred, so a read sees writes that have not been closed yet.
        // Otherwise the card's file is opened for this one read, and only that descriptor is
        // closed below.
        int fd = f.tempFd >= 0 ? f.tempFd : ::open(PathOf(s, s.entries[fileNo].name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return PL_CARD_IOERROR;
        }
        ssize_t got = ::pread(fd, buffer, static_cast<size_t>(length), offset);
        if (fd != f.tempFd) {
            ::close(fd);
        }
        return got == length ? PL_CARD_READY : PL_CARD_IOERROR;
    });
}

int32_t plCardWriteAsync(plCardFileInfo* file, const void* buffer, int32_t length, int32_t offset,
                         plCardCallback done)
{
    return StartTransfer(file, length, offset, done, [buffer, length, offset](Slot& s, int fileNo) -> int32_t {
        // Writes go by whole sectors: with sectors of 8192 bytes, an offset of 512 is refused.
        // Reads have no such rule. The caller's buffer is read here, at the retrace, so it must
        // keep its contents until the callback.
        if (length % s.sectorSize != 0 || offset % s.sectorSize != 0) {
            return PL_CARD_FATAL;
        }
        int fd = TempOf(s, fileNo);
        bool ok = fd >= 0 && ::pwrite(fd, buffer, static_cast<size_t>(length), offset) == length;
        return ok ? PL_CARD_READY : PL_CARD_IOERROR;
    });
}

int32_t plCardFastDeleteAsync(int slot, int32_t fileNo, plCardCallback done)
{
    return Start(slot, true, done, [slot, fileNo]() -> int32_t {
        Slot& s = *SlotOf(slot);
        if (fileNo < 0 || fileNo >= PL_CARD_FILES) {
            return PL_CARD_FATAL;
        }
        if (!s.entries[fileNo].used) {
            return PL_CARD_NOFILE;
        }
        if (s.files[fileNo].open) {
            return PL_CARD_BUSY;
        }
        const std::string& name = s.entries[fileNo].name;
        // The file goes before its record. If the program stops in between, only a record without
        // a file is left, which ReadDirectory clears; the other order could leave a file stripped
        // of its status. The name refers into the entry, so the entry is cleared last.
        if (::unlink(PathOf(s, name).c_str()) != 0) {
            return PL_CARD_IOERROR;
        }
        ::unlink(StatPathOf(s, name).c_str());
        SyncFolder(s);
        s.entries[fileNo] = Entry();
        return PL_CARD_READY;
    });
}

int32_t plCardFormatAsync(int slot, plCardCallback done)
{
    return Start(slot, true, done, [slot]() -> int32_t {
        Slot& s = *SlotOf(slot);
        for (int i = 0; i < PL_CARD_FILES; i++) {
            if (s.files[i].open) {
                DropOpenFile(s, i);
            }
            if (s.entries[i].used && s.entries[i].committed) {
                ::unlink(PathOf(s, s.entries[i].name).c_str());
                ::unlink(StatPathOf(s, s.entries[i].name).c_str());
            }
            s.entries[i] = Entry();
        }
        ::unlink(PathOf(s, FORMAT_RECORD).c_str());
        // With the old record gone, ReadFormat finds none and writes a new one in the current
        // encoding. On a card mounted with a bad format the directory was empty, so its files are
        // not deleted above and are taken in below.
        s.format = ReadFormat(s);
        ReadDirectory(s);   // what the card's directory could not hold before
        return s.format;
    });
}

void plCardOnRetrace()
{
    for (int slot = 0; slot < PL_CARD_SLOTS; slot++) {
        Slot& s = TheCards().slots[slot];
        std::vector<Pending> due;
        {
            plInterruptScope scope;
            // The queue is taken whole before it is worked through. A call started from a callback
            // lands in the emptied queue and waits for the next retrace, and the list being walked
            // does not change.
            due.swap(s.pending);
        }
        for (Pending& p : due) {
            plInterruptScope scope;
            // When the card has gone since the call, the work is not run, but the callback still
            // gets its answer.
            int32_t result = s.inserted ? p.work() : PL_CARD_NOCARD;
            if (p.done != nullptr) {
                p.done(slot, result);
            }
        }
    }
}

// Brings back a card taken out by plCardRemove. It comes back unmounted, and a slot without a
// folder stays empty.
void plCardInsert(int slot)
{
    Slot* s = SlotOf(slot);
    if (s != nullptr && !s->folder.empty()) {
        s->inserted = true;
    }
}

void plCardRemove(int slot)
{
    Slot* s = SlotOf(slot);
    if (s == nullptr || !s->inserted) {
        return;
    }
    plInterruptScope scope;
    bool wasMounted = s->mounted;
    // Kept aside because Unmount clears it. The slot is marked empty before the callback runs, so
    // a call made from inside it already finds no card. Queued calls are left for the retrace to
    // answer.
    plCardCallback detach = s->detach;
    Unmount(*s);
    s->inserted = false;
    if (wasMounted && detach != nullptr) {
        detach(slot, PL_CARD_NOCARD);
    }
}

void plCardInjectResult(int slot, int32_t result)
{
    if (Slot* s = SlotOf(slot)) {
        // Replaces an earlier result not yet handed out; a positive value cancels it.
        s->injected = result;
    }
}

void plCardSetSize(int slot, int32_t megabits, int32_t sectorSize)
{
    // Sizes of zero or below are ignored, since the sector size is used as a divisor. Files
    // already on the card are not checked against the new size.
    if (Slot* s = SlotOf(slot); s != nullptr && megabits > 0 && sectorSize > 0) {
        s->megabits = megabits;
        s->sectorSize = sectorSize;
    }
}

void plCardDamageFormat(int slot, int32_t result)
{
    Slot* s = SlotOf(slot);
    if (s == nullptr || s->folder.empty()) {
        return;
    }
    // The next encoding number still parses but does not match, which gives the encoding verdict;
    // the other text fails the prefix test and reads as broken. Only the host's record changes, so
    // a mounted card keeps its verdict until it is mounted again.
    std::string text = result == PL_CARD_ENCODING ? std::string(FORMAT_TEXT) + std::to_string(OSGetFontEncode() + 1) + "\n"
                                                  : std::string("\x01\x02 damaged");
    WriteWhole(PathOf(*s, FORMAT_RECORD), text.data(), text.size());
}

void plCardHoldBusy(int slot, bool busy)
{
    if (Slot* s = SlotOf(slot)) {
        // The hold turns away new calls at the gate; work already queued still runs at the
        // retrace.
        s->busy = busy;
    }
}

// The descriptors are closed first, because the assignment would lose them. Temporaries stay in
// the folder until a later mount clears them. Queued calls and detach callbacks are dropped
// unanswered, and the slot needs plCardSetFolder before it holds a card again.
void plCardReset()
{
    plInterruptScope scope;
    for (Slot& s : TheCards().slots) {
        for (OpenFile& f : s.files) {
            if (f.tempFd >= 0) {
                ::close(f.tempFd);
            }
        }
        s = Slot();
    }
}
