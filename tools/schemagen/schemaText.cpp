// Words, kinds, CRCs and code text of the schema generator.
#include "schemagen/schemaText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bKernel/bString.h"

namespace {

// Holds the small conversions that the rest of the generator builds on: table words to numbers and
// kinds, names to CRCs, and values to C++ source text. The parse functions report failure by their
// result and then leave the output untouched, so callers can chain them in conditions. Kind names
// are looked up in one table that also says where a kind is allowed. SgCode gathers generated
// lines in a string and tracks their indentation through paired open and close calls.
struct KindName {
    SgKind kind;
    const char* name;
    bool inClasses;
    bool inArguments;
};

// SgKind::String has two rows, "string" for class fields and "token" for arguments. sgKindName
// takes the first row of a kind, so their order makes it answer "string".
constexpr KindName sgKinds[] = {
    {SgKind::Float, "float", true, true},      {SgKind::U8, "u8", true, true},
    {SgKind::S8, "s8", true, true},            {SgKind::U16, "u16", true, true},
    {SgKind::S16, "s16", true, true},          {SgKind::U32, "u32", true, true},
    {SgKind::S32, "s32", true, true},          {SgKind::Hex, "hex", true, true},
    {SgKind::BitSet, "bitset", true, false},   {SgKind::Bools, "bools", true, false},
    {SgKind::Bool, "bool", true, false},       {SgKind::Colour, "colour", true, false},
    {SgKind::Vector, "vector", true, false},   {SgKind::Point, "point", false, true},
    {SgKind::Node, "node", true, true},        {SgKind::Sector, "sector", false, true},
    {SgKind::Resource, "resource", true, true}, {SgKind::Deploy, "deploy", false, true},
    {SgKind::String, "string", true, false},   {SgKind::String, "token", false, true},
    {SgKind::List, "list", true, true},        {SgKind::State, "state", false, true},
};

}   // namespace

std::string sgWhere(const SgPlace& place) { return place.file + ":" + std::to_string(place.line) + ": "; }

bool sgParseInteger(const std::string& word, int64_t* value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so a value left by an earlier call
    // would make a good number fail.
    errno = 0;
    // Base 0 lets the prefix decide: 0x1F gives 31, and a leading 0 alone means octal, so 010
    // gives 8.
    const long long parsed = std::strtoll(word.c_str(), &end, 0);
    if (errno || *end || end == word.c_str())
        return false;
    *value = parsed;
    return true;
}

bool sgParseWord32(const std::string& word, uint32_t* value)
{
    int64_t parsed;
    // Parsed in 64 bits first so that the range can be tested before narrowing. Negative values
    // wrap: -1 becomes 0xFFFFFFFF.
    if (!sgParseInteger(word, &parsed) || parsed < INT32_MIN || parsed > int64_t(UINT32_MAX))
        return false;
    *value = uint32_t(parsed);
    return true;
}

bool sgParseFloat(const std::string& word, float* value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    const float parsed = std::strtof(word.c_str(), &end);
    // The isfinite test refuses the words "inf" and "nan", which strtof accepts, and numbers too
    // large for a float.
    if (*end || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

// The size test keeps a lone quote, which is both front and back, from counting as quoted.
bool sgIsQuoted(const std::string& word) { return word.size() >= 2 && word.front() == '"' && word.back() == '"'; }

std::string sgUnquote(const std::string& word) { return sgIsQuoted(word) ? word.substr(1, word.size() - 2) : word; }

bool sgKindByName(const std::string& name, bool argument, SgKind* kind)
{
    // Name and use must both fit, so "point" is found for an argument and refused for a class
    // field.
    for (const KindName& k : sgKinds)
        if (name == k.name && (argument ? k.inArguments : k.inClasses)) {
            *kind = k.kind;
            return true;
        }
    return false;
}

const char* sgKindName(SgKind kind)
{
    for (const KindName& k : sgKinds)
        if (k.kind == kind)
            return k.name;
    return "?";
}

bool sgIsInteger(SgKind kind) { return sgIntegerWidth(kind) != 0; }

// A width of 0 also means "not an integer kind", which sgIsInteger relies on. Hex, bitset and the
// other kinds not listed give 0.
int sgIntegerWidth(SgKind kind)
{
    switch (kind) {
    case SgKind::U8:
    case SgKind::S8:
        return 1;
    case SgKind::U16:
    case SgKind::S16:
        return 2;
    case SgKind::U32:
    case SgKind::S32:
        return 4;
    default:
        return 0;
    }
}

uint32_t sgLowerCrc(const std::string& name) { return bkStringLwrCRC(name.c_str(), 0); }

uint32_t sgCrc(const std::string& name) { return bkStringCRC(name.c_str(), 0); }

uint32_t sgSignatureOfCodes(const std::vector<uint32_t>& codes)
{
    std::vector<unsigned char> bytes;
    // Shifting fixes the byte order whatever the host's: the code 0x0102 adds 02 01 00 00.
    for (uint32_t code : codes)
        for (int i = 0; i < 4; i++)
            bytes.push_back((unsigned char)(code >> (8 * i)));
    return bkCRC32(bytes.data(), int(bytes.size()), 0);
}

bool sgDefaultWord(const std::string& word, uint32_t* value)
{
    // The quotes decide, not the content: "12" is hashed as a name, while 12 is the number.
    if (sgIsQuoted(word)) {
        *value = sgLowerCrc(sgUnquote(word));
        return true;
    }
    return sgParseWord32(word, value);
}

std::string sgHex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string sgFloatLiteral(const std::string& word)
{
    float value = 0.0f;
    // A word that does not parse leaves value at zero and gives 0.0f.
    sgParseFloat(word, &value);
    // Nine significant digits give the float back exactly.
    char text[48];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    std::string literal = text;
    // An f suffix needs a point or an exponent before it: "1" becomes 1.0f, while "1e+10" is left
    // alone and becomes 1e+10f.
    if (literal.find_first_of(".e") == std::string::npos)
        literal += ".0";
    return literal + "f";
}

std::string sgCString(const std::string& text)
{
    std::string literal = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            literal.push_back('\\');
        literal.push_back(c);
    }
    return literal + "\"";
}

std::string sgHandlerName(const SgIdentifier& id)
{
    std::string name = id.name;
    // Changes ASCII a to z alone, independent of the locale: openDoor gives OpenDoor, and a name
    // that starts with a digit stays as it is.
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z')
        name[0] = char(name[0] - 'a' + 'A');
    return name;
}

std::string sgBlockClass(const SgIdentifier& id) { return "CF" + sgHandlerName(id); }

std::string sgUpper(const std::string& name)
{
    std::string upper;
    for (char c : name)
        upper.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    return upper;
}

void SgCode::line(const std::string& text)
{
    // An empty line gets no indentation, which avoids trailing blanks in the generated code.
    if (!text.empty())
        out.append(size_t(depth) * 4, ' ').append(text);
    out.push_back('\n');
}

void SgCode::open(const std::string& text)
{
    line(text);
    line("{");
    depth++;
}

void SgCode::close(const std::string& tail)
{
    // Lowered before the line is written, so the brace lines up with the one from open. Calls must
    // pair up: line casts depth to size_t, and a negative depth would become a huge count.
    depth--;
    line("}" + tail);
}
