// The world runtime for the harnesses of world data: started once per
// process, after the kernel, with the resource handler that nodes register
// with; the copy of an input that the world parser reads, and the fix-up
// passes of the nodes read. Include where the engine and the game's schema
// are linked.
#pragma once
#include <cstring>
#include <memory>
#include <vector>

#include "bKernel/heap/bHeap.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/CFWorldNode.h"
#include "frRuntime/frRuntime.h"

inline void fzStartRuntime()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    bkHeapEnablePooling(1);
    frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
    feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
}

// The input after its first byte, copied into a block of its own size, so
// that a read past it is caught.
inline std::unique_ptr<uint8_t[]> fzStreamAfterFirstByte(const uint8_t* data, size_t size)
{
    const size_t length = size - 1;
    std::unique_ptr<uint8_t[]> stream(new uint8_t[length ? length : 1]);
    std::memcpy(stream.get(), data + 1, length);
    return stream;
}

// Runs every fix-up pass over the nodes, each pass over all of them in turn,
// as a world's load does.
template <class Node> void fzFixUp(CFMode_World* world, const std::vector<Node*>& nodes)
{
    for (int pass = fFirstFixupPassNumber; pass <= fLastFixupPassNumber; pass++) {
        fCurrentFixupPassNumber = pass;
        for (Node* node : nodes) {
            node->PostLoadFixup(world, pass);
            node->fFixupPass = int8_t(pass + 1);
        }
    }
    fCurrentFixupPassNumber = fLastFixupPassNumber + 1;
}
