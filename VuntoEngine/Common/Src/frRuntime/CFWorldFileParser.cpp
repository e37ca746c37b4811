// The tokenizer's single-token readers.
#include "frRuntime/CFWorldFileParser.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bKernel/bDebug.h"
#include "bMaths/bMathsScalar.h"

namespace {

// Only the line feed advances fLineNumber, so a return and line feed pair counts as one line;
// either byte ends a comment.
constexpr uint8_t FCHAR_LINEFEED = 10;
constexpr uint8_t FCHAR_RETURN = 13;

// White space is every byte of signed value 32 or less: controls, blanks,
// the zero byte and the bytes 0x80 to 0xFF.
bool fIsWhiteSpace(uint8_t c) { return int8_t(c) <= 32; }

// Inside quotes only the bytes 32 to 127 belong to the token.
bool fIsQuotable(uint8_t c) { return c >= 32 && c <= 127; }

int fHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The payload bytes of each binary type, 0 for the string.
constexpr int fPayloadSize[] = {1, 1, 2, 2, 4, 4, 4, 0};

}   // namespace

// length grows even when the character is not stored, so after a cut it still tells the token's
// full size. With a size of 0 the limit is -1 and nothing is written, which is how a token is
// skipped.
void CFWorldFileParser::TFTokenSink::put(char c)
{
    if (length < size - 1)
        buffer[length] = c;
    length++;
}

void CFWorldFileParser::TFTokenSink::append(const uint8_t* bytes, size_t count)
{
    // One byte stays reserved for the terminator. With size 4 and the word abcdef, room is 3: abc
    // is copied, length becomes 6 and finish puts the terminator at index 3.
    const size_t room = length < size - 1 ? size_t(size - 1 - length) : 0;
    if (room)
        std::memcpy(buffer + length, bytes, count < room ? count : room);
    length += int(count);
}

void CFWorldFileParser::TFTokenSink::finish()
{
    if (size > 0)
        buffer[length < size - 1 ? length : size - 1] = '\0';
}

CFWorldFileParser::CFWorldFileParser()
    : fOwnerWorld(nullptr), fVersion(0), fCursor(nullptr), fLineNumber(0), fBinary(0), fStatus(0), fErrorCount(0),
      fEnd(nullptr), fFailed(0), fStart(nullptr), fTokenAt(nullptr), fSource(), fSkippedRecords(0)
{
}

// fErrorCount, fStatus and fSource are not reset here, so they carry over from one stream to the
// next. The bytes are not copied and must outlive the reading.
void CFWorldFileParser::fOpen(const void* data, size_t size, int binary, int lineNumber)
{
    fCursor = static_cast<const uint8_t*>(data);
    fEnd = fCursor ? fCursor + size : nullptr;
    fStart = fTokenAt = fCursor;
    fBinary = binary;
    fLineNumber = lineNumber;
    fFailed = 0;
    fSkippedRecords = 0;
}

void CFWorldFileParser::fFail()
{
    fCursor = fEnd;
    fFailed = 1;
}

void CFWorldFileParser::fSetSource(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(fSource, sizeof fSource, format, arguments);
    va_end(arguments);
}

void CFWorldFileParser::fLog(const char* caller, const char* format, va_list arguments)
{
    char reason[192];
    std::vsnprintf(reason, sizeof reason, format, arguments);
    const char* source = fSource[0] ? fSource : "script";
    if (fBinary)
        bkPrintf("%s: %s, offset %d: %s\n", caller, source, int(fTokenAt - fStart), reason);
    else
        bkPrintf("%s: %s, line %d: %s\n", caller, source, int(fLineNumber), reason);
}

void CFWorldFileParser::fReport(const char* caller, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    fLog(caller, format, arguments);
    va_end(arguments);
}

void CFWorldFileParser::fReportSkipped(const char* caller, const char* format, ...)
{
    if (++fSkippedRecords > FPARSER_LOGGED_SKIPS)
        return;
    va_list arguments;
    va_start(arguments, format);
    fLog(caller, format, arguments);
    va_end(arguments);
    if (fSkippedRecords == FPARSER_LOGGED_SKIPS)
        bkPrintf("%s: %s: further skipped records are not logged\n", caller, fSource[0] ? fSource : "script");
}

void CFWorldFileParser::fSkipWhiteSpace()
{
    // Blanks and comments can alternate, so the loop goes on until neither is left. A # is tested
    // at a token's start; inside a word such as a#b it is an ordinary character.
    for (;;) {
        while (fCursor < fEnd && fIsWhiteSpace(*fCursor)) {
            if (*fCursor == FCHAR_LINEFEED)
                fLineNumber++;
            fCursor++;
        }
        if (fCursor == fEnd || *fCursor != '#')
            return;
        // A comment runs up to the line's end, which the next pass counts.
        while (fCursor < fEnd && *fCursor != FCHAR_LINEFEED && *fCursor != FCHAR_RETURN)
            fCursor++;
    }
}

bool CFWorldFileParser::fReadTextToken(TFTokenSink* sink)
{
    fSkipWhiteSpace();
    if (fCursor >= fEnd)
        return false;
    fTokenAt = fCursor;
    if (*fCursor == '"') {
        fCursor++;
        while (fCursor < fEnd && fIsQuotable(*fCursor)) {
            const uint8_t c = *fCursor++;
            // The closing quote ends the token at once: "ab"cd reads as ab and then cd, and "" is
            // a token that is found yet empty.
            if (c == '"')
                return true;
            if (c == '\\' && fCursor < fEnd && *fCursor == '"') {
                sink->put('"');
                fCursor++;
            } else {
                sink->put(char(c));
            }
        }
        // The quoted part ended on a byte outside quotes (or the data's end):
        // the word that follows would continue the token, but such a byte is
        // white space, so the token ends here.
        return true;
    }
    const uint8_t* word = fCursor;
    while (fCursor < fEnd && !fIsWhiteSpace(*fCursor))
        fCursor++;
    sink->append(word, size_t(fCursor - word));
    return true;
}

bool CFWorldFileParser::fReadToken(TFTokenSink* sink)
{
    if (fFailed)
        return false;
    // In binary, a byte that is no type begins a token by the text rules.
    if (!fBinary || (fCursor < fEnd && *fCursor > FTOKEN_STRING)) {
        if (fReadTextToken(sink))
            return true;
        fFail();
        return false;
    }
    if (fCursor >= fEnd) {
        fFail();
        return false;
    }
    const uint8_t type = *fCursor;
    if (type == FTOKEN_STRING) {
        fTokenAt = fCursor;
        const uint8_t* text = fCursor + 1;
        // The search is bounded by fEnd, so a string without its zero byte fails the stream
        // instead of running past it. The bytes 7, 'a', 'b', 0 give ab and move the cursor by
        // four.
        const auto* terminator = static_cast<const uint8_t*>(std::memchr(text, 0, size_t(fEnd - text)));
        if (!terminator) {
            fFail();
            return false;
        }
        sink->append(text, size_t(terminator - text));
        fCursor = terminator + 1;
        return true;
    }
    // The type byte has been looked at but not consumed, since the number readers below expect it
    // at the cursor. The hex form printed here is the one fGetNextHex8 accepts in text.
    char number[FPARSER_NUMBER_SIZE];
    if (type == FTOKEN_HEX)
        std::snprintf(number, sizeof number, "0x%.8x", fGetNextHex8(0));
    else if (type == FTOKEN_FLOAT)
        std::snprintf(number, sizeof number, "%f", double(fGetNextFloat()));
    else
        std::snprintf(number, sizeof number, "%d", fGetNextInt());
    // The readers give 0 for a payload cut short by the end, which looks like a real value;
    // fFailed tells the two apart.
    if (fFailed)
        return false;
    sink->append(reinterpret_cast<const uint8_t*>(number), std::strlen(number));
    return true;
}

int CFWorldFileParser::fGetNextToken(char* buffer, int size)
{
    TFTokenSink sink{buffer, buffer ? size : 0, 0};
    const bool found = fReadToken(&sink);
    sink.finish();
    if (found && buffer && sink.length > sink.size - 1)
        fErrorCount++;
    return found;
}

int CFWorldFileParser::fSkipNextToken()
{
    TFTokenSink sink{nullptr, 0, 0};
    return fReadToken(&sink);
}

void CFWorldFileParser::fSkipTokens(int count)
{
    for (int i = 0; i < count; i++)
        if (!fSkipNextToken())
            return;
}

int CFWorldFileParser::fPeekToken(char* buffer, int size, int ahead)
{
    // Peeking reads for real and then puts back what a read can change. Without fFailed among the
    // saved values, a look past the end would fail the stream for good.
    const uint8_t *cursor = fCursor, *tokenAt = fTokenAt;
    const int32_t line = fLineNumber, errors = fErrorCount, failed = fFailed;
    int found = 1;
    for (int i = 0; i < ahead && found; i++)
        found = fSkipNextToken();
    // After a failed skip this only empties the buffer.
    found = fGetNextToken(buffer, size) && found;
    // A cut is counted when the token is read for good.
    fCursor = cursor;
    fTokenAt = tokenAt;
    fLineNumber = line;
    fErrorCount = errors;
    fFailed = failed;
    return found;
}

bool CFWorldFileParser::fReadNumberWord(char (&word)[FPARSER_NUMBER_SIZE])
{
    return fGetNextToken(word, sizeof word);
}

bool CFWorldFileParser::fReadBinary(uint8_t first, uint8_t last, uint8_t* type, uint32_t* payload)
{
    if (fFailed || fCursor >= fEnd) {
        fFail();
        return false;
    }
    fTokenAt = fCursor;
    *type = *fCursor;
    // The test relies on the order of the token values: FTOKEN_INT8 to FTOKEN_INT32 are
    // consecutive, so one range covers the integers. On a mismatch neither the cursor nor the
    // payload changes.
    if (*type < first || *type > last)
        return false;
    const int size = fPayloadSize[*type];
    // The token needs its type byte as well as its payload, so an FTOKEN_INT32 takes five bytes;
    // with four left the test is 4 <= 4 and the stream fails.
    if (fEnd - fCursor <= size) {
        fFail();
        return false;
    }
    *payload = 0;
    // Building the value byte by byte works at unaligned addresses and on either byte order: 0x34,
    // 0x12 gives 0x1234.
    for (int i = 0; i < size; i++)
        *payload |= uint32_t(fCursor[1 + i]) << (8 * i);
    fCursor += 1 + size;
    return true;
}

int CFWorldFileParser::fGetNextInt()
{
    // Unlike a binary token of another type, a text word is consumed whatever it holds: 12ab gives
    // 12, and a word with no leading number gives 0.
    if (!fBinary) {
        char word[FPARSER_NUMBER_SIZE];
        if (!fReadNumberWord(word))
            return 0;
        // As the console's 32-bit conversion: saturated at the int range.
        const long long value = std::strtoll(word, nullptr, 10);
        return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
    }
    uint8_t type;
    uint32_t payload;
    if (!fReadBinary(FTOKEN_INT8, FTOKEN_INT32, &type, &payload))
        return 0;
    // The signed narrow types are cast to their own width to extend the sign: the byte 0xFF is -1
    // as FTOKEN_INT8 but 255 as FTOKEN_UINT8, which takes the default.
    switch (type) {
    case FTOKEN_INT8:
        return int8_t(payload);
    case FTOKEN_INT16:
        return int16_t(payload);
    default:
        return int(payload);
    }
}

unsigned int CFWorldFileParser::fGetNextHex8(int bitSwap)
{
    uint32_t value = 0;
    if (fBinary) {
        uint8_t type;
        // The result can be ignored because fReadBinary leaves value at the 0 set above whenever
        // it returns false.
        fReadBinary(FTOKEN_HEX, FTOKEN_HEX, &type, &value);
    } else {
        char word[FPARSER_NUMBER_SIZE];
        if (!fReadNumberWord(word))
            return 0;
        bool valid = word[0] == '0' && word[1] == 'x' && std::strlen(word) == 10;
        for (int i = 2; valid && i < 10; i++) {
            const int digit = fHexDigit(word[i]);
            valid = digit >= 0;
            value = value << 4 | uint32_t(digit);
        }
        if (!valid) {
            fErrorCount++;
            value = 0;
        }
    }
    return bitSwap ? fBitSwap32(value) : value;
}

float CFWorldFileParser::fGetNextFloat()
{
    if (!fBinary) {
        char word[FPARSER_NUMBER_SIZE];
        return fReadNumberWord(word) ? bmAToF(word) : 0.0f;
    }
    uint8_t type;
    uint32_t payload;
    if (!fReadBinary(FTOKEN_FLOAT, FTOKEN_FLOAT, &type, &payload))
        return 0.0f;
    float value;
    std::memcpy(&value, &payload, sizeof value);
    return value;
}

int CFWorldFileParser::fGetNextCount()
{
    const int count = fGetNextInt();
    // The limit is the number of bytes left: with 10 remaining, a count of 10 passes and 11 fails.
    // A binary token of another type gives a count of 0 without failing the stream.
    if (fFailed || count < 0 || size_t(count) > size_t(fEnd - fCursor)) {
        fFail();
        return 0;
    }
    return count;
}

unsigned int CFWorldFileParser::fBitSwap32(unsigned int word)
{
    uint32_t swapped = 0;
    // Bit 0 lands in bit 31, so 1 becomes 0x80000000; a second call restores the word.
    for (int i = 0; i < 32; i++)
        swapped |= ((word >> i) & 1u) << (31 - i);
    return swapped;
}
