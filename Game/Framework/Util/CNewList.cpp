// Entry lists.
#include "Framework/Util/CNewList.h"

CListEntry::CListEntry() : m_pNext(nullptr), m_pPrev(nullptr), m_pList(nullptr) {}

CListEntry::~CListEntry()
{
    // The sentinel inside a CNewList has no list, so its own destructor skips this.
    if (m_pList)
        m_pList->SubEntry(this);
}

void CListEntry::Destroy()
{
    // SubEntry clears m_pList, so the destructor does not unlink a second time.
    if (m_pList)
        m_pList->SubEntry(this);
    delete this;
}

CNewList::CNewList() : m_count(0)
{
    // An empty ring points at itself, so AddEntry needs no special case for the first entry.
    m_head.m_pNext = &m_head;
    m_head.m_pPrev = &m_head;
}

CNewList::~CNewList() { Clear(1); }

CListEntry* CNewList::AddEntry(CListEntry* entry, bool atEnd)
{
    if (entry->m_pList)
        entry->m_pList->SubEntry(entry);
    // The entry goes in behind this one: behind the sentinel it is first, behind the sentinel's
    // previous it is last.
    CListEntry* const before = atEnd ? m_head.m_pPrev : &m_head;
    entry->m_pPrev = before;
    entry->m_pNext = before->m_pNext;
    before->m_pNext->m_pPrev = entry;
    before->m_pNext = entry;
    entry->m_pList = this;
    m_count++;
    return entry;
}

CListEntry* CNewList::SubEntry(CListEntry* entry)
{
    // A null m_pNext marks an entry already unlinked.
    if (!entry->m_pNext)
        return entry->m_pPrev;
    // Another list's entry leaves that list, whose count it is part of.
    if (entry->m_pList && entry->m_pList != this)
        return entry->m_pList->SubEntry(entry);
    entry->m_pPrev->m_pNext = entry->m_pNext;
    entry->m_pNext->m_pPrev = entry->m_pPrev;
    m_count--;
    entry->m_pList = nullptr;
    // m_pPrev is kept for the return. It may be the sentinel, from which GetNext gives the new
    // first entry, so a caller can remove entries while stepping.
    entry->m_pNext = nullptr;
    return entry->m_pPrev;
}

void CNewList::Clear(int destroy)
{
    // The first entry is fetched afresh each time, because the previous one is unlinked and
    // perhaps deleted.
    while (CListEntry* first = GetFirst()) {
        if (destroy)
            first->Destroy();
        else
            SubEntry(first);
    }
}

CListEntry* CNewList::GetFirst() { return m_count ? m_head.m_pNext : nullptr; }

CListEntry* CNewList::GetNext(CListEntry* entry)
{
    if (!entry)
        return GetFirst();
    CListEntry* next = entry->m_pNext;
    // The sentinel is stepped over and never handed out: with entries a, b, c, the one after c is
    // a.
    if (next == &m_head)
        return GetFirst();
    return next;
}

CListEntry* CNewList::GetPrev(CListEntry* entry)
{
    if (!entry)
        return m_count ? m_head.m_pPrev : nullptr;
    CListEntry* prev = entry->m_pPrev;
    if (prev == &m_head)
        return m_count ? m_head.m_pPrev : nullptr;
    return prev;
}
