// Frame dumps' PNG files, made for speed rather than size. A frame goes from
// its XFB lines to the file a row at a time, each step on a row that is still
// in the cache: the scan-out of the row, its filter (each byte less the one
// above it, PNG's "Up"), its share of the zlib checksum and its share of one
// deflate block in the format's fixed codes, with repeats looked for at two
// distances only: one byte and one pixel back (the runs that flat and
// repeated surfaces leave once the row above is taken away). Every PNG decoder
// reads the files; they are larger than libpng's and take a fraction of its
// time.
#pragma once
#include <cstdint>
#include <vector>

// Encodes the picture the scan-out makes of `lineCount` XFB lines of `width`
// (even) pixels shown on `height` rows (plXFBScanOut) as an RGB PNG file in
// `png`; false when the sizes cannot make one.
bool viEncodeFramePNG(const uint8_t* lines, int width, int height, int lineCount, std::vector<uint8_t>* png);
