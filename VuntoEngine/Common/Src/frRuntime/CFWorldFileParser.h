// The world-file tokenizer.
//
// A stream is text when its owner says so (a world script whose first byte is
// '#', an animation event's script) and typed binary otherwise. Text tokens
// are words separated by white space (any byte of signed value 32 or less),
// '#' at the start of a token comments out the rest of the line, and double
// quotes hold words with blanks (\" puts a quote in). A binary token is a
// type byte and its payload, little-endian and unaligned:
//
//   0 signed 8   1 unsigned 8   2 signed 16   3 unsigned 16   4 signed 32
//   5 hex word   6 float        7 string ended by a zero byte
//
// A reader asks for the kind it wants; in binary a token of another type
// reads as 0 and stays where it is, so the next reader sees it again.
//
// The parser reads nothing at or past fEnd. A read that finds no token there
// gives an empty token or 0 and sets fFailed, and every later read fails the
// same way; a token longer than the caller's buffer is cut, consumed whole
// and counted in fErrorCount.
//
// What is refused is logged with the stream's source, as its owner names it,
// and where the last token read began: a byte offset in binary, a line in text.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

class CFActionListEntry;
class CFEntityClass;
class CFFunctionActionParms;
class CFMode_World;

// Binary token types.
enum EFWorldFileToken : uint8_t {
    FTOKEN_INT8 = 0,
    FTOKEN_UINT8 = 1,
    FTOKEN_INT16 = 2,
    FTOKEN_UINT16 = 3,
    FTOKEN_INT32 = 4,
    FTOKEN_HEX = 5,
    FTOKEN_FLOAT = 6,
    FTOKEN_STRING = 7,
};

// Set by the entity-class reader when a class is unknown (the world's load state).
constexpr int FPARSER_STATUS_UNKNOWNCLASS = 4;
// Set by the expression reader when a condition is unknown or its layout differs.
constexpr int FPARSER_STATUS_BADCONDITION = 1;
// Buffers of the readers of numbers: room for any float "%f" prints.
constexpr int FPARSER_NUMBER_SIZE = 64;
// Buffer of entity-class names.
constexpr int FPARSER_NAME_SIZE = 64;
constexpr const char* FPARSER_NOENTITYCLASS = "<noentclass>";
// Skipped records logged of one stream.
constexpr int FPARSER_LOGGED_SKIPS = 8;

class CFWorldFileParser {
public:
    CFWorldFileParser();

    // Sets the stream to the bytes [data, data + size) in the form given, with its line count.
    void fOpen(const void* data, size_t size, int binary, int lineNumber);

    // Copies the next token as text into the buffer (at most size - 1 characters
    // and a terminator); 1, or 0 with an empty buffer when there is none.
    int fGetNextToken(char* buffer, int size);
    // Consumes the next token as fGetNextToken would; 1, or 0 when there is none.
    int fSkipNextToken();
    // Skips up to count tokens, stopping at the end of the data.
    void fSkipTokens(int count);
    // Copies the token `ahead` places after the next one (0: the next one)
    // without moving on: the stream's state is as it was afterwards. 1, or 0 when there is none.
    int fPeekToken(char* buffer, int size, int ahead);
    // The next integer; 0 for a binary token of another type, which stays.
    int fGetNextInt();
    // The next hex word, its bit order reversed when bitSwap is set; 0 for a
    // binary token of another type, which stays, or a text word that is not
    // "0x" and eight lower-case digits, which counts an error.
    unsigned int fGetNextHex8(int bitSwap);
    // The next float; 0 for a binary token of another type, which stays.
    float fGetNextFloat();
    // The next integer as the count of items still to come: a count below 0,
    // or above what the rest of the stream could hold (each item takes a
    // byte at least), fails the stream and gives 0.
    int fGetNextCount();
    // The word with bit i and bit 31 - i exchanged.
    static unsigned int fBitSwap32(unsigned int word);

    // Reads an entity-class record; the class with one reference for the
    // caller, or null for "<noentclass>", an unknown class or a failed stream.
    CFEntityClass* fGetNextEntityClass(int parse);
    // Reads `count` action-list records; the first entry of their ring, or
    // null when none was built or the stream failed.
    CFActionListEntry* fParseActionList(int count);
    // Reads a parameter block's layout signature and, when the block accepts
    // it, its arguments; otherwise skips the other tokens - 1 tokens. 1 when it parsed.
    int fParseParms(CFFunctionActionParms* block, int tokens);

    // Marks the stream failed: every later read finds nothing.
    void fFail();
    // Names the stream's source for the log ("world 'x', script 'x.fetm'"), formatted.
    void fSetSource(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Logs a refusal: the caller, the source, where the last token read began and the reason.
    void fReport(const char* caller, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Logs a skipped record as fReport does, the first few of a stream only:
    // one damaged byte can put every later record out of step.
    void fReportSkipped(const char* caller, const char* format, ...) __attribute__((format(printf, 3, 4)));

    CFMode_World* fOwnerWorld;
    int32_t fVersion;
    const uint8_t* fCursor;
    int32_t fLineNumber;
    int32_t fBinary;
    int32_t fStatus;
    int32_t fErrorCount;
    const uint8_t* fEnd;   // the first byte past the stream
    int32_t fFailed;       // a read ran into the end
    const uint8_t* fStart;     // the stream's first byte
    const uint8_t* fTokenAt;   // where the last token read began
    char fSource[320];
    int32_t fSkippedRecords;   // since the stream was opened

private:
    // Where a token is copied to; a null buffer takes nothing.
    struct TFTokenSink {
        char* buffer;
        int size;
        int length;   // of the whole token
        void put(char c);
        void append(const uint8_t* bytes, size_t count);
        void finish();
    };
    // Reads the next token into the sink; false when there is none.
    bool fReadToken(TFTokenSink* sink);
    bool fReadTextToken(TFTokenSink* sink);
    void fSkipWhiteSpace();
    // The next token as text in a number buffer, counting a cut; false when there is none.
    bool fReadNumberWord(char (&word)[FPARSER_NUMBER_SIZE]);
    // Binary: the payload of a token of one of the types, or false (the token stays);
    // a token cut short by the end fails the stream.
    bool fReadBinary(uint8_t first, uint8_t last, uint8_t* type, uint32_t* payload);
    void fLog(const char* caller, const char* format, va_list arguments);
};
