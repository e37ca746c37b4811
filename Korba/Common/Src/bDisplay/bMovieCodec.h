// The movies' own picture and sound codec, shared by both movie players.
//
// A picture is planar 4:2:0: Y at the movie's size, then U and V at half the
// width and half the height (the size is even). Every frame is coded on its
// own and without loss: each plane row by row as the difference of each
// sample from its left neighbour (a row's first sample from the first of the
// row above, the plane's very first from 128), modulo 256; the residuals of a
// row are packed as tokens that never reach past the row's end:
//   0x00..0x7F  t + 1 residuals of 0
//   0x80..0xFF  t - 0x7F literal residual bytes follow
// Coded picture (numbers big-endian):
//    0  4  codec tag BMOVIECODEC_TAG
//    4  2  width      6  2  height
//    8  .  for Y, U and V in turn: 4-byte length of the plane's tokens, then
//          the tokens, which must cover the plane exactly
// Sound is 16-bit stereo PCM, big-endian, left then right in each frame.
//
// Decoding is integer-only and reads nothing outside the data it is given;
// a damaged frame is an error code, and the planes are then undefined.
#pragma once
#include <cstdint>

constexpr uint32_t BMOVIECODEC_TAG = 0x47505643u;   // "GPVC"
constexpr uint32_t BMOVIECODEC_HEADER = 8;

enum EBMovieCodecResult : int {
    BMOVIECODEC_OK = 0,
    BMOVIECODEC_TRUNCATED = 1,    // the data ends inside the header, a length or a plane
    BMOVIECODEC_BADHEADER = 2,    // another codec's tag, or not the size the player expects
    BMOVIECODEC_PASTROW = 3,      // a run or literal reaches past its row
    BMOVIECODEC_PLANESIZE = 4,    // a plane's tokens end before the plane does, or go on after it
    BMOVIECODEC_TRAILING = 5,     // bytes after the last plane
};

// Decodes one coded picture of width x height into the three planes (Y of
// width x height bytes, U and V of (width / 2) x (height / 2)); returns an
// EBMovieCodecResult.
int bMovieDecodePicture(const uint8_t* data, uint32_t size, int width, int height, uint8_t* y, uint8_t* u,
                        uint8_t* v);
// Decodes one plane's tokens (exactly `size` bytes) into width x height samples.
int bMovieDecodePlane(const uint8_t* data, uint32_t size, int width, int height, uint8_t* plane);
// Turns `size` bytes of big-endian stereo PCM into at most `maxFrames` host
// stereo frames; returns the frames written (a trailing part frame is dropped).
uint32_t bMovieDecodeSound(const uint8_t* data, uint32_t size, int16_t* frames, uint32_t maxFrames);
