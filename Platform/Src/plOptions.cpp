// The platform's command-line options.
#include "Platform/plOptions.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Platform/plAudio.h"
#include "Platform/plCard.h"
#include "Platform/plDisc.h"
#include "Platform/plGraphics.h"
#include "Platform/plHost.h"
#include "Platform/plOS.h"
#include "plInternal.h"

namespace {

// Turns the command line into a plOptions record, checks it against the file system and hands it
// to the rest of the platform. plParseOptions takes the platform's options out of the argument
// list and leaves the other arguments for the caller. plCheckOptions then tries the named folders
// and files, and plApplyOptions stores the record and passes its values on to the disc, clock,
// sound, card and drawing code. Parsing and checking return false with an error text and leave the
// stored record alone; applying sets the one record that plCurrentOptions hands out.
const char* const LANGUAGES[] = {"english", "german", "french", "spanish", "italian", "dutch"};
// In both arrays the position of a name is the number plApplyOptions passes on, so the order
// matters: "french" becomes language 2 and "stereo" sound mode 1.
const char* const SOUND_MODES[] = {"mono", "stereo", "surround"};

// Takes the whole text as a decimal number from 0 up. Empty text, a leading plus, trailing
// characters and overflow fail. A refused text may still have changed value ("12x" stores 12), so
// callers have to go by the result.
bool ParseCount(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end && value >= 0;
}

// N is deduced from the array, so a name added there is accepted without a change here. The match
// is exact, and value keeps what it held when no name fits.
template <size_t N>
bool ParseName(const std::string& text, const char* const (&names)[N], int& value)
{
    for (size_t i = 0; i < N; i++) {
        if (text == names[i]) {
            value = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

bool ParseRange(const std::string& text, int& from, int& to)
{
    // Splits at the first colon: 10:20 gives from 10 and to 20. 20:20 fails because the end must
    // lie after the start, and a second colon fails in ParseCount.
    size_t colon = text.find(':');
    return colon != std::string::npos && ParseCount(text.substr(0, colon), from) &&
           ParseCount(text.substr(colon + 1), to) && to > from;
}

// A list of frames: numbers and ranges FROM-TO, comma-separated, or "none".
bool ParseFrameList(const std::string& text, std::vector<std::pair<int, int>>& ranges)
{
    // A repeated option replaces the earlier list instead of adding to it.
    ranges.clear();
    if (text == "none")
        return true;
    // The <= gives an empty last item its own turn, so that "3," and an empty text are refused by
    // ParseCount. After the last item start is size + 1, which ends the loop.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(start, end - start);
        const size_t dash = item.find('-');
        int from, to;
        // Without a dash, npos makes substr take the whole item. The list 3,10-12 ends up as the
        // pairs 3,3 and 10,12.
        if (!ParseCount(item.substr(0, dash), from))
            return false;
        to = from;
        if (dash != std::string::npos && (!ParseCount(item.substr(dash + 1), to) || to < from))
            return false;
        ranges.push_back({from, to});
        start = end + 1;
    }
    return true;
}

// The field of an option whose value is a name (folder, file), or null.
std::string* TextField(const std::string& name, plOptions& options)
{
    if (name == "--disc") {
        return &options.disc;
    }
    if (name == "--hostdir") {
        return &options.hostDir;
    }
    if (name == "--dump-frames") {
        return &options.dumpFrames;
    }
    if (name == "--dump-sound") {
        return &options.dumpSound;
    }
    if (name == "--pads") {
        return &options.padScript;
    }
    return nullptr;
}

// Says whether the next argument belongs to this option. The names here have to match the branches
// of ParseValue, whose last line reads whatever is left as the reset-button range.
bool TakesValue(const std::string& name)
{
    // TextField needs a record to point into; here it matters only whether it finds a field.
    plOptions scratch;
    return TextField(name, scratch) != nullptr || name == "--frames" || name == "--language" ||
           name == "--sound-mode" || name == "--reset-button" || name == "--raster-threads" ||
           name == "--drive-error" || name == "--record-draws" || name == "--card-slot" || name == "--draw-frames";
}

// Parses the value of one option; false when it is bad.
bool ParseValue(const std::string& name, const std::string& value, plOptions& options)
{
    if (std::string* field = TextField(name, options)) {
        *field = value;
        return !value.empty();
    }
    if (name == "--frames") {
        return ParseCount(value, options.frames);
    }
    if (name == "--language") {
        return ParseName(value, LANGUAGES, options.language);
    }
    if (name == "--sound-mode") {
        return ParseName(value, SOUND_MODES, options.soundMode);
    }
    if (name == "--raster-threads") {
        return ParseCount(value, options.rasterThreads) && options.rasterThreads >= 1 && options.rasterThreads <= 16;
    }
    if (name == "--record-draws") {
        const size_t colon = value.find(':');
        int frame;
        // The first colon ends the frame number, so the path may contain colons of its own but may
        // not be empty. Each use of the option adds another entry.
        if (colon == std::string::npos || colon + 1 == value.size() || !ParseCount(value.substr(0, colon), frame))
            return false;
        options.recordDraws.push_back({frame, value.substr(colon + 1)});
        return true;
    }
    if (name == "--draw-frames") {
        // Tells "none", which leaves the list empty, from the option not being given, when every
        // frame is drawn.
        options.drawFramesNamed = true;
        return ParseFrameList(value, options.drawFrames);
    }
    if (name == "--card-slot") {
        // Three characters are the least that works: slot digit, colon and one character of the
        // folder's name. 1:cards sets slot 1 to cards, and the digit test keeps the index at 0 or
        // 1.
        if (value.size() < 3 || (value[0] != '0' && value[0] != '1') || value[1] != ':')
            return false;
        options.cardSlots[value[0] - '0'] = value.substr(2);
        return true;
    }
    if (name == "--drive-error") {
        // 4:100:200 gives code 4 from retrace 100 until 200. The bounds on the code keep
        // DriveStateOfCode inside its five entries.
        size_t colon = value.find(':');
        return colon != std::string::npos && ParseCount(value.substr(0, colon), options.driveError) &&
               options.driveError >= 1 && options.driveError <= 5 &&
               ParseRange(value.substr(colon + 1), options.driveErrorFrom, options.driveErrorTo);
    }
    // Of the names TakesValue accepts, --reset-button is the one left here.
    return ParseRange(value, options.resetPress, options.resetRelease);
}

// The drive state that reads as a disc-error code: 1 cover open, 2 no disc,
// 3 wrong disc, 4 read error (retry), 5 fatal error.
int32_t DriveStateOfCode(int code)
{
    const int32_t states[] = {DVD_STATE_COVER_OPEN, DVD_STATE_NO_DISK, DVD_STATE_WRONG_DISK, DVD_STATE_RETRY,
                              DVD_STATE_FATAL_ERROR};
    return states[code - 1];
}

// Why files cannot be written into the folder, made first when it is not
// there; empty when they can.
std::string FolderFault(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return error.message();
    if (!std::filesystem::is_directory(folder, error))
        return "it is not a folder";
    // Making a file in a folder takes both the write and the search permission.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    return {};
}

plOptions& Current()
{
    return plLasting<plOptions>();
}

}   // namespace

// Walks the arguments once, filling options on the way. On failure error gives the reason and args
// is unchanged, but options may already hold the values read before the bad one.
bool plParseOptions(std::vector<std::string>& args, plOptions& options, std::string& error)
{
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& arg = args[i];
        // The first argument is the program's name, kept without being looked at.
        if (i == 0) {
            rest.push_back(arg);
        } else if (arg == "--window") {
            options.window = true;
        } else if (arg == "--help") {
            options.help = true;
        } else if (TakesValue(arg)) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            // The next argument is the value whatever it looks like; stepping i here keeps the
            // loop from reading it again as an option.
            const std::string& value = args[++i];
            if (!ParseValue(arg, value, options)) {
                error = "bad value for " + arg + ": '" + value + "'";
                return false;
            }
            options.discNamed |= arg == "--disc";
        } else if (arg.rfind("--", 0) == 0) {
            error = "unknown option " + arg;
            return false;
        } else {
            rest.push_back(arg);
        }
    }
    // Replaced after the loop, because arg and value refer into args while it runs.
    args = std::move(rest);
    return true;
}

// Stops at the first obstacle and describes it in error. This is more than a test: missing folders
// for frames and cards are made, and a missing sound file is created empty.
bool plCheckOptions(const plOptions& options, std::string& error)
{
    // The default folder is checked as a named one: without a disc the game
    // would run black and say nothing.
    const std::string hint = options.discNamed ? "" : " (--disc DIR names the disc)";
    std::error_code code;
    if (!std::filesystem::exists(options.disc, code)) {
        error = "the disc folder '" + options.disc + "' does not exist" + hint;
        return false;
    }
    if (!std::filesystem::is_directory(options.disc, code)) {
        error = "the disc '" + options.disc + "' is not a folder" + hint;
        return false;
    }
    if (!options.dumpFrames.empty()) {
        const std::string why = FolderFault(options.dumpFrames);
        if (!why.empty()) {
            error = "cannot write the frames into '" + options.dumpFrames + "': " + why;
            return false;
        }
    }
    if (!options.dumpSound.empty()) {
        // Opened to append, so that nothing is lost should the run not start.
        FILE* file = std::fopen(options.dumpSound.c_str(), "ab");
        if (!file) {
            error = "cannot write the sound to '" + options.dumpSound + "': " + std::strerror(errno);
            return false;
        }
        std::fclose(file);
    }
    for (int slot = 0; slot < 2; slot++) {
        // An empty name means the slot has no folder, so there is nothing to try.
        if (options.cardSlots[slot].empty())
            continue;
        const std::string why = FolderFault(options.cardSlots[slot]);
        if (!why.empty()) {
            error = "memory-card slot " + std::to_string(slot) + ": '" + options.cardSlots[slot] +
                    "' cannot be a card: " + why;
            return false;
        }
    }
    return true;
}

// Expects values in the ranges plParseOptions lets through, since the casts and DriveStateOfCode
// do not check them again. A negative language, sound mode or reset press and a drive error of 0
// make no call, so those settings stay as they were.
void plApplyOptions(const plOptions& options)
{
    Current() = options;
    plDiscSetRoot(options.disc);
    plHostSetFolder(options.hostDir);
    if (options.language >= 0) {
        plSetLanguage(static_cast<uint8_t>(options.language));
    }
    if (options.soundMode >= 0) {
        OSSetSoundMode(static_cast<uint32_t>(options.soundMode));
    }
    if (options.resetPress >= 0) {
        plResetButtonScript(options.resetPress, options.resetRelease);
    }
    if (options.driveError > 0) {
        plDiscErrorScript(DriveStateOfCode(options.driveError), options.driveErrorFrom, options.driveErrorTo);
    }
    for (int slot = 0; slot < 2; slot++) {
        plCardSetFolder(slot, options.cardSlots[slot]);
    }
    plClockSetVirtual(!options.window);
    // A failure here is reported and the remaining options are still applied.
    if (!plAudioDumpTo(options.dumpSound))
        OSReport("Cannot write the sound to %s\n", options.dumpSound.c_str());
    plGXSetRasterThreads(options.rasterThreads);
    plGXSetDrawPixels(options.drawPixels);
    plGXStopRecording();
    for (const auto& [frame, path] : options.recordDraws)
        plGXRecordFrame(frame, path.c_str());
}

// Refers to the stored record itself, so a later plApplyOptions shows through a reference already
// held.
const plOptions& plCurrentOptions()
{
    return Current();
}

// Both ends of a range count: with 3,10-12 named, frames 3 and 12 are drawn and 13 is not. An
// empty list that was named draws nothing.
bool plOptionsDrawFrame(const plOptions& options, int frame)
{
    if (!options.drawFramesNamed)
        return true;
    for (const auto& [from, to] : options.drawFrames)
        if (frame >= from && frame <= to)
            return true;
    return false;
}

// The names and limits are spelled out again in this text, so a change to LANGUAGES, SOUND_MODES
// or the bounds in ParseValue needs one here too.
const char* plOptionsUsage()
{
    return "Platform options:\n"
           "  --frames N             stop after N retraces, 60 a second (default: run until quit)\n"
           "  --disc DIR             folder that stands for the disc (default: disc)\n"
           "  --hostdir DIR          folder of the development host's files (log); none by default\n"
           "  --dump-frames DIR      save the picture on screen at every retrace (black while it is black) as\n"
           "                         a PNG picture in DIR, named by the retrace (as the pad scripts count them)\n"
           "  --draw-frames LIST     draw (and dump) only the retraces of LIST: numbers and ranges FROM-TO,\n"
           "                         comma-separated, or none; the others are set up but draw no pixel\n"
           "  --dump-sound FILE      write the sound output to FILE, a 16-bit stereo WAV file\n"
           "  --window               show the frames in a window, on the real clock\n"
           "  --language NAME        console language: english, german, french, spanish, italian, dutch\n"
           "  --sound-mode MODE      console sound mode: mono, stereo, surround\n"
           "  --reset-button FROM:TO hold the reset button from retrace FROM until retrace TO\n"
           "  --drive-error CODE:FROM:TO  hold the drive in disc error CODE (1 cover open, 2 no disc,\n"
           "                         3 wrong disc, 4 read error, 5 fatal) from retrace FROM until retrace TO\n"
           "  --card-slot N:DIR      memory-card slot N (0 or 1) is the folder DIR; none by default\n"
           "  --pads FILE            read the pads from a pad script (see the README)\n"
           "  --raster-threads N     draw in bands of rows on N threads, 1 to 16 (default 1); same pictures\n"
           "  --record-draws N:FILE  write the draws of the frame made at retrace N (as --dump-frames numbers it)\n"
           "                         to FILE, for the rasteriser's replay benchmark; may be given again\n"
           "  --help                 print this text\n";
}
