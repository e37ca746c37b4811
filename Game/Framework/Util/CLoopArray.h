// Ring arrays: a fixed number of equal-sized elements in one heap block,
// filled from the top down. New elements take the places below the
// youngest, wrapping round, and push out the oldest when the ring is full;
// the live elements run from the youngest upwards to the oldest.
#pragma once
#include <cstdarg>
#include <cstdint>

constexpr int LOOPARRAY_NAME_SIZE = 32;

class CLoopArray {
public:
    // An empty ring of the capacity; the name is formatted as printf does.
    CLoopArray(unsigned char elementSize, int capacity, const char* nameFormat, ...);
    ~CLoopArray();
    CLoopArray(const CLoopArray&) = delete;
    CLoopArray& operator=(const CLoopArray&) = delete;

    // Empties the ring and gives it a new block (none when the size cannot
    // be had: the ring then stays empty); a name when nameFormat is given.
    void Init(unsigned char elementSize, int capacity, const char* nameFormat, ...);
    // Room for n new elements (1 to the capacity; otherwise nothing), the
    // oldest given up as needed. The new youngest when n is 1, else null.
    void* GetNew(int n);
    // The element i places older than the youngest, or null outside 0 to count - 1.
    void* GetYoungest(int i);
    // The element i places younger than the oldest, or null outside 0 to count - 1.
    void* GetOldest(int i);
    // Forgets the k oldest elements (nothing for k of 0 or less).
    void DiscardOldest(int k);

    char m_name[LOOPARRAY_NAME_SIZE];
    uint8_t* m_pBlock;
    uint8_t m_elementSize;
    int32_t m_capacity;
    int32_t m_count;
    int32_t m_oldest;     // -1 before the first element
    int32_t m_youngest;

private:
    void SetName(const char* format, va_list arguments);
    void* Element(int index) { return m_pBlock + int64_t(index) * m_elementSize; }
};
