// Ring arrays.
#include "Framework/Util/CLoopArray.h"

#include <cstdarg>
#include <cstdio>

#include "Framework/Util/UtilString.h"
#include "bKernel/heap/bHeap.h"

namespace {

constexpr int LOOPARRAY_FORMAT_SIZE = 512;
constexpr unsigned short LOOPARRAY_ALLOC = BHEAP_KIND_MALLOC | BMODULE_USER;

}   // namespace

CLoopArray::CLoopArray(unsigned char elementSize, int capacity, const char* nameFormat, ...)
    : m_name(), m_pBlock(nullptr)
{
    // The null format makes Init leave the name alone; the variable arguments cannot be passed on
    // through its own "...", so they are formatted below.
    Init(elementSize, capacity, nullptr);
    va_list arguments;
    va_start(arguments, nameFormat);
    SetName(nameFormat, arguments);
    va_end(arguments);
}

CLoopArray::~CLoopArray() { bkHeapFree(m_pBlock); }

void CLoopArray::SetName(const char* format, va_list arguments)
{
    if (!format)
        return;
    char formatted[LOOPARRAY_FORMAT_SIZE];
    std::vsnprintf(formatted, sizeof formatted, format, arguments);
    StringCopy(m_name, sizeof m_name, formatted);
}

void CLoopArray::Init(unsigned char elementSize, int capacity, const char* nameFormat, ...)
{
    m_oldest = m_youngest = -1;
    m_count = 0;
    bkHeapFree(m_pBlock);
    m_pBlock = nullptr;
    unsigned int bytes = 0;
    // The byte count must fit 32 bits: with 255-byte elements a capacity of 16843009 just fits,
    // and one more overflows and leaves the ring without a block.
    const bool fits = capacity > 0 && elementSize > 0 &&
                      !__builtin_mul_overflow(unsigned(capacity), unsigned(elementSize), &bytes);
    if (fits)
        m_pBlock = static_cast<uint8_t*>(bkHeapAlloc(bytes, "File", 0, LOOPARRAY_ALLOC));
    // Without a block the ring has no room at all.
    m_capacity = m_pBlock ? capacity : 0;
    m_elementSize = elementSize;
    va_list arguments;
    va_start(arguments, nameFormat);
    SetName(nameFormat, arguments);
    va_end(arguments);
}

void* CLoopArray::GetNew(int n)
{
    if (n < 1 || n > m_capacity)
        return nullptr;
    // Nothing old survives here, so the ring restarts at the top: with capacity 8 and n = 3 the
    // oldest is 7 and the youngest 5.
    if (m_count == 0 || n == m_capacity) {
        m_oldest = m_capacity - 1;
        m_youngest = m_capacity - n;
        m_count = 0;
    } else {
        // c is the new youngest before wrapping. With capacity 8, youngest 2, oldest 7 and n = 4,
        // c is -2, so the youngest becomes 6; places 6 and 7 were live, so lost is 2, the oldest
        // drops to 5 and the count goes 6, 4, 8.
        const int y = m_youngest, o = m_oldest, c = y - n;
        m_youngest = c < 0 ? c + m_capacity : c;
        // The live elements on the n places below the old youngest are the oldest ones.
        int lost = 0;
        if (c >= 0)
            lost = y > o ? o - c + 1 : 0;
        else if (o > y)
            lost = o - (c + m_capacity) + 1;
        else
            lost = y > o ? o - c + 1 : 0;
        if (lost > 0)
            DiscardOldest(lost);
    }
    m_count += n;
    return n == 1 ? Element(m_youngest) : nullptr;
}

void* CLoopArray::GetYoungest(int i)
{
    if (i < 0 || i >= m_count)
        return nullptr;
    // i is below the capacity, so one subtraction is enough to wrap.
    const int index = m_youngest + i;
    return Element(index >= m_capacity ? index - m_capacity : index);
}

void* CLoopArray::GetOldest(int i)
{
    if (i < 0 || i >= m_count)
        return nullptr;
    const int index = m_oldest - i;
    return Element(index < 0 ? index + m_capacity : index);
}

void CLoopArray::DiscardOldest(int k)
{
    // A ring without a block has count 0 and stops here, before the remainder by a zero capacity.
    if (m_count == 0 || k <= 0)
        return;
    // The remainder keeps the sign: with capacity 8, oldest 1 and k = 3 it is -2, which the next
    // step turns into 6. The 64-bit difference cannot overflow for a large k.
    m_oldest = int((int64_t(m_oldest) - k) % m_capacity);
    if (m_oldest < 0)
        m_oldest += m_capacity;
    m_count = m_count > k ? m_count - k : 0;
}
