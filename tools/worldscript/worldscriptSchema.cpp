// Records of the schema's classes and identifiers from values by name.
#include "worldscript/worldscriptSchema.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace {

// Turns values given by field name into the tokens of a class, action or condition record, as a
// schema lays them out. wsClassRecord, wsActionRecord and wsConditionOperand find the schema
// entry, copy its signature and key or node class, and pass its field list to wsFieldTokens. That
// walks the fields in record order and writes the defaults or, through wsValueTokens, the value
// given. A failure returns false with the reason in *error; tokens pushed before it stay in the
// output, so the record is usable only after true.
uint32_t wsWord(double value) { return uint32_t(int64_t(std::llround(value))); }

// The way through int64_t and uint32_t lets a word with its top bit set wrap instead of falling
// outside int32_t: 4294967295 (0xFFFFFFFF) becomes -1.
int32_t wsInteger(double value) { return int32_t(uint32_t(int64_t(std::llround(value)))); }

// A name CRC from a text (its lower-case CRC) or a number (the CRC itself).
bool wsCrcOf(const WsValue& value, size_t index, uint32_t* crc)
{
    if (value.isText) {
        *crc = wsKey(value.text);
        return true;
    }
    // A text ignored the index; numbers are taken one for each element, so a missing one is an
    // error here rather than a read past the end.
    if (index >= value.numbers.size())
        return false;
    *crc = wsWord(value.numbers[index]);
    return true;
}

// An array of names (or numbers) separated by commas, one for each element:
// each name's CRC, an empty one 0.
bool wsNameListTokens(const WsFieldSchema& field, const std::string& text, WsTokens* out, std::string* error)
{
    // Starting with one empty name makes commas pure separators: "a,,b" gives three elements with
    // the middle one empty, and an empty text still gives one.
    std::vector<std::string> names(1);
    for (char c : text) {
        if (c == ',')
            names.emplace_back();
        else
            names.back().push_back(c);
    }
    if (names.size() != size_t(field.count)) {
        *error = field.name + ": takes a name or a number for each element";
        return false;
    }
    for (const std::string& name : names) {
        char* end = nullptr;
        const double number = std::strtod(name.c_str(), &end);
        // An element is a number only when strtod used it whole, so "12" is taken as the CRC 12
        // while "12ab" is hashed as a name.
        const bool isNumber = !name.empty() && end && !*end;
        out->push_back(wsHex(name.empty() ? 0u : isNumber ? wsWord(number) : wsKey(name)));
    }
    return true;
}

// The tokens of one field from its value.
bool wsValueTokens(const WsFieldSchema& field, const WsValue& value, WsTokens* out, std::string* error)
{
    auto wrong = [&](const char* form) {
        *error = field.name + ": " + form;
        return false;
    };
    const size_t count = size_t(field.count);
    // True for plain numbers of exactly the wanted count; a text or an action list never passes,
    // whatever its other members hold.
    auto numbers = [&](size_t wanted) { return !value.isText && !value.isList && value.numbers.size() == wanted; };
    switch (field.kind) {
    case WsFieldKind::Float:
    case WsFieldKind::Vector: {
        // A vector is three floats whatever the field's count says; only the plain float kind uses
        // the count.
        const size_t wanted = field.kind == WsFieldKind::Vector ? 3 : count;
        if (!numbers(wanted))
            return wrong(field.kind == WsFieldKind::Vector ? "takes three numbers" : "takes a number for each element");
        for (double number : value.numbers)
            out->push_back(wsFloat(float(number)));
        return true;
    }
    case WsFieldKind::Int:
    case WsFieldKind::Bool:
    case WsFieldKind::Colour: {
        const size_t wanted = field.kind == WsFieldKind::Colour ? 4 : count;
        if (!numbers(wanted))
            return wrong(field.kind == WsFieldKind::Colour ? "takes four numbers" : "takes a number for each element");
        for (double number : value.numbers)
            out->push_back(wsInt(wsInteger(number)));
        return true;
    }
    case WsFieldKind::Hex:
    case WsFieldKind::BitSet:
    case WsFieldKind::Node:
        // One text can name several elements, so it is split at its commas here. The check below
        // then has to allow a text for a single element only.
        if (value.isText && count > 1)
            return wsNameListTokens(field, value.text, out, error);
        if (value.isList || (!value.isText && value.numbers.size() != count) || (value.isText && count != 1))
            return wrong("takes a name or a number for each element");
        for (size_t i = 0; i < count; i++) {
            uint32_t crc = 0;
            wsCrcOf(value, i, &crc);
            out->push_back(wsHex(crc));
        }
        return true;
    case WsFieldKind::Resource:
    case WsFieldKind::ResourceName: {
        uint32_t crc = 0;
        // A text leaves the numbers empty, so it passes the limit of two; a value with no number
        // at all already failed in wsCrcOf.
        if (value.isList || !wsCrcOf(value, 0, &crc) || value.numbers.size() > 2)
            return wrong("takes a name, a CRC, or a CRC and a deploy location");
        out->push_back(wsHex(crc));
        // A ResourceName writes its CRC alone, since its deploy location is a separate, later
        // Deploy field.
        if (field.kind == WsFieldKind::Resource)
            out->push_back(value.numbers.size() == 2 ? wsInt(wsInteger(value.numbers[1])) : field.defaults.back());
        return true;
    }
    case WsFieldKind::Deploy:
        // A Deploy field has the name of its resource, so it receives the same value: of the pair
        // CRC and 1, ResourceName wrote the CRC and this writes the 1. Without a second number the
        // schema's default stands.
        out->push_back(value.numbers.size() == 2 ? wsInt(wsInteger(value.numbers[1])) : field.defaults.back());
        return true;
    case WsFieldKind::String:
        if (!value.isText)
            return wrong("takes a text");
        out->push_back(wsString(value.text));
        return true;
    case WsFieldKind::List:
        if (!value.isList)
            return wrong("takes action records");
        // The count goes ahead of the actions, so that a reader knows how many records follow.
        out->push_back(wsInt(int32_t(value.actions.size())));
        wsActionList(out, value.actions);
        return true;
    }
    return wrong("has no kind");
}

}   // namespace

const WsClassSchema* wsFindClass(const WsSchema& schema, const std::string& display)
{
    for (const WsClassSchema& c : schema.classes)
        if (c.display == display)
            return &c;
    return nullptr;
}

const WsIdentifierSchema* wsFindIdentifier(const WsSchema& schema, const std::string& name)
{
    const uint32_t key = wsKey(name);
    for (const WsIdentifierSchema& id : schema.identifiers)
        if (id.key == key)
            return &id;
    return nullptr;
}

bool wsFieldTokens(const std::vector<WsFieldSchema>& fields, const WsValues& values, WsTokens* tokens,
                   std::string* error)
{
    // Holds pointers into the caller's values, not copies. A name given twice keeps its last
    // value.
    std::map<std::string, const WsValue*> byName;
    for (const auto& [name, value] : values) {
        // Names are checked before the first token is written, so a misspelt field is reported and
        // not silently left at its default.
        bool known = false;
        for (const WsFieldSchema& field : fields)
            known |= field.name == name;
        if (!known) {
            *error = "no field " + name;
            return false;
        }
        byName[name] = &value;
    }
    // The schema's order decides the order of the tokens; the order in which the caller gave the
    // values has no effect.
    for (const WsFieldSchema& field : fields) {
        const auto given = byName.find(field.name);
        if (given == byName.end())
            tokens->insert(tokens->end(), field.defaults.begin(), field.defaults.end());
        else if (!wsValueTokens(field, *given->second, tokens, error))
            return false;
    }
    return true;
}

bool wsClassRecord(const WsSchema& schema, const std::string& display, int32_t kind, const WsValues& values,
                   WsEntityClass* record, std::string* error)
{
    const WsClassSchema* c = wsFindClass(schema, display);
    if (!c) {
        *error = "no class \"" + display + "\"";
        return false;
    }
    *record = {c->display, kind, c->nodeClassCrc, c->signature, {}};
    // Any other kind refers to the shared class as it is: the reader takes no
    // field from the record, so it must carry none (nor values to write).
    if (kind != 1 && kind != 2) {
        // Without values this succeeds and leaves the record's field list empty.
        if (!values.empty())
            *error = "the class \"" + display + "\" takes values only in a copy of its own";
        return values.empty();
    }
    return wsFieldTokens(c->fields, values, &record->fields, error);
}

bool wsActionRecord(const WsSchema& schema, const std::string& identifier, const WsValues& values, WsAction* action,
                    std::string* error)
{
    const WsIdentifierSchema* id = wsFindIdentifier(schema, identifier);
    // Actions and conditions share one identifier list, so a condition's name must be turned away
    // here; wsConditionOperand does the reverse.
    if (!id || id->condition) {
        *error = "no action " + identifier;
        return false;
    }
    *action = {};
    // The reset above leaves the timing at its defaults; a caller that wants a delay sets it after
    // this call.
    action->key = id->key;
    action->signature = id->signature;
    return wsFieldTokens(id->arguments, values, &action->parameters, error);
}

bool wsConditionOperand(const WsSchema& schema, const std::string& identifier, const WsValues& values,
                        WsOperand* operand, std::string* error)
{
    const WsIdentifierSchema* id = wsFindIdentifier(schema, identifier);
    if (!id || !id->condition) {
        *error = "no condition " + identifier;
        return false;
    }
    *operand = {};
    operand->key = id->key;
    operand->signature = id->signature;
    return wsFieldTokens(id->arguments, values, &operand->parameters, error);
}
