// Streams for the tests of the stream handler and its users: tones the
// stream builder packs, and the frame that plays them.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "Platform/plOS.h"
#include "bKernel/bBkgLoad.h"
#include "bKernel/bKernel.h"
#include "feCore/CFStreamHandler.h"
#include "stream/stream.h"

// A stream of the tracks (one voice each) of about `seconds` of the same tone.
inline StreamSource ToneStream(const std::string& name, double seconds, int rate, int tracks = 1, bool loop = false)
{
    StreamSource source;
    source.name = name;
    source.rate = rate;
    source.loop = loop;
    std::vector<int16_t> tone(size_t(seconds * rate));
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = int16_t(4000 * std::sin(double(i) * 0.1));
    source.tracks.assign(size_t(tracks), {tone});
    return source;
}

// A sixtieth of a second: the kernel's update, the disc's reads, then the handler's passes.
inline void StreamFrame(CFStreamHandler* handler)
{
    plClockAdvance(OSTime(OS_TIMER_CLOCK / 60));
    bkUpdate(BKUPDATE_ALL);
    while (!bIsBkgWorkerIdle())
        OSYieldThread();
    handler->fUpdate();
}
