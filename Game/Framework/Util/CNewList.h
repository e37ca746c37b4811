// Entry lists: an intrusive doubly linked ring of CListEntry records round a
// sentinel head, with a count. Game records derive from CListEntry and add
// their payload; an entry is in at most one list and leaves it when deleted.
// GetNext and GetPrev step round the ring without end (past the last entry
// comes the first again), so callers count up to m_count steps.
#pragma once
#include <cstdint>

class CNewList;

class CListEntry {
public:
    CListEntry();
    // Leaves its list first.
    virtual ~CListEntry();
    // Leaves its list, then deletes itself.
    virtual void Destroy();

    CListEntry* m_pNext;
    CListEntry* m_pPrev;
    CNewList* m_pList;
};

class CNewList {
public:
    CNewList();
    // Destroys the entries still in it.
    virtual ~CNewList();
    // Takes the entry out of any list, then links it last (atEnd) or first; returns it.
    virtual CListEntry* AddEntry(CListEntry* entry, bool atEnd);

    // Unlinks an entry that is in a list; returns the entry before it.
    CListEntry* SubEntry(CListEntry* entry);
    // Empties the list, destroying the entries (destroy non-zero) or only unlinking them.
    void Clear(int destroy);
    // The first entry, or null.
    CListEntry* GetFirst();
    // The entry after (before) the given one, round the ring; null gives the
    // first (last); null only for an empty list.
    CListEntry* GetNext(CListEntry* entry);
    CListEntry* GetPrev(CListEntry* entry);

    CListEntry m_head;   // the sentinel: next is the first entry, previous the last
    int32_t m_count;
};
