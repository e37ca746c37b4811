// Sound start-up and shutdown, the audio-frame callback, the sound mode and
// the decibel table.
#include "bSound/bSoundSystem.h"

#include <cstring>

#include "Platform/plAudio.h"
#include "Platform/plOS.h"
#include "bKernel/bEvent.h"
#include "bKernel/bKernel.h"
#include "bSound/bARAM.h"
#include "bSound/bAudioStream.h"
#include "bSound/bSample.h"
#include "bSound/bSoundStartup.h"

// Brings the sound layer up and down in three stages (audio hardware and voices, channel and patch
// tables, music), called through a table of function pointers. bSoundInfo carries the mode, output
// rate and initialised flag. Once running, the audio callback refreshes the mixer, an event marks
// samples whose transfer is done, and a mode change passes through the system, mixer and voice
// settings with the reverb off meanwhile.
TBSoundInfo bSoundInfo;
int bAutoListener = 1;

// 2000 × log10(i / 255) truncated, but entry 0 (silence) and entry 254,
// which full volume at full global volume reaches (255 × 255 >> 8).
const int32_t bByteToDecibelLUT[256] = {
    -10000, -4813, -4211, -3858, -3608, -3415, -3256, -3122, -3006, -2904, -2813, -2730,
    -2654, -2585, -2520, -2460, -2404, -2352, -2302, -2255, -2211, -2168, -2128, -2089,
    -2052, -2017, -1983, -1950, -1918, -1888, -1858, -1830, -1802, -1776, -1750, -1724,
    -1700, -1676, -1653, -1630, -1608, -1587, -1566, -1546, -1526, -1506, -1487, -1468,
    -1450, -1432, -1415, -1397, -1381, -1364, -1348, -1332, -1316, -1301, -1286, -1271,
    -1256, -1242, -1228, -1214, -1200, -1187, -1173, -1160, -1148, -1135, -1122, -1110,
    -1098, -1086, -1074, -1062, -1051, -1040, -1028, -1017, -1006, -996, -985, -974,
    -964, -954, -944, -934, -924, -914, -904, -894, -885, -876, -866, -857,
    -848, -839, -830, -821, -813, -804, -795, -787, -779, -770, -762, -754,
    -746, -738, -730, -722, -714, -706, -699, -691, -684, -676, -669, -661,
    -654, -647, -640, -633, -626, -619, -612, -605, -598, -591, -585, -578,
    -571, -565, -558, -552, -546, -539, -533, -527, -520, -514, -508, -502,
    -496, -490, -484, -478, -472, -466, -460, -455, -449, -443, -438, -432,
    -426, -421, -415, -410, -404, -399, -394, -388, -383, -378, -372, -367,
    -362, -357, -352, -347, -342, -336, -331, -327, -322, -317, -312, -307,
    -302, -297, -292, -288, -283, -278, -274, -269, -264, -260, -255, -251,
    -246, -241, -237, -233, -228, -224, -219, -215, -211, -206, -202, -198,
    -193, -189, -185, -181, -176, -172, -168, -164, -160, -156, -152, -148,
    -144, -140, -136, -132, -128, -124, -120, -116, -112, -108, -104, -101,
    -97, -93, -89, -85, -82, -78, -74, -70, -67, -63, -59, -56,
    -52, -49, -45, -41, -38, -34, -31, -27, -24, -20, -17, -13,
    -10, -6, 0, 0,
};

namespace {

// Start-up creates and shutdown deletes events from this one list, so a name added here is covered
// by both.
const char* const kMusicEvents[] = {"_AudioBkgLoad1", "_AudioBkgLoad2", "_AudioBkgDMA1", "_AudioBkgDMA2"};

// A sample's transfer into audio memory has completed.
void WaveDMACallback(char*, char*, void* data, void*)
{
    // The sample pointer travels as the event's data and is written through here, so the record
    // must still exist when the event fires.
    if (auto* sample = static_cast<_TBSample*>(data))
        sample->uploaded = 1;
}

}   // namespace

const TBSoundStartup bDefaultSoundStartup = {
    bInitSpecificWave,    bShutdownSpecificWave, bInitGenericWave,
    bShutdownGenericWave, bInitSpecificMusic,    bShutdownSpecificMusic,
};
// bInitSound and bShutdownSound both read this table when called, so a replaced entry must be in
// place before start-up, and its matching shutdown must stay until the end.
TBSoundStartup bSoundStartup = bDefaultSoundStartup;

int bInitSound()
{
    const TBSoundStartup& s = bSoundStartup;
    if (!s.initSpecificWave())
        return 0;
    // The stages already up are undone in reverse order. The one that failed is not shut down, so
    // an init returning 0 must leave nothing behind itself.
    if (!s.initGenericWave()) {
        s.shutdownSpecificWave();
        return 0;
    }
    if (!s.initSpecificMusic()) {
        s.shutdownGenericWave();
        s.shutdownSpecificWave();
        return 0;
    }
    return 1;
}

void bShutdownSound()
{
    const TBSoundStartup& s = bSoundStartup;
    // Channels stop first, while the voices and audio memory still exist; shutdownSpecificWave,
    // which closes both, runs last.
    s.shutdownGenericWave();
    // A reverb left on keeps its buffers, and the music's events would
    // outlive the heap: both go before the leak reports.
    bsDisableGlobalReverb();
    s.shutdownSpecificMusic();
    s.shutdownSpecificWave();
}

int bInitSpecificWave()
{
    bSoundInfo = {};
    // Each start-up begins as the first: no reverb, full volume, the automatic
    // listener at the origin (not where the run before left it, whose distance
    // would silence the positional sounds until the first update).
    bGlobalReverb = {};
    // bsSetSoundMode below reads this and bGlobalReverb, so both are reset before it runs: the
    // cleared reverb skips the save and restore, and 255 is the volume it applies.
    bGlobalSampleVolume = 255;
    bAutoListener = 1;
    std::memset(bSoundListenerPosition, 0, sizeof bSoundListenerPosition);
    std::memset(bSoundListenerMatrix, 0, sizeof bSoundListenerMatrix);
    bSoundInfo.soundMode = BSOUNDMODE_STEREO;
    const uint32_t stored = OSGetSoundMode();
    // Any other stored value keeps the stereo default. The cast needs EBSoundMode to give mono and
    // stereo the same values as the system does.
    if (stored == OS_SOUND_MODE_MONO || stored == OS_SOUND_MODE_STEREO)
        bSoundInfo.soundMode = EBSoundMode(stored);
    bSoundInfo.initialised = 1;
    bARAMInitHeap();
    // The mixer works on AX voices and AX outputs through AI, hence this order;
    // bShutdownSpecificWave closes them in reverse.
    AIInit();
    AXInit();
    MIXInit();
    // The top bit of the kernel's flags selects 32 kHz. outputRate must always name the rate given
    // to the hardware here.
    const bool low = bBkInitFlags & 0x80000000u;
    AISetDSPSampleRate(low ? AI_SAMPLERATE_32KHZ : AI_SAMPLERATE_48KHZ);
    bSoundInfo.outputRate = low ? 32000 : 48000;
    AXRegisterCallback(bAXCallback);
    bsSetSoundMode(bSoundInfo.soundMode);
    // The event is created before the callback is attached to it by name.
    bkCreateEvent("_WaveDMA");
    bkTrapEventCallback("_WaveDMA", WaveDMACallback, nullptr);
    return 1;
}

void bShutdownSpecificWave()
{
    bARAMShutdownHeap(nullptr);
    MIXQuit();
    AXQuit();
    AIQuit();
    // By name: a client kept by pointer would be stale once the traps went.
    bkDeleteEventTraps("_WaveDMA");
    bkDeleteEvent("_WaveDMA");
    bSoundInfo.initialised = 0;
}

int bInitGenericWave()
{
    bClearSoundChannels();
    bInitSoundPatchTables();
    return 1;
}

void bShutdownGenericWave()
{
    bsStopAllChannels();
}

int bInitSpecificMusic()
{
    bInitAudioStreamSlots();
    for (const char* name : kMusicEvents)
        bkCreateEvent(name);
    return 1;
}

void bShutdownSpecificMusic()
{
    for (const char* name : kMusicEvents)
        bkDeleteEvent(name);
}

// AX calls this once per audio frame, outside the game's own flow, so work added here must be
// short and must not block.
void bAXCallback()
{
    MIXUpdateSettings();
}

int bsSetSoundMode(EBSoundMode mode)
{
    // A running reverb is copied and switched off before the mode changes, then enabled again with
    // the same settings on every path out, the refused mode included.
    const bool reverbOn = bGlobalReverb.enabled;
    TBGlobalReverbSetting kept{};
    if (reverbOn) {
        bsGetGlobalReverb(&kept);
        bsDisableGlobalReverb();
    }
    switch (mode) {
    case BSOUNDMODE_MONO:
        OSSetSoundMode(OS_SOUND_MODE_MONO);
        MIXSetSoundMode(MIX_SOUND_MODE_MONO);
        break;
    case BSOUNDMODE_STEREO:
        OSSetSoundMode(OS_SOUND_MODE_STEREO);
        MIXSetSoundMode(MIX_SOUND_MODE_STEREO);
        AXSetMode(AX_MODE_STEREO);
        break;
    case BSOUNDMODE_SURROUND:
        // The system is told stereo for surround, and start-up accepts only mono or stereo from
        // it, so surround does not come back by itself at the next start-up.
        OSSetSoundMode(OS_SOUND_MODE_STEREO);
        MIXSetSoundMode(MIX_SOUND_MODE_DPL2);
        AXSetMode(AX_MODE_DPL2);
        break;
    default:
        if (reverbOn)
            bsEnableGlobalReverb(&kept);
        return 0;
    }
    // Reached only for a known mode, so a refused one leaves the recorded mode as it was.
    bSoundInfo.soundMode = mode;
    if (reverbOn)
        bsEnableGlobalReverb(&kept);
    // The unchanged global volume is applied again once the new mode is in place.
    bsSetGlobalSampleVolume(bGlobalSampleVolume);
    return 1;
}

int bsGetSoundMode()
{
    return bSoundInfo.soundMode;
}
