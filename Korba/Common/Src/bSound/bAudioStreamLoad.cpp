// The ASTR loader and deleter, and the "__audiostreamarray__" of a package's
// streams. Each record becomes a native record with its own copies of the
// cue points, markers and parameter blocks, so the file goes once read.
#include <cstring>

#include "bKernel/bDataReader.h"
#include "bKernel/bDebug.h"
#include "bKernel/bPackage.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bAudioStream.h"
#include "bSound/bSoundInternal.h"
#include "bSound/bSoundLoaders.h"

namespace {

// The bits of the flags at play that only the layer sets; a file's are dropped.
constexpr uint32_t kRunTimeFlags = BSTREAMFLAG_CALLERBUFFER | BSTREAMFLAG_PAUSED | BSTREAMFLAG_PREPARE |
                                   BSTREAMFLAG_DELETED | BSTREAMFLAG_FROMARRAY | BSTREAMFLAG_WRAPPED |
                                   BSTREAMFLAG_STOPPING | BSTREAMFLAG_READFAILED;

// This CRC names the package entry that holds the array and also ends the records:
// bLoadAudioStreamArray stops at a record whose word at 0x0C equals it.
uint32_t StreamArrayCRC() { return bkStringCRC("__audiostreamarray__", 0); }

// The bytes a record takes in an array file, its tables included.
uint64_t RecordSize(uint64_t cues, uint64_t markers, uint64_t tracks, uint64_t voices)
{
    // The parameters are 64-bit so that large counts from a file cannot wrap the sum. With 2 cues,
    // 1 marker, 2 tracks and 2 voices, the tables add 8 bytes, one marker and four parameter
    // blocks to the fixed record.
    return BSTREAM_RECORD_SIZE + 4 * cues + BSTREAM_MARKER_SIZE * markers + BSTREAM_PARAMS_SIZE * tracks * voices;
}

// The record at `start` as a native record, or null (with the reason) when
// its counts, tables or data do not hold; `size` is what the record takes.
_TBAudioStream* ReadRecord(const uint8_t* file, uint32_t fileSize, uint32_t start, _TBPackageIndex* package,
                           uint64_t* size, TBRefusal* why)
{
    TBDataReader reader = bDataReader(file, fileSize);
    // Offsets are relative to the record, not the file, so the same code serves a single stream at
    // 0 and any record of an array.
    auto field = [&](uint32_t at) {
        bDataSeek(&reader, uint64_t(start) + at);
        return bDataReadU32(&reader);
    };
    const uint32_t flags = field(0x2C);
    const int32_t tracks = int32_t(field(0x70));
    const int32_t blocks = int32_t(field(0x78));
    const int32_t cues = int32_t(field(0xC0));
    const int32_t markers = int32_t(field(0xE4));
    const int voices = flags & BSTREAMFLAG_STEREO ? 2 : 1;
    // The counts read above are not used until this test has shown that the whole fixed part of
    // the record lies in the file.
    if (reader.failed || !bDataRangeInside(fileSize, start, BSTREAM_RECORD_SIZE)) {
        bRefuse(why, "a record cut short");
        return nullptr;
    }
    // The track count sizes loops over paramOffset and the stream's own per-track arrays, so it
    // must be bounded before any of them is indexed.
    if (tracks < 1 || tracks > BSTREAM_MAX_TRACKS || blocks < 1) {
        bRefuse(why, "a track count outside 1 to 4 or no blocks");
        return nullptr;
    }
    // The counts are cast to unsigned below; a negative one would turn into a huge table size.
    if (cues < 0 || markers < 0) {
        bRefuse(why, "a negative count");
        return nullptr;
    }
    *size = RecordSize(uint32_t(cues), uint32_t(markers), uint32_t(tracks), uint32_t(voices));
    // Every block is read whole from the package file: all of them must lie in it.
    const uint32_t dataStart = field(0x38);
    // dataStart counts package blocks, not bytes: a start of 3 with blocks of 2048 bytes means
    // byte 6144. The product is taken in 64 bits so it cannot wrap past the length test.
    const uint64_t dataAt = uint64_t(dataStart) * package->blockSize;
    // One stream block holds a half for every track, so 5 blocks of a 2-track stream take 10
    // halves. ReadBlock computes its offsets from the same layout.
    const uint64_t dataBytes = uint64_t(uint32_t(blocks)) * bStreamHalfSize(tracks) * uint32_t(tracks);
    if (dataAt + dataBytes > package->fileLength) {
        bRefuse(why, "stream 0x%08x: %d blocks of data from byte %llu run past the package file's %u bytes",
                field(0x0C), blocks, static_cast<unsigned long long>(dataAt), package->fileLength);
        return nullptr;
    }
    // Every table must lie inside the file.
    const uint32_t cueOffset = field(0xC4), markerOffset = field(0xE0);
    // A table's offset counts from the start of its record. Zero is accepted for an empty table,
    // whose offset is never followed.
    auto inside = [&](uint32_t offset, uint64_t bytes) {
        return bytes == 0 || (offset && bDataRangeInside(fileSize, uint64_t(start) + offset, bytes));
    };
    if (!inside(cueOffset, 4ull * uint32_t(cues)) ||
        !inside(markerOffset, uint64_t(BSTREAM_MARKER_SIZE) * uint32_t(markers))) {
        bRefuse(why, "a table outside the file");
        return nullptr;
    }
    uint32_t paramOffset[2 * BSTREAM_MAX_TRACKS] = {};
    for (int t = 0; t < tracks; t++)
        for (int v = 0; v < voices; v++) {
            // The index keeps two places per track even when there is one voice, so a mono stream
            // fills 0, 2, 4 and 6. The file has the same layout: track 1, voice 1 is read from
            // 0xF0 + 8 + 4 = 0xFC.
            paramOffset[t * 2 + v] = field(0xF0 + 8 * t + 4 * v);
            if (!inside(paramOffset[t * 2 + v], BSTREAM_PARAMS_SIZE) || !paramOffset[t * 2 + v]) {
                bRefuse(why, "a parameter block outside the file");
                return nullptr;
            }
        }
    // One allocation: the record, then cues, markers and parameter blocks.
    const uint64_t tables = 4ull * uint32_t(cues) + uint64_t(BSTREAM_MARKER_SIZE) * uint32_t(markers) +
                            uint64_t(BSTREAM_PARAMS_SIZE) * uint32_t(tracks * voices);
    // The tables share the record's allocation, so the single bkHeapFree in bDeleteAudioStream
    // releases them too; none of the table pointers may be freed on its own.
    auto* stream = static_cast<_TBAudioStream*>(bSoundAlloc(sizeof(_TBAudioStream) + tables));
    if (!stream) {
        bRefuse(why, "no memory");
        return nullptr;
    }
    // Clearing the record leaves cues and markers null when their counts are zero, and params null
    // for voices the stream lacks. The tables behind it are filled below.
    std::memset(stream, 0, sizeof *stream);
    stream->info.packageId = package->packageId;
    stream->info.group = bSoundReadU16(file + start + 4);
    stream->info.type = BRESOURCETYPE_AUDIOSTREAM;
    stream->info.crc = field(0x0C);
    stream->value20 = int32_t(field(0x20));
    stream->frequency = int32_t(field(0x24));
    stream->value28 = int32_t(field(0x28));
    // A layer bit let through from a file would mislead the player: with STOPPING set, for
    // instance, bsStopAudioStream would return at once.
    stream->flags = flags & ~kRunTimeFlags;
    stream->dataStart = dataStart;
    stream->trackCount = tracks;
    stream->blockCount = blocks;
    // The word holds a float's bits; copying them through memcpy keeps the value intact, where an
    // integer conversion would change it.
    const uint32_t passBits = field(0xAC);
    std::memcpy(&stream->passLength, &passBits, 4);
    stream->dataLength = field(0xD8);
    stream->cueCount = cues;
    stream->markerCount = markers;
    // The tables begin right behind the record, and `at` moves on by the size of each. The order
    // and sizes here must match the sum in `tables`, or the last copy runs past the allocation.
    auto* at = reinterpret_cast<uint8_t*>(stream + 1);
    if (cues) {
        stream->cues = reinterpret_cast<int32_t*>(at);
        for (int i = 0; i < cues; i++)
            stream->cues[i] = int32_t(bSoundReadU32(file + start + cueOffset + 4 * i));
        at += 4 * cues;
    }
    if (markers) {
        stream->markers = reinterpret_cast<_TBAudioStreamMarker*>(at);
        for (int i = 0; i < markers; i++) {
            const uint8_t* marker = file + start + markerOffset + BSTREAM_MARKER_SIZE * i;
            const uint32_t timeBits = bSoundReadU32(marker);
            std::memcpy(&stream->markers[i].time, &timeBits, 4);
            std::memcpy(stream->markers[i].data, marker + 4, sizeof stream->markers[i].data);
        }
        at += BSTREAM_MARKER_SIZE * markers;
    }
    for (int t = 0; t < tracks; t++)
        for (int v = 0; v < voices; v++) {
            // The params pointers use the same t * 2 + v index as paramOffset, which
            // CreateSoundBuffers relies on when it gives a voice its ADPCM parameters.
            stream->params[t * 2 + v] = at;
            std::memcpy(at, file + start + paramOffset[t * 2 + v], BSTREAM_PARAMS_SIZE);
            at += BSTREAM_PARAMS_SIZE;
        }
    // The run-time fields.
    stream->package = package;
    // No channel means not playing: bsStopAudioStream then returns without touching buffers or
    // files that were never set up.
    stream->channel = BSTREAM_NOCHANNEL;
    stream->status = BSTREAMSTATUS_STOPPED;
    stream->voicesPerTrack = voices;
    stream->playFlags = stream->flags;
    stream->slot = -1;
    for (int t = 0; t < BSTREAM_MAX_TRACKS; t++)
        stream->volume[t] = 255;
    return stream;
}

}   // namespace

// Walks the records, which lie back to back, and registers each as a global resource. Returns how
// many were added; those added before a refused record stay registered.
int bLoadAudioStreamArray(_TBPackageIndex* package)
{
    const uint32_t arrayCrc = StreamArrayCRC();
    int size = 0;
    uint8_t* file = bLoadPackageArrayFile(package, arrayCrc, &size);
    if (!file)
        return 0;
    int count = 0;
    uint64_t start = 0;
    // The size test comes first, so the CRC is read only when a whole fixed record is left. The
    // walk ends at the closing CRC or when fewer bytes than a record remain.
    while (start + BSTREAM_RECORD_SIZE <= uint64_t(size) && bSoundReadU32(file + start + 0x0C) != arrayCrc) {
        uint64_t recordSize = 0;
        TBRefusal why{};
        _TBAudioStream* stream = ReadRecord(file, uint32_t(size), uint32_t(start), package, &recordSize, &why);
        if (!stream) {
            // Without its size the next record cannot be found: the rest goes.
            bRefuseEntry(BDVERBOSEMODULE_SOUND, "bLoadAudioStreamArray", package, arrayCrc, "%s", why.text);
            break;
        }
        // ReadRecord masks this flag out of the file's bits, so it is set afterwards, and
        // playFlags, copied inside ReadRecord, has to be copied again.
        stream->flags |= BSTREAMFLAG_FROMARRAY;
        stream->playFlags = stream->flags;
        bAddGlobalResource(&stream->info, package, BRESOURCETYPE_AUDIOSTREAM, stream->info.group);
        count++;
        // The size includes the record's tables, so the next record starts right behind them.
        start += recordSize;
    }
    bFreePackageFile(package, file);
    return count;
}

// Loads one stream from an entry of its own. Returns null when the entry is missing, refused or is
// the array; otherwise the caller gets the new record, which is not registered here.
_TBResourceInfo* bLoadAudioStreamByCRC(_TBPackageIndex* package, uint32_t crc)
{
    // The array's own entry is read by bLoadAudioStreamArray, never as one stream.
    if (crc == StreamArrayCRC())
        return nullptr;
    int size = 0;
    auto* file = static_cast<uint8_t*>(bkLoadFileByCRC(package, crc, nullptr, &size, nullptr, 0));
    if (!file)
        return nullptr;
    uint64_t recordSize = 0;
    TBRefusal why{};
    _TBAudioStream* stream = ReadRecord(file, uint32_t(size), 0, package, &recordSize, &why);
    if (!stream)
        bRefuseEntry(BDVERBOSEMODULE_SOUND, "bLoadAudioStreamByCRC", package, crc, "%s", why.text);
    else
        stream->info.crc = crc;
    // The file can go whether or not the record was accepted, since an accepted stream holds
    // copies and no pointers into it.
    bFreePackageFile(package, file);
    return stream ? &stream->info : nullptr;
}

// The order matters. The stop waits for reads still landing in the buffer and clears the channel;
// bsFreeAudioStreamData refuses a stream that still has one, and would leave a caller's buffer
// behind. The record goes last because both calls use it.
void bDeleteAudioStream(_TBResourceInfo* resource)
{
    // The cast back from the resource info needs `info` to stay the first member of
    // _TBAudioStream.
    auto* stream = reinterpret_cast<_TBAudioStream*>(resource);
    if (!stream)
        return;
    bsStopAudioStream(stream);
    bsFreeAudioStreamData(stream);
    bkHeapFree(stream);
}
