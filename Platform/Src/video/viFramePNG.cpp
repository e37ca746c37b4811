#include "Platform/Src/video/viFramePNG.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "Platform/Src/video/viXFB.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int kMaxRepeat = 258;
constexpr uint8_t kFilterUp = 2;
constexpr int kPixelBytes = 3;
constexpr int kBack = kPixelBytes;   // bytes of the row before kept ahead of a row, for repeats
constexpr uint64_t kMaxChunk = 0x7FFFFFFF;

// The `bits` lowest bits of a code in reverse order: deflate's Huffman codes
// go out from their top bit, into a stream filled from each byte's lowest.
constexpr uint32_t viReversed(uint32_t code, int bits)
{
    uint32_t out = 0;
    for (int i = 0; i < bits; ++i)
        out |= ((code >> i) & 1u) << (bits - 1 - i);
    return out;
}

// Bits as they go out, and how many.
struct viCode {
    uint32_t bits;
    int count;
};

// Deflate's fixed codes: every literal and the end of the block, and for
// each repeat length its symbol's code followed by its extra bits.
struct viFixedCodes {
    std::array<viCode, 257> literal{};
    std::array<viCode, kMaxRepeat + 1> length{};

    constexpr viFixedCodes()
    {
        for (int s = 0; s < 144; ++s)
            literal[s] = {viReversed(0x30 + s, 8), 8};
        for (int s = 144; s < 256; ++s)
            literal[s] = {viReversed(0x190 + s - 144, 9), 9};
        literal[256] = {0, 7};   // the end of the block: symbol 256, code 0 of 7 bits
        // The length symbols 257 to 285: the first length of each and its extra bits.
        constexpr int first[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        constexpr int extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        for (int i = 0; i < 29; ++i) {
            const int symbol = 257 + i;
            const viCode code = symbol < 280 ? viCode{viReversed(uint32_t(symbol - 256), 7), 7}
                                             : viCode{viReversed(uint32_t(0xC0 + symbol - 280), 8), 8};
            const int last = i == 28 ? kMaxRepeat : first[i + 1] - 1;
            for (int n = first[i]; n <= last; ++n)
                length[n] = {code.bits | uint32_t(n - first[i]) << code.count, code.count + extra[i]};
        }
    }
};

constexpr viFixedCodes kCodes;

// Bits into bytes, each byte filled from its lowest bit.
class viBitWriter {
public:
    explicit viBitWriter(std::vector<uint8_t>* out) : out_(out) {}

    void Put(viCode code)
    {
        held_ |= uint64_t(code.bits) << count_;
        count_ += code.count;
        if (count_ >= 32) {
            const uint8_t bytes[4] = {uint8_t(held_), uint8_t(held_ >> 8), uint8_t(held_ >> 16), uint8_t(held_ >> 24)};
            out_->insert(out_->end(), bytes, bytes + 4);
            held_ >>= 32;
            count_ -= 32;
        }
    }

    // Writes what is left, the last byte filled with zeros.
    void Finish()
    {
        for (; count_ > 0; count_ -= 8, held_ >>= 8)
            out_->push_back(uint8_t(held_));
        count_ = 0;
    }

private:
    std::vector<uint8_t>* out_;
    uint64_t held_ = 0;
    int count_ = 0;
};

// How many bytes from `at` on repeat those `distance` back, at most `limit`.
int viRepeat(const uint8_t* at, int distance, int limit)
{
    int n = 0;
    for (; n + 8 <= limit; n += 8) {
        uint64_t here, back;
        std::memcpy(&here, at + n, 8);
        std::memcpy(&back, at + n - distance, 8);
        if (here != back)
            return n + __builtin_ctzll(here ^ back) / 8;
    }
    while (n < limit && at[n] == at[n - distance])
        ++n;
    return n;
}

// Compresses the bytes [begin, end) of `data` into the block: repeats reach
// back into what came before `begin` (never before the stream's start, `done`
// bytes before `begin`) but not past `end`.
void viDeflateRow(const uint8_t* data, size_t begin, size_t end, uint64_t done, viBitWriter& bits)
{
    constexpr int kDistance[2] = {1, kPixelBytes};
    const viCode distanceCode[2] = {{viReversed(0, 5), 5}, {viReversed(kPixelBytes - 1, 5), 5}};
    for (size_t i = begin; i < end;) {
        const uint64_t position = done + (i - begin);
        const int limit = int(std::min<size_t>(kMaxRepeat, end - i));
        int best = 0, which = 0;
        for (int k = 0; k < 2; ++k) {
            if (position >= uint64_t(kDistance[k])) {
                const int n = viRepeat(data + i, kDistance[k], limit);
                if (n > best) {
                    best = n;
                    which = k;
                }
            }
        }
        if (best >= 3) {
            bits.Put(kCodes.length[best]);
            bits.Put(distanceCode[which]);
            i += size_t(best);
        } else {
            bits.Put(kCodes.literal[data[i]]);
            ++i;
        }
    }
}

// The zlib checksum (Adler-32), fed in pieces, sixteen bytes at a time.
class viAdler32 {
public:
    void Add(const uint8_t* data, size_t size)
    {
        constexpr uint32_t kBase = 65521;
        constexpr size_t kBlock = 5552 / 16 * 16;   // the most bytes before the sums could overflow
        while (size > 0) {
            size_t block = std::min(size, kBlock);
            size -= block;
            for (; block >= 16; block -= 16, data += 16) {
                uint32_t sum = 0, weighted = 0;
                for (int k = 0; k < 16; ++k) {
                    sum += data[k];
                    weighted += uint32_t(16 - k) * data[k];
                }
                b_ += 16 * a_ + weighted;
                a_ += sum;
            }
            for (; block > 0; --block) {
                a_ += *data++;
                b_ += a_;
            }
            a_ %= kBase;
            b_ %= kBase;
        }
    }
    // The same as `count` zero bytes: the first sum stays, the second grows
    // by it each byte.
    void AddZeros(uint64_t count)
    {
        constexpr uint32_t kBase = 65521;
        b_ = uint32_t((b_ + count % kBase * a_) % kBase);
    }
    uint32_t Value() const { return b_ << 16 | a_; }

private:
    uint32_t a_ = 1, b_ = 0;
};

void viPutBE32(std::vector<uint8_t>* out, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    out->insert(out->end(), bytes, bytes + 4);
}

// Starts a chunk: room for its length, then its type; returns where it starts.
size_t viBeginChunk(std::vector<uint8_t>* out, const char (&type)[5])
{
    const size_t start = out->size();
    out->insert(out->end(), 4, 0);
    out->insert(out->end(), type, type + 4);
    return start;
}

// Ends the chunk begun at `start` once its data follows: its length and CRC.
void viEndChunk(std::vector<uint8_t>* out, size_t start)
{
    const uint32_t length = uint32_t(out->size() - start - 8);
    for (int i = 0; i < 4; ++i)
        (*out)[start + size_t(i)] = uint8_t(length >> (24 - 8 * i));
    viPutBE32(out, uint32_t(crc32(0, out->data() + start + 4, length + 4)));
}

// Writes row `y`'s filter byte and its bytes R, G, B less those of the row
// above (none for the first) from `at` on. A pixel at a time, each byte less
// its own without borrowing from the next; the fourth byte written is the next
// pixel's first, and one byte of room past the row takes the last pixel's.
void viFilterRow(uint8_t* at, const uint8_t* row, const uint8_t* above, int width)
{
    static const uint8_t kNone[4] = {};
    *at++ = kFilterUp;
    for (int x = 0; x < width; ++x, at += kPixelBytes) {
        uint32_t pixel, up;
        std::memcpy(&pixel, row + x * 4, 4);
        std::memcpy(&up, above ? above + x * 4 : kNone, 4);
        const uint32_t difference = ((pixel | 0x80808080u) - (up & 0x7F7F7F7Fu)) ^ ((pixel ^ ~up) & 0x80808080u);
        std::memcpy(at, &difference, 4);
    }
}

}   // namespace

bool viEncodeFramePNG(const uint8_t* lines, int width, int height, int lineCount, std::vector<uint8_t>* png)
{
    png->clear();
    const uint64_t rowBytes = 1 + uint64_t(width) * kPixelBytes;
    // The deflate block takes at most nine bits a byte.
    if (!lines || width <= 0 || width % 2 || height <= 0 || lineCount <= 0 ||
        rowBytes * uint64_t(height) / 8 * 9 + 64 > kMaxChunk)
        return false;

    png->insert(png->end(), kSignature, kSignature + 8);
    size_t chunk = viBeginChunk(png, "IHDR");
    viPutBE32(png, uint32_t(width));
    viPutBE32(png, uint32_t(height));
    const uint8_t header[5] = {8, 2, 0, 0, 0};   // 8 bits a channel, RGB, no interlace
    png->insert(png->end(), header, header + 5);
    viEndChunk(png, chunk);

    chunk = viBeginChunk(png, "IDAT");
    png->push_back(0x78);   // deflate with a 32 KB window; no dictionary, and the check bits
    png->push_back(0x01);
    viBitWriter bits(png);
    bits.Put({1 | 1 << 1, 3});   // the final block, in fixed codes
    viAdler32 adler;
    // Two rows of bytes R, G, B, A: the one shown and the one above it (the
    // last one decoded). The filtered row follows the last bytes of the row
    // before it.
    std::vector<uint8_t> shown(size_t(width) * 4), above(size_t(width) * 4);
    std::vector<uint8_t> filtered(kBack + size_t(rowBytes) + 1);
    const size_t lineBytes = size_t(width) * 2;
    const uint8_t* lastLine = nullptr;
    uint64_t done = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = lines + size_t(int64_t(y) * lineCount / height) * lineBytes;
        std::memcpy(filtered.data(), filtered.data() + rowBytes, kBack);
        uint8_t* row = filtered.data() + kBack;
        if (lastLine && (line == lastLine || std::memcmp(line, lastLine, lineBytes) == 0)) {
            // The row above again (a line shown twice, or a flat stretch):
            // nothing is left once it is taken away.
            row[0] = kFilterUp;
            std::memset(row + 1, 0, size_t(rowBytes) - 1);
            adler.Add(row, 1);
            adler.AddZeros(rowBytes - 1);
        } else {
            plXFBDecodeLine(shown.data(), line, width / 2);
            viFilterRow(row, shown.data(), lastLine ? above.data() : nullptr, width);
            adler.Add(row, size_t(rowBytes));
            shown.swap(above);
        }
        viDeflateRow(filtered.data(), kBack, kBack + size_t(rowBytes), done, bits);
        done += rowBytes;
        lastLine = line;
    }
    bits.Put(kCodes.literal[256]);
    bits.Finish();
    viPutBE32(png, adler.Value());
    viEndChunk(png, chunk);
    viEndChunk(png, viBeginChunk(png, "IEND"));
    return true;
}
