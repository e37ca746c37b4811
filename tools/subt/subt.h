// Builds movie-subtitle resources ("SUBT", the layout bDisplay/bSubtitle.h
// gives) from a text source, one entry a line ('#' starts a comment):
//   START DURATION [colour R G B A] KEY [SECOND]
// START and DURATION in milliseconds; the colour bytes 0 to 255 (an alpha of
// 0 leaves the entry without a colour of its own); KEY and SECOND are words
// (the second string is passed on to the game untouched). Entries must be
// in start order. `@group N` sets the group in the resource header.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SubtEntry {
    float start = 0, duration = 0;
    uint8_t colour[4] = {0, 0, 0, 0};
    std::string key, second;   // empty: none
};

struct SubtTable {
    uint16_t group = 0;
    std::vector<SubtEntry> entries;
};

// False, with the reason, for entries out of start order or a negative time.
bool subtBuild(const SubtTable& table, std::vector<uint8_t>* file, std::string* error);
bool subtParseSource(const std::string& text, SubtTable* table, std::string* error);
