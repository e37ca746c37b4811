// The SBNK loader and deleter: the bank's file is read by fields into native
// records, its patches registered one by one so that a sequence finds the
// patches before it by name.
#include <cstring>

#include "bKernel/bDataReader.h"
#include "bKernel/bDebug.h"
#include "bKernel/bPackage.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bSoundInternal.h"
#include "bSound/bSoundLoaders.h"
#include "bSound/bSoundPatch.h"
#include "bSound/bSoundSystem.h"

namespace {

// Turns a bank file into heap records and takes them apart again. The loader reads the header,
// then each patch with its parts and envelopes or its tracks, steps and events, through a
// BankReader whose failed flag ends the load. Patch records are allocated singly, while everything
// beneath them comes from blocks chained to the bank, so a patch can stay registered after its
// bank is freed. bankList holds the fully loaded banks, and the deleters walk it to clear pointers
// to a patch or sample that is going.
constexpr uint32_t kPatchSize = 52, kPartSize = 40, kEnvelopeSize = 0x13, kTrackSize = 16, kStepSize = 20;

_TBSoundBank* bankList = nullptr;

// Every native record of a bank comes from a block chained to the bank, so
// the bank's deleter frees them all. The memory is cleared.
void* BankAlloc(_TBSoundBank* bank, uint64_t bytes)
{
    // The start of each block links to the block allocated before it. Sixteen bytes are reserved,
    // more than the pointer needs, so that the records behind it keep the block's own alignment up
    // to 16.
    constexpr uint64_t header = 16;
    auto* block = static_cast<uint8_t*>(bSoundAlloc(header + bytes));
    std::memset(block, 0, size_t(header + bytes));
    std::memcpy(block, &bank->blocks, sizeof(void*));
    bank->blocks = block;
    return block + header;
}

void FreeBankBlocks(_TBSoundBank* bank)
{
    for (void* block = bank->blocks; block;) {
        void* next;
        // The link lies inside the block, so it is read before the block is freed.
        std::memcpy(&next, block, sizeof next);
        bkHeapFree(block);
        block = next;
    }
    bank->blocks = nullptr;
}

// A count of 0 gives null and allocates nothing. The records are cleared bytes with no constructor
// run, so T must be a type whose all-zero state is a valid empty one.
template <typename T>
T* BankArray(_TBSoundBank* bank, uint64_t count)
{
    return count ? static_cast<T*>(BankAlloc(bank, count * sizeof(T))) : nullptr;
}

// Reads a bank's records; the first offset or count outside the file fails
// the whole bank.
struct BankReader {
    TBDataReader in;
    _TBSoundBank* bank;

    // Moves to an offset where `count` records of `size` bytes lie inside the
    // file; false (failed) otherwise. Offset 0 is no table.
    bool Table(uint32_t offset, uint64_t count, uint64_t size)
    {
        // Nothing in this reader clears the flag again, so one bad range still fails the bank even
        // if later ranges are good.
        if (!bDataRangeInside(in.size, offset, count, size))
            in.failed = true;
        return bDataSeek(&in, offset);
    }

    // Null means either that there is no envelope (offset 0) or that a range was bad; in.failed
    // tells the two apart. The reader's position is moved, so a caller must seek before reading
    // on.
    _TBSoundEnvelope* Envelope(uint32_t offset)
    {
        if (!offset || !Table(offset, 1, kEnvelopeSize))
            return nullptr;
        auto* env = BankArray<_TBSoundEnvelope>(bank, 1);
        env->oscillatorRate = bDataReadF32(&in);
        env->oscillatorDepth = bDataReadF32(&in);
        const uint32_t points = bDataReadU32(&in);
        env->oscillatorDelay = bDataReadF32(&in);
        env->flags = bDataReadU16(&in);
        env->numPoints = bDataReadU8(&in);
        // With no points offset or no count the curve is left out: points stays null from the
        // cleared memory, while the oscillator fields already read are kept.
        if (!points || !env->numPoints) {
            env->numPoints = 0;
            return env;
        }
        if (!Table(points, env->numPoints, 8))
            return nullptr;
        // A point is two floats, 8 bytes in the file: 3 points take 24 bytes and fill values[0] to
        // values[5].
        auto* values = BankArray<float>(bank, 2u * env->numPoints);
        for (int i = 0; i < 2 * env->numPoints; i++)
            values[i] = bDataReadF32(&in);
        env->points = values;
        return env;
    }

    bool Parts(_TBSoundPatch* patch, uint32_t offset)
    {
        if (!patch->count)
            return true;
        // The whole table is checked before anything is allocated, so a count too large for the
        // file fails without asking for memory.
        if (!Table(offset, patch->count, kPartSize))
            return false;
        patch->parts = BankArray<_TBSoundPart>(bank, patch->count);
        for (uint32_t i = 0; i < patch->count; i++) {
            _TBSoundPart& part = patch->parts[i];
            // Reading the previous part's envelopes moved the reader, so each part is sought
            // afresh: part 2 of a table at 0x100 starts at 0x150.
            bDataSeek(&in, uint64_t(offset) + uint64_t(i) * kPartSize);
            part.sample = bkFindSampleByCRC(bDataReadU32(&in), 0, BRESOURCEGROUP_ANY, 0);
            // The offsets are only noted here. Following one now would move the reader away from
            // the rest of this part's fields.
            uint32_t envelopes[3];
            for (uint32_t& e : envelopes)
                e = bDataReadU32(&in);
            part.volume = int16_t(bDataReadU16(&in));
            part.pitch = int16_t(bDataReadU16(&in));
            // The reader returns unsigned values and the cast restores the sign: 0xFF01 becomes a
            // pan of -255.
            part.pan = int16_t(bDataReadU16(&in));
            part.flags = bDataReadU16(&in);
            part.volumeVariation = bDataReadU8(&in);
            part.pitchVariation = bDataReadU8(&in);
            part.panVariation = bDataReadU8(&in);
            part.volumeDirection = bDataReadU8(&in);
            part.pitchDirection = bDataReadU8(&in);
            part.panDirection = bDataReadU8(&in);
            part.pitchRange = int16_t(bDataReadU16(&in));
            part.length = bDataReadF32(&in);
            part.frequency = bDataReadU32(&in);
            for (int e = 0; e < 3; e++)
                part.envelope[e] = Envelope(envelopes[e]);
        }
        return !in.failed;
    }

    bool Events(_TBSoundStep& step, uint32_t offset)
    {
        if (!step.numEvents)
            return true;
        // The events follow each other, each as long as its choices.
        if (!Table(offset, step.numEvents, 8))
            return false;
        // The check above counted 8 bytes an event, the least one can take, which bounds this
        // allocation by the file's size. The choices are checked event by event below.
        step.events = BankArray<_TBSoundEvent>(bank, step.numEvents);
        uint64_t at = offset;
        for (uint32_t i = 0; i < step.numEvents && !in.failed; i++) {
            _TBSoundEvent& event = step.events[i];
            if (!bDataSeek(&in, at))
                return false;
            event.time = bDataReadF32(&in);
            event.silentChoices = int16_t(bDataReadU16(&in));
            event.numChoices = int16_t(bDataReadU16(&in));
            // This returns false without setting in.failed; Tracks passes the result up and the
            // loader sets the flag.
            if (event.silentChoices < 0 || event.numChoices < 0)
                return false;
            // The position is 64-bit and is capped at UINT32_MAX, so a large one cannot wrap round
            // to a small offset that would pass the check.
            if (!Table(uint32_t(std::min<uint64_t>(at + 8, UINT32_MAX)), uint64_t(event.numChoices), 4))
                return false;
            event.choices = BankArray<_TBSoundPatch*>(bank, uint64_t(event.numChoices));
            // The lookup is made once, at load. A sequence is registered only after its tracks are
            // read, so at this point this bank has registered neither it nor any patch after it.
            for (int c = 0; c < event.numChoices; c++)
                event.choices[c] = bkFindSoundPatchByCRC(bDataReadU32(&in), 0, BRESOURCEGROUP_ANY, 0);
            // An event with 3 choices takes 8 + 12 = 20 bytes, so the one after an event at 0x100
            // starts at 0x114.
            at += 8 + 4 * uint64_t(event.numChoices);
        }
        return !in.failed;
    }

    bool Tracks(_TBSoundPatch* patch, uint32_t offset)
    {
        if (!patch->count)
            return true;
        if (!Table(offset, patch->count, kTrackSize))
            return false;
        patch->tracks = BankArray<_TBSoundTrack>(bank, patch->count);
        for (uint32_t i = 0; i < patch->count; i++) {
            _TBSoundTrack& track = patch->tracks[i];
            bDataSeek(&in, uint64_t(offset) + uint64_t(i) * kTrackSize);
            const uint32_t steps = bDataReadU32(&in);
            track.numSteps = bDataReadU32(&in);
            track.startTime = bDataReadF32(&in);
            track.volume = int16_t(bDataReadU16(&in));
            // An empty track is not an error: its steps pointer stays null from the cleared
            // memory.
            if (!track.numSteps)
                continue;
            if (!Table(steps, track.numSteps, kStepSize))
                return false;
            track.steps = BankArray<_TBSoundStep>(bank, track.numSteps);
            for (uint32_t s = 0; s < track.numSteps; s++) {
                _TBSoundStep& step = track.steps[s];
                // Events moves the reader, hence the seek for each step. The first 4 bytes of a
                // step are skipped: step 3 of a list at 0x200 is read from 0x200 + 60 + 4 = 0x240.
                bDataSeek(&in, uint64_t(steps) + uint64_t(s) * kStepSize + 4);
                step.numEvents = bDataReadU32(&in);
                const uint32_t events = bDataReadU32(&in);
                step.minDelay = bDataReadF32(&in);
                step.maxDelay = bDataReadF32(&in);
                if (!Events(step, events))
                    return false;
            }
        }
        return !in.failed;
    }
};

// Stops every instance playing the patch and silences every choice of a
// live bank that names it; a sequence that chose it plays on.
void ForgetPatch(const _TBSoundPatch* patch)
{
    for (_TBSoundSequenceInstance& seq : bPlayingSequences)
        if (seq.state != BPATCHSTATE_FREE && seq.patch == patch)
            bFreeSequenceInstance(seq);
    for (_TBSoundPartInstance& inst : bPlayingParts)
        if (inst.state != BPATCHSTATE_FREE && inst.patch == patch)
            bStopPartInstance(inst);
    for (_TBSoundBank* bank = bankList; bank; bank = bank->next)
        for (uint32_t p = 0; p < bank->numPatches; p++) {
            _TBSoundPatch* owner = bank->patches[p];
            // count means parts in a part patch, whose tracks pointer is null, so the walk below
            // must not run for one.
            if (owner->kind == BSOUNDPATCH_PARTS)
                continue;
            for (uint32_t t = 0; t < owner->count; t++)
                for (uint32_t s = 0; s < owner->tracks[t].numSteps; s++) {
                    const _TBSoundStep& step = owner->tracks[t].steps[s];
                    // Only the slot is cleared. numChoices is left alone, so the other choices
                    // keep their indexes.
                    for (uint32_t e = 0; e < step.numEvents; e++)
                        for (int c = 0; c < step.events[e].numChoices; c++)
                            if (step.events[e].choices[c] == patch)
                                step.events[e].choices[c] = nullptr;
                }
        }
}

// Walking the links rather than the banks makes the head and the middle of the list one case. A
// bank that never joined, as after a failed load, is not found and nothing changes.
void Unlink(_TBSoundBank* bank)
{
    for (_TBSoundBank** link = &bankList; *link; link = &(*link)->next)
        if (*link == bank) {
            *link = bank->next;
            return;
        }
}

}   // namespace

_TBResourceInfo* bLoadSoundBankByCRC(_TBPackageIndex* package, uint32_t crc)
{
    int size = 0;
    auto* file = static_cast<uint8_t*>(bkLoadFileByCRC(package, crc, nullptr, &size, nullptr, 0));
    if (!file)
        return nullptr;
    const bool inMemory = package->packageId & BPACKAGEID_MEMORY;
    auto* bank = static_cast<_TBSoundBank*>(bSoundAlloc(sizeof(_TBSoundBank)));
    std::memset(bank, 0, sizeof *bank);
    BankReader reader{bDataReader(file, uint32_t(size)), bank};
    TBDataReader& in = reader.in;
    bank->info.packageId = package->packageId;
    bank->info.group = bResourceFileGroup(file, uint32_t(size));
    bank->info.type = BRESOURCETYPE_SOUNDBANK;
    bank->info.crc = crc;
    bank->copied = (package->flags & BPACKAGE_SOUNDHEADERS) ? 1 : 0;
    bDataSeek(&in, 0x20);
    bank->size = bDataReadU32(&in);
    bank->numPatches = bDataReadU32(&in);
    bDataSeek(&in, 0x30);
    const uint32_t first = bDataReadU32(&in);
    if (!in.failed && bank->numPatches)
        reader.Table(first, bank->numPatches, kPatchSize);
    if (!in.failed)
        bank->patches = BankArray<_TBSoundPatch*>(bank, bank->numPatches);
    // Each patch is its own record: it may outlive the bank in the registry.
    const uint32_t count = in.failed ? 0 : bank->numPatches;
    // The count restarts at 0 and grows with each record stored, so a load that fails midway
    // leaves the deleter only filled slots to walk.
    bank->numPatches = 0;
    for (uint32_t i = 0; i < count && !in.failed; i++) {
        auto* patch = static_cast<_TBSoundPatch*>(bSoundAlloc(sizeof(_TBSoundPatch)));
        std::memset(patch, 0, sizeof *patch);
        bank->patches[bank->numPatches++] = patch;
        patch->bank = bank;
        // With the first record at 0x40, patch 2 lies at 0x40 + 104 = 0xA8 and its CRC is read
        // from 0xB4.
        const uint64_t at = first + uint64_t(i) * kPatchSize;
        bDataSeek(&in, at + 0x0C);
        patch->info.crc = bDataReadU32(&in);
        bDataSeek(&in, at + 0x22);
        patch->kind = bDataReadU16(&in);
        const uint32_t table = bDataReadU32(&in);
        patch->count = bDataReadU32(&in);
        patch->flags = bDataReadU32(&in);
        patch->exclusivity = bDataReadU16(&in);
        patch->priority = bDataReadU16(&in);
        // Any kind other than BSOUNDPATCH_PARTS is read as a sequence. The record is already in
        // bank->patches, so a failure here still gets it freed with the bank.
        if (patch->kind == BSOUNDPATCH_PARTS ? !reader.Parts(patch, table) : !reader.Tracks(patch, table)) {
            in.failed = true;
            break;
        }
        patch->reserved = 0;
        bAddGlobalResource(&patch->info, package, BRESOURCETYPE_SOUNDPATCH, bank->info.group);
        // Set only once the patch is in the registry, so that the failure path below removes just
        // those that got there.
        patch->registered = 1;
    }
    // The native records hold copies of what they need, so the file can go. Bytes of a package
    // held in memory belong to the package and stay.
    if (!inMemory)
        bkHeapFree(file);
    if (in.failed) {
        bRefuseEntry(BDVERBOSEMODULE_SOUND, "bLoadSoundBankByCRC", package, crc, "a table lies outside the bank");
        // The patches registered so far go again, and with them the bank.
        for (uint32_t p = 0; p < bank->numPatches; p++)
            if (bank->patches[p]->registered) {
                // The patch's bank pointer is still set, so bDeleteSoundPatch leaves the record
                // allocated; with registered at 0, bDeleteSoundBank then frees it.
                bDeleteGlobalResource(&bank->patches[p]->info);
                bank->patches[p]->registered = 0;
            }
        // Half read, it never joins the live banks that the deleter walks.
        bDeleteSoundBank(&bank->info);
        return nullptr;
    }
    bank->next = bankList;
    bankList = bank;
    return &bank->info;
}

void bDeleteSoundBank(_TBResourceInfo* resource)
{
    // The cast relies on info being the bank's first member.
    auto* bank = reinterpret_cast<_TBSoundBank*>(resource);
    if (!bank)
        return;
    // Out of the live banks first: the choices walked below are the others'.
    Unlink(bank);
    for (uint32_t p = 0; p < bank->numPatches; p++) {
        _TBSoundPatch* patch = bank->patches[p];
        if (!patch)
            continue;
        // This comes before the parts and tracks are let go, because playing instances hold
        // pointers into them.
        ForgetPatch(patch);
        patch->bank = nullptr;
        patch->parts = nullptr;
        patch->tracks = nullptr;
        patch->count = 0;
        // A patch still registered stays behind as an empty record with no bank, and
        // bDeleteSoundPatch frees it later. One whose entry has already gone has no other owner,
        // so it is freed here.
        if (!patch->registered)
            bkHeapFree(patch);
    }
    // The patches array itself lies in one of these blocks, so they can go only after the loop
    // above.
    FreeBankBlocks(bank);
    bkHeapFree(bank);
}

_TBResourceInfo* bLoadSoundPatchByCRC(_TBPackageIndex*, uint32_t)
{
    return nullptr;
}

void bDeleteSoundPatch(_TBResourceInfo* resource)
{
    auto* patch = reinterpret_cast<_TBSoundPatch*>(resource);
    if (!patch)
        return;
    patch->registered = 0;
    // A live bank still lists this record, so only the flag drops and the bank's deleter frees it.
    // Freeing it here would leave a dangling pointer in bank->patches.
    if (patch->bank)
        return;
    ForgetPatch(patch);
    bkHeapFree(patch);
}

void bForgetPatchSample(const _TBSample* sample)
{
    for (_TBSoundPartInstance& inst : bPlayingParts)
        if (inst.state != BPATCHSTATE_FREE && inst.sample == sample)
            bStopPartInstance(inst);
    // The parts remain in their patches with a null sample, the same state as when a sample was
    // not found at load.
    for (_TBSoundBank* bank = bankList; bank; bank = bank->next)
        for (uint32_t p = 0; p < bank->numPatches; p++) {
            _TBSoundPatch* patch = bank->patches[p];
            if (patch->kind == BSOUNDPATCH_PARTS)
                for (uint32_t i = 0; i < patch->count; i++)
                    if (patch->parts[i].sample == sample)
                        patch->parts[i].sample = nullptr;
        }
}
