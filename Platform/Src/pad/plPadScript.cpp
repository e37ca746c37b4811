// Pad scripts: per-retrace button and stick states of the four ports, with
// plugging and unplugging. One line per change:
//   FRAME PORT ITEM...
// where each item holds from that frame on (see the README for the items).
#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

#include "plPadPorts.h"

namespace {

// Turns script text into a list of changes ordered by frame and plays that list onto the ports.
// plPadScriptParse hands each text line to ParseLine, which hands each item to ParseItem, and the
// first error ends the parse. For playback, plPadScriptRestart sets the default ports and rewinds,
// then plPadScriptAdvance applies the lines that have come due, in script order. It keeps only an
// index to the next line, which works because parsing refuses a frame lower than the one before
// it.
struct NamedValue {
    const char* name;
    uint32_t value;
};

constexpr NamedValue kButtons[] = {
    {"left", PAD_BUTTON_LEFT}, {"right", PAD_BUTTON_RIGHT}, {"down", PAD_BUTTON_DOWN}, {"up", PAD_BUTTON_UP},
    {"z", PAD_TRIGGER_Z},      {"r", PAD_TRIGGER_R},        {"l", PAD_TRIGGER_L},       {"a", PAD_BUTTON_A},
    {"b", PAD_BUTTON_B},       {"x", PAD_BUTTON_X},         {"y", PAD_BUTTON_Y},        {"start", PAD_BUTTON_START},
};

constexpr NamedValue kDevices[] = {
    {"standard", SI_GC_CONTROLLER}, {"wireless", SI_GC_WAVEBIRD},   {"receiver", SI_GC_RECEIVER},
    {"gba", SI_GBA},                {"n64", SI_N64_CONTROLLER},     {"n64mic", SI_N64_MIC},
    {"n64keyboard", SI_N64_KEYBOARD}, {"n64mouse", SI_N64_MOUSE}, {"busy", SI_ERROR_BUSY},
};

// The codes travel in an unsigned field, so they are stored as their low byte and Apply casts them
// back to int8_t: a code of -2, for example, is kept as 254 and comes out as -2 again.
constexpr NamedValue kErrors[] = {
    {"none", static_cast<uint8_t>(PAD_ERR_NONE)},
    {"notready", static_cast<uint8_t>(PAD_ERR_NOT_READY)},
    {"transfer", static_cast<uint8_t>(PAD_ERR_TRANSFER)},
};

std::string Lower(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

template <size_t N>
bool Lookup(const NamedValue (&table)[N], const std::string& name, uint32_t& value)
{
    // Only the searched name is lowered, so the table entries must be written in lower case.
    std::string lower = Lower(name);
    for (const NamedValue& entry : table) {
        if (lower == entry.name) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

bool ParseInt(const std::string& text, long long low, long long high, long long& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text has to be one number: trailing characters as in 12x, an empty text, a leading
    // plus sign and an overflow all fail. The value may already have been written when the range
    // check fails, so callers use it only on success.
    return ec == std::errc() && ptr == end && value >= low && value <= high;
}

bool ParsePair(const std::string& text, int low, int high, int& a, int& b)
{
    // The split is at the first comma, so 1,2,3 fails because its second half, 2,3, is not one
    // number.
    size_t comma = text.find(',');
    long long x, y;
    if (comma == std::string::npos || !ParseInt(text.substr(0, comma), low, high, x) ||
        !ParseInt(text.substr(comma + 1), low, high, y))
        return false;
    a = static_cast<int>(x);
    b = static_cast<int>(y);
    return true;
}

bool ParseButtons(const std::string& text, uint32_t& buttons)
{
    buttons = 0;
    // An empty list and none both release every button. Inside a list none is an unknown name, so
    // a,none is refused.
    if (text.empty() || Lower(text) == "none")
        return true;
    std::stringstream list(text);
    std::string name;
    // A trailing comma yields no further name, so a, is accepted, while a,,b fails on the empty
    // name in the middle.
    while (std::getline(list, name, ',')) {
        uint32_t bit;
        if (!Lookup(kButtons, name, bit))
            return false;
        buttons |= bit;
    }
    return true;
}

// One item of a line; an error text when it is not understood.
std::string ParseItem(const std::string& token, plPadScriptEntry& entry)
{
    size_t equals = token.find('=');
    std::string key = Lower(token.substr(0, equals));
    std::string value = equals == std::string::npos ? "" : token.substr(equals + 1);
    // Plug is preset here, which is why the plug branch does not set the item itself.
    entry = {plPadItem::Plug, 0, 0, 0};
    if (key == "plug") {
        // A bare plug means the standard controller; with an equals sign the device name must be a
        // known one.
        entry.value = SI_GC_CONTROLLER;
        if (equals != std::string::npos && !Lookup(kDevices, value, entry.value))
            return "unknown device '" + value + "'";
        return "";
    }
    // Unplug takes no value, so unplug=x runs on to the unknown item at the end.
    if (key == "unplug" && equals == std::string::npos) {
        entry.item = plPadItem::Unplug;
        return "";
    }
    if (equals == std::string::npos)
        return "unknown item '" + token + "'";
    if (key == "buttons") {
        entry.item = plPadItem::Buttons;
        return ParseButtons(value, entry.value) ? "" : "unknown button in '" + value + "'";
    }
    if (key == "error") {
        entry.item = plPadItem::Error;
        return Lookup(kErrors, value, entry.value) ? "" : "unknown error '" + value + "'";
    }
    struct PairItem {
        const char* key;
        plPadItem item;
        int low, high;
    };
    // The ranges match the int8_t and uint8_t fields that Apply casts to, so no value is cut
    // there.
    static constexpr PairItem kPairs[] = {
        {"stick", plPadItem::Stick, -128, 127},
        {"cstick", plPadItem::Substick, -128, 127},
        {"triggers", plPadItem::Triggers, 0, 255},
        {"analog", plPadItem::Analog, 0, 255},
    };
    for (const PairItem& pair : kPairs) {
        if (key == pair.key) {
            entry.item = pair.item;
            if (!ParsePair(value, pair.low, pair.high, entry.a, entry.b))
                return key + " needs two numbers from " + std::to_string(pair.low) + " to " +
                       std::to_string(pair.high);
            return "";
        }
    }
    return "unknown item '" + token + "'";
}

// One line; an error text when it is not understood. Empty lines give no entry.
std::string ParseLine(const std::string& text, plPadScript& script)
{
    // Everything from the first # is dropped. A line that is then blank has no frame word and
    // succeeds without adding anything.
    std::stringstream words(text.substr(0, text.find('#')));
    std::string frameText, portText, token;
    if (!(words >> frameText))
        return "";
    long long frame, port;
    if (!ParseInt(frameText, 0, UINT32_MAX, frame))
        return "bad frame '" + frameText + "'";
    // Equal frames are allowed and apply in the order written: 10, 10, 20 passes, while 20
    // followed by 10 is refused.
    if (!script.lines.empty() && frame < script.lines.back().frame)
        return "frame " + frameText + " comes before the frame of the line above";
    if (!(words >> portText) || !ParseInt(portText, 0, PAD_MAX_CONTROLLERS - 1, port))
        return "the port must be 0 to 3";
    plPadScriptLine line = {static_cast<uint32_t>(frame), static_cast<int>(port), {}};
    while (words >> token) {
        plPadScriptEntry entry;
        std::string error = ParseItem(token, entry);
        if (!error.empty())
            return error;
        line.entries.push_back(entry);
    }
    if (line.entries.empty())
        return "nothing to do for port " + portText;
    script.lines.push_back(std::move(line));
    return "";
}

void Apply(plPadPort& port, const plPadScriptEntry& entry)
{
    PADStatus& status = port.status;
    switch (entry.item) {
    case plPadItem::Plug:
        // Plugging replaces the whole port, so order within a line matters: plug buttons=a holds
        // A, but buttons=a plug ends at rest.
        port = plPadPlugged(entry.value);
        break;
    case plPadItem::Unplug:
        port = plPadPort();
        break;
    case plPadItem::Buttons:
        // The set replaces the previous one: buttons=a followed later by buttons=b leaves only B
        // held.
        status.button = static_cast<uint16_t>(entry.value);
        break;
    case plPadItem::Stick:
        status.stickX = static_cast<int8_t>(entry.a);
        status.stickY = static_cast<int8_t>(entry.b);
        break;
    case plPadItem::Substick:
        status.substickX = static_cast<int8_t>(entry.a);
        status.substickY = static_cast<int8_t>(entry.b);
        break;
    case plPadItem::Triggers:
        status.triggerLeft = static_cast<uint8_t>(entry.a);
        status.triggerRight = static_cast<uint8_t>(entry.b);
        break;
    case plPadItem::Analog:
        status.analogA = static_cast<uint8_t>(entry.a);
        status.analogB = static_cast<uint8_t>(entry.b);
        break;
    case plPadItem::Error:
        // The held buttons and sticks stay in the port under an error, so a later error=none
        // brings them back.
        status.err = static_cast<int8_t>(entry.value);
        break;
    }
}

}   // namespace

bool plPadScriptParse(const std::string& text, plPadScript& script, std::string& error)
{
    // Parsing fills a local script, so the caller's script is untouched when a line fails. Line
    // numbers in errors start at 1 and count blank and comment lines too.
    plPadScript parsed;
    std::stringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); number++) {
        std::string lineError = ParseLine(line, parsed);
        if (!lineError.empty()) {
            error = "line " + std::to_string(number) + ": " + lineError;
            return false;
        }
    }
    script = std::move(parsed);
    return true;
}

void plPadScriptRestart(plPadScriptPlayer& player)
{
    plPadDefaultPorts(player.ports);
    player.next = 0;
    player.frame = 0;
}

void plPadScriptAdvance(plPadScriptPlayer& player, uint32_t frame)
{
    // Only changes are stored, so earlier ports can't be computed backwards; the script is
    // replayed from its start up to the new frame.
    if (frame < player.frame)
        plPadScriptRestart(player);   // the retrace count went back (a new run in the same process)
    player.frame = frame;
    const std::vector<plPadScriptLine>& lines = player.script.lines;
    // Skipped retraces are caught up in one call: going from 5 to 20 applies every line from 6 to
    // 20, and the reader sees only the final state.
    for (; player.next < lines.size() && lines[player.next].frame <= frame; player.next++) {
        for (const plPadScriptEntry& entry : lines[player.next].entries)
            Apply(player.ports[lines[player.next].port], entry);
    }
}
