// What generated code does with a field of each kind: its member, its
// reading, defaults, copy, blend, fix-up and registration, as lines of C++.
#include "schemagen/schemaFields.h"

#include <algorithm>

#include "schemagen/schemaText.h"

namespace {

// Gives the element type alone; the array extent is added by sgMemberDeclaration. Bool and Deploy
// have no case and fall through to the empty string, which is harmless only while callers ask
// sgHasMember first.
std::string baseType(SgKind kind)
{
    switch (kind) {
    case SgKind::Float:
        return "float";
    case SgKind::U8:
        return "uint8_t";
    case SgKind::S8:
        return "int8_t";
    case SgKind::U16:
        return "uint16_t";
    case SgKind::S16:
        return "int16_t";
    case SgKind::S32:
        return "int32_t";
    case SgKind::U32:
    case SgKind::Hex:
    case SgKind::BitSet:
    case SgKind::Bools:
    case SgKind::State:
        return "uint32_t";
    case SgKind::Colour:
        return "uint8_t";
    case SgKind::Vector:
    case SgKind::Point:
        return "TBVector";
    case SgKind::Node:
        return "TFNodeReference";
    case SgKind::Sector:
        return "TFSectorReference";
    case SgKind::Resource:
        return "TFResourceReference";
    case SgKind::String:
        return "char";
    case SgKind::List:
        return "CFActionListEntry*";
    default:
        return "";
    }
}

// The element count of a member that is an array in C++ (0 for none).
int arrayLength(const SgField& f)
{
    // A colour is stored as four uint8_t channels whatever f.count says, so this test has to come
    // before the general return.
    if (f.kind == SgKind::Colour)
        return 4;
    if (f.kind == SgKind::String)
        return f.capacity;
    return f.count;
}

// The reading of one element.
std::string parseOne(const SgField& f, const std::string& place)
{
    // The integer kinds share the default case. The place is either the member's own name or the
    // loop variable "element" that sgParseLines declares, so the generated call needs a
    // destination it can write to.
    switch (f.kind) {
    case SgKind::Float:
        return "fParseFloat(parser, " + place + ");";
    case SgKind::Hex:
        return "fParseHex(parser, " + place + ");";
    case SgKind::BitSet:
        return "fParseBitSet(parser, " + place + ");";
    case SgKind::Node:
        return "fParseNode(parser, " + place + ");";
    default:
        return "fParseInt(parser, " + place + ");";
    }
}

// The stored value of an integer default at the field's width.
std::string integerValue(SgKind kind, const std::string& word)
{
    // Parsed at 64 bits, then narrowed by the cast, so an out-of-range default wraps instead of
    // being refused: "300" for a U8 becomes 44, and "-1" for a U16 becomes 65535. std::to_string
    // promotes the 8-bit types to int, so they come out as digits and not as characters.
    int64_t value = 0;
    sgParseInteger(word, &value);
    switch (kind) {
    case SgKind::U8:
        return std::to_string(uint8_t(value));
    case SgKind::S8:
        return std::to_string(int8_t(value));
    case SgKind::U16:
        return std::to_string(uint16_t(value));
    case SgKind::S16:
        return std::to_string(int16_t(value));
    case SgKind::S32:
        return std::to_string(int32_t(value));
    default:
        // The suffix keeps large values unsigned in the generated code; "-1" becomes 4294967295u.
        return std::to_string(uint32_t(value)) + "u";
    }
}

// A word default (a number or a "name") as hex; 0 when none is given.
std::string crcValue(const std::string& word)
{
    uint32_t crc = 0;
    if (!word.empty())
        sgDefaultWord(word, &crc);
    return sgHex(crc);
}

// The code of one element's default value.
std::string defaultValue(const SgField& f, const std::string& word)
{
    switch (f.kind) {
    case SgKind::Float:
        return sgFloatLiteral(word.empty() ? "0" : word);
    case SgKind::Hex:
    case SgKind::Node:
    case SgKind::Bools:
        return crcValue(word);
    case SgKind::BitSet:
        // The swap is left as a call in the generated code; only the unswapped hex word is worked
        // out here.
        return "CFWorldFileParser::fBitSwap32(" + crcValue(word) + ")";
    default:
        return integerValue(f.kind, word.empty() ? "0" : word);
    }
}

// "  // the CRC of "name"" for a default given by name.
std::string nameNote(const std::vector<std::string>& defaults)
{
    // Only the first quoted word is noted, with its quotes kept. The note runs to the end of the
    // line, so callers must append it after the closing semicolon.
    for (const std::string& word : defaults)
        if (sgIsQuoted(word))
            return "   // " + word;
    return "";
}

// Matches the full class name exactly; any client not listed gets the plain maker.
const char* makerOf(const std::string& client)
{
    if (client == "CFStringTableResource")
        return "fMakeStringTableResource";
    if (client == "CFTextureResource")
        return "fMakeTextureResource";
    if (client == "CFDataResource")
        return "fMakeDataResource";
    if (client == "CFActorResource")
        return "fMakeActorResource";
    return "fMakePlainResource";
}

}   // namespace

std::string sgMemberType(const SgField& field) { return baseType(field.kind); }

// A Bool is one bit inside the word named by f.word. A Deploy field is parsed into its own name
// without declaring it, so that name must be declared by other means.
bool sgHasMember(const SgField& f) { return f.kind != SgKind::Bool && f.kind != SgKind::Deploy; }

// Builds the type, name, extent and initialiser in that order: a Float called "gain" with a count
// of 3 gives "float gain[3] = {};", and without a count "float gain = 0.0f;".
std::string sgMemberDeclaration(const SgField& f)
{
    const int length = arrayLength(f);
    std::string declaration = baseType(f.kind) + " " + f.name;
    if (length)
        declaration += "[" + std::to_string(length) + "]";
    // Zero, as a bare instance starts; a vector's w is 1.
    if (f.kind == SgKind::Vector || f.kind == SgKind::Point)
        declaration += " = {0.0f, 0.0f, 0.0f, 1.0f}";
    else if (f.kind == SgKind::State)
        declaration += " = " + std::to_string(f.constant) + "u";
    else if (f.kind == SgKind::List)
        declaration += " = nullptr";
    else if (length || f.kind == SgKind::Node || f.kind == SgKind::Sector || f.kind == SgKind::Resource)
        declaration += " = {}";
    else
        declaration += f.kind == SgKind::Float ? " = 0.0f" : " = 0";
    return declaration + ";";
}

// Must stay in step with sgParseLines: kinds that emit no parsing count 0, and a vector counts 3
// because w is not read. A resource takes 2, or 1 with deployLater, when only fParseResourceName
// is emitted; a Deploy field counts 1 by the default case.
int sgTokenCount(const SgField& f)
{
    const int elements = f.count ? f.count : 1;
    switch (f.kind) {
    case SgKind::Bools:
    case SgKind::State:
        return 0;
    case SgKind::Colour:
        return 4;
    case SgKind::Vector:
    case SgKind::Point:
        return 3;
    case SgKind::Resource:
        return f.deployLater ? 1 : 2;
    default:
        return elements;
    }
}

// Returns whole lines without outer indentation; a loop is two lines, the second indented by four
// spaces. The generated function must have "parser" in scope.
std::vector<std::string> sgParseLines(const SgField& f)
{
    const std::string& n = f.name;
    switch (f.kind) {
    case SgKind::Bools:
    case SgKind::State:
        return {};
    case SgKind::Bool:
        // With no member to name, the field's name survives only as a trailing note: word "flags",
        // bit 3 and name "visible" give "fParseBool(parser, flags, 3);   // visible".
        return {"fParseBool(parser, " + f.word + ", " + std::to_string(f.bit) + ");   // " + n};
    case SgKind::Colour:
        return {"for (uint8_t& channel : " + n + ")", "    fParseInt(parser, channel);"};
    case SgKind::Vector:
    case SgKind::Point:
        return {"fParseVector(parser, " + n + ");"};
    case SgKind::Sector:
        return {"fParseSector(parser, " + n + ");"};
    case SgKind::Resource:
        return {std::string(f.deployLater ? "fParseResourceName" : "fParseResource") + "(parser, " + n + ");"};
    case SgKind::Deploy:
        return {"fParseResourceDeploy(parser, " + n + ");"};
    case SgKind::String:
        return {"fParseString(parser, " + n + ");"};
    case SgKind::List:
        return {"fParseActionList(parser, " + n + ");"};
    default:
        if (f.count)
            return {"for (auto& element : " + n + ")", "    " + parseOne(f, "element")};
        return {parseOne(f, n)};
    }
}

// Empty defaults mean zero. Otherwise a Colour needs at least four words and a Vector three, as
// they are indexed without a check. An array takes either one word for all its elements or one
// word for each.
std::vector<std::string> sgInitLines(const SgField& f, const std::vector<std::string>& defaults)
{
    const std::string& n = f.name;
    const std::string first = defaults.empty() ? "" : defaults[0];
    switch (f.kind) {
    case SgKind::Bool:
    case SgKind::Deploy:
        return {};
    case SgKind::Colour: {
        std::vector<std::string> lines;
        for (size_t i = 0; i < 4; i++)
            lines.push_back(n + "[" + std::to_string(i) + "] = " +
                            integerValue(SgKind::U8, defaults.empty() ? "0" : defaults[i]) + ";");
        return lines;
    }
    case SgKind::Vector: {
        std::string call = "fSetVector(" + n;
        for (size_t i = 0; i < 3; i++)
            call += ", " + sgFloatLiteral(defaults.empty() ? "0" : defaults[i]);
        return {call + ");"};
    }
    case SgKind::Node:
        // An array of nodes leaves the switch for the shared array code below, which adds the same
        // braces around each value.
        if (!f.count)
            return {n + " = {" + defaultValue(f, first) + ", nullptr};" + nameNote(defaults)};
        break;
    case SgKind::Resource:
        // The third value comes from the field's own deploy setting, not from the defaults.
        return {n + " = {" + crcValue(first) + ", nullptr, " + std::to_string(f.deploy) + "};" + nameNote(defaults)};
    case SgKind::String:
        // The default's quotes are removed and the text is written again as a C++ literal.
        return {"fSetString(" + n + ", " + sgCString(sgUnquote(first)) + ");"};
    case SgKind::List:
        return {"fSetActionList(" + n + ", nullptr);"};
    default:
        break;
    }
    if (!f.count)
        return {n + " = " + defaultValue(f, first) + ";" + nameNote(defaults)};
    // One default, or none, fills the whole array through a loop, so {"5"} on a U8 array of 8
    // emits "element = 5;" once.
    if (defaults.size() <= 1) {
        const std::string value =
            f.kind == SgKind::Node ? "{" + defaultValue(f, first) + ", nullptr}" : defaultValue(f, first);
        return {"for (auto& element : " + n + ")", "    element = " + value + ";" + nameNote(defaults)};
    }
    std::vector<std::string> lines;
    for (int i = 0; i < f.count; i++) {
        // Needs at least f.count defaults, since each index is read unchecked; extra ones are
        // ignored.
        const std::string value = defaultValue(f, defaults[size_t(i)]);
        lines.push_back(n + "[" + std::to_string(i) + "] = " +
                        (f.kind == SgKind::Node ? "{" + value + ", nullptr}" : value) + ";");
    }
    return lines;
}

// Emits a copy from the same member of the instance that the text in "from" points to, as in
// "speed = from->speed;". A Bool has nothing of its own to copy, as it is a bit of another word.
std::vector<std::string> sgCopyLines(const SgField& f, const std::string& from)
{
    const std::string& n = f.name;
    const std::string source = from + "->" + n;
    switch (f.kind) {
    case SgKind::Bool:
    case SgKind::Deploy:
        return {};
    case SgKind::Vector:
    case SgKind::Point:
        return {"fCopyVector(" + n + ", " + source + ");"};
    case SgKind::String:
        return {"fCopyString(" + n + ", " + source + ");"};
    case SgKind::List:
        return {"fCopyActionList(" + n + ", " + source + ");"};
    case SgKind::Colour:
        return {"fCopyArray(" + n + ", " + source + ");"};
    default:
        // C++ arrays cannot be assigned, so a counted field goes through fCopyArray.
        return {f.count ? "fCopyArray(" + n + ", " + source + ");" : n + " = " + source + ";"};
    }
}

// Fields without lerp emit nothing. The generated code must have "from", "to", "s" and "t" in
// scope; "fused" only changes which helper is named, such as fBlendFused or fBlendPlain.
std::vector<std::string> sgBlendLines(const SgField& f, bool fused)
{
    if (!f.lerp)
        return {};
    const std::string& n = f.name;
    const std::string form = fused ? "Fused" : "Plain";
    // A vector is passed whole to its own helper, while other array members, a colour's four
    // channels among them, are blended by index in a loop.
    if (f.kind == SgKind::Vector)
        return {"fBlendVector" + form + "(" + n + ", from->" + n + ", to->" + n + ", s, t);"};
    const int length = arrayLength(f);
    if (length)
        return {"for (int i = 0; i < " + std::to_string(length) + "; i++)",
                "    fBlend" + form + "(" + n + "[i], from->" + n + "[i], to->" + n + "[i], s, t);"};
    return {"fBlend" + form + "(" + n + ", from->" + n + ", to->" + n + ", s, t);"};
}

// Only nodes, sectors and action lists emit a fix-up, and the generated function must have "world"
// in scope for it.
std::vector<std::string> sgFixupLines(const SgField& f)
{
    const std::string& n = f.name;
    switch (f.kind) {
    case SgKind::Node:
        if (f.count)
            return {"for (TFNodeReference& reference : " + n + ")", "    fFixupNode(reference, world);"};
        return {"fFixupNode(" + n + ", world);"};
    case SgKind::Sector:
        return {"fFixupSector(" + n + ", world);"};
    case SgKind::List:
        return {"fPostLoadFixupActionList(" + n + ", world);"};
    default:
        return {};
    }
}

std::vector<std::string> sgMemberLines(const std::vector<std::pair<std::string, std::string>>& members)
{
    // Only declarations with a note set the column, so a long one without a note does not push the
    // others out. It also keeps the subtraction below from going under zero. With "int a;" and
    // "float bc;" both noted, the width is 9 and they get 6 and 3 spaces.
    size_t width = 0;
    for (const auto& [declaration, note] : members)
        if (!note.empty())
            width = std::max(width, declaration.size());
    std::vector<std::string> lines;
    for (const auto& [declaration, note] : members)
        lines.push_back(note.empty() ? declaration
                                     : declaration + std::string(width - declaration.size() + 3, ' ') + "// " + note);
    return lines;
}

// Drops the client's first two characters, so a shorter name would throw. Client "CFDataResource",
// type 3, shared, variant 1 and arguments 4 and 8 give "fFormDataResourceType3Shared1Args4_8".
// Arguments become part of an identifier, so they may hold only letters, digits and underscores.
// Fields with equal settings get the same name, so one scope can hold their definition only once.
std::string sgResourceFormName(const SgField& f)
{
    std::string name = "fForm" + f.client.substr(2) + "Type" + std::to_string(f.type) +
                       (f.shared ? "Shared" : "Private") + std::to_string(f.variant);
    for (size_t i = 0; i < f.args.size(); i++)
        name += (i ? "_" : "Args") + f.args[i];
    return name;
}

std::string sgResourceFormDefinition(const SgField& f)
{
    std::string maker = makerOf(f.client);
    if (!f.args.empty()) {
        // A client made with fixed arguments of its own.
        std::string call = maker + "(crc";
        for (const std::string& arg : f.args)
            call += ", " + arg;
        // Wraps the maker so that it is still called with a crc and a type, the type being ignored
        // in favour of the fixed arguments: "fMakeDataResource(crc, 4, 8)". The lambda captures
        // nothing, which lets it convert to a plain function pointer.
        maker = "[](unsigned int crc, EFResourceClientType) { return " + call + "); }";
    }
    return "constexpr TFResourceForm " + sgResourceFormName(f) + " = {EFResourceClientType(" +
           std::to_string(f.type) + "), " + std::to_string(f.variant) + ", " + (f.shared ? "true" : "false") + ", " +
           maker + "};";
}
