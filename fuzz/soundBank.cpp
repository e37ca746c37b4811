// Sound banks: the loader over the file beside a looping sample its parts may
// name; every patch that registered is played plainly and positionally, the
// patches run for a few seconds of frames, then the bank is deleted while
// they play.
#include "bKernel/bResource.h"
#include "bSound/bARAM.h"
#include "bKernel/bString.h"
#include "bSound/bSound.h"
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzHeapCheck heap;
    _TBPackageIndex* package = fzPackageOfOne("fuzz.sbk", "SBNK", data, size);
    if (!package)
        return 0;
    _TBSample sample{};
    sample.info.crc = bkStringCRC("tone.wav", 0);
    sample.flags = BSAMPLEFLAG_LOOP;
    sample.frequency = 32000;
    sample.format = BSAMPLEFORMAT_PCM8;
    sample.length = sample.aramSize = 4096;
    sample.aram = bARAMHeapAlloc(sample.aramSize, 0);
    sample.uploaded = 1;
    bAddGlobalResource(&sample.info, nullptr, BRESOURCETYPE_SAMPLE, 0);
    if (_TBResourceInfo* loaded = bLoadSoundBankByCRC(package, bkStringCRC("fuzz.sbk", 0))) {
        auto* bank = reinterpret_cast<_TBSoundBank*>(loaded);
        const float at[4] = {1, 2, 3, 1};
        for (uint32_t p = 0; p < bank->numPatches; p++) {
            bsPlaySoundPatch(bank->patches[p], 255, 0, 0, 0, nullptr, nullptr);
            bsPlayPositionalSoundPatch(bank->patches[p], at, 200, 0, 0, 1, 50, nullptr);
        }
        for (unsigned t = 0; t < 3000; t += 16)
            bUpdateSoundPatches(t);
        // The patches leave the registry first and play on until their bank goes.
        for (uint32_t p = 0; p < bank->numPatches; p++)
            bDeleteResource(&bank->patches[p]->info);
        bUpdateSoundPatches(3500);
        bDeleteSoundBank(loaded);
        bUpdateSoundPatches(4000);
    }
    bsStopAllSoundPatches();
    bDeleteGlobalResource(&sample.info);
    bARAMHeapFree(sample.aram);
    bkClosePackage(package);
    return 0;
}
