// The checkpoint blob: a snapshot of the level being played, the body of
// the memory-card game file "ZRK5", byte for byte.
//
// CLoadSave, owned by the root game mode, holds two buffers of 61,632 bytes:
// the current checkpoint and the level-start copy the game returns to when
// the level is restarted. A buffer is a 192-byte header (the player's
// statistics, the unlockables and where the player is) followed by a stream
// of records, all written with the byte-stream helpers (big-endian):
//
//     node records, sector by sector:   u32 name CRC, u32 size, the node's
//                                       data (SaveNode), u32 flag word
//     u32 0
//     manager records:                  u32 type, u32 id, u32 size, data
//     u32 0
//
// where a size counts from its own first byte to the record's end. Only the
// game's own node classes (CSaveableNode) of nine kinds are saved, a node
// whose SaveNode returns 0 leaving no record; loading finds the nodes again
// by name CRC and the managers by type and id.
//
// The stream ends at offset 61,440 at the latest: the copies between the
// buffers move that much, and the last 192 bytes of a buffer are never
// copied. Each record is written aside first and kept only while it, and
// the terminators after it, fit below that offset; a record that would not
// is dropped with the budget's message and the save goes on with the
// terminators. Loading reads only inside the buffer and each record (a blob
// may be damaged or crafted): a record it cannot read is skipped by its
// size with a message, or ends the load when its size does not fit.
#pragma once
#include <cstdint>

class CBaseWorld;
class CFWorldNode;
class CFWorldSector;

constexpr int CHECKPOINT_HEADER_SIZE = 192;
constexpr int CHECKPOINT_STREAM_END = 61440;   // where the stream must end, from the buffer's start
constexpr int CHECKPOINT_BUFFER_SIZE = CHECKPOINT_HEADER_SIZE + CHECKPOINT_STREAM_END;   // 61,632
constexpr uint8_t CHECKPOINT_VERSION = 3;
// Nothing but the terminators is written once this little room is left.
constexpr int CHECKPOINT_MARGIN = 256;

// Offsets of the header's fields.
enum : int {
    CHECKPOINT_VERSIONBYTE = 0,
    CHECKPOINT_LEVELNAME = 1,     // 64 bytes, NUL-terminated
    CHECKPOINT_ENDOFLEVEL = 65,
    CHECKPOINT_GAMESCORE = 68,
    CHECKPOINT_LEVELSCORE = 72,
    CHECKPOINT_HEALTH = 76,
    CHECKPOINT_LIVES = 80,
    CHECKPOINT_UNLOCKABLES = 96,  // 64 bytes
    CHECKPOINT_SECTORS = 160,     // three u32 sector name CRCs
    CHECKPOINT_CURRENTSECTOR = 172,
    CHECKPOINT_CURRENTROOM = 176,
};
constexpr int CHECKPOINT_LEVELNAME_SIZE = 64;
constexpr const char* CHECKPOINT_GAMECOMPLETE = "GAMECOMPLETE";

// The big-endian word of a header at the offset.
uint32_t CheckpointHeaderWord(const char* header, int offset);

class CLoadSave {
public:
    // Both buffers and the header image, zeroed.
    CLoadSave();
    // Frees both buffers.
    virtual ~CLoadSave();

    // Builds the header image (from the game when `fill`) and copies it to out; 192.
    int CreateHeader(char* out, bool endOfLevel, bool fill);
    // CreateHeader into the current buffer, keeping the image's end-of-level flag, not filled.
    void AppendHeader();
    // Takes the 192 bytes at `in` as the header image and gives the game its statistics and unlockables; 192.
    int LoadHeader(const char* in);
    // LoadHeader of the current buffer.
    void UpdateHeader();
    // The header image.
    const char* GetDataHeader() const { return m_header; }
    // The size of a checkpoint: 61,632.
    static int GetCheckpointDataSize() { return CHECKPOINT_BUFFER_SIZE; }
    // Writes the header and every sector's node records and the managers' into the current buffer;
    // copies it to the level start when asked, or when the last save was taken at the end of a level.
    void SaveCheckpoint(CBaseWorld* world, int levelStart, bool endOfLevel, int copyToLevelStart);
    // Restores the nodes and managers from the current (or level-start) buffer; the world then waits
    // for its needed sectors again.
    void LoadCheckpoint(CBaseWorld* world, int fromLevelStart, int loadHeader, int copyToLevelStart);
    // Copies the first 61,440 bytes of the current buffer to the level-start buffer.
    void CopyCheckpointDataToLevelStartData();
    // Copies them back, then UpdateHeader in a memory-card game.
    void RestoreCheckpointDataFromLevelStartData();
    // Writes the node records of the sector at the cursor; the bytes written.
    int SaveSector(CFWorldSector* sector, char** cursor);
    // Nothing.
    void Reset();

    char* m_pCurrent;
    char* m_pLevelStart;
    alignas(4) char m_header[CHECKPOINT_HEADER_SIZE];
    uint8_t m_previousEndOfLevel = 0;

private:
    // The records of the sector that fit before the stream's end; false once one did not.
    bool SaveSectorInBudget(CFWorldSector* sector, char** cursor);
    // The managers' records that fit; false once one did not.
    bool SaveManagersInBudget(char** cursor);
    // Reads the node records at the cursor up to their terminator; false when a record ended the load.
    bool LoadNodeRecords(CBaseWorld* world, char** cursor, const char* end);

    char* m_pScratch;   // where each record is written before it is kept
};
