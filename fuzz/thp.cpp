// THP movies: every check of opening, then every frame from the first, each
// split into its components with its picture and sound decoded, following
// the next-frame sizes as the reader does.
#include <vector>

#include "bDisplay/bTHPFile.h"
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    THPFileInfo info;
    if (size > UINT32_MAX || !THPReadInfo(data, uint32_t(size), &info))
        return 0;
    const THPHeader& h = info.header;
    const uint32_t w = info.video.xSize, hgt = info.video.ySize;
    std::vector<uint8_t> planes(size_t(w) * hgt * 3 / 2);
    std::vector<int16_t> sound(2 * size_t(h.audioMaxSamples < 65536 ? h.audioMaxSamples : 65536));
    uint64_t offset = h.movieDataOffsets;
    uint32_t frameSize = h.firstFrameSize;
    for (uint32_t i = 0; i < h.numFrames && i < 64; ++i) {
        if (offset + frameSize > size)
            break;
        // An exact copy of the read, so that any read past it is caught.
        std::vector<uint8_t> buffer(data + offset, data + offset + frameSize);
        THPFrame frame;
        if (!THPSplitFrame(buffer.data(), frameSize, info, &frame))
            break;
        for (uint32_t c = 0; c < info.numComponents; ++c) {
            if (info.frameComp[c] == THP_VIDEO_COMP)
                THPVideoDecode(frame.data[c], frame.size[c], info.video, planes.data(), planes.data() + w * hgt,
                               planes.data() + w * hgt + w * hgt / 4);
            else
                THPAudioDecode(frame.data[c], frame.size[c], 0, info.audio.sndNumTracks, sound.data(),
                               uint32_t(sound.size() / 2));
        }
        offset += frameSize;
        frameSize = frame.nextSize;
    }
    return 0;
}
