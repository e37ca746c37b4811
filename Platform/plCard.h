// The memory cards: two slots, each a host folder (--card-slot N:DIR).
//
// A card holds at most 127 files in sectors of its sector size. A file's
// bytes live in one host file of the card's name, its status in a side record
// (".NAME.stat"); the card's format record is ".card". A file is whole or
// absent: the writes of an open file go to a temporary copy (".NAME.tmp")
// that replaces the host file when the file is closed, so a card pulled or a
// program stopped before then leaves the previous file, or none. Left-over
// temporaries go at the next mount.
//
// Calls answer at once (the synchronous ones) or start an operation that
// completes at the next retrace, when the completion callback gets its result
// in interrupt context. Results are the console's: 0 ready, negative errors.
#pragma once
#include <cstdint>
#include <string>

enum : int32_t {
    PL_CARD_READY = 0,
    PL_CARD_BUSY = -1,
    PL_CARD_WRONGDEVICE = -2,
    PL_CARD_NOCARD = -3,
    PL_CARD_NOFILE = -4,
    PL_CARD_IOERROR = -5,
    PL_CARD_BROKEN = -6,
    PL_CARD_EXIST = -7,
    PL_CARD_NOENT = -8,
    PL_CARD_INSSPACE = -9,
    PL_CARD_NOPERM = -10,
    PL_CARD_LIMIT = -11,
    PL_CARD_NAMETOOLONG = -12,
    PL_CARD_ENCODING = -13,
    PL_CARD_CANCELED = -14,
    PL_CARD_FATAL = -128,
};

constexpr int PL_CARD_SLOTS = 2;
constexpr int PL_CARD_FILES = 127;          // directory entries
constexpr int PL_CARD_NAME_MAX = 32;        // bytes of a file name
constexpr int PL_CARD_SYSTEM_SECTORS = 5;   // the card's own directory and allocation tables

// Banner and icon formats of a file's status.
enum : uint8_t { PL_CARD_BANNER_NONE = 0, PL_CARD_BANNER_C8 = 1, PL_CARD_BANNER_RGB5A3 = 2 };
enum : uint16_t { PL_CARD_ICON_NONE = 0, PL_CARD_ICON_C8 = 1, PL_CARD_ICON_RGB5A3 = 2 };
constexpr int PL_CARD_ICON_FRAMES = 8;

// A file's status. The icon format and speed hold 2 bits per frame, frame 0
// in the lowest bits.
struct plCardStat {
    char fileName[PL_CARD_NAME_MAX + 1] = {};
    uint32_t length = 0;
    uint32_t time = 0;   // seconds since 1 January 2000
    uint8_t gameName[4] = {};
    uint8_t company[2] = {};
    uint8_t bannerFormat = PL_CARD_BANNER_NONE;
    uint32_t iconAddr = 0xFFFFFFFFu;   // none
    uint16_t iconFormat = 0;
    uint16_t iconSpeed = 0;
    uint32_t commentAddr = 0xFFFFFFFFu;
    // Worked out from the fields above by plCardGetStatus: where the file's
    // data begins after the banner, the icons and their palettes.
    uint32_t offsetData = 0;
};

// An open file.
struct plCardFileInfo {
    int32_t slot = -1;
    int32_t fileNo = -1;
    int32_t length = 0;
};

using plCardCallback = void (*)(int32_t slot, int32_t result);

// The folder of a slot ("" for no card); a card is then inserted. The folder is
// made when it does not exist.
void plCardSetFolder(int slot, const std::string& hostFolder);

// Synchronous calls.
// Card present: its size in megabits and sector size in bytes.
int32_t plCardProbe(int slot, int32_t* megabits, int32_t* sectorSize);
int32_t plCardFreeBlocks(int slot, int32_t* bytesFree, int32_t* filesFree);
int32_t plCardGetStatus(int slot, int32_t fileNo, plCardStat* stat);
int32_t plCardOpen(int slot, const char* name, plCardFileInfo* file);
// Closing a written file makes its writes and status the card's file.
int32_t plCardClose(plCardFileInfo* file);
int32_t plCardUnmount(int slot);

// Asynchronous calls: 0 when started, then the result through `done`.
// The work area stands for the card library's (40 KB on the console); the
// detach callback runs when the card is pulled out while mounted.
int32_t plCardMountAsync(int slot, void* workArea, plCardCallback detach, plCardCallback done);
int32_t plCardCheckAsync(int slot, plCardCallback done);
int32_t plCardSetStatusAsync(int slot, int32_t fileNo, const plCardStat* stat, plCardCallback done);
// Creates a file of `size` bytes (whole sectors) and opens it.
int32_t plCardCreateAsync(int slot, const char* name, uint32_t size, plCardFileInfo* file, plCardCallback done);
// Reads and writes at a byte offset inside the file; writes in whole sectors.
int32_t plCardReadAsync(plCardFileInfo* file, void* buffer, int32_t length, int32_t offset, plCardCallback done);
int32_t plCardWriteAsync(plCardFileInfo* file, const void* buffer, int32_t length, int32_t offset,
                         plCardCallback done);
int32_t plCardFastDeleteAsync(int slot, int32_t fileNo, plCardCallback done);
int32_t plCardFormatAsync(int slot, plCardCallback done);

// Called by the retrace count: completes the operations started before.
void plCardOnRetrace();

// Test hooks.
void plCardInsert(int slot);
// Pulls the card out at once; while mounted, the detach callback runs.
void plCardRemove(int slot);
// The next call of that slot answers `result` (an asynchronous one through its
// callback).
void plCardInjectResult(int slot, int32_t result);
void plCardSetSize(int slot, int32_t megabits, int32_t sectorSize);
// Writes a damaged format record: PL_CARD_BROKEN (unreadable) or
// PL_CARD_ENCODING (another encoding).
void plCardDamageFormat(int slot, int32_t result);
// While held, every call of the slot answers busy.
void plCardHoldBusy(int slot, bool busy);
// Back to the just-started state: no folders, nothing pending; open files are
// dropped as a stopped program leaves them (their temporaries stay).
void plCardReset();
