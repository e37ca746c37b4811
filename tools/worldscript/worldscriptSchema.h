// Records of the schema's entity classes, actions and conditions written
// from values by name.
//
// The schema generator describes every class (by display name) and every
// identifier to the writer: the fields or arguments in record order, the
// tokens each takes and its default tokens, the layout signature and the
// key. A record is then written from the values a caller gives by field
// name; every other field takes its default (a class's default, zero for an
// argument). A hex field, a reference or a resource takes a name (its
// lower-case CRC) or a number (the CRC itself); a resource may also take
// two numbers, its CRC and its deploy location. The signature and the token
// count come from the schema.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "worldscript/worldscript.h"

// How a field's tokens are written.
enum class WsFieldKind {
    Float,
    Int,
    Hex,
    BitSet,         // a hex word in the editor's numbering
    Bool,
    Colour,         // four ints
    Vector,         // three floats
    Node,           // a name CRC
    Resource,       // a name CRC, then the deploy location
    ResourceName,   // a name CRC whose deploy location comes later
    Deploy,         // the deploy location of the resource of the same name
    String,
    List,           // a count, then that many action records
};

struct WsFieldSchema {
    std::string name;
    WsFieldKind kind = WsFieldKind::Int;
    int count = 1;      // the elements of an array
    int capacity = 0;   // of a string, its terminator included
    WsTokens defaults;
};

struct WsClassSchema {
    std::string display;
    uint32_t signature = 0;
    uint32_t nodeClassCrc = 0;
    std::vector<WsFieldSchema> fields;   // the whole chain, in record order
};

struct WsIdentifierSchema {
    std::string name;   // without blanks
    bool condition = false;
    uint32_t key = 0;
    uint32_t signature = 0;
    std::vector<WsFieldSchema> arguments;
};

struct WsSchema {
    std::vector<WsClassSchema> classes;
    std::vector<WsIdentifierSchema> identifiers;
};

// The game's schema; the tests' schemas come with their tests.
extern const WsSchema wsGameSchema;

// A value for a field: numbers (one, or several for an array, a vector, a
// colour, a point or a resource's CRC and deploy location), a text (a
// string, or a name whose CRC a hex field takes) or action records.
struct WsValue {
    WsValue(int value) : numbers{double(value)} {}
    WsValue(unsigned int value) : numbers{double(value)} {}
    WsValue(double value) : numbers{value} {}
    WsValue(const char* value) : text(value), isText(true) {}
    WsValue(const std::string& value) : text(value), isText(true) {}
    WsValue(std::initializer_list<double> values) : numbers(values) {}
    WsValue(std::vector<WsAction> value) : actions(std::move(value)), isList(true) {}

    std::vector<double> numbers;
    std::string text;
    bool isText = false;
    std::vector<WsAction> actions;
    bool isList = false;
};
using WsValues = std::vector<std::pair<std::string, WsValue>>;

const WsClassSchema* wsFindClass(const WsSchema& schema, const std::string& display);
// An identifier by name, blanks or none.
const WsIdentifierSchema* wsFindIdentifier(const WsSchema& schema, const std::string& name);

// The tokens of the fields from the values, defaults elsewhere; false, with
// the reason, for a value of a field the list has not, or of the wrong form.
bool wsFieldTokens(const std::vector<WsFieldSchema>& fields, const WsValues& values, WsTokens* tokens,
                   std::string* error);
// A class record of the kind (1 private, 2 shared) from the values; of any
// other kind (the shared class as it is) with no field tokens and no values.
bool wsClassRecord(const WsSchema& schema, const std::string& display, int32_t kind, const WsValues& values,
                   WsEntityClass* record, std::string* error);
// An action record (timing as WsAction's defaults) from the values.
bool wsActionRecord(const WsSchema& schema, const std::string& identifier, const WsValues& values, WsAction* action,
                    std::string* error);
// A condition operand from the values.
bool wsConditionOperand(const WsSchema& schema, const std::string& identifier, const WsValues& values,
                        WsOperand* operand, std::string* error);
