// Memory-card save files as the game writes them, big-endian: two comment
// lines of 32 bytes, the banner (96 by 32 palette indices) and its palette,
// one icon frame (32 by 32) and its palette, the information block (version,
// data size, the data's CRC, the CRC of everything before it, the 16-bit
// description, 16 zeros), then the data, padded to whole 8,192-byte sectors.
//
// And card-folder images, which carry the files of a card's host folder in
// one blob: a count byte, then for each file a name byte and a 24-bit length
// before its bytes. What the name byte names is the reader's to say.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CardSaveSource {
    std::string gameName, comment;        // at most 31 bytes each
    std::vector<uint8_t> banner, bannerPalette;   // 3,072 and 512 bytes
    std::vector<uint8_t> icon, iconPalette;       // 1,024 and 512 bytes
    std::u16string description;           // at most 31 units
    uint32_t version = 4;
    std::vector<uint8_t> data;
};

// False, with the reason, for a picture or palette of the wrong size or a
// text too long for its field.
bool cardSaveBuild(const CardSaveSource& source, std::vector<uint8_t>* file, std::string* error);

struct CardFolderFile {
    uint8_t name;
    std::vector<uint8_t> bytes;
};

// False, with the reason, for more than 255 files or a file of 2^24 bytes or more.
bool cardFolderImage(const std::vector<CardFolderFile>& files, std::vector<uint8_t>* image, std::string* error);
