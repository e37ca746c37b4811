// The set builder (set.h).
#include "set/set.h"

#include <sstream>

#include "bKernel/bString.h"
#include "common/bigEndianWriter.h"

namespace {

// Turns a line-based text description into the bytes of a set file. setParse fills a SetSource
// line by line, and setBuild lays that out as header, cell records, entries and vertices, in that
// order. Both share the header word map: setParse checks and stores offset and value pairs, and
// setBuild writes them over the header. setBuild does no checking and has no way to report an
// error, so whatever must be refused has to be refused in setParse.
uint32_t setTextureCrc(const std::string& name) { return name.empty() || name == "-" ? 0 : bkStringCRC(name.c_str(), 0); }

// Accepts the header words that an "offset" line may set, on 4-byte steps only: 0x48 passes, 0x4A
// and 0x50 do not.
bool setOpenOffset(uint32_t at)
{
    return (at >= 0x40 && at <= 0x4C && at % 4 == 0) || at == 0x90 || at == 0x94 || (at >= 0xA0 && at <= 0xAC && at % 4 == 0);
}

}   // namespace

std::vector<uint8_t> setBuild(const SetSource& source)
{
    // A zero or negative count on one axis makes the product 0, so neither cell records nor
    // entries are written. The header still receives the three counts as given.
    const uint64_t cellCount = uint64_t(source.cells[0] > 0 ? source.cells[0] : 0) *
                               uint64_t(source.cells[1] > 0 ? source.cells[1] : 0) *
                               uint64_t(source.cells[2] > 0 ? source.cells[2] : 0);
    BigEndianWriter out;
    out.bytes.resize(0xB0);
    out.bytes[4] = uint8_t(source.group >> 8);
    out.bytes[5] = uint8_t(source.group);
    out.bytes[6] = 6;
    out.patchU32(0x0C, source.name.empty() ? 0 : bkStringCRC(source.name.c_str(), 0));
    for (int k = 0; k < 3; k++)
        out.patchU32(0x50 + 4 * uint32_t(k), uint32_t(source.cells[k]));
    out.patchU32(0x88, uint32_t(source.vertices.size()));
    // Applied after the computed fields so that a given word wins: one at 0x88 replaces the stored
    // vertex count, while the vertices written stay the same.
    for (const auto& [at, value] : source.words)
        out.patchU32(at, value);
    for (uint64_t c = 0; c < cellCount && c < (1u << 20); c++) {
        const size_t start = out.bytes.size();
        out.bytes.resize(start + 64);
        // A cell without a list in the source gets a count of 0. With two cells the records start
        // at 0xB0 and 0xF0, and the entries follow at 0x130.
        out.patchU32(uint32_t(start), c < source.entries.size() ? uint32_t(source.entries[c].size()) : 0);
    }
    // Entries run on in cell order with nothing between cells, so a reader can only split them by
    // the counts in the cell records.
    for (uint64_t c = 0; c < cellCount && c < source.entries.size(); c++) {
        for (const auto& [first, second] : source.entries[c]) {
            const size_t start = out.bytes.size();
            out.bytes.resize(start + 24);
            out.patchU32(uint32_t(start + 4), setTextureCrc(first));
            out.patchU32(uint32_t(start + 0x10), setTextureCrc(second));
        }
    }
    for (const SetVertex& v : source.vertices) {
        for (float p : v.position)
            out.f32(p);
        for (float n : v.normal)
            out.f32(n);
        out.raw(v.colour, 4);
        out.f32(v.u);
        out.f32(v.v);
    }
    return out.bytes;
}

bool setParse(const std::string& text, SetSource* source, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Tracks cells of this text alone, and guards the back() call below, which needs a list that
    // is not empty.
    bool anyCell = false;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        number++;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        if (word == "group") {
            unsigned long group = 0;
            if (!(words >> group) || group > 0xFFFF)
                return fail("group wants a number to 65535");
            source->group = uint16_t(group);
        } else if (word == "cells") {
            if (!(words >> source->cells[0] >> source->cells[1] >> source->cells[2]))
                return fail("cells wants three counts");
        } else if (word == "cell") {
            source->entries.emplace_back();
            anyCell = true;
        } else if (word == "entry") {
            std::string first, second;
            if (!(words >> first >> second))
                return fail("entry wants two texture names");
            if (!anyCell)
                return fail("entry before the first cell");
            source->entries.back().push_back({first, second});
        } else if (word == "vertex") {
            SetVertex v;
            // Read as int because a stream would take a uint8_t as a single character, not as a
            // number.
            int colour[4];
            if (!(words >> v.position[0] >> v.position[1] >> v.position[2] >> v.normal[0] >> v.normal[1] >>
                  v.normal[2] >> colour[0] >> colour[1] >> colour[2] >> colour[3] >> v.u >> v.v))
                return fail("vertex wants twelve numbers");
            for (int k = 0; k < 4; k++)
                v.colour[k] = uint8_t(colour[k]);
            source->vertices.push_back(v);
        } else if (word == "offset" || word == "word") {
            std::string at, value;
            if (!(words >> at >> value))
                return fail(word + " wants an offset and a value");
            const uint32_t offset = uint32_t(std::stoul(at, nullptr, 0));
            // "word" reaches every aligned header word, while "offset" is held to the open ones:
            // 0x50 is accepted after "word" and refused after "offset".
            if (offset >= 0xB0 || offset % 4 || (word == "offset" && !setOpenOffset(offset)))
                return fail("no such header word: " + at);
            // A later line for the same offset replaces the earlier value.
            source->words[offset] = uint32_t(std::stoul(value, nullptr, 0));
        } else {
            return fail("unknown item '" + word + "'");
        }
    }
    return true;
}
