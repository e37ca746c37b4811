// The movies' codec: pictures coded by the tool's encoder decode byte for
// byte, hand-worked codes and colours, and damaged frames as a table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bDisplay/bMovieCodec.h"
#include "movie/movieCodec.h"

namespace {

// Decoder output for one w x h picture. U and V are halved both ways, so 66 x 40 gives 2640 bytes
// of Y and 660 each of U and V. The v member takes its size from u, which works only because
// members are initialised in the order they are declared.
struct Planes {
    std::vector<uint8_t> y, u, v;
    Planes(int w, int h) : y(size_t(w) * h), u(size_t(w / 2) * (h / 2)), v(u.size()) {}
};

int Decode(const std::vector<uint8_t>& coded, int w, int h, Planes* out)
{
    return bMovieDecodePicture(coded.data(), uint32_t(coded.size()), w, h, out->y.data(), out->u.data(),
                               out->v.data());
}

// An RGB picture with flat areas, gradients and noise.
std::vector<uint8_t> TestRgb(int w, int h, unsigned seed)
{
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            // The unsigned arithmetic wraps, so a seed gives the same picture on every run. The
            // step is taken for every pixel, even where the noise is not used.
            seed = seed * 1103515245u + 12345u;
            if (x < w / 3) {
                p[0] = 200, p[1] = 40, p[2] = 90;
            } else if (x < 2 * w / 3) {
                p[0] = uint8_t(x * 3), p[1] = uint8_t(y * 5), p[2] = uint8_t(x + y);
            } else {
                // The lowest byte of the seed is left out, because the low bits of such a
                // generator repeat after short periods.
                p[0] = uint8_t(seed >> 24), p[1] = uint8_t(seed >> 16), p[2] = uint8_t(seed >> 8);
            }
        }
    return rgb;
}

}   // namespace

TEST(MovieCodec, PicturesAndFadesComeBackByteForByte)
{
    const int w = 66, h = 40;   // rows longer than one token's 128 are covered below
    const std::vector<uint8_t> a = TestRgb(w, h, 1), b = TestRgb(w, h, 7);
    for (MovieRange range : {MovieRange::Full, MovieRange::Studio})
        for (int step = 0; step <= 4; ++step) {
            // A fade from a to b in quarters. The + 2 rounds to nearest, and the largest sum, 255
            // x 4 + 2, still divides to 255 and fits a byte.
            std::vector<uint8_t> mixed(a.size());
            for (size_t i = 0; i < a.size(); ++i)
                mixed[i] = uint8_t((a[i] * (4 - step) + b[i] * step + 2) / 4);
            const MoviePicture picture = movieFromRgb(mixed.data(), w, h, range);
            Planes out(w, h);
            ASSERT_EQ(Decode(movieEncodePicture(picture), w, h, &out), BMOVIECODEC_OK) << step;
            // The planes are compared with the encoder's input and not with the RGB bytes, since
            // the conversion to YUV and the halved chroma lose detail. Only the coding of the
            // planes has to be exact.
            EXPECT_EQ(out.y, picture.y);
            EXPECT_EQ(out.u, picture.u);
            EXPECT_EQ(out.v, picture.v);
        }
    // Long rows: runs and literals of more than 128 are split.
    const int wide = 400;
    std::vector<uint8_t> plane(size_t(wide) * 3, 77);
    // Row 1 climbs by 7 and wraps, so no residual in it is zero and its 400 literals need four
    // tokens (3 x 128 + 16). Row 2 starts with a literal and then has 399 zeros, which need
    // several run tokens.
    for (int x = 0; x < wide; ++x)
        plane[wide + x] = uint8_t(x * 7);
    const std::vector<uint8_t> coded = movieEncodePlane(plane.data(), wide, 3);
    std::vector<uint8_t> back(plane.size());
    ASSERT_EQ(bMovieDecodePlane(coded.data(), uint32_t(coded.size()), wide, 3, back.data()), BMOVIECODEC_OK);
    EXPECT_EQ(back, plane);
}

TEST(MovieCodec, CodesWorkedOutByHand)
{
    // Y 128 128 / 130 129: row 0 two zero residuals; row 1 from the 128
    // above: +2, then -1. U 100 from 128: -28. V 128: one zero residual.
    MoviePicture picture;
    picture.width = picture.height = 2;
    picture.y = {128, 128, 130, 129};
    picture.u = {100};
    picture.v = {128};
    // The tag, width and height as two big-endian bytes each, then a four-byte length and the
    // tokens for each plane. A token below 0x80 stands for token + 1 zero residuals, so 0x01 is
    // two; from 0x80 up it announces token - 0x7F literals, so 0x81 is two. Residuals are kept
    // modulo 256: -1 is 0xFF and -28 is 0xE4.
    const std::vector<uint8_t> expected = {'G', 'P', 'V', 'C', 0, 2, 0, 2,            //
                                           0, 0, 0, 4, 0x01, 0x81, 0x02, 0xFF,      //
                                           0, 0, 0, 2, 0x80, 0xE4,                  //
                                           0, 0, 0, 1, 0x00};
    EXPECT_EQ(movieEncodePicture(picture), expected);

    // Full range: pure red is Y 76, Cb 85, Cr 255 (255.5 clamped); studio
    // range: white is Y 235, Cb and Cr 128; black Y 16.
    const uint8_t red[12] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
    const MoviePicture full = movieFromRgb(red, 2, 2, MovieRange::Full);
    EXPECT_EQ(full.y[0], 76);
    EXPECT_EQ(full.u[0], 85);
    EXPECT_EQ(full.v[0], 255);
    // White and black alternate along each row, so y[1] also checks the pixel order. Both are
    // grey, so averaging them leaves the chroma at 128.
    uint8_t whiteBlack[12] = {255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0};
    const MoviePicture studio = movieFromRgb(whiteBlack, 2, 2, MovieRange::Studio);
    EXPECT_EQ(studio.y[0], 235);
    EXPECT_EQ(studio.y[1], 16);
    EXPECT_EQ(studio.u[0], 128);
    EXPECT_EQ(studio.v[0], 128);
}

TEST(MovieCodec, DamagedFramesAreErrorsAndReadNothingOutside)
{
    // A 4 x 2 picture: Y rows of 4, U and V one row of 2.
    const std::vector<uint8_t> head = {'G', 'P', 'V', 'C', 0, 4, 0, 2};
    // Puts a correct length before each plane, so a case built with it is damaged in its tokens
    // alone.
    auto frame = [&](std::vector<uint8_t> y, std::vector<uint8_t> u, std::vector<uint8_t> v) {
        std::vector<uint8_t> out = head;
        for (auto* plane : {&y, &u, &v}) {
            const uint32_t n = uint32_t(plane->size());
            out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
            out.insert(out.end(), plane->begin(), plane->end());
        }
        return out;
    };
    // Y is a run of four zeros for each row, U a run of two, and V two literals, +5 and 0, which
    // give 133 and 133.
    const std::vector<uint8_t> good = frame({0x03, 0x03}, {0x01}, {0x81, 0x05, 0x00});
    Planes out(4, 2);
    ASSERT_EQ(Decode(good, 4, 2, &out), BMOVIECODEC_OK);
    EXPECT_EQ(out.v, (std::vector<uint8_t>{133, 133}));

    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        int width, height;
        int result;
    };
    std::vector<uint8_t> otherTag = good;
    otherTag[0] = 'H';
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<uint8_t> longLength = good;
    // Byte 11 is the low byte of the Y length, after 8 header bytes. It now claims 200 bytes where
    // 14 are left.
    longLength[11] = 200;
    // Each row has one fault. In "zero run past the row" the runs of 5 and 3 add up to the plane's
    // 8 pixels, so only a check at the row's end finds it. In "literal bytes missing" the frame
    // goes on after the Y plane, so the limit must be the plane's own length.
    const Case cases[] = {
        {"empty", {}, 4, 2, BMOVIECODEC_TRUNCATED},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 6), 4, 2, BMOVIECODEC_TRUNCATED},
        {"last byte cut", std::vector<uint8_t>(good.begin(), good.end() - 1), 4, 2, BMOVIECODEC_TRUNCATED},
        {"plane length past the end", longLength, 4, 2, BMOVIECODEC_TRUNCATED},
        {"another tag", otherTag, 4, 2, BMOVIECODEC_BADHEADER},
        {"another size", good, 6, 2, BMOVIECODEC_BADHEADER},
        {"odd size", good, 3, 2, BMOVIECODEC_BADHEADER},
        {"zero run past the row", frame({0x04, 0x02}, {0x01}, {0x01}), 4, 2, BMOVIECODEC_PASTROW},
        {"literals past the row", frame({0x84, 1, 1, 1, 1, 1, 0x03}, {0x01}, {0x01}), 4, 2, BMOVIECODEC_PASTROW},
        {"literal bytes missing", frame({0x03, 0x83, 1}, {0x01}, {0x01}), 4, 2, BMOVIECODEC_TRUNCATED},
        {"tokens end before the plane", frame({0x03}, {0x01}, {0x01}), 4, 2, BMOVIECODEC_PLANESIZE},
        {"tokens go on past the plane", frame({0x03, 0x03, 0x00}, {0x01}, {0x01}), 4, 2, BMOVIECODEC_PLANESIZE},
        {"bytes after the last plane", trailing, 4, 2, BMOVIECODEC_TRAILING},
    };
    for (const Case& c : cases) {
        // A copy of exactly the bytes, so that the sanitizers see any read past them.
        std::vector<uint8_t> exact(c.data);
        exact.shrink_to_fit();
        Planes planes(c.width > 0 ? c.width : 2, c.height);
        // The empty case passes a null pointer with size 0, so the size must be checked before
        // anything is read.
        EXPECT_EQ(bMovieDecodePicture(exact.empty() ? nullptr : exact.data(), uint32_t(exact.size()), c.width,
                                      c.height, planes.y.data(), planes.u.data(), planes.v.data()),
                  c.result)
            << c.what;
    }
    // Every prefix of a real frame is refused.
    const MoviePicture picture = movieFromRgb(TestRgb(8, 4, 3).data(), 8, 4, MovieRange::Full);
    const std::vector<uint8_t> coded = movieEncodePicture(picture);
    Planes planes(8, 4);
    for (size_t n = 0; n < coded.size(); ++n) {
        std::vector<uint8_t> prefix(coded.begin(), coded.begin() + long(n));
        // The cut may fall in the header, a length or the tokens, so no particular error code is
        // asked for.
        EXPECT_NE(Decode(prefix, 8, 4, &planes), BMOVIECODEC_OK) << n;
    }
}

TEST(MovieCodec, SoundIsBigEndianStereo)
{
    const int16_t frames[4] = {1, -2, 32767, -32768};
    const std::vector<uint8_t> pcm = movieEncodeSound(frames, 2);
    EXPECT_EQ(pcm, (std::vector<uint8_t>{0, 1, 0xFF, 0xFE, 0x7F, 0xFF, 0x80, 0}));
    int16_t back[4] = {};
    // Seven bytes hold one whole frame of four bytes, two samples of two bytes each; the result
    // counts frames, not samples.
    EXPECT_EQ(bMovieDecodeSound(pcm.data(), uint32_t(pcm.size()) - 1, back, 8), 1u);   // a part frame is dropped
    EXPECT_EQ(bMovieDecodeSound(pcm.data(), uint32_t(pcm.size()), back, 8), 2u);
    EXPECT_EQ(std::memcmp(back, frames, sizeof frames), 0);
}
