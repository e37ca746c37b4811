// Samples: the loader over the file; what loads is uploaded to audio memory,
// played on two channels (as its header says, and forced to loop at a rate
// far above it), mixed for a few audio frames, in which the voices decode
// audio memory by the addresses the file gave, then stopped and deleted.
#include <vector>

#include "Platform/plAudio.h"
#include "bKernel/bString.h"
#include "bSound/bARAM.h"
#include "bSound/bSample.h"
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzHeapCheck heap;
    _TBPackageIndex* package = fzPackageOfOne("fuzz.wav", "SAMP", data, size);
    if (!package)
        return 0;
    if (_TBResourceInfo* loaded = bLoadSampleByCRC(package, bkStringCRC("fuzz.wav", 0))) {
        bUpdateARAM();
        auto* sample = reinterpret_cast<_TBSample*>(loaded);
        bsPlaySample(sample, 255, 0, 0, 0);
        bsPlaySample(sample, 200, -100, 1000000, BSAMPLEFLAG_FORCELOOP);
        std::vector<int16_t> frame(size_t(plAudioFrameSamples()) * 2);
        for (int i = 0; i < 8; i++)
            plAudioMixFrame(frame.data());
        bsStopAllChannels();
        bDeleteSample(loaded);
    }
    bkClosePackage(package);
    return 0;
}
