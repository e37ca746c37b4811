// The software mixer against a plain loop, and the audio-memory heap against
// a plain first-fit list.
//
// BM_MixVoices mixes one second (200 frames of 5 ms at 48 kHz) of 56 voices
// through the platform's voices and mixer: DSP-ADPCM, PCM16 and PCM8, all
// looping, resampled from 32 kHz, at spread pans, with the reverb on bus A;
// its "x_plain" is its time over BM_MixPlainLoop's, measured in turn in the
// same iterations. BM_MixPlainLoop sums the same second of already decoded
// samples with a gain per side: the floor any mixer sits on. BM_ARAMHeap allocates and frees
// 512 blocks of random sizes in random order through the sound heap;
// BM_FirstFitList does the same through a plain first-fit list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <list>
#include <random>
#include <vector>

#include "Platform/plADPCM.h"
#include "Platform/plAudio.h"
#include "Platform/plOS.h"
#include "bKernel/bKernel.h"
#include "bSound/bARAM.h"
#include "bTarget.h"

namespace {

constexpr int kVoices = 56;
constexpr int kSamples = 3200;   // each voice's loop, at 32 kHz
constexpr int kFrames = 200;     // one second

// A sine with a peak of 6,000 whose pitch rises with the voice number: at 32 kHz, 0.02 radians a
// sample gives about 102 Hz for voice 0, and 0.185 about 942 Hz for voice 55.
std::vector<int16_t> Wave(int voice)
{
    std::vector<int16_t> samples(kSamples);
    for (int i = 0; i < kSamples; i++)
        samples[size_t(i)] = int16_t(6000 * std::sin(double(i) * (0.02 + 0.003 * voice)));
    return samples;
}

// Sets up the platform's audio with all voices running and takes it down again. The voices loop,
// so the mixer has the same number to mix however many frames are asked for.
struct Voices {
    AXFX_REVERBSTD reverb{1.2f, 0.01f, 0.3f, 0.6f, 0.5f, 0, nullptr};

    Voices()
    {
        plOSReset();
        AISetDSPSampleRate(AI_SAMPLERATE_48KHZ);
        AXInit();
        MIXInit();
        // The hooks go in before the reverb is initialised, so that memory it asks for comes from
        // malloc and goes back through the matching free.
        AXFXSetHooks([](unsigned long size) { return std::malloc(size); }, [](void* p) { std::free(p); });
        AXFXReverbStdInit(&reverb);
        AXRegisterAuxACallback(AXFXReverbStdCallback, &reverb);
        uint32_t address = 0x10000;
        for (int v = 0; v < kVoices; v++) {
            const std::vector<int16_t> wave = Wave(v);
            AXVPB* voice = AXAcquireVoice(15, nullptr, 0);
            AXPBADDR addr{AX_PB_LOOP_ON, 0, 0, 0, 0};
            uint8_t* aram = plARAMBytes() + address;
            // The formats take turns by voice number: 19 voices of ADPCM, 19 of PCM16 and 18 of
            // PCM8.
            if (v % 3 == 0) {
                const plAdpcmEncoded encoded = plAdpcmEncode(wave.data(), wave.size(), 0);
                std::memcpy(aram, encoded.data.data(), encoded.data.size());
                // ADPCM addresses count nibbles, hence the byte address times two. The further 2
                // steps over the header byte that opens a frame, so 0x10000 starts at 0x20002. The
                // end address is that of the last sample itself, not one past it.
                addr = {AX_PB_LOOP_ON, AX_PB_FORMAT_ADPCM, address * 2 + 2, address * 2 + plAdpcmNibbleOf(kSamples - 1),
                        address * 2 + 2};
                AXPBADPCM adpcm{};
                std::memcpy(adpcm.coefficients, encoded.coefficients, sizeof adpcm.coefficients);
                adpcm.predictorScale = uint16_t(encoded.start.predictorScale);
                AXSetVoiceAdpcm(voice, &adpcm);
                // ADPCM decodes each sample from the two before it, so the jump back to the loop
                // start needs its own predictor, scale and history.
                const AXPBADPCMLOOP loop{uint16_t(encoded.loop.predictorScale), int16_t(encoded.loop.history1),
                                         int16_t(encoded.loop.history2)};
                AXSetVoiceAdpcmLoop(voice, &loop);
                address += uint32_t(encoded.data.size());
            } else if (v % 3 == 1) {
                for (int i = 0; i < kSamples; i++) {
                    // Samples are stored high byte first, whatever the host's byte order: 6,000
                    // (0x1770) is written as 0x17, 0x70.
                    aram[i * 2] = uint8_t(uint16_t(wave[size_t(i)]) >> 8);
                    aram[i * 2 + 1] = uint8_t(wave[size_t(i)]);
                }
                // PCM16 addresses count 16-bit samples, so the byte address is halved. That is
                // exact, as each block starts on a multiple of 32. PCM8 below uses byte addresses
                // as they are.
                addr = {AX_PB_LOOP_ON, AX_PB_FORMAT_PCM16, address / 2, address / 2 + kSamples - 1, address / 2};
                address += kSamples * 2;
            } else {
                for (int i = 0; i < kSamples; i++)
                    aram[i] = uint8_t(wave[size_t(i)] >> 8);
                addr = {AX_PB_LOOP_ON, AX_PB_FORMAT_PCM8, address, address + kSamples - 1, address};
                address += kSamples;
            }
            // Rounds up to the next multiple of 32. The PCM blocks, 6,400 and 3,200 bytes, are
            // multiples already, so only an ADPCM block can leave a gap.
            address = (address + 31) & ~31u;
            AXSetVoiceAddr(voice, &addr);
            // The ratio is 16.16 fixed point, source samples per output sample: 32,000 / 48,000
            // gives 43,690, just under two thirds. The shifted value still fits in 32 unsigned
            // bits.
            AXSetVoiceSrcRatio(voice, (32000u << 16) / 48000u);
            MIXInitChannel(voice, 0, -60 - v, -200, MIX_SILENCE, (v * 127) / (kVoices - 1), 127, 0);
            AXSetVoiceState(voice, AX_PB_STATE_RUN);
        }
    }
    ~Voices()
    {
        // The callback is unhooked first, so the mixer can't call into a reverb that has been shut
        // down.
        AXRegisterAuxACallback(nullptr, nullptr);
        AXFXReverbStdShutdown(&reverb);
        plOSReset();
    }
};

// The same second of already decoded samples summed with a gain per side.
struct PlainSum {
    std::vector<std::vector<int16_t>> decoded;
    std::vector<float> left, right, mixLeft = std::vector<float>(48000), mixRight = std::vector<float>(48000);
    std::vector<int16_t> out = std::vector<int16_t>(48000 * 2);

    PlainSum()
    {
        for (int v = 0; v < kVoices; v++) {
            decoded.push_back(Wave(v));
            // Levels are tenths of a decibel, the same as the mixer voices get: -60 is a gain of
            // about 0.50, and -115 for the last voice about 0.27.
            const float gain = std::pow(10.0f, float(-60 - v) / 200.0f);
            // An equal-power pan: the angle runs from 0 (all left) to a quarter turn (all right),
            // and the squares of cosine and sine sum to 1.
            const float angle = float(v) / float(kVoices - 1) * 1.5707964f;
            left.push_back(gain * std::cos(angle));
            right.push_back(gain * std::sin(angle));
        }
    }
    void Run()
    {
        std::fill(mixLeft.begin(), mixLeft.end(), 0.0f);
        std::fill(mixRight.begin(), mixRight.end(), 0.0f);
        for (int v = 0; v < kVoices; v++)
            for (int i = 0; i < 48000; i++) {
                // The wave wraps 15 times in 48,000 steps. It is read one sample per output
                // sample, without resampling, which keeps this loop a lower bound.
                const float s = decoded[size_t(v)][size_t(i % kSamples)];
                mixLeft[size_t(i)] += s * left[size_t(v)];
                mixRight[size_t(i)] += s * right[size_t(v)];
            }
        for (int i = 0; i < 48000; i++) {
            // The voices' sum can pass the 16-bit range, so it is clamped before narrowing. The
            // bounds are long because lrint returns long and clamp needs one type.
            out[size_t(i) * 2] = int16_t(std::clamp(std::lrint(mixLeft[size_t(i)]), -32768L, 32767L));
            out[size_t(i) * 2 + 1] = int16_t(std::clamp(std::lrint(mixRight[size_t(i)]), -32768L, 32767L));
        }
        benchmark::DoNotOptimize(out.data());
    }
};

// Processor time of the calling thread: time spent waiting or switched out isn't counted, nor is
// work done on other threads.
double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Each iteration also times the plain sum: "x_plain" is the mixer's least
// processor time over the plain sum's, against "target" (3).
void BM_MixVoices(benchmark::State& state)
{
    Voices voices;
    PlainSum plain;
    std::vector<int16_t> frame(240 * 2);
    // Starts far above any real time, so the first iteration replaces both. Keeping the least of
    // each drops iterations slowed by other activity. The library's own time for this benchmark
    // covers both halves; ms_mix is the mixer alone.
    double mixSeconds = 1e30, plainSeconds = 1e30;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        for (int f = 0; f < kFrames; f++)
            plAudioMixFrame(frame.data());
        benchmark::DoNotOptimize(frame.data());
        const double middle = ThreadSeconds();
        plain.Run();
        mixSeconds = std::min(mixSeconds, middle - start);
        plainSeconds = std::min(plainSeconds, ThreadSeconds() - middle);
    }
    state.counters["x_plain"] = mixSeconds / plainSeconds;
    state.counters["target"] = 3;
    state.counters["of_target"] = bOfTargetAtMost(mixSeconds / plainSeconds, 3);
    state.counters["ms_mix"] = mixSeconds * 1e3;
    state.counters["ms_plain"] = plainSeconds * 1e3;
}
BENCHMARK(BM_MixVoices)->Unit(benchmark::kMillisecond);

void BM_MixPlainLoop(benchmark::State& state)
{
    PlainSum plain;
    for (auto _ : state)
        plain.Run();
}
BENCHMARK(BM_MixPlainLoop)->Unit(benchmark::kMillisecond);

constexpr int kBlocks = 512;

// Sizes and a free order, the same for both heaps.
struct Script {
    std::vector<uint32_t> sizes;
    std::vector<int> order;
    Script()
    {
        std::mt19937 random(59);
        for (int i = 0; i < kBlocks; i++) {
            // Sizes run from 32 to 8,223 bytes, and the fixed seed gives the same script on every
            // run.
            sizes.push_back(32 + random() % 8192);
            order.push_back(i);
        }
        std::shuffle(order.begin(), order.end(), random);
    }
};

void BM_ARAMHeap(benchmark::State& state)
{
    plOSReset();
    plSetDebugSink([](const char*, void*) {}, nullptr);
    bkInit(nullptr, 8 << 20, 0);
    const Script script;
    std::vector<_TARAMBlock*> blocks(kBlocks);
    for (auto _ : state) {
        for (int i = 0; i < kBlocks; i++)
            blocks[size_t(i)] = bARAMHeapAlloc(script.sizes[size_t(i)], 0);
        for (int i : script.order)
            bARAMHeapFree(blocks[size_t(i)]);
    }
    bkShutdown();
    plSetDebugSink(nullptr, nullptr);
    plOSReset();
}
BENCHMARK(BM_ARAMHeap)->Unit(benchmark::kMicrosecond);

void BM_FirstFitList(benchmark::State& state)
{
    struct Block {
        uint32_t address, size;
        bool used;
    };
    const Script script;
    std::vector<std::list<Block>::iterator> blocks(kBlocks);
    for (auto _ : state) {
        std::list<Block> heap = {{0, 16u << 20, false}};
        for (int i = 0; i < kBlocks; i++) {
            const uint32_t size = (script.sizes[size_t(i)] + 7) & ~7u;
            // Every allocation comes before the first free, so the search walks past all used
            // blocks to the free tail. It can't fail: 512 blocks of at most 8,224 bytes take about
            // 4 MiB of the 16.
            auto it = std::find_if(heap.begin(), heap.end(), [&](const Block& b) { return !b.used && b.size >= size; });
            // The remainder is split off before the block's size is cut, since it is worked out
            // from the old size. An exact fit adds no empty block.
            if (it->size > size)
                heap.insert(std::next(it), {it->address + size, it->size - size, false});
            it->size = size;
            it->used = true;
            blocks[size_t(i)] = it;
        }
        for (int i : script.order) {
            auto it = blocks[size_t(i)];
            it->used = false;
            // Merging with the next block and then the previous one keeps two free blocks from
            // ever being neighbours, so the list ends each iteration as one block. List iterators
            // stay valid when other elements are erased, so the saved ones still in use hold.
            if (auto next = std::next(it); next != heap.end() && !next->used) {
                it->size += next->size;
                heap.erase(next);
            }
            if (it != heap.begin() && !std::prev(it)->used) {
                std::prev(it)->size += it->size;
                heap.erase(it);
            }
        }
        benchmark::DoNotOptimize(heap.size());
    }
}
BENCHMARK(BM_FirstFitList)->Unit(benchmark::kMicrosecond);

}   // namespace
