// Damaged demo discs: a copy of the disc with one thing broken (a package
// cut short, a count set to 0x7FFFFFFF, an offset past the end, a bit flipped
// in a world script), run headless. The game logs at verbose level 0, and the
// log must still name the file and say what is wrong, with the numbers; the
// program must end cleanly all the same.
//
// The numbers a message must carry are read from the damaged disc by this
// test's own reading of the package layout, not by the program's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "DiscBytes.h"
#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

// Runs the program against a master package changed in memory and compares its log with lines
// worked out from the same bytes. The table pairs a start world with a function that damages the
// Disc and returns the lines to expect; the helpers above it walk the package layout for entry
// numbers, names and offsets. The test applies one damage, writes the copy to a folder of its own,
// runs there and searches debugLog.txt. Order matters inside a damage function: a value about to
// be overwritten is read first, one describing the damaged state afterwards.
constexpr uint32_t kHuge = 0x7FFFFFFF;

// The attribute needs a declaration of its own, as GCC does not take it after the declarator of a
// definition. It has the compiler check the arguments against the format, which matters here with
// %u, %zu and %llu mixed.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // Text beyond 511 characters is cut, and the closing line feed goes with it, so such a line
    // would be matched by its start alone.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The line "Package '...': entry ... runs past the end" says of the first
// entry in index order (the package starting at `package`, `length` bytes
// now) whose data no longer fits.
std::string FirstCutEntry(const Disc& disc, size_t package, uint32_t length)
{
    // Header words used here: the block size at 4, the entry count at 12, the index's place at 16
    // and the name table's at 40, both places counted in blocks from the package's start.
    const uint32_t block = disc.Get(package + 4);
    const size_t names = package + size_t(disc.Get(package + 40)) * block;
    for (uint32_t i = 0; i < disc.Get(package + 12); i++) {
        const size_t record = package + size_t(disc.Get(package + 16)) * block + size_t(i) * 32;
        // A 32-byte record holds the data's place in blocks at 0, its size in bytes at 8 and its
        // name's offset in the name table at 12. The sum is made in 64 bits so that a large place
        // cannot wrap round and seem to fit.
        const uint64_t offset = uint64_t(disc.Get(record)) * block, size = disc.Get(record + 8);
        if (offset + size > length)
            return Format("entry %u '%s' runs past the end of the file (offset %llu, size %llu, file %u)\n", i,
                          reinterpret_cast<const char*>(&disc.bytes.at(names + disc.Get(record + 12))),
                          static_cast<unsigned long long>(offset), static_cast<unsigned long long>(size), length);
    }
    // Reached when the cut took nothing but padding. The empty result would match almost any log,
    // so the case is failed here instead.
    ADD_FAILURE() << "the cut leaves every entry whole";
    return {};
}

// How a refusal of an index out of order names record i of the package starting at `package`.
std::string IndexRecord(const Disc& disc, size_t package, uint32_t i)
{
    // Reads the disc as it stands at the call, so a case that moves or copies records calls this
    // after its damage. A record carries its name offset and its CRC (at 4) along with it, so a
    // moved record still shows its own name.
    const uint32_t block = disc.Get(package + 4);
    const size_t record = package + size_t(disc.Get(package + 16)) * block + size_t(i) * 32;
    const size_t names = package + size_t(disc.Get(package + 40)) * block;
    return Format("entry %u '%s' (0x%08x)", i, reinterpret_cast<const char*>(&disc.bytes.at(names + disc.Get(record + 12))),
                  disc.Get(record + 4));
}

// Where the data of the package's entries ends: the end of the entry that ends last (the file may run on
// with padding to its block size).
uint32_t DataEnd(const Disc& disc, size_t package)
{
    const uint32_t block = disc.Get(package + 4);
    // The maximum is taken over all records because the index is not in order of data: the entry
    // that ends last can stand anywhere in it.
    uint64_t end = 0;
    for (uint32_t i = 0; i < disc.Get(package + 12); i++) {
        const size_t record = package + size_t(disc.Get(package + 16)) * block + size_t(i) * 32;
        end = std::max(end, uint64_t(disc.Get(record)) * block + disc.Get(record + 8));
    }
    return uint32_t(end);
}

// The line of a text script on which the token at `at` stands.
int LineOf(const std::string& text, size_t at)
{
    // Counts the line feeds before the token, so `at` has to be the token's own first character:
    // for "a\n105" the 1 stands at 2, one line feed comes before it, and the line is 2.
    return 1 + int(std::count(text.begin(), text.begin() + long(at), '\n'));
}

const char* const kGeneric = "s_generic";
// The world= argument is written with forward slashes, while the package names and the expected
// log lines have backslashes.
const char* const kDemoWorld = "levels/demo/first";
const char* const kDemoWorldText = "levels/demo/firsttext";

// The damage is a plain function pointer, so the lambdas in the table can capture nothing and take
// all they need from the disc they are given.
struct DamageCase {
    const char* name;
    const char* world;   // the world= of the run, or null for the game's own start
    // Damages the disc; the lines the log must hold, each from its start (to
    // its end when it ends with a line feed).
    std::vector<std::string> (*damage)(Disc& disc);
};

// Damages an entry of the s_generic package (which the game reads at its
// start) at `at` bytes into its data with the value; the loader's line.
std::vector<std::string> DamageGeneric(Disc& disc, const char* loader, const char* entry, size_t at, uint32_t value,
                                       const std::string& why)
{
    // The entry is looked up before the write, and `why` was already built by the caller, so both
    // the size and the numbers in the reason come from the undamaged file.
    const Disc::Entry file = disc.In(kGeneric, entry);
    disc.Put(file.data + at, value);
    return {
        Format("%s: Package 's_generic': entry '%s' (%u bytes) refused: %s\n", loader, entry, file.size, why.c_str())};
}

// The master starts at byte 0 of the file, so its header words are written at bare offsets such as
// 12; a package inside it has the same layout from its entry's `data` on. The expected lines
// differ in the same way: bkOpenPackage reports on the master, bFixupPackage on a package within
// it. Cases with a null world damage something the game already meets at its own start.
const DamageCase kCases[] = {
    // ---------------------------------------------------------------- the master package
    {"MasterCutOneByteIntoItsData", kDemoWorld,
     [](Disc& disc) -> std::vector<std::string> {
         // The cut is measured from the end of the data, not of the file. If the last entry ended
         // at 1000 in a file padded to 1024, taking one byte off the file would leave every entry
         // whole, while a length of 999 cuts that entry. The resize comes before FirstCutEntry,
         // which gets the new length.
         disc.bytes.resize(DataEnd(disc, 0) - 1);
         return {"bkOpenPackage: Package 'allpaks': " + FirstCutEntry(disc, 0, uint32_t(disc.bytes.size())),
                 "CFPackageHandler::SetMasterPackage: no master package 'allpaks': packages are read as files\n",
                 "CFMode_World: world 'levels\\demo\\first': no script: package 'levels\\demo\\first_fetm' is not on "
                 "the disc\n"};
     }},
    {"MasterCutInsideItsHeader", nullptr,
     [](Disc& disc) -> std::vector<std::string> {
         disc.bytes.resize(100);
         return {"bkOpenPackage: Package 'allpaks': the file is shorter than its header (100 bytes, 320 needed)\n"};
     }},
    {"MasterEntryCountHuge", nullptr,
     [](Disc& disc) -> std::vector<std::string> {
         // With 32 bytes a record, 2147483647 entries need 68719476704 bytes. In 32 bits that
         // wraps to 4294967264, and adding the index's offset wraps again to 32 below that offset,
         // so a check made in 32 bits would find the index inside the file.
         disc.Put(12, kHuge);
         return {Format("bkOpenPackage: Package 'allpaks': the index of 2147483647 entries runs past the end of the "
                        "file (offset %u, 32 bytes each, file %zu)\n",
                        disc.Get(16) * disc.Get(4), disc.bytes.size())};
     }},
    {"MasterEmpty", nullptr,
     [](Disc& disc) -> std::vector<std::string> {
         disc.Put(12, 0);
         return {"bkOpenPackage: Package is empty! 'allpaks.gcp'\n"};
     }},
    {"MasterEntryPastTheEnd", nullptr,
     [](Disc& disc) -> std::vector<std::string> {
         // The entry's start (in the disc's units) one unit past the file's end, whatever the disc's size.
         const Disc::Entry hero = disc.Package("hero");
         // The division rounds down, so one more block always starts beyond the end: with blocks
         // of 2048 and a file of 1000000 bytes, 488 + 1 gives 489, which is byte 1001472.
         const uint32_t past = uint32_t(disc.bytes.size() / disc.Get(4)) + 1;
         disc.Put(hero.record, past);
         return {Format("bkOpenPackage: Package 'allpaks': entry %u 'hero.gcp' runs past the end of the file "
                        "(offset %u, size %u, file %zu)\n",
                        hero.index, past * disc.Get(4), hero.size, disc.bytes.size())};
     }},
    {"MasterNameTableHuge", nullptr,
     [](Disc& disc) -> std::vector<std::string> {
         // The name table's place at 40 is in blocks but its size at 44 is in bytes, so just the
         // offset is multiplied in the expected line.
         disc.Put(44, kHuge);
         return {Format("bkOpenPackage: Package 'allpaks': the name table runs past the end of the file (offset %u, "
                        "size 2147483647, file %zu)\n",
                        disc.Get(40) * disc.Get(4), disc.bytes.size())};
     }},
    {"MasterIndexReversed", kDemoWorld,
     [](Disc& disc) -> std::vector<std::string> {
         const size_t index = size_t(disc.Get(16)) * disc.Get(4);
         const uint32_t count = disc.Get(12);
         // Swaps whole records from both ends towards the middle: of five, 0 goes with 4 and 1
         // with 3, and 2 stays. The order is then wrong from the first pair on, which is why the
         // line names records 1 and 0 as they stand after the swap.
         for (uint32_t i = 0; i < count / 2; i++)
             std::swap_ranges(disc.bytes.begin() + long(index + i * 32), disc.bytes.begin() + long(index + i * 32 + 32),
                              disc.bytes.begin() + long(index + (count - 1 - i) * 32));
         return {"bkOpenPackage: Package 'allpaks': " + IndexRecord(disc, 0, 1) + " is out of order after " +
                 IndexRecord(disc, 0, 0) + "\n"};
     }},
    {"MasterEntryCountBelowItsNames", kDemoWorld,
     [](Disc& disc) -> std::vector<std::string> {
         const uint32_t count = disc.Get(12);
         // Lowering the count hides the last record while the name table still names it. The rest
         // of the index stays valid, so the line expected is about the missing package and not a
         // refusal of the master.
         disc.Put(12, count - 1);
         return {Format("CFPackageHandler::SetMasterPackage: master package 'allpaks' holds %u entries but its name "
                        "table names %u: the packages it does not hold are not on the disc\n",
                        count - 1, count)};
     }},
    {"SectorPackageMissing", kDemoWorld,
     [](Disc& disc) -> std::vector<std::string> {
         // A package that is absent gets "is not on the disc"; one that is there but refused gets
         // "could not be loaded", as in the cases below. The two wordings must stay apart.
         disc.Drop(disc.Package("levels\\demo\\first_meadow"));
         return {"CFPackageHandler: package 'levels\\demo\\first_meadow' is not on the disc\n"};
     }},
    // ---------------------------------------------------------------- a package of the master
    {"PackageIndexRecordRepeated", nullptr,
     [](Disc& disc) -> std::vector<std::string> {
         const Disc::Entry strings = disc.In(kGeneric, "strings.us");
         // Copies the record of strings.us over the one after it, so strings.us must not be the
         // last in the index. The two CRCs are then equal rather than descending, which has its
         // own wording. Both halves of the line show the same name and CRC, with different entry
         // numbers.
         std::copy_n(disc.bytes.begin() + long(strings.record), 32, disc.bytes.begin() + long(strings.record + 32));
         const size_t generic = disc.Package(kGeneric).data;
         return {"bFixupPackage: Package 's_generic': " + IndexRecord(disc, generic, strings.index + 1) +
                     " repeats the name CRC of " + IndexRecord(disc, generic, strings.index) + "\n",
                 "CFPackageHandler: package 's_generic' could not be loaded: it is empty or damaged\n"};
     }},
    {"PackageBlockSizeZero", kDemoWorld,
     [](Disc& disc) -> std::vector<std::string> {
         disc.Put(disc.Package("levels\\demo\\first_meadow").data + 4, 0);
         return {"bFixupPackage: Package 'levels\\demo\\first_meadow': the block size is 0\n",
                 "CFPackageHandler: package 'levels\\demo\\first_meadow' could not be loaded: it is empty or "
                 "damaged\n"};
     }},
    {"PackageCutShort", nullptr,
     [](Disc& disc) -> std::vector<std::string> {
         const Disc::Entry generic = disc.Package(kGeneric);
         // Shortens the package through its size in the master's record; no byte moves, so
         // FirstCutEntry can still read the names. The 3000 bytes must be more than the padding at
         // the package's end, or no entry would be cut.
         disc.Put(generic.record + 8, generic.size - 3000);
         return {"bFixupPackage: Package 's_generic': " + FirstCutEntry(disc, generic.data, generic.size - 3000),
                 "CFPackageHandler: package 's_generic' could not be loaded: it is empty or damaged\n"};
     }},
    {"PackageCutInsideItsHeader", nullptr,
     [](Disc& disc) -> std::vector<std::string> {
         disc.Put(disc.Package(kGeneric).record + 8, 100);
         return {"bFixupPackage: Package 's_generic': the file is shorter than its header (100 bytes, 320 needed)\n"};
     }},
    {"PackageEntryCountHuge", nullptr,
     [](Disc& disc) -> std::vector<std::string> {
         const Disc::Entry generic = disc.Package(kGeneric);
         disc.Put(generic.data + 12, kHuge);
         return {Format("bFixupPackage: Package 's_generic': the index of 2147483647 entries runs past the end of "
                        "the file (offset %u, 32 bytes each, file %u)\n",
                        disc.Get(generic.data + 16) * disc.Get(generic.data + 4), generic.size)};
     }},
    {"PackageTagTableHuge", nullptr,
     [](Disc& disc) -> std::vector<std::string> {
         const Disc::Entry generic = disc.Package(kGeneric);
         // The count at 28 is in words of 4 bytes, so in 32 bits this table's size would wrap to 4
         // below zero.
         disc.Put(generic.data + 28, kHuge);
         return {Format("bFixupPackage: Package 's_generic': the tag table of 2147483647 words runs past the end of "
                        "the file (offset %u, file %u)\n",
                        disc.Get(generic.data + 20) * disc.Get(generic.data + 4), generic.size)};
     }},
    {"PackageEntrySizeHuge", nullptr,
     [](Disc& disc) -> std::vector<std::string> {
         const Disc::Entry panel = disc.In(kGeneric, "panel.tex");
         // Here the record is the one in the package's own index, not the master's: the package
         // keeps its full size and a single entry claims too much.
         disc.Put(panel.record + 8, kHuge);
         return {Format("bFixupPackage: Package 's_generic': entry %u 'panel.tex' runs past the end of the file "
                        "(offset %u, size 2147483647, file %u)\n",
                        panel.index, panel.offset, disc.Package(kGeneric).size)};
     }},
    {"PackageEntryTagsOutsideTheTable", nullptr,
     [](Disc& disc) -> std::vector<std::string> {
         const Disc::Entry panel = disc.In(kGeneric, "panel.tex");
         // A record keeps its tag count at 16 and the place of its first tag at 20. That place is
         // in bytes while the log counts in words, hence the division by 4.
         disc.Put(panel.record + 16, kHuge);
         return {Format("bFixupPackage: Package 's_generic': entry %u 'panel.tex' has tags outside the tag table "
                        "(first %u, count 2147483647, table %u)\n",
                        panel.index, disc.Get(panel.record + 20) / 4, disc.Get(disc.Package(kGeneric).data + 28))};
     }},
    {"PackageNameTableHuge", nullptr,
     [](Disc& disc) -> std::vector<std::string> {
         const Disc::Entry generic = disc.Package(kGeneric);
         disc.Put(generic.data + 44, kHuge);
         return {Format("bFixupPackage: Package 's_generic': the name table runs past the end of the file (offset "
                        "%u, size 2147483647, file %u)\n",
                        disc.Get(generic.data + 40) * disc.Get(generic.data + 4), generic.size)};
     }},
    // ---------------------------------------------------------------- each loader, through a package
    {"TextureSizeHuge", nullptr,
     [](Disc& disc) {
         // Width and height stand next to each other at 32 and 36. The width is the one damaged,
         // so the height in the line is the file's own.
         const uint32_t height = disc.Get(disc.In(kGeneric, "panel.tex").data + 36);
         return DamageGeneric(disc, "bLoadTextureByCRC", "panel.tex", 32, kHuge,
                              Format("its size 2147483647x%u is not 1 to 65535 each way", height));
     }},
    {"TextureImagePastTheEnd", nullptr,
     [](Disc& disc) {
         const Disc::Entry panel = disc.In(kGeneric, "panel.tex");
         // Writes the offset at 112, the first of the two in the line, to 4 bytes past the entry's
         // end. The one at 108 is left alone and shown as it is.
         return DamageGeneric(disc, "bLoadTextureByCRC", "panel.tex", 112, panel.size + 4,
                              Format("the image or the palette starts past the end of the file (offsets %u and %u, "
                                     "file %u)",
                                     panel.size + 4, disc.Get(panel.data + 108), panel.size));
     }},
    {"SplashSizeHuge", nullptr,
     [](Disc& disc) {
         const uint32_t height = disc.Get(disc.In(kGeneric, "title.spl").data + 36);
         return DamageGeneric(disc, "bLoadSplashByCRC", "title.spl", 32, kHuge,
                              Format("its size 2147483647x%u is not 1 to 65535 each way", height));
     }},
    {"FontGlyphCountHuge", nullptr,
     [](Disc& disc) {
         // The count at 44 is followed directly by the glyphs at 48, the offset the line gives.
         return DamageGeneric(disc, "bLoadFontByCRC", "sans.fnt", 44, kHuge,
                              Format("glyph count outside the file (2147483647 glyphs of 8 bytes from offset 48, file "
                                     "%u)",
                                     disc.In(kGeneric, "sans.fnt").size));
     }},
    {"StringTableCountHuge", nullptr,
     [](Disc& disc) {
         return DamageGeneric(disc, "bLoadStringTableByCRC", "strings.us", 36, kHuge,
                              Format("2147483647 entries of 24 bytes from offset 60 do not fit the file (%u bytes)",
                                     disc.In(kGeneric, "strings.us").size));
     }},
    {"CollisionMeshVertexCountHuge", nullptr,
     [](Disc& disc) {
         // The vertex count at 128 is damaged while the array's offset at 96 stays good, so it is
         // the array's length that takes it past the image.
         const Disc::Entry mesh = disc.In(kGeneric, "floorramp.cms");
         return DamageGeneric(disc, "bLoadCollisionMeshByCRC", "floorramp.cms", 128, kHuge,
                              Format("vertex array past the image (offset %u, 2147483647 vertices, file %u)",
                                     disc.Get(mesh.data + 96), mesh.size));
     }},
    {"SimulationDataCountHuge", nullptr,
     [](Disc& disc) {
         return DamageGeneric(disc, "bLoadSimulationDataByCRC", "ragdoll.sim", 48, kHuge,
                              "an array lies outside the file");
     }},
    {"ActorNodeTablePastTheEnd", kDemoWorld,
     [](Disc& disc) -> std::vector<std::string> {
         const Disc::Entry hero = disc.In("levels\\demo\\first_world", "hero.act");
         // 0x7FFFFF00 is the 2147483392 of the line. The node count is a single byte at 0xF1, so
         // it is read with `at` and widened for %u. This actor lies in the world's package, so the
         // run has to start in that world.
         disc.Put(hero.data + 0xEC, 0x7FFFFF00);
         return {Format("bLoadActorByCRC: Package 'levels\\demo\\first_world': entry 'hero.act' (%u bytes) refused: "
                        "the node table lies past the image (offset 2147483392, %u nodes, file %u)\n",
                        hero.size, unsigned(disc.bytes.at(hero.data + 0xF1)), hero.size)};
     }},
    // ---------------------------------------------------------------- world scripts
    {"ScriptPackageDamaged", kDemoWorld,
     [](Disc& disc) -> std::vector<std::string> {
         const Disc::Entry script = disc.Package("levels\\demo\\first_fetm");
         disc.Put(script.data + 12, kHuge);
         return {Format("bFixupPackage: Package 'levels\\demo\\first_fetm': the index of 2147483647 entries runs "
                        "past the end of the file (offset %u, 32 bytes each, file %u)\n",
                        disc.Get(script.data + 16) * disc.Get(script.data + 4), script.size),
                 "CFPackageHandler: package 'levels\\demo\\first_fetm' could not be loaded: it is empty or damaged\n"};
     }},
    {"ScriptMissingFromItsPackage", kDemoWorld,
     [](Disc& disc) -> std::vector<std::string> {
         // Changes the name CRC at 4 in the entry's record, so a search for first.fetm finds
         // nothing though its data is untouched. The new value must leave the index in order, or
         // the package itself would be refused first.
         disc.Put(disc.In("levels\\demo\\first_fetm", "first.fetm").record + 4, 0x12345678);
         return {"CFMode_World: world 'levels\\demo\\first': no script: package 'levels\\demo\\first_fetm' has no "
                 "entry 'first.fetm'\n"};
     }},
    {"ScriptVersionBitFlipped", kDemoWorld,
     [](Disc& disc) -> std::vector<std::string> {
         // The version is the first token: a signed byte (type 0) of 105.
         const Disc::Entry script = disc.In("levels\\demo\\first_fetm", "first.fetm");
         // These two checks pin the bytes the flip relies on: 105 with bit 4 turned over is 109,
         // the number the line expects.
         EXPECT_EQ(disc.bytes.at(script.data), 0);
         EXPECT_EQ(disc.bytes.at(script.data + 1), 105);
         disc.bytes.at(script.data + 1) ^= 4;
         return {"CFMode_World::ParseFETData: world 'levels\\demo\\first', script 'first.fetm', offset 0: version "
                 "109, not 105\n"};
     }},
    {"ScriptCutInsideItsHeader", kDemoWorld,
     [](Disc& disc) -> std::vector<std::string> {
         // The world's name (a string, type 7) follows the version at 2.
         const Disc::Entry script = disc.In("levels\\demo\\first_fetm", "first.fetm");
         EXPECT_EQ(disc.bytes.at(script.data + 2), 7);
         // Ten bytes leave the version at 0 and 1, the name's type byte at 2 and seven characters
         // with no closing zero. The offset in the line is 2, where the token that is cut begins.
         disc.Put(script.record + 8, 10);
         return {"CFMode_World::ParseFETData: world 'levels\\demo\\first', script 'first.fetm', offset 2: the header "
                 "is cut short\n"};
     }},
    {"ScriptBlockKeywordBitFlipped", kDemoWorld,
     [](Disc& disc) -> std::vector<std::string> {
         // "world" becomes "wosld", a token that is no keyword: the world
         // block is never read, and the first sector comes before it.
         const Disc::Entry script = disc.In("levels\\demo\\first_fetm", "first.fetm");
         const std::string text = disc.Text(script);
         // The length is given because the literal starts with the type byte: at 0 stands 7, at 1
         // the w, at 2 the o and at 3 the r, whose lowest bit turns it into s. `text` was copied
         // before the flip, and the flip moves nothing, so offsets found in it hold for the
         // damaged script too. The search for the sector takes in the closing zero, so a longer
         // word beginning the same way does not match.
         disc.bytes.at(script.data + text.find(std::string("\x07world", 6)) + 3) ^= 1;
         return {Format("CFMode_World::ParseFETData: world 'levels\\demo\\first', script 'first.fetm', offset %zu: "
                        "\"sector\" before \"world\"\n",
                        text.find(std::string("\x07sector\0", 8)))};
     }},
    {"ScriptClassNameBitFlipped", kDemoWorld,
     [](Disc& disc) -> std::vector<std::string> {
         const Disc::Entry script = disc.In("levels\\demo\\first_fetm", "first.fetm");
         const size_t at = disc.Text(script).find(std::string("\x07<noentclass>", 13));
         // Counting from the type byte, the a is at 9; 0x61 with 0x40 turned over is 0x21, the
         // exclamation mark. The expected line stops after the colon, so whatever the log adds
         // there is left open.
         disc.bytes.at(script.data + at + 9) ^= 0x40;   // 'a' becomes '!'
         return {Format("CFWorldFileParser::fGetNextEntityClass: world 'levels\\demo\\first', script 'first.fetm', "
                        "offset %zu: unknown entity class '<noentcl!ss>': ",
                        at)};
     }},
    {"TextScriptVersionBitFlipped", kDemoWorldText,
     [](Disc& disc) -> std::vector<std::string> {
         const Disc::Entry script = disc.In("levels\\demo\\firsttext_fetm", "firsttext.fetm");
         const std::string text = disc.Text(script);
         // The line feed in the search makes sure that 105 begins a line. It also shifts the
         // places by one: the 5 is at 3, and LineOf is given `at + 1` so that this line feed is
         // counted.
         const size_t at = text.find("\n105 ");
         disc.bytes.at(script.data + at + 3) ^= 1;   // 105 becomes 104
         return {Format("CFMode_World::ParseFETData: world 'levels\\demo\\firsttext', script 'firsttext.fetm', line "
                        "%d: version 104, not 105\n",
                        LineOf(text, at + 1))};
     }},
    {"TextScriptBlockKeywordBitFlipped", kDemoWorldText,
     [](Disc& disc) -> std::vector<std::string> {
         const Disc::Entry script = disc.In("levels\\demo\\firsttext_fetm", "firsttext.fetm");
         const std::string text = disc.Text(script);
         // The opening quote takes the place of the binary script's type byte, so the r is again
         // at 3. A text script is reported by line rather than by offset.
         disc.bytes.at(script.data + text.find("\"world\"") + 3) ^= 1;
         return {Format("CFMode_World::ParseFETData: world 'levels\\demo\\firsttext', script 'firsttext.fetm', line "
                        "%d: \"sector\" before \"world\"\n",
                        LineOf(text, text.find("\"sector\"")))};
     }},
};

// A case shows as its name.
void PrintTo(const DamageCase& damage, std::ostream* out) { *out << damage.name; }

// Gives each case a folder with a `disc` for the damaged copy and a `host` where the program
// leaves its log.
class DamagedDisc : public testing::TestWithParam<DamageCase> {
protected:
    void SetUp() override
    {
        // The process number and the case's name keep tests running side by side out of each
        // other's folders.
        folder = std::filesystem::temp_directory_path() /
                 ("gulpovia-damaged-" + std::to_string(getpid()) + "-" + GetParam().name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "disc");
        std::filesystem::create_directories(folder / "host");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
};

TEST_P(DamagedDisc, TheLogNamesTheFileAndWhatIsWrong)
{
    const DamageCase& damage = GetParam();
    Disc disc = Disc::Read(std::filesystem::path(DEMO_DISC_PATH) / "allpaks.gcp");
    // The damages write into the header at fixed offsets, so a file no longer than the header's
    // 320 bytes ends the test here, before any of them runs.
    ASSERT_GT(disc.bytes.size(), 320u);
    // Must come before the write: the call changes the disc as well as returning the lines. Checks
    // made inside a damage function count towards this test.
    const std::vector<std::string> lines = damage.damage(disc);
    disc.Write(folder / "disc" / "allpaks.gcp");

    const ProgramRun run =
        RunProgram("--frames 300 --disc " + (folder / "disc").string() + " --hostdir " + (folder / "host").string() +
                   (damage.world ? std::string(" world=") + damage.world : ""));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
    std::ifstream logFile(folder / "host" / "debugLog.txt");
    // The line feed put in front lets the log's very first line be found like the others, as each
    // search below begins with one.
    const std::string log = "\n" + std::string(std::istreambuf_iterator<char>(logFile), {});
    // Each line is looked for on its own, so neither their order nor other lines in the log
    // matter. A line that ends with a line feed must match to its end; one without may go on.
    for (const std::string& line : lines)
        EXPECT_NE(log.find("\n" + line), std::string::npos) << line << "\nnot in:" << log;
}

// The case's name becomes the test's name, so it must be unique and made of letters, digits and
// underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedDisc, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

}   // namespace
