// The output: an audio frame every 5 ms of the console's clock, mixed in
// interrupt context by a periodic alarm; headless frames can go to a WAV
// file, in a window to the sound device.
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Src/audio/axInternal.h"
#include "Platform/Src/plInternal.h"

namespace {

constexpr OSTime kFrameTicks = OS_TIMER_CLOCK / 200;   // 5 ms

struct Output {
    OSAlarm alarm;
    bool running = false;
    uint32_t rate = 32000;
    FILE* dump = nullptr;
    uint32_t dumpedBytes = 0;
    uint32_t dumpedRate = 32000;   // the rate of the last frame written
    bool closeAtExit = false;      // the handler that finishes the file at exit is registered
    bool capture = false;
    std::vector<int16_t> captured;
    SDL_AudioDeviceID device = 0;
    uint32_t deviceRate = 0;
    bool silenceTold = false;   // the player has been told there is no sound device
    // The DMA: the callback installed, the buffer programmed next and the one
    // playing with its position (bytes).
    AIDCallback dmaCallback = plAudioOwnOutput;
    const uint8_t* programmed = nullptr;
    uint32_t programmedLength = 0;
    const uint8_t* playing = nullptr;
    uint32_t playingLength = 0, playingAt = 0;
    bool dmaRunning = false;
};

Output& TheOutput()
{
    return plLasting<Output>();
}

void PutLE(uint8_t* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; i++)
        at[i] = uint8_t(value >> (8 * i));
}

// The 44-byte header of a 16-bit stereo WAV file of `bytes` sample bytes.
void WriteHeader(FILE* file, uint32_t rate, uint32_t bytes)
{
    uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    PutLE(header + 4, 36 + bytes, 4);
    PutLE(header + 16, 16, 4);
    PutLE(header + 20, 1, 2);   // PCM
    PutLE(header + 22, 2, 2);   // channels
    PutLE(header + 24, rate, 4);
    PutLE(header + 28, rate * 4, 4);
    PutLE(header + 32, 4, 2);
    PutLE(header + 34, 16, 2);
    std::memcpy(header + 36, "data", 4);
    PutLE(header + 40, bytes, 4);
    std::fseek(file, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof header, file);
}

// Finishes the sound file: its header gets the sizes and rate of what was
// written, then it is closed.
void CloseDump(Output& output)
{
    if (!output.dump)
        return;
    WriteHeader(output.dump, output.dumpedRate, output.dumpedBytes);
    std::fclose(output.dump);
    output.dump = nullptr;
    output.dumpedBytes = 0;
}

// The program ends through exit() with the file still open.
void CloseDumpAtExit()
{
    plInterruptScope interrupts;
    CloseDump(TheOutput());
}

// Standard error goes nowhere while it lives: the sound libraries below SDL
// print their own lines as they look for a device, which the game's one line
// says better.
class QuietLibraries {
public:
    QuietLibraries()
    {
        std::fflush(stderr);
        kept_ = dup(STDERR_FILENO);
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (kept_ >= 0 && nowhere >= 0)
            dup2(nowhere, STDERR_FILENO);
        if (nowhere >= 0)
            close(nowhere);
    }
    ~QuietLibraries()
    {
        if (kept_ < 0)
            return;
        dup2(kept_, STDERR_FILENO);
        close(kept_);
    }
    QuietLibraries(const QuietLibraries&) = delete;
    QuietLibraries& operator=(const QuietLibraries&) = delete;

private:
    int kept_ = -1;
};

// Without a device the game runs on silent, and says so once.
void OpenDevice(Output& output)
{
    if (output.device && output.deviceRate == output.rate)
        return;
    {
        QuietLibraries quiet;
        if (output.device)
            SDL_CloseAudioDevice(output.device);
        output.device = 0;
        if (SDL_WasInit(SDL_INIT_AUDIO) != 0 || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            SDL_AudioSpec want{};
            want.freq = int(output.rate);
            want.format = AUDIO_S16SYS;
            want.channels = 2;
            want.samples = 512;
            output.device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
            output.deviceRate = output.rate;
        }
    }
    if (output.device) {
        SDL_PauseAudioDevice(output.device, 0);
    } else if (!output.silenceTold) {
        output.silenceTold = true;
        std::fputs("sound: no audio device, running silent\n", stderr);
    }
}

void Deliver(Output& output, const int16_t* frame, int samples)
{
    const uint32_t bytes = uint32_t(samples) * 4;
    if (output.dump) {
        std::fwrite(frame, 1, bytes, output.dump);   // the host is little-endian, as WAV is
        output.dumpedBytes += bytes;
        output.dumpedRate = output.rate;
    }
    if (output.capture)
        output.captured.insert(output.captured.end(), frame, frame + samples * 2);
    // The device pulls from a queue kept short: a frame late is dropped.
    if (output.device && SDL_GetQueuedAudioSize(output.device) < output.rate / 10 * 4)
        SDL_QueueAudio(output.device, frame, bytes);
}

// Starts the buffer programmed last and lets the callback program the next.
void StartProgrammed(Output& output)
{
    output.playing = output.programmed;
    output.playingLength = output.programmedLength;
    output.playingAt = 0;
    if (output.dmaCallback)
        output.dmaCallback();
}

// One frame of the programmed buffers, starting the next as each is used up.
void PlayDma(Output& output, int16_t* frame, int samples)
{
    std::memset(frame, 0, size_t(samples) * 4);
    int written = 0;
    // At most as many starts as the frame has samples: an empty buffer cannot spin.
    for (int starts = 0; output.dmaRunning && written < samples && starts <= samples;) {
        if (output.playingAt + 4 > output.playingLength || !output.playing) {
            StartProgrammed(output);
            ++starts;
            if (!output.playing || output.playingLength < 4)
                break;
        }
        const uint32_t take =
            std::min(uint32_t(samples - written), (output.playingLength - output.playingAt) / 4);
        std::memcpy(frame + 2 * written, output.playing + output.playingAt, size_t(take) * 4);
        written += int(take);
        output.playingAt += take * 4;
    }
}

void OnFrame(OSAlarm*, void*)
{
    Output& output = TheOutput();
    int16_t frame[240 * 2];
    plAudioMixFrame(frame);
    if (output.dmaCallback != plAudioOwnOutput)
        PlayDma(output, frame, plAudioFrameSamples());
    Deliver(output, frame, plAudioFrameSamples());
}

}   // namespace

void AIInit()
{
    Output& output = TheOutput();
    plInterruptScope interrupts;
    if (output.running)
        return;
    output.running = true;
    if (!plClockIsVirtual())
        OpenDevice(output);
    OSCreateAlarm(&output.alarm);
    OSSetPeriodicAlarm(&output.alarm, OSGetTime() + kFrameTicks, kFrameTicks, OnFrame, nullptr);
}

void AIQuit()
{
    Output& output = TheOutput();
    plInterruptScope interrupts;
    if (!output.running)
        return;
    output.running = false;
    OSCancelAlarm(&output.alarm);
}

void plAudioOwnOutput() {}

AIDCallback AIRegisterDMACallback(AIDCallback callback)
{
    plInterruptScope interrupts;
    Output& output = TheOutput();
    const AIDCallback previous = output.dmaCallback;
    output.dmaCallback = callback ? callback : plAudioOwnOutput;
    return previous;
}

void AIInitDMA(void* start, uint32_t length)
{
    plInterruptScope interrupts;
    TheOutput().programmed = static_cast<const uint8_t*>(start);
    TheOutput().programmedLength = length & ~3u;
}

void AIStartDMA()
{
    plInterruptScope interrupts;
    Output& output = TheOutput();
    // A start while running changes nothing, as the hardware's start bit is set.
    if (!output.dmaRunning) {
        output.dmaRunning = true;
        output.playing = nullptr;
    }
}

void AIStopDMA()
{
    plInterruptScope interrupts;
    TheOutput().dmaRunning = false;
}

void* AIGetDMAStartAddr()
{
    return const_cast<uint8_t*>(TheOutput().programmed);
}

void AISetDSPSampleRate(uint32_t rate)
{
    Output& output = TheOutput();
    plInterruptScope interrupts;
    output.rate = rate == AI_SAMPLERATE_48KHZ ? 48000 : 32000;
    if (output.device)
        OpenDevice(output);
}

uint32_t plAudioSampleRate()
{
    return TheOutput().rate;
}

int plAudioFrameSamples()
{
    return int(TheOutput().rate / 200);
}

bool plAudioDumpTo(const std::string& path)
{
    Output& output = TheOutput();
    plInterruptScope interrupts;
    CloseDump(output);
    if (path.empty())
        return true;
    output.dump = std::fopen(path.c_str(), "wb");
    if (!output.dump)
        return false;
    // The header's place, written with the sizes when the file is closed.
    output.dumpedRate = output.rate;
    WriteHeader(output.dump, output.rate, 0);
    if (!output.closeAtExit) {
        output.closeAtExit = true;
        std::atexit(CloseDumpAtExit);
    }
    return true;
}

void plAudioCapture(bool on)
{
    plInterruptScope interrupts;
    TheOutput().capture = on;
    TheOutput().captured.clear();
}

std::vector<int16_t> plAudioTakeCaptured()
{
    plInterruptScope interrupts;
    std::vector<int16_t> frames;
    frames.swap(TheOutput().captured);
    return frames;
}

void plAudioReset()
{
    AIQuit();
    plInterruptScope interrupts;
    plAudioDumpTo("");
    plAudioCapture(false);
    TheOutput().rate = 32000;
    AIRegisterDMACallback(nullptr);
    AIStopDMA();
    AIInitDMA(nullptr, 0);
    AXInit();
    AXSetMode(AX_MODE_STEREO);
    MIXInit();
    MIXSetSoundMode(MIX_SOUND_MODE_STEREO);
    plARAMReset();
}
