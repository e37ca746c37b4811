// What a world node of the game's classes offers a checkpoint: SaveNode
// writes its state at the cursor with the byte-stream helpers (0: nothing to
// save, and then no record), LoadNode reads the same bytes back, and
// NodeLoaded runs after the node's flag word has been restored. The
// checkpoint saves a node only when it is one of these (CLoadSave.h).
//
// A blob may be damaged or crafted: a LoadNode reads only what the record
// holds, asking CheckpointBytesLeft first, and reads nothing when its bytes
// are not there (the loader then skips the record by its size).
#pragma once
#include <cstddef>
#include <cstdint>

// The bytes of node data left in the record being loaded from the cursor
// (its flag word excluded); a large number outside a checkpoint load.
ptrdiff_t CheckpointBytesLeft(const char* cursor);
// Marks the end of the record being loaded (null: none) and gives the one it replaces.
const char* SetCheckpointRecordEnd(const char* end);

// The extent of a run of byte-stream reads from a cursor, padding included,
// counted before reading: the helpers' own alignment rules.
class CStreamExtent {
public:
    explicit CStreamExtent(const char* cursor) : m_start(reinterpret_cast<uintptr_t>(cursor)), m_at(m_start) {}
    void Char() { Align(), m_at += 1; }
    void Short() { m_at += 2; }
    void Word() { Align(), m_at += 4; }
    // The bytes counted so far.
    ptrdiff_t Size() const { return ptrdiff_t(m_at - m_start); }

private:
    void Align() { m_at = (m_at + 3) & ~uintptr_t(3); }
    uintptr_t m_start;
    uintptr_t m_at;
};

// Whether the bytes of the record being loaded from the cursor hold the reads that count describes
// (a callable taking a CStreamExtent&).
template <class Count>
bool RecordHolds(char* cursor, Count count)
{
    CStreamExtent extent(cursor);
    count(extent);
    return extent.Size() <= CheckpointBytesLeft(cursor);
}

class CSaveableNode {
public:
    virtual ~CSaveableNode() = default;
    // Reads what SaveNode wrote.
    virtual void LoadNode(char** cursor) = 0;
    // Writes the node's state; 0 when there is nothing to save.
    virtual int SaveNode(char** cursor) = 0;
    // The node's flag word has been restored too; nothing here.
    virtual void NodeLoaded() {}
};
