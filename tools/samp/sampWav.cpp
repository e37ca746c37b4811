// The sample builder's own WAV reader and writer.
#include <cstring>

#include "samp/samp.h"

namespace {

// Converts between WAV files held in memory and 16-bit samples, putting numbers together byte by
// byte so that the host's byte order does not matter. sampReadWavChannels walks the chunks and
// splits the frames by channel, sampReadWav averages those channels into one, and sampWriteWav
// puts a 44-byte header before samples that are already interleaved. The readers return false with
// a text in error when the input does not fit.
uint32_t LE(const uint8_t* at, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; i--)
        value = value << 8 | at[i];
    return value;
}

void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out.push_back(uint8_t(value >> (8 * i)));
}

}   // namespace

bool sampReadWavChannels(const std::vector<uint8_t>& file, std::vector<std::vector<int16_t>>* out, int* rate,
                         std::string* error)
{
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) || std::memcmp(file.data() + 8, "WAVE", 4)) {
        *error = "not a WAV file";
        return false;
    }
    int channels = 0, bits = 0;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    // The data chunk is only remembered here and decoded after the loop, so the "fmt " chunk may
    // stand before or after it.
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = LE(&file[at + 4], 4);
        const uint8_t* body = &file[at + 8];
        // The loop condition guarantees at + 8 <= file.size(), so this subtraction cannot wrap.
        if (size > file.size() - at - 8) {
            *error = "a chunk runs past the end";
            return false;
        }
        if (!std::memcmp(&file[at], "fmt ", 4) && size >= 16) {
            if (LE(body, 2) != 1) {
                *error = "not PCM";
                return false;
            }
            channels = int(LE(body + 2, 2));
            *rate = int(LE(body + 4, 4));
            bits = int(LE(body + 14, 2));
        } else if (!std::memcmp(&file[at], "data", 4)) {
            data = body;
            dataSize = size;
        }
        // Chunks start at even offsets: a body of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    if (!data || channels < 1 || (bits != 8 && bits != 16)) {
        *error = "no 8- or 16-bit data";
        return false;
    }
    const int frameBytes = channels * bits / 8;
    out->assign(size_t(channels), {});
    // An incomplete frame at the end is dropped. 8-bit samples are unsigned around 128, so 0
    // becomes -32768, 128 becomes 0 and 255 becomes 32512.
    for (uint32_t frame = 0; frame + frameBytes <= dataSize; frame += frameBytes)
        for (int c = 0; c < channels; c++)
            (*out)[size_t(c)].push_back(bits == 8 ? int16_t((int32_t(data[frame + c]) - 128) * 256)
                                                  : int16_t(LE(data + frame + c * 2, 2)));
    return true;
}

bool sampReadWav(const std::vector<uint8_t>& file, std::vector<int16_t>* samples, int* rate, std::string* error)
{
    std::vector<std::vector<int16_t>> channels;
    if (!sampReadWavChannels(file, &channels, rate, error))
        return false;
    // The reader refuses files without a channel and gives the channels equal lengths, so channel
    // 0 can stand for the others.
    samples->assign(channels[0].size(), 0);
    for (size_t i = 0; i < samples->size(); i++) {
        // The channel count comes from two bytes, so even 65535 channels at -32768 sum to
        // -2147450880, which fits. The division rounds toward zero.
        int32_t sum = 0;
        for (const std::vector<int16_t>& channel : channels)
            sum += channel[i];
        (*samples)[i] = int16_t(sum / int32_t(channels.size()));
    }
    return true;
}

std::vector<uint8_t> sampWriteWav(const std::vector<int16_t>& samples, int channels, int rate)
{
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    const uint32_t bytes = uint32_t(samples.size() * 2);
    // 36 is "WAVE" (4), the whole format chunk (8 + 16) and the data chunk's header (8).
    PutLE(out, 36 + bytes, 4);
    for (char c : std::string("WAVEfmt "))
        out.push_back(uint8_t(c));
    PutLE(out, 16, 4);
    PutLE(out, 1, 2);
    PutLE(out, uint32_t(channels), 2);
    PutLE(out, uint32_t(rate), 4);
    PutLE(out, uint32_t(rate * channels * 2), 4);
    PutLE(out, uint32_t(channels * 2), 2);
    PutLE(out, 16, 2);
    for (char c : std::string("data"))
        out.push_back(uint8_t(c));
    PutLE(out, bytes, 4);
    for (int16_t s : samples)
        PutLE(out, uint16_t(s), 2);
    return out;
}
