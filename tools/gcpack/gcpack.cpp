// The package layout.
#include "gcpack/gcpack.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "common/bigEndianWriter.h"
#include "bKernel/bString.h"

namespace {

// Turns a GcpPackage held in memory into the bytes of a package file. gcpBuild first works out
// each entry's CRC and its places in the tag and name tables and refuses clashes and oversized
// results. It then writes the parts in file order, patching the index and header once the offsets
// are known. Index and data follow CRC order, while tags and names keep the order of the entries.
constexpr uint32_t HEADER_SIZE = 320;

struct Sorted {
    uint32_t crc;
    const GcpEntry* entry;
    uint32_t tagOffset;
    uint32_t nameReference;
};

// Exact only for a multiple of blockSize, so callers pass offsets taken just after an align, or 0.
uint32_t blocks(uint32_t bytes, uint32_t blockSize) { return bytes / blockSize; }

}   // namespace

bool gcpParseTag(const std::string& text, uint32_t* tag)
{
    // A leading digit always means a number, so a code cannot start with one: "0x10" gives 16, but
    // "3DTX" fails at the 'D', with *tag already overwritten.
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
        char* end = nullptr;
        unsigned long value = std::strtoul(text.c_str(), &end, 0);
        *tag = static_cast<uint32_t>(value);
        return *end == 0;
    }
    if (text.empty() || text.size() > 4) {
        return false;
    }
    // The first character lands in the top byte: "SET" becomes "SET " and then 0x53455420.
    std::string code = text + std::string(4 - text.size(), ' ');
    *tag = uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint8_t(code[3]);
    return true;
}

uint32_t gcpEntryCRC(const std::string& name)
{
    // "#" and eight hex digits: a resource known only by its CRC.
    if (name.size() == 9 && name[0] == '#' &&
        std::all_of(name.begin() + 1, name.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return uint32_t(std::strtoul(name.c_str() + 1, nullptr, 16));
    return bkStringCRC(name.c_str(), 0);
}

uint32_t gcpDefaultPackageId(const std::string& outputPath)
{
    return bkStringCRC(std::filesystem::path(outputPath).stem().string().c_str(), 0) & ~1u;
}

bool gcpBuild(const GcpPackage& package, std::vector<uint8_t>* file, std::string* error, std::vector<uint32_t>* places)
{
    uint32_t blockSize = package.blockSize;
    // Zero must be refused here because the rounding below divides by the block size.
    if (blockSize == 0 || blockSize > GCP_MAX_BLOCK_SIZE) {
        *error = "the block size must be 1 to " + std::to_string(GCP_MAX_BLOCK_SIZE);
        return false;
    }
    std::vector<Sorted> sorted;
    std::string names;
    uint32_t tagWords = 0;
    for (const GcpEntry& entry : package.entries) {
        // Both offsets are taken before this entry's tags and name are added: after a first entry
        // "a.tex" with two tags, the second gets tag offset 8 and name reference 6.
        sorted.push_back({gcpEntryCRC(entry.name), &entry, tagWords * 4, uint32_t(names.size())});
        tagWords += uint32_t(entry.tags.size());
        names += entry.name;
        names += '\0';
    }
    std::sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) { return a.crc < b.crc; });
    // After sorting, equal CRCs are neighbours, so comparing each entry with the one before finds
    // every clash.
    for (size_t i = 1; i < sorted.size(); i++) {
        if (sorted[i].crc == sorted[i - 1].crc) {
            *error = "'" + sorted[i].entry->name + "' and '" + sorted[i - 1].entry->name + "' have the same CRC";
            return false;
        }
    }

    // Rounds up to whole blocks in 64 bits, so the sum cannot wrap before the limit check: with
    // 2048-byte blocks, 320 becomes 2048 and 0 stays 0.
    const auto padded = [blockSize](uint64_t bytes) { return (bytes + blockSize - 1) / blockSize * blockSize; };
    uint64_t total = padded(HEADER_SIZE) + padded(sorted.size() * 32) + padded(uint64_t(tagWords) * 4) +
                     (package.nameTable ? padded(names.size()) : 0);
    for (const GcpEntry& entry : package.entries) {
        total += padded(entry.data.size());
    }
    if (total > UINT32_MAX) {
        *error = "the package would be " + std::to_string(total) + " bytes, more than 32-bit offsets reach";
        return false;
    }

    BigEndianWriter out;
    out.bytes.resize(HEADER_SIZE);
    out.align(blockSize);
    uint32_t indexOffset = out.position();
    // Reserves 32 zeroed bytes per entry, since the data offsets are not known yet; the last 8
    // bytes of each record stay zero.
    out.bytes.resize(out.bytes.size() + sorted.size() * 32);
    out.align(blockSize);
    uint32_t tagOffset = out.position();
    // Must run in the same order as the loop that computed tagOffset, not in CRC order.
    for (const GcpEntry& entry : package.entries) {
        for (uint32_t tag : entry.tags) {
            out.u32(tag);
        }
    }
    out.align(blockSize);
    uint32_t nameOffset = 0;
    if (package.nameTable) {
        nameOffset = out.position();
        out.raw(names.data(), names.size());
        out.align(blockSize);
    }
    for (size_t i = 0; i < sorted.size(); i++) {
        const Sorted& s = sorted[i];
        uint32_t dataOffset = out.position();
        out.raw(s.entry->data.data(), s.entry->data.size());
        out.align(blockSize);
        uint32_t at = indexOffset + uint32_t(i) * 32;
        out.patchU32(at, blocks(dataOffset, blockSize));
        if (places) {
            // The pointer difference turns the CRC-ordered entry back into its position in
            // package.entries.
            places->resize(package.entries.size());
            (*places)[size_t(s.entry - package.entries.data())] = blocks(dataOffset, blockSize);
        }
        out.patchU32(at + 4, s.crc);
        out.patchU32(at + 8, uint32_t(s.entry->data.size()));
        out.patchU32(at + 12, s.nameReference);
        out.patchU32(at + 16, uint32_t(s.entry->tags.size()));
        out.patchU32(at + 20, s.tagOffset);
    }
    out.patchU32(0, package.packageId & ~1u);
    out.patchU32(4, blockSize);
    out.patchU32(8, package.soundHeaders ? 2 : 0);
    out.patchU32(12, uint32_t(sorted.size()));
    out.patchU32(16, blocks(indexOffset, blockSize));
    out.patchU32(20, blocks(tagOffset, blockSize));
    out.patchU32(28, tagWords);
    out.patchU32(40, blocks(nameOffset, blockSize));
    out.patchU32(44, package.nameTable ? uint32_t(names.size()) : 0);
    *file = std::move(out.bytes);
    return true;
}
