// The "SUBT" writer and its source.
#include "subt/subt.h"

#include <sstream>

#include "common/bigEndianWriter.h"

// Turns subtitle text into a table and a table into a big-endian resource. subtParseSource checks
// the shape of each line only; the sign and order of the times are left to subtBuild, so a parsed
// table can still be refused. The builder writes the fixed-size records first and the strings
// behind them, then patches the string offsets back into the records.
bool subtBuild(const SubtTable& table, std::vector<uint8_t>* file, std::string* error)
{
    for (size_t i = 0; i < table.entries.size(); ++i) {
        const SubtEntry& e = table.entries[i];
        // The comparisons are negated so that a NaN time, which compares false with everything, is
        // refused as well. Equal start times pass.
        if (!(e.start >= 0.0f) || !(e.duration >= 0.0f) || (i && e.start < table.entries[i - 1].start)) {
            *error = "entry " + std::to_string(i + 1) + " has a negative time or starts before the one ahead of it";
            return false;
        }
    }
    BigEndianWriter out;
    out.u32(0);
    out.u16(table.group);
    out.align(32);
    out.u32(uint32_t(table.entries.size()));
    std::vector<uint32_t> patches;
    for (const SubtEntry& e : table.entries) {
        out.f32(e.start);
        out.f32(e.duration);
        out.raw(e.colour, 4);
        // A record is 20 bytes: two floats, four colour bytes and two offsets. The position kept
        // is that of the key's offset; the second string's lies 4 bytes further on.
        patches.push_back(out.position());
        out.u32(0);
        out.u32(0);
    }
    for (size_t i = 0; i < table.entries.size(); ++i) {
        // An empty string writes no bytes and leaves its offset at 0.
        const std::string* strings[2] = {&table.entries[i].key, &table.entries[i].second};
        for (int s = 0; s < 2; ++s)
            if (!strings[s]->empty()) {
                out.patchU32(patches[i] + 4 * s, out.position());
                out.text8(*strings[s]);
            }
    }
    out.align(4);
    *file = std::move(out.bytes);
    return true;
}

bool subtParseSource(const std::string& text, SubtTable* table, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string first;
        if (!(words >> first))
            continue;
        auto fail = [&](const std::string& what) {
            *error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (first == "@group") {
            int group = 0;
            if (!(words >> group) || group < 0 || group > 0xFFFF)
                return fail("@group needs a number from 0 to 65535");
            table->group = uint16_t(group);
            continue;
        }
        SubtEntry entry;
        std::string word;
        try {
            entry.start = std::stof(first);
        } catch (...) {
            return fail("an entry starts with its start time");
        }
        if (!(words >> entry.duration) || !(words >> word))
            return fail("an entry needs a start, a duration and a key");
        if (word == "colour") {
            for (uint8_t& c : entry.colour) {
                int value = -1;
                if (!(words >> value) || value < 0 || value > 255)
                    return fail("colour needs four numbers from 0 to 255");
                c = uint8_t(value);
            }
            if (!(words >> word))
                return fail("an entry needs a key");
        }
        entry.key = word;
        // A missing second string leaves the stream failed, so the test for surplus words below is
        // false and the entry is accepted.
        words >> entry.second;
        if (words >> word)
            return fail("more than a key and a second string");
        // Entries are appended as they are read; after a failure the table still holds those of
        // the earlier lines.
        table->entries.push_back(entry);
    }
    return true;
}
