// Builds package files (".gcp"): named, tagged entries laid out with the
// header, the index sorted by name CRC, the tag table, the optional name table
// and the data, every part on a block boundary and the file a whole number of
// blocks.
//
// Manifest (one setting or entry per line, '#' starts a comment):
//   id <number>          package id (bit 0 is cleared); default: the CRC of
//                        the output file's name without its extension
//   blocksize <number>   1 to GCP_MAX_BLOCK_SIZE; default 2048
//   soundheaders         the package carries sound data (header flag bit 1)
//   nonames              leave the name table out
//   entry <tags> <name> <file>
//       tags: comma-separated four-character codes (TEXR, STAB, "SET" is
//       padded to "SET "...) or numbers, or "-" for none; name: the entry's
//       file name in the package (the CRC is taken of it, extension
//       included), in double quotes when it holds spaces; file: the host
//       file, relative to the manifest's folder.
//
// Folder: every file of the folder becomes an untagged entry; every file in a
// subfolder named by a type code ("STAB", "SET"...) becomes an entry tagged
// with that code. Entries are named by their file names in lower case, the
// way the engine's clients look them up.
//
// Master folder (--master): every ".gcp" file below the folder becomes an
// untagged entry named by its path from the folder, with '\' between the
// folders and in lower case ("levels\us\forest.gcp"): the master package
// ("allpaks") that holds every other package.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The largest block size a package is built with: a block is the unit of
// every offset, and of the padding after every part.
constexpr uint32_t GCP_MAX_BLOCK_SIZE = 1u << 20;

struct GcpEntry {
    std::string name;
    std::vector<uint32_t> tags;
    std::vector<uint8_t> data;
};

struct GcpPackage {
    uint32_t packageId = 0;
    uint32_t blockSize = 2048;
    bool soundHeaders = false;
    bool nameTable = true;
    std::vector<GcpEntry> entries;
};

// A tag from its text: a code of one to four characters (padded with spaces)
// or a number. False when it is neither.
bool gcpParseTag(const std::string& text, uint32_t* tag);
// The CRC an entry is found by: the one written "#XXXXXXXX" (hex), else its name's.
uint32_t gcpEntryCRC(const std::string& name);
// The package id a package named so gets by default.
uint32_t gcpDefaultPackageId(const std::string& outputPath);

// Lays the package out. False, with the reason, when the block size is not 1
// to GCP_MAX_BLOCK_SIZE, two entries' names have the same CRC, or the package
// would be larger than its 32-bit offsets and sizes can reach. With `places`,
// each entry's data offset in blocks, in the order of the entries.
bool gcpBuild(const GcpPackage& package, std::vector<uint8_t>* file, std::string* error,
              std::vector<uint32_t>* places = nullptr);

bool gcpReadManifest(const std::string& path, GcpPackage* package, std::string* error);
bool gcpReadFolder(const std::string& folder, GcpPackage* package, std::string* error);
bool gcpReadMasterFolder(const std::string& folder, GcpPackage* package, std::string* error);
// The name with 'A' to 'Z' folded to lower case.
std::string gcpLowerCase(std::string name);
