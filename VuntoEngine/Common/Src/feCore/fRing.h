// Intrusive circular rings of objects with fNext and fPrev links; a node on
// its own links to itself.
#pragma once

template <class T>
void fRingUnlink(T* node)
{
    node->fPrev->fNext = node->fNext;
    node->fNext->fPrev = node->fPrev;
    node->fNext = node->fPrev = node;
}

// Takes the node out of its ring and links it in after the given one.
template <class T>
void fRingInsertAfter(T* node, T* after)
{
    fRingUnlink(node);
    node->fPrev = after;
    node->fNext = after->fNext;
    after->fNext->fPrev = node;
    after->fNext = node;
}

// Calls the operation on every node of the ring after its head; the next node
// is found before the operation runs, so the operation may unlink its node.
template <class T, class Operation>
void fRingForEach(T& head, Operation operation)
{
    for (T* node = head.fNext; node != &head;) {
        T* next = node->fNext;
        operation(node);
        node = next;
    }
}
