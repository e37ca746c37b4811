// String tables ("STAB" resources): keys, hashed by the CRC of their name,
// mapped to the 16-bit text shown to the player and a few attachments.
//
// File layout (big-endian 32-bit numbers; offsets are bytes from the start of
// the resource):
//    0  28  resource header area (group at 4)
//   28   4  not read
//   32   4  not read
//   36   4  entry count N (0 is refused: there would be no hash)
//   40   4  flags (bit 0 must be 0 in the file)
//   44   4  not read
//   48   4  attachment count A per entry
//   52   4  link table offset
//   56   4  link count L
//   60  24N entries: 8-bit text or the entry's first control record, 16-bit
//           text, its length in characters, side text (0: none), key CRC,
//           attachment array (A offsets)
// Link records are 8 bytes: a kind byte, three bytes not read, a 32-bit value;
// kind 1 names a texture by its name CRC.
//
// Control codes: when an entry's first word is the offset of a link record,
// the links from that one to the table's end are the entry's control
// records, and the character U+E000 + i of its text stands for its link i:
// the link's kind is the code's type (1 picture, 2 wave, 3 slant, 4 tint,
// 5 end, 6 line break) and its value's bytes, high first, the parameters p0
// to p3 (a picture's value is its texture's name CRC). Any other first word
// is the entry's 8-bit text.
//
// The loader builds a native table from the file: every text and attachment
// lies in the table's own copy of the file, with the 16-bit texts in host
// order, so the source is never changed and can be loaded again.
#pragma once
#include <cstdint>

#include "bKernel/bResource.h"

struct _TBTexture;

struct _TBStringTableLink;

struct _TBStringTableString {
    const char* text8;      // null for an entry with control records
    const char16_t* text;   // shown to the player
    uint32_t word;          // the text's length in characters, as the file has it
    const char* sideText;   // for example the file name of the speech; null for none
    uint32_t keyCrc;        // bkStringCRC of the key name
    const uint8_t** attachments;   // the table's attachment count of addresses; null when it is 0
    const _TBStringTableLink* controls;   // the entry's control records; null for none
    uint32_t controlCount;                // links from the first control record to the table's end
};
using TBStringTableString = _TBStringTableString;

enum : uint8_t {
    BSTRINGLINK_TEXTURE = 1,
};
constexpr char16_t BSTRING_CONTROL_FIRST = 0xE000;
constexpr char16_t BSTRING_CONTROL_LAST = 0xE100;

struct _TBStringTableLink {
    uint8_t kind;
    uint32_t value;
    _TBTexture* texture;   // kind 1: the texture named by value, or null when it is not loaded
};
using TBStringTableLink = _TBStringTableLink;

enum : uint32_t {
    BSTRINGTABLE_FIXEDUP = 1,
};

struct _TBStringTable {
    _TBResourceInfo info;
    _TBStringTableString* strings;
    uint32_t stringCount;
    uint32_t flags;
    _TBStringTableString** hash;   // 2 * stringCount slots
    uint32_t attachmentCount;
    _TBStringTableLink* links;
    uint32_t linkCount;
};
using TBStringTable = _TBStringTable;

_TBResourceInfo* bLoadStringTableByCRC(_TBPackageIndex* package, uint32_t crc);
void bDeleteStringTable(_TBResourceInfo* table);
// Continues a name CRC over "." and the current language's code.
unsigned int bkFixStringTableCRC(unsigned int crc);
// The entry of the key, or with a step the entry that many places after it in
// the table; null when absent or past the last entry.
_TBStringTableString* bkFindString(_TBStringTable* table, const char* keyName, int step);
_TBStringTableString* bkFindStringByCRC(_TBStringTable* table, unsigned int keyCrc, int step);
