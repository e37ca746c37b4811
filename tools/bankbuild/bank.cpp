// Parses a bank source into patches and writes the SBNK layout: the header,
// the 52-byte patch records, then each patch's parts (with their envelopes
// and points) or tracks (with their steps and events).
#include "bankbuild/bank.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "bKernel/bString.h"
#include "common/bigEndianWriter.h"

namespace {

// Points are kept flat, two floats to a point. present tells an envelope that was given from one
// left out, whose offset in the part record stays 0.
struct Envelope {
    bool present = false;
    float rate = 0, depth = 0, delay = 0;
    uint16_t flags = 0;
    std::vector<float> points;
};

// A negative length or frequency means it was not given, and WriteParts then asks for the sample's
// own. frequency is 64 bits wide so that it can hold -1 beside the full unsigned 32-bit range.
struct Part {
    std::string sample;
    int16_t volume = 255, pitch = 0, pan = 0;
    uint16_t flags = 0;
    uint8_t vary[3] = {}, direction[3] = {};
    int16_t range = 0;
    float length = -1;
    int64_t frequency = -1;
    Envelope envelope[3];
};

struct Event {
    float time = 0;
    int16_t silent = 0;
    std::vector<std::string> choices;
};

struct Step {
    float minDelay = 0, maxDelay = 0;
    std::vector<Event> events;
};

struct Track {
    float start = 0;
    int16_t volume = 256;
    std::vector<Step> steps;
};

// sequence decides which list is used: Parse adds parts only when it is false and tracks only when
// it is true.
struct Patch {
    std::string name;
    bool sequence = false;
    uint16_t priority = 0, exclusivity = 0;
    uint32_t flags = 0;
    std::vector<Part> parts;
    std::vector<Track> tracks;
};

std::string Lower(std::string text)
{
    // tolower is undefined for negative values other than EOF, so the characters pass as unsigned.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Lowering first makes names that differ only in case give the same CRC.
uint32_t Crc(const std::string& name)
{
    return bkStringCRC(Lower(name).c_str(), 0);
}

// The words of one statement, read as it goes.
struct Words {
    // words[0] is the statement's keyword, so reading starts at 1. Errors are not thrown: they are
    // left in problem, which the parsers' loops and Parse test.
    std::vector<std::string> words;
    size_t next = 1;
    std::string problem;

    bool more() const { return next < words.size(); }
    std::string word()
    {
        if (!more()) {
            problem = "'" + words[0] + "' needs more values";
            return "";
        }
        return words[next++];
    }
    // A missing word leaves the message that word() set and gives 0. Otherwise the number has to
    // use up the whole word, so "12x" is refused; what stoul or stod throws is swallowed and ends
    // in the same message.
    double number()
    {
        const std::string w = word();
        if (w.empty())
            return 0;
        try {
            size_t used = 0;
            const double value = w.rfind("0x", 0) == 0 ? double(std::stoul(w, &used, 16)) : std::stod(w, &used);
            if (used == w.size())
                return value;
        } catch (...) {
        }
        problem = "'" + w + "' is not a number";
        return 0;
    }
};

bool ParsePatchLine(Words& in, Patch& patch)
{
    patch.name = Lower(in.word());
    const std::string kind = in.word();
    if (kind != "parts" && kind != "sequence") {
        in.problem = "a patch is 'parts' or 'sequence'";
        return false;
    }
    patch.sequence = kind == "sequence";
    // Options may come in any order, and a repeated one replaces the earlier value. The loop stops
    // at the first problem, which Parse then reports with the line number.
    while (in.more() && in.problem.empty()) {
        const std::string key = in.word();
        if (key == "priority")
            patch.priority = uint16_t(in.number());
        else if (key == "exclusivity")
            patch.exclusivity = uint16_t(in.number());
        else if (key == "noreverb")
            patch.flags |= 0x100;
        else
            in.problem = "unknown patch word '" + key + "'";
    }
    return in.problem.empty();
}

bool ParsePart(Words& in, Part& part)
{
    part.sample = Lower(in.word());
    // vary and direction each take three numbers. random is masked with 0x7E, which keeps it off
    // bit 0, the bit that semitones sets: "random 0x7F" adds 0x7E.
    while (in.more() && in.problem.empty()) {
        const std::string key = in.word();
        if (key == "volume")
            part.volume = int16_t(in.number());
        else if (key == "pitch")
            part.pitch = int16_t(in.number());
        else if (key == "pan")
            part.pan = int16_t(in.number());
        else if (key == "vary" || key == "direction")
            for (uint8_t& v : key == "vary" ? part.vary : part.direction)
                v = uint8_t(in.number());
        else if (key == "semitones")
            part.flags |= 0x1;
        else if (key == "random")
            part.flags |= uint16_t(in.number()) & 0x7E;
        else if (key == "range")
            part.range = int16_t(in.number());
        else if (key == "length")
            part.length = float(in.number());
        else if (key == "frequency")
            part.frequency = int64_t(in.number());
        else
            in.problem = "unknown part word '" + key + "'";
    }
    return in.problem.empty();
}

bool ParseEnvelope(Words& in, Part& part)
{
    static const char* const kinds[] = {"volume", "pitch", "pan"};
    const std::string kind = in.word();
    const auto at = std::find(std::begin(kinds), std::end(kinds), kind);
    if (at == std::end(kinds)) {
        in.problem = "an envelope is 'volume', 'pitch' or 'pan'";
        return false;
    }
    // The place of the word in kinds is also the index into part.envelope, so the order of kinds
    // fixes the order of the offsets in the written part record.
    Envelope& env = part.envelope[at - std::begin(kinds)];
    // A second envelope of the same kind replaces the first entirely, points included.
    env = Envelope{};
    env.present = true;
    static const std::map<std::string, uint16_t> waves = {{"sine", 0}, {"square", 1}, {"saw", 2}, {"triangle", 3}};
    static const std::map<std::string, uint16_t> flags = {
        {"reversed", 0x100}, {"negated", 0x200}, {"rectified", 0x400}, {"oscillator", 0x800}};
    while (in.more() && in.problem.empty()) {
        const std::string key = in.word();
        if (key == "rate")
            env.rate = float(in.number());
        else if (key == "depth")
            env.depth = float(in.number());
        else if (key == "delay")
            env.delay = float(in.number());
        else if (key == "wave") {
            // The waveform fills the low byte of the flags and the other words set bits above it,
            // so their order doesn't matter: "reversed wave saw" and "wave saw reversed" both give
            // 0x102.
            const auto wave = waves.find(in.word());
            if (wave == waves.end())
                in.problem = "unknown waveform";
            else
                env.flags = uint16_t((env.flags & ~0xFF) | wave->second);
        } else if (flags.count(key)) {
            env.flags |= flags.at(key);
        } else if (key == "points") {
            // points reads to the end of the line, so other options have to stand before it.
            env.flags |= 0x1000;
            while (in.more() && in.problem.empty())
                env.points.push_back(float(in.number()));
            // WriteEnvelope stores the number of pairs in one byte, hence 255 pairs or 510
            // numbers.
            if (env.points.size() % 2 || env.points.size() > 2 * 255)
                in.problem = "points come in pairs, at most 255";
        } else {
            in.problem = "unknown envelope word '" + key + "'";
        }
    }
    return in.problem.empty();
}

bool ParseEvent(Words& in, Event& event)
{
    event.time = float(in.number());
    // choices takes all the remaining words as names, so silent has to come before it; after it,
    // "silent" would be read as a patch name.
    while (in.more() && in.problem.empty()) {
        const std::string key = in.word();
        if (key == "silent")
            event.silent = int16_t(in.number());
        else if (key == "choices")
            while (in.more())
                event.choices.push_back(Lower(in.word()));
        else
            in.problem = "unknown event word '" + key + "'";
    }
    return in.problem.empty();
}

// Reads the statements; "" or the first problem.
std::string Parse(const std::string& source, uint16_t* group, std::vector<Patch>* patches)
{
    std::istringstream lines(source);
    std::string line;
    for (int number = 1; std::getline(lines, line); number++) {
        line = line.substr(0, line.find('#'));
        Words in;
        std::istringstream split(line);
        for (std::string w; split >> w;)
            in.words.push_back(w);
        if (in.words.empty())
            continue;
        const std::string& what = in.words[0];
        // Looked up again for each statement, because adding a patch can move the vector's
        // elements. Statements always attach to the newest patch, part, track or step.
        Patch* patch = patches->empty() ? nullptr : &patches->back();
        if (what == "group") {
            *group = uint16_t(in.number());
        } else if (what == "patch") {
            patches->emplace_back();
            ParsePatchLine(in, patches->back());
        } else if (what == "part" && patch && !patch->sequence) {
            patch->parts.emplace_back();
            ParsePart(in, patch->parts.back());
        } else if (what == "envelope" && patch && !patch->parts.empty()) {
            ParseEnvelope(in, patch->parts.back());
        } else if (what == "track" && patch && patch->sequence) {
            patch->tracks.emplace_back();
            Track& track = patch->tracks.back();
            while (in.more() && in.problem.empty()) {
                const std::string key = in.word();
                if (key == "start")
                    track.start = float(in.number());
                else if (key == "volume")
                    track.volume = int16_t(in.number());
                else
                    in.problem = "unknown track word '" + key + "'";
            }
        } else if (what == "step" && patch && !patch->tracks.empty()) {
            patch->tracks.back().steps.emplace_back();
            Step& step = patch->tracks.back().steps.back();
            // A bare "step" keeps both delays at 0. If there is a word but it isn't "delay",
            // reading it has moved next to 2, which is how the branch below tells a wrong word
            // from none.
            if (in.more() && in.word() == "delay") {
                step.minDelay = float(in.number());
                step.maxDelay = float(in.number());
            } else if (in.next > 1) {
                in.problem = "a step takes only 'delay MIN MAX'";
            }
        } else if (what == "event" && patch && !patch->tracks.empty() && !patch->tracks.back().steps.empty()) {
            patch->tracks.back().steps.back().events.emplace_back();
            ParseEvent(in, patch->tracks.back().steps.back().events.back());
        } else {
            in.problem = "'" + what + "' is unknown or out of place";
        }
        if (!in.problem.empty())
            return "line " + std::to_string(number) + ": " + in.problem;
    }
    return "";
}

// The fixed part is 19 bytes, aligned to 20, with the points right behind it. Their offset at +8
// is written as 0 first and filled in only when there are points.
void WriteEnvelope(BigEndianWriter& out, const Envelope& env)
{
    const uint32_t at = out.position();
    out.f32(env.rate);
    out.f32(env.depth);
    out.u32(0);
    out.f32(env.delay);
    out.u16(env.flags);
    out.u8(uint8_t(env.points.size() / 2));
    out.align(4);
    if (!env.points.empty()) {
        out.patchU32(at + 8, out.position());
        for (float v : env.points)
            out.f32(v);
    }
}

std::string WriteParts(BigEndianWriter& out, const Patch& patch, const BankSampleInfo& samples)
{
    const uint32_t table = out.position();
    // The 40-byte records are reserved together, since envelopes are appended behind them while
    // the parts are worked through and the table has to stay unbroken.
    for (size_t i = 0; i < patch.parts.size() * 40; i++)
        out.u8(0);
    for (size_t i = 0; i < patch.parts.size(); i++) {
        const Part& part = patch.parts[i];
        float length = part.length;
        uint32_t frequency = uint32_t(std::max<int64_t>(part.frequency, 0));
        // The lookup is needed only when a value is missing, so a part that gives both builds
        // without any sample information. A value given in the source wins over the one looked up.
        if (part.length < 0 || part.frequency < 0) {
            float knownLength = 0;
            uint32_t knownFrequency = 0;
            if (!samples || !samples(part.sample, &knownLength, &knownFrequency))
                return "patch " + patch.name + ": the length or rate of '" + part.sample + "' is not known";
            if (part.length < 0)
                length = knownLength;
            if (part.frequency < 0)
                frequency = knownFrequency;
        }
        // Built on its own and copied over the reserved bytes. The fields add up to 40; a change
        // here has to be matched in the reservation and in the copy's offset.
        BigEndianWriter record;
        record.u32(Crc(part.sample));
        uint32_t envelopes[3] = {};
        for (int e = 0; e < 3; e++)
            if (part.envelope[e].present) {
                envelopes[e] = out.position();
                WriteEnvelope(out, part.envelope[e]);
            }
        for (uint32_t e : envelopes)
            record.u32(e);
        record.u16(uint16_t(part.volume));
        record.u16(uint16_t(part.pitch));
        record.u16(uint16_t(part.pan));
        record.u16(part.flags);
        for (uint8_t v : part.vary)
            record.u8(v);
        for (uint8_t d : part.direction)
            record.u8(d);
        record.u16(uint16_t(part.range));
        record.f32(length);
        record.u32(frequency);
        // begin() is taken only now, after the envelopes have been appended, as growing the vector
        // can move its bytes.
        std::copy(record.bytes.begin(), record.bytes.end(), out.bytes.begin() + table + 40 * i);
    }
    return "";
}

// `earlier` holds the bank's patches before this one as true, those after as
// false: a choice of a later one would never be found. A name the bank does
// not hold may come from a bank loaded before.
std::string WriteTracks(BigEndianWriter& out, const Patch& patch, const std::map<std::string, bool>& earlier)
{
    // Three levels are laid out: 16-byte track records, then for each track its 20-byte step
    // records, then the events of those steps. Tables are reserved before what they point to is
    // appended.
    const uint32_t table = out.position();
    for (size_t i = 0; i < patch.tracks.size() * 16; i++)
        out.u8(0);
    for (size_t t = 0; t < patch.tracks.size(); t++) {
        const Track& track = patch.tracks[t];
        const uint32_t steps = out.position();
        for (size_t i = 0; i < track.steps.size() * 20; i++)
            out.u8(0);
        for (size_t s = 0; s < track.steps.size(); s++) {
            const Step& step = track.steps[s];
            const uint32_t events = out.position();
            // Events vary in size, 8 bytes and 4 more per choice, so one with two choices takes
            // 16. They follow each other without offsets, and a reader has to step over them by
            // the choice count.
            for (const Event& event : step.events) {
                out.f32(event.time);
                out.u16(uint16_t(event.silent));
                out.u16(uint16_t(event.choices.size()));
                for (const std::string& choice : event.choices) {
                    const auto known = earlier.find(choice);
                    // A patch is still marked false while its own tracks are written, so a
                    // sequence that names itself is refused as well. A name not in the map passes.
                    if (known != earlier.end() && !known->second)
                        return "patch " + patch.name + ": '" + choice + "' comes after it";
                    out.u32(Crc(choice));
                }
            }
            // In a step record the first word stays 0, the event count is at +4, the events'
            // offset at +8 and the two delays at +12 and +16.
            const uint32_t at = steps + 20 * uint32_t(s);
            out.patchU32(at + 4, uint32_t(step.events.size()));
            out.patchU32(at + 8, step.events.empty() ? 0 : events);
            BigEndianWriter delays;
            delays.f32(step.minDelay);
            delays.f32(step.maxDelay);
            std::copy(delays.bytes.begin(), delays.bytes.end(), out.bytes.begin() + at + 12);
        }
        BigEndianWriter record;
        record.u32(track.steps.empty() ? 0 : steps);
        record.u32(uint32_t(track.steps.size()));
        record.f32(track.start);
        record.u16(uint16_t(track.volume));
        record.u16(0);
        std::copy(record.bytes.begin(), record.bytes.end(), out.bytes.begin() + table + 16 * t);
    }
    return "";
}

}   // namespace

// On a problem the result is empty and *error says why; on success *error is empty. Offsets in the
// bank count from its first byte.
std::vector<uint8_t> bankBuild(const std::string& source, const BankSampleInfo& samples, std::string* error)
{
    // One group serves the whole bank: the last group statement wins wherever it stands, and
    // without one it is 0.
    uint16_t group = 0;
    std::vector<Patch> patches;
    *error = Parse(source, &group, &patches);
    if (!error->empty())
        return {};
    BigEndianWriter out;
    for (int i = 0; i < 0x40; i++)
        out.u8(0);
    out.bytes[4] = uint8_t(group >> 8);
    out.bytes[5] = uint8_t(group);
    out.patchU32(0x24, uint32_t(patches.size()));
    out.patchU32(0x30, 0x40);
    // The patch records follow the header directly, so the tables start at 0x40 + 52 * count: 0xDC
    // for three patches.
    for (size_t i = 0; i < patches.size() * 52; i++)
        out.u8(0);
    // All names go in before any patch is written; otherwise a later patch could not be told from
    // one the bank doesn't hold.
    std::map<std::string, bool> earlier;
    for (const Patch& patch : patches)
        earlier[patch.name] = false;
    for (size_t p = 0; p < patches.size(); p++) {
        const Patch& patch = patches[p];
        const uint32_t record = 0x40 + 52 * uint32_t(p);
        // Both writers begin by reserving their table at the current end, so this is where the
        // patch's table will be.
        const uint32_t table = out.position();
        *error = patch.sequence ? WriteTracks(out, patch, earlier) : WriteParts(out, patch, samples);
        if (!error->empty())
            return {};
        const size_t count = patch.sequence ? patch.tracks.size() : patch.parts.size();
        out.bytes[record + 4] = uint8_t(group >> 8);
        out.bytes[record + 5] = uint8_t(group);
        out.patchU32(record + 0x0C, Crc(patch.name));
        out.patchU32(record + 0x20, patch.sequence ? 1 : 0);
        out.patchU32(record + 0x24, count ? table : 0);
        out.patchU32(record + 0x28, uint32_t(count));
        out.patchU32(record + 0x2C, patch.flags);
        // Exclusivity takes the high half and priority the low: 2 and 5 give 0x00020005. This word
        // ends the 52-byte record.
        out.patchU32(record + 0x30, uint32_t(patch.exclusivity) << 16 | patch.priority);
        earlier[patch.name] = true;
    }
    // The total size is known only once everything has been appended.
    out.patchU32(0x20, out.position());
    return out.bytes;
}
