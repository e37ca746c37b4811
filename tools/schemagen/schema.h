// The schema generator: entity classes, parameter blocks, the class table
// and the script registries, written as C++ from one table that people read
// and review.
//
// The table is a set of text files ('#' outside quotes starts a comment). A
// statement starts at the beginning of a line; its detail lines are
// indented below it.
//
//   classes 366                       the size of the class tables
//   id 219 Camera                     a class id and its class name (one per id)
//   alias 107 BaseLightGroups key 0x2e7fee26
//                                     a second key whose factory is that class's
//
//   class Camera id 219 display "Camera" blend plain|fused [external]
//       base        Parent | -
//       signature   0xAF8D1A41 [as-given]  the layout signature records carry
//       nodeclass   CCamera | crc 0x60BEB1F0 | -
//       flags       0x40000000         constructor flags (default 0; bit 30: made
//                                      with the table, before the class pool)
//       ancestors   271 153 219 | -    ancestor ids, nearest first
//       repeats     BaseRenderStateBlock   a root class that holds that class's
//                                      fields and defaults (its bases' too) as
//                                      its own, ahead of its own, without
//                                      deriving from it
//       given key 0x89335b6e           listed values, compared with the computed
//       given nodecrc 0x7C4261BD       ones in the report
//       <field lines, in record order>
//       group       EnemyAttributes    among them: a group's fields, in place
//       default     fInherited 5       a changed default of an inherited field (a
//                                      class with fields of its own copies it again
//                                      after its base's copy)
//       static      KIND NAME DEFAULT  a class-wide member no record carries: a
//                                      number, set by every InitEntityClass and left
//                                      alone by Parse, copies and blends; or a
//                                      resource reference registered where the line
//                                      stands among the fields, each registered
//                                      instance holding a reference of its own
//
//   group EnemyAttributes              a run of fields that several classes
//       <field lines>                  insert with the same names and defaults
//
// Field lines: KIND[N] NAME [capacity] [default words...] [lerp] [options] [-- meaning]
//   float u8 s8 u16 s16 u32 s32     one number token, stored at that width
//   hex                              one hex word; default a number or "name" (its lower-case CRC)
//   bitset                           one hex word reversed bit for bit; default in the editor's numbering
//   bools                            the bools word (no token): where it stands, and its default
//   bool                             one int token, its bit 0 into the word (first bool bit 31)
//   colour                           four int tokens, red, green, blue, alpha, one byte each
//   vector                           three float tokens; w is 1
//   node                             a node reference: one hex word (default a number or "name")
//   resource                         a resource reference: a hex word, then the deploy location
//                                    options: client CFResource|CFStringTableResource|
//                                    CFTextureResource|CFDataResource  type N  shared|private
//                                    variant 0|1  deploy N (its default, 4 unless given)
//                                    args N... (a CFActorResource's queue length and flags)
//                                    unregistered (a class's reference that its node
//                                    uses by name: read, defaulted and copied only)
//   string NAME CAPACITY             one token into a buffer of that many bytes
//   list                             an owned action list: a count and that many records
//   KIND[N]                          N elements of a simple kind in a row
// "lerp" marks a field that BlendValues blends (floats, integers, hex, colour, vector).
//
//   condition IsNodeCollected signature 0x59724EB8 listed 51 home game [built]
//   action UnlockLevel display "Unlock Level" signature 0 listed 28 home game [given key 0x256F6826]
//       [code] KIND[N] NAME [capacity|constant] [options] [-- meaning]
// An identifier's row lists its arguments in world-file order. Conditions
// give each argument its layout type code (a following '+' is a second token
// under the same code); actions give none. Kinds: node, sector, hex, u8, s8,
// u16, s16, u32, s32, float, point (three floats and a fourth 1.0), token NAME
// CAPACITY, resource (client, type and variant as for classes; always
// searched shareable), deploy NAME (where an earlier resource's deploy
// location is read, when not right after its name), state NAME CONSTANT (no
// token: a word Parse sets), list. "signature ... as-given" keeps a signature
// that rows of another layout share.
//
// The checks refuse a table that does not hold together, naming the row:
// unique ids, names and keys, keys that fit the class table without reaching
// its last slot, ancestors equal to the chain of bases, condition signatures
// equal to the CRC of their codes, registries of unique keys within their
// 511 rows, bools words whose defaults are their bools' bits, and one
// argument layout per shared signature (leading fields of code 0 aside).
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

enum class SgKind {
    Float,
    U8,
    S8,
    U16,
    S16,
    U32,
    S32,
    Hex,
    BitSet,
    Bools,
    Bool,
    Colour,
    Vector,
    Point,
    Node,
    Sector,
    Resource,
    Deploy,
    String,
    List,
    State,
};

struct SgPlace {
    std::string file;
    int line = 0;
};

// A field of a class or an argument of an identifier.
struct SgField {
    SgPlace place;
    SgKind kind = SgKind::Float;
    std::string name;
    int count = 0;      // array elements; 0: a single value
    int capacity = 0;   // strings and tokens
    std::vector<std::string> defaults;
    bool lerp = false;
    int code = -1;      // a condition's type code; -2 for a token under the previous code
    std::string meaning;
    // Resource references.
    std::string client = "CFResource";
    int type = 0;
    bool shared = false;
    int variant = 1;
    int deploy = 4;
    bool deployLater = false;   // read where a deploy line says
    bool registered = true;     // a class's reference that gets a client
    std::vector<std::string> args;   // the client's constructor arguments after the package and the name
    // Bools: the word and the bit.
    std::string word;
    int bit = 0;
    uint32_t constant = 0;   // state
    // A class's line inserting a group's fields here (a group line, no field).
    std::string group;
    // A class-wide member: the field it is registered after (empty: before the first).
    std::string after;
};

struct SgClass {
    SgPlace place;
    std::string name;
    int id = -1;
    std::string display;
    bool fused = false;
    bool external = false;   // made by the engine, not generated
    std::string base;        // empty: a root class
    std::string repeats;     // the class whose fields this root class holds as its own
    uint32_t signature = 0;
    bool asGiven = false;    // its signature is shared by classes of another layout
    std::string nodeClass;   // empty: none, or the raw CRC below
    std::optional<uint32_t> nodeCrc;
    uint32_t flags = 0;
    std::vector<int> ancestors;
    std::optional<uint32_t> givenKey, givenNodeCrc;
    std::vector<SgField> fields;
    std::vector<SgField> changedDefaults;   // name and defaults only
    std::vector<SgField> statics;           // class-wide members, in table order
    // Filled by the checks.
    uint32_t key = 0;
    uint32_t nodeClassCrc = 0;
    const SgClass* parent = nullptr;
};

struct SgIdentifier {
    SgPlace place;
    bool condition = false;
    std::string name;      // the identifier, without blanks
    std::string display;   // as shown; the identifier when not given
    uint32_t signature = 0;
    bool asGiven = false;
    int listed = 0;        // the row the identifier was listed at
    std::string home;      // where its handler lives
    bool built = false;    // the handler is written
    std::optional<uint32_t> givenKey;
    std::vector<SgField> args;
    uint32_t key = 0;      // filled by the checks
};

struct SgAlias {
    SgPlace place;
    int id = 0;
    std::string className;
    uint32_t key = 0;
};

struct SgGroup {
    SgPlace place;
    std::vector<SgField> fields;
};

struct SgSchema {
    int classCount = 0;
    std::map<std::string, SgGroup> groups;
    std::map<int, std::pair<std::string, SgPlace>> ids;
    std::vector<SgAlias> aliases;
    std::vector<SgClass> classes;
    std::vector<SgIdentifier> identifiers;
};

// Reads a table file into the schema; false with the errors (file:line: text) appended.
bool sgReadFile(const std::string& path, SgSchema* schema, std::vector<std::string>* errors);
// Reads table text (the file name for messages).
bool sgReadText(const std::string& text, const std::string& file, SgSchema* schema, std::vector<std::string>* errors);
// Checks the schema and fills what is computed from it (keys, parents, bits);
// false with the errors, each naming its row.
bool sgCheck(SgSchema* schema, std::vector<std::string>* errors);

// The slots of the class table's keys: {key, id} by slot, key 0 free. Keys
// go in id order, each at key mod slots or the first free slot after it.
std::vector<std::pair<uint32_t, int>> sgKeySlots(const SgSchema& schema);
// The classes in an order in which every base comes before its derived classes.
std::vector<const SgClass*> sgClassesInOrder(const SgSchema& schema);
// Conditions or actions by key, ascending.
std::vector<const SgIdentifier*> sgRegistryRows(const SgSchema& schema, bool conditions);

// The C++ member type of a field ("float", "TFNodeReference", ...).
std::string sgMemberType(const SgField& field);
// The number of tokens a field or argument takes (an action list counts its count only).
int sgTokenCount(const SgField& field);

struct SgOutput {
    std::string name;   // the file name
    std::string text;
};
struct SgOptions {
    std::string include;       // the folder the generated headers are included by ("GameSchema")
    std::string writerName;    // the world-script writer's schema variable ("wsGameSchema")
    int blockShards = 4;       // parameter-block sources
    int classShards = 6;       // entity-class sources
};
// Every generated file of the schema.
std::vector<SgOutput> sgEmit(const SgSchema& schema, const SgOptions& options);
std::vector<SgOutput> sgEmitClasses(const SgSchema& schema, const SgOptions& options);
std::vector<SgOutput> sgEmitScripts(const SgSchema& schema, const SgOptions& options);
SgOutput sgEmitClassTable(const SgSchema& schema, const SgOptions& options);
// The header declaring the class table's fClearFirstSettingBelow.
SgOutput sgEmitFirstSettingsHeader();
SgOutput sgEmitWriterSchema(const SgSchema& schema, const SgOptions& options);
// The listed values that differ from the ones computed from the written names:
// keys, node-class CRCs, and identifiers listed out of key order.
std::string sgReport(const SgSchema& schema);
