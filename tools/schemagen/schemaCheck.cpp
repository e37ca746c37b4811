// The schema's self-checks, and what is computed from a table that passes them.
#include <algorithm>
#include <functional>
#include <set>

#include "schemagen/schema.h"
#include "schemagen/schemaText.h"

namespace {

// Validates a parsed schema and fills in what is derived from it: keys, node-class CRCs, parent
// links, bool bits and copied-in fields. sgCheck runs a Checker, whose passes share lookups of the
// class rows and append to one error list, so a single run can report many problems; only an
// unusable chain of bases ends it early. sgKeySlots, sgClassesInOrder and sgRegistryRows read the
// keys and parent links set here, so they need a schema that has passed sgCheck.
constexpr int SG_REGISTRY_ROWS = 511;
// Bools are numbered from bit 31 down, so the 32nd takes bit 0 and a 33rd is refused.
constexpr int SG_BOOLS_PER_WORD = 32;

// Members of the bases that a field may not hide.
const std::set<std::string> sgClassBaseMembers = {"fName", "fKey", "fFlags", "fId", "fLayoutSignature",
                                                  "fNodeClassCRC", "fRefCount"};
// These are held against identifier arguments, the set above against class fields.
const std::set<std::string> sgBlockBaseMembers = {"fWorld",    "fLayoutSignature", "fFlags",         "fDelay",
                                                  "fInterval", "fCountdown",       "fRunCount",      "fRunsLeft",
                                                  "fRegistryEntry", "fPrev",       "fNext",          "DISPLAY_NAME"};

// The client names a resource may give, for class fields and identifier arguments alike.
const std::set<std::string> sgClients = {"CFResource", "CFStringTableResource", "CFTextureResource",
                                         "CFDataResource", "CFActorResource"};

// Holds the schema by reference and changes it while checking. byName and the parent links point
// into schema.classes, so no pass may add, remove or reorder classes.
class Checker {
public:
    Checker(SgSchema* schema, std::vector<std::string>* errors) : schema(*schema), errors(*errors) {}

    // The order of the passes matters. The header pass fills byName for linkBases and the class
    // keys for checkKeySlots, and groups must be expanded before fields are copied or checked.
    // Fields taken over by repeatFields have to be in place before checkClassFields gives out bool
    // bits. checkIdentifier computes the keys that checkRegistries compares.
    void run()
    {
        checkIds();
        for (SgClass& c : schema.classes) {
            checkClassHeader(c);
            insertGroups(c);
        }
        // Later passes follow parent links to their end, and a circle of bases would keep them
        // running forever.
        if (!linkBases())
            return;
        for (SgClass& c : schema.classes)
            repeatFields(c);
        for (SgClass& c : schema.classes)
            checkClassFields(c);
        checkAliases();
        checkKeySlots();
        for (SgIdentifier& id : schema.identifiers)
            checkIdentifier(id);
        checkRegistries();
        checkSharedSignatures();
    }

private:
    // Each message starts with the file and line of the place given, then names the row.
    void fail(const SgPlace& place, const std::string& row, const std::string& text)
    {
        errors.push_back(sgWhere(place) + row + ": " + text);
    }

    static std::string rowOf(const SgClass& c) { return "class " + c.name; }
    static std::string rowOf(const SgIdentifier& id) { return (id.condition ? "condition " : "action ") + id.name; }

    void checkIds()
    {
        // Without this, a missing "classes" statement would show up only as ids beyond a count of
        // 0.
        if (schema.classCount == 0 && (!schema.ids.empty() || !schema.classes.empty()))
            errors.push_back("the table gives no class count (classes N)");
        // The ids are the keys of a map and so already unique; the names need a set of their own.
        std::set<std::string> names;
        for (const auto& [id, entry] : schema.ids) {
            if (id >= schema.classCount)
                fail(entry.second, "id " + std::to_string(id), "beyond the class count");
            if (!names.insert(entry.first).second)
                fail(entry.second, "id " + std::to_string(id), "the class name " + entry.first + " is listed twice");
        }
    }

    // Checks one class row against the id list and the rows before it, and registers it in
    // classIds and byName. It also computes the key and the node-class CRC, which need nothing
    // from other rows.
    void checkClassHeader(SgClass& c)
    {
        const auto listed = schema.ids.find(c.id);
        if (listed == schema.ids.end())
            fail(c.place, rowOf(c), "id " + std::to_string(c.id) + " is not listed");
        else if (listed->second.first != c.name)
            fail(c.place, rowOf(c), "id " + std::to_string(c.id) + " is listed as " + listed->second.first);
        if (!classIds.insert(c.id).second)
            fail(c.place, rowOf(c), "a second class row for id " + std::to_string(c.id));
        if (byName.count(c.name))
            fail(c.place, rowOf(c), "a second class row of that name");
        // With two rows of one name the later one takes the entry; the failure is already recorded
        // by then.
        byName[c.name] = &c;
        // A class's key comes from its display name, while an identifier's comes from its name
        // without blanks.
        c.key = sgLowerCrc(c.display);
        // A CRC given in the table wins over a node class name; with neither the value is 0.
        c.nodeClassCrc = c.nodeCrc ? *c.nodeCrc : c.nodeClass.empty() ? 0 : sgCrc(c.nodeClass);
        if (c.external && (!c.fields.empty() || !c.base.empty()))
            fail(c.place, rowOf(c), "a class the engine makes has no fields and no base here");
    }

    // Each group line of the class becomes the group's fields.
    void insertGroups(SgClass& c)
    {
        // Builds a new list so that a group's fields land exactly where the group line stood,
        // since field order is record order. The copies keep the group's place, so an error in one
        // shows the line in the group but the row of the class. A line with an unknown group is
        // reported and dropped.
        std::vector<SgField> fields;
        for (const SgField& f : c.fields) {
            if (f.group.empty()) {
                fields.push_back(f);
                continue;
            }
            const auto group = schema.groups.find(f.group);
            if (group == schema.groups.end())
                fail(f.place, rowOf(c), "no group " + f.group);
            else
                fields.insert(fields.end(), group->second.fields.begin(), group->second.fields.end());
        }
        c.fields = fields;
    }

    // Parents, refusing unknown bases and cycles; the ancestors must be the chain of bases.
    bool linkBases()
    {
        // Parents are all linked before any chain is walked, so a base may stand below its derived
        // class in the table. Unknown bases are collected over the whole table before giving up.
        bool linked = true;
        for (SgClass& c : schema.classes) {
            if (c.base.empty())
                continue;
            const auto base = byName.find(c.base);
            // A class naming itself as base is treated like one naming an unknown base.
            if (base == byName.end() || base->second == &c) {
                fail(c.place, rowOf(c), "base " + c.base + " has no class row");
                linked = false;
            } else {
                c.parent = base->second;
            }
        }
        if (!linked)
            return false;
        for (SgClass& c : schema.classes) {
            std::vector<int> chain;
            for (const SgClass* p = c.parent; p; p = p->parent) {
                // The first test finds a circle that c is part of. The second finds one that c
                // only leads into: with A on B, B on C and C on B, a walk from A never meets A
                // again, but its chain outgrows the number of classes.
                if (p == &c || chain.size() > schema.classes.size()) {
                    fail(c.place, rowOf(c), "its bases run in a circle");
                    return false;
                }
                chain.push_back(p->id);
            }
            // The comparison includes the order, nearest base first. A mismatch is reported
            // without returning false, because the parent links are sound and the later passes can
            // still use them.
            if (chain != c.ancestors) {
                std::string given, wanted;
                for (int id : c.ancestors)
                    given += " " + std::to_string(id);
                for (int id : chain)
                    wanted += " " + std::to_string(id);
                fail(c.place, rowOf(c), "ancestors" + (given.empty() ? std::string(" -") : given) +
                                            " are not the chain of bases" + (wanted.empty() ? " -" : wanted));
            }
        }
        return true;
    }

    // A class that repeats another's fields takes them, with the defaults the
    // other class gives them, ahead of its own.
    void repeatFields(SgClass& c)
    {
        // The recursion below may have handled this class already; taking the fields a second time
        // would declare each of them twice.
        if (c.repeats.empty() || repeated.count(&c))
            return;
        // Marked before the recursion, so that it cannot enter the same class again.
        repeated.insert(&c);
        const auto source = byName.find(c.repeats);
        if (!c.base.empty())
            return fail(c.place, rowOf(c), "a class that repeats another's fields has no base");
        if (source == byName.end() || source->second == &c)
            return fail(c.place, rowOf(c), "repeats " + c.repeats + ", which has no class row");
        // The source may itself repeat a class. Handling it first puts those fields into its own
        // list before that list is copied.
        repeatFields(*source->second);
        // Root first, so the copied fields follow record order: a base's fields stand before those
        // of the classes derived from it.
        std::vector<const SgClass*> chain;
        for (const SgClass* p = source->second; p; p = p->parent)
            chain.insert(chain.begin(), p);
        std::vector<SgField> fields;
        for (const SgClass* p : chain) {
            // The words of this one class, needed to settle its bools that name no word. Once
            // several classes are merged there may be more than one word, and checkBools could no
            // longer tell which was meant.
            std::vector<std::string> words;
            for (const SgField& f : p->fields)
                if (f.kind == SgKind::Bools)
                    words.push_back(f.name);
            for (const SgField& f : p->fields) {
                fields.push_back(f);
                // Looked up from the source class, not from the class p that declares the field,
                // so defaults changed anywhere between the two are taken along.
                fields.back().defaults = nearestDefaults(*source->second, f);
                if (f.kind == SgKind::Bool && f.word.empty() && words.size() == 1)
                    fields.back().word = words[0];
            }
        }
        // A bools word's default is its bools' bits, some of which the source may have changed.
        std::map<std::string, uint32_t> bits;
        // Counts the bools met so far in each word, set or not. Bools with defaults 1, 0, 1 take
        // bits 31, 30 and 29, which gives the word 0xA0000000.
        std::map<std::string, int> used;
        for (const SgField& f : fields)
            if (f.kind == SgKind::Bool && !f.defaults.empty() && f.defaults[0] == "1")
                bits[f.word] |= 1u << (SG_BOOLS_PER_WORD - 1 - used[f.word]++);
            else if (f.kind == SgKind::Bool)
                used[f.word]++;
        // The word's written default is replaced, as it may predate a changed bool; checkBools
        // later compares the two. A word without set bools gets 0.
        for (SgField& f : fields)
            if (f.kind == SgKind::Bools)
                f.defaults = {sgHex(bits[f.name])};
        c.fields.insert(c.fields.begin(), fields.begin(), fields.end());
    }

    // The defaults of an inherited or own field as the class gives them: the nearest change wins.
    static std::vector<std::string> nearestDefaults(const SgClass& c, const SgField& field)
    {
        // Walks from the class toward its root and looks at changed defaults before declared
        // fields at each step. The declaring class ends the search. It is recognised by the
        // field's address, so the caller must pass a reference into the schema rather than a copy.
        for (const SgClass* q = &c; q; q = q->parent) {
            for (const SgField& changed : q->changedDefaults)
                if (changed.name == field.name)
                    return changed.defaults;
            for (const SgField& f : q->fields)
                if (&f == &field)
                    return f.defaults;
        }
        return field.defaults;
    }

    // Checks the fields, the class-wide members and the changed defaults of one class. It relies
    // on the bases' field lists being complete, since names are compared along the whole chain.
    void checkClassFields(SgClass& c)
    {
        std::set<std::string> inherited;
        for (const SgClass* p = c.parent; p; p = p->parent)
            for (const SgField& f : p->fields)
                inherited.insert(f.name);
        std::set<std::string> own;
        for (SgField& f : c.fields) {
            if (inherited.count(f.name) || !own.insert(f.name).second)
                fail(f.place, rowOf(c), "field " + f.name + " is declared twice");
            if (sgClassBaseMembers.count(f.name))
                fail(f.place, rowOf(c), "field " + f.name + " would hide a member of CFEntityClass");
            checkFieldKind(f, rowOf(c));
            checkDefaults(f, rowOf(c));
        }
        // Class-wide members share the name sets with ordinary fields, so neither may reuse a name
        // of the other or of a base.
        for (SgField& f : c.statics) {
            if (inherited.count(f.name) || !own.insert(f.name).second)
                fail(f.place, rowOf(c), "field " + f.name + " is declared twice");
            // An array, a blended member or an unregistered resource is refused here, even where
            // an ordinary field could be one.
            const bool number = f.kind == SgKind::Float || sgIsInteger(f.kind);
            if ((!number && f.kind != SgKind::Resource) || f.count || f.lerp || !f.registered)
                fail(f.place, rowOf(c), f.name + ": a class-wide member is a number or a registered resource");
            checkFieldKind(f, rowOf(c));
            checkDefaults(f, rowOf(c));
        }
        checkBools(c);
        for (SgField& changed : c.changedDefaults) {
            const SgField* field = inheritedField(c, changed.name);
            if (!field) {
                fail(changed.place, rowOf(c), "default of " + changed.name + ", which no base has");
                continue;
            }
            // The changed default is tried on a copy of the inherited field, so that field's kind,
            // element count and capacity apply. The copy takes the place of the default line,
            // which is then the line an error shows.
            SgField probe = *field;
            probe.defaults = changed.defaults;
            probe.place = changed.place;
            checkDefaults(probe, rowOf(c));
        }
    }

    // The search starts at the parent: a class states the defaults of its own fields on their
    // lines, not by a default line. The nearest base is searched first.
    static const SgField* inheritedField(const SgClass& c, const std::string& name)
    {
        for (const SgClass* p = c.parent; p; p = p->parent)
            for (const SgField& f : p->fields)
                if (f.name == name)
                    return &f;
        return nullptr;
    }

    // Checks what a field's kind allows: arrays, blending, capacity, registration and client
    // arguments. It serves fields and class-wide members; identifier arguments have narrower rules
    // in checkIdentifier.
    void checkFieldKind(SgField& f, const std::string& row)
    {
        // Not the same set as the blendable kinds below: node and bitset may form arrays but do
        // not blend, while colour and vector blend but form no arrays.
        const bool simple = f.kind == SgKind::Float || sgIsInteger(f.kind) || f.kind == SgKind::Hex ||
                            f.kind == SgKind::Node || f.kind == SgKind::BitSet;
        if (f.count && !simple)
            fail(f.place, row, f.name + ": no arrays of " + sgKindName(f.kind));
        const bool blendable = f.kind == SgKind::Float || sgIsInteger(f.kind) || f.kind == SgKind::Hex ||
                               f.kind == SgKind::Colour || f.kind == SgKind::Vector;
        if (f.lerp && !blendable)
            fail(f.place, row, f.name + ": a " + std::string(sgKindName(f.kind)) + " does not blend");
        if (f.kind == SgKind::String && (f.capacity < 2 || f.capacity > 4096))
            fail(f.place, row, f.name + ": a capacity from 2 to 4096");
        if (!f.registered && f.kind != SgKind::Resource)
            fail(f.place, row, f.name + ": only a resource is unregistered");
        if (f.kind == SgKind::Resource) {
            if (!sgClients.count(f.client))
                fail(f.place, row, f.name + ": no client class " + f.client);
            if (f.type < 0 || f.type > 255 || (f.variant != 0 && f.variant != 1))
                fail(f.place, row, f.name + ": a type from 0 to 255 and a variant 0 or 1");
            // An actor client is made with its queue length and flags, and only privately.
            const bool actor = f.client == "CFActorResource";
            // Only the success of the parse matters; the value is thrown away. An empty list
            // passes all_of, so the count of two is tested separately below.
            int64_t value;
            const bool numbers = std::all_of(f.args.begin(), f.args.end(),
                                             [&](const std::string& a) { return sgParseInteger(a, &value); });
            // For an actor client the condition asks for exactly two integers and no sharing; for
            // the other clients any argument at all is an error.
            if (actor ? f.args.size() != 2 || !numbers || f.shared : !f.args.empty())
                fail(f.place, row, f.name + ": args are a private CFActorResource's queue length and flags");
        } else if (!f.args.empty()) {
            fail(f.place, row, f.name + ": only a resource has args");
        }
    }

    // Checks the number and form of a field's default words by its kind. Having no default is
    // accepted for every kind, and all() is true for an empty list, so the size tests alone decide
    // that case.
    void checkDefaults(const SgField& f, const std::string& row)
    {
        const std::vector<std::string>& d = f.defaults;
        auto bad = [&](const std::string& what) { fail(f.place, row, f.name + ": its default " + what); };
        // An array takes one default for all its elements or one for each: float[3] may have 0, 1
        // or 3 numbers, but not 2.
        const size_t elements = f.count ? size_t(f.count) : 1;
        auto all = [&](const std::function<bool(const std::string&)>& ok) {
            return std::all_of(d.begin(), d.end(), ok);
        };
        auto integer = [](const std::string& w) { int64_t v; return sgParseInteger(w, &v); };
        auto word = [](const std::string& w) { uint32_t v; return sgDefaultWord(w, &v); };
        auto real = [](const std::string& w) { float v; return sgParseFloat(w, &v); };
        switch (f.kind) {
        case SgKind::Float:
            if (!(d.empty() || d.size() == 1 || d.size() == elements) || !all(real))
                bad("is 1 or " + std::to_string(elements) + " numbers");
            break;
        case SgKind::Hex:
        case SgKind::Node:
        case SgKind::BitSet:
        case SgKind::Resource:
            if (!(d.empty() || d.size() == 1 || d.size() == elements) || !all(word))
                bad("is a number or a \"name\"");
            break;
        case SgKind::Bool:
            if (d.size() > 1 || !(d.empty() || d[0] == "0" || d[0] == "1"))
                bad("is 0 or 1");
            break;
        case SgKind::Bools:
            if (d.size() > 1 || !all(word))
                bad("is one word");
            break;
        case SgKind::Colour:
            if (!(d.empty() || d.size() == 4) || !all(integer))
                bad("is four numbers");
            break;
        case SgKind::Vector:
            if (!(d.empty() || d.size() == 3) || !all(real))
                bad("is three numbers");
            break;
        case SgKind::String:
            // The text without its quotes must be shorter than the buffer, which leaves a byte for
            // the terminator: a capacity of 16 allows 15 characters.
            if (d.size() > 1 || (d.size() == 1 && (!sgIsQuoted(d[0]) || int(sgUnquote(d[0]).size()) >= f.capacity)))
                bad("is a quoted text shorter than its capacity");
            break;
        case SgKind::List:
            if (!d.empty())
                bad("is always none");
            break;
        // The integer kinds end up here, with the same counts as floats.
        default:
            if (!(d.empty() || d.size() == 1 || d.size() == elements) || !all(integer))
                bad("is 1 or " + std::to_string(elements) + " numbers");
            break;
        }
    }

    // Each bool takes the next bit of its word, from bit 31 down; a word's
    // default is its bools' bits.
    void checkBools(SgClass& c)
    {
        // Only words declared or copied into this class count; a bool cannot stand in a word of
        // its base.
        std::vector<SgField*> words;
        for (SgField& f : c.fields)
            if (f.kind == SgKind::Bools)
                words.push_back(&f);
        std::map<std::string, int> used;
        std::map<std::string, uint32_t> bits;
        for (SgField& f : c.fields) {
            if (f.kind != SgKind::Bool)
                continue;
            // A bool that names no word belongs to the class's only one. The name is stored in the
            // field, so the lookups below and later readers find it there.
            if (f.word.empty() && words.size() == 1)
                f.word = words[0]->name;
            const bool known = std::any_of(words.begin(), words.end(), [&](SgField* w) { return w->name == f.word; });
            if (!known) {
                fail(f.place, rowOf(c), f.name + ": no bools word of the class to stand in");
                continue;
            }
            // Counts bools whether or not their default is 1, because an unset bool takes up its
            // bit too.
            const int index = used[f.word]++;
            if (index >= SG_BOOLS_PER_WORD) {
                fail(f.place, rowOf(c), f.name + ": more than 32 bools in " + f.word);
                continue;
            }
            // The first bool of a word has index 0 and gets bit 31; the third has index 2 and gets
            // bit 29.
            f.bit = SG_BOOLS_PER_WORD - 1 - index;
            if (!f.defaults.empty() && f.defaults[0] == "1")
                bits[f.word] |= 1u << f.bit;
        }
        // A word without a written default counts as 0. Bools with defaults 0, 1, 1, 0 require
        // 0x60000000, from bits 30 and 29.
        for (SgField* w : words) {
            uint32_t given = 0;
            if (!w->defaults.empty())
                sgDefaultWord(w->defaults[0], &given);
            if (given != bits[w->name])
                fail(w->place, rowOf(c), w->name + ": default " + sgHex(given) + " is not its bools' bits " +
                                             sgHex(bits[w->name]));
        }
    }

    // An alias gives a second key to an id that is listed but has no class row. classIds is filled
    // by the header pass, so this has to run after it.
    void checkAliases()
    {
        for (SgAlias& a : schema.aliases) {
            if (!schema.ids.count(a.id))
                fail(a.place, "alias " + std::to_string(a.id), "the id is not listed");
            if (classIds.count(a.id))
                fail(a.place, "alias " + std::to_string(a.id), "the id has a class row of its own");
        }
    }

    // Keys are unique and go into the table in id order without reaching its last slot.
    void checkKeySlots()
    {
        // Class rows and aliases share one key table; this form lets them be sorted and reported
        // together.
        struct Entry {
            uint32_t key;
            int id;
            SgPlace place;
            std::string row;
        };
        std::vector<Entry> entries;
        for (const SgClass& c : schema.classes)
            entries.push_back({c.key, c.id, c.place, rowOf(c)});
        // An alias whose class has no row adds no key. sgKeySlots leaves out the same aliases, and
        // the two must agree for the slots checked here to be the ones it fills.
        for (const SgAlias& a : schema.aliases)
            if (byName.count(a.className))
                entries.push_back({a.key, a.id, a.place, "alias " + std::to_string(a.id)});
        // Collisions are settled by who comes first, so the order decides the slots. It must stay
        // the order sgKeySlots uses.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
        std::map<uint32_t, std::string> keys;
        // Two slots for each class of the count: 366 classes make 732 slots.
        const size_t slots = 2 * size_t(schema.classCount);
        std::vector<bool> taken(slots);
        for (const Entry& e : entries) {
            if (e.key == 0) {
                fail(e.place, e.row, "key 0 marks a free slot");
                continue;
            }
            // emplace keeps the row that had the key first, and that row is the one named in the
            // message.
            if (!keys.emplace(e.key, e.row).second) {
                fail(e.place, e.row, "key " + sgHex(e.key) + " is also the key of " + keys[e.key]);
                continue;
            }
            // With no class count there is nothing to divide by; checkIds has already reported it.
            if (slots == 0)
                continue;
            // The search for a free slot does not wrap around. With 732 slots, a key that starts
            // at 730 and finds it taken would reach 731, the last one, and is refused. The last
            // slot thus stays free in a table that passes.
            size_t slot = e.key % slots;
            while (slot < slots && taken[slot])
                slot++;
            if (slot >= slots - 1)
                fail(e.place, e.row, "key " + sgHex(e.key) + " runs to the last slot of the class table");
            else
                taken[slot] = true;
        }
    }

    // Checks one condition or action and its arguments, and computes its key. It also marks
    // resources whose deploy location is read later, which changes the schema.
    void checkIdentifier(SgIdentifier& id)
    {
        const std::string row = rowOf(id);
        // "Unlock Level" must belong to the identifier UnlockLevel; only blanks may differ, not
        // case.
        std::string compact;
        for (char ch : id.display)
            if (ch != ' ')
                compact.push_back(ch);
        if (compact != id.name)
            fail(id.place, row, "its display name without blanks is not the identifier");
        id.key = sgLowerCrc(id.name);
        std::set<std::string> names;
        std::vector<uint32_t> codes;
        std::map<std::string, SgField*> resources;
        for (size_t i = 0; i < id.args.size(); i++) {
            SgField& a = id.args[i];
            // A deploy argument repeats the name of its resource on purpose, so it is left out of
            // the duplicate test.
            if (a.kind != SgKind::Deploy && !names.insert(a.name).second)
                fail(a.place, row, "argument " + a.name + " is declared twice");
            if (sgBlockBaseMembers.count(a.name))
                fail(a.place, row, "argument " + a.name + " would hide a member of the block's base");
            // Narrower than for class fields: arrays of nodes and bitsets are refused here.
            if (a.count && a.kind != SgKind::Float && !sgIsInteger(a.kind) && a.kind != SgKind::Hex)
                fail(a.place, row, a.name + ": no arrays of " + sgKindName(a.kind));
            if (a.kind == SgKind::String && (a.capacity < 2 || a.capacity > 4096))
                fail(a.place, row, a.name + ": a capacity from 2 to 4096");
            if (a.kind == SgKind::Resource) {
                resources[a.name] = &a;
                if (!sgClients.count(a.client) || a.type < 0 || a.type > 255 || (a.variant != 0 && a.variant != 1))
                    fail(a.place, row, a.name + ": a client class, a type from 0 to 255 and a variant 0 or 1");
            }
            // The resource must stand earlier in the list. deployLater also records that its
            // deploy argument has been seen, so a second one for the same resource is refused.
            if (a.kind == SgKind::Deploy) {
                const auto resource = resources.find(a.name);
                if (resource == resources.end() || resource->second->deployLater)
                    fail(a.place, row, "deploy " + a.name + " follows no resource of that name");
                else
                    resource->second->deployLater = true;
            }
            if (id.condition) {
                // -1 means no code was given, and -2 a second token under the code before it,
                // which the first argument cannot have. A -2 adds nothing to codes, so such a pair
                // enters the signature once.
                if (a.code == -1 || (a.code == -2 && i == 0))
                    fail(a.place, row, a.name + ": a condition gives each argument its type code");
                else if (a.code >= 0)
                    codes.push_back(uint32_t(a.code));
            } else if (a.code != -1) {
                fail(a.place, row, a.name + ": an action's arguments take no type codes");
            }
        }
        // Actions carry no codes, so their signature cannot be recomputed and is only compared
        // between rows by checkSharedSignatures.
        if (id.condition) {
            const uint32_t computed = sgSignatureOfCodes(codes);
            if (computed != id.signature)
                fail(id.place, row, "signature " + sgHex(id.signature) + " is not the CRC of its codes, " +
                                        sgHex(computed));
        }
    }

    void checkRegistries()
    {
        // Conditions and actions are separate registries: a key, a listed row or the limit of 511
        // counts within one of them only.
        for (bool conditions : {true, false}) {
            std::map<uint32_t, const SgIdentifier*> keys;
            std::map<int, const SgIdentifier*> listed;
            std::map<std::string, const SgIdentifier*> names;
            int count = 0;
            for (const SgIdentifier& id : schema.identifiers) {
                if (id.condition != conditions)
                    continue;
                // Testing for equality reports an overfull registry once, at its 512th row,
                // instead of at every row after it.
                if (++count == SG_REGISTRY_ROWS + 1)
                    fail(id.place, rowOf(id), "the registry holds 511 rows at the most");
                if (!keys.emplace(id.key, &id).second)
                    fail(id.place, rowOf(id), "key " + sgHex(id.key) + " is also the key of " + keys[id.key]->name);
                if (!listed.emplace(id.listed, &id).second)
                    fail(id.place, rowOf(id), "listed at row " + std::to_string(id.listed) + " with " +
                                                  listed[id.listed]->name);
            }
            // This loop does not filter by kind: the block classes of conditions and actions share
            // one set of names.
            for (const SgIdentifier& id : schema.identifiers)
                if (!names.emplace(sgBlockClass(id), &id).second)
                    fail(id.place, rowOf(id), "its block class " + sgBlockClass(id) + " is another identifier's");
        }
    }

    // The token layout of a row as its signature describes it: kinds by
    // token, integers by width, leading fields of code 0 left out (they do
    // not change the CRC).
    static std::vector<std::string> layoutOf(const SgIdentifier& id)
    {
        std::vector<std::string> layout;
        bool leading = true;
        int code = -1;
        for (const SgField& a : id.args) {
            // A token marked -2 keeps the code of the argument before it.
            if (a.code != -2)
                code = a.code;
            // Actions have no codes, so a 32-bit integer is taken as the kind that has code 0.
            const bool codeZero = id.condition ? code == 0 : (a.kind == SgKind::U32 || a.kind == SgKind::S32);
            if (leading && codeZero && !a.count)
                continue;
            // A state takes no token. Skipping it leaves leading unchanged, so an integer of code
            // 0 right after it can still be left out.
            if (a.kind == SgKind::State)
                continue;
            leading = false;
            appendShape(&layout, a);
        }
        return layout;
    }

    static std::vector<std::string> layoutOf(const SgClass& c)
    {
        // A record holds the bases' fields first, so the chain is built root first. Class-wide
        // members are not looked at, as no record carries them.
        std::vector<const SgClass*> chain;
        for (const SgClass* p = &c; p; p = p->parent)
            chain.insert(chain.begin(), p);
        std::vector<std::string> layout;
        // Declared outside the loop over classes: leading integers may run on from a base into its
        // derived class.
        bool leading = true;
        for (const SgClass* p : chain)
            for (const SgField& f : p->fields) {
                // The bools word has no token of its own; its bools do, and they are counted.
                if (f.kind == SgKind::Bools)
                    continue;
                if (leading && (f.kind == SgKind::U32 || f.kind == SgKind::S32) && !f.count)
                    continue;
                leading = false;
                appendShape(&layout, f);
            }
        return layout;
    }

    // The field's shape, once for each element of an array: an array is its elements in a row.
    static void appendShape(std::vector<std::string>* layout, const SgField& f)
    {
        std::string shape;
        // Signedness is dropped, so u16 and s16 both give int16. A sector counts as a node, and
        // float[3] equals three single floats.
        if (sgIsInteger(f.kind))
            shape = "int" + std::to_string(8 * sgIntegerWidth(f.kind));
        else if (f.kind == SgKind::Sector)
            shape = "node";
        else
            shape = sgKindName(f.kind);
        layout->insert(layout->end(), f.count ? size_t(f.count) : 1, shape);
    }

    // Groups rows by signature and compares their layouts, using the layoutOf and rowOf overloads
    // for the row type. Signature 0 is left out. When a group has more than one layout, each row
    // in it needs as-given, or that row fails.
    template <class Row>
    void checkShared(const std::vector<Row*>& rows)
    {
        std::map<uint32_t, std::vector<Row*>> groups;
        for (Row* r : rows)
            if (r->signature)
                groups[r->signature].push_back(r);
        for (const auto& [signature, group] : groups) {
            std::set<std::vector<std::string>> layouts;
            for (Row* r : group)
                layouts.insert(layoutOf(*r));
            if (layouts.size() < 2)
                continue;
            for (Row* r : group)
                if (!r->asGiven)
                    fail(r->place, rowOf(*r), "signature " + sgHex(signature) +
                                                  " is shared by rows of another layout (as-given keeps it)");
        }
    }

    void checkSharedSignatures()
    {
        // Conditions and actions are compared with one another, classes only with classes.
        std::vector<SgIdentifier*> ids;
        for (SgIdentifier& id : schema.identifiers)
            ids.push_back(&id);
        checkShared(ids);
        std::vector<SgClass*> classes;
        // An external class has no fields or base here, so its layout would be empty and would
        // clash with any real layout under the same signature.
        for (SgClass& c : schema.classes)
            if (!c.external)
                classes.push_back(&c);
        checkShared(classes);
    }

    SgSchema& schema;
    std::vector<std::string>& errors;
    // Filled by checkClassHeader; the pointers stay valid as long as schema.classes is not
    // resized.
    std::map<std::string, SgClass*> byName;
    std::set<int> classIds;
    std::set<const SgClass*> repeated;
};

}   // namespace

// Compares error counts, so messages already in the list do not make the check fail. Run it once
// for each schema: a second run would insert repeated fields again and find deployLater already
// set, and so report errors in a sound table.
bool sgCheck(SgSchema* schema, std::vector<std::string>* errors)
{
    const size_t before = errors->size();
    Checker(schema, errors).run();
    return errors->size() == before;
}

// Lays out the key table by the same steps checkKeySlots tries out, so a change to the order, the
// slot count or the probing has to be made in both.
std::vector<std::pair<uint32_t, int>> sgKeySlots(const SgSchema& schema)
{
    std::vector<std::pair<uint32_t, int>> entries;
    for (const SgClass& c : schema.classes)
        entries.push_back({c.key, c.id});
    for (const SgAlias& a : schema.aliases)
        if (std::any_of(schema.classes.begin(), schema.classes.end(),
                        [&](const SgClass& c) { return c.name == a.className; }))
            entries.push_back({a.key, a.id});
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.second < b.second; });
    std::vector<std::pair<uint32_t, int>> slots(2 * size_t(schema.classCount), {0, 0});
    for (const auto& [key, id] : entries) {
        // In a table of 366 classes the key 0x2e7fee26 starts at slot 386, its remainder by 732. A
        // slot whose key is 0 is free, which is why no class may have key 0.
        size_t slot = key % slots.size();
        while (slot < slots.size() && slots[slot].first)
            slot++;
        // Always true for a checked schema, where keys end before the last slot.
        if (slot < slots.size())
            slots[slot] = {key, id};
    }
    return slots;
}

std::vector<const SgClass*> sgClassesInOrder(const SgSchema& schema)
{
    std::vector<const SgClass*> order;
    std::set<const SgClass*> placed;
    // Places the parent first, then the class, and skips those already placed, so the table's
    // order is kept where inheritance allows. The recursion ends only because linkBases refuses
    // circles. A std::function is used since the lambda calls itself.
    std::function<void(const SgClass*)> place = [&](const SgClass* c) {
        if (!c || placed.count(c))
            return;
        place(c->parent);
        placed.insert(c);
        order.push_back(c);
    };
    for (const SgClass& c : schema.classes)
        place(&c);
    return order;
}

std::vector<const SgIdentifier*> sgRegistryRows(const SgSchema& schema, bool conditions)
{
    // The pointers refer into the schema, which must outlive the result and keep its identifiers
    // in place.
    std::vector<const SgIdentifier*> rows;
    for (const SgIdentifier& id : schema.identifiers)
        if (id.condition == conditions)
            rows.push_back(&id);
    // Keys are unique within a registry once the check has passed, so this order is unambiguous.
    std::sort(rows.begin(), rows.end(), [](const SgIdentifier* a, const SgIdentifier* b) { return a->key < b->key; });
    return rows;
}
