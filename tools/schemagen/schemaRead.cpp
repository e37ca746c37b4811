// Reading the schema table's text.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "schemagen/schema.h"
#include "schemagen/schemaText.h"

namespace {

// Turns the text of the schema table into entries of an SgSchema, collecting errors with their
// file and line instead of stopping at the first. sgReadFile loads a file and hands it to
// sgReadText, which cuts it into TableLines with splitLine and drops those without words. Reader
// then joins a head line with the indented lines below it and passes both to the method for the
// head's first word. Class, group and identifier rows share the field grammar of fieldLine. Group
// and base names are stored as written and not looked up here, so a row may name one that comes
// later.
struct TableLine {
    SgPlace place;
    bool indented = false;
    std::vector<std::string> words;
    std::string meaning;   // after "--"
};

// The words of a line: blanks separate them, "..." holds blanks (\" a quote,
// kept with its quotes so that a default can tell a name from a number),
// '#' outside quotes ends the line and "--" starts its meaning.
bool splitLine(const std::string& text, TableLine* line, std::string* error)
{
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            i++;
            continue;
        }
        // Tested where a word would start, so a '#' inside a word stays part of it: a#b is one
        // word, while a #b is the word a and a comment.
        if (c == '#')
            break;
        // The blank after the dashes is part of the mark. A lone '-' must fall through to the word
        // code, because rows such as base and ancestors take it as a word meaning none.
        if (c == '-' && text.compare(i, 3, "-- ") == 0) {
            line->meaning = text.substr(i + 3);
            break;
        }
        std::string word;
        if (c == '"') {
            word.push_back('"');
            for (i++; i < text.size() && text[i] != '"'; i++) {
                // The backslash is dropped and the next character kept as it is, so \" does not
                // end the quote. The word is stored already unescaped, which leaves sgUnquote just
                // the outer quotes to strip.
                if (text[i] == '\\' && i + 1 < text.size())
                    i++;
                word.push_back(text[i]);
            }
            if (i >= text.size()) {
                *error = "a quote is not closed";
                return false;
            }
            word.push_back('"');
            i++;
        } else {
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
                word.push_back(text[i++]);
        }
        line->words.push_back(word);
    }
    return true;
}

class Reader {
public:
    Reader(SgSchema* schema, std::vector<std::string>* errors) : schema(schema), errors(errors) {}

    void read(const std::vector<TableLine>& lines)
    {
        for (size_t i = 0; i < lines.size();) {
            // The inner loop takes the whole run of indented lines, so i then stands on the next
            // head. The details point into lines, which must not change while a statement is read.
            const TableLine& head = lines[i++];
            std::vector<const TableLine*> details;
            while (i < lines.size() && lines[i].indented)
                details.push_back(&lines[i++]);
            // Can happen at the start of the text alone, since later indented lines are taken as
            // details of the head above. A whole run of them gives one error, because the rest of
            // the run became this line's details.
            if (head.indented) {
                fail(head.place, "an indented line belongs to no statement");
                continue;
            }
            statement(head, details);
        }
    }

private:
    // Records the error and lets reading go on, so one run can list several. It returns void,
    // which allows "return fail(...)" in the void methods; fieldLine returns bool and has to
    // return false separately.
    void fail(const SgPlace& place, const std::string& text) { errors->push_back(sgWhere(place) + text); }

    void statement(const TableLine& head, const std::vector<const TableLine*>& details)
    {
        // words[0] exists because sgReadText drops lines that have no words.
        const std::string& keyword = head.words[0];
        if (keyword == "classes")
            classCount(head, details);
        else if (keyword == "id")
            id(head, details);
        else if (keyword == "alias")
            alias(head, details);
        else if (keyword == "class")
            entityClass(head, details);
        else if (keyword == "group")
            group(head, details);
        else if (keyword == "condition" || keyword == "action")
            identifier(head, details);
        else
            fail(head.place, "unknown statement '" + keyword + "'");
    }

    // Reports the first stray detail line and returns normally, so the caller still reads its own
    // head line.
    void noDetails(const TableLine& head, const std::vector<const TableLine*>& details)
    {
        if (!details.empty())
            fail(details[0]->place, "'" + head.words[0] + "' has no detail lines");
    }

    void classCount(const TableLine& head, const std::vector<const TableLine*>& details)
    {
        noDetails(head, details);
        int64_t count;
        // The order of the tests matters: count is unset until sgParseInteger succeeds, and the ||
        // chain stops before reading it if the word count or the parse fails.
        if (head.words.size() != 2 || !sgParseInteger(head.words[1], &count) || count <= 0 || count > 4096)
            return fail(head.place, "classes takes a count from 1 to 4096");
        schema->classCount = int(count);
    }

    void id(const TableLine& head, const std::vector<const TableLine*>& details)
    {
        noDetails(head, details);
        int64_t value;
        if (head.words.size() != 3 || !sgParseInteger(head.words[1], &value) || value < 0 || value > 4095)
            return fail(head.place, "id takes a number and a class name");
        // emplace does not replace an entry, so of two rows with the same id the first stays and
        // the second is reported.
        if (!schema->ids.emplace(int(value), std::make_pair(head.words[2], head.place)).second)
            fail(head.place, "id " + head.words[1] + " is listed twice");
    }

    void alias(const TableLine& head, const std::vector<const TableLine*>& details)
    {
        noDetails(head, details);
        SgAlias alias;
        alias.place = head.place;
        int64_t value;
        if (head.words.size() != 5 || !sgParseInteger(head.words[1], &value) || head.words[3] != "key" ||
            !sgParseWord32(head.words[4], &alias.key))
            return fail(head.place, "alias takes an id, a class name and key HEX");
        alias.id = int(value);
        alias.className = head.words[2];
        schema->aliases.push_back(alias);
    }

    void entityClass(const TableLine& head, const std::vector<const TableLine*>& details)
    {
        SgClass c;
        c.place = head.place;
        const std::vector<std::string>& w = head.words;
        if (w.size() < 2)
            return fail(head.place, "class takes a name");
        c.name = w[1];
        bool haveId = false, haveBlend = false;
        for (size_t i = 2; i < w.size(); i++) {
            int64_t value;
            // The value is checked in the same condition as its word, so "id x" matches no branch
            // and ends as unknown word 'id'. i moves past the value once it is accepted.
            if (w[i] == "id" && i + 1 < w.size() && sgParseInteger(w[i + 1], &value)) {
                c.id = int(value);
                haveId = true;
                i++;
            } else if (w[i] == "display" && i + 1 < w.size() && sgIsQuoted(w[i + 1])) {
                c.display = sgUnquote(w[++i]);
            } else if (w[i] == "blend" && i + 1 < w.size() && (w[i + 1] == "plain" || w[i + 1] == "fused")) {
                c.fused = w[++i] == "fused";
                haveBlend = true;
            } else if (w[i] == "external") {
                c.external = true;
            } else {
                return fail(head.place, "class " + c.name + ": unknown word '" + w[i] + "'");
            }
        }
        // An empty display counts as a missing one. An external class may leave out blend, the
        // others must state it. On failure the class is not stored and its detail lines are not
        // read, so their errors appear once the head is right.
        if (!haveId || c.display.empty() || (!haveBlend && !c.external))
            return fail(head.place, "class " + c.name + ": needs an id, a display name and its blend form");
        // A bad detail line does not hold the class back: it is stored with the rows that could be
        // read, and the false result of sgReadText tells the caller that the schema is incomplete.
        for (const TableLine* line : details)
            classDetail(&c, *line);
        schema->classes.push_back(c);
    }

    void classDetail(SgClass* c, const TableLine& line)
    {
        const std::vector<std::string>& w = line.words;
        const std::string row = "class " + c->name + ": ";
        const std::string& what = w[0];
        if (what == "base") {
            if (w.size() != 2)
                return fail(line.place, row + "base takes a class name or -");
            c->base = w[1] == "-" ? "" : w[1];
        } else if (what == "repeats") {
            if (w.size() != 2)
                return fail(line.place, row + "repeats takes a class name");
            c->repeats = w[1];
        } else if (what == "signature") {
            if (w.size() < 2 || w.size() > 3 || !sgParseWord32(w[1], &c->signature) ||
            (w.size() == 3 && w[2] != "as-given"))
            return fail(line.place, row + "signature takes a hex word and as-given");
        // The length test above lets a third word through only if it is as-given, so the count
        // alone decides here.
        c->asGiven = w.size() == 3;
        } else if (what == "nodeclass") {
            uint32_t crc;
            if (w.size() == 2)
                c->nodeClass = w[1] == "-" ? "" : w[1];
            else if (w.size() == 3 && w[1] == "crc" && sgParseWord32(w[2], &crc))
                c->nodeCrc = crc;
            else
                return fail(line.place, row + "nodeclass takes a class name, crc HEX or -");
        } else if (what == "flags") {
            if (w.size() != 2 || !sgParseWord32(w[1], &c->flags))
                return fail(line.place, row + "flags takes a hex word");
        } else if (what == "ancestors") {
            for (size_t i = 1; i < w.size(); i++) {
                int64_t id;
                // '-' stands for no ancestors when it is the sole word. Beside ids it reaches
                // sgParseInteger, which refuses it, and the row is an error.
                if (w[i] == "-" && w.size() == 2)
                    break;
                if (!sgParseInteger(w[i], &id))
                    return fail(line.place, row + "ancestors takes ids or -");
                c->ancestors.push_back(int(id));
            }
        } else if (what == "given") {
            uint32_t value;
            if (w.size() != 3 || !sgParseWord32(w[2], &value) || (w[1] != "key" && w[1] != "nodecrc"))
                return fail(line.place, row + "given takes key HEX or nodecrc HEX");
            (w[1] == "key" ? c->givenKey : c->givenNodeCrc) = value;
        } else if (what == "default") {
            if (w.size() < 3)
                return fail(line.place, row + "default takes a field name and its default");
            // The row gives no kind, so this SgField carries just a place, a name and the default
            // words. The words are not checked against the field's kind here.
            SgField field;
            field.place = line.place;
            field.name = w[1];
            field.defaults.assign(w.begin() + 2, w.end());
            c->changedDefaults.push_back(field);
        } else if (what == "static") {
            // Works on a copy without the leading "static", so that fieldLine finds the kind first
            // as in an ordinary field row; the place and the meaning come along with the copy.
            TableLine member = line;
            member.words.erase(member.words.begin());
            SgField field;
            if (fieldLine(member, row, false, &field)) {
                // Walks back to the nearest named field read so far, to remember where the static
                // stood. Group rows have no name and are passed over. With no named field before
                // it, after stays empty. The position of the row within the class therefore
                // matters.
                for (auto f = c->fields.rbegin(); f != c->fields.rend() && field.after.empty(); ++f)
                    field.after = f->name;
                c->statics.push_back(field);
            }
        } else if (what == "group") {
            if (w.size() != 2)
                return fail(line.place, row + "group takes a group name");
            // The group takes a slot in fields as an entry with a group name and no field name,
            // which keeps its position between the fields around it.
            SgField insert;
            insert.place = line.place;
            insert.group = w[1];
            c->fields.push_back(insert);
        } else {
            // Whatever is not a row word is tried as a field, so a misspelt row word such as
            // "bsae" is reported as an unknown kind.
            SgField field;
            if (fieldLine(line, row, false, &field))
                c->fields.push_back(field);
        }
    }

    void group(const TableLine& head, const std::vector<const TableLine*>& details)
    {
        if (head.words.size() != 2)
            return fail(head.place, "group takes a name");
        const std::string& name = head.words[1];
        const std::string row = "group " + name + ": ";
        SgGroup g;
        g.place = head.place;
        for (const TableLine* line : details) {
            SgField field;
            // Rows here go straight to fieldLine, not through classDetail, so a group cannot hold
            // "group", "static" or "default" rows: these are refused as unknown kinds.
            if (fieldLine(*line, row, false, &field))
                g.fields.push_back(field);
        }
        if (!schema->groups.emplace(name, g).second)
            fail(head.place, row + "a second group of that name");
    }

    void identifier(const TableLine& head, const std::vector<const TableLine*>& details)
    {
        SgIdentifier id;
        id.place = head.place;
        id.condition = head.words[0] == "condition";
        const std::vector<std::string>& w = head.words;
        if (w.size() < 2)
            return fail(head.place, head.words[0] + " takes an identifier");
        id.name = w[1];
        const std::string row = head.words[0] + " " + id.name + ": ";
        bool haveSignature = false, haveListed = false;
        for (size_t i = 2; i < w.size(); i++) {
            int64_t value;
            uint32_t word;
            if (w[i] == "display" && i + 1 < w.size() && sgIsQuoted(w[i + 1])) {
                id.display = sgUnquote(w[++i]);
            } else if (w[i] == "signature" && i + 1 < w.size() && sgParseWord32(w[i + 1], &id.signature)) {
                haveSignature = true;
                i++;
            } else if (w[i] == "as-given") {
                id.asGiven = true;
            } else if (w[i] == "listed" && i + 1 < w.size() && sgParseInteger(w[i + 1], &value)) {
                id.listed = int(value);
                haveListed = true;
                i++;
            } else if (w[i] == "home" && i + 1 < w.size()) {
                id.home = w[++i];
            } else if (w[i] == "built") {
                id.built = true;
            } else if (w[i] == "given" && i + 2 < w.size() && w[i + 1] == "key" && sgParseWord32(w[i + 2], &word)) {
                id.givenKey = word;
                i += 2;
            } else {
                return fail(head.place, row + "unknown word '" + w[i] + "'");
            }
        }
        // The three may come in any order on the line, so they are checked after the loop. A
        // listed row of 0 would look like a missing one, hence the separate flags.
        if (!haveSignature || !haveListed || id.home.empty())
            return fail(head.place, row + "needs a signature, its listed row and its handler's home");
        // Must follow the loop, where a display word may still set it; without one the
        // identifier's own name is shown.
        if (id.display.empty())
            id.display = id.name;
        for (const TableLine* line : details) {
            SgField field;
            if (fieldLine(*line, row, true, &field))
                id.args.push_back(field);
        }
        schema->identifiers.push_back(id);
    }

    // A field of a class, or an argument of an identifier.
    bool fieldLine(const TableLine& line, const std::string& row, bool argument, SgField* field)
    {
        std::vector<std::string> w = line.words;
        field->place = line.place;
        field->meaning = line.meaning;
        size_t i = 0;
        int64_t value;
        // An argument may start with a type code or '+', which is stored as -2. In "3 float speed"
        // the 3 becomes the code and the kind is read from the next word. No kind name parses as
        // an integer, so the two cannot be confused.
        if (argument && !w.empty() && (w[0] == "+" || sgParseInteger(w[0], &value))) {
            field->code = w[0] == "+" ? -2 : int(value);
            i++;
        }
        // Written as an addition because w may be empty here, after "static" on its own, and
        // w.size() - 1 would wrap round.
        if (i + 1 >= w.size()) {
            fail(line.place, row + "a field takes a kind and a name");
            return false;
        }
        std::string kind = w[i++];
        const size_t bracket = kind.find('[');
        if (bracket != std::string::npos) {
            // For "u8[4]" the bracket is at 2 and the size is 5, so substr(3, 1) gives "4" and the
            // kind is cut to "u8". The test for ']' comes first: it stops "u8[" before the length,
            // 3 - 2 - 2, would wrap.
            if (kind.back() != ']' || !sgParseInteger(kind.substr(bracket + 1, kind.size() - bracket - 2), &value) ||
                value < 1 || value > 256) {
                fail(line.place, row + "an array kind is KIND[N] with N from 1 to 256");
                return false;
            }
            field->count = int(value);
            kind = kind.substr(0, bracket);
        }
        if (!sgKindByName(kind, argument, &field->kind)) {
            fail(line.place, row + "unknown kind '" + kind + "'");
            return false;
        }
        field->name = w[i++];
        // From here the order of words counts: these two kinds take their number directly after
        // the name, before the options.
        if (field->kind == SgKind::String || field->kind == SgKind::State) {
            // "token NAME CAPACITY", "string NAME CAPACITY", "state NAME CONSTANT".
            if (i >= w.size() || !sgParseInteger(w[i], &value) || value < 0) {
                fail(line.place, row + field->name + ": " + kind + " takes " +
                                     (field->kind == SgKind::String ? "a capacity" : "a constant"));
                return false;
            }
            if (field->kind == SgKind::String)
                field->capacity = int(value);
            else
                field->constant = uint32_t(value);
            i++;
        }
        for (; i < w.size(); i++) {
            const std::string& word = w[i];
            // An option that needs a value does not match when it is the last word, and falls
            // through to the branches at the end.
            const bool hasValue = i + 1 < w.size();
            if (word == "lerp") {
                field->lerp = true;
            } else if (word == "shared" || word == "private") {
                field->shared = word == "shared";
            } else if (word == "client" && hasValue) {
                field->client = w[++i];
            } else if ((word == "type" || word == "variant" || word == "deploy") && hasValue &&
                       sgParseInteger(w[i + 1], &value)) {
                (word == "type" ? field->type : word == "variant" ? field->variant : field->deploy) = int(value);
                i++;
            } else if (word == "unregistered" && !argument) {
                field->registered = false;
            } else if (word == "args" && !argument) {
                // Takes the rest of the line, so args has to be the last option: a "lerp" after it
                // is stored as an argument and not acted on. Setting i to the size ends the loop.
                field->args.assign(w.begin() + long(i) + 1, w.end());
                i = w.size();
            } else if (word == "word" && hasValue) {
                field->word = w[++i];
            } else if (argument) {
                fail(line.place, row + field->name + ": unknown word '" + word + "'");
                return false;
            } else {
                // In a class or group row, words that match no option are defaults, in the order
                // written, with quotes kept for sgDefaultWord. Arguments take no defaults, so the
                // same word is an error there.
                field->defaults.push_back(word);
            }
        }
        // Arguments of blocks search and register their clients shareable.
        if (argument && field->kind == SgKind::Resource)
            field->shared = true;
        return true;
    }

    // Both belong to the caller and are filled in place; they must outlive the Reader.
    SgSchema* schema;
    std::vector<std::string>* errors;
};

}   // namespace

bool sgReadText(const std::string& text, const std::string& file, SgSchema* schema, std::vector<std::string>* errors)
{
    // The list may already hold errors from another text, so success is judged by whether it grew
    // during this call.
    const size_t errorsBefore = errors->size();
    std::vector<TableLine> lines;
    std::istringstream stream(text);
    std::string raw;
    // Counts blank and comment lines too, so that the places in errors match the text.
    for (int number = 1; std::getline(stream, raw); number++) {
        TableLine line;
        line.place = {file, number};
        std::string error;
        if (!splitLine(raw, &line, &error)) {
            errors->push_back(sgWhere(line.place) + error);
            continue;
        }
        if (line.words.empty())
            continue;
        // raw[0] exists because the line gave at least one word. Blank and comment lines were
        // skipped before this, so they do not end a statement's run of details.
        line.indented = raw[0] == ' ' || raw[0] == '\t';
        lines.push_back(line);
    }
    // Reading starts when lines is complete, as the Reader keeps pointers into it that a later
    // push_back could leave dangling.
    Reader(schema, errors).read(lines);
    return errors->size() == errorsBefore;
}

bool sgReadFile(const std::string& path, SgSchema* schema, std::vector<std::string>* errors)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors->push_back(path + ": cannot be read");
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return sgReadText(text.str(), path, schema, errors);
}
