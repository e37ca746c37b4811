// The encoder side of the movies' codec (the decoder and the format are in
// bDisplay/bMovieCodec.h), with the colour conversions the movie writer
// makes: RGB to full-range (JFIF) YCbCr for THP movies, whose players convert
// back on the GPU, and to studio-range YCbCr for HVQM4 movies.
#pragma once
#include <cstdint>
#include <vector>

// A planar 4:2:0 picture: Y of width x height, U and V of half each way.
struct MoviePicture {
    int width = 0, height = 0;
    std::vector<uint8_t> y, u, v;
};

enum class MovieRange { Full, Studio };

// The picture of an RGB image (width x height x 3 bytes, rows top down; the
// size even); chroma is the mean of each 2 x 2 block, rounded.
MoviePicture movieFromRgb(const uint8_t* rgb, int width, int height, MovieRange range);
// Codes one plane's samples as the decoder reads them.
std::vector<uint8_t> movieEncodePlane(const uint8_t* plane, int width, int height);
// Codes a whole picture: header and the three planes.
std::vector<uint8_t> movieEncodePicture(const MoviePicture& picture);
// Writes host stereo frames as the codec's big-endian PCM.
std::vector<uint8_t> movieEncodeSound(const int16_t* frames, uint32_t count);
