// Manager records of a checkpoint: the input is the record stream, placed at
// the start of a checkpoint-sized buffer as the checkpoint reader has it,
// and read by a registry of stand-in managers of the kinds that save state
// (two dot managers told apart by id, a music manager and a camera manager),
// each reading its data back with the stream helpers.
#include <cstring>

#include "Framework/Managers/CManagerBase.h"
#include "Framework/Util/UtilStream.h"
#include "bKernel/heap/bHeap.h"
#include "fuzzSupport.h"

namespace {

constexpr unsigned int kCheckpointBytes = 61440;

// Reads an int and a char, as a manager with a count and a flag would.
struct Counting : CManagerBase {
    explicit Counting(EManagerType type) : CManagerBase(type) {}
    void LoadNode(char** cursor) override
    {
        int count;
        char flag;
        UtilReadInt(cursor, &count);
        UtilReadChar(cursor, &flag);
    }
};

// Reads a position, an orientation and a short vector.
struct Placed : CManagerBase {
    explicit Placed(EManagerType type) : CManagerBase(type) {}
    void LoadNode(char** cursor) override
    {
        float position[4], orientation[4], offset[4];
        UtilReadVector(cursor, position, 0);
        UtilReadQuaternion(cursor, orientation);
        UtilReadShortVector(cursor, offset);
    }
};

CManagerList& Registry()
{
    static CManagerList list;
    static Counting roomA(MANAGERTYPE_MUNDOT), roomB(MANAGERTYPE_MUNDOT), music(MANAGERTYPE_MUSIC);
    static Placed camera(MANAGERTYPE_CAMERA);
    if (!list.m_count) {
        for (CManagerBase* manager : {static_cast<CManagerBase*>(&roomA), static_cast<CManagerBase*>(&roomB),
                                      static_cast<CManagerBase*>(&music), static_cast<CManagerBase*>(&camera)})
            list.RegisterManager(manager, manager->m_type);
        roomA.m_id = 1;
        roomB.m_id = 2;
    }
    return list;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    if (size > kCheckpointBytes)
        return 0;
    CManagerList& registry = Registry();
    fzHeapCheck heapCheck;
    char* buffer = static_cast<char*>(bkHeapAlloc(kCheckpointBytes, "File", 0, BALLOC_GAME));
    if (!buffer)
        return 0;
    std::memset(buffer, 0, kCheckpointBytes);
    std::memcpy(buffer, data, size);
    char* cursor = buffer;
    registry.LoadManagerList(&cursor, buffer + size);
    bkHeapFree(buffer);
    return 0;
}
