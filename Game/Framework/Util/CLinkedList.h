// Intrusive linked lists: a small circular doubly linked list in which one
// class serves as the head and as a member.
//
// A head is an ordinary instance that is never added anywhere; it counts its
// members. A member points at the head of the list it is in (an unlinked
// object, like a head, points at itself) and is a heap object that belongs to
// its list: DeleteAll on the head destroys the members through their virtual
// destructor, which unlinks them. Game list types derive from CLinkedList and
// add the member's payload after its fields (CCharacterList holds a
// character).
#pragma once
#include <cstdint>

enum ELinkMethod : int32_t {
    LINK_BEFORE = 0,   // in front of `where`: at the end when `where` is the head
    LINK_AFTER = 1,    // behind `where`: at the front when `where` is the head
};

class CLinkedList {
public:
    // An unlinked object (or an empty head): everything points at itself.
    CLinkedList();
    // Unlinks the object.
    virtual ~CLinkedList();
    // Links the object into the list that `where` belongs to or heads; nothing
    // when `where` is the head it is already in.
    virtual void Add(CLinkedList* where, ELinkMethod method);
    // Bubble-sorts the whole list (called on the head or any member): after
    // it compare(a, b) >= 0 for each member a directly in front of b; equal
    // members keep their order.
    virtual void Sort(int (*compare)(const CLinkedList*, const CLinkedList*));

    // Unlinks the object from its list; nothing when it is not linked.
    void Remove();
    // Destroys every member of this head.
    void DeleteAll();
    // The head of the list the object is in (itself when unlinked).
    CLinkedList* Head() const { return m_pList; }

    CLinkedList* m_pList;
    CLinkedList* m_pNext;
    CLinkedList* m_pPrev;
    int32_t m_count;   // the head's member count; 0 for a member
};

class CPropCharacter;

// The character manager's list: one member per character.
class CCharacterList : public CLinkedList {
public:
    explicit CCharacterList(CPropCharacter* character = nullptr) : m_pCharacter(character) {}

    CPropCharacter* m_pCharacter;
};
