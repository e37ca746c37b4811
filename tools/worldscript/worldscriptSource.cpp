// World sources.
#include "worldscript/worldscriptSource.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>

#include "bKernel/bString.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptOverlays.h"
#include "worldscript/worldscriptProps.h"
#include "worldscript/worldscriptRooms.h"

namespace {

// Reads the text of a world source into a WsWorldSource. wsReadWorldSource splits the rows into
// words and folds the lines of each FIELD={ block under the line that opens it; WsSourceReader
// then walks the result with one cursor. World settings come first, then the sectors with their
// nodes. Node gathers a node's lines, recurses for child nodes and, by kind, fills a structure
// that a writer function turns into tokens. The setting methods take one line each and many pass
// an unknown word on to a more general one. An error in this walk throws WsSourceError and ends
// the read.
struct WsLine {
    int number = 0;
    // Words and quoted flags run in parallel, one flag for each word. A line without words is
    // dropped before folding, so the code further on reads words[0] without a check.
    std::vector<std::string> words;
    std::vector<bool> quoted;
    std::vector<std::vector<WsLine>> blocks;   // the lines of each FIELD={ of the line, in order
};

// A reason to stop, with the line it is about.
struct WsSourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Whether the word opens a block of lines: FIELD={ unquoted.
bool wsOpensBlock(const WsLine& line, size_t word)
{
    const std::string& text = line.words[word];
    // At least one character must stand before the "={". A quoted FIELD="{" yields the same word,
    // and only the quoted flag tells that it is a text and not a block.
    return !line.quoted[word] && text.size() > 2 && text.compare(text.size() - 2, 2, "={") == 0;
}

// Takes the lines from `at` into `out`, each line that opens blocks taking
// theirs; inside a block, up to its "end" (consumed), which must come.
void wsFoldBlocks(std::vector<WsLine>& lines, size_t& at, std::vector<WsLine>* out, const WsLine* opener)
{
    while (at < lines.size()) {
        // The cursor is shared with the recursive calls, so when a block returns, this loop goes
        // on behind that block's "end".
        WsLine line = std::move(lines[at++]);
        // Without an opener, at the outermost level, an "end" is kept as an ordinary line: it
        // closes a sector, node or callback and is consumed later by AtEnd.
        if (opener && line.words[0] == "end")
            return;
        for (size_t word = 0; word < line.words.size(); word++)
            if (wsOpensBlock(line, word)) {
                // A line may open several blocks. Their bodies follow one after another, each with
                // its own "end", and are stored in the order of the opening words, which
                // BlockValues relies on.
                line.blocks.emplace_back();
                wsFoldBlocks(lines, at, &line.blocks.back(), &line);
            }
        out->push_back(std::move(line));
    }
    // The lines ran out inside a block. The error names the line that opened it, since the place
    // where the "end" should stand is not known.
    if (opener)
        throw WsSourceError("line " + std::to_string(opener->number) + ": a block has no \"end\"");
}

// Splits one row into words at spaces and tabs and records which were quoted. It returns false for
// a quote that is not closed on the same row; there is no escape for a quote inside a text.
bool wsSplitLine(const std::string& text, int number, WsLine* line)
{
    line->number = number;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // The carriage return counts as a blank because std::getline strips only the line feed, so
        // a text with CR LF line ends would otherwise keep it in its last word.
        if (c == ' ' || c == '\t' || c == '\r') {
            i++;
        } else if (c == '#') {
            // A '#' starts a comment only where a word would begin; inside a word, as in "a#b", it
            // is an ordinary character.
            break;
        } else if (c == '"') {
            const size_t close = text.find('"', i + 1);
            if (close == std::string::npos)
                return false;
            // The quotes are dropped, so "" gives an empty word. This is one way an empty word
            // arises, and the number parser tests for it.
            line->words.push_back(text.substr(i + 1, close - i - 1));
            line->quoted.push_back(true);
            i = close + 1;
        } else {
            size_t end = i;
            while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r')
                end++;
            // A field's quoted text: FIELD="some words".
            const size_t equals = text.find("=\"", i);
            // The position must lie before the end of this word, or a quoted field further along
            // the row would be taken for this one.
            if (equals != std::string::npos && equals < end) {
                const size_t close = text.find('"', equals + 2);
                if (close == std::string::npos)
                    return false;
                // Glues the field and its text into one word without the quotes. For NAME="two
                // words" the plain scan stopped at the blank inside the quotes; here "NAME=" and
                // "two words" join to NAME=two words.
                line->words.push_back(text.substr(i, equals + 1 - i) + text.substr(equals + 2, close - equals - 2));
                line->quoted.push_back(true);
                // Scanning goes on right behind the closing quote, so characters that follow it
                // without a blank start a word of their own.
                i = close + 1;
                continue;
            }
            line->words.push_back(text.substr(i, end - i));
            line->quoted.push_back(false);
            i = end;
        }
    }
    return true;
}

// Walks the folded lines once, from front to back. The lines are not changed after construction,
// so references and pointers to them stay valid for the whole read; Node depends on this when it
// collects its setting lines.
class WsSourceReader {
public:
    // Takes over the lines but keeps only a reference to the schema, which must outlive the
    // reader.
    WsSourceReader(std::vector<WsLine> lines, const WsSchema& schema) : fLines(std::move(lines)), fSchema(schema) {}

    // Handles the outermost level: each "sector" line opens a sector that Sector reads up to its
    // "end", and any line before the first sector is a world setting.
    void Read(WsWorldSource* source)
    {
        WsWorld& world = source->world;
        while (fAt < fLines.size()) {
            const WsLine& line = Next();
            if (Word(line, 0) == "sector") {
                // The sector and its entries in the source's lists are added together, so that one
                // index means the same sector in each of them, and Sector can reach its own
                // through back(). A new list for each sector has to grow here too.
                world.sectors.emplace_back();
                source->sectorFiles.emplace_back();
                source->sectorLightMatrices.emplace_back();
                source->sectorShapes.emplace_back();
                source->sectorCollisionMeshes.emplace_back();
                source->sectorTextures.emplace_back();
                source->sectorActors.emplace_back();
                // 0 stands until a "packageblock" line gives a size; the sizes that line accepts
                // start at 32, so the two can't be confused.
                source->sectorPackageBlocks.push_back(0);
                Sector(line, &world.sectors.back(), source);
            } else if (!world.sectors.empty()) {
                // Once a sector exists, a line at this level that doesn't start another one is
                // refused, a stray "end" included.
                Fail(line, "world settings come before the sectors");
            } else {
                WorldSetting(line, &world);
            }
        }
    }

private:
    // Makes no range check of its own; callers make sure that a line is left, through AtEnd or the
    // loop condition in Read.
    const WsLine& Next() { return fLines[fAt++]; }
    // Tells whether the current block is over and, if it is, consumes its "end". Because of that
    // it must be asked once before each Next, and not again after it has returned true.
    bool AtEnd()
    {
        // Running out of lines inside a block is an error about the last line read; 0 is the
        // number for a source without lines.
        if (fAt >= fLines.size())
            throw WsSourceError("line " + std::to_string(fLines.empty() ? 0 : fLines.back().number) +
                                ": a block has no \"end\"");
        if (fLines[fAt].words[0] != "end")
            return false;
        fAt++;
        return true;
    }
    // Being marked as not returning lets the callers use a looked-up value right after the check
    // that calls this.
    [[noreturn]] static void Fail(const WsLine& line, const std::string& reason)
    {
        throw WsSourceError("line " + std::to_string(line.number) + ": " + reason);
    }
    // The checked way to a word: a line that is too short fails with its keyword in the message.
    // Once this has passed for an index, the code reads that and lower indexes directly.
    static const std::string& Word(const WsLine& line, size_t index)
    {
        if (index >= line.words.size())
            Fail(line, "\"" + line.words[0] + "\" needs more values");
        return line.words[index];
    }
    // Parses a whole word as a number, hexadecimal after "0x" and decimal otherwise. A double
    // holds any 32-bit word exactly, so masks and CRCs can pass through it.
    static double Number(const WsLine& line, size_t index)
    {
        const std::string& word = Word(line, index);
        char* end = nullptr;
        const double value = word.compare(0, 2, "0x") == 0 ? double(std::strtoul(word.c_str(), &end, 16))
                                                           : std::strtod(word.c_str(), &end);
        // The empty word needs its own test: strtod takes nothing from it and leaves end at the
        // terminator, which looks like a complete parse.
        if (word.empty() || *end)
            Fail(line, "\"" + word + "\" is not a number");
        return value;
    }
    // Cuts the fraction off, so 2.9 gives 2. The step through int64_t lets 0xFFFFFFFF wrap to -1.
    static int32_t Int(const WsLine& line, size_t index) { return int32_t(int64_t(Number(line, index))); }
    static float Float(const WsLine& line, size_t index) { return float(Number(line, index)); }
    // Reads count consecutive words; the caller's array must have room for that many. A line that
    // ends early fails at the first missing word.
    static void Floats(const WsLine& line, size_t first, float* values, int count)
    {
        for (int i = 0; i < count; i++)
            values[i] = Float(line, first + size_t(i));
    }
    // Finds an optional word anywhere behind the keyword, which is why the search starts at 1.
    static bool Has(const WsLine& line, const std::string& word)
    {
        for (size_t i = 1; i < line.words.size(); i++)
            if (line.words[i] == word)
                return true;
        return false;
    }
    // A word that is a CRC: 0x... as it is, any other the CRC of the name (case-sensitive).
    static uint32_t Crc(const WsLine& line, size_t index)
    {
        const std::string& word = Word(line, index);
        // A hexadecimal word bypasses the hash, so a CRC whose name is not known can be written
        // directly.
        if (word.compare(0, 2, "0x") == 0)
            return uint32_t(Number(line, index));
        return bkStringCRC(word.c_str(), 0);
    }

    // A record that refers to the shared class: kind 0 makes wsClassRecord leave the field list
    // empty, and with no values given the call fails only for a class the schema hasn't.
    WsEntityClass Class(const WsLine& line, const std::string& display) const
    {
        WsEntityClass record;
        std::string error;
        if (!wsClassRecord(fSchema, display, 0, {}, &record, &error))
            Fail(line, error);
        return record;
    }

    // A node's or sector's own copy of its class, with the values of the "set" line.
    WsEntityClass OwnClass(const WsLine& line, const std::string& className) const
    {
        // The class name comes from the header of the sector or node, so a "set" line under a
        // header without a class has nothing to copy.
        if (className.empty())
            Fail(line, "values need a class");
        WsEntityClass own;
        std::string error;
        // Kind 1 starts from the class's defaults each time. A second "set" line therefore
        // replaces the first instead of adding to it, and values that belong together must stand
        // on one line.
        if (!wsClassRecord(fSchema, className, 1, BlockValues(line, 1), &own, &error))
            Fail(line, error);
        return own;
    }

    // FIELD=VALUE words from the index on; VALUE may be numbers separated by commas.
    static WsValues Values(const WsLine& line, size_t first)
    {
        WsValues values;
        for (size_t i = first; i < line.words.size(); i++) {
            const std::string& word = line.words[i];
            const size_t equals = word.find('=');
            // Each word must have a name before its first '='; a bare word here is mostly a slip,
            // such as a blank inside an unquoted text.
            if (equals == std::string::npos || equals == 0)
                Fail(line, "\"" + word + "\" is no FIELD=VALUE");
            // Split at the first '=', so the value itself may contain more of them.
            const std::string text = word.substr(equals + 1);
            // Numbers separated by commas: a vector's or a colour's.
            std::vector<double> numbers;
            const char* at = text.c_str();
            char* end = nullptr;
            for (;;) {
                // Takes one number for each round and goes on only past a comma. "1,2,3" gives
                // three numbers; "5," stops at the empty rest behind the comma, where strtod can't
                // advance.
                numbers.push_back(std::strtod(at, &end));
                if (end == at || *end != ',')
                    break;
                at = end + 1;
            }
            // Numbers only when the word was unquoted and the last parse both advanced and reached
            // the end. "5," and "1,2x" fail that and become texts, and quoting forces a text:
            // NAME="12" is the text 12.
            const bool isNumber = !line.quoted[i] && !text.empty() && end != at && !*end;
            if (isNumber && numbers.size() == 1)
                values.emplace_back(word.substr(0, equals), WsValue(numbers[0]));
            else if (isNumber)
                values.emplace_back(word.substr(0, equals), WsValue(std::initializer_list<double>{}));
            else
                values.emplace_back(word.substr(0, equals), WsValue(text));
            // The numbers go in afterwards because WsValue has no constructor from a vector of
            // doubles; the value added above was an empty list to hold the place.
            if (isNumber && numbers.size() > 1)
                values.back().second.numbers = numbers;
        }
        return values;
    }

    // FIELD=VALUE words from the index on, each FIELD={ (an action list) taking the action lines of its
    // block, in the order of the fields.
    WsValues BlockValues(const WsLine& line, size_t first) const
    {
        // The plain split sees an opening word as FIELD with the text "{"; the loop below swaps
        // these for the action lists.
        WsValues values = Values(line, first);
        size_t block = 0;
        // Values and blocks are matched by order. For A={ N=1 B={ the first block goes to A and
        // the second to B, while N is passed over and uses up no block.
        for (auto& [field, value] : values)
            if (value.isText && value.text == "{" && block < line.blocks.size())
                value = WsValue(ActionBlock(line.blocks[block++]));
        return values;
    }

    // An action line; each FIELD={ (an action list) takes the action lines
    // of its block, in the order of the fields.
    WsAction Action(const WsLine& line) const
    {
        // "after SECONDS" before the fields delays the entry, in milliseconds.
        const bool delayed = line.words.size() > 3 && line.words[2] == "after";
        // The fields start at word 2 behind "action NAME", or at word 4 when "after SECONDS"
        // stands between.
        const WsValues values = BlockValues(line, delayed ? 4 : 2);
        WsAction action;
        std::string error;
        if (!wsActionRecord(fSchema, Word(line, 1), values, &action, &error))
            Fail(line, error);
        if (delayed) {
            const float seconds = Float(line, 3);
            // The comparison is written so that a NaN, which strtod accepts as a word, fails too.
            // The upper bound of a day keeps the milliseconds at 86400000 or less, well inside an
            // int32_t.
            if (!(seconds >= 0.0f && seconds <= 86400.0f))
                Fail(line, "a delay is 0 to 86400 seconds");
            // Rounded and not cut, so that a product just below a whole number of milliseconds
            // doesn't lose one; 1.5 seconds gives 1500.
            action.delay = int32_t(std::lround(seconds * 1000.0f));
        }
        return action;
    }

    // The actions of a block's lines.
    std::vector<WsAction> ActionBlock(const std::vector<WsLine>& lines) const
    {
        std::vector<WsAction> actions;
        for (const WsLine& line : lines) {
            // Folding puts any line up to the "end" into a block, so this is where a foreign line
            // inside an action list is caught.
            if (line.words[0] != "action")
                Fail(line, "an action list holds action lines");
            actions.push_back(Action(line));
        }
        return actions;
    }

    // Applies one world setting. A "callback" goes on to read further lines up to its "end"
    // through the reader's cursor, so this method can't be const as many other setting methods
    // are.
    void WorldSetting(const WsLine& line, WsWorld* world)
    {
        WsWorldBlock& block = world->world;
        const std::string& key = line.words[0];
        if (key == "sectorpools") {
            block.sectorPools = true;
        } else if (key == "heappool") {
            block.heapPool = true;
            world->heapPoolSize = Int(line, 1);
        } else if (key == "streamed") {
            block.streamed = true;
        } else if (key == "perlanguage") {
            block.perLanguage = true;
        } else if (key == "worldgroup" || key == "sectorgroup") {
            // The two settings share their form except for the block count, so the sectors flag
            // picks the member to write and whether that count is read.
            const bool sectors = key == "sectorgroup";
            size_t at = 1;
            // The cursor moves past optional parts. "sectorgroup 3 NAME 4 512" reads kind 3, the
            // name, 4 blocks and 512 kilobytes; "worldgroup 1 512" reads kind 1 and 512 kilobytes.
            const int32_t kind = Int(line, at++);
            std::string name = kind == 3 ? Word(line, at++) : "";
            (sectors ? block.sectorGroupKind : block.worldGroupKind) = kind;
            (sectors ? block.sectorGroupName : block.worldGroupName) = name;
            // In a "sectorgroup" line the kilobytes come after the blocks, so they can be given
            // only together with a block count.
            if (sectors && at < line.words.size())
                block.sectorGroupBlocks = Int(line, at++);
            if (at < line.words.size())
                (sectors ? block.sectorGroupKilobytes : block.worldGroupKilobytes) = Int(line, at++);
        } else if (key == "drawcapacity") {
            block.spriteDrawCapacity = Int(line, 1);
        } else if (key == "scale") {
            block.scale = Float(line, 1);
        } else if (key == "vertices2d") {
            block.vertices2D = Int(line, 1);
        } else if (key == "vertices3d") {
            block.vertices3D = Int(line, 1);
        } else if (key == "rig") {
            block.rigLights = Int(line, 1);
        } else if (key == "callback") {
            WsRenderCallback callback;
            callback.priority = Int(line, 1);
            // The word has to be there; one other than "after" selects the other order.
            callback.after = Word(line, 2) == "after";
            // A callback's actions are the lines below it up to "end", not a FIELD={ block, so
            // they are still in the main list and are taken from the cursor.
            while (!AtEnd()) {
                const WsLine& action = Next();
                if (action.words[0] != "action")
                    Fail(action, "a callback holds action lines");
                callback.actions.push_back(Action(action));
            }
            block.callbacks.push_back(std::move(callback));
        } else if (key == "globalclass") {
            // Records the class by reference, without values of its own.
            world->globalClasses.push_back(Class(line, Word(line, 1)));
        } else {
            Fail(line, "no world setting \"" + key + "\"");
        }
    }

    // Reads the lines of one sector up to its "end". The source's lists must already have their
    // entry for this sector, since their back() is written to.
    void Sector(const WsLine& header, WsSector* sector, WsWorldSource* source)
    {
        sector->name = Word(header, 1);
        std::string className;
        // The assignment inside the call keeps the class name for a later "set" line while the
        // header's reference to the class is stored.
        if (header.words.size() > 3 && header.words[2] == "class")
            sector->entityClass = Class(header, className = header.words[3]);
        // Words that fill the source's lists and the nodes are handled here; the rest goes to
        // SectorSetting, which fails on a word it doesn't know.
        while (!AtEnd()) {
            const WsLine& line = Next();
            const std::string& key = line.words[0];
            if (key == "node")
                sector->nodes.push_back(Node(line));
            else if (key == "set")
                sector->entityClass = OwnClass(line, className);
            else if (key == "file")
                source->sectorFiles.back().push_back(Word(line, 1));
            else if (key == "lightmatrix")
                source->sectorLightMatrices.back().push_back(
                    {Word(line, 1), Word(line, 2), {Int(line, 3), Int(line, 4), Int(line, 5)}, Word(line, 6)});
            else if (key == "shape")
                source->sectorShapes.back().push_back(Shape(line));
            else if (key == "texture")
                source->sectorTextures.back().push_back(Texture(line));
            else if (key == "actor")
                source->sectorActors.back().push_back(
                    {Word(line, 1), Word(line, 2), Word(line, 3), line.words.size() > 4 && Word(line, 4) == "faded"});
            else if (key == "collisionmesh")
                source->sectorCollisionMeshes.back().push_back({Word(line, 1), Word(line, 2), Word(line, 3)});
            else if (key == "packageblock")
                source->sectorPackageBlocks.back() = PackageBlock(line);
            else
                SectorSetting(line, sector);
        }
    }

    // A package block size: a power of two from 32 (the alignment the
    // loaded data keeps) to 2048 (a disc sector).
    static uint32_t PackageBlock(const WsLine& line)
    {
        // Kept signed for the range check, so that a negative number is refused and doesn't turn
        // into a large size.
        const int32_t bytes = Int(line, 1);
        // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is
        // 64. The range test comes first, so 0 never reaches this one.
        if (bytes < 32 || bytes > 2048 || (bytes & (bytes - 1)) != 0)
            Fail(line, "a package block is a power of two from 32 to 2048 bytes");
        return uint32_t(bytes);
    }

    // Its pictures, and the frame time after "every" at the end.
    static WsTextureSource Texture(const WsLine& line)
    {
        // The two checked words are read before the range is built, which makes sure that three
        // words exist and begin() + 3 is at most end().
        WsTextureSource texture{Word(line, 1), Word(line, 2), {line.words.begin() + 3, line.words.end()}};
        const size_t count = line.words.size();
        // "every" counts only as the last word but one, and five words are the least that can hold
        // it: texture NAME PICTURE every MS.
        if (count >= 5 && line.words[count - 2] == "every") {
            texture.frameMilliseconds = Int(line, count - 1);
            if (texture.frameMilliseconds <= 0)
                Fail(line, "a frame's time is a positive number of milliseconds");
            // The range took in every word to the end of the line, so "every" and its number are
            // removed from the pictures again.
            texture.laterFrames.resize(texture.laterFrames.size() - 2);
        }
        return texture;
    }

    // Reads a shape by its second value. Numbers are read only for a box or a ball; the heads and
    // the face return early with the structure's defaults for the rest.
    static WsShapeSource Shape(const WsLine& line)
    {
        WsShapeSource shape;
        shape.name = Word(line, 1);
        shape.ball = Word(line, 2) == "ball";
        // Word 2 was checked on the line above, so it can be read directly from here on.
        shape.closedHead = line.words[2] == "headclosed";
        shape.head = line.words[2] == "head" || shape.closedHead;
        shape.face = line.words[2] == "face";
        if (shape.head || shape.face)
            return shape;
        if (!shape.ball && line.words[2] != "box")
            Fail(line, "a shape is a box, a ball, the head, the closed head or a face part");
        // The word is looked for at the end only, and is taken off the count below: a cube has 7
        // words, a cuboid 9, or 8 and 10 when faded.
        shape.faded = line.words.back() == "faded";
        // A box of one edge is a cube; of three (six numbers in all, the colour's too) a cuboid.
        const int edges = !shape.ball && line.words.size() - size_t(shape.faded) == 9 ? 3 : 1;
        // With one edge the same word is read three times, so the size always has three values and
        // the range test below needs no case for cubes.
        for (int k = 0; k < 3; k++)
            shape.size[k] = Float(line, 3 + size_t(edges == 3 ? k : 0));
        // The colour starts behind the edges: at word 4 for a cube and word 6 for a cuboid. A ball
        // has its ring count at word 4, which moves its colour to word 5.
        size_t colour = 3 + size_t(edges);
        if (shape.ball)
            shape.rings = Int(line, colour++);
        for (int c = 0; c < 3; c++)
            shape.colour[c] = uint8_t(Int(line, colour + size_t(c)));
        // Written as a negated comparison so that a NaN size is refused along with zero and
        // negative ones.
        if (!(shape.size[0] > 0.0f && shape.size[1] > 0.0f && shape.size[2] > 0.0f) || shape.rings < 2)
            Fail(line, "a shape needs a size above 0 and at least 2 rings");
        return shape;
    }

    // Applies one line to a sector's own record. Words that take no value and set one flag to true
    // are found in a table; the others have a branch each.
    void SectorSetting(const WsLine& line, WsSector* sector)
    {
        // Maps each word to the member it sets. Another flag that is switched on by a bare word
        // needs just a row here.
        static const std::map<std::string, bool WsSector::*> flags = {
            {"packageneeded", &WsSector::packageNeeded},
            {"alwaysloaded", &WsSector::alwaysLoaded},
            {"outsiderooms", &WsSector::outsideRooms},
            {"visibilityneedspackage", &WsSector::visibilityNeedsPackage},
            {"updatesneedpackage", &WsSector::updatesNeedPackage},
            {"reservedgroup", &WsSector::reservedGroup},
        };
        const std::string& key = line.words[0];
        auto colour = [&](uint8_t* rgb, size_t first) {
            for (int i = 0; i < 3; i++)
                rgb[i] = uint8_t(Int(line, first + size_t(i)));
        };
        if (auto flag = flags.find(key); flag != flags.end()) {
            sector->*(flag->second) = true;
        } else if (key == "inactive") {
            sector->active = false;
        } else if (key == "invisible") {
            sector->visible = false;
        } else if (key == "ambient") {
            colour(sector->ambient, 1);
            // The colour alone does not make the ambient light the sector's own; the line must
            // also say "own". A room's "ambient" line needs no such word.
            sector->ownAmbient = Has(line, "own");
        } else if (key == "fog") {
            sector->fog = true;
            colour(sector->fogColour, 1);
            sector->fogNear = Float(line, 4);
            sector->fogFar = Float(line, 5);
            sector->fogTime = Float(line, 6);
            // As with the ambient colour, "own" is a separate choice and may stand anywhere on the
            // line.
            sector->ownFog = Has(line, "own");
        } else if (key == "flip") {
            colour(sector->flip, 1);
        } else if (key == "privatepool") {
            sector->privatePool = Int(line, 1);
        } else if (key == "owngroup") {
            // Goes through Crc, so a name is hashed with its case kept, unlike the texture names
            // of a batch, which are hashed in lower case.
            sector->ownGroup = Crc(line, 1);
        } else if (key == "vectors") {
            Floats(line, 1, sector->vectors[0], 3);
            Floats(line, 4, sector->vectors[1], 3);
        } else if (key == "batch") {
            WsSpriteBatch batch;
            // The word "none" stands for a batch without a texture and is written as CRC 0 instead
            // of being hashed.
            batch.textureCrc = Word(line, 1) == "none" ? 0 : bkStringLwrCRC(Word(line, 1).c_str(), 0);
            batch.renderMode = Int(line, 2);
            // The value is optional; without it the batch keeps the default of its structure.
            if (line.words.size() > 3)
                batch.value = Int(line, 3);
            sector->spriteBatches.push_back(batch);
        } else if (key == "sprite") {
            // Sprites have no batch name of their own and join the last batch read, so the order
            // of the lines decides where they go.
            if (sector->spriteBatches.empty())
                Fail(line, "a sprite belongs to a batch");
            WsSprite sprite;
            Floats(line, 1, sprite.position, 3);
            sprite.width = Float(line, 4);
            sprite.height = Float(line, 5);
            // Up to four colour channels may follow, as many as the line has; the channels left
            // out keep their defaults. A fifth is not read.
            for (size_t i = 0; i < 4 && 6 + i < line.words.size(); i++)
                sprite.colour[i] = uint8_t(Int(line, 6 + i));
            sector->spriteBatches.back().sprites.push_back(sprite);
        } else {
            Fail(line, "no sector setting \"" + key + "\"");
        }
    }

    // A setting every node has; false when the line is none.
    bool NodeSetting(const WsLine& line, WsNode* node) const
    {
        // The words that may follow "paused". "paused hidden" sets a pause condition here, while
        // the plain setting "hidden" further down clears the node's shown flag.
        static const std::map<std::string, bool WsNode::*> paused = {
            {"hidden", &WsNode::pausedWhileHidden},
            {"roomhidden", &WsNode::pausedWhileRoomHidden},
            {"sectorhidden", &WsNode::pausedWhileSectorHidden},
            {"outsideroom", &WsNode::pausedOutsideRoom},
            {"outsidesector", &WsNode::pausedOutsideSector},
            {"packageonly", &WsNode::updatedWithPackageOnly},
        };
        const std::string& key = line.words[0];
        if (key == "position" || key == "scale" || key == "orientation") {
            // The first of the three lines creates the placement with its defaults and the later
            // ones fill in the same one, so they may come in any order and a node with none of
            // them has no placement.
            WsPlacement& placement = node->transform ? *node->transform : node->transform.emplace();
            float* values = key == "position" ? placement.position : key == "scale" ? placement.scale
                                                                                     : placement.orientation;
            // An orientation has four numbers, a position and a scale three.
            Floats(line, 1, values, key == "orientation" ? 4 : 3);
        } else if (key == "bounds") {
            // The flag tells bounds that were given apart from the default ones, which may hold
            // the same numbers.
            node->boundsGiven = true;
            Floats(line, 1, node->boundsMin, 3);
            Floats(line, 4, node->boundsMax, 3);
        } else if (key == "disabled") {
            node->enabled = false;
        } else if (key == "hidden") {
            node->shown = false;
        } else if (key == "moving") {
            node->isStatic = false;
        } else if (key == "running") {
            node->actionListRunning = true;
        } else if (key == "userflags") {
            node->userFlags = uint32_t(Number(line, 1));
        } else if (key == "timer") {
            node->timer = Float(line, 1);
            // The value and the running state are separate: "timer 5" sets the time, and "timer 5
            // running" also marks the timer as running.
            node->timerRunning = Has(line, "running");
        } else if (key == "counter") {
            node->counter = Int(line, 1);
        } else if (key == "portals") {
            node->checksPortals = true;
        } else if (key == "target") {
            node->target = Word(line, 1);
        } else if (key == "paused") {
            auto flag = paused.find(Word(line, 1));
            // The table must know the word, as it is used as a pointer to a member right below.
            if (flag == paused.end())
                Fail(line, "no pause \"" + line.words[1] + "\"");
            node->*(flag->second) = true;
        } else if (key == "nodeaction") {
            // Appended in the order of the lines, so several "nodeaction" lines make one list.
            node->actions.push_back(Action(line));
        } else {
            // Not an error yet: the caller reports the word together with the kind of node it was
            // reading, or tries another meaning.
            return false;
        }
        return true;
    }

    // A decal system's own settings; false when the line is none of them.
    static bool DecalSetting(const WsLine& line, WsDecalSystem* decals)
    {
        // Knows only the decal system's own words. Node asks this first and hands a refused line
        // to AdvancedSetting, so a word used in both places would be taken here.
        const std::string& key = line.words[0];
        if (key == "vertices") {
            decals->vertexCount = Int(line, 1);
        } else if (key == "limits") {
            decals->decalLimit = Int(line, 1);
            decals->movingLimit = Int(line, 2);
            decals->facingLimit = Int(line, 3);
        } else if (key == "texture") {
            decals->textureCrc = bkStringLwrCRC(Word(line, 1).c_str(), 0);
            decals->textureDeploy = Int(line, 2);
        } else if (key == "slot") {
            decals->slotSize = Int(line, 1);
            // One number serves both sizes: "slot 64" gives 64 and 64, "slot 64 32" gives 64 and
            // 32.
            decals->secondSize = Int(line, line.words.size() > 2 ? 2 : 1);
        } else if (key == "zbias") {
            decals->zBias = Float(line, 1);
        } else if (key == "facing") {
            decals->facingUpdatesPerSecond = Int(line, 1);
            decals->facingAngle = Float(line, 2);
            decals->facingDistance = Float(line, 3);
        } else if (key == "keep") {
            // "keep", "opaque" and "unlit" each switch a flag off and "zwrite" switches one on.
            // There are no words for the opposite, so leaving the line out means the default.
            decals->replaceOldest = false;
        } else if (key == "opaque") {
            decals->blending = false;
        } else if (key == "unlit") {
            decals->lighting = false;
        } else if (key == "zwrite") {
            decals->depthWrite = true;
        } else {
            return false;
        }
        return true;
    }

    // Takes the settings that advanced nodes add and passes any other line to NodeSetting for the
    // common ones. A false therefore means that neither knew the word.
    bool AdvancedSetting(const WsLine& line, WsAdvancedNode* node) const
    {
        const std::string& key = line.words[0];
        if (key == "drawdistance")
            node->drawDistance = Float(line, 1);
        else if (key == "lightmask")
            node->lightMask = uint32_t(Number(line, 1));
        else if (key == "viewmask")
            node->viewMask = uint32_t(Number(line, 1));
        else if (key == "follow" || key == "attach") {
            // "follow" copies the named node's position only, "attach" its orientation and scale as well;
            // either may carry an offset in the followed node's space: "follow NAME X Y Z".
            const bool whole = key == "attach";
            // "follow" and "attach" both replace an attachment set before, since a node has room
            // for one. They differ in the two flags taken from whole; the offset starts absent.
            node->attachment = WsAttachment{Word(line, 1), "", true, whole, whole, std::nullopt};
            // Exactly two or five words, so an offset with a number missing, as in "follow NAME 1
            // 2", is refused instead of being ignored.
            if (line.words.size() != 2 && line.words.size() != 5)
                Fail(line, "\"" + key + "\" takes a name and, for an offset, three numbers");
            if (line.words.size() == 5) {
                WsPlacement offset;
                // Only the position of the offset is read; its scale and orientation keep the
                // defaults of WsPlacement.
                for (size_t i = 0; i < 3; i++)
                    offset.position[i] = Float(line, 2 + i);
                node->attachment->offset = offset;
            }
        } else
            return NodeSetting(line, &node->node);
        return true;
    }

    // Applies one line to a condition: its timing, the operator, the operands and the actions.
    // Words it doesn't know are tried as common node settings before they are reported.
    void ConditionSetting(const WsLine& line, WsCondition* condition) const
    {
        // The numbers are the kinds as they are stored. The check for a threshold below depends on
        // those that need a number being 4 and above.
        static const std::map<std::string, int32_t> operators = {
            {"and", 0}, {"or", 1}, {"none", 2}, {"one", 3}, {"morethan", 4}, {"fewerthan", 5}, {"exactly", 6}};
        static const std::map<std::string, int32_t> modifiers = {{"not", 1}, {"rising", 2}, {"falling", 3}};
        const std::string& key = line.words[0];
        if (key == "group") {
            condition->group = Int(line, 1);
        } else if (key == "priority") {
            condition->priority = Int(line, 1);
        } else if (key == "poll") {
            // "frames" selects 1 and any other word 2, followed by the interval.
            condition->pollMode = Word(line, 1) == "frames" ? 1 : 2;
            condition->pollInterval = Int(line, 2);
        } else if (key == "repeat" && Word(line, 1) == "once") {
            // This case is tested before the general "repeat", which would try to read the word
            // "once" as a count and fail.
            condition->repeatMode = 1;
        } else if (key == "repeat") {
            condition->repeatMode = 2;
            // For "repeat 5 seconds 2 testagain" the count is 5, the unit 0 because the word isn't
            // "frames", the delay 2, and the test-again flag is set.
            condition->repeatCount = Int(line, 1);
            condition->rearmUnit = Word(line, 2) == "frames" ? 1 : 0;
            condition->rearmDelay = Int(line, 3);
            condition->testAgainWhenDone = Has(line, "testagain");
        } else if (key == "delete") {
            condition->deleteWhenDone = true;
        } else if (key == "operator") {
            auto kind = operators.find(Word(line, 1));
            if (kind == operators.end())
                Fail(line, "no operator \"" + line.words[1] + "\"");
            condition->expression.kind = kind->second;
            // "morethan", "fewerthan" and "exactly" compare against a number, so they require one;
            // the other operators ignore what follows them.
            if (kind->second >= 4)
                condition->expression.threshold = Int(line, 2);
        } else if (key == "when") {
            size_t at = 1;
            int32_t modifier = 0;
            // The modifier is optional and moves the identifier by one word. "when not NAME F=1"
            // gives modifier 1 and takes NAME from word 2; "when NAME F=1" gives 0 and takes it
            // from word 1.
            if (auto found = modifiers.find(Word(line, at)); found != modifiers.end()) {
                modifier = found->second;
                at++;
            }
            WsOperand operand;
            std::string error;
            // Uses Values and not BlockValues, so an operand's arguments can be numbers and texts
            // but not action lists.
            if (!wsConditionOperand(fSchema, Word(line, at), Values(line, at + 1), &operand, &error))
                Fail(line, error);
            operand.modifier = modifier;
            // Each "when" line adds one operand; how they combine is set by the "operator" line,
            // which may come before or after them.
            condition->expression.operands.push_back(std::move(operand));
        } else if (key == "watch") {
            // The second value is a number used as a flag: 0 is false and any other is true.
            condition->watched.push_back({Word(line, 1), Int(line, 2) != 0});
        } else if (key == "action") {
            condition->actions.push_back(Action(line));
        } else if (!NodeSetting(line, &condition->node)) {
            Fail(line, "no condition setting \"" + key + "\"");
        }
    }

    // Applies one line to a controller. Bindings depend on the channel read before them, so here
    // the order of the lines matters.
    void ControllerSetting(const WsLine& line, WsController* controller) const
    {
        const std::string& key = line.words[0];
        if (key == "pad") {
            controller->pad = Int(line, 1);
        } else if (key == "channel") {
            WsChannel channel;
            channel.name = Word(line, 1);
            size_t at = 2;
            // The optional word pushes the three numbers along by one: they start at word 2
            // without it and at word 3 with it.
            if (Word(line, at) == "autorepeat") {
                channel.autoRepeat = true;
                at++;
            }
            channel.delay = Float(line, at);
            channel.rate = Float(line, at + 1);
            channel.kind = Int(line, at + 2);
            controller->channels.push_back(channel);
        } else if (key == "bind") {
            // A binding names no channel and goes to the last one, so without a channel there is
            // nothing to attach it to.
            if (controller->channels.empty())
                Fail(line, "a binding belongs to a channel");
            controller->channels.back().bindings.push_back(
                {Int(line, 1), Int(line, 2), Int(line, 3), Has(line, "invert")});
        } else if (key == "stick") {
            const int32_t index = Int(line, 1);
            // Checked before the index is used on the array below.
            if (index < 0 || index > 1)
                Fail(line, "sticks are 0 and 1");
            controller->sticks[size_t(index)] = {Int(line, 2), Int(line, 3), Float(line, 4)};
        } else if (!NodeSetting(line, &controller->node)) {
            Fail(line, "no controller setting \"" + key + "\"");
        }
    }

    // A private copy of the element class (a knot's or a segment's) with the line's values from `first` on.
    WsElementClass ElementCopy(const WsLine& line, const WsEntityClass& header, size_t first) const
    {
        WsEntityClass own;
        std::string error;
        if (!wsClassRecord(fSchema, header.name, 1, Values(line, first), &own, &error))
            Fail(line, error);
        // Keeps the parts that differ or are needed for one element. The class name and the kind
        // stay in the header, which the spline stores once for its elements.
        return WsElementClass{own.nodeClassCrc, own.signature, own.fields};
    }

    // Applies one line to a spline. Knots and segments are kept in the order of their lines, and
    // segments refer to their ends by number.
    void SplineSetting(const WsLine& line, WsSpline* spline) const
    {
        const std::string& key = line.words[0];
        if (key == "length") {
            spline->length = Float(line, 1);
        } else if (key == "knot") {
            WsKnot knot;
            // The position takes words 1 to 3, so the values of a knot's class copy start at word
            // 4.
            Floats(line, 1, knot.position, 3);
            // With a knot class each knot carries its own copy, the values after the position.
            if (spline->knotClass)
                knot.entityClass = ElementCopy(line, *spline->knotClass, 4);
            else if (line.words.size() > 4)
                Fail(line, "a knot's values need a knot class");
            spline->knots.push_back(knot);
        } else if (key == "segment") {
            WsSegment segment;
            // "linear" gives 0 and any other word 1; the kind decides below whether there is a
            // second control vector.
            segment.kind = Word(line, 1) == "linear" ? 0 : 1;
            segment.start = Int(line, 2);
            segment.end = Int(line, 3);
            Floats(line, 4, segment.controlA, 3);
            // The first control vector ends at word 6. A linear segment has its length, roll and
            // speed at words 7 to 9; the other kind has its second vector there and the three
            // numbers at 10 to 12.
            size_t at = 7;
            if (segment.kind) {
                Floats(line, at, segment.controlB, 3);
                at += 3;
            }
            segment.length = Float(line, at);
            segment.roll = Float(line, at + 1);
            segment.speed = Float(line, at + 2);
            // With a segment class each segment carries its own copy, the values after the speed.
            if (spline->segmentClass) {
                // Called with empty values too, so that each segment carries a full record of
                // defaults when a class is set.
                segment.entityClass = ElementCopy(line, *spline->segmentClass, at + 3);
            } else if (line.words.size() > at + 3) {
                // Without this, values meant for a class that was never named would be dropped
                // without a word.
                Fail(line, "a segment's values need a segment class");
            }
            spline->segments.push_back(segment);
        } else if (key == "segmentclass" || key == "knotclass") {
            const bool knots = key == "knotclass";
            // The copies are made as each element's line is read, so a class named later would
            // leave the earlier elements without a record.
            if (knots ? !spline->knots.empty() : !spline->segments.empty())
                Fail(line, knots ? "the knot class comes before the knots" : "the segment class comes before the segments");
            // The header names the class; each element's record holds the values.
            WsEntityClass header = Class(line, Word(line, 1));
            // Class gives kind 0, a plain reference to the shared class. The elements have values
            // of their own, so the header is marked as a private copy.
            header.kind = 1;
            (knots ? spline->knotClass : spline->segmentClass) = header;
        } else if (!AdvancedSetting(line, &spline->node)) {
            Fail(line, "no spline setting \"" + key + "\"");
        }
    }

    // The legend of a cell array: each character's cell.
    using WsCellLegend = std::map<char, WsCell>;

    // A navigation mesh's line: point X Y; connected N (the first N edges are
    // connected); edge A B TYPE VALUE; zone P0 P1 P2 [P3] values V1 V2 sides
    // LIST... (one list a side: edge indices joined by commas, "-" for none);
    // link EDGE ZONE MESH; worldspace; floats F F F F F F.
    void NavMeshSetting(const WsLine& line, WsNavMesh* mesh) const
    {
        const std::string& key = line.words[0];
        if (key == "point") {
            mesh->points.push_back({Float(line, 1), Float(line, 2)});
        } else if (key == "connected") {
            // A count and not a list: the connected edges have to be the first ones among the
            // "edge" lines.
            mesh->connectedEdges = Int(line, 1);
        } else if (key == "edge") {
            WsNavEdge edge;
            edge.points[0] = Int(line, 1);
            edge.points[1] = Int(line, 2);
            edge.type = Int(line, 3);
            edge.value = Float(line, 4);
            mesh->edges.push_back(edge);
        } else if (key == "zone") {
            WsNavZone zone;
            size_t at = 1;
            // The number of points is not written, so the indices run up to the word "values". If
            // that word is missing, the next word that is no number fails, or the reads behind it
            // do.
            for (; at < line.words.size() && line.words[at] != "values"; at++)
                zone.points.push_back(Int(line, at));
            // Checked before the rest is read, so that the count can be compared with the number
            // of sides further down.
            if (zone.points.size() != 3 && zone.points.size() != 4)
                Fail(line, "a zone has three or four points");
            zone.values[0] = Float(line, at + 1);
            zone.values[1] = Float(line, at + 2);
            if (Word(line, at + 3) != "sides")
                Fail(line, "a zone's sides follow \"sides\"");
            // Steps over "values", its two numbers and "sides". In "zone 0 1 2 values 1 1 sides
            // 0,1 - 2" the loop above stopped at word 4, so the lists start at word 8: edges 0 and
            // 1, none, and edge 2.
            for (at += 4; at < line.words.size(); at++) {
                std::vector<int32_t> side;
                // A side without edges is still added, as an empty list, so that the lists stay
                // matched to the points.
                if (line.words[at] != "-") {
                    std::stringstream list(line.words[at]);
                    std::string index;
                    while (std::getline(list, index, ',')) {
                        char* end = nullptr;
                        const long value = std::strtol(index.c_str(), &end, 10);
                        // The same test as for other numbers: an empty piece, as in "1,,2", or
                        // trailing characters are refused.
                        if (index.empty() || *end)
                            Fail(line, "\"" + index + "\" is no edge index");
                        side.push_back(int32_t(value));
                    }
                }
                zone.sides.push_back(side);
            }
            if (zone.sides.size() != zone.points.size())
                Fail(line, "a zone lists one side per point");
            // Quadrilaterals come first in the record.
            if (zone.points.size() == 4 && !mesh->zones.empty() && mesh->zones.back().points.size() == 3)
                Fail(line, "the quadrilaterals come before the triangles");
            // The zones before this one are already in order, quadrilaterals first, so comparing
            // with the last one was enough to keep the whole list in order.
            mesh->zones.push_back(zone);
        } else if (key == "link") {
            // The edge and the zone are numbers, while the other mesh is given by name and stored
            // as its lower-case CRC.
            mesh->links.push_back({Int(line, 1), Int(line, 2), bkStringLwrCRC(Word(line, 3).c_str(), 0)});
        } else if (key == "worldspace") {
            mesh->worldSpace = true;
        } else if (key == "floats") {
            for (size_t i = 0; i < 6; i++)
                mesh->values[i] = Float(line, i + 1);
        } else if (!NodeSetting(line, &mesh->node)) {
            Fail(line, "no navmesh setting \"" + key + "\"");
        }
    }

    // Applies one line to a cell array. Legend and rows are only collected here, in the caller's
    // variables; CellArrayRows turns them into cells after the last line.
    void CellArraySetting(const WsLine& line, WsCellArray* cells, WsCellLegend* legend,
                          std::vector<std::string>* rows) const
    {
        const std::string& key = line.words[0];
        if (key == "cellsize") {
            cells->cellSize = Float(line, 1);
        } else if (key == "value") {
            cells->secondValue = Float(line, 1);
        } else if (key == "first") {
            cells->firstColumn = Int(line, 1);
            cells->firstRow = Int(line, 2);
        } else if (key == "cellclass") {
            // A cell's record is built when its legend line is read, so a class named afterwards
            // would not reach the cells already there.
            if (!legend->empty())
                Fail(line, "the cell class comes before the legend");
            WsEntityClass header = Class(line, Word(line, 1));
            // The cells carry their own values, so the header is a private copy and not the plain
            // reference that Class returns.
            header.kind = 1;
            cells->cellClass = header;
        } else if (key == "legend") {
            const std::string& character = Word(line, 1);
            // The rows are read one character at a time, so a longer name could never be matched.
            if (character.size() != 1)
                Fail(line, "a legend names one character");
            WsCell cell;
            // Under a cell class every cell carries its record: a cell of none gets the class's defaults.
            if (Word(line, 2) == "none" && cells->cellClass) {
                // An empty cell still needs a record of the right layout here, so the copy is made
                // without values. Its flags stay as the structure has them.
                WsEntityClass own;
                std::string error;
                if (!wsClassRecord(fSchema, cells->cellClass->name, 1, {}, &own, &error))
                    Fail(line, error);
                cell.entityClass = WsElementClass{own.nodeClassCrc, own.signature, own.fields};
            } else if (Word(line, 2) != "none") {
                size_t at = 2;
                // Without a "flags" word the first flag is on and the other eight are off.
                std::string bits = "100000000";
                if (Word(line, 2) == "flags") {
                    bits = Word(line, 3);
                    // The flags take up words 2 and 3, so the values start at word 4 instead of
                    // word 2.
                    at = 4;
                }
                // Exactly nine characters of 0 and 1; the loop below reads nine without looking at
                // the length.
                if (bits.size() != 9 || bits.find_first_not_of("01") != std::string::npos)
                    Fail(line, "a cell's flags are nine of 0 and 1");
                for (size_t i = 0; i < 9; i++)
                    cell.flags[i] = bits[i] == '1';
                if (cells->cellClass) {
                    WsEntityClass own;
                    std::string error;
                    if (!wsClassRecord(fSchema, cells->cellClass->name, 1, Values(line, at), &own, &error))
                        Fail(line, error);
                    cell.entityClass = WsElementClass{own.nodeClassCrc, own.signature, own.fields};
                } else if (line.words.size() > at) {
                    // Values can be laid out only by a class, so they are refused without one, as
                    // for knots and segments.
                    Fail(line, "a cell's values need a cell class");
                }
            }
            (*legend)[character[0]] = cell;
        } else if (key == "row") {
            const std::string& text = Word(line, 1);
            // Equal lengths are needed because the first row's length gives the column count for
            // the whole array.
            if (!rows->empty() && text.size() != rows->front().size())
                Fail(line, "every row is as long as the first");
            // A character must have its legend line before the row that uses it. CellArrayRows
            // relies on this: its lookup with at() would throw an exception that wsReadWorldSource
            // does not catch.
            for (char c : text)
                if (!legend->count(c))
                    Fail(line, std::string("no legend for '") + c + "'");
            rows->push_back(text);
        } else if (!NodeSetting(line, &cells->node)) {
            Fail(line, "no cell array setting \"" + key + "\"");
        }
    }

    // The cells of the rows through the legend, and the bounds they give.
    static void CellArrayRows(WsCellArray* cells, const WsCellLegend& legend, const std::vector<std::string>& rows)
    {
        // Without rows there are no columns either, and the last column and row end up one below
        // the first.
        const int32_t columns = rows.empty() ? 0 : int32_t(rows.front().size());
        // The last column is included in the range: first column 2 with five characters in a row
        // gives 6.
        cells->lastColumn = cells->firstColumn + columns - 1;
        cells->lastRow = cells->firstRow + int32_t(rows.size()) - 1;
        // Cells are stored row by row, in the order of the "row" lines and from left to right
        // within each.
        for (const std::string& row : rows)
            for (char c : row)
                cells->cells.push_back(legend.at(c));
    }

    // Three bytes from three consecutive words. Colours of overlays have four whole numbers and go
    // through OverlayColour instead.
    static void Colour(const WsLine& line, size_t first, uint8_t* rgb)
    {
        for (int i = 0; i < 3; i++)
            rgb[i] = uint8_t(Int(line, first + size_t(i)));
    }

    // Applies one line to a room. "portal" and "needs" add to a list, so each line names one; most
    // other settings overwrite what an earlier line set.
    void RoomSetting(const WsLine& line, WsRoom* room) const
    {
        const std::string& key = line.words[0];
        if (key == "ambient") {
            Colour(line, 1, room->ambient);
            // Naming a colour makes the ambient light the room's own, without the extra word that
            // a sector's line needs.
            room->ownAmbient = true;
        } else if (key == "fog") {
            room->fog = true;
            room->ownFog = true;
            Colour(line, 1, room->fogColour);
            room->fogNear = Float(line, 4);
            room->fogFar = Float(line, 5);
            room->fogTime = Float(line, 6);
        } else if (key == "nofog") {
            // Different from leaving fog out: the room takes charge of the fog and says there is
            // none, while a room with neither line leaves its own-fog flag unset.
            room->ownFog = true;
            room->fog = false;
        } else if (key == "flip") {
            Colour(line, 1, room->flip);
        } else if (key == "portal") {
            room->portals.push_back(Word(line, 1));
        } else if (key == "reattach") {
            room->reattachNode = Word(line, 1);
        } else if (key == "needs") {
            room->sectors.push_back(Word(line, 1));
        } else if (!AdvancedSetting(line, &room->node)) {
            Fail(line, "no room setting \"" + key + "\"");
        }
    }

    // Applies one line to a portal. The looking and passing flags start out true, and the words
    // here only switch them off, so several of these lines add up.
    void PortalSetting(const WsLine& line, WsPortal* portal) const
    {
        const std::string& key = line.words[0];
        if (key == "view" || key == "crossing") {
            Floats(line, 1, key == "view" ? portal->view : portal->crossing, 4);
        } else if (key == "area") {
            // Sets the view and the crossing rectangle to the same four numbers. A "view" or
            // "crossing" line after it can still change one of the two.
            Floats(line, 1, portal->view, 4);
            Floats(line, 1, portal->crossing, 4);
        } else if (key == "axis") {
            portal->axis = Int(line, 1);
        } else if (key == "back" || key == "front") {
            (key == "back" ? portal->backRoom : portal->frontRoom) = Word(line, 1);
            // The view chains on by default; the word stops it for the side named on this line and
            // leaves the other as it is.
            if (Has(line, "nochain"))
                (key == "back" ? portal->backChains : portal->frontChains) = false;
        } else if (key == "oneway") {
            // Seen and passed from the back room only.
            portal->lookFromFront = portal->passFromFront = false;
        } else if (key == "closed") {
            // Stops the view from both sides but leaves passing alone; "impassable" does the
            // opposite. Both lines together shut the portal for either use.
            portal->lookFromFront = portal->lookFromBack = false;
        } else if (key == "impassable") {
            portal->passFromFront = portal->passFromBack = false;
        } else if (key == "link") {
            portal->linkedPortal = Word(line, 1);
        } else if (key == "endschain") {
            portal->endsChain = true;
        } else if (key == "close") {
            portal->closeDistance = Float(line, 1);
        } else if (key == "fade") {
            portal->fadeDistance = Float(line, 1);
            // The colour follows the distance, so it starts at word 2, and the line must give it.
            Colour(line, 2, portal->fillColour);
        } else if (!AdvancedSetting(line, &portal->node)) {
            Fail(line, "no portal setting \"" + key + "\"");
        }
    }

    // Applies one line to a light. The type's name is itself the keyword and carries the numbers
    // that this type needs.
    void LightSetting(const WsLine& line, WsLight* light) const
    {
        static const std::map<std::string, int32_t> types = {{"directional", 1}, {"point", 2}, {"spot", 3}};
        const std::string& key = line.words[0];
        if (key == "colour") {
            Colour(line, 1, light->colour);
        } else if (auto type = types.find(key); type != types.end()) {
            light->type = type->second;
            // "directional" takes no number, "point 500" a falloff of 500, and "spot 500 0.8" a
            // falloff and a cone angle of 0.8 radians. A camera's field of view, in contrast, is
            // written in degrees.
            if (type->second >= 2)
                light->falloff = Float(line, 1);
            if (type->second == 3)
                light->coneAngle = Float(line, 2);
        } else if (!AdvancedSetting(line, &light->node)) {
            Fail(line, "no dynamic_light setting \"" + key + "\"");
        }
    }

    // ---- overlay sets and overlays

    // An overlay's own setting (or a node setting); false when the line is neither.
    bool OverlaySetting(const WsLine& line, WsOverlay* overlay) const
    {
        // The last step before the common node settings for overlays. The handlers of the single
        // kinds try their own words first and then come here, so a kind can give a word a meaning
        // of its own.
        const std::string& key = line.words[0];
        if (key == "priority")
            overlay->priority = int8_t(Int(line, 1));
        else if (key == "size")
            overlay->width = Float(line, 1), overlay->height = Float(line, 2);
        else if (key == "pivot")
            overlay->pivotX = Float(line, 1), overlay->pivotY = Float(line, 2);
        else if (key == "clip")
            overlay->clip = true;
        else if (key == "renderstate")
            overlay->renderState = Class(line, Word(line, 1));
        else
            return NodeSetting(line, &overlay->node);
        // Reached when one of the branches took the line; the fall-back to NodeSetting returns its
        // own answer.
        return true;
    }

    static WsColour OverlayColour(const WsLine& line)
    {
        // Four whole numbers, not cut to bytes, as WsColour takes them.
        return {Int(line, 1), Int(line, 2), Int(line, 3), Int(line, 4)};
    }

    // An alignment by name or number: left, centre, right (top, centre, bottom).
    static int32_t Alignment(const WsLine& line, size_t index)
    {
        static const std::map<std::string, int32_t> names = {{"left", 0},   {"top", 0},    {"centre", 1},
                                                             {"right", 2}, {"bottom", 2}};
        // One table serves both directions, as "left" and "top" are both 0 and "right" and
        // "bottom" both 2. A word it doesn't know must be a number, or Int reports it.
        auto name = names.find(Word(line, index));
        return name != names.end() ? name->second : Int(line, index);
    }

    // A name with an optional deploy location after it.
    static void Resource(const WsLine& line, std::string* name, int32_t* deploy)
    {
        *name = Word(line, 1);
        // Without the number the deploy location keeps the default that the structure came with.
        if (line.words.size() > 2)
            *deploy = Int(line, 2);
    }

    // What the texture overlay and the box share; false when the line is none of it.
    bool TexturedSetting(const WsLine& line, WsTexturedOverlay* textured) const
    {
        // Stands between the two kinds of textured overlay and OverlaySetting: each handles its
        // one special word and passes the rest here.
        const std::string& key = line.words[0];
        if (key == "texture")
            Resource(line, &textured->texture, &textured->textureDeploy);
        else if (key == "colour")
            textured->colour = OverlayColour(line);
        else if (key == "blend")
            textured->blendMode = Int(line, 1);
        else
            return OverlaySetting(line, &textured->overlay);
        return true;
    }

    // Applies one line to a text overlay, with its own words first. "key" is kept as text here,
    // while fonts and string tables go through Resource and may have a deploy location.
    bool TextSetting(const WsLine& line, WsTextOverlay* text) const
    {
        const std::string& key = line.words[0];
        if (key == "colour") {
            text->colour = OverlayColour(line);
        } else if (key == "blend") {
            text->blendMode = Int(line, 1);
        } else if (key == "align") {
            text->horzAlign = Alignment(line, 1);
            text->vertAlign = Alignment(line, 2);
        } else if (key == "wrap") {
            text->wrap = true;
        } else if (key == "capacity") {
            text->capacity = Int(line, 1);
        } else if (key == "shadow") {
            text->shadow = true;
            // The one line both turns the shadow on and gives its offset, so the number is
            // required.
            text->shadowOffset = Float(line, 1);
        } else if (key == "linespacing") {
            text->lineSpacing = Float(line, 1);
        } else if (key == "glyphscale") {
            text->glyphScale = Float(line, 1);
        } else if (key == "font") {
            Resource(line, &text->font, &text->fontDeploy);
        } else if (key == "strings") {
            Resource(line, &text->stringTable, &text->stringTableDeploy);
        } else if (key == "key") {
            text->key = Word(line, 1);
        } else {
            return OverlaySetting(line, &text->overlay);
        }
        return true;
    }

    // Applies one line to a mesh overlay. Only the "actor" line has free options; the others have
    // fixed places for their values.
    bool MeshSetting(const WsLine& line, WsMeshOverlay* mesh) const
    {
        const std::string& key = line.words[0];
        if (key == "actor") {
            // actor [DEPLOY] [slots N [tree] [default 0xCRC]]
            mesh->hasActor = true;
            // The options may come in any order, and those with a value move the index on to it; a
            // missing value fails in Word. "actor 2 slots 4 tree" gives deploy location 2, 4 slots
            // and the tree flag, as a word that is no option is read as the deploy location.
            for (size_t i = 1; i < line.words.size(); i++) {
                if (line.words[i] == "slots")
                    mesh->animationSlots = Int(line, ++i);
                else if (line.words[i] == "tree")
                    mesh->animationTree = true;
                else if (line.words[i] == "default")
                    mesh->defaultAnimation = Crc(line, ++i);
                else
                    mesh->actorDeploy = Int(line, i);
            }
        } else if (key == "level") {
            mesh->levels.push_back({Word(line, 1), Float(line, 2)});
        } else if (key == "fov") {
            mesh->fov = Float(line, 1);
        } else if (key == "distance") {
            mesh->cameraDistance = Float(line, 1);
        } else {
            return OverlaySetting(line, &mesh->overlay);
        }
        return true;
    }

    // The record of an overlay set or overlay of the kind; false when the kind is none of them.
    bool OverlayNode(const std::string& kind, const std::vector<const WsLine*>& settings, WsTokens* out) const
    {
        // The frame shared by the overlay kinds other than the set: it gives the node a placement,
        // then runs each line through the kind's handler, passed as a pointer to a member. The
        // overlay is passed separately because the kinds hold it at different places.
        auto read = [&](auto* data, WsOverlay* overlay, auto&& setting) {
            // Every overlay stands somewhere: its position is its x and y.
            overlay->node.transform.emplace();
            for (const WsLine* line : settings)
                if (!(this->*setting)(*line, data))
                    Fail(*line, "no " + kind + " setting \"" + line->words[0] + "\"");
        };
        if (kind == "overlayset") {
            WsOverlaySet set;
            // Like the overlays, a set always gets a placement, but its node is an advanced one
            // and is reached one level deeper.
            set.node.node.transform.emplace();
            for (const WsLine* line : settings) {
                const std::string& key = line->words[0];
                if (key == "size")
                    set.width = Float(*line, 1), set.height = Float(*line, 2);
                else if (key == "pivot")
                    set.pivotX = Float(*line, 1), set.pivotY = Float(*line, 2);
                else if (key == "clip")
                    set.clip = true;
                else if (key == "mode")
                    set.mode = Int(*line, 1);
                else if (!AdvancedSetting(*line, &set.node))
                    Fail(*line, "no overlayset setting \"" + key + "\"");
            }
            wsOverlaySet(out, set);
        } else if (kind == "containeroverlay") {
            WsOverlay overlay;
            // A plain container is nothing but an overlay, so data and overlay are the same object
            // here.
            read(&overlay, &overlay, &WsSourceReader::OverlaySetting);
            wsOverlay(out, overlay);
        } else if (kind == "textureoverlay") {
            WsTextureOverlay texture;
            read(&texture, &texture.overlay, &WsSourceReader::TextureSetting);
            wsTextureOverlay(out, texture);
        } else if (kind == "textureboxoverlay") {
            WsTextureBoxOverlay box;
            read(&box, &box.overlay, &WsSourceReader::TextureBoxSetting);
            wsTextureBoxOverlay(out, box);
        } else if (kind == "stringoverlay") {
            WsTextOverlay text;
            read(&text, &text.overlay, &WsSourceReader::TextSetting);
            wsTextOverlay(out, text);
        } else if (kind == "meshoverlay") {
            WsMeshOverlay mesh;
            read(&mesh, &mesh.overlay, &WsSourceReader::MeshSetting);
            wsMeshOverlay(out, mesh);
        } else {
            // Nothing has been written to the output at this point, so Node can go on to test
            // other kinds.
            return false;
        }
        return true;
    }

    // Adds the texture coordinates to what TexturedSetting knows.
    bool TextureSetting(const WsLine& line, WsTextureOverlay* texture) const
    {
        if (line.words[0] != "uvs")
            return TexturedSetting(line, texture);
        // The order on the line is left, right, top, bottom, not one corner after the other.
        texture->leftU = Float(line, 1), texture->rightU = Float(line, 2);
        texture->topV = Float(line, 3), texture->bottomV = Float(line, 4);
        return true;
    }

    // Adds the border to what TexturedSetting knows; the line gives the border's own width and
    // then that of the texture.
    bool TextureBoxSetting(const WsLine& line, WsTextureBoxOverlay* box) const
    {
        if (line.words[0] != "border")
            return TexturedSetting(line, box);
        box->border = Float(line, 1);
        box->textureBorder = Float(line, 2);
        return true;
    }

    // "outline red green blue thickness": bytes, and 0.1 to 25.5 units in tenths.
    static uint32_t Outline(const WsLine& line)
    {
        // Built from the top byte down: red, green, blue, then the thickness. "outline 255 128 0
        // 2.5" goes through 0xFF8000 and ends with 25 tenths as 0xFF800019.
        uint32_t word = 0;
        for (size_t i = 1; i <= 3; i++) {
            const int32_t channel = Int(line, i);
            // Out-of-range values must be stopped here, since extra bits would spill into the
            // neighbouring channels.
            if (channel < 0 || channel > 255)
                Fail(line, "an outline colour is 0 to 255");
            word = (word << 8) | uint32_t(channel);
        }
        // Rounded because most tenths have no exact float form, so the product may come out
        // slightly below the whole number.
        const long tenths = std::lround(Float(line, 4) * 10.0f);
        // The tenths share the word with the colour and must fit its lowest byte; a thickness that
        // rounds to 0 is refused as well.
        if (tenths < 1 || tenths > 255)
            Fail(line, "an outline is 0.1 to 25.5 units thick");
        return (word << 8) | uint32_t(tenths);
    }

    // A prop's own setting; false when the line is none.
    bool PropSetting(const WsLine& line, WsProp* prop) const
    {
        const std::string& key = line.words[0];
        if (key == "lod") {
            // The distance may be left out and is 0 then. Levels keep the order of their lines.
            prop->levels.push_back({Word(line, 1), line.words.size() > 2 ? Float(line, 2) : 0.0f});
        } else if (key == "lightmaps") {
            prop->lightMapVariants = true;
        } else if (key == "deploy") {
            prop->actorDeploy = Int(line, 1);
        } else if (key == "animations") {
            prop->animationCount = Int(line, 1);
            // "tree" is recognised only directly behind the count.
            prop->animationTree = line.words.size() > 2 && line.words[2] == "tree";
        } else if (key == "animset") {
            prop->animationSet = Word(line, 1);
            if (line.words.size() > 2)
                prop->animationDeploy = Int(line, 2);
        } else if (key == "defaultanim") {
            // Takes a number, so the CRC itself has to be written; the "default" option of a mesh
            // overlay also accepts a name.
            prop->defaultAnimation = uint32_t(Number(line, 1));
        } else if (key == "shadow") {
            prop->stencilShadow = true;
            // The actor for the shadow is optional; the line alone already turns the shadow on.
            if (line.words.size() > 1)
                prop->shadowActor = line.words[1];
        } else if (key == "lights") {
            prop->lightCount = Int(line, 1);
            // Without "own" directly behind the count, the flag for a rig of its own is false,
            // even when an earlier line had set it.
            prop->ownRig = line.words.size() > 2 && line.words[2] == "own";
        } else if (key == "rootmotion") {
            prop->animationMovesNode = true;
        } else if (key == "noscale") {
            prop->noScaleAnimation = true;
        } else if (key == "outline") {
            prop->outline = Outline(line);
        } else if (key == "collision") {
            prop->collisionMesh = Word(line, 1);
            if (line.words.size() > 2)
                prop->collisionDeploy = Int(line, 2);
        } else {
            return AdvancedSetting(line, &prop->node);
        }
        return true;
    }

    // Applies one line to a simulation object. It handles the physics words and leaves the rest to
    // PropSetting, so an object accepts the settings of a prop except for the outline.
    void SimulationObjectSetting(const WsLine& line, WsSimulationObject* object) const
    {
        const std::string& key = line.words[0];
        if (key == "body") {
            // The object starts as kind 2 in Node. "body" turns it into kind 0 and "system" into
            // kind 1, each with a private copy of a class; the last such line wins.
            object->kind = 0;
            WsEntityClass body;
            std::string error;
            if (!wsClassRecord(fSchema, Word(line, 1), 1, Values(line, 2), &body, &error))
                Fail(line, error);
            object->entityClass = body;
        } else if (key == "system") {
            object->kind = 1;
            WsEntityClass system;
            std::string error;
            // The values start at word 4, as words 2 and 3 hold the name of the data and its
            // deploy location; a body has neither and starts at word 2.
            if (!wsClassRecord(fSchema, Word(line, 1), 1, Values(line, 4), &system, &error))
                Fail(line, error);
            object->entityClass = system;
            object->data = Word(line, 2);
            object->dataDeploy = Int(line, 3);
        } else if (key == "groups") {
            object->collisionGroup = uint32_t(Number(line, 1));
            object->collisionExclusion = uint32_t(Number(line, 2));
        } else if (key == "mergeroot") {
            object->mergeRoot = true;
        } else if (key == "outline") {
            // Must stand ahead of the PropSetting branch, which knows the word and would accept
            // it.
            Fail(line, "only a plain prop has an outline");
        } else if (!PropSetting(line, &object->prop)) {
            Fail(line, "no simulation_object setting \"" + key + "\"");
        }
    }

    // Applies one line to a simulation. Settings with several numbers need all of them, as there
    // are no optional parts here.
    void SimulationSetting(const WsLine& line, WsSimulation* simulation) const
    {
        const std::string& key = line.words[0];
        if (key == "gravity") {
            Floats(line, 1, simulation->gravity, 3);
        } else if (key == "substeps") {
            simulation->subStepRate = Float(line, 1);
        } else if (key == "minsteprate") {
            simulation->minStepRate = Float(line, 1);
        } else if (key == "method") {
            simulation->method = Int(line, 1);
        } else if (key == "springfactor") {
            simulation->springFactor = Float(line, 1);
        } else if (key == "capacity") {
            simulation->maxBodies = Int(line, 1);
            simulation->maxJoints = Int(line, 2);
            simulation->maxContacts = Int(line, 3);
        } else if (key == "sleep") {
            Floats(line, 1, simulation->sleep, 4);
        } else if (key == "rest") {
            // Giving the limits also switches the rest test on; without the line the flag keeps
            // its default.
            simulation->restTest = true;
            simulation->restTime = Float(line, 1);
            simulation->restDistance = Float(line, 2);
            simulation->restAngle = Float(line, 3);
        } else if (!NodeSetting(line, &simulation->node)) {
            Fail(line, "no simulation setting \"" + key + "\"");
        }
    }

    // Applies one line to a collision node, looking for the plain flags first.
    void CollisionNodeSetting(const WsLine& line, WsCollisionNode* node) const
    {
        const std::string& key = line.words[0];
        // Built anew on each call because the pointers lead into this particular node; a static
        // table would keep pointing at the first one.
        const std::pair<const char*, bool*> flags[] = {
            {"dynamic", &node->dynamic},         {"autobounds", &node->autoBounds}, {"noselftest", &node->noSelfTest},
            {"neverpaired", &node->neverPaired}, {"nosiblings", &node->noSiblings}, {"nodescent", &node->noDescent}};
        for (const auto& [word, flag] : flags) {
            if (key == word) {
                *flag = true;
                // The line is done; going on would report the flag as an unknown setting.
                return;
            }
        }
        if (key == "divide")
            node->divisionSize = Int(line, 1);
        else if (!NodeSetting(line, &node->node))
            Fail(line, "no collision_node setting \"" + key + "\"");
    }

    // Applies one line to a joint. The counts of numbers are fixed, and a line that is too short
    // fails in Word.
    void JointSetting(const WsLine& line, WsJoint* joint) const
    {
        const std::string& key = line.words[0];
        if (key == "kind") {
            joint->kind = Int(line, 1);
        } else if (key == "ends") {
            // Object names, "world" for none, each with a body id.
            joint->object1 = Word(line, 1) == "world" ? "" : Word(line, 1);
            // The body id is needed even when the end is "world", so the line has four values in
            // each case: "ends NAME 1 world 0".
            joint->bodyId1 = uint32_t(Number(line, 2));
            joint->object2 = Word(line, 3) == "world" ? "" : Word(line, 3);
            joint->bodyId2 = uint32_t(Number(line, 4));
        } else if (key == "anchor") {
            Floats(line, 1, joint->secondAnchor, 3);
        } else if (key == "axes") {
            for (int k = 0; k < 3; k++)
                joint->axes[k] = Int(line, size_t(1 + k));
        } else if (key == "limits") {
            Floats(line, 1, joint->limits, 4);
        } else if (key == "parameters") {
            // Nine numbers in one row; leaving one out fails, and there is no way to set a single
            // one of them.
            Floats(line, 1, joint->parameters, 9);
        } else if (key == "springs") {
            joint->springFactor = Float(line, 1);
            joint->limitSpringFactor = Float(line, 2);
            joint->dampingFactor = Float(line, 3);
        } else if (key == "friction") {
            joint->linearFriction = Float(line, 1);
            joint->angularFriction = Float(line, 2);
        } else if (key == "size") {
            joint->jointSize = Float(line, 1);
        } else if (key == "torque") {
            joint->torque = Float(line, 1);
        } else if (key == "breaks") {
            // The line both makes the joint breakable and gives its threshold.
            joint->breakable = true;
            joint->breakingThreshold = Float(line, 1);
        } else if (!NodeSetting(line, &joint->node)) {
            Fail(line, "no joint setting \"" + key + "\"");
        }
    }

    // Applies one line to an effect. Keyframes are kept in the order of their lines, and the first
    // is treated differently from those after it.
    void EffectSetting(const WsLine& line, WsEffect* effect) const
    {
        const std::string& key = line.words[0];
        if (key == "notimeout") {
            effect->noTimeout = true;
        } else if (key == "repeat") {
            effect->repeat = true;
        } else if (key == "deletewhenfinished") {
            effect->deleteWhenFinished = true;
        } else if (key == "duration") {
            effect->duration = Float(line, 1);
        } else if (key == "repeatdelay") {
            effect->repeatDelay = Float(line, 1);
        } else if (key == "keyframetime") {
            effect->keyframeTime = Float(line, 1);
        } else if (key == "keyframe") {
            WsKeyframe keyframe;
            keyframe.blendTime = Float(line, 1);
            // The first keyframe has a time and no class. Each later one needs a class name at
            // word 2 and may set values from word 3: "keyframe 0", then "keyframe 0.5 NAME F=1".
            if (!effect->keyframes.empty()) {
                WsEntityClass entityClass;
                std::string error;
                if (!wsClassRecord(fSchema, Word(line, 2), 1, Values(line, 3), &entityClass, &error))
                    Fail(line, error);
                keyframe.entityClass = entityClass;
            }
            effect->keyframes.push_back(keyframe);
        } else if (!AdvancedSetting(line, &effect->node)) {
            Fail(line, "no effect setting \"" + key + "\"");
        }
    }

    // Reads one node with its children up to its "end" and returns the complete record. The
    // settings are gathered first and applied at the end, when the kind's structure is set up.
    WsNodeRecord Node(const WsLine& header)
    {
        WsNodeRecord record;
        record.keyword = Word(header, 1);
        record.name = Word(header, 2);
        std::string className;
        // The header continues in pairs of a word and its value, class or factory, in either
        // order.
        for (size_t i = 3; i + 1 < header.words.size(); i += 2) {
            if (header.words[i] == "class")
                record.entityClass = Class(header, className = header.words[i + 1]);
            else if (header.words[i] == "factory")
                record.factory = header.words[i + 1];
            else
                Fail(header, "\"" + header.words[i] + "\" is neither class nor factory");
        }
        const std::string& kind = record.keyword;
        // The node's own lines, then its children.
        std::vector<const WsLine*> settings;
        // A child node reads its own lines, its "end" included, in the recursive call, so what is
        // left for this loop belongs to this node.
        while (!AtEnd()) {
            const WsLine& line = Next();
            if (line.words[0] == "node") {
                record.children.push_back(Node(line));
            } else if (line.words[0] == "set") {
                // Handled here and not among the settings because it needs the class name from the
                // header and changes the record, not the kind's data.
                record.entityClass = OwnClass(line, className);
            } else {
                // A pointer is enough, since the reader's lines are not moved or changed while it
                // runs.
                settings.push_back(&line);
            }
        }
        // Runs a handler over the gathered lines in their order; handlers that depend on earlier
        // lines, such as those for channels and bindings, count on it.
        auto each = [&](auto&& apply) {
            for (const WsLine* line : settings)
                apply(*line);
        };
        // For the kinds whose structure holds a common node and few words of its own. The kind's
        // handler is asked first and returns false for a line it leaves to NodeSetting, which lets
        // it claim a common word for itself.
        auto simple = [&](auto* data, auto&& apply) {
            each([&](const WsLine& line) {
                if (!apply(line, *data) && !NodeSetting(line, &data->node))
                    Fail(line, "no " + kind + " setting \"" + line.words[0] + "\"");
            });
        };
        if (kind == "dummy") {
            // A dummy writes no data tokens, so a setting would have nowhere to go. Children and a
            // class are still possible.
            if (!settings.empty())
                Fail(*settings[0], "a dummy has no settings");
        } else if (kind == "condition") {
            WsCondition condition;
            each([&](const WsLine& line) { ConditionSetting(line, &condition); });
            wsCondition(&record.data, condition);
        } else if (kind == "group") {
            WsGroup group;
            each([&](const WsLine& line) {
                if (line.words[0] == "member")
                    group.members.push_back(Word(line, 1));
                else if (line.words[0] == "capacity")
                    group.capacity = Int(line, 1);
                else if (!AdvancedSetting(line, &group.node))
                    Fail(line, "no group setting \"" + line.words[0] + "\"");
            });
            wsGroup(&record.data, group);
        } else if (kind == "datatable") {
            WsDataTable table;
            simple(&table, [&](const WsLine& line, WsDataTable& data) {
                if (line.words[0] != "entry")
                    return false;
                // "none" adds an empty entry instead of skipping the line, so the entries behind
                // it keep their places.
                if (Word(line, 1) == "none")
                    data.entries.emplace_back();
                else
                    data.entries.emplace_back(Class(line, line.words[1]));
                return true;
            });
            wsDataTable(&record.data, table);
        } else if (kind == "controller") {
            WsController controller;
            each([&](const WsLine& line) { ControllerSetting(line, &controller); });
            wsController(&record.data, controller);
        } else if (kind == "trigger_box") {
            WsTriggerBox box;
            simple(&box, [&](const WsLine& line, WsTriggerBox& data) {
                // Both corners have the same form, so they share a branch and the word picks the
                // array.
                if (line.words[0] != "min" && line.words[0] != "max")
                    return false;
                Floats(line, 1, line.words[0] == "min" ? data.min : data.max, 3);
                return true;
            });
            wsTriggerBox(&record.data, box);
        } else if (kind == "trigger_sphere") {
            WsTriggerSphere sphere;
            simple(&sphere, [&](const WsLine& line, WsTriggerSphere& data) {
                if (line.words[0] != "radius")
                    return false;
                data.radius = Float(line, 1);
                return true;
            });
            wsTriggerSphere(&record.data, sphere);
        } else if (kind == "trigger_plane") {
            WsTriggerPlane plane;
            simple(&plane, [&](const WsLine& line, WsTriggerPlane& data) {
                if (line.words[0] == "width")
                    data.width = Float(line, 1);
                else if (line.words[0] == "height")
                    data.height = Float(line, 1);
                else if (line.words[0] == "axis")
                    data.axis = Int(line, 1);
                else
                    return false;
                return true;
            });
            wsTriggerPlane(&record.data, plane);
        } else if (kind == "trigger_beam") {
            WsTriggerBeam beam;
            simple(&beam, [&](const WsLine& line, WsTriggerBeam& data) {
                // The beam's other end has a word of its own because "position" places the node
                // itself, as for any node.
                if (line.words[0] == "to")
                    Floats(line, 1, data.end, 3);
                else if (line.words[0] == "radius")
                    data.radius = Float(line, 1);
                else
                    return false;
                return true;
            });
            wsTriggerBeam(&record.data, beam);
        } else if (kind == "sound_emitter") {
            WsSoundEmitter emitter;
            simple(&emitter, [&](const WsLine& line, WsSoundEmitter& data) {
                if (line.words[0] == "sound")
                    data.sound = Word(line, 1);
                else if (line.words[0] == "volume")
                    data.volume = Int(line, 1);
                else if (line.words[0] == "range")
                    data.nearRange = Float(line, 1), data.farRange = Float(line, 2);
                else if (line.words[0] == "delay")
                    data.minDelay = Float(line, 1), data.maxDelay = Float(line, 2);
                else if (line.words[0] == "repeat")
                    data.repeat = Int(line, 1);
                else if (line.words[0] == "position" && line.words.size() == 2)
                    data.positionMode = Int(line, 1);   // "position X Y Z" places the node
                else if (line.words[0] == "noreverb")
                    data.noReverb = 1;
                else
                    return false;
                return true;
            });
            wsSoundEmitter(&record.data, emitter);
        } else if (kind == "audiostream_emitter") {
            WsAudioStreamEmitter emitter;
            simple(&emitter, [&](const WsLine& line, WsAudioStreamEmitter& data) {
                if (line.words[0] == "stream")
                    data.stream = Word(line, 1);
                else if (line.words[0] == "group")
                    data.group = Word(line, 1);
                else if (line.words[0] == "range")
                    data.nearRange = Float(line, 1), data.farRange = Float(line, 2);
                else if (line.words[0] == "mode")
                    data.mode = Int(line, 1);
                else if (line.words[0] == "flags")
                    data.flags = Int(line, 1);
                else
                    return false;
                return true;
            });
            wsAudioStreamEmitter(&record.data, emitter);
        } else if (kind == "spline") {
            WsSpline spline;
            each([&](const WsLine& line) { SplineSetting(line, &spline); });
            wsSpline(&record.data, spline);
        } else if (kind == "navmesh") {
            WsNavMesh mesh;
            each([&](const WsLine& line) { NavMeshSetting(line, &mesh); });
            wsNavMesh(&record.data, mesh);
        } else if (kind == "cellarray") {
            WsCellArray cells;
            WsCellLegend legend;
            std::vector<std::string> rows;
            each([&](const WsLine& line) { CellArraySetting(line, &cells, &legend, &rows); });
            // Done after the last line, so "first" may stand before or after the rows and still
            // count in the bounds.
            CellArrayRows(&cells, legend, rows);
            wsCellArray(&record.data, cells);
        } else if (kind == "room") {
            WsRoom room;
            each([&](const WsLine& line) { RoomSetting(line, &room); });
            wsRoom(&record.data, room);
        } else if (kind == "portal") {
            WsPortal portal;
            each([&](const WsLine& line) { PortalSetting(line, &portal); });
            wsPortal(&record.data, portal);
        } else if (kind == "dynamic_light") {
            WsLight light;
            each([&](const WsLine& line) { LightSetting(line, &light); });
            wsLight(&record.data, light);
        } else if (kind == "light_matrix") {
            WsLightMatrix matrix;
            simple(&matrix, [&](const WsLine& line, WsLightMatrix& data) {
                if (line.words[0] == "box") {
                    // The six numbers are the two corners, the minimum in words 1 to 3 and the
                    // maximum in words 4 to 6.
                    Floats(line, 1, data.boxMin, 3);
                    Floats(line, 4, data.boxMax, 3);
                } else if (line.words[0] == "deploy") {
                    data.deployLocation = Int(line, 1);
                } else {
                    return false;
                }
                return true;
            });
            wsLightMatrix(&record.data, matrix);
        } else if (kind == "splash") {
            WsSplash splash;
            each([&](const WsLine& line) {
                if (line.words[0] == "picture")
                    splash.splashCrc = bkStringLwrCRC(Word(line, 1).c_str(), 0);
                else if (line.words[0] == "deploy")
                    splash.deployLocation = Int(line, 1);
                else if (!AdvancedSetting(line, &splash.node))
                    Fail(line, "no splash setting \"" + line.words[0] + "\"");
            });
            wsSplash(&record.data, splash);
        } else if (kind == "skybox") {
            WsSkyBox sky;
            // Picture names of the sky are hashed in lower case, so the way they are written in
            // the source doesn't matter.
            const auto crc = [](const std::string& name) { return bkStringLwrCRC(name.c_str(), 0); };
            each([&](const WsLine& line) {
                const std::string& key = line.words[0];
                if (key == "faces") {
                    // The six faces stand on one line and in a fixed order; a missing one fails in
                    // Word.
                    for (int face = 0; face < 6; face++)
                        sky.faceCrc[face] = crc(Word(line, 1 + face));
                } else if (key == "sides") {
                    sky.sideTopV = Float(line, 1), sky.sideBottomV = Float(line, 2);
                } else if (key == "spin") {
                    sky.spinPeriod = Float(line, 1);
                } else if (key == "colour") {
                    for (int i = 0; i < 4; i++)
                        sky.colour[i] = uint8_t(Int(line, 1 + i));
                } else if (key == "sun") {
                    // "none" turns the sun off with CRC 0, but its two angles must still follow:
                    // "sun none 0 0".
                    sky.sun = Word(line, 1) != "none";
                    sky.sunCrc = sky.sun ? crc(Word(line, 1)) : 0;
                    sky.sunAngleX = Float(line, 2), sky.sunAngleY = Float(line, 3);
                } else if (key == "glare") {
                    sky.glare = true, sky.glareStrength = Float(line, 1);
                } else if (key == "ring") {
                    sky.ring = true, sky.ringCrc = crc(Word(line, 1));
                } else if (key == "deploy") {
                    sky.deployLocation = Int(line, 1);
                } else if (!AdvancedSetting(line, &sky.node)) {
                    Fail(line, "no skybox setting \"" + key + "\"");
                }
            });
            wsSkyBox(&record.data, sky);
        } else if (kind == "decalsystem") {
            WsDecalSystem decals;
            each([&](const WsLine& line) {
                // The short-circuit matters: AdvancedSetting sees a line only when DecalSetting
                // refused it, and the error comes only when both did.
                if (!DecalSetting(line, &decals) && !AdvancedSetting(line, &decals.node))
                    Fail(line, "no decalsystem setting \"" + line.words[0] + "\"");
            });
            wsDecalSystem(&record.data, decals);
        } else if (kind == "camera") {
            WsCamera camera;
            each([&](const WsLine& line) {
                // The source gives degrees and the record holds radians: 70 becomes about 1.22173,
                // the default of WsCamera.
                if (line.words[0] == "fov")
                    camera.fov = Float(line, 1) * 3.14159265f / 180.0f;
                else if (line.words[0] == "clip")
                    camera.nearClip = Float(line, 1), camera.farClip = Float(line, 2);
                else if (!AdvancedSetting(line, &camera.node))
                    Fail(line, "no camera setting \"" + line.words[0] + "\"");
            });
            wsCamera(&record.data, camera);
        } else if (kind == "prop") {
            WsProp prop;
            each([&](const WsLine& line) {
                if (!PropSetting(line, &prop))
                    Fail(line, "no prop setting \"" + line.words[0] + "\"");
            });
            wsProp(&record.data, prop);
        } else if (kind == "simulation_object") {
            WsSimulationObject object;
            // Kind 2 stands when no "body" or "system" line follows; either of them overwrites it.
            object.kind = 2;
            each([&](const WsLine& line) { SimulationObjectSetting(line, &object); });
            wsSimulationObject(&record.data, object);
        } else if (kind == "simulation") {
            WsSimulation simulation;
            each([&](const WsLine& line) { SimulationSetting(line, &simulation); });
            wsSimulation(&record.data, simulation);
        } else if (kind == "joint") {
            WsJoint joint;
            each([&](const WsLine& line) { JointSetting(line, &joint); });
            wsJoint(&record.data, joint);
        } else if (kind == "collision_node") {
            WsCollisionNode node;
            each([&](const WsLine& line) { CollisionNodeSetting(line, &node); });
            wsCollisionNode(&record.data, node);
        } else if (kind == "effect") {
            WsEffect effect;
            each([&](const WsLine& line) { EffectSetting(line, &effect); });
            wsEffect(&record.data, effect);
        } else if (kind == "refpoint" || kind == "advancednode") {
            WsAdvancedNode node;
            each([&](const WsLine& line) {
                if (!AdvancedSetting(line, &node))
                    Fail(line, "no " + kind + " setting \"" + line.words[0] + "\"");
            });
            wsAdvancedNode(&record.data, node);
        } else if (OverlayNode(kind, settings, &record.data)) {
        } else if (kind == "node") {
            // Reached only when OverlayNode didn't know the kind. When it does, it has already
            // written the tokens, which is why its branch above is empty.
            WsNode node;
            each([&](const WsLine& line) {
                if (!NodeSetting(line, &node))
                    Fail(line, "no node setting \"" + line.words[0] + "\"");
            });
            wsNode(&record.data, node);
        } else {
            // Reported against the header, but only after the node's lines were read, so an error
            // in a child shows up before an unknown kind does.
            Fail(header, "no node kind \"" + kind + "\"");
        }
        return record;
    }

    std::vector<WsLine> fLines;
    // Used for looking up classes, actions and conditions by name; it belongs to the caller.
    const WsSchema& fSchema;
    // The index of the next line to read. Next and AtEnd move it, and nothing moves it back.
    size_t fAt = 0;
};

}   // namespace

// Returns false with a message that begins with a line number when the text can't be read. An
// unclosed quote is found before *source is touched; after a later failure *source may hold the
// part that was read so far.
bool wsReadWorldSource(const std::string& text, const WsSchema& schema, WsWorldSource* source, std::string* error)
{
    std::vector<WsLine> lines;
    std::istringstream stream(text);
    std::string row;
    // Rows are counted whether or not they hold words, so the numbers in the messages match the
    // text as an editor shows it.
    for (int number = 1; std::getline(stream, row); number++) {
        WsLine line;
        if (!wsSplitLine(row, number, &line)) {
            *error = "line " + std::to_string(number) + ": a quote is not closed";
            return false;
        }
        // Blank rows and rows with nothing but a comment are left out here, which is what allows
        // words[0] to be read without a check everywhere else.
        if (!line.words.empty())
            lines.push_back(std::move(line));
    }
    *source = {};
    // Folding and reading stop by exception from any depth, and this is the one place where it is
    // turned back into a result and a message.
    try {
        std::vector<WsLine> folded;
        size_t at = 0;
        // Called without an opener for the outermost level, where reaching the end of the lines is
        // the normal end.
        wsFoldBlocks(lines, at, &folded, nullptr);
        // The reader takes over the folded lines and lasts for this one statement; the results go
        // to *source, and nothing in it points back into the reader's lines.
        WsSourceReader(std::move(folded), schema).Read(source);
    } catch (const WsSourceError& failure) {
        *error = failure.what();
        return false;
    }
    return true;
}
