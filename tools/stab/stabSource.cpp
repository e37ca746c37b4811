// Reading a string table's source text.
#include <cstdlib>
#include <sstream>

#include "bKernel/bString.h"
#include "stab/stab.h"

namespace {

// Appends a code point as UTF-16.
void appendUnit(std::u16string* text, uint32_t code)
{
    if (code >= 0x10000) {
        code -= 0x10000;
        text->push_back(char16_t(0xD800 + (code >> 10)));
        text->push_back(char16_t(0xDC00 + (code & 0x3FF)));
    } else {
        text->push_back(char16_t(code));
    }
}

// Reads a quoted text at `at` (past its closing quote afterwards) as UTF-16.
bool readQuoted(const std::string& line, size_t* at, std::u16string* text)
{
    size_t i = *at;
    if (i >= line.size() || line[i] != '"') {
        return false;
    }
    for (i++; i < line.size() && line[i] != '"'; i++) {
        auto byte = static_cast<unsigned char>(line[i]);
        if (byte == '\\') {
            if (++i >= line.size()) {
                return false;
            }
            char escape = line[i];
            if (escape == 'n') {
                text->push_back(u'\n');
            } else if (escape == 't') {
                text->push_back(u'\t');
            } else if (escape == 'u' && i + 4 < line.size()) {
                appendUnit(text, uint32_t(std::strtoul(line.substr(i + 1, 4).c_str(), nullptr, 16)));
                i += 4;
            } else {
                text->push_back(char16_t(escape));
            }
            continue;
        }
        int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
        uint32_t code = extra ? byte & (0x3F >> extra) : byte;
        for (int k = 0; k < extra; k++) {
            if (++i >= line.size()) {
                return false;
            }
            code = code << 6 | (static_cast<unsigned char>(line[i]) & 0x3F);
        }
        appendUnit(text, code);
    }
    if (i >= line.size()) {
        return false;
    }
    *at = i + 1;
    return true;
}

void skipSpaces(const std::string& line, size_t* at)
{
    while (*at < line.size() && (line[*at] == ' ' || line[*at] == '\t' || line[*at] == '\r')) {
        (*at)++;
    }
}

bool atLineEnd(const std::string& line, size_t at) { return at >= line.size() || line[at] == '#'; }

}   // namespace

bool stabParseSource(const std::string& source, StabTable* table, std::string* error)
{
    std::istringstream in(source);
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        std::string where = "line " + std::to_string(number) + ": ";
        size_t at = 0;
        skipSpaces(line, &at);
        if (atLineEnd(line, at)) {
            continue;
        }
        size_t wordEnd = line.find_first_of(" \t\r", at);
        std::string word = line.substr(at, wordEnd == std::string::npos ? std::string::npos : wordEnd - at);
        at += word.size();
        skipSpaces(line, &at);
        if (word == "@group" || word == "@texture") {
            std::string value = line.substr(at, line.find_first_of(" \t\r#", at) - at);
            if (value.empty()) {
                *error = where + word + " wants a value";
                return false;
            }
            if (word == "@group") {
                table->group = static_cast<uint16_t>(std::strtoul(value.c_str(), nullptr, 0));
            } else {
                table->links.push_back({1, bkStringCRC(value.c_str(), 0)});
            }
            continue;
        }
        StabString entry;
        entry.key = word;
        std::u16string side;
        bool good = readQuoted(line, &at, &entry.text);
        skipSpaces(line, &at);
        if (good && !atLineEnd(line, at)) {
            good = readQuoted(line, &at, &side);
            skipSpaces(line, &at);
        }
        if (!good || !atLineEnd(line, at)) {
            *error = where + "a key wants one or two quoted texts";
            return false;
        }
        for (char16_t unit : side) {
            entry.sideText.push_back(static_cast<char>(unit));
        }
        table->strings.push_back(std::move(entry));
    }
    return true;
}
