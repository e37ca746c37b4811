// Helpers the schema generator's parts share: words of the table, kinds,
// CRCs and the text of generated code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "schemagen/schema.h"

// "file:line: ".
std::string sgWhere(const SgPlace& place);
// A decimal or 0x hex integer (a sign allowed).
bool sgParseInteger(const std::string& word, int64_t* value);
// A 32-bit word: 0x hex, or a decimal from INT32_MIN to UINT32_MAX.
bool sgParseWord32(const std::string& word, uint32_t* value);
bool sgParseFloat(const std::string& word, float* value);
bool sgIsQuoted(const std::string& word);
std::string sgUnquote(const std::string& word);

// The kind of the name, if a class field (or an identifier's argument) may have it.
bool sgKindByName(const std::string& name, bool argument, SgKind* kind);
const char* sgKindName(SgKind kind);
bool sgIsInteger(SgKind kind);
// The width in bytes of an integer kind.
int sgIntegerWidth(SgKind kind);

uint32_t sgLowerCrc(const std::string& name);
uint32_t sgCrc(const std::string& name);
// A parameter block's layout signature: the name CRC over its type codes, each a word with its low byte first.
uint32_t sgSignatureOfCodes(const std::vector<uint32_t>& codes);
// A hex or node default: a number, or "name" for the lower-case CRC of the name.
bool sgDefaultWord(const std::string& word, uint32_t* value);

// Code text: "0x%08X", a float literal, a C string literal.
std::string sgHex(uint32_t value);
std::string sgFloatLiteral(const std::string& word);
std::string sgCString(const std::string& text);
// The class name of an identifier's block: CF and the identifier, its first letter upper case.
std::string sgBlockClass(const SgIdentifier& id);
// The identifier with its first letter upper case: its handler, and its factory after "Pbf".
std::string sgHandlerName(const SgIdentifier& id);
// An upper-case C name from a class name ("2DMazeManager" gives "2DMAZEMANAGER").
std::string sgUpper(const std::string& name);

// Lines of generated code.
class SgCode {
public:
    SgCode& operator<<(const std::string& text)
    {
        out += text;
        return *this;
    }
    // A line at the current depth.
    void line(const std::string& text = "");
    void open(const std::string& text);    // "text" and "{", one deeper
    void close(const std::string& tail = "");   // "}" and the tail, one shallower
    std::string out;
    int depth = 0;
};
