// The console's audio as this program sees it: the audio memory the sound
// layer plays from, the queued copies to and from it, 64 voices that decode
// and resample what lies there, the mixer that sets each voice's levels and
// sums them into stereo frames, the reverb on auxiliary bus A, and the
// output: frames of 5 ms at 32 or 48 kHz. Headless the frames follow the
// virtual clock (a periodic alarm), so a run mixes the same samples every
// time, and can write them to a WAV file (plAudioDumpTo); in a window the
// sound device plays them.
//
// Data flow, once an audio frame, in interrupt context: the frame callback
// (AXRegisterCallback) pushes the mixer's pending settings; every running
// voice reads its data from audio memory, decodes it, resamples it to the
// output rate and adds it, at its levels, to the stereo bus and the two
// auxiliary buses; the bus A effect (the reverb) adds its output; the sum
// is clamped to 16 bits and handed to the output.
//
// The mixer's units are the console's: levels in tenths of a decibel, -904
// and below silence; pan 0 (left) to 127 (right). Its curves, the reverb's
// structure and the surround fold-down are written in Platform/audio.md.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ------------------------------------------------------------ audio memory
constexpr uint32_t AR_SIZE = 16u << 20;          // bytes
constexpr uint32_t AR_BASE_ADDRESS = 0x4000;     // the part below is the system's
// Sets up audio memory (idempotent); the stack is kept for allocations the
// sound layer does not make here. Returns the first user address.
uint32_t ARInit(uint32_t* stack, uint32_t entries);
uint32_t ARGetBaseAddress();
uint32_t ARGetSize();
// The bytes of audio memory (AR_SIZE of them), for the voices and tests.
uint8_t* plARAMBytes();

// Queued copies between main memory and audio memory. A copy is done when it
// is posted and its callback runs under the interrupt lock, unless a test
// holds completions back (plARQHold), when they run at the release.
enum : uint32_t { ARQ_TYPE_MRAM_TO_ARAM = 0, ARQ_TYPE_ARAM_TO_MRAM = 1 };
enum : uint32_t { ARQ_PRIORITY_LOW = 0, ARQ_PRIORITY_HIGH = 1 };
using ARQCallback = void (*)(uintptr_t request);
struct ARQRequest {
    ARQRequest* next;
    uint32_t owner;
    uint32_t type;
    uint32_t priority;
    uintptr_t source;        // main memory pointer, or an audio-memory address
    uintptr_t destination;   // the same, the other way
    uint32_t length;
    ARQCallback callback;
};
void ARQInit();
// Copies, then completes; a copy reaching outside audio memory is refused
// with a message and completes without copying.
void ARQPostRequest(ARQRequest* request, uint32_t owner, uint32_t type, uint32_t priority, uintptr_t source,
                    uintptr_t destination, uint32_t length, ARQCallback callback);
// Tests: hold completions pending (true) or run every held one (false).
void plARQHold(bool hold);

// ------------------------------------------------------------------ voices
constexpr int AX_MAX_VOICES = 64;
enum : uint32_t { AX_PB_STATE_STOP = 0, AX_PB_STATE_RUN = 1 };
enum : uint32_t { AX_PB_FORMAT_ADPCM = 0, AX_PB_FORMAT_PCM16 = 10, AX_PB_FORMAT_PCM8 = 25 };
enum : uint32_t { AX_PB_LOOP_OFF = 0, AX_PB_LOOP_ON = 1 };
constexpr uint32_t AX_PRIORITY_MAX = 31;
enum : uint32_t { AX_MODE_STEREO = 0, AX_MODE_SURROUND = 1, AX_MODE_DPL2 = 2 };

// Addresses count nibbles (ADPCM), 16-bit words (PCM16) or bytes (PCM8) of
// audio memory.
struct AXPBADDR {
    uint16_t loopFlag;
    uint16_t format;
    uint32_t loopAddress;
    uint32_t endAddress;
    uint32_t currentAddress;
};
// The decoder state of an ADPCM voice: eight coefficient pairs (11-bit
// fractions), gain, predictor and scale, two history samples.
struct AXPBADPCM {
    int16_t coefficients[16];
    uint16_t gain;
    uint16_t predictorScale;
    int16_t history1, history2;
};
struct AXPBADPCMLOOP {
    uint16_t predictorScale;
    int16_t history1, history2;
};

struct AXVPB;
using AXVoiceCallback = void (*)(void* voice);
struct AXVPB {
    uint32_t index;           // 0 to 63
    uint32_t priority;        // 0 free
    uintptr_t userContext;    // the acquirer's
    AXVoiceCallback dropCallback;
    uint32_t state;           // AX_PB_STATE_
    AXPBADDR addr;
    AXPBADPCM adpcm;
    AXPBADPCMLOOP adpcmLoop;
    uint32_t ratio;           // input samples per output sample, 16.16
    uint32_t fraction;        // 16.16 position between the two samples held
    int16_t previous, current;   // the two decoded samples the output lies between
    bool primed;              // current holds the first sample
    bool ending;              // the last sample is in: the voice runs to silence and stops
};

// Starts and stops the voice library; Quit frees every voice.
void AXInit();
void AXQuit();
// A free voice at the priority, or the voice of the lowest priority below it
// (its drop callback runs first); null when none.
AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceCallback dropCallback, uintptr_t userContext);
void AXFreeVoice(AXVPB* voice);
void AXSetVoiceAddr(AXVPB* voice, const AXPBADDR* addr);
void AXSetVoiceAdpcm(AXVPB* voice, const AXPBADPCM* adpcm);
void AXSetVoiceAdpcmLoop(AXVPB* voice, const AXPBADPCMLOOP* loop);
// Linear sample-rate conversion at the ratio (16.16), at most AX_MAX_SRC_RATIO.
constexpr uint32_t AX_MAX_SRC_RATIO = 64u << 16;
void AXSetVoiceSrcRatio(AXVPB* voice, uint32_t ratio);
void AXSetVoiceState(AXVPB* voice, uint32_t state);
void AXSetVoiceLoop(AXVPB* voice, uint32_t loop);
// Called once an audio frame in interrupt context, before the voices mix.
void AXRegisterCallback(void (*callback)());
void AXSetMode(uint32_t mode);
uint32_t AXGetMode();
// The effect callback of auxiliary bus A: the bus's left and right samples
// of one frame, to be replaced by the effect's output.
using AXAuxCallback = void (*)(float* left, float* right, int samples, void* context);
void AXRegisterAuxACallback(AXAuxCallback callback, void* context);

// ------------------------------------------------------------------- mixer
enum : uint32_t { MIX_SOUND_MODE_MONO = 0, MIX_SOUND_MODE_STEREO = 1, MIX_SOUND_MODE_SURROUND = 2,
                  MIX_SOUND_MODE_DPL2 = 3 };
constexpr int MIX_SILENCE = -904;
void MIXInit();
void MIXQuit();
void MIXSetSoundMode(uint32_t mode);
uint32_t MIXGetSoundMode();
// A voice's mixer channel: input level, aux A and B sends, pan, span (the
// surround depth, kept), fader; levels in tenths of a decibel.
void MIXInitChannel(AXVPB* voice, uint32_t mode, int input, int auxA, int auxB, int pan, int span, int fader);
void MIXReleaseChannel(AXVPB* voice);
void MIXSetInput(AXVPB* voice, int input);
void MIXSetAuxA(AXVPB* voice, int auxA);
void MIXSetPan(AXVPB* voice, int pan);
// Pushes the settings changed since the last push to the voices; the frame
// callback calls it.
void MIXUpdateSettings();

// What a voice's mixer channel holds: the values set (pending) and the values
// the mixer plays with (pushed).
struct plMixChannel {
    bool inUse;
    int input, auxA, auxB, pan, span, fader;
};
plMixChannel plMixPending(const AXVPB* voice);
// Whether voice `index` (0 to 63) is acquired.
bool plAudioVoiceInUse(int index);
plMixChannel plMixPushed(const AXVPB* voice);
// The gain of a level in tenths of a decibel (0 at -904 and below).
float plMixGain(int tenthsOfDecibel);

// ------------------------------------------------------------------ reverb
// A reverb on auxiliary bus A: the standard one and a high-quality one for
// surround, each with five parameters. Their buffers come from the hooks.
struct AXFX_REVERBSTD {
    float time;         // seconds
    float preDelay;     // seconds
    float damping;      // 0 to 1
    float coloration;   // 0 to 1
    float mix;          // 0 to 1
    uint8_t tempDisableFX;
    struct plReverbState* state;
};
struct AXFX_REVERBHI {
    float time, preDelay, damping, coloration, mix;
    uint8_t tempDisableFX;
    struct plReverbState* state;
};
using AXFXAllocFunc = void* (*)(unsigned long size);
using AXFXFreeFunc = void (*)(void* p);
void AXFXSetHooks(AXFXAllocFunc alloc, AXFXFreeFunc free);
int AXFXReverbStdInit(AXFX_REVERBSTD* reverb);
int AXFXReverbStdSettings(AXFX_REVERBSTD* reverb);
int AXFXReverbStdShutdown(AXFX_REVERBSTD* reverb);
void AXFXReverbStdCallback(float* left, float* right, int samples, void* context);
int AXFXReverbHiInit(AXFX_REVERBHI* reverb);
int AXFXReverbHiSettings(AXFX_REVERBHI* reverb);
int AXFXReverbHiShutdown(AXFX_REVERBHI* reverb);
void AXFXReverbHiCallback(float* left, float* right, int samples, void* context);

// ------------------------------------------------------------------ output
enum : uint32_t { AI_SAMPLERATE_32KHZ = 0, AI_SAMPLERATE_48KHZ = 1 };
// Starts the output (idempotent): audio frames of 5 ms begin now.
void AIInit();
// Stops the frames.
void AIQuit();
void AISetDSPSampleRate(uint32_t rate);
uint32_t plAudioSampleRate();   // 32000 or 48000
int plAudioFrameSamples();      // per channel
// Mixes one audio frame now, as the frame alarm does (tests).
void plAudioMixFrame(int16_t* stereo);

// The output's DMA. At start the installed callback is the sound layer's own
// output (plAudioOwnOutput: the voices' mix is what plays). While another is
// installed, the output plays the programmed buffers instead (host-order
// 16-bit stereo frames) at the output rate; the voices are still mixed, but
// not heard. Each time the buffer playing is used up, the one programmed last
// starts and the callback runs under the interrupt lock (to program the next).
// Before any buffer is started, or when none is programmed, silence plays.
using AIDCallback = void (*)();
// Installs a callback (null: the own output) and returns the one it replaces.
AIDCallback AIRegisterDMACallback(AIDCallback callback);
// Programs the buffer the DMA takes next: `length` bytes (a multiple of 4) from `start`.
void AIInitDMA(void* start, uint32_t length);
// Starts playing the programmed buffer now (the callback runs when it is used up).
void AIStartDMA();
void AIStopDMA();
// The start of the buffer programmed last.
void* AIGetDMAStartAddr();
// The sound layer's own output as a callback (it does nothing when called).
void plAudioOwnOutput();
// Headless: appends every frame, from now on, to a 16-bit stereo WAV file
// (an empty name stops). False when the file cannot be written.
bool plAudioDumpTo(const std::string& path);
// Tests: the frames mixed since the last call, interleaved stereo.
std::vector<int16_t> plAudioTakeCaptured();
void plAudioCapture(bool on);
// Back to the just-started state (tests).
void plAudioReset();
