// The save file: building its header, saving, loading, and reading the
// found files' headers for their descriptions.
#include <cstring>

#include "bDisplay/bTexture.h"
#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "Platform/plDisc.h"
#include "gamesave/bGameSaveInternal.h"

namespace {

// Works through a save or load one step per call: bGameSaveFileStep picks SaveStep or LoadStep by
// the current status. Before a card call, bGameSaveExpect records the step and statuses its result
// leads to, so it has to come first. A save builds its whole first sector in cardBuffer (text,
// pictures, information block with CRCs, start of the data) before mounting; a load checks that
// block, then fills Eng.data. The listing loop of bGameSaveReadHeader and bGameSaveCheckHeader
// uses the same check. They all share Eng, cardInfo and the one cardBuffer, so a step must not
// disturb what a later one still needs there.
_TBGameSaveEngine& Eng = bGameSaveEngine;

constexpr int COMMENT_SIZE = 32;
constexpr int BANNER_OFFSET = 64;
constexpr int BANNER_BYTES = 96 * 32;
// 256 colours of two bytes each; the banner and the icon each have their own palette.
constexpr int PALETTE_BYTES = 512;
// 64 + 3,072 + 512. The banner's space is kept even when a save has none, so the icon texels
// always start here.
constexpr int ICON_OFFSET = BANNER_OFFSET + BANNER_BYTES + PALETTE_BYTES;   // 3,648
constexpr int ICON_BYTES = 32 * 32;
constexpr int ONE_FRAME_HEADER = BGAMESAVE_DATA_OFFSET_ONE_FRAME + BGAMESAVE_INFO_SIZE;   // 5,280

void ReportFile(const char* format, int a, int b = 0)
{
    if (bVerbose(BDVERBOSEMODULE_INPUT)) {
        bPrintError(format, a, b);
    }
}

// Keeps the count between 1 and PL_CARD_ICON_FRAMES. A null icon counts as one frame, so
// bGameSaveHeaderSize still gives a size for it, though bGameSavePrepareHeader refuses it.
int IconFrames(const _TBTexture* icon)
{
    if (icon == nullptr || icon->frames < 1) {
        return 1;
    }
    return icon->frames > PL_CARD_ICON_FRAMES ? PL_CARD_ICON_FRAMES : icon->frames;
}

int DataOffset(int frames)
{
    // 4,160 is ICON_OFFSET plus the 512 bytes of the icon's palette, so it has to change with
    // those constants. One frame gives 5,184, three give 7,232.
    return 4160 + ICON_BYTES * frames;
}

// A comment line: the text, a line feed, zeros.
void PutLine(uint8_t* line, const char* text)
{
    // At most 31 characters are kept, which leaves the last of the 32 bytes for the line feed. The
    // zeros after it come from the caller, who must have cleared the buffer.
    size_t length = text != nullptr ? strnlen(text, COMMENT_SIZE - 1) : 0;
    std::memcpy(line, text, length);
    line[length] = '\n';
}

// Copies a frame's 8-bit texels (and, when asked, the palette) of a texture of
// the given size; false when it cannot be locked as such.
bool CopyPicture(_TBTexture* texture, int frame, int width, int height, uint8_t* texels, uint8_t* palette)
{
    int w = 0, h = 0, pitch = 0;
    EBTextureFormat format = BTEXTUREFORMAT_INVALID;
    unsigned char* colours = nullptr;
    void* locked = bdLockTexture(texture, frame, &w, &h, &pitch, &format, &colours);
    const TBTextureFormatInfo* info = bTextureFormatInfo(format);
    // The save's pictures are raw 8-bit indices with a 256-colour palette, so nothing is converted
    // or scaled: another size, pitch or format is refused, and then neither output is written.
    bool ok = locked != nullptr && w == width && h == height && pitch == width && info != nullptr &&
              info->bitsPerTexel == 8 && info->paletteEntries == 256 && colours != nullptr;
    if (ok) {
        for (int row = 0; row < height; row++) {
            std::memcpy(texels + row * width, static_cast<uint8_t*>(locked) + row * pitch, static_cast<size_t>(width));
        }
        if (palette != nullptr) {
            std::memcpy(palette, colours, PALETTE_BYTES);
        }
    }
    // Unlocks after a refused picture too, since the lock itself succeeded.
    if (locked != nullptr) {
        bdUnlockTexture(texture, frame, 0);
    }
    return ok;
}

// Rounds header and data up to whole sectors. With 8,192-byte sectors, 5,280 + 10,000 = 15,280
// becomes 16,384. The sum is made in 64 bits so that a data size near the int limit cannot
// overflow.
int64_t NeedOf(int headerSize, int dataSize)
{
    return (static_cast<int64_t>(headerSize) + dataSize + BGAMESAVE_SECTOR_SIZE - 1) / BGAMESAVE_SECTOR_SIZE *
           BGAMESAVE_SECTOR_SIZE;
}

// In a save, bDeleteFile is the index of the found file to replace; -1, or an index past the files
// found, means a new file.
bool Overwriting()
{
    return bDeleteFile >= 0 && bDeleteFile < Eng.filesFound;
}

// The status of a save: one C8 banner, C8 icon frames shown at speed 2, the
// comment at 0, the game's code and maker.
void SaveStatusOf(plCardStat* stat)
{
    stat->bannerFormat = Eng.hasBanner ? PL_CARD_BANNER_C8 : PL_CARD_BANNER_NONE;
    stat->iconAddr = BANNER_OFFSET;
    stat->iconFormat = 0;
    stat->iconSpeed = 0;
    // Format and speed hold two bits per frame, the first frame lowest. Three frames at speed 2
    // give 2 + 8 + 32 = 42; the bits of unused frames stay 0.
    for (int frame = 0; frame < PL_CARD_ICON_FRAMES; frame++) {
        if (frame < Eng.iconFrames) {
            stat->iconFormat |= static_cast<uint16_t>(PL_CARD_ICON_C8 << (2 * frame));
            stat->iconSpeed |= static_cast<uint16_t>(2 << (2 * frame));
        }
    }
    stat->commentAddr = 0;
    const uint32_t game = plDiscIdentity();
    for (int i = 0; i < 4; i++) {
        // The highest byte of the identity comes first.
        stat->gameName[i] = static_cast<uint8_t>(game >> (24 - 8 * i));
    }
    if (Eng.info != nullptr) {
        // Two bytes are copied without a terminator.
        std::memcpy(stat->company, Eng.info->maker, 2);
    }
}

// The information block at D of a first sector: false when its header CRC or
// version fails (the status to give is then written).
bool CheckInfoBlock(const uint8_t* sector, EBGameSaveStatus* failure)
{
    const int d = BGAMESAVE_DATA_OFFSET_ONE_FRAME;
    _TBGameSaveCardInfo& card = cardInfo[cardSlot];
    card.headerCRC = bGameSaveGet32(sector + d + 12);
    // The CRC covers all that lies before its own field: texts, pictures, version, data size and
    // data CRC. It is checked before the version, so a damaged sector is reported as a CRC failure
    // and not as another version. The description lies after the field and is not covered.
    if (bkCRC32(sector, d + 12, 0) != card.headerCRC) {
        *failure = BGAMESAVE_LOADFAILEDCRC;
        return false;
    }
    card.version = static_cast<int32_t>(bGameSaveGet32(sector + d));
    if (card.version != BGAMESAVE_VERSION) {
        ReportFile("bGameSaveCommon: Version check failed this %d!= saved %d\n", BGAMESAVE_VERSION, card.version);
        *failure = BGAMESAVE_LOADFAILED;
        return false;
    }
    card.savedDataSize = static_cast<int32_t>(bGameSaveGet32(sector + d + 4));
    card.dataCRC = bGameSaveGet32(sector + d + 8);
    for (int i = 0; i < BGAMESAVE_DESCRIPTION_UNITS; i++) {
        const uint8_t* unit = sector + d + 16 + 2 * i;
        card.description[i] = static_cast<char16_t>(unit[0] << 8 | unit[1]);
    }
    // The description is outside the CRC, so its end is forced here; otherwise a damaged one could
    // run on without a terminator.
    card.description[BGAMESAVE_DESCRIPTION_UNITS - 1] = 0;
    return true;
}

void OpenByName(const char* name, int32_t stepOnPass, EBGameSaveStatus statusOnFail)
{
    bGameSaveExpect(stepOnPass, bCurrentGameSaveStatus, statusOnFail);
    int32_t result = plCardOpen(cardSlot, name, &Eng.file);
    // Set before the result is applied, so that handling a failure finds the flag already matching
    // the file's real state.
    Eng.fileOpen = result == PL_CARD_READY ? 1 : 0;
    bGameSaveIssued(result, false);
}

// The open file's status; false when the call failed (the result applied)
// or was busy. The status call that follows moves on to `stepOnPass`.
bool StatusOfOpenFile(plCardStat* stat, int32_t stepOnPass, EBGameSaveStatus statusOnFail)
{
    // On success this expectation is left standing for the caller's plCardSetStatusAsync, which is
    // why callers issue that call without setting one of their own.
    bGameSaveExpect(stepOnPass, bCurrentGameSaveStatus, statusOnFail);
    int32_t result = plCardGetStatus(cardSlot, Eng.file.fileNo, stat);
    if (result != PL_CARD_READY) {
        bGameSaveCheckError(result);
        return false;
    }
    return true;
}

// Callers that write save data set Eng.pendingBytes first, counting the data alone and not the
// header or padding.
void Write(const void* bytes, int32_t length, int32_t offset, int32_t stepOnPass)
{
    bGameSaveExpect(stepOnPass, BGAMESAVE_SAVEINPROGRESS, BGAMESAVE_SAVEFAILED);
    bGameSaveIssued(plCardWriteAsync(&Eng.file, bytes, length, offset, bGameSaveMainCallback), true);
}

// Reads one whole sector, so `into` must have room for it. `dataBytes` is the part that lands
// directly in the destination; it is 0 for reads into cardBuffer, whose bytes are counted by the
// step that copies them out.
void Read(void* into, int32_t offset, int32_t dataBytes, int32_t stepOnPass)
{
    Eng.pendingBytes = dataBytes;
    bGameSaveExpect(stepOnPass, bCurrentGameSaveStatus, bGameSaveDefaultFailure());
    bGameSaveIssued(plCardReadAsync(&Eng.file, into, BGAMESAVE_SECTOR_SIZE, offset, bGameSaveMainCallback), true);
}

// The end of a save, load or delete: close, unmount, the final status; a
// load's data is checked against its information block.
void End()
{
    const EBGameSaveMode mode = bCurrentGameSaveMode;
    const EBGameSaveStatus passed = mode == BGAMESAVEMODE_LOAD   ? BGAMESAVE_LOADOK
                                    : mode == BGAMESAVEMODE_SAVE ? BGAMESAVE_SAVEOK
                                                                 : BGAMESAVE_DELETEOK;
    if (Eng.fileOpen) {
        int32_t result = plCardClose(&Eng.file);
        if (result == PL_CARD_BUSY) {
            // The step and fileOpen are unchanged, so the close can be tried again.
            return;
        }
        Eng.fileOpen = 0;
        if (result != PL_CARD_READY) {
            bGameSaveExpect(BGSSTEP_START, passed, bGameSaveDefaultFailure());
            bGameSaveCheckError(result);
            return;
        }
    }
    // Sets the passing status first; the load checks below may then replace it. They need cardInfo
    // as CheckInfoBlock left it.
    bGameSaveAbandon(passed);
    if (mode != BGAMESAVEMODE_LOAD) {
        return;
    }
    const _TBGameSaveCardInfo& card = cardInfo[cardSlot];
    // The data is checked where it was loaded, so after a CRC failure Eng.data already holds the
    // bad bytes and its former contents are gone.
    if (bkCRC32(Eng.data, card.savedDataSize, 0) != card.dataCRC) {
        bCurrentGameSaveStatus = BGAMESAVE_LOADFAILEDCRC;
    } else if (card.version != BGAMESAVE_VERSION) {
        ReportFile("bGameSaveCommon: Version check failed this %d!= saved %d\n", BGAMESAVE_VERSION, card.version);
        bCurrentGameSaveStatus = BGAMESAVE_LOADFAILED;
    }
}

// Creates the save's file at its length; the first sector's write follows.
void CreateSaveFile(const char* name, int32_t headerSize)
{
    bGameSaveExpect(BGSSTEP_SAVEFIRST, BGAMESAVE_SAVEINPROGRESS, BGAMESAVE_SAVEFAILED);
    Eng.fileOpen = 1;
    bGameSaveIssued(plCardCreateAsync(cardSlot, name, static_cast<uint32_t>(NeedOf(headerSize, Eng.dataSize)),
                                      &Eng.file, bGameSaveMainCallback),
                    true);
}

// The file to overwrite is shorter than the save (cut short, or left by a
// smaller save): the card takes no write past a file's end, so it is deleted
// and made anew at the save's length.
void RemoveShortFile()
{
    // Kept before the close, because the delete below names the file by this number.
    const int32_t fileNo = Eng.file.fileNo;
    const int32_t closed = plCardClose(&Eng.file);
    if (closed == PL_CARD_BUSY) {
        return;
    }
    Eng.fileOpen = 0;
    if (closed != PL_CARD_READY) {
        bGameSaveExpect(BGSSTEP_START, BGAMESAVE_SAVEINPROGRESS, BGAMESAVE_SAVEFAILED);
        bGameSaveCheckError(closed);
        return;
    }
    bGameSaveExpect(BGSSTEP_SAVECREATE, BGAMESAVE_SAVEINPROGRESS, BGAMESAVE_SAVEFAILED);
    bGameSaveIssued(plCardFastDeleteAsync(cardSlot, fileNo, bGameSaveMainCallback), true);
}

void SaveStep(int32_t step)
{
    const int32_t headerSize = Eng.cardHeaderSize;
    // How the data is split: the rest of the first sector, then whole sectors, then a tail. With
    // 8,192-byte sectors, a 5,280-byte header and 20,000 bytes of data, inFirst is 2,912, whole
    // 16,384 and tail 704. The values mean something only after BGSSTEP_START has set
    // cardHeaderSize.
    const int32_t firstData = BGAMESAVE_SECTOR_SIZE - headerSize;
    const int32_t inFirst = Eng.dataSize < firstData ? Eng.dataSize : firstData;
    const int32_t whole = (Eng.dataSize - inFirst) / BGAMESAVE_SECTOR_SIZE * BGAMESAVE_SECTOR_SIZE;
    const int32_t tail = Eng.dataSize - inFirst - whole;
    char name[BGAMESAVE_NAME_UNITS];
    switch (step) {
    case BGSSTEP_START:
        // The header is built before the card is mounted, so an unusable picture or size ends the
        // save with the card untouched.
        if (Eng.info == nullptr || bGameSavePrepareHeader(Eng.info->gameName, Eng.info->comment, Eng.info->banner,
                                                        Eng.info->icon, Eng.data, Eng.dataSize) == 0) {
            bGameSaveAbandon(BGAMESAVE_SAVEFAILED);
            return;
        }
        Eng.subPhase = BGSSTEP_MOUNT;
        return;
    case BGSSTEP_SAVESPACE: {
        _TBGameSaveCardInfo& card = cardInfo[cardSlot];
        bGameSaveExpect(BGSSTEP_SAVEOPEN, BGAMESAVE_SAVEINPROGRESS, BGAMESAVE_SAVEFAILED);
        if (bGameSaveCheckError(plCardFreeBlocks(cardSlot, &card.freeBytes, &card.freeEntries)) != 1) {
            return;
        }
        const int64_t need = NeedOf(headerSize, Eng.dataSize);
        // An overwrite reuses its file, so the check is for new files: each needs a free directory
        // entry as well as the bytes. Abandoning here overrides the move to BGSSTEP_SAVEOPEN that
        // the successful call made.
        if (!Overwriting() && (card.freeEntries == 0 || (card.freeBytes < need && card.freeEntries > 0))) {
            bGameSaveAbandon(BGAMESAVE_MEDIAFULL_MANAGEYN);
        }
        return;
    }
    case BGSSTEP_SAVEOPEN:
        bkString16to8(name, bSaveDataName);
        cardInfo[cardSlot].bytesDone = 0;
        if (Overwriting()) {
            OpenByName(name, BGSSTEP_SAVECLEAR, BGAMESAVE_SAVEFAILED);
            return;
        }
        CreateSaveFile(name, headerSize);
        return;
    // Reached once RemoveShortFile has deleted the old file; the name is converted again because
    // `name` does not outlive a step.
    case BGSSTEP_SAVECREATE:
        bkString16to8(name, bSaveDataName);
        CreateSaveFile(name, headerSize);
        return;
    case BGSSTEP_SAVECLEAR:
        if (Eng.file.length < NeedOf(headerSize, Eng.dataSize)) {
            RemoveShortFile();
            return;
        }
        // An overwrite cut short leaves a file that fails its checks.
        Write(cardCorruptBuffer, BGAMESAVE_SECTOR_SIZE, 0, BGSSTEP_SAVEFIRST);
        return;
    case BGSSTEP_SAVEFIRST:
        // cardBuffer must still hold the sector built in BGSSTEP_START, so no step in between may
        // use it. From here on an interrupted save is caught by the data CRC in this sector, when
        // a load ends.
        Eng.pendingBytes = inFirst;
        Write(cardBuffer, BGAMESAVE_SECTOR_SIZE, 0, whole + tail > 0 ? BGSSTEP_SAVEREST : BGSSTEP_SAVESTATUS);
        return;
    case BGSSTEP_SAVEREST:
        // The whole sectors straight from the data; its last partial sector
        // goes through the sector buffer, never read past the data's end.
        if (whole == 0) {
            Eng.subPhase = BGSSTEP_SAVETAIL;
            return;
        }
        Eng.pendingBytes = whole;
        Write(Eng.data + inFirst, whole, BGAMESAVE_SECTOR_SIZE, tail > 0 ? BGSSTEP_SAVETAIL : BGSSTEP_SAVESTATUS);
        return;
    case BGSSTEP_SAVETAIL:
        // The buffer still holds the first sector; without the clearing, parts of the header would
        // be written after the tail.
        std::memset(cardBuffer, 0, BGAMESAVE_SECTOR_SIZE);
        std::memcpy(cardBuffer, Eng.data + inFirst + whole, static_cast<size_t>(tail));
        Eng.pendingBytes = tail;
        Write(cardBuffer, BGAMESAVE_SECTOR_SIZE, BGAMESAVE_SECTOR_SIZE + whole, BGSSTEP_SAVESTATUS);
        return;
    case BGSSTEP_SAVESTATUS: {
        plCardStat stat;
        // The current status is read first, so that fields SaveStatusOf does not set keep their
        // values.
        if (!StatusOfOpenFile(&stat, BGSSTEP_END, BGAMESAVE_SAVEFAILED)) {
            return;
        }
        SaveStatusOf(&stat);
        bGameSaveIssued(plCardSetStatusAsync(cardSlot, Eng.file.fileNo, &stat, bGameSaveMainCallback), true);
        return;
    }
    default:
        End();
        return;
    }
}

void LoadStep(int32_t step)
{
    _TBGameSaveCardInfo& card = cardInfo[cardSlot];
    char name[BGAMESAVE_NAME_UNITS];
    switch (step) {
    case BGSSTEP_LOADOPEN:
        bkString16to8(name, bSaveDataName);
        card.bytesDone = 0;
        card.destination = Eng.data;
        card.dataSize = Eng.dataSize;
        OpenByName(name, BGSSTEP_LOADSTATUS, BGAMESAVE_LOADFAILED);
        return;
    case BGSSTEP_LOADSTATUS: {
        plCardStat stat;
        if (!StatusOfOpenFile(&stat, BGSSTEP_LOADFIRST, BGAMESAVE_LOADFAILED)) {
            return;
        }
        if (stat.length < static_cast<uint32_t>(BGAMESAVE_SECTOR_SIZE)) {
            bGameSaveAbandon(BGAMESAVE_LOADFAILED);   // shorter than its header
            return;
        }
        Eng.cardHeaderSize = ONE_FRAME_HEADER;
        if (stat.offsetData == static_cast<uint32_t>(BGAMESAVE_DATA_OFFSET_ONE_FRAME)) {
            // No card call follows on this path, so the step is moved on by hand; on the repair
            // path the finished status call does it.
            Eng.subPhase = BGSSTEP_LOADFIRST;
            return;
        }
        // Repaired to the one-frame layout.
        stat.iconAddr = BANNER_OFFSET;
        stat.iconFormat = PL_CARD_ICON_C8;
        stat.iconSpeed = 2;
        stat.bannerFormat = PL_CARD_BANNER_C8;
        stat.commentAddr = 0;
        bGameSaveIssued(plCardSetStatusAsync(cardSlot, Eng.file.fileNo, &stat, bGameSaveMainCallback), true);
        return;
    }
    case BGSSTEP_LOADFIRST:
        Read(cardBuffer, 0, 0, BGSSTEP_LOADHEADER);
        return;
    case BGSSTEP_LOADHEADER: {
        EBGameSaveStatus failure = BGAMESAVE_LOADFAILED;
        if (!CheckInfoBlock(cardBuffer, &failure)) {
            bGameSaveAbandon(failure);
            return;
        }
        // This bounds every later copy into Eng.data. A save smaller than the buffer is accepted
        // and leaves the buffer's remainder as it was.
        if (card.savedDataSize < 0 || card.savedDataSize > Eng.dataSize) {
            ReportFile("bGameSaveLoad: data size larger than the destination buffer size: %d > %d\n", card.savedDataSize,
                   Eng.dataSize);
            bGameSaveAbandon(BGAMESAVE_LOADFAILED);
            return;
        }
        const int32_t firstData = BGAMESAVE_SECTOR_SIZE - Eng.cardHeaderSize;
        const int32_t inFirst = card.savedDataSize < firstData ? card.savedDataSize : firstData;
        std::memcpy(Eng.data, cardBuffer + Eng.cardHeaderSize, static_cast<size_t>(inFirst));
        card.bytesDone = inFirst;
        Eng.subPhase = card.bytesDone < card.savedDataSize ? BGSSTEP_LOADNEXT : BGSSTEP_END;
        return;
    }
    case BGSSTEP_LOADNEXT: {
        const int32_t remaining = card.savedDataSize - card.bytesDone;
        // After the first sector this falls on a sector boundary: 5,280 + 2,912 = 8,192 for
        // 8,192-byte sectors.
        card.readOffset = Eng.cardHeaderSize + card.bytesDone;
        if (remaining >= BGAMESAVE_SECTOR_SIZE) {
            Read(Eng.data + card.bytesDone, card.readOffset, BGAMESAVE_SECTOR_SIZE,
                 remaining == BGAMESAVE_SECTOR_SIZE ? BGSSTEP_END : BGSSTEP_LOADNEXT);
        } else {
            // Reads are whole sectors, so a last partial one would run past the destination; it
            // goes through cardBuffer, and BGSSTEP_LOADPART copies the needed bytes.
            Read(cardBuffer, card.readOffset, 0, BGSSTEP_LOADPART);
        }
        return;
    }
    case BGSSTEP_LOADPART:
        std::memcpy(Eng.data + card.bytesDone, cardBuffer, static_cast<size_t>(card.savedDataSize - card.bytesDone));
        card.bytesDone = card.savedDataSize;
        Eng.subPhase = BGSSTEP_END;
        return;
    default:
        End();
        return;
    }
}

}   // namespace

uint32_t bGameSaveGet32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 |
           static_cast<uint32_t>(at[2]) << 8 | at[3];
}

void bGameSavePut32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; i++) {
        at[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

// Gives the size without checking that it fits a sector; bGameSavePrepareHeader makes that check.
int bGameSaveHeaderSize(const _TBTexture* icon)
{
    return DataOffset(IconFrames(icon)) + BGAMESAVE_INFO_SIZE;
}

// Returns the header size, or 0 on failure. The Eng fields change only on success, but cardBuffer
// may by then be partly filled. Null data is accepted when the size is 0.
int bGameSavePrepareHeader(const char* gameName, const char* comment, _TBTexture* banner, _TBTexture* icon,
                           const void* data, int size)
{
    const int frames = IconFrames(icon);
    const int d = DataOffset(frames);
    const int headerSize = d + BGAMESAVE_INFO_SIZE;
    if (icon == nullptr || headerSize > BGAMESAVE_SECTOR_SIZE || size < 0 || (data == nullptr && size > 0)) {
        return 0;
    }
    uint8_t* h = cardBuffer;
    std::memset(h, 0, BGAMESAVE_SECTOR_SIZE);
    PutLine(h, gameName);
    PutLine(h + COMMENT_SIZE, comment);
    if (banner != nullptr && !CopyPicture(banner, 0, 96, 32, h + BANNER_OFFSET, h + BANNER_OFFSET + BANNER_BYTES)) {
        return 0;
    }
    for (int frame = 0; frame < frames; frame++) {
        // The frames share one palette, taken from the last frame and stored after all texels. For
        // one frame it starts at 4,672 and ends at 5,184, just where the information block begins.
        uint8_t* palette = frame == frames - 1 ? h + ICON_OFFSET + ICON_BYTES * frames : nullptr;
        if (!CopyPicture(icon, frame, 32, 32, h + ICON_OFFSET + ICON_BYTES * frame, palette)) {
            return 0;
        }
    }
    bGameSavePut32(h + d, BGAMESAVE_VERSION);
    bGameSavePut32(h + d + 4, static_cast<uint32_t>(size));
    bGameSavePut32(h + d + 8, bkCRC32(static_cast<const uint8_t*>(data), size, 0));
    // Has to follow the pictures, version, size and data CRC, since it covers them all; a later
    // change to any of them would make the header fail its check.
    bGameSavePut32(h + d + 12, bkCRC32(h, d + 12, 0));
    for (int i = 0; i < BGAMESAVE_DESCRIPTION_UNITS; i++) {
        h[d + 16 + 2 * i] = static_cast<uint8_t>(bSaveDescription[i] >> 8);
        h[d + 17 + 2 * i] = static_cast<uint8_t>(bSaveDescription[i]);
    }
    const int inFirst = size < BGAMESAVE_SECTOR_SIZE - headerSize ? size : BGAMESAVE_SECTOR_SIZE - headerSize;
    if (inFirst > 0) {
        std::memcpy(h + headerSize, data, static_cast<size_t>(inFirst));
    }
    Eng.cardHeaderSize = headerSize;
    Eng.iconFrames = frames;
    Eng.hasBanner = banner != nullptr ? 1 : 0;
    return headerSize;
}

// During a save or load every step is accepted, and one that SaveStep or LoadStep does not list
// runs End, so the caller must handle steps such as BGSSTEP_MOUNT itself. In other statuses just
// BGSSTEP_END is taken, which finishes a delete.
bool bGameSaveFileStep(int32_t step)
{
    if (bCurrentGameSaveStatus == BGAMESAVE_SAVEINPROGRESS) {
        SaveStep(step);
    } else if (bCurrentGameSaveStatus == BGAMESAVE_LOADINPROGRESS) {
        LoadStep(step);
    } else if (step == BGSSTEP_END) {
        End();
    } else {
        return false;
    }
    return true;
}

// Handles one file per call, with Eng.entries and Eng.foundNames sharing the index headerFile. A
// good file goes on to bGameSaveCheckHeader, which returns here for the next; after the last the
// step becomes BGSSTEP_DECIDE.
void bGameSaveReadHeader()
{
    const int recorded = Eng.entries != nullptr && Eng.entryCount != nullptr ? *Eng.entryCount : 0;
    if (Eng.headerFile >= recorded) {
        Eng.subPhase = BGSSTEP_DECIDE;
        return;
    }
    _TBGameSaveDirEntry& entry = Eng.entries[Eng.headerFile];
    int32_t result = plCardOpen(cardSlot, Eng.foundNames[Eng.headerFile], &Eng.file);
    // A busy or absent card says nothing about the file, so the entry is not marked damaged and
    // headerFile stays on it.
    if (result == PL_CARD_BUSY || result == PL_CARD_NOCARD) {
        bGameSaveExpect(BGSSTEP_HEADERREAD, bCurrentGameSaveStatus, bGameSaveDefaultFailure());
        bGameSaveCheckError(result);
        return;
    }
    if (result != PL_CARD_READY || entry.length < BGAMESAVE_SECTOR_SIZE) {
        if (result == PL_CARD_READY) {
            plCardClose(&Eng.file);
        }
        entry.length = -1;   // damaged: no header to read
        Eng.headerFile++;
        return;
    }
    Eng.fileOpen = 1;
    Read(cardBuffer, 0, 0, BGSSTEP_HEADERCHECK);
}

void bGameSaveCheckHeader()
{
    plCardClose(&Eng.file);
    Eng.fileOpen = 0;
    _TBGameSaveDirEntry& entry = Eng.entries[Eng.headerFile];
    EBGameSaveStatus failure;
    // Checks the header alone: a file whose data is damaged is still listed with its description,
    // and its data CRC is checked when it is loaded.
    if (CheckInfoBlock(cardBuffer, &failure)) {
        std::memcpy(entry.description, cardInfo[cardSlot].description, sizeof entry.description);
    } else {
        entry.length = -1;
    }
    Eng.headerFile++;
    Eng.subPhase = BGSSTEP_HEADERREAD;
}
