// The movies' codec: colour conversion and encoding.
#include "movie/movieCodec.h"

#include <algorithm>
#include <cmath>

#include "bDisplay/bMovieCodec.h"
#include "common/bigEndianWriter.h"

namespace {

// Converts RGB images to planar pictures and packs pictures and sound into bytes. movieFromRgb
// takes each pixel through movieColour and rounds the results here; movieEncodePicture then has
// movieEncodePlane turn each plane into differences between neighbours, which movieTokens writes
// as runs. No state passes between pictures, so each is coded by itself.
uint8_t movieClamp(double value) { return uint8_t(std::clamp(std::lround(value), 0L, 255L)); }

// Leaves the results unrounded so that the caller can average chroma first. White gives y = 255 in
// full range and 16 + 219 = 235 in studio range. Full-range blue gives cb = 255.5, which rounds to
// 256 and needs movieClamp.
void movieColour(const uint8_t* p, MovieRange range, double* y, double* cb, double* cr)
{
    const double r = p[0], g = p[1], b = p[2];
    if (range == MovieRange::Full) {
        *y = 0.299 * r + 0.587 * g + 0.114 * b;
        *cb = 128.0 - 0.168736 * r - 0.331264 * g + 0.5 * b;
        *cr = 128.0 + 0.5 * r - 0.418688 * g - 0.081312 * b;
    } else {
        *y = 16.0 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0;
        *cb = 128.0 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0;
        *cr = 128.0 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0;
    }
}

// Appends a run of equal residuals or literal ones as tokens of at most 128.
void movieTokens(std::vector<uint8_t>* out, const uint8_t* residuals, int count, bool zeros)
{
    while (count > 0) {
        const int n = std::min(count, 128);
        // The top bit tells the kinds apart: 0x00 to 0x7F is 1 to 128 zeros, 0x80 to 0xFF is 1 to
        // 128 literal bytes that follow. A run of 130 zeros becomes 0x7F, 0x01.
        out->push_back(uint8_t(zeros ? n - 1 : n + 0x7F));
        if (!zeros)
            out->insert(out->end(), residuals, residuals + n);
        residuals += n;
        count -= n;
    }
}

}   // namespace

MoviePicture movieFromRgb(const uint8_t* rgb, int width, int height, MovieRange range)
{
    MoviePicture picture;
    picture.width = width;
    picture.height = height;
    picture.y.resize(size_t(width) * height);
    picture.u.resize(size_t(width / 2) * (height / 2));
    picture.v.resize(picture.u.size());
    for (int row = 0; row < height; row += 2)
        for (int x = 0; x < width; x += 2) {
            double cbSum = 0, crSum = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    double y, cb, cr;
                    movieColour(rgb + (size_t(row + dy) * width + x + dx) * 3, range, &y, &cb, &cr);
                    picture.y[size_t(row + dy) * width + x + dx] = movieClamp(y);
                    cbSum += cb;
                    crSum += cr;
                }
            // One chroma sample per 2 x 2 block; the loops read a full block each time, hence the
            // even size.
            const size_t c = size_t(row / 2) * (width / 2) + x / 2;
            picture.u[c] = movieClamp(cbSum / 4);
            picture.v[c] = movieClamp(crSum / 4);
        }
    return picture;
}

// Each sample is coded as its difference from the left neighbour, modulo 256. A first row of 128,
// 128, 130, 129 has the differences 0, 0, 2, 255 and becomes 0x01, 0x81, 0x02, 0xFF.
std::vector<uint8_t> movieEncodePlane(const uint8_t* plane, int width, int height)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> residuals(size_t(std::max(width, 0)));
    uint8_t rowStart = 128;
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = plane + size_t(row) * width;
        uint8_t previous = rowStart;
        for (int x = 0; x < width; ++x) {
            residuals[x] = uint8_t(in[x] - previous);
            previous = in[x];
        }
        // The next row starts from this row's first sample, which is nearer in the picture than
        // its last one. Width must be at least 1.
        rowStart = in[0];
        for (int x = 0; x < width;) {
            const bool zero = residuals[x] == 0;
            int end = x + 1;
            while (end < width && (residuals[end] == 0) == zero)
                ++end;
            movieTokens(&out, residuals.data() + x, end - x, zero);
            x = end;
        }
    }
    return out;
}

std::vector<uint8_t> movieEncodePicture(const MoviePicture& picture)
{
    BigEndianWriter out;
    out.u32(BMOVIECODEC_TAG);
    out.u16(uint16_t(picture.width));
    out.u16(uint16_t(picture.height));
    const int w[3] = {picture.width, picture.width / 2, picture.width / 2};
    const int h[3] = {picture.height, picture.height / 2, picture.height / 2};
    const std::vector<uint8_t>* planes[3] = {&picture.y, &picture.u, &picture.v};
    for (int p = 0; p < 3; ++p) {
        const std::vector<uint8_t> coded = movieEncodePlane(planes[p]->data(), w[p], h[p]);
        // The coded size comes first, since it varies with the content and marks where the next
        // plane begins.
        out.u32(uint32_t(coded.size()));
        out.raw(coded.data(), coded.size());
    }
    return out.bytes;
}

// count is in stereo frames, so twice as many samples are read.
std::vector<uint8_t> movieEncodeSound(const int16_t* frames, uint32_t count)
{
    BigEndianWriter out;
    for (uint32_t i = 0; i < 2 * count; ++i)
        out.u16(uint16_t(frames[i]));
    return out.bytes;
}
