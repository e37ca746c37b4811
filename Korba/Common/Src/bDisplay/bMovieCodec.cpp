// The movies' codec: decoding pictures and sound.
#include "bDisplay/bMovieCodec.h"

#include "bKernel/bDataReader.h"

namespace {

// Rebuilds picture planes from packed left-neighbour differences and turns big-endian PCM into
// host samples. bMovieDecodePicture checks the header, then walks three length-prefixed blocks and
// hands each to bMovieDecodePlane, which must use its block up exactly; the first error ends the
// picture. Sound takes a separate path, and no state is kept between calls.
uint32_t bCodecWord(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}   // namespace

int bMovieDecodePlane(const uint8_t* data, uint32_t size, int width, int height, uint8_t* plane)
{
    uint32_t at = 0;
    uint8_t rowStart = 128;
    for (int row = 0; row < height; ++row) {
        uint8_t* out = plane + size_t(row) * size_t(width);
        uint8_t previous = rowStart;
        int x = 0;
        while (x < width) {
            if (at >= size)
                return BMOVIECODEC_PLANESIZE;
            const uint8_t token = data[at++];
            // Both token ranges give 1 to 128: 0x00 and 0x80 mean 1, 0x7F and 0xFF mean 128.
            const int count = token < 0x80 ? token + 1 : token - 0x7F;
            if (count > width - x)
                return BMOVIECODEC_PASTROW;
            if (token < 0x80) {
                for (int i = 0; i < count; ++i)
                    out[x++] = previous;
            } else {
                if (count > int(size - at))
                    return BMOVIECODEC_TRUNCATED;
                // The sum wraps at 256, so 250 plus 10 gives 4. At the plane's start with width 4,
                // the bytes 81 02 03 01 give 130, 133, then 133 twice.
                for (int i = 0; i < count; ++i) {
                    previous = uint8_t(previous + data[at++]);
                    out[x++] = previous;
                }
            }
        }
        // The next row starts from this row's first sample, not its last, so width must be at
        // least 1.
        rowStart = out[0];
    }
    return at == size ? BMOVIECODEC_OK : BMOVIECODEC_PLANESIZE;
}

int bMovieDecodePicture(const uint8_t* data, uint32_t size, int width, int height, uint8_t* y, uint8_t* u, uint8_t* v)
{
    if (!data || size < BMOVIECODEC_HEADER)
        return BMOVIECODEC_TRUNCATED;
    if (bCodecWord(data) != BMOVIECODEC_TAG || width <= 0 || height <= 0 || (width | height) & 1 ||
        (uint32_t(data[4]) << 8 | data[5]) != uint32_t(width) || (uint32_t(data[6]) << 8 | data[7]) != uint32_t(height))
        return BMOVIECODEC_BADHEADER;
    uint8_t* planes[3] = {y, u, v};
    uint32_t at = BMOVIECODEC_HEADER;
    for (int p = 0; p < 3; ++p) {
        if (!bDataRangeInside(size, at, 1, 4))
            return BMOVIECODEC_TRUNCATED;
        const uint32_t length = bCodecWord(data + at);
        at += 4;
        if (!bDataRangeInside(size, at, length))
            return BMOVIECODEC_TRUNCATED;
        const int w = p ? width / 2 : width, h = p ? height / 2 : height;
        if (const int result = bMovieDecodePlane(data + at, length, w, h, planes[p]))
            return result;
        at += length;
    }
    return at == size ? BMOVIECODEC_OK : BMOVIECODEC_TRAILING;
}

uint32_t bMovieDecodeSound(const uint8_t* data, uint32_t size, int16_t* frames, uint32_t maxFrames)
{
    uint32_t count = size / 4;
    if (count > maxFrames)
        count = maxFrames;
    // Two samples per frame, four bytes in all: 10 bytes give 2 frames. The bytes FF 38 become
    // -200.
    for (uint32_t i = 0; i < 2 * count; ++i)
        frames[i] = int16_t(uint16_t(data[2 * i] << 8 | data[2 * i + 1]));
    return count;
}
