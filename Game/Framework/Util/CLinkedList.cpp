/*
 * Links objects into rings that close on their head, so linking and unlinking need no null or end
 * checks. Each member's m_pList leads to the head, whose count Add and Remove keep in step. Sort
 * only relinks, so pointers to members stay valid.
 */
#include "Framework/Util/CLinkedList.h"

CLinkedList::CLinkedList() : m_pList(this), m_pNext(this), m_pPrev(this), m_count(0) {}

CLinkedList::~CLinkedList() { Remove(); }

void CLinkedList::Add(CLinkedList* where, ELinkMethod method)
{
    if (m_pList == where)
        return;
    // Unlinking first lets an object move within its own list, as the neighbours of where are read
    // only afterwards.
    Remove();
    m_pList = where->m_pList;
    m_pList->m_count++;
    if (method == LINK_BEFORE) {
        m_pNext = where;
        m_pPrev = where->m_pPrev;
        m_pPrev->m_pNext = this;
        where->m_pPrev = this;
    } else {
        m_pPrev = where;
        m_pNext = where->m_pNext;
        m_pNext->m_pPrev = this;
        where->m_pNext = this;
    }
}

void CLinkedList::Remove()
{
    if (m_pList == this)
        return;
    m_pList->m_count--;
    m_pPrev->m_pNext = m_pNext;
    m_pNext->m_pPrev = m_pPrev;
    m_pList = m_pNext = m_pPrev = this;
    m_count = 0;
}

void CLinkedList::DeleteAll()
{
    // The destructor unlinks the member, which brings the next one to m_pNext.
    while (m_pNext != this)
        delete m_pNext;
}

namespace {

// Swaps the member with the one behind it.
void SwapWithNext(CLinkedList* member)
{
    // With only two members, before and after are both the head, and the steps still hold.
    CLinkedList* const next = member->m_pNext;
    CLinkedList* const before = member->m_pPrev;
    CLinkedList* const after = next->m_pNext;
    before->m_pNext = next;
    next->m_pPrev = before;
    next->m_pNext = member;
    member->m_pPrev = next;
    member->m_pNext = after;
    after->m_pPrev = member;
}

}   // namespace

void CLinkedList::Sort(int (*compare)(const CLinkedList*, const CLinkedList*))
{
    CLinkedList* const head = m_pList;
    bool swapped = true;
    while (swapped) {
        swapped = false;
        CLinkedList* current = head->m_pNext;
        while (current != head && current->m_pNext != head) {
            // Strictly less, or equal members would swap for ever. With a compare of a - b, 1 3 2
            // becomes 3 1 2, then 3 2 1.
            if (compare(current, current->m_pNext) < 0) {
                // The member moves one place on and is compared again there.
                SwapWithNext(current);
                swapped = true;
            } else {
                current = current->m_pNext;
            }
        }
    }
}
