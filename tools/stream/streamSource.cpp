// Reads the stream builder's text source and the WAV files it names.
#include <filesystem>
#include <sstream>

#include "common/bigEndianWriter.h"
#include "samp/samp.h"
#include "stream/stream.h"

// Turns the text source into a list of streams, one line at a time. A "stream" line appends a new
// stream, and the track, cue and marker lines after it add to the latest one, so they are refused
// while the list is empty. WAV files are read and decoded as their lines are met. The first error
// ends the reading, with the streams so far left in the list.
bool streamReadSource(const std::string& path, std::vector<StreamSource>* sources, std::string* error)
{
    std::vector<uint8_t> text;
    if (!readWholeFile(path, &text, error, TOOL_TEXT_LIMIT))
        return false;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::istringstream lines(std::string(text.begin(), text.end()));
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& reason) {
        *error = "line " + std::to_string(number) + ": " + reason;
        return false;
    };
    while (std::getline(lines, line)) {
        number++;
        // The comment is cut off before the words are read, so a marker's text cannot hold a '#'.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        if (word == "stream") {
            StreamSource source;
            if (!(words >> source.name))
                return fail("a stream needs a name");
            while (words >> word) {
                if (word == "loop")
                    source.loop = true;
                else if (word == "group" && words >> source.group)
                    continue;
                else
                    return fail("unknown '" + word + "'");
            }
            sources->push_back(source);
            continue;
        }
        if (sources->empty())
            return fail("'" + word + "' before any stream");
        StreamSource& source = sources->back();
        if (word == "track") {
            std::string name;
            std::vector<uint8_t> wav;
            std::vector<std::vector<int16_t>> channels;
            int rate = 0;
            std::string reason;
            // The tests run in this order, so a missing name stops before a file is opened and
            // leaves `reason` empty, which selects "no file named".
            if (!(words >> name) || !readWholeFile((folder / name).string(), &wav, &reason) ||
                !sampReadWavChannels(wav, &channels, &rate, &reason))
                return fail(name + ": " + (reason.empty() ? "no file named" : reason));
            if (channels.size() > 2)
                return fail(name + ": more than two channels");
            if (source.tracks.empty())
                source.rate = rate;
            source.tracks.push_back(channels);
        } else if (word == "cue") {
            uint32_t cue = 0;
            if (!(words >> cue))
                return fail("a cue needs its sample");
            source.cues.push_back(cue);
        } else if (word == "marker") {
            StreamMarker marker{};
            if (!(words >> marker.time))
                return fail("a marker needs its time");
            // Takes the rest of the line with its inner spaces; a marker without text is accepted
            // and keeps an empty one.
            std::getline(words >> std::ws, marker.text);
            source.markers.push_back(marker);
        } else {
            return fail("unknown '" + word + "'");
        }
    }
    return true;
}
