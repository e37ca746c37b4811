// Reads the simulation-data source text (simd.h).
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "bKernel/bString.h"
#include "simd/simd.h"

namespace {

// Parses the source text into a SimdFile, one record per line. simdParseSource splits a line into
// tokens, picks a reader by the keyword, and the reader pulls values through Line's cursor.
// Problems are not returned but left in Line::fault: the option loops stop on it, and
// simdParseSource checks it once after each line and turns it into the error message. Fields a
// line does not name keep the defaults of their struct.
struct Line {
    std::vector<std::string> tokens;
    size_t at = 1;   // the keyword is read
    std::string fault;

    bool more() const { return at < tokens.size(); }
    bool peek(const char* word) const { return more() && tokens[at] == word; }
    // Past the end it yields "0", which number() converts without complaint, so the message about
    // the missing value is still there when the line is checked.
    std::string next()
    {
        if (!more()) {
            fault = "a value is missing";
            return "0";
        }
        return tokens[at++];
    }
    // A token starting with "0x" is read as a whole hexadecimal number, others as decimal text
    // with an optional fraction. The conversion must use up the token: "12ab" is a fault.
    double number()
    {
        const std::string token = next();
        char* end = nullptr;
        const double value = token.rfind("0x", 0) == 0 ? double(std::strtoul(token.c_str(), &end, 16))
                                                      : std::strtod(token.c_str(), &end);
        if (!end || *end)
            fault = "'" + token + "' is no number";
        return value;
    }
    // Goes through int64_t so that 32-bit patterns survive: 0xFFFFFFFF becomes -1 here, and a
    // caller's uint32_t cast turns it back into 0xFFFFFFFF. A fraction is cut off, 2.7 giving 2.
    int32_t integer() { return int32_t(int64_t(number())); }
    float real() { return float(number()); }
    // Leaves the fourth component alone, which keeps the 1 it starts with.
    void xyz(std::array<float, 4>* v)
    {
        for (int i = 0; i < 3; ++i)
            (*v)[size_t(i)] = real();
    }
};

uint32_t floatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// "words" takes the following tokens up to 44, so other options have to stand before it: in "words
// 1 2 flags 3" the token "flags" is read as a number and faults. Words not given stay as they
// were.
void readShapeOptions(Line* line, SimdShape* shape)
{
    while (line->more() && line->fault.empty()) {
        const std::string key = line->next();
        if (key == "flags")
            shape->flags = uint32_t(line->integer());
        else if (key == "next")
            shape->next = line->integer();
        else if (key == "offset")
            line->xyz(&shape->offset);
        else if (key == "words")
            for (size_t i = 0; line->more() && i < shape->primitive.size(); ++i)
                shape->primitive[i] = floatBits(line->real());
        else
            line->fault = "unknown shape field '" + key + "'";
    }
}

// The mass, size words and centre of a named shape, before its options.
SimdShape readNamedShape(Line* line, const std::string& kind)
{
    float mass = 1.0f, radius = 0.0f, length = 0.0f;
    std::array<float, 4> half{}, centre{0.0f, 0.0f, 0.0f, 1.0f};
    // Stops in front of the first general option without consuming it, since readShapeOptions goes
    // on from the same position. Sizes must therefore come first: "sphere mass 1 flags 2 radius 3"
    // faults at "radius".
    while (line->more() && line->fault.empty() && !line->peek("flags") && !line->peek("offset") &&
           !line->peek("next")) {
        const std::string key = line->next();
        if (key == "mass")
            mass = line->real();
        else if (key == "radius")
            radius = line->real();
        else if (key == "length")
            length = line->real();
        else if (key == "half")
            line->xyz(&half);
        else if (key == "centre")
            line->xyz(&centre);
        else
            line->fault = "unknown shape field '" + key + "'";
    }
    if (kind == "sphere")
        return simdSphere(mass, radius, centre[0], centre[1], centre[2]);
    if (kind == "capsule")
        return simdCapsule(mass, radius, length, centre[0], centre[1], centre[2]);
    return simdBox(mass, half[0], half[1], half[2], centre[0], centre[1], centre[2]);
}

// Serves both "body" and "torso" lines. Fields may come in any order, and a repeated one
// overwrites the earlier value. Node names are kept only as their CRC.
void readBody(Line* line, SimdBody* body)
{
    while (line->more() && line->fault.empty()) {
        const std::string key = line->next();
        if (key == "shape")
            body->shape = line->integer();
        else if (key == "at")
            line->xyz(&body->position);
        else if (key == "turn")
            for (float& f : body->orientation)
                f = line->real();
        else if (key == "node")
            body->childCrc = bkStringCRC(line->next().c_str(), 0);
        else if (key == "hang")
            body->parentCrc = bkStringCRC(line->next().c_str(), 0);
        else if (key == "material")
            body->material = line->integer();
        else if (key == "id")
            body->id = uint32_t(line->integer());
        else if (key == "flags")
            body->flags = uint32_t(line->integer());
        else if (key == "parent")
            body->parent = line->integer();
        else if (key == "exclude") {
            const uint32_t bits = uint32_t(line->integer());
            // One byte per bit, lowest first: 5 sets exclude[0] and exclude[2] to 1 and the other
            // four to 0.
            for (int i = 0; i < 6; ++i)
                body->exclude[i] = uint8_t(bits >> i & 1);
        } else
            line->fault = "unknown body field '" + key + "'";
    }
}

// The kind and the two bodies are positional and must come before the named fields. "params" takes
// up to 20 of the tokens that follow it, so it belongs at the end of the line.
void readJoint(Line* line, SimdJoint* joint)
{
    joint->kind = line->integer();
    // Only the first body may be "world". The comma expression consumes the word and yields -1,
    // which the writer turns into record 0 and a flag.
    joint->body1 = line->peek("world") ? (line->next(), -1) : line->integer();
    joint->body2 = line->integer();
    while (line->more() && line->fault.empty()) {
        const std::string key = line->next();
        if (key == "at")
            line->xyz(&joint->anchor1);
        else if (key == "at2")
            line->xyz(&joint->anchor2);
        else if (key == "order")
            joint->order = line->integer();
        else if (key == "value")
            joint->value = uint32_t(line->integer());
        else if (key == "flags")
            joint->flags = uint32_t(line->integer());
        else if (key == "break")
            joint->breakForce = line->real();
        else if (key == "params")
            for (size_t i = 0; line->more() && i < joint->params.size(); ++i)
                joint->params[i] = line->real();
        else
            line->fault = "unknown joint field '" + key + "'";
    }
    // A second anchor still at its default takes the first one's point: "joint 0 0 1 at 1 2 3"
    // ends with both anchors at 1 2 3.
    if (!line->peek("at2") && joint->anchor2 == std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f})
        joint->anchor2 = joint->anchor1;
}

// The body is the record number in the file, not an index into the body list, and no later step
// shifts it.
void readController(Line* line, SimdController* controller)
{
    controller->kind = line->integer();
    controller->body = line->integer();
    while (line->more() && line->fault.empty()) {
        const std::string key = line->next();
        if (key == "id") {
            controller->id = uint32_t(line->integer());
        } else if (key == "words") {
            for (size_t i = 0; line->more() && i < controller->words.size(); ++i) {
                std::string token = line->tokens[line->at];
                if (token[0] == 'f') {
                    // The prefix is removed in the token list itself because real() reads from
                    // there. "f1.5" is stored as the bits 0x3FC00000, while "1" is stored as the
                    // integer 1.
                    line->tokens[line->at] = token.substr(1);
                    controller->words[i] = floatBits(line->real());
                } else {
                    controller->words[i] = uint32_t(line->integer());
                }
            }
        } else {
            line->fault = "unknown controller field '" + key + "'";
        }
    }
}

}   // namespace

// Adds to what the file already holds and does not clear it. After a false return the records read
// so far, including the faulty one where it was already added, are still in it.
bool simdParseSource(const std::string& text, SimdFile* file, std::string* error)
{
    std::istringstream lines(text);
    std::string raw;
    for (int number = 1; std::getline(lines, raw); ++number) {
        Line line;
        // Without a '#', find gives npos and substr keeps the whole line.
        std::istringstream words(raw.substr(0, raw.find('#')));
        for (std::string token; words >> token;)
            line.tokens.push_back(token);
        // Blank and comment lines are skipped but still counted, so error messages match the line
        // numbers of the source.
        if (line.tokens.empty())
            continue;
        const std::string& key = line.tokens[0];
        if (key == "kind") {
            file->kind = line.integer();
        } else if (key == "group") {
            file->group = uint16_t(line.integer());
        } else if (key == "shape") {
            SimdShape shape;
            shape.kind = line.integer();
            if (line.next() != "mass")
                line.fault = "a shape's mass is missing";
            shape.mass = line.real();
            readShapeOptions(&line, &shape);
            file->shapes.push_back(shape);
        } else if (key == "sphere" || key == "capsule" || key == "box") {
            SimdShape shape = readNamedShape(&line, key);
            readShapeOptions(&line, &shape);
            file->shapes.push_back(shape);
        } else if (key == "body") {
            file->bodies.emplace_back();
            readBody(&line, &file->bodies.back());
        } else if (key == "torso") {
            // There is one torso: a second "torso" line changes the fields it names and leaves the
            // others from the first.
            file->hasTorso = true;
            readBody(&line, &file->torso);
        } else if (key == "joint") {
            file->joints.emplace_back();
            readJoint(&line, &file->joints.back());
        } else if (key == "controller") {
            file->controllers.emplace_back();
            readController(&line, &file->controllers.back());
        } else {
            line.fault = "unknown record '" + key + "'";
        }
        if (!line.fault.empty()) {
            *error = "line " + std::to_string(number) + ": " + line.fault;
            return false;
        }
    }
    return true;
}
