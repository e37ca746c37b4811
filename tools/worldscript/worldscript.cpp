// Tokens and their two encodings.
#include "worldscript/worldscript.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bKernel/bString.h"
#include "frRuntime/CFWorldFileParser.h"

namespace {

// What an integer type can hold, both ends included, and how many payload bytes it takes. The
// bounds are 64 bits wide so that signed and unsigned 32-bit limits fit one type. The table below
// is indexed by the token type, so its rows must keep the order of WS_INT8 to WS_HEX.
struct WsRange {
    int64_t low, high;
    int bytes;
};
// The integer types' ranges and payload sizes; the hex word takes 4 bytes.
constexpr WsRange wsRanges[] = {{-128, 127, 1},       {0, 255, 1},          {-32768, 32767, 2},
                                {0, 65535, 2},        {INT32_MIN, INT32_MAX, 4}, {0, UINT32_MAX, 4}};

// Returns false so that a caller can set the reason and leave in one return statement.
bool wsFail(std::string* error, const std::string& reason)
{
    *error = reason;
    return false;
}

std::string wsPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string wsPrint(const char* format, ...)
{
    char text[FPARSER_NUMBER_SIZE];
    va_list args;
    va_start(args, format);
    // Output longer than the buffer is cut, with the terminating zero kept.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// False, with the reason, for a token of no type or an integer outside its type.
bool wsCheckTypes(const WsTokens& tokens, std::string* error)
{
    for (size_t i = 0; i < tokens.size(); i++) {
        const WsToken& token = tokens[i];
        // This test comes first because the next one uses the type as an index into wsRanges.
        if (token.type > WS_STRING)
            return wsFail(error, wsPrint("token %zu: no type %d", i, token.type));
        // Floats and strings have no row in the table and skip the test. An unsigned 8-bit token
        // holding 300 is refused, since its high is 255.
        if (token.type <= WS_HEX && (token.integer < wsRanges[token.type].low || token.integer > wsRanges[token.type].high))
            return wsFail(error, wsPrint("token %zu: %lld is outside its type %d", i, (long long)token.integer, token.type));
    }
    return true;
}

// A string as a quoted text token.
bool wsQuote(const std::string& text, std::string* out, std::string* error)
{
    out->push_back('"');
    for (char c : text) {
        // The cast matters where char is signed: a byte from 128 up would otherwise compare as
        // negative.
        if (uint8_t(c) < 32 || uint8_t(c) > 127)
            return wsFail(error, wsPrint("the string \"%.32s\" has a byte text cannot hold (0x%02x)", text.c_str(), uint8_t(c)));
        // The string a"b becomes "a\"b" in the text.
        if (c == '"')
            out->push_back('\\');
        out->push_back(c);
    }
    // \" would read as a quote: a final backslash is closed by the line's end.
    out->push_back(!text.empty() && text.back() == '\\' ? '\n' : '"');
    return true;
}

// The token as the engine's tokenizer gives it as text.
bool wsTokenText(const WsToken& token, std::string* out, std::string* error)
{
    // The integer types share the default case, so text does not keep their width: a 32-bit token
    // of 5 prints as "5" and is read back as a signed 8-bit one. Types must have been checked
    // before, as any unknown type would print as an integer too.
    switch (token.type) {
    case WS_HEX:
        *out += wsPrint("0x%.8x", uint32_t(token.integer));
        return true;
    case WS_FLOAT:
        *out += wsPrint("%f", double(token.real));
        return true;
    case WS_STRING:
        return wsQuote(token.text, out, error);
    default:
        *out += wsPrint("%d", int32_t(token.integer));
        return true;
    }
}

void wsLittleEndian(std::vector<uint8_t>* out, uint32_t value, int bytes)
{
    // Lowest byte first: 0x1234 in 2 bytes gives 34 12. Negative values arrive wrapped to
    // unsigned, so -2 in 2 bytes gives FE FF.
    for (int i = 0; i < bytes; i++)
        out->push_back(uint8_t(value >> (8 * i)));
}

// Appends the type byte and the payload. The type must have passed wsCheckTypes, because it
// indexes wsRanges for the payload size. On failure the type byte is already in the output.
bool wsBinaryToken(const WsToken& token, std::vector<uint8_t>* out, std::string* error)
{
    out->push_back(token.type);
    if (token.type == WS_STRING) {
        // The reader ends a string at its first zero byte, and would take what follows as further
        // tokens.
        if (token.text.find('\0') != std::string::npos)
            return wsFail(error, "a string holds a zero byte");
        out->insert(out->end(), token.text.begin(), token.text.end());
        out->push_back(0);
    } else if (token.type == WS_FLOAT) {
        uint32_t bits;
        // Copies the bit pattern, so the float is stored without any rounding.
        std::memcpy(&bits, &token.real, sizeof bits);
        wsLittleEndian(out, bits, 4);
    } else {
        wsLittleEndian(out, uint32_t(token.integer), wsRanges[token.type].bytes);
    }
    return true;
}

// The token a text word stands for: a number when it prints back unchanged.
WsToken wsFromWord(const std::string& word)
{
    char* end = nullptr;
    const long long integer = std::strtoll(word.c_str(), &end, 10);
    // Printing back turns away spellings such as "007" or "+5", which would lose their form as
    // numbers. An empty word fails as well, since it parses as 0 but prints as "0".
    if (*end == '\0' && integer >= INT32_MIN && integer <= INT32_MAX && wsPrint("%d", int32_t(integer)) == word)
        return wsInt(int32_t(integer));
    const unsigned long long hex = std::strtoull(word.c_str(), &end, 16);
    // "0x0000001f" is a hex word, while "0x1F" lacks the padding and the lower case and ends up a
    // string.
    if (*end == '\0' && hex <= UINT32_MAX && wsPrint("0x%.8x", uint32_t(hex)) == word)
        return wsHex(uint32_t(hex));
    const float real = std::strtof(word.c_str(), &end);
    // The word needs all six decimals: "1.500000" becomes a float, "1.5" stays a string.
    if (*end == '\0' && wsPrint("%f", double(real)) == word)
        return wsFloat(real);
    return wsString(word);
}

// Reads tokens until the parser reaches its end. The type byte is only looked at here, so progress
// rests on the parser calls moving the cursor. On failure the tokens read before the broken one
// stay in the list.
bool wsDecodeWith(CFWorldFileParser& parser, WsTokens* tokens, std::string* error)
{
    // Room for the longest token there can be: no cut.
    std::vector<char> word(size_t(parser.fEnd - parser.fCursor) + 1);
    tokens->clear();
    while (parser.fCursor < parser.fEnd) {
        const uint8_t type = *parser.fCursor;
        if (!parser.fBinary || type > WS_STRING) {
            // Only white space and comments may be left.
            if (!parser.fGetNextToken(word.data(), int(word.size())))
                return true;
            tokens->push_back(parser.fBinary ? wsString(word.data()) : wsFromWord(word.data()));
            continue;
        }
        // Each binary token keeps its stored type, so integers are not narrowed on this path. The
        // last condition keeps a string that could not be read from being read again as an
        // integer.
        WsToken token;
        if (type == WS_HEX)
            token = wsHex(parser.fGetNextHex8(0));
        else if (type == WS_FLOAT)
            token = wsFloat(parser.fGetNextFloat());
        else if (type == WS_STRING && parser.fGetNextToken(word.data(), int(word.size())))
            token = wsString(word.data());
        else if (type != WS_STRING)
            token = wsTyped(type, parser.fGetNextInt());
        // Checked after the read and before the push, so a value made from a truncated payload
        // never enters the list.
        if (parser.fFailed)
            return wsFail(error, wsPrint("the script ends inside a token of type %d", type));
        tokens->push_back(token);
    }
    return true;
}

}   // namespace

bool WsToken::operator==(const WsToken& other) const
{
    if (type != other.type)
        return false;
    // Compares bits, not values: 0.0 and -0.0 differ, and a NaN equals one with the same bits.
    if (type == WS_FLOAT)
        return std::memcmp(&real, &other.real, sizeof real) == 0;
    return type == WS_STRING ? text == other.text : integer == other.integer;
}

// Stores the value unchecked; wsCheckTypes tests the range when the token is encoded.
WsToken wsTyped(uint8_t type, int64_t value)
{
    WsToken token;
    token.type = type;
    token.integer = value;
    return token;
}

// Tries the types in rising order and takes the first that fits: 100 becomes signed 8, 200
// unsigned 8, -200 signed 16, 40000 unsigned 16 and 70000 signed 32.
WsToken wsInt(int32_t value)
{
    for (uint8_t type = WS_INT8; type < WS_INT32; type++)
        if (value >= wsRanges[type].low && value <= wsRanges[type].high)
            return wsTyped(type, value);
    return wsTyped(WS_INT32, value);
}

// The word widens to 64 bits without a sign, so 0xFFFFFFFF stays within the hex row's range.
WsToken wsHex(uint32_t word) { return wsTyped(WS_HEX, word); }

WsToken wsFloat(float value)
{
    WsToken token;
    token.type = WS_FLOAT;
    token.real = value;
    return token;
}

WsToken wsString(const std::string& text)
{
    WsToken token;
    token.type = WS_STRING;
    token.text = text;
    return token;
}

// Only spaces are dropped, so "Is Alive" and "IsAlive" give the same key; tabs would count.
uint32_t wsKey(const std::string& identifier)
{
    std::string compact;
    for (char c : identifier)
        if (c != ' ')
            compact.push_back(c);
    return bkStringLwrCRC(compact.c_str(), 0);
}

// Joins the printed tokens into lines of at most 100 characters; a longer token gets a line of its
// own. On failure the text written so far stays in *text.
bool wsEncodeText(const WsTokens& tokens, bool commentLine, std::string* text, std::string* error)
{
    constexpr size_t lineWidth = 100;
    *text = commentLine ? "# world script\n" : "";
    if (!wsCheckTypes(tokens, error))
        return false;
    // The width of the current line so far; 0 means at a line's start, where no separator is
    // needed.
    size_t column = 0;
    for (const WsToken& token : tokens) {
        std::string word;
        if (!wsTokenText(token, &word, error))
            return false;
        if (column > 0) {
            // The 1 is the separating blank: at column 90 a word of 9 still fits, and one of 10
            // starts a new line.
            const bool full = column + 1 + word.size() > lineWidth;
            text->push_back(full ? '\n' : ' ');
            column = full ? 0 : column + 1;
        }
        *text += word;
        // A string closed by the line's end ends its line.
        column = word.back() == '\n' ? 0 : column + word.size();
    }
    // Skipped when the last string already closed its line, and when there are no tokens.
    if (column > 0)
        text->push_back('\n');
    return true;
}

bool wsEncode(const WsTokens& tokens, WsForm form, std::vector<uint8_t>* script, std::string* error)
{
    script->clear();
    if (form == WsForm::Text) {
        std::string text;
        if (!wsEncodeText(tokens, true, &text, error))
            return false;
        script->assign(text.begin(), text.end());
        return true;
    }
    // The text branch has this check inside wsEncodeText; here it must come before wsBinaryToken
    // uses the types as indices.
    if (!wsCheckTypes(tokens, error))
        return false;
    for (const WsToken& token : tokens)
        if (!wsBinaryToken(token, script, error))
            return false;
    return true;
}

bool wsDecode(const std::vector<uint8_t>& script, WsTokens* tokens, std::string* error)
{
    CFWorldFileParser parser;
    // The empty test guards the access to the first byte; an empty script counts as binary.
    parser.fOpen(script.data(), script.size(), script.empty() || script[0] != '#', 1);
    return wsDecodeWith(parser, tokens, error);
}

// Opens the parser as text whatever the first byte is. Text encoded without its comment line
// belongs here, as wsDecode would take it for binary.
bool wsDecodeText(const std::string& text, WsTokens* tokens, std::string* error)
{
    CFWorldFileParser parser;
    parser.fOpen(text.data(), text.size(), 0, 0);
    return wsDecodeWith(parser, tokens, error);
}
