// Builds string-table resources ("STAB"): keys with their 16-bit texts, an
// optional side text each (the file name of a line's speech, say), the
// attachments and the texture links, in the layout bKernel/bStringTable.h
// gives.
//
// Source text (UTF-8, one item per line, '#' outside quotes starts a comment):
//   KEY "text"                 a string; escapes \" \\ \n \t \uXXXX and the
//                              control codes below
//   @texture <name>            a texture link: the CRC of the texture's name
//   KEY "text" "side text"     with a side text
//   @attachments <count>       each entry's number of 8-bit attachments (a
//                              conversation line's commands, say), 0 to 16
//   KEY "text" "side" "a1"...  with its attachments after the side text;
//                              those left out are empty
//   @group <number>            the group stored in the resource header
// Control codes inside a text, each the character U+E000 + i for the entry's
// i-th control record (parameters are bytes, 0 to 255):
//   \{picture NAME}            a texture drawn inline (NAME's CRC)
//   \{wave DIVISOR STEP AMPLITUDE AXES}   a wave starts (axes: 1 x, 2 y, 3 both)
//   \{slant SHIFT}             a slant starts (bottom edge shifted in tenths)
//   \{tint RED GREEN BLUE ALPHA}           a tint starts (0 to 128 each)
//   \{end}                     the latest wave, slant or tint ends
//   \{break}                   a line break
// An entry's text length is written with it.
// Keys are case-sensitive and must differ in their name CRC (the game finds
// a key by it); a table has at least one string; texts hold no NUL (the game
// reads a text up to its first); strings keep the source's order. An error
// names the line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t STAB_MAX_ATTACHMENTS = 16;

struct StabLink {
    uint8_t kind = 1;
    uint32_t value = 0;
};

struct StabString {
    std::string key;
    std::u16string text;
    std::string sideText;   // empty: none
    uint32_t word = 0;
    std::vector<std::string> attachments;   // 8-bit blobs, as many as the table's attachment count
    std::vector<StabLink> controls;         // the text's control records, U+E000 onwards
};

struct StabTable {
    uint16_t group = 0;
    uint32_t attachmentCount = 0;
    std::vector<StabString> strings;
    std::vector<StabLink> links;
};

// False, with the reason, for a table without strings, two keys with the same
// name CRC, a 0 in a key or text, an entry without the table's number of
// attachments, or more than 257 control records in one entry.
bool stabBuild(const StabTable& table, std::vector<uint8_t>* file, std::string* error);
bool stabParseSource(const std::string& text, StabTable* table, std::string* error);
