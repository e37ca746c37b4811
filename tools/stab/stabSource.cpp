// Reading a string table's source text.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "stab/stab.h"

namespace {

// Appends a code point as UTF-16.
void appendUnit(std::u16string* text, uint32_t code)
{
    // Code points past 16 bits become a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
    // upper bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
    if (code >= 0x10000) {
        code -= 0x10000;
        text->push_back(char16_t(0xD800 + (code >> 10)));
        text->push_back(char16_t(0xDC00 + (code & 0x3FF)));
    } else {
        text->push_back(char16_t(code));
    }
}

// The digit's value from 0 to 15, or -1 for another character, which readEscape turns into its
// error.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// A control code "{kind p0 p1 ...}" at `at` (moved to its closing brace):
// its record, and its character in the text.
std::string readControl(const std::string& line, size_t* at, std::u16string* text, std::vector<StabLink>* controls)
{
    // `at` is on the opening brace here. The search takes the first '}', so a parameter cannot
    // contain one.
    const size_t close = line.find('}', *at);
    if (close == std::string::npos) {
        return "a control code wants its closing '}'";
    }
    std::istringstream words(line.substr(*at + 1, close - *at - 1));
    std::string kind;
    words >> kind;
    struct Kind {
        const char* name;
        uint8_t type;
        int parameters;
    };
    // Each row gives the source's word, the record's kind byte and how many numbers follow. The
    // picture has 0 because its parameter is a name, read separately below.
    static const Kind kinds[] = {{"picture", 1, 0}, {"wave", 2, 4}, {"slant", 3, 1},
                                 {"tint", 4, 4},    {"end", 5, 0},  {"break", 6, 0}};
    const Kind* found = nullptr;
    for (const Kind& k : kinds) {
        if (kind == k.name) {
            found = &k;
        }
    }
    if (!found) {
        return "unknown control code '" + kind + "'";
    }
    StabLink link{found->type, 0};
    if (found->type == 1) {
        std::string name;
        if (!(words >> name)) {
            return "a picture wants a texture name";
        }
        link.value = bkStringCRC(name.c_str(), 0);
    }
    // The numbers fill the 32-bit value from its top byte down, and bytes not given stay 0: tint
    // 128 64 0 128 becomes 0x80400080, slant 5 becomes 0x05000000.
    for (int p = 0; p < found->parameters; p++) {
        int value = -1;
        if (!(words >> value) || value < 0 || value > 255) {
            return kind + " wants " + std::to_string(found->parameters) + " numbers from 0 to 255";
        }
        link.value |= uint32_t(value) << (24 - 8 * p);
    }
    // A leftover word is an error for kinds without numbers too, so {break 1} is refused.
    std::string rest;
    if (words >> rest) {
        return "too many parameters for " + kind;
    }
    // The list's size is the new record's index: with 256 records the next one still gets U+E100,
    // with 257 no character is left for it.
    if (controls->size() > BSTRING_CONTROL_LAST - BSTRING_CONTROL_FIRST) {
        return "more control codes than U+E000 to U+E100 can name";
    }
    // The character is worked out before the record is appended; the other way round it would name
    // the following record.
    text->push_back(char16_t(BSTRING_CONTROL_FIRST + controls->size()));
    controls->push_back(link);
    *at = close;
    return "";
}

// The escape after a backslash at `at` (moved to its last character); an
// error text when it is not one of \" \\ \n \t \uXXXX or a control code.
std::string readEscape(const std::string& line, size_t* at, std::u16string* text, std::vector<StabLink>* controls)
{
    // A branch that succeeds leaves `at` on the last character it used, because the loop in
    // readQuoted steps past that one itself.
    const char escape = line[*at];
    if (escape == '{') {
        return readControl(line, at, text, controls);
    }
    if (escape == '"' || escape == '\\') {
        text->push_back(char16_t(escape));
    } else if (escape == 'n') {
        text->push_back(u'\n');
    } else if (escape == 't') {
        text->push_back(u'\t');
    } else if (escape == 'u') {
        uint32_t code = 0;
        for (int k = 1; k <= 4; k++) {
            // The bound is tested before each digit, so an escape cut off by the line's end gives
            // the same error as a wrong digit.
            const int digit = *at + k < line.size() ? hexDigit(line[*at + k]) : -1;
            if (digit < 0) {
                return "\\u wants four hexadecimal digits";
            }
            code = code << 4 | uint32_t(digit);
        }
        if (code == 0) {
            return "a text cannot hold \\u0000: the game would end it there";
        }
        text->push_back(char16_t(code));
        *at += 4;
    } else {
        return std::string("unknown escape '\\") + escape + "'";
    }
    return "";
}

// The UTF-8 sequence starting at `at` (moved to its last byte); an error text
// when it is not one.
std::string readCharacter(const std::string& line, size_t* at, std::u16string* text)
{
    const auto byte = static_cast<unsigned char>(line[*at]);
    // The lead byte tells how many bytes follow: 0xC0 to 0xDF one, 0xE0 to 0xEF two, 0xF0 to 0xF7
    // three, below 0x80 none. 0x80 to 0xBF only continue a sequence and 0xF8 upwards is refused,
    // so both give -1.
    const int extra = byte >= 0xF8 ? -1 : byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : byte >= 0x80 ? -1 : 0;
    if (extra < 0) {
        return "the text is not UTF-8";
    }
    // The mask keeps the lead byte's 5, 4 or 3 payload bits for 1, 2 or 3 following bytes. Each of
    // those adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    uint32_t code = extra ? byte & (0x3F >> extra) : byte;
    for (int k = 0; k < extra; k++) {
        if (++*at >= line.size() || (static_cast<unsigned char>(line[*at]) & 0xC0) != 0x80) {
            return "the text is not UTF-8";
        }
        code = code << 6 | (static_cast<unsigned char>(line[*at]) & 0x3F);
    }
    // Three following bytes can hold values up to 0x1FFFFF, more than a surrogate pair can
    // express.
    if (code > 0x10FFFF) {
        return "the text is not UTF-8";
    }
    appendUnit(text, code);
    return "";
}

// Reads a quoted text at `at` (past its closing quote afterwards) as UTF-16;
// an error text when there is none or it is damaged.
std::string readQuoted(const std::string& line, size_t* at, std::u16string* text, std::vector<StabLink>* controls)
{
    // Works on a copy of the position, so after an error `at` still stands where the text should
    // have begun.
    size_t i = *at;
    if (i >= line.size() || line[i] != '"') {
        return "a key wants one or two quoted texts";
    }
    // An escaped quote is consumed by readEscape and does not meet this loop's test, so the text
    // goes on past it.
    for (i++; i < line.size() && line[i] != '"'; i++) {
        std::string error = line[i] == '\\' ? (++i < line.size() ? readEscape(line, &i, text, controls)
                                                              : "the text is not closed")
                                            : readCharacter(line, &i, text);
        if (!error.empty()) {
            return error;
        }
    }
    if (i >= line.size()) {
        return "the text is not closed";
    }
    *at = i + 1;
    return "";
}

// '\r' counts as a space so that sources with CRLF line ends can be read: getline removes just the
// '\n'.
void skipSpaces(const std::string& line, size_t* at)
{
    while (*at < line.size() && (line[*at] == ' ' || line[*at] == '\t' || line[*at] == '\r')) {
        (*at)++;
    }
}

// Asked only between items; a '#' inside quotes has already been consumed by readQuoted.
bool atLineEnd(const std::string& line, size_t at) { return at >= line.size() || line[at] == '#'; }

// One line into the table; an error text when it is not understood.
std::string parseLine(const std::string& line, StabTable* table)
{
    if (line.find('\0') != std::string::npos) {
        return "a NUL byte: texts and keys end at one";
    }
    size_t at = 0;
    skipSpaces(line, &at);
    if (atLineEnd(line, at)) {
        return "";
    }
    // The first word runs to the next space or tab, so a key needs one before its quote, and a '#'
    // within the word belongs to it.
    size_t wordEnd = line.find_first_of(" \t\r", at);
    std::string word = line.substr(at, wordEnd == std::string::npos ? std::string::npos : wordEnd - at);
    at += word.size();
    skipSpaces(line, &at);
    if (word == "@index") {
        // The next entry takes the index: empty entries fill the places before it.
        char* end = nullptr;
        const std::string value = line.substr(at, line.find_first_of(" \t\r#", at) - at);
        // strtoul accepts a minus sign and wraps the value, hence the test for '-'. A number too
        // large for it comes back as its maximum and fails the range test, and *end catches
        // characters left after the digits.
        const unsigned long index = std::strtoul(value.c_str(), &end, 10);
        if (value.empty() || *end || value[0] == '-' || index > 0xFFFF) {
            return "@index wants a number from 0 to 65535";
        }
        // An index equal to the current size is accepted and adds nothing. With 3 entries, @index
        // 5 adds empty entries 3 and 4, and the next key becomes entry 5.
        if (index < table->strings.size()) {
            return "@index " + value + " is taken: the table already holds " + std::to_string(table->strings.size()) +
                   " entries";
        }
        table->strings.resize(index);
        return "";
    }
    if (word == "@attachments") {
        char* end = nullptr;
        const std::string value = line.substr(at, line.find_first_of(" \t\r#", at) - at);
        const unsigned long count = std::strtoul(value.c_str(), &end, 10);
        if (value.empty() || *end || value[0] == '-' || count > STAB_MAX_ATTACHMENTS) {
            return "@attachments wants a number from 0 to " + std::to_string(STAB_MAX_ATTACHMENTS);
        }
        table->attachmentCount = uint32_t(count);
        return "";
    }
    if (word == "@group" || word == "@texture") {
        std::string value = line.substr(at, line.find_first_of(" \t\r#", at) - at);
        if (value.empty()) {
            return word + " wants a value";
        }
        if (word == "@texture") {
            table->links.push_back({1, bkStringCRC(value.c_str(), 0)});
            return "";
        }
        char* end = nullptr;
        // Base 0 also takes hexadecimal and octal: 0x10 is 16 and 010 is 8.
        const unsigned long group = std::strtoul(value.c_str(), &end, 0);
        if (*end || value[0] == '-' || group > 0xFFFF) {
            return "@group wants a number from 0 to 65535";
        }
        table->group = static_cast<uint16_t>(group);
        return "";
    }
    // From here the line is an entry. It is built aside and joins the table only once the whole
    // line is accepted, so a refused line adds no entry.
    StabString entry;
    entry.key = word;
    std::u16string side;
    std::string error = readQuoted(line, &at, &entry.text, &entry.controls);
    skipSpaces(line, &at);
    if (error.empty() && !atLineEnd(line, at)) {
        // Control records go to a list of their own, so that one in the side text can be noticed
        // and does not mix with those of the entry's text.
        std::vector<StabLink> sideControls;
        error = readQuoted(line, &at, &side, &sideControls);
        if (error.empty() && !sideControls.empty()) {
            error = "a side text holds no control codes";
        }
        skipSpaces(line, &at);
    }
    // Then the entry's attachments, as 8-bit quoted texts.
    while (error.empty() && !atLineEnd(line, at) && entry.attachments.size() < table->attachmentCount) {
        std::u16string blob;
        std::vector<StabLink> blobControls;
        error = readQuoted(line, &at, &blob, &blobControls);
        std::string bytes;
        for (char16_t unit : blob)
            bytes.push_back(static_cast<char>(unit));
        // The bytes were narrowed before this test, but a unit above 0xFF fails the line and the
        // cut bytes go with the discarded entry.
        if (error.empty() && (!blobControls.empty() || std::any_of(blob.begin(), blob.end(), [](char16_t u) {
                                  return u > 0xFF;
                              }))) {
            error = "an attachment is 8-bit text without control codes";
        }
        entry.attachments.push_back(bytes);
        skipSpaces(line, &at);
    }
    // What still stands on the line is past the last allowed item, such as a third quoted text
    // when the attachment count is 0.
    if (error.empty() && !atLineEnd(line, at)) {
        error = table->attachmentCount ? "a key wants its text, a side text and at most " +
                                             std::to_string(table->attachmentCount) + " attachments"
                                       : "a key wants one or two quoted texts";
    }
    if (!error.empty()) {
        return error;
    }
    for (char16_t unit : side) {
        if (unit > 0xFF) {
            return "a side text is 8-bit: no characters above U+00FF";
        }
        entry.sideText.push_back(static_cast<char>(unit));
    }
    // Counted in UTF-16 units: a control code is one, a character past U+FFFF two.
    entry.word = uint32_t(entry.text.size());
    table->strings.push_back(std::move(entry));
    return "";
}

}   // namespace

// Feeds the source to parseLine line by line and checks each new key against the CRCs seen so far.
// The first error ends the reading and leaves the table part filled.
bool stabParseSource(const std::string& source, StabTable* table, std::string* error)
{
    std::istringstream in(source);
    std::string line;
    std::map<uint32_t, int> keyLines;   // name CRC to the line of its key
    for (int number = 1; std::getline(in, line); number++) {
        const size_t strings = table->strings.size();
        std::string lineError = parseLine(line, table);
        // The empty entries an @index adds have no key to clash.
        if (lineError.empty() && table->strings.size() > strings && !table->strings.back().key.empty()) {
            const std::string& key = table->strings.back().key;
            // emplace leaves an existing entry alone, so on a clash first->second is still the
            // earlier key's line.
            const auto [first, added] = keyLines.emplace(bkStringCRC(key.c_str(), 0), number);
            if (!added) {
                lineError = "the key '" + key + "' has the name CRC of the key on line " +
                            std::to_string(first->second) + ": the game would find only that one";
            }
        }
        if (!lineError.empty()) {
            *error = "line " + std::to_string(number) + ": " + lineError;
            return false;
        }
    }
    if (table->strings.empty()) {
        *error = "no strings: a string table needs at least one";
        return false;
    }
    // Attachments an entry leaves out are empty.
    for (StabString& entry : table->strings)
        entry.attachments.resize(table->attachmentCount);
    return true;
}
