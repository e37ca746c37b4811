// The string-table layout.
#include "stab/stab.h"

#include <map>

#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "common/bigEndianWriter.h"

namespace {

// Checks a string table and lays it out as header, entries, attachment offset arrays, link and
// control records, then the texts. Space for the header and entries is reserved first, and offsets
// are patched in once the data they point to has a position. The output vector is assigned only at
// the very end, so a failed build leaves the caller's vector as it was.
constexpr uint32_t ENTRIES_OFFSET = 60;
constexpr uint32_t ENTRY_SIZE = 24;

}   // namespace

bool stabBuild(const StabTable& table, std::vector<uint8_t>* file, std::string* error)
{
    if (table.strings.empty()) {
        *error = "no strings: a string table needs at least one";
        return false;
    }
    // The game finds a key by its name CRC and reads texts up to their
    // terminator: keys must differ in CRC and texts hold no 0. The empty
    // entries before an index have no key to find.
    std::map<uint32_t, const std::string*> keys;
    for (const StabString& s : table.strings) {
        if (s.key.empty())
            continue;
        // emplace keeps the earlier key when the CRC is already present, which lets the message
        // name both. The map's pointers refer to strings inside the table, which does not change
        // during the build.
        const auto [first, added] = keys.emplace(bkStringCRC(s.key.c_str(), 0), &s.key);
        if (!added) {
            *error = "the keys '" + *first->second + "' and '" + s.key + "' have the same name CRC";
            return false;
        }
        if (s.key.find('\0') != std::string::npos || s.text.find(u'\0') != std::u16string::npos ||
            s.sideText.find('\0') != std::string::npos) {
            *error = "'" + s.key + "' holds a 0 in its key or a text";
            return false;
        }
        if (s.controls.size() > BSTRING_CONTROL_LAST - BSTRING_CONTROL_FIRST + 1u) {
            *error = "'" + s.key + "' has more control codes than U+E000 to U+E100 can name";
            return false;
        }
        if (s.attachments.size() != table.attachmentCount) {
            *error = "'" + s.key + "' has not " + std::to_string(table.attachmentCount) + " attachments";
            return false;
        }
    }
    uint32_t count = uint32_t(table.strings.size());
    BigEndianWriter out;
    out.bytes.resize(ENTRIES_OFFSET + count * ENTRY_SIZE);
    // Group 0x1234 gives 0x12340400: the group in bytes 4 and 5, then 4 in byte 6.
    out.patchU32(4, uint32_t(table.group) << 16 | 4 << 8);
    out.patchU32(36, count);
    out.patchU32(48, table.attachmentCount);

    std::vector<uint32_t> arrays;
    // Reserves one row of offsets per string, filled in when the attachments are written. Two
    // strings with three attachments each put the rows at 108 and 120, and the links at 132.
    for (uint32_t i = 0; i < count; i++) {
        arrays.push_back(out.position());
        for (uint32_t a = 0; a < table.attachmentCount; a++) {
            out.u32(0);
        }
    }
    // The table's links, then each entry's control records.
    const uint32_t linkOffset = out.position();
    out.patchU32(52, linkOffset);
    std::vector<uint32_t> firstControl;
    std::vector<StabLink> links = table.links;
    for (const StabString& s : table.strings) {
        // Controls share one array with the table's links, which come first. With 2 links and 3
        // controls on the first string, the second string's controls start at index 5, 40 bytes
        // past linkOffset.
        firstControl.push_back(uint32_t(links.size()));
        links.insert(links.end(), s.controls.begin(), s.controls.end());
    }
    out.patchU32(56, uint32_t(links.size()));
    // Each record is 8 bytes, the step used for the control offsets below.
    for (const StabLink& link : links) {
        out.u8(link.kind);
        out.u8(0);
        out.u16(0);
        out.u32(link.value);
    }
    for (uint32_t i = 0; i < count; i++) {
        const StabString& s = table.strings[i];
        uint32_t entry = ENTRIES_OFFSET + i * ENTRY_SIZE;
        // An entry without controls points to its key text instead, which starts at the current
        // position. This has to run before text8 moves that position.
        out.patchU32(entry, s.controls.empty() ? out.position() : linkOffset + firstControl[i] * 8);
        out.text8(s.key);
        // The 16-bit text starts on an even offset, and a key can end on an odd one.
        out.align(2);
        out.patchU32(entry + 4, out.position());
        out.text16(s.text);
        out.patchU32(entry + 8, s.word);
        // Without a side text the offset stays 0 from the reserved space.
        if (!s.sideText.empty()) {
            out.patchU32(entry + 12, out.position());
            out.text8(s.sideText);
        }
        out.patchU32(entry + 16, bkStringCRC(s.key.c_str(), 0));
        out.patchU32(entry + 20, arrays[i]);
        for (uint32_t a = 0; a < table.attachmentCount; a++) {
            // Replaces the 0 reserved in this string's row with the position of the attachment
            // about to be written.
            out.patchU32(arrays[i] + a * 4, out.position());
            out.text8(s.attachments[a]);
        }
    }
    out.align(4);
    *file = std::move(out.bytes);
    return true;
}
