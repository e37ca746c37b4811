// Writes world scripts (the "_fetm" resources) and the script text of
// animation events, and reads them back.
//
// A script is a list of tokens, each an integer of one of five widths, a hex
// word, a float or a string. It is encoded in one of two forms:
//  - text: the first byte is '#' (a comment line), then the tokens separated
//    by blanks and line feeds: integers as "%d", hex words as "0x%.8x",
//    floats as "%f", strings in double quotes (a quote as \"). A string
//    holds only the bytes 32 to 127; one ending in a backslash is closed by
//    the line's end instead of a quote, which would read as \".
//    Event texts are the same without the comment line.
//  - binary: per token a type byte and a little-endian payload (0 signed 8,
//    1 unsigned 8, 2 signed 16, 3 unsigned 16, 4 signed 32, 5 hex word,
//    6 float, 7 string ended by a zero byte); strings hold no zero byte.
//
// Reading back goes through the engine's tokenizer. In text the type of a
// word is what it prints as: a word that "%d", "0x%.8x" or "%f" gives back
// unchanged is an integer (of the narrowest type), a hex word or a float,
// anything else a string. So a script converted from one form to the other
// reads the same through every reader of the engine. A binary byte that is
// no type begins a token by the text rules; it becomes a string.
//
// The record emitters write the records of entity classes (the field tokens
// counted), action lists and expressions; the fields and arguments of each
// class and identifier come with the schema generator.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class WsForm { Text, Binary };

// Binary token types.
enum : uint8_t {
    WS_INT8 = 0,
    WS_UINT8 = 1,
    WS_INT16 = 2,
    WS_UINT16 = 3,
    WS_INT32 = 4,
    WS_HEX = 5,
    WS_FLOAT = 6,
    WS_STRING = 7,
};

struct WsToken {
    uint8_t type = WS_INT32;
    int64_t integer = 0;   // the integer types and the hex word
    float real = 0.0f;
    std::string text;

    bool operator==(const WsToken& other) const;
};
using WsTokens = std::vector<WsToken>;

// An integer in the narrowest type that holds it.
WsToken wsInt(int32_t value);
// An integer of the given integer type; out of its range, encoding refuses it.
WsToken wsTyped(uint8_t type, int64_t value);
WsToken wsHex(uint32_t word);
WsToken wsFloat(float value);
WsToken wsString(const std::string& text);

// The key of an identifier: the lower-case CRC of it written without blanks.
uint32_t wsKey(const std::string& identifier);

// A script in the form (text with its comment line). False, with the reason,
// for a string the form cannot hold or an integer outside its type.
bool wsEncode(const WsTokens& tokens, WsForm form, std::vector<uint8_t>* script, std::string* error);
// The tokens as text, with or without the leading comment line.
bool wsEncodeText(const WsTokens& tokens, bool commentLine, std::string* text, std::string* error);
// The tokens of a script in either form (text when the first byte is '#').
// False, with the reason, for a binary token cut short by the end.
bool wsDecode(const std::vector<uint8_t>& script, WsTokens* tokens, std::string* error);
// The tokens of a text (an event text, say) without the comment line.
bool wsDecodeText(const std::string& text, WsTokens* tokens, std::string* error);

// ---------------------------------------------------------------- records
constexpr const char* WS_NOENTITYCLASS = "<noentclass>";
constexpr uint32_t WS_ANYLAYOUT = 0xFFFFFFFF;
// The version of world scripts, which event texts begin with too.
constexpr int32_t WS_VERSION = 105;

// An entity-class record: the class by its display name; kind 1 a private
// copy, 2 the shared class with data, 0 the shared class as it is.
struct WsEntityClass {
    std::string name;
    int32_t kind = 0;
    uint32_t nodeClassCrc = 0;   // bkStringCRC of the default node class's name
    uint32_t signature = 0;      // of the field layout
    WsTokens fields;
};
void wsEntityClass(WsTokens* out, const WsEntityClass& record);
// The record of no class: "<noentclass>".
void wsNoEntityClass(WsTokens* out);

// An action-list record. Times are in frames when their flag is set, else milliseconds.
struct WsAction {
    uint32_t key = 0;   // wsKey of the identifier
    bool delayInFrames = false;
    int32_t delay = 0;
    bool intervalInFrames = false;
    int32_t interval = 0;
    int32_t runCount = 1;
    bool repeatForEver = false;
    bool wait = false;
    bool deleteWhenFinished = false;
    uint32_t signature = WS_ANYLAYOUT;
    WsTokens parameters;
};
// The records of the actions (their number is the owner's to write).
void wsActionList(WsTokens* out, const std::vector<WsAction>& actions);

// An expression: an operator of kind 0 (and) to 6 (exactly N) over operands.
struct WsOperand;
struct WsOperator {
    int32_t kind = 0;
    int32_t threshold = 0;   // written for kinds 4 to 6
    int32_t modifier = 0;
    std::vector<WsOperand> operands;
};
// Kind 0 a condition, 1 a compound function (both by key, with a block's
// signature and parameters), 2 a nested operator.
struct WsOperand {
    int32_t kind = 0;
    uint32_t key = 0;
    uint32_t signature = WS_ANYLAYOUT;
    WsTokens parameters;
    std::vector<WsOperator> nested;   // kind 2: one operator
    int32_t modifier = 0;
};
void wsExpression(WsTokens* out, const WsOperator& op);

// The script text of an animation event: the version, the number of
// actions and their records. False, with the reason, as wsEncodeText.
bool wsAnimEventText(const std::vector<WsAction>& actions, std::string* text, std::string* error);
