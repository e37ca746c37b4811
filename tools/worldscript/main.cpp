// wscript <script> <output>: converts a world script between its forms: a
// text script (first byte '#') becomes binary, a binary one text. The forms
// are described in worldscript.h.
#include <cstdio>

#include "common/bigEndianWriter.h"
#include "worldscript/worldscript.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: wscript <script> <output>\n");
        return 2;
    }
    std::vector<uint8_t> script;
    std::string error;
    if (!readWholeFile(argv[1], &script, &error)) {
        std::fprintf(stderr, "wscript: %s\n", error.c_str());
        return 1;
    }
    const WsForm to = !script.empty() && script[0] == '#' ? WsForm::Binary : WsForm::Text;
    WsTokens tokens;
    std::vector<uint8_t> converted;
    if (!wsDecode(script, &tokens, &error) || !wsEncode(tokens, to, &converted, &error)) {
        std::fprintf(stderr, "wscript: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!writeWholeFile(argv[2], converted)) {
        std::fprintf(stderr, "wscript: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
