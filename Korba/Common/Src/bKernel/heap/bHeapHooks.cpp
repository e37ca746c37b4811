// Ways into the heap for code that does not call it directly: the standard
// library's allocation hooks and the system's operator new. The C and C++
// runtimes keep their own allocator; the global delete gives each pointer back
// to whichever allocator made it.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"

namespace {

void* bRuntimeNew(std::size_t size)
{
    void* pointer = std::malloc(size ? size : 1);
    if (!pointer)
        throw std::bad_alloc();
    return pointer;
}

void bDelete(void* pointer) noexcept
{
    if (!pointer)
        return;
    if (bkHeapOwns(pointer))
        bkHeapFree(pointer);
    else
        std::free(pointer);
}

void* bTrackedNew(std::size_t size, const char* file, int line, unsigned short flags) noexcept
{
    if (size > UINT32_MAX)
        return nullptr;
    return bkHeapAlloc(unsigned(size), file, line, flags);
}

}   // namespace

void* bkMalloc(unsigned int size) { return bkHeapAlloc(size, "File", 0, BHEAP_KIND_MALLOC | BMODULE_USER); }
void bkFree(void* pointer) { bkHeapFree(pointer); }

void* operator new(std::size_t size, const char* file, int line, unsigned short flags) noexcept
{
    return bTrackedNew(size, file, line, flags);
}
void* operator new[](std::size_t size, const char* file, int line, unsigned short flags) noexcept
{
    return bTrackedNew(size, file, line, flags);
}
void operator delete(void* pointer, const char*, int, unsigned short) noexcept { bDelete(pointer); }
void operator delete[](void* pointer, const char*, int, unsigned short) noexcept { bDelete(pointer); }

void* operator new(std::size_t size) { return bRuntimeNew(size); }
void* operator new[](std::size_t size) { return bRuntimeNew(size); }
void operator delete(void* pointer) noexcept { bDelete(pointer); }
void operator delete[](void* pointer) noexcept { bDelete(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { bDelete(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { bDelete(pointer); }
// The non-throwing forms must come from the same allocator as the plain ones,
// since every delete comes here.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { bDelete(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { bDelete(pointer); }
