// Reading a world script: the header, the blocks in turn, the world block
// with its scripted render callbacks, global classes and compound
// functions. Whatever the script says, nothing is read past its data and
// nothing is written past what the world block made room for: a script
// that does not hold together is refused with the reason in the log.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bDisplay/bPrimitive.h"
#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bDataArray.h"
#include "feCore/CFDisplayContext.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSpriteBatches.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frExpression.h"
#include "frRuntime/frRegistries.h"
#include "frRuntime/frRuntime.h"

namespace {

// Turns the text of a world script into the world's sectors, pools, callbacks and functions, then
// starts the fix-up. ParseFETData opens the shared parser, has the header checked, and lets the
// block loop dispatch on keywords until "end". The world block has to come before any sector
// block, because it makes the sector array and the sprite memory that sector blocks fill and count
// down. A failed step reports through fRefuse and returns false up the chain, and ParseFETData
// then frees what was built. After a good read, the sector count is trimmed to what arrived before
// the tree, the fix-ups and registration use it.
constexpr int FWORLD_HEADER_MAGIC = 2;
// Holds the longest block keyword, "compoundfunctions", with its 17 characters and terminator.
constexpr int FWORLD_KEYWORD_SIZE = 32;
// The heap's large-block threshold while the world's pool is made: it is
// taken from the bottom of the heap like any ordinary block.
constexpr unsigned int FWORLD_POOL_THRESHOLD = 0x04000000;
// Six 2D vertices draw one sprite.
constexpr int FSPRITE_VERTICES = 6;
// A world header that fails its check shows this flip colour.
constexpr int32_t FWORLD_BADHEADER_COLOUR[3] = {0, 255, 128};

// The order must match fBlockKeywords, since both arrays are indexed by these values; FBLOCKS
// stays last as the count.
enum EFBlockKeyword { FBLOCK_WORLD, FBLOCK_SECTOR, FBLOCK_GLOBALCLASSES, FBLOCK_COMPOUNDFUNCTIONS, FBLOCK_END, FBLOCKS };
constexpr const char* fBlockKeywords[FBLOCKS] = {"world", "sector", "globalclasses", "compoundfunctions", "end"};
// Filled by ParseFETData on each read, before the block loop compares against it.
uint32_t fBlockKeywordCRCs[FBLOCKS];

// The next integer as a size: negative sizes fail the stream.
int fGetNextSize(CFWorldFileParser& parser)
{
    // A negative size yields 0 besides failing the parser, so a caller can read a run of fields
    // and test fFailed once at the end.
    const int size = parser.fGetNextInt();
    if (size < 0)
        parser.fFail();
    return size < 0 ? 0 : size;
}

// Kilobytes as bytes, held to what an int holds.
int32_t fKilobytes(int kilobytes)
{
    // The product is formed in 64 bits because it can overflow an int: 2097152 kilobytes are
    // 2147483648 bytes, one more than INT32_MAX, and give 2147483647. An ordinary 512 gives
    // 524288.
    const int64_t bytes = int64_t(kilobytes) * 1024;
    return bytes > INT32_MAX ? INT32_MAX : bytes < INT32_MIN ? INT32_MIN : int32_t(bytes);
}

// Rounds up to a multiple of 16: 1 gives 16, 16 stays 16, 17 gives 32.
size_t fAlignUp(size_t size) { return (size + 15) & ~size_t(15); }

}   // namespace

// Logs the reason, marks the world as failed and returns false, so a caller can write "return
// fRefuse(...)" or put it after an "or".
bool CFMode_World::fRefuse(const char* format, ...)
{
    char reason[160];
    va_list arguments;
    va_start(arguments, format);
    // A longer reason is cut to 159 characters and still terminated.
    std::vsnprintf(reason, sizeof reason, format, arguments);
    va_end(arguments);
    // Passed through "%s" because the reason may hold names from the script, whose percent signs
    // must not act as a format.
    fParser.fReport("CFMode_World::ParseFETData", "%s", reason);
    SetState(FWORLDSTATE_SCRIPTPARSEFAILED);
    return false;
}

// Returns 1 when the world is parsed and fixed up, 0 when the script was refused.
// PostScriptParse's buffers and package requests are not part of this call.
int CFMode_World::ParseFETData(const char* data, size_t size)
{
    // The size is tested first so that empty data is not read. The third argument is false only
    // for data that starts with '#'.
    fParser.fOpen(data, size, !(size > 0 && data[0] == '#'), 1);
    fParser.fSetSource("world '%s%s', script '%s.fetm'", fRootPath, fWorldName, fWorldName);
    fClearCompoundFunctionRegistry();
    for (int i = 0; i < FBLOCKS; i++)
        fBlockKeywordCRCs[i] = bkStringCRC(fBlockKeywords[i], 0);
    SetState(FWORLDSTATE_WAITINGFORGLOBALPACKAGE);
    fParser.fErrorCount = 0;
    // A row without a keyword gets 0; fParseNodeRecord tests the keyword as well, so that 0 cannot
    // match by accident.
    for (TFNodeTypeInfo& row : fNodeTypeInfo)
        row.crc = row.keyword ? bkStringLwrCRC(row.keyword, 0) : 0;

    // The blocks are not read when the header fails.
    if (!fParseHeader() || !fParseBlocks()) {
        // What the script built so far goes; the world stays inert.
        if (fHeapPool)
            bkHeapDeactivatePool(fHeapPool, 0);
        fWorldGroupKind = fSectorGroupKind = FWORLDGROUP_NONE;
        Free();
        // Set again after Free, so the failed state is what remains whatever Free does to it.
        SetState(FWORLDSTATE_SCRIPTPARSEFAILED);
        return 0;
    }
    // The world block may have promised more sectors than came.
    fSectorCount = fSectorsParsed;
    SetState(FWORLDSTATE_WAITINGFORGLOBALPACKAGE);
    fBuildSearchTree();
    // Starts at entry 1, leaving entry 0 alone. The function roots are fixed up before the
    // sectors' passes begin.
    for (int i = 1; i < fCompoundFunctionRegistry.count && i < FREGISTRY_ROOM; i++)
        fPostLoadFixupOperator(&fCompoundFunctionRegistry.entries[i].root, this);
    fRunFixupPasses();
    // A world read again without being popped keeps its lists.
    if (!fIsAuxiliary() && !fVisibleNodes) {
        // Auxiliary worlds get neither list. The test on fVisibleNodes stands for both, as they
        // are made together.
        fVisibleNodes = bmDataArrayCreateWide(fVisibleListCapacity, 0);
        fVisibleSectors = bmDataArrayCreateWide(FWORLD_VISIBLESECTORS, 0);
    }
    return 1;
}

// The fields are the version, one unused token, the check value and the heap pool size, in that
// order.
bool CFMode_World::fParseHeader()
{
    fParser.fVersion = fParser.fGetNextInt();
    // Refused at the version's own token.
    if (!fParser.fFailed && fParser.fVersion != FWORLD_SCRIPT_VERSION)
        return fRefuse("version %d, not %d", int(fParser.fVersion), FWORLD_SCRIPT_VERSION);
    fParser.fSkipNextToken();
    if (fParser.fFailed)
        return fRefuse("the header is cut short");
    if (fParser.fGetNextInt() != FWORLD_HEADER_MAGIC) {
        // Shown until the context's next update.
        if (fDisplayContext)
            for (int channel = 0; channel < 3; channel++)
                fDisplayContext->fAppliedFlipColour[channel] = FWORLD_BADHEADER_COLOUR[channel];
        return fRefuse("the header's second value is not %d", FWORLD_HEADER_MAGIC);
    }
    // Used only if the world block asks for a pool, and a size of 0 or less makes none.
    fHeapPoolSize = fParser.fGetNextInt();
    return !fParser.fFailed || fRefuse("the header is cut short");
}

bool CFMode_World::fParseBlocks()
{
    // Enforces a single world block placed ahead of the first sector block. The other two kinds of
    // block may stand on either side of it.
    bool worldRead = false;
    for (;;) {
        char keyword[FWORLD_KEYWORD_SIZE];
        // Peeked, so that a long token that is no keyword is skipped without counting a cut.
        if (!fParser.fPeekToken(keyword, sizeof keyword, 0))
            return fRefuse("the script ends without \"end\"");
        fParser.fSkipNextToken();
        // A token that matches no keyword falls through the branches, so an unknown block is
        // passed over token by token until a known keyword turns up.
        const uint32_t crc = bkStringCRC(keyword, 0);
        if (crc == fBlockKeywordCRCs[FBLOCK_END]) {
            return true;
        } else if (crc == fBlockKeywordCRCs[FBLOCK_WORLD]) {
            if (worldRead)
                return fRefuse("a second \"world\" block");
            worldRead = true;
            if (!ParseWorldBlock())
                return false;
        } else if (crc == fBlockKeywordCRCs[FBLOCK_SECTOR]) {
            if (!worldRead)
                return fRefuse("\"sector\" before \"world\"");
            if (!ParseSectorBlock())
                return false;
        } else if (crc == fBlockKeywordCRCs[FBLOCK_GLOBALCLASSES]) {
            if (!fParseGlobalClasses())
                return false;
        } else if (crc == fBlockKeywordCRCs[FBLOCK_COMPOUNDFUNCTIONS]) {
            if (!ParseCompoundFunctionsBlock())
                return false;
        }
    }
}

// The reads follow the script's field order, so moving, adding or dropping one shifts the meaning
// of all later fields.
bool CFMode_World::ParseWorldBlock()
{
    CFWorldFileParser& parser = fParser;
    // Only bit 0 counts here and in the flags below: 1 and 3 set the flag, 0 and 2 do not.
    if (parser.fGetNextInt() & 1)
        fWorldFlags |= FWORLDFLAG_SECTORPOOLS;
    if (parser.fGetNextInt() & 1) {
        fWorldFlags |= FWORLDFLAG_HEAPPOOL;
        // A pool that already exists is kept. The flag above is set even when no pool gets made.
        if (fHeapPoolSize > 0 && !fHeapPool) {
            // The threshold is saved and put back so that the raised value holds for this one pool
            // and not for later allocations.
            const unsigned int threshold = bkHeapGetLargeBlockThreshold();
            bkHeapSetLargeBlockThreshold(FWORLD_POOL_THRESHOLD);
            fHeapPool = bHeapCreatePool(unsigned(fHeapPoolSize), nullptr);
            bkHeapSetLargeBlockThreshold(threshold);
            if (fHeapPool)
                bkHeapActivatePool(fHeapPool);
        }
    }
    if (parser.fGetNextInt() & 1)
        fWorldFlags |= FWORLDFLAG_STREAMSECTORS;
    if (parser.fGetNextInt() & 1)
        fWorldFlags |= FWORLDFLAG_PERLANGUAGE;
    fWorldGroupKind = parser.fGetNextInt();
    fSectorGroupKind = parser.fGetNextInt();
    // The name token is present for every kind, so it must be skipped when unused or the next
    // fields would be misread.
    if (fWorldGroupKind == FWORLDGROUP_NAMED)
        parser.fGetNextToken(fWorldGroupName, sizeof fWorldGroupName);
    else
        parser.fSkipNextToken();
    if (fSectorGroupKind == FWORLDGROUP_NAMED)
        parser.fGetNextToken(fSectorGroupName, sizeof fSectorGroupName);
    else
        parser.fSkipNextToken();
    fSectorGroupBlocks = parser.fGetNextInt();
    fWorldGroupSize = fKilobytes(parser.fGetNextInt());
    fSectorGroupSize = fKilobytes(parser.fGetNextInt());

    const int drawCapacity = fGetNextSize(parser);
    const int spriteTotal = parser.fGetNextCount();
    const int batchTotal = parser.fGetNextCount();
    if (parser.fFailed)
        return fRefuse("the world block's sprite counts are cut short or negative");
    if (drawCapacity) {
        // One allocation holds three areas in turn: draw vertices, sprites, batches. The first two
        // are rounded up so that the next starts at a multiple of 16 from the base. A draw
        // capacity of 10 needs 60 vertices. The cast comes first so that the product is not formed
        // in int.
        const size_t vertexBytes = fAlignUp(size_t(drawCapacity) * FSPRITE_VERTICES * bGetVertexSize(BVERTTYPE_SINGLE2D));
        const size_t spriteBytes = fAlignUp(size_t(spriteTotal) * sizeof(TFSprite));
        const size_t size = vertexBytes + spriteBytes + size_t(batchTotal) * sizeof(TFSpriteBatch);
        // Tested before the cast to unsigned, which would otherwise drop high bits and give a
        // block smaller than the areas laid out in it.
        if (size > UINT32_MAX || !(fSpritePool = bkHeapCalloc(unsigned(size), 0, "File", 0, FALLOC_RUNTIME_HEAP)))
            return fRefuse("no room for %d sprites", spriteTotal);
        fNextSprite = reinterpret_cast<TFSprite*>(static_cast<uint8_t*>(fSpritePool) + vertexBytes);
        fNextBatch = reinterpret_cast<TFSpriteBatch*>(static_cast<uint8_t*>(fSpritePool) + vertexBytes + spriteBytes);
        // These totals are budgets for the whole world: fParseSpriteBatches takes from them sector
        // by sector and refuses a sector that asks for more than is left.
        fSpritesLeft = spriteTotal;
        fSpriteDrawCapacity = drawCapacity;
        fBatchesLeft = batchTotal;
    }
    fWorldScale = parser.fGetNextFloat();
    f2DVertexCount = fGetNextSize(parser);
    f3DVertexCount = fGetNextSize(parser);
    const int rigLights = fGetNextSize(parser);
    if (parser.fFailed)
        return fRefuse("the world block is cut short or has negative sizes");
    // A rig that is already there is kept, whatever light count the script gives.
    if (rigLights && !fDefaultLightingRig)
        fDefaultLightingRig = CreateLightingRig(rigLights, FLIGHTINGRIG_FADESTEP);
    if (!fParseScriptedCallbacks())
        return false;
    // Six numbers are read and dropped so that the next token is the sector count.
    for (int i = 0; i < 6; i++)
        parser.fGetNextFloat();
    const int sectors = parser.fGetNextInt();
    if (parser.fFailed)
        return fRefuse("the world block is cut short");
    if (sectors < 0 || sectors > FWORLD_MAX_SECTORS)
        return fRefuse("%d sectors, not 0 to %d", sectors, FWORLD_MAX_SECTORS);
    // For now this is the promised number and bounds the array; fSectorsParsed counts the slots
    // really filled.
    fSectorCount = sectors;
    fSectorsParsed = 0;
    if (sectors &&
        !(fSectors = static_cast<CFWorldSector**>(
              bkHeapCalloc(unsigned(size_t(sectors) * sizeof(CFWorldSector*)), 0, "File", 0, FALLOC_RUNTIME_HEAP))))
        return fRefuse("no room for %d sectors", sectors);
    return true;
}

bool CFMode_World::fParseScriptedCallbacks()
{
    CFWorldFileParser& parser = fParser;
    const int count = parser.fGetNextCount();
    if (parser.fFailed)
        return fRefuse("the scripted render callbacks are cut short or their count is wrong");
    // The whole count is checked before the first callback is added. With a capacity of 16 and 14
    // in use, a count of 3 is refused with "room for 2".
    if (fScriptedCallbackCount + count > fRenderCallbackCapacity)
        return fRefuse("%d scripted render callbacks, room for %d", count,
                       fRenderCallbackCapacity - fScriptedCallbackCount);
    for (int i = 0; i < count; i++) {
        const int priority = parser.fGetNextInt();
        const int after = parser.fGetNextInt();
        const int actions = parser.fGetNextCount();
        // No actions gives a null list, and the callback is still added and takes a slot.
        CFActionListEntry* list = actions ? parser.fParseActionList(actions) : nullptr;
        if (parser.fFailed)
            return fRefuse("scripted render callback %d is cut short", i);
        fScriptedCallbacks[fScriptedCallbackCount++] = list;
        AddRenderCallback(char(priority), ActionListRenderCallback, list,
                          char(after ? FRENDERCALLBACK_AFTER : FRENDERCALLBACK_BEFORE), 0);
    }
    return true;
}

// Reads classes until the token that stands for no class; that token ends the block and is
// consumed.
bool CFMode_World::fParseGlobalClasses()
{
    for (;;) {
        char name[FPARSER_NAME_SIZE];
        // Only peeked, because fGetNextEntityClass has to read the same name again.
        if (!fParser.fPeekToken(name, sizeof name, 0))
            return fRefuse("the global classes are cut short");
        if (std::strcmp(name, FPARSER_NOENTITYCLASS) == 0) {
            fParser.fSkipNextToken();
            return true;
        }
        // This block keeps no reference of its own to the class it has read.
        if (CFEntityClass* entityClass = fParser.fGetNextEntityClass(1))
            entityClass->Release();
        if (fParser.fFailed)
            return fRefuse("the global classes are cut short");
    }
}

// An entry gives the function's hash, its length in tokens and then its expression. Only functions
// already in the registry are parsed.
bool CFMode_World::ParseCompoundFunctionsBlock()
{
    const int count = fParser.fGetNextCount();
    for (int i = 0; i < count && !fParser.fFailed; i++) {
        const uint32_t crc = fParser.fGetNextHex8(0);
        // The length lets an unregistered function be skipped as a whole, so the next entry starts
        // in the right place.
        const int tokens = fParser.fGetNextInt();
        if (TFCompoundFunctionEntry* entry = fFindCompoundFunction(crc)) {
            // A function given twice keeps the later expression.
            fFreeOperator(&entry->root);
            fParseOperator(this, &entry->root);
        } else {
            fParser.fSkipTokens(tokens);
        }
    }
    return !fParser.fFailed || fRefuse("the compound functions are cut short or their count is wrong");
}
