// The set builder. A set file is big-endian: a header of 0xB0 bytes (group
// at 4, resource type 6 at 6, the name's CRC at 0x0C, the set type 0 at
// 0x20, four open offsets at 0x40, the cell counts along x, y and z at 0x50,
// the vertex count at 0x88, open offsets at 0x90, 0x94, 0xA0, 0xA4, 0xA8 and
// 0xAC), then 64 bytes per cell (its entry count first), then every cell's
// entries of 24 bytes (two texture name CRCs at 4 and 0x10), then the
// vertices of 36 bytes (position, normal, colour bytes, u, v).
//
// Text sources, one item per line, '#' starting a comment:
//   group N                       the resource group (default 0)
//   cells X Y Z                   the cell counts (default 1 1 1)
//   cell                          starts the next cell (in x, then y, then z order)
//   entry TEXTURE1 TEXTURE2       an entry of the current cell; "-" for no texture
//   vertex X Y Z NX NY NZ R G B A U V
//   offset AT VALUE               an open header word (0x40 to 0x4C, 0x90, 0x94, 0xA0 to 0xAC)
//   word AT VALUE                 any header word, as given (for damaged test sets)
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SetVertex {
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 0, 1};
    uint8_t colour[4] = {128, 128, 128, 128};
    float u = 0, v = 0;
};

struct SetSource {
    std::string name;   // its CRC goes into the header
    uint16_t group = 0;
    int32_t cells[3] = {1, 1, 1};
    std::vector<std::vector<std::pair<std::string, std::string>>> entries;   // per cell
    std::vector<SetVertex> vertices;
    std::map<uint32_t, uint32_t> words;   // header words given by offset
};

// The set's file.
std::vector<uint8_t> setBuild(const SetSource& source);
// Reads a text source; false with a message when it is malformed.
bool setParse(const std::string& text, SetSource* source, std::string* error);
