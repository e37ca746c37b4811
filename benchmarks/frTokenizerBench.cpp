// The world-file tokenizer on 1 MB of mixed tokens (integers of every width,
// hex words, floats, strings) in each form, written by the world-script
// writer, against a plain reference that decodes the same bytes: typed
// little-endian loads for binary, strtol, strtoul and strtof over the words
// for text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frRuntime/CFWorldFileParser.h"
#include "worldscript/worldscript.h"

namespace {

// Generates a repeating cycle of integer, hex, float and string tokens, then times several readers
// over the same bytes. The script for each form is built on first use and kept, so the engine's
// parser and the matching reference decode the same data. Nothing in the text says which kind
// comes next, so its readers must step through the cycle exactly as the generator did. Each reader
// folds its values into a sum, which keeps the decoding from being optimised away.
constexpr size_t kScriptBytes = 1 << 20;

// The order is shared by the generator and the readers that count kinds, and KINDS, being last, is
// the cycle length of 4. Changing it on one side only would make a reader convert the wrong
// tokens.
enum Kind { INTEGER, HEX, REAL, STRING, KINDS };

// Tokens of the four kinds in turn, as many as make 1 MB in the form.
const std::vector<uint8_t>& Script(WsForm form)
{
    // Slot 0 holds text and slot 1 binary. Being static, they outlive each benchmark, so the
    // returned reference stays valid.
    static std::vector<uint8_t> scripts[2];
    std::vector<uint8_t>& script = scripts[form == WsForm::Binary];
    if (!script.empty())
        return script;
    if (form == WsForm::Text) {
        const std::string comment = "# tokens\n";
        script.assign(comment.begin(), comment.end());
    }
    uint32_t seed = 12345;
    // Whole tokens are added until the limit is reached, so the script can run slightly past
    // 1,048,576 bytes. Throughput is therefore counted from script.size().
    for (size_t count = 0; script.size() < kScriptBytes; count++) {
        seed = seed * 1664525u + 1013904223u;
        // A shift of 0 to 23 spreads the magnitudes, from full 32-bit values down to -256 to 255.
        // The first seed becomes 87628868, whose remainder by 24 is 20, and shifting by 20 gives
        // 83.
        const int32_t value = int32_t(seed) >> (seed % 24);
        WsToken token;
        switch (count % KINDS) {
        case INTEGER:
            token = wsInt(value);
            break;
        case HEX:
            token = wsHex(seed);
            break;
        case REAL:
            token = wsFloat(float(value) / 256.0f);
            break;
        default:
            // At most seven characters, "node999", without blanks, so a name fits the readers'
            // 64-byte buffers and BM_ReferenceText does not split it.
            token = wsString("node" + std::to_string(seed % 1000));
            break;
        }
        std::vector<uint8_t> bytes;
        std::string text, error;
        if (form == WsForm::Binary) {
            wsEncode({token}, form, &bytes, &error);
        } else {
            wsEncodeText({token}, false, &text, &error);
            bytes.assign(text.begin(), text.end());
        }
        // Nothing is put between the pieces, so each encoded text token has to bring its own
        // separator.
        script.insert(script.end(), bytes.begin(), bytes.end());
    }
    return script;
}

template <WsForm form>
void BM_Tokenizer(benchmark::State& state)
{
    const std::vector<uint8_t>& script = Script(form);
    CFWorldFileParser parser;
    char text[64];
    for (auto _ : state) {
        parser.fOpen(script.data(), script.size(), form == WsForm::Binary, 1);
        uint64_t sum = 0;
        // The end is found through fFailed, not by a token count. The parser is opened afresh in
        // each iteration, which starts the cycle at INTEGER again.
        for (int kind = 0; !parser.fFailed; kind = (kind + 1) % KINDS) {
            switch (kind) {
            case INTEGER:
                sum += uint32_t(parser.fGetNextInt());
                break;
            case HEX:
                sum += parser.fGetNextHex8(0);
                break;
            case REAL:
                sum += uint64_t(parser.fGetNextFloat());
                break;
            default:
                parser.fGetNextToken(text, sizeof text);
                sum += uint8_t(text[0]);
                break;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script.size()));
}
BENCHMARK(BM_Tokenizer<WsForm::Text>)->Name("BM_Tokenizer/text");
BENCHMARK(BM_Tokenizer<WsForm::Binary>)->Name("BM_Tokenizer/binary");

// Typed little-endian loads, and strings copied up to their zero byte.
void BM_ReferenceBinary(benchmark::State& state)
{
    const std::vector<uint8_t>& script = Script(WsForm::Binary);
    char text[64];
    for (auto _ : state) {
        const uint8_t* at = script.data();
        const uint8_t* end = at + script.size();
        uint64_t sum = 0;
        while (at < end) {
            // Each token starts with its type byte, so this reader needs no cycle of kinds.
            const uint8_t type = *at++;
            uint32_t word = 0;
            switch (type) {
            case WS_INT8:
                // Sign-extended before the sum, as BM_Tokenizer's integers are: a byte of 0xFF
                // adds 4294967295 here but 255 as WS_UINT8.
                sum += uint32_t(int8_t(*at++));
                break;
            case WS_UINT8:
                sum += *at++;
                break;
            case WS_INT16:
            case WS_UINT16: {
                uint16_t half;
                // Tokens are packed without padding, so the value may lie at an odd address.
                // memcpy makes that load valid.
                std::memcpy(&half, at, 2);
                sum += type == WS_INT16 ? uint32_t(int16_t(half)) : half;
                at += 2;
                break;
            }
            case WS_FLOAT: {
                float real;
                std::memcpy(&real, at, 4);
                sum += uint64_t(real);
                at += 4;
                break;
            }
            case WS_STRING: {
                // The search stops at the end of the script. At most 63 characters are copied, but
                // the position moves past the whole string and its zero byte: 8 bytes for
                // "node512".
                const size_t length = strnlen(reinterpret_cast<const char*>(at), size_t(end - at));
                std::memcpy(text, at, std::min(length, sizeof text - 1));
                sum += uint8_t(text[0]);
                at += length + 1;
                break;
            }
            // The remaining types, full-width integers and hex words, are read as four bytes.
            default:
                std::memcpy(&word, at, 4);
                sum += word;
                at += 4;
                break;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script.size()));
}
BENCHMARK(BM_ReferenceBinary);

// Words split at blanks and line feeds, converted with strtol, strtoul and strtof.
void BM_ReferenceText(benchmark::State& state)
{
    const std::vector<uint8_t>& script = Script(WsForm::Text);
    const char* begin = reinterpret_cast<const char*>(script.data());
    const char* end = begin + script.size();
    char word[64];
    for (auto _ : state) {
        // The generator's first line guarantees a line feed, so the search succeeds and reading
        // starts at byte 9.
        const char* at = std::strchr(begin, '\n') + 1;   // the comment line
        uint64_t sum = 0;
        for (int kind = 0;; kind = (kind + 1) % KINDS) {
            while (at < end && (*at == ' ' || *at == '\n'))
                at++;
            if (at == end)
                break;
            const char* start = at;
            while (at < end && *at != ' ' && *at != '\n')
                at++;
            const size_t length = std::min(size_t(at - start), sizeof word - 1);
            // The script has no zero bytes between words, and the strto functions need one, hence
            // the copy, cut to 63 characters.
            std::memcpy(word, start, length);
            word[length] = '\0';
            switch (kind) {
            case INTEGER:
                sum += uint32_t(std::strtol(word, nullptr, 10));
                break;
            case HEX:
                sum += std::strtoul(word, nullptr, 16);
                break;
            case REAL:
                sum += uint64_t(std::strtof(word, nullptr));
                break;
            default:
                sum += uint8_t(word[1]);   // inside the quotes
                break;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script.size()));
}
BENCHMARK(BM_ReferenceText);

}   // namespace
