// The LIPS loader and deleter, and the "__lipsyncarray__" of procedural tracks.
#include <cstring>

#include "bKernel/bDataReader.h"
#include "bKernel/bDebug.h"
#include "bKernel/bPackage.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bLipSync.h"
#include "bSound/bSoundInternal.h"

namespace {

// Turns lip sync entries of a package into native track records, either one by one by CRC or all
// together from the procedural array. Both paths parse the same fixed-size header and build the
// record in one shared helper. The single loader also copies the frame data behind the record, so
// the package file is freed before a track is handed out. The array loader registers its tracks
// itself, while the single loader returns its track to the caller.
constexpr uint32_t kRecordSize = 0x30;

uint32_t ArrayCRC() { return bkStringCRC("__lipsyncarray__", 0); }

// The header fields of one 48-byte record; the rates are always the defaults.
struct Header {
    uint16_t group;
    uint32_t crc, frames, flags;
    uint8_t loudness;
};

// Seeks are relative to where the record starts and the last one lands on the next record, so
// repeated calls walk an array. Nothing is checked here: the caller must test the reader's failed
// flag before using the result.
Header ReadHeader(TBDataReader* reader)
{
    Header h{};
    const uint32_t start = reader->position;
    bDataSeek(reader, uint64_t(start) + 4);
    h.group = bDataReadU16(reader);
    bDataSeek(reader, uint64_t(start) + 0x0C);
    h.crc = bDataReadU32(reader);
    bDataSeek(reader, uint64_t(start) + 0x20);
    h.frames = bDataReadU32(reader);
    h.flags = bDataReadU32(reader);
    bDataReadU8(reader);
    h.loudness = bDataReadU8(reader);
    bDataSeek(reader, uint64_t(start) + kRecordSize);
    return h;
}

// A native record with room for `dataBytes` of frame data after it.
_TBLipSync* NewTrack(const Header& h, _TBPackageIndex* package, uint32_t crc, uint64_t dataBytes)
{
    // Record and frame data share one allocation, so a single free releases both. Only the record
    // is zeroed; the caller fills the bytes after it.
    auto* track = static_cast<_TBLipSync*>(bSoundAlloc(sizeof(_TBLipSync) + dataBytes));
    if (!track)
        return nullptr;
    std::memset(track, 0, sizeof *track);
    track->info.packageId = package->packageId;
    track->info.group = h.group;
    track->info.type = BRESOURCETYPE_LIPSYNC;
    track->info.crc = crc;
    track->frameCount = h.frames;
    // These two bits describe the state of a loaded track, so values found in the file are
    // dropped.
    track->flags = h.flags & ~(BLIPSYNC_DELETED | BLIPSYNC_FROMARRAY);
    track->loudness = h.loudness;
    for (int i = 0; i < 3; i++)
        track->rates[i] = uint16_t(bLipSyncDefaultFrequencies[i] * 4096.0f);
    return track;
}

}   // namespace

_TBResourceInfo* bLoadLipSyncByCRC(_TBPackageIndex* package, uint32_t crc)
{
    // The array's own entry is read by bLoadLipSyncArray, never as one track.
    if (crc == ArrayCRC())
        return nullptr;
    int size = 0;
    auto* file = static_cast<uint8_t*>(bkLoadFileByCRC(package, crc, nullptr, &size, nullptr, 0));
    if (!file)
        return nullptr;
    TBDataReader reader = bDataReader(file, uint32_t(size));
    const Header h = ReadHeader(&reader);
    uint64_t dataBytes = 0;
    if (!(h.flags & BLIPSYNC_PROCEDURAL))
        dataBytes = uint64_t(h.frames) * (1 + (h.flags & BLIPSYNC_VISEMES ? (h.flags & BLIPSYNC_WEIGHTS ? 9 : 1) : 0));
    const uint8_t* data = bDataTake(&reader, dataBytes);
    // One test after the last read covers both header and frame data.
    if (reader.failed) {
        bRefuseEntry(BDVERBOSEMODULE_SOUND, "bLoadLipSyncByCRC", package, crc, "a track shorter than its frames");
        bFreePackageFile(package, file);
        return nullptr;
    }
    _TBLipSync* track = NewTrack(h, package, crc, dataBytes);
    // Procedural tracks and tracks of zero frames keep null stream pointers.
    if (track && dataBytes) {
        auto* copy = reinterpret_cast<uint8_t*>(track + 1);
        std::memcpy(copy, data, dataBytes);
        track->amplitudes = copy;
        if (h.flags & BLIPSYNC_VISEMES)
            track->visemes = copy + h.frames;
    }
    bFreePackageFile(package, file);
    return track ? &track->info : nullptr;
}

int bLoadLipSyncArray(_TBPackageIndex* package)
{
    const uint32_t arrayCrc = ArrayCRC();
    int size = 0;
    uint8_t* file = bLoadPackageArrayFile(package, arrayCrc, &size);
    if (!file)
        return 0;
    // The records up to the closing one must all be there before any is registered.
    TBDataReader reader = bDataReader(file, uint32_t(size));
    uint32_t records = 0;
    // The closing record carries the array's own CRC. A record counted as the reader fails does no
    // harm, since the count is then discarded.
    while (!reader.failed && ReadHeader(&reader).crc != arrayCrc)
        records++;
    if (reader.failed) {
        bRefuseEntry(BDVERBOSEMODULE_SOUND, "bLoadLipSyncArray", package, arrayCrc, "no closing record");
        bFreePackageFile(package, file);
        return 0;
    }
    int count = 0;
    reader = bDataReader(file, uint32_t(size));
    for (uint32_t i = 0; i < records; i++) {
        const Header h = ReadHeader(&reader);
        // Records here have no frame data: only procedural ones can be used.
        if (!(h.flags & BLIPSYNC_PROCEDURAL)) {
            bRefuseEntry(BDVERBOSEMODULE_SOUND, "bLoadLipSyncArray", package, h.crc, "a data track in the array");
            continue;
        }
        _TBLipSync* track = NewTrack(h, package, h.crc, 0);
        if (!track)
            break;
        // Set after NewTrack, which strips this bit.
        track->flags |= BLIPSYNC_FROMARRAY;
        bAddGlobalResource(&track->info, package, BRESOURCETYPE_LIPSYNC, h.group);
        count++;
    }
    bFreePackageFile(package, file);
    return count;
}

void bDeleteLipSync(_TBResourceInfo* resource)
{
    auto* track = reinterpret_cast<_TBLipSync*>(resource);
    if (!track)
        return;
    // Controllers hold a pointer to the track, so they must be ended before its memory goes.
    bLipSyncEndTrack(track);
    bkHeapFree(track);
}
