// Reading an actor builder's segment list.
#include <cstdlib>
#include <sstream>

#include "actor/actor.h"

namespace {

// The whole word has to be a decimal number: strtol stops at the first character it can't use, so
// "12a" leaves end on the 'a' and fails. A number too big for a long comes back as the largest
// long, which the range test refuses. *value is written even when the answer is false.
bool actrNumber(const std::string& word, long low, long high, long* value)
{
    char* end = nullptr;
    *value = std::strtol(word.c_str(), &end, 10);
    return !word.empty() && *end == '\0' && *value >= low && *value <= high;
}

bool actrLineError(int line, const std::string& what, std::string* error)
{
    *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

}   // namespace

// Items are appended as their lines are read, so after a false return the list still holds those
// from the lines before the bad one.
bool actrParseSegmentList(const std::string& text, ActrSegmentList* list, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); number++) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        long a = 0, b = 0;
        if (w[0] == "fps") {
            if (w.size() != 2 || !actrNumber(w[1], 1, 61440, &a))
                return actrLineError(number, "fps N (1 to 61440)", error);
            // Segments take their default frame time from fps as they are read; a later change
            // would leave the earlier ones at the old rate.
            if (!list->segments.empty())
                return actrLineError(number, "fps comes before the segments", error);
            list->fps = int(a);
        } else if (w[0] == "segment") {
            // FIRST is read into a before it serves as the lower limit for LAST, so equal frames
            // pass.
            if (w.size() < 4 || !actrNumber(w[2], 0, 65535, &a) || !actrNumber(w[3], a, 65535, &b))
                return actrLineError(number, "segment NAME FIRST LAST, whole frames, LAST not before FIRST", error);
            ActrSegment segment;
            segment.name = w[1];
            segment.firstFrame = int32_t(a * 1024);
            segment.lastFrame = int32_t(b * 1024);
            // Whole division: 30 fps gives 2048, 7 fps gives 8777. A frametime option below
            // replaces it.
            segment.frameTime = 61440 / list->fps;
            for (size_t k = 4; k < w.size(); k += 2) {
                long frameTime = 0;
                if (k + 1 < w.size() && w[k] == "type")
                    segment.type = w[k + 1];
                else if (k + 1 < w.size() && w[k] == "frametime" && actrNumber(w[k + 1], 0, 1048576, &frameTime))
                    segment.frameTime = int32_t(frameTime);
                else
                    return actrLineError(number, "after the frames: type TYPE or frametime N (0 to 1048576)", error);
            }
            list->segments.push_back(segment);
        } else if (w[0] == "event" || w[0] == "script") {
            const bool scripted = w[0] == "script";
            if (w.size() < 4 || !actrNumber(w[2], 0, 65535, &a))
                return actrLineError(number, w[0] + " NODE FRAME NAME" + (scripted ? " [SCRIPT]" : " [TEXT]"), error);
            ActrSegmentList::NodeEvent event{w[1], {}};
            // An event keeps whole frames, unlike a segment's frames, which are multiplied by
            // 1024.
            event.event.frame = int32_t(a);
            event.event.name = w[3];
            event.event.kind = scripted ? 1 : 0;
            // Words are joined by one space, whatever spacing the line had.
            for (size_t k = 4; k < w.size(); k++)
                event.event.data += (k > 4 ? " " : "") + w[k];
            list->events.push_back(event);
        } else {
            return actrLineError(number, "unknown item '" + w[0] + "'", error);
        }
    }
    return true;
}
