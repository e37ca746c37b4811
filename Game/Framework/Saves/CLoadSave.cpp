/*
 * Writes the state of a running game into a fixed-size buffer and restores it from there. A
 * checkpoint is a header, the node records sector by sector, a zero word, the manager records and
 * another zero word. Saving builds each record in a scratch buffer and copies it only if it fits;
 * loading checks each node record's size before the node reads it. One table of node kinds decides
 * for both directions which nodes take part. The current checkpoint and the level-start copy share
 * this layout, while m_header holds the header last created or loaded and outlives single calls.
 */
#include "Framework/Saves/CLoadSave.h"

#include <climits>
#include <cstring>

#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/LevelTable.h"
#include "Framework/Saves/CSaveableNode.h"
#include "Framework/Saves/CMemoryCard.h"
#include "Framework/Util/UtilStream.h"
#include "Framework/Worlds/CBaseWorld.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// The terminator is a zero word standing where the next record would begin.
constexpr int TERMINATOR_SIZE = 4;
constexpr int NODERECORD_HEADER = 8;      // name CRC, size

// Which entity classes of a node kind are saved.
enum EClassRule {
    CLASS_ANY,
    CLASS_PRESENT,     // any class
    CLASS_OR_DERIVED,  // one of the ids, or a class derived from one
    CLASS_EXACT,       // one of the ids
    CLASS_NOT,         // anything but the id
};

struct SSavedKind {
    EFWorldNodeType type;
    int8_t subType;   // -1: any
    EClassRule rule;
    EFEntityClassId ids[3];
};

// The node kinds a checkpoint saves, in their order within a sector.
constexpr SSavedKind kSavedKinds[] = {
    {FWORLDNODETYPE_PROP, -1, CLASS_OR_DERIVED,
     {FENTITYCLASSID_SIMPLEANIMOBJECT, FENTITYCLASSID_UVSHIFTER, FENTITYCLASSID_SIMPLEROTATINGSKYBOX}},
    {FWORLDNODETYPE_SIMULATIONOBJECT, -1, CLASS_OR_DERIVED, {FENTITYCLASSID_PROPBODYBASE}},
    {FWORLDNODETYPE_CONDITION, -1, CLASS_ANY, {}},
    {FWORLDNODETYPE_REFPOINT, -1, CLASS_PRESENT, {}},
    {FWORLDNODETYPE_TRIGGER, FWORLDNODESUBTYPE_TRIGGERPLANE, CLASS_PRESENT, {}},
    {FWORLDNODETYPE_EFFECT, -1, CLASS_EXACT,
     {FENTITYCLASSID_FIREEFFECT, FENTITYCLASSID_PORTALEFFECT, FENTITYCLASSID_PARTICLESYSTEM}},
    {FWORLDNODETYPE_PORTAL, -1, CLASS_ANY, {}},
    {FWORLDNODETYPE_ROOM, -1, CLASS_NOT, {FENTITYCLASSID_MAZEROOM}},
    {FWORLDNODETYPE_SOUNDEMITTER, -1, CLASS_EXACT, {FENTITYCLASSID_GAMESOUNDEMITTER}},
};

bool ClassAllows(const SSavedKind& kind, CFEntityClass* entityClass)
{
    switch (kind.rule) {
    case CLASS_ANY:
        return true;
    case CLASS_PRESENT:
        return entityClass;
    case CLASS_NOT:
        // A node without an entity class passes this rule, unlike the rules that list ids.
        return !entityClass || entityClass->fId != kind.ids[0];
    default:
        break;
    }
    if (!entityClass)
        return false;
    // Null ids are unused slots and are skipped, so a kind may list fewer than three.
    for (EFEntityClassId id : kind.ids)
        if (id != FENTITYCLASSID_NULL &&
            (kind.rule == CLASS_EXACT ? entityClass->fId == id : entityClass->HasClass(id) != 0))
            return true;
    return false;
}

bool KindHolds(const SSavedKind& kind, const CFWorldNode* node)
{
    return node->fType == kind.type && (kind.subType < 0 || node->fSubType == kind.subType) &&
           ClassAllows(kind, node->fEntityClass);
}

// The node as a saved node of the game's classes, or null.
CSaveableNode* SavedNode(CFWorldNode* node)
{
    // Uses the same table as saving, so a record whose name now belongs to a node of another kind
    // is not loaded into it.
    for (const SSavedKind& kind : kSavedKinds)
        if (KindHolds(kind, node))
            return dynamic_cast<CSaveableNode*>(node);
    return nullptr;
}

// Calls the operation on each node of the sector that a checkpoint saves, in
// table order; the operation returns false to stop.
template <class Operation>
bool ForEachSavedNode(CFWorldSector* sector, Operation operation)
{
    // The sector's walk is not broken off from inside the callback; once the operation returns
    // false, this flag makes the remaining calls do nothing and ends the loop over the kinds.
    bool going = true;
    for (const SSavedKind& kind : kSavedKinds) {
        sector->fWalkType(kind.type, [&](CFWorldNode* node) {
            if (!going || !KindHolds(kind, node))
                return;
            if (auto* saveable = dynamic_cast<CSaveableNode*>(node))
                going = operation(node, saveable);
        });
        if (!going)
            return false;
    }
    return true;
}

// Writes the node's record at the cursor; nothing when SaveNode has nothing to save.
void WriteNodeRecord(char** cursor, CFWorldNode* node, CSaveableNode* saveable)
{
    // A record is the name CRC, a size, the node's own data and its flags. The size counts from
    // its own word to the end of the flags, so four bytes of data give 4 + 4 + 4 = 12.
    UtilWriteUint32(cursor, node->fNameCRC);
    char* const sizeAt = *cursor;
    *cursor += 4;
    // Stepping back by just the header relies on SaveNode leaving the cursor alone when it returns
    // 0.
    if (!saveable->SaveNode(cursor)) {
        *cursor -= NODERECORD_HEADER;
        return;
    }
    UtilWriteUint32(cursor, node->fFlags);
    // The size is known only now, so it is written through a second cursor and the main one stays
    // at the record's end.
    char* sizeCursor = sizeAt;
    UtilWriteUint32(&sizeCursor, uint32_t(*cursor - sizeAt));
}

void WriteTerminator(char** cursor) { UtilWriteUint32(cursor, 0); }

uint32_t ReadWord(const char* at)
{
    char* cursor = const_cast<char*>(at);
    unsigned int word;
    UtilReadUint32(&cursor, &word);
    return word;
}

// Aligns the cursor as the helpers do; false when that passes the end.
bool AlignWithin(char** cursor, const char* end)
{
    // The bytes up to the next multiple of four: an address ending in binary 01 needs 3, an
    // aligned one 0. The test comes before the cursor moves.
    const long padding = long(-reinterpret_cast<uintptr_t>(*cursor) & 3);
    if (end - *cursor < padding)
        return false;
    UtilEnsureDataAlignment(cursor);
    return true;
}

// The end of the node data of the record being loaded; null outside a load.
const char* gRecordDataEnd = nullptr;

}   // namespace

ptrdiff_t CheckpointBytesLeft(const char* cursor)
{
    // Outside a load there is no record to bound the reader, so the largest value stands for no
    // limit.
    if (!gRecordDataEnd)
        return PTRDIFF_MAX;
    return cursor <= gRecordDataEnd ? gRecordDataEnd - cursor : 0;
}

// Handing back the previous end lets a caller set its own limit for a while and then restore the
// old one.
const char* SetCheckpointRecordEnd(const char* end)
{
    const char* previous = gRecordDataEnd;
    gRecordDataEnd = end;
    return previous;
}

uint32_t CheckpointHeaderWord(const char* header, int offset) { return ReadWord(header + offset); }

// The empty parentheses zero the three buffers, which the object owns until its destructor.
CLoadSave::CLoadSave()
    : m_pCurrent(new ("File", 0, BALLOC_GAME) char[CHECKPOINT_BUFFER_SIZE]()),
      m_pLevelStart(new ("File", 0, BALLOC_GAME) char[CHECKPOINT_BUFFER_SIZE]()),
      m_header(),
      m_pScratch(new ("File", 0, BALLOC_GAME) char[CHECKPOINT_BUFFER_SIZE]())
{
}

CLoadSave::~CLoadSave()
{
    delete[] m_pCurrent;
    delete[] m_pLevelStart;
    delete[] m_pScratch;
}

int CLoadSave::CreateHeader(char* out, bool endOfLevel, bool fill)
{
    CMode_Game* const game = CMode_Game::m_pModeGame;
    // Must be read before the fill below overwrites it; SaveCheckpoint uses it to see that the
    // checkpoint before this one ended a level.
    m_previousEndOfLevel = uint8_t(m_header[CHECKPOINT_ENDOFLEVEL]);
    m_header[CHECKPOINT_VERSIONBYTE] = char(CHECKPOINT_VERSION);
    // Without fill, the scores, health, lives, sectors and end-of-level flag already in m_header
    // are kept, and the version, the unlockables and the game-complete name are still renewed.
    if (fill) {
        if (endOfLevel && game && game->m_pMemoryCard)
            game->m_pMemoryCard->SetLevelName(GetCurrentLevelStructAt(uint8_t(game->m_currentLevel + 1)).m_shortName);
        CBaseWorld* const world = game ? game->m_pCurrentWorld : nullptr;
        bkStringNPrintf(m_header + CHECKPOINT_LEVELNAME, CHECKPOINT_LEVELNAME_SIZE, "%s",
                        world ? world->fWorldName : "");
        m_header[CHECKPOINT_ENDOFLEVEL] = char(endOfLevel ? 1 : 0);
        if (game) {
            // The four words are written one after another from the game score's offset, while
            // LoadHeader reads each at its own offset, so this order and those constants must
            // agree.
            char* cursor = m_header + CHECKPOINT_GAMESCORE;
            UtilWriteInt(&cursor, game->m_player.GameScore());
            UtilWriteInt(&cursor, game->m_player.Score());
            UtilWriteInt(&cursor, game->m_player.Health());
            UtilWriteInt(&cursor, game->m_player.Lives());
        }
        char* cursor = m_header + CHECKPOINT_SECTORS;
        const auto* room = world ? static_cast<const CFWorldNodeRoom*>(world->fCurrentRoom) : nullptr;
        if (room) {
            // With fewer than three, the words beyond keep what they held.
            for (int i = 0; i < room->fSectorCount && i < 3; i++)
                UtilWriteUint32(&cursor, room->fSectors[i] ? room->fSectors[i]->fNameCRC : 0);
        } else {
            for (int i = 0; i < 3; i++)
                UtilWriteUint32(&cursor, 0);
        }
        // The room's CRC directly follows the current sector's.
        cursor = m_header + CHECKPOINT_CURRENTSECTOR;
        UtilWriteUint32(&cursor, world && world->fCurrentSector ? world->fCurrentSector->fNameCRC : 0);
        UtilWriteUint32(&cursor, room ? room->fNameCRC : 0);
    }
    // Comes after the fill so that the marker replaces the level name; LoadHeader recognizes a
    // completed game by it.
    if (game && (game->m_gameFlags & GAMEFLAG_FINALLEVELENDED))
        bkStringNPrintf(m_header + CHECKPOINT_LEVELNAME, CHECKPOINT_LEVELNAME_SIZE, "%s", CHECKPOINT_GAMECOMPLETE);
    if (game)
        std::memcpy(m_header + CHECKPOINT_UNLOCKABLES, game->m_unlockables.bytes, UNLOCKABLES_SIZE);
    std::memcpy(out, m_header, CHECKPOINT_HEADER_SIZE);
    return CHECKPOINT_HEADER_SIZE;
}

// Passes the stored end-of-level flag and no fill, so the header in the current buffer is
// refreshed without taking new values from the world or the player.
void CLoadSave::AppendHeader() { CreateHeader(m_pCurrent, m_header[CHECKPOINT_ENDOFLEVEL] != 0, false); }

int CLoadSave::LoadHeader(const char* in)
{
    // The caller may pass m_header itself, and memcpy must not be given overlapping ranges. The
    // copy is made even without a game, as LoadCheckpoint reads the end-of-level flag from it.
    if (in != m_header)
        std::memcpy(m_header, in, CHECKPOINT_HEADER_SIZE);
    CMode_Game* const game = CMode_Game::m_pModeGame;
    if (!game)
        return CHECKPOINT_HEADER_SIZE;
    // The player's setters keep each value within its limits.
    game->m_player.Score(int(CheckpointHeaderWord(m_header, CHECKPOINT_LEVELSCORE)));
    game->m_player.GameScore(int(CheckpointHeaderWord(m_header, CHECKPOINT_GAMESCORE)));
    game->m_player.Health(int(CheckpointHeaderWord(m_header, CHECKPOINT_HEALTH)));
    game->m_player.Lives(int(CheckpointHeaderWord(m_header, CHECKPOINT_LIVES)));
    // A checkpoint resumes at full health.
    game->m_player.SetMaxHealth();
    if ((game->m_gameFlags & GAMEFLAG_INGAMEMENUS) && game->m_pHud)
        game->m_pHud->UpdateHealthAndLives(false);
    std::memcpy(game->m_unlockables.bytes, m_header + CHECKPOINT_UNLOCKABLES, UNLOCKABLES_SIZE);
    // Follows the copy above, so the update runs with the loaded unlockables in place.
    game->UpdateUnlockablesBackup();
    // The name is compared within its field: a damaged one may lack its NUL.
    const char* name = m_header + CHECKPOINT_LEVELNAME;
    if (std::strncmp(name, CHECKPOINT_GAMECOMPLETE, CHECKPOINT_LEVELNAME_SIZE) == 0)
        game->m_gameFlags |= GAMEFLAG_COMPLETED;
    else
        game->m_gameFlags &= ~GAMEFLAG_COMPLETED;
    return CHECKPOINT_HEADER_SIZE;
}

void CLoadSave::UpdateHeader() { LoadHeader(m_pCurrent); }

void CLoadSave::CopyCheckpointDataToLevelStartData()
{
    std::memcpy(m_pLevelStart, m_pCurrent, CHECKPOINT_STREAM_END);
}

void CLoadSave::RestoreCheckpointDataFromLevelStartData()
{
    std::memcpy(m_pCurrent, m_pLevelStart, CHECKPOINT_STREAM_END);
    // For other games just the buffer goes back; the player's values and m_header stay as they
    // are.
    if (CMode_Game::m_pModeGame && (CMode_Game::m_pModeGame->m_gameFlags & GAMEFLAG_MEMCARDGAME))
        UpdateHeader();
}

void CLoadSave::Reset() {}

int CLoadSave::SaveSector(CFWorldSector* sector, char** cursor)
{
    char* const start = *cursor;
    ForEachSavedNode(sector, [cursor](CFWorldNode* node, CSaveableNode* saveable) {
        WriteNodeRecord(cursor, node, saveable);
        return true;
    });
    return int(*cursor - start);
}

bool CLoadSave::SaveSectorInBudget(CFWorldSector* sector, char** cursor)
{
    // Room for this sector's records: the two terminators always fit after them.
    const char* const limit = m_pCurrent + CHECKPOINT_STREAM_END - 2 * TERMINATOR_SIZE;
    return ForEachSavedNode(sector, [&](CFWorldNode* node, CSaveableNode* saveable) {
        // A record's size is unknown until SaveNode has run, so it is built aside and the
        // checkpoint never receives part of one.
        char* scratch = m_pScratch;
        WriteNodeRecord(&scratch, node, saveable);
        const ptrdiff_t size = scratch - m_pScratch;
        const bool fits = size <= limit - *cursor;
        if (fits) {
            std::memcpy(*cursor, m_pScratch, size_t(size));
            *cursor += size;
        }
        // Clears the bytes just used, so that leftovers of this record cannot show up in a later
        // one.
        std::memset(m_pScratch, 0, size_t(size));
        // False ends the walk at the first record that does not fit; those copied before it stay.
        return fits;
    });
}

bool CLoadSave::SaveManagersInBudget(char** cursor)
{
    if (!CMode_Game::m_pModeGame)
        return true;
    // Each record, while it and the last terminator fit.
    const char* const limit = m_pCurrent + CHECKPOINT_STREAM_END - TERMINATOR_SIZE;
    const CManagerList& managers = CMode_Game::m_pModeGame->m_managerList;
    for (int i = 0; i < managers.m_count; i++) {
        // Starts at the cursor's own offset within a word, so that padding added for alignment
        // comes out the same in scratch as at the destination. A cursor two bytes past a word
        // boundary starts the scratch record at byte 2, given that the buffer itself is aligned.
        char* scratch = m_pScratch + (reinterpret_cast<uintptr_t>(*cursor) & 3);
        const int size = CManagerList::SaveManagerRecord(&scratch, managers.m_managers[i]);
        // The record is the last size bytes before the scratch cursor, which leaves out the
        // starting offset.
        char* const written = scratch - size;
        const bool fits = size <= limit - *cursor;
        if (fits) {
            std::memcpy(*cursor, written, size_t(size));
            *cursor += size;
        }
        // Clears from the buffer's start, the skipped offset included.
        std::memset(m_pScratch, 0, size_t(scratch - m_pScratch));
        if (!fits)
            return false;
    }
    return true;
}

void CLoadSave::SaveCheckpoint(CBaseWorld* world, int levelStart, bool endOfLevel, int copyToLevelStart)
{
    CreateHeader(m_pCurrent, endOfLevel, true);
    char* cursor = m_pCurrent + CHECKPOINT_HEADER_SIZE;
    const char* const streamEnd = m_pCurrent + CHECKPOINT_STREAM_END;
    for (int i = 0; world && i < world->fSectorCount; i++) {
        const bool whole = world->fSectors[i] && SaveSectorInBudget(world->fSectors[i], &cursor);
        // Stops when a record did not fit, or when the space left has shrunk to the margin even
        // though all of them did. A null sector is passed over.
        if ((world->fSectors[i] && !whole) || streamEnd - cursor <= CHECKPOINT_MARGIN) {
            bkPrintf("Checkpoint ERROR: Too much sector data to save\n");
            break;
        }
    }
    // Written after an early stop too, so that a loader finds the end of the records that were
    // saved. SaveSectorInBudget kept 8 bytes free for this terminator and the last one.
    WriteTerminator(&cursor);
    const bool allManagers = SaveManagersInBudget(&cursor);
    WriteTerminator(&cursor);
    if (!allManagers || streamEnd - cursor <= CHECKPOINT_MARGIN)
        bkPrintf("Checkpoint ERROR: Too much managerList data to save\n");
    // The level-start copy is also renewed by the first checkpoint after one that ended a level,
    // which is then the start of the next. CreateHeader set that flag above.
    if (levelStart == 1 || copyToLevelStart || m_previousEndOfLevel)
        CopyCheckpointDataToLevelStartData();
}

// Returns true with the cursor on the terminator, not past it. A damaged size ends the loading,
// because the next record can no longer be found; an unknown node or a mismatch costs one record.
bool CLoadSave::LoadNodeRecords(CBaseWorld* world, char** cursor, const char* end)
{
    for (;;) {
        if (!AlignWithin(cursor, end) || end - *cursor < TERMINATOR_SIZE) {
            bkPrintf("Checkpoint ERROR: the node records end without their terminator\n");
            return false;
        }
        const uint32_t crc = ReadWord(*cursor);
        if (crc == 0)
            return true;
        if (end - *cursor < NODERECORD_HEADER) {
            bkPrintf("Checkpoint ERROR: a node record runs past the end of the data\n");
            return false;
        }
        char* const sizeAt = *cursor + 4;
        const uint32_t size = ReadWord(sizeAt);
        // The smallest size is 8, the size word and the flags with no data between them. The upper
        // limit is measured from the size word, as the size itself is.
        if (size < NODERECORD_HEADER || size > uint32_t(end - sizeAt)) {
            bkPrintf("Checkpoint ERROR: the record of node %08x runs past the end of the data\n", crc);
            return false;
        }
        char* const recordEnd = sizeAt + size;
        CFWorldNode* node = world ? world->FindNodeByCrc(crc, nullptr, 1) : nullptr;
        CSaveableNode* saveable = node ? SavedNode(node) : nullptr;
        // The world may have changed since the save; the size lets the loop step over a record
        // that has no matching node.
        if (!saveable) {
            bkPrintf("ERROR: Node Cannot be Found\n");
            *cursor = recordEnd;
            continue;
        }
        *cursor = sizeAt + 4;
        // The limit leaves out the flags word, so CheckpointBytesLeft counts just the node's own
        // data while LoadNode runs. It is cleared straight afterwards.
        gRecordDataEnd = recordEnd - 4;
        saveable->LoadNode(cursor);
        gRecordDataEnd = nullptr;
        UtilEnsureDataAlignment(cursor);
        // The node must have read exactly what was written, give or take alignment. Otherwise the
        // flags are not restored and NodeLoaded is not called, though whatever LoadNode already
        // changed remains.
        if (*cursor + 4 != recordEnd) {
            bkPrintf("DataSize mismatch on node %s\n", node->fName);
            *cursor = recordEnd;
            continue;
        }
        // Set after LoadNode, so the saved flags replace any change it made to fFlags.
        node->fFlags = ReadWord(*cursor);
        *cursor = recordEnd;
        // Called last, when both the data and the flags are in place.
        saveable->NodeLoaded();
    }
}

void CLoadSave::LoadCheckpoint(CBaseWorld* world, int fromLevelStart, int loadHeader, int copyToLevelStart)
{
    CComponent_Hud* const hud = CMode_Game::m_pModeGame ? CMode_Game::m_pModeGame->m_pHud : nullptr;
    if (hud)
        hud->StopLockPuzzle();
    char* const buffer = fromLevelStart ? m_pLevelStart : m_pCurrent;
    if (loadHeader)
        LoadHeader(buffer);
    // An end-of-level checkpoint restores nothing beyond its header. Without loadHeader the flag
    // comes from the header already held.
    if (m_header[CHECKPOINT_ENDOFLEVEL])
        return;
    char* cursor = buffer + CHECKPOINT_HEADER_SIZE;
    const char* const end = buffer + CHECKPOINT_STREAM_END;
    // The manager records can be located only when the node records ended at their terminator,
    // which is stepped over first.
    if (LoadNodeRecords(world, &cursor, end) && CMode_Game::m_pModeGame) {
        cursor += TERMINATOR_SIZE;
        CMode_Game::m_pModeGame->m_managerList.LoadManagerList(&cursor, end);
    }
    // Runs even when the records were cut short, and on the game's current world rather than on
    // the one passed in.
    if (CBaseWorld* current = CMode_Game::m_pModeGame ? CMode_Game::m_pModeGame->m_pCurrentWorld : nullptr)
        current->Reset(0, 0);
    if (hud)
        hud->InitFruit();
    // A load from the level-start buffer needs no copy, since that buffer was the source.
    if (!fromLevelStart && copyToLevelStart)
        CopyCheckpointDataToLevelStartData();
}
