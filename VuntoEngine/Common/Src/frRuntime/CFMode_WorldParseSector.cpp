// Reading a world script's sector blocks: the sector and its settings, its
// sprite batches, and its tree of node records.
#include <cstring>

#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bKernel/heap/bHeapRefusals.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSpriteBatches.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRegistries.h"
#include "frRuntime/frRuntime.h"

namespace {

// Builds a sector from its block: settings first, then sprite batches, then a tree of node
// records. The sector is put in the world's array early, and its sprite batches take consecutive
// slices of the memory the world block reserved, so that block must have been read. ParseNodeList
// and fParseNodeRecord call each other to descend the tree, attaching a node before its children
// are read. The sprite batch node is attached last, once matrices are set and conditions
// prioritised. All reading goes through one parser whose failure flag is tested at chosen points
// rather than after each token.
constexpr const char* FWORLD_GLOBALSECTOR = "World";
constexpr const char* FSPRITEBATCHES_SUFFIX = "SPR";
constexpr int FSECTOR_PRIVATEPOOL_WORLDS = 2;   // the private-pool field's value that takes the world's setting

// The cast keeps the low eight bits, so 256 becomes 0 and 300 becomes 44.
void fReadColour(CFWorldFileParser& parser, uint8_t* colour)
{
    for (int channel = 0; channel < 3; channel++)
        colour[channel] = uint8_t(parser.fGetNextInt());
}

// The flag when bit 0 of the next integer is set, else 0.
uint32_t fReadSectorFlag(CFWorldFileParser& parser, uint32_t flag) { return parser.fGetNextInt() & 1 ? flag : 0; }

}   // namespace

CFWorldSector* CFMode_World::ReturnParseSector(const char* name, CFEntityClass* entityClass)
{
    return new ("File", 0, FALLOC_RUNTIME) CFWorldSector(name, entityClass, this);
}

// Reads one sector after its keyword. On failure it returns false with the reason logged, and
// leaves the freeing of the world to ParseFETData.
bool CFMode_World::ParseSectorBlock()
{
    CFWorldFileParser& parser = fParser;
    char name[FWORLDSECTOR_NAME_SIZE];
    parser.fGetNextToken(name, sizeof name);
    CFEntityClass* entityClass = parser.fGetNextEntityClass(1);
    parser.fSkipNextToken();
    // The array has exactly the promised number of slots, so this must be known before one is
    // written.
    const bool room = fSectorsParsed < fSectorCount;
    if (parser.fFailed || !room) {
        // No sector exists yet to hold the class, so its reference is given back here.
        if (entityClass)
            entityClass->Release();
        return parser.fFailed ? fRefuse("sector '%s' is cut short", name)
                              : fRefuse("more sector blocks than the %d the world block gives", fSectorCount);
    }
    CFWorldSector* const sector = ReturnParseSector(name, entityClass);
    if (!sector)
        return fRefuse("no sector '%s' could be made", name);
    // Listed before its fields are read, so a sector that fails part-way is already in the array
    // when ParseFETData frees the world.
    fSectors[fSectorsParsed++] = sector;
    sector->fGeneratePackageName();
    if (!fParseSectorFields(sector))
        return false;
    // Must follow fParseSectorFields, which assigns the flags afresh and would wipe these. They
    // hold for the global sector even if its own fields say otherwise.
    if (std::strcmp(name, FWORLD_GLOBALSECTOR) == 0) {
        fGlobalSector = sector;
        sector->fSectorFlags |= FSECTOR_GLOBAL | FSECTOR_OUTSIDEROOMS | FSECTOR_ALWAYSLOADED;
    }
    for (float* vector : sector->fVectors)
        for (int axis = 0; axis < 3; axis++)
            vector[axis] = parser.fGetNextFloat();
    if (!fParseSpriteBatches(sector))
        return false;
    const int hasNodes = parser.fGetNextInt();
    if (parser.fFailed) {
        // The batch node is not in the sector's tree until the end of this method, so failures
        // before that have to delete it by hand and clear the pointer.
        delete sector->fSpriteBatches;
        sector->fSpriteBatches = nullptr;
        return fRefuse("sector '%s' is cut short", name);
    }
    if (hasNodes) {
        // The top list has no parent and no room, and starts at depth 0.
        if (!ParseNodeList(nullptr, sector, nullptr, 0)) {
            delete sector->fSpriteBatches;
            sector->fSpriteBatches = nullptr;
            return false;
        }
        // Runs over the finished tree, before the sprite batch node joins it.
        float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        CFWorldSector::fSetupNodeListWorldMatrices(sector->fFirstNode, ones);
        sector->PrioritiseConditionNodes();
    }
    if (CFWorldNodeSpriteBatches* batches = sector->fSpriteBatches) {
        // From here the node belongs to the sector's tree. Its bounds can be worked out because
        // fParseSpriteBatches has already read the sprites.
        sector->AttachSiblingNode(batches, nullptr);
        batches->CalculateBounds();
    }
    return true;
}

bool CFMode_World::fParseSectorFields(CFWorldSector* sector)
{
    CFWorldFileParser& parser = fParser;
    // A plain assignment that drops earlier flags; what the script sets is gathered in a local and
    // added at the end.
    sector->fSectorFlags = FSECTOR_SEEN;
    fReadColour(parser, sector->fAmbientColour);
    uint32_t flags = fReadSectorFlag(parser, FSECTOR_OWNAMBIENT);
    flags |= fReadSectorFlag(parser, FSECTOR_FOG);
    fReadColour(parser, sector->fFogColour);
    sector->fFogNear = parser.fGetNextFloat();
    sector->fFogFar = parser.fGetNextFloat();
    sector->fFogTime = parser.fGetNextFloat();
    flags |= fReadSectorFlag(parser, FSECTOR_OWNFOG);
    fReadColour(parser, sector->fFlipColour);
    // The order of this list is the order of the fields in the script, so it must not be
    // rearranged.
    for (uint32_t flag : {FSECTOR_ACTIVE, FSECTOR_VISIBLE, FSECTOR_PACKAGENEEDED, FSECTOR_ALWAYSLOADED,
                          FSECTOR_OUTSIDEROOMS, FSECTOR_VISIBILITYNEEDSPACKAGE, FSECTOR_UPDATENEEDSPACKAGE})
        flags |= fReadSectorFlag(parser, flag);
    const int privatePool = parser.fGetNextInt();
    // A 2 takes over the world's sector pool flag; other values go by bit 0, so 1 and 3 ask for a
    // pool and 0 does not.
    if (privatePool == FSECTOR_PRIVATEPOOL_WORLDS ? (fWorldFlags & FWORLDFLAG_SECTORPOOLS) : (privatePool & 1))
        flags |= FSECTOR_PRIVATEPOOL;
    flags |= fReadSectorFlag(parser, FSECTOR_RESERVEDGROUP);
    flags |= fReadSectorFlag(parser, FSECTOR_OWNGROUP);
    // The hash is in the script only when this flag is set; reading it regardless would swallow
    // the next field.
    if (flags & FSECTOR_OWNGROUP)
        sector->fOwnGroupCRC = parser.fGetNextHex8(0);
    sector->fSectorFlags |= flags;
    return !parser.fFailed || fRefuse("sector '%s': its settings are cut short", sector->fName);
}

// Makes one node for all of a sector's batches and fills it from the world's shared sprite memory.
// A count of 0 makes no node and is a success.
bool CFMode_World::fParseSpriteBatches(CFWorldSector* sector)
{
    CFWorldFileParser& parser = fParser;
    const int batchCount = parser.fGetNextCount();
    if (parser.fFailed)
        return fRefuse("sector '%s': its sprite batches are cut short or their count is wrong", sector->fName);
    if (!batchCount)
        return true;
    // The world block's total is shared: if it gave 10 and earlier sectors took 6, a sector asking
    // for 5 is refused with 4 left.
    if (batchCount > fBatchesLeft)
        return fRefuse("sector '%s': %d sprite batches, %d left of the world block's", sector->fName, batchCount,
                       int(fBatchesLeft));
    auto* node = new ("File", 0, FALLOC_RUNTIME) CFWorldNodeSpriteBatches;
    if (!node)
        return fRefuse("sector '%s': no room for its sprite batches", sector->fName);
    sector->fSpriteBatches = node;
    node->fBatchCount = batchCount;
    // The sector "World" gives the name "WorldSPR".
    bkStringNPrintf(node->fName, sizeof node->fName, "%s%s", sector->fName, FSPRITEBATCHES_SUFFIX);
    node->fNameCRC = bkStringCRC(node->fName, 0);
    node->fPollingFlags |= FNODEPOLL_POSTUPDATE;
    // A slice of the shared block rather than an allocation of its own; moving fNextBatch on keeps
    // the slices of different sectors apart.
    node->fBatches = fNextBatch;
    fNextBatch += batchCount;
    fBatchesLeft -= batchCount;
    for (int b = 0; b < batchCount; b++) {
        TFSpriteBatch& batch = node->fBatches[b];
        const int sprites = parser.fGetNextCount();
        batch.textureCRC = parser.fGetNextHex8(0);
        // The location field exists only for a batch with a texture, so a zero hash means the next
        // token is already the render mode.
        if (batch.textureCRC)
            batch.deployLocation = parser.fGetNextInt();
        batch.renderMode = parser.fGetNextInt();
        // Too many sprites is turned into a parser failure so that both cases leave through the
        // one clean-up below, before any sprite is written.
        if (!parser.fFailed && sprites > fSpritesLeft)
            parser.fFail();
        if (parser.fFailed) {
            delete node;
            sector->fSpriteBatches = nullptr;
            return fRefuse("sector '%s': sprite batch %d is cut short or holds more sprites than are left", sector->fName,
                           b);
        }
        batch.textureClient = nullptr;
        // Batches follow each other without gaps: with 4 and then 3 sprites, the first takes 0 to
        // 3 and the second 4 to 6.
        batch.sprites = fNextSprite;
        batch.spriteCount = sprites;
        fNextSprite += sprites;
        fSpritesLeft -= sprites;
        // The loop cannot leave the batch's slice even if the script ends early; ParseSectorBlock
        // tests the failure flag after its next read.
        for (int s = 0; s < sprites; s++) {
            TFSprite& sprite = batch.sprites[s];
            for (int axis = 0; axis < 3; axis++)
                sprite.position[axis] = parser.fGetNextFloat();
            // The script gives three coordinates; the fourth is fixed at 1, as for a point.
            sprite.position[3] = 1.0f;
            sprite.width = parser.fGetNextFloat();
            sprite.height = parser.fGetNextFloat();
            sprite.rotation = parser.fGetNextFloat();
            for (uint8_t& byte : sprite.bytes)
                byte = uint8_t(parser.fGetNextInt());
            for (uint8_t& channel : sprite.colour)
                channel = uint8_t(parser.fGetNextInt());
            sprite.value2 = parser.fGetNextFloat();
            sprite.word = parser.fGetNextHex8(0);
        }
    }
    return true;
}

// Reads a count and that many records, all under the same parent, stopping at the first that
// fails.
bool CFMode_World::ParseNodeList(CFWorldNode* parent, CFWorldSector* sector, CFWorldNodeRoom* room, int depth)
{
    // Each level of nesting adds a pair of calls to the stack, so the depth is bounded before
    // anything more is read.
    if (depth >= FWORLD_MAX_NODEDEPTH)
        return fRefuse("nodes nested deeper than %d", FWORLD_MAX_NODEDEPTH);
    const int count = fParser.fGetNextCount();
    if (fParser.fFailed)
        return fRefuse("a node list of sector '%s' is cut short or its count is wrong", sector->fName);
    // A keyword that names no kind keeps the kind of the record before.
    int32_t type = fNodeTypeInfo[FNODETYPEINFO_ROWS - 1].type;
    // The first record has none before it, so the table's last row supplies the starting kind. A
    // child list starts from that row again, not from its parent's kind.
    int32_t subType = fNodeTypeInfo[FNODETYPEINFO_ROWS - 1].subType;
    for (int i = 0; i < count; i++)
        if (!fParseNodeRecord(parent, sector, room, depth, &type, &subType))
            return false;
    return true;
}

// Tries the registered factory first and falls back to the type's default node if the hash is 0,
// unknown, or its factory gives nothing. Only a registered factory leaves its hash in the node.
CFWorldNode* CFMode_World::fMakeNode(unsigned int factoryCrc, int32_t type, int32_t subType, const char* name,
                                     CFEntityClass* entityClass)
{
    if (factoryCrc)
        if (TFNodeFactory factory = frFindNodeFactory(factoryCrc))
            if (CFWorldNode* node = factory()) {
                node->fFactoryCRC = factoryCrc;
                return node;
            }
    return ReturnParseNode(char(type), char(subType), name, entityClass);
}

// Reads keyword, name, class, factory, the node's own fields and then any children. The kind
// passed back through type and subType is that of the node really made, which a named factory can
// make differ from the keyword's.
bool CFMode_World::fParseNodeRecord(CFWorldNode* parent, CFWorldSector* sector, CFWorldNodeRoom* room, int depth,
                                    int32_t* type, int32_t* subType)
{
    CFWorldFileParser& parser = fParser;
    char keyword[FPARSER_NAME_SIZE];
    char name[FWORLDNODE_NAME_SIZE];
    parser.fGetNextToken(keyword, sizeof keyword);
    parser.fGetNextToken(name, sizeof name);
    const uint32_t keywordCrc = bkStringLwrCRC(keyword, 0);
    for (const TFNodeTypeInfo& row : fNodeTypeInfo) {
        if (row.keyword && row.crc == keywordCrc) {
            *type = row.type;
            *subType = row.subType;
            // The first matching row wins.
            break;
        }
    }
    CFEntityClass* entityClass = nullptr;
    bool classNamed = false;
    // A dummy record has no class token, so trying to read one would take its factory name
    // instead.
    if (*type != FWORLDNODETYPE_DUMMY) {
        char className[FPARSER_NAME_SIZE];
        // Peeked first to tell "no class given" from "class given but not found", since both leave
        // entityClass null.
        parser.fPeekToken(className, sizeof className, 0);
        classNamed = std::strcmp(className, FPARSER_NOENTITYCLASS) != 0;
        entityClass = parser.fGetNextEntityClass(1);
    }
    char factory[FPARSER_NAME_SIZE];
    parser.fGetNextToken(factory, sizeof factory);
    if (parser.fFailed) {
        if (entityClass)
            entityClass->Release();
        return fRefuse("node '%s' of sector '%s' is cut short", name, sector->fName);
    }
    // A factory named in the record comes first, then the class's own; 0 leaves the choice to the
    // type.
    const uint32_t factoryCrc = factory[0] ? bkStringCRC(factory, 0) : entityClass ? entityClass->fNodeClassCRC : 0;
    // Sampled before the node is made, so that a change afterwards shows the heap refused a
    // request and the log can name that cause.
    const unsigned int refused = bkHeapRefusedRequests();
    CFWorldNode* const node = fMakeNode(factoryCrc, *type, *subType, name, entityClass);
    if (!node) {
        if (entityClass)
            entityClass->Release();
        if (bkHeapRefusedRequests() != refused)
            return fRefuse("the heap is full: node '%s' (%s) of sector '%s' cannot be made (%d bytes free)", name,
                           keyword, sector->fName, bkHeapFreeSpace(nullptr));
        return fRefuse("no node of the kind \"%s\" can be made for '%s'", keyword, name);
    }
    // A class that cannot be found does not stop the load: the node is made without it and marked.
    if (classNamed && !entityClass)
        node->fFlags |= FWORLDNODE_MISSINGCLASS;
    // The node now holds the class reference, which is why the failure exits below do not release
    // it.
    node->fEntityClass = entityClass;
    if (parent)
        sector->AttachChildNode(node, parent);
    else
        sector->AttachSiblingNode(node, nullptr);
    node->fRoom = room;
    *type = node->fType;
    *subType = node->fSubType;
    bkStringNPrintf(node->fName, sizeof node->fName, "%s", name);
    node->fNameCRC = bkStringLwrCRC(node->fName, 0);
    if (node->fType != FWORLDNODETYPE_DUMMY)
        node->ParseNode(this);
    // Comes right after the node's own fields, so a ParseNode that reads too few or too many
    // tokens makes this value wrong.
    const int hasChildren = parser.fGetNextInt();
    if (parser.fFailed)
        return fRefuse("node '%s' (%s) of sector '%s': its record is cut short or damaged", node->fName, keyword,
                       sector->fName);
    if (!hasChildren)
        return true;
    CFWorldNodeRoom* childRoom = room;
    // A room becomes the room of everything below it, and of itself, until a deeper room takes
    // over. Its siblings keep the outer room. The cast is checked because the type value alone
    // does not prove the class.
    if (node->fType == FWORLDNODETYPE_ROOM)
        if (auto* nodeRoom = dynamic_cast<CFWorldNodeRoom*>(node)) {
            childRoom = nodeRoom;
            node->fRoom = nodeRoom;
        }
    return ParseNodeList(node, sector, childRoom, depth + 1);
}
