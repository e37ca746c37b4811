// The registry: registration order, ids, and the manager records of a checkpoint.
#include <algorithm>
#include <cstdint>

#include "Framework/Managers/CManagerBase.h"
#include "Cameras/CCameraSplineManager.h"
#include "frRuntime/CFWorldSector.h"
#include "Framework/States/CStateManager.h"
#include "Framework/Nodes/CRoom.h"
#include "Props/CMunDotManager.h"
#include "bKernel/bString.h"
#include "frRuntime/CFWorldNode.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Saves/CSaveableNode.h"
#include "Framework/Util/UtilStream.h"
#include "bKernel/bDebug.h"

namespace {

constexpr int MANAGERRECORD_HEADER = 12;   // type, id, size

// Guards the index into m_countByType: 0 to 18 pass, while a manager of type -1 or 19 is listed
// but not counted.
bool KnownType(EManagerType type) { return type >= 0 && type < MANAGERTYPE_COUNT; }

}   // namespace

CManagerList::CManagerList() : m_managers(), m_count(0), m_countByType() {}

CManagerList::~CManagerList() = default;

// The list stores the pointer alone and its destructor deletes nothing, so a manager has to be
// taken out before it dies.
void CManagerList::RegisterManager(CManagerBase* manager, EManagerType type)
{
    if (m_count >= MANAGERLIST_CAPACITY) {
        FatalError("CManagerList: ERROR Cannot add any more managers to the list");
        return;
    }
    manager->m_type = type;
    manager->m_id = 0;
    m_managers[m_count++] = manager;
    if (KnownType(type))
        m_countByType[type]++;
}

// Reads m_type from the manager to lower the right counter, so the object must still be alive and
// carry the type it was registered with.
void CManagerList::UnRegisterManager(CManagerBase* manager)
{
    CManagerBase** const end = m_managers + m_count;
    CManagerBase** const found = std::find(m_managers, end, manager);
    if (found == end)
        return;
    if (KnownType(manager->m_type))
        m_countByType[manager->m_type]--;
    // Closes the gap by moving the later entries down one: removing A from A, B, C leaves B, C, C,
    // and the last slot is then nulled with the count at 2.
    std::copy(found + 1, end, found);
    m_managers[--m_count] = nullptr;
}

// The cursor plays no part in the search. A record reaches its own manager only when no earlier
// one shares its type and id.
CManagerBase* CManagerList::FindManager(char**, EManagerType type, unsigned int id)
{
    for (int i = 0; i < m_count; i++) {
        if (m_managers[i]->m_type == type && m_managers[i]->m_id == id)
            return m_managers[i];
    }
    return nullptr;
}

// The type alone picks the cast, so a manager must be registered with the type that matches its
// class. Without a sector or room the id stays as it was.
void CManagerList::FixupManagerList()
{
    for (int i = 0; i < m_count; i++) {
        CManagerBase* manager = m_managers[i];
        switch (manager->m_type) {
        case MANAGERTYPE_CAMERASPLINE:
            if (const CFWorldSector* sector = static_cast<CCameraSplineManager*>(manager)->m_pSector)
                manager->m_id = sector->fNameCRC;
            break;
        case MANAGERTYPE_MUNDOT:
            if (const CFWorldNode* room = static_cast<CMunDotManager*>(manager)->m_pRoom)
                manager->m_id = room->fNameCRC;
            break;
        case MANAGERTYPE_STATE:
            manager->m_id = bkStringCRC(static_cast<CStateManager*>(manager)->m_name, 0);
            break;
        default:
            break;
        }
    }
}

// Writes the header first and fills in the size once SaveNode has moved the cursor: 20 bytes of
// data give a size of 24 and a return of 32. When SaveNode returns 0, only the 12 header bytes are
// taken back, so it must not have moved the cursor.
int CManagerList::SaveManagerRecord(char** cursor, CManagerBase* manager)
{
    char* const start = *cursor;
    UtilWriteUint32(cursor, uint32_t(manager->m_type));
    UtilWriteUint32(cursor, manager->m_id);
    char* const sizeAt = *cursor;
    *cursor += 4;
    if (manager->SaveNode(cursor)) {
        char* sizeCursor = sizeAt;
        UtilWriteUint32(&sizeCursor, uint32_t(*cursor - sizeAt));
    } else {
        *cursor -= MANAGERRECORD_HEADER;
    }
    return int(*cursor - start);
}

int CManagerList::SaveManagerList(char** cursor)
{
    char* const start = *cursor;
    for (int i = 0; i < m_count; i++)
        SaveManagerRecord(cursor, m_managers[i]);
    return int(*cursor - start);
}

void CManagerList::LoadManagerList(char** cursor, const char* end)
{
    for (;;) {
        // Bytes up to the next multiple of 4: address 4097 needs 3, address 4096 none. They are
        // checked together with the 4 bytes of the next word before either is read.
        const long padding = long(-reinterpret_cast<uintptr_t>(*cursor) & 3);
        if (end - *cursor < padding + 4) {
            bkPrintf("CManagerList: the manager records end without their terminator\n");
            return;
        }
        UtilEnsureDataAlignment(cursor);
        char* peek = *cursor;
        unsigned int word;
        UtilReadUint32(&peek, &word);
        if (word == 0)
            return;
        if (end - *cursor < MANAGERRECORD_HEADER) {
            bkPrintf("CManagerList: a manager record runs past the end of the data\n");
            return;
        }
        unsigned int type, id, size;
        UtilReadUint32(cursor, &type);
        UtilReadUint32(cursor, &id);
        char* const sizeAt = *cursor;
        UtilReadUint32(cursor, &size);
        // The size includes its own word, so it is at least 4; with 100 bytes left from the size
        // word, 4 to 100 are accepted.
        if (size < 4 || size > uint32_t(end - sizeAt)) {
            bkPrintf("CManagerList: the record of manager %u (id = %u) runs past the end of the data\n", type, id);
            return;
        }
        char* const recordEnd = sizeAt + size;
        CManagerBase* manager = FindManager(cursor, EManagerType(type), id);
        if (!manager) {
            bkPrintf("CManagerList: no manager %u (id = %u), its record is skipped\n", type, id);
            *cursor = recordEnd;
            continue;
        }
        const char* outer = SetCheckpointRecordEnd(recordEnd);
        manager->LoadNode(cursor);
        SetCheckpointRecordEnd(outer);
        if (*cursor != recordEnd) {
            bkPrintf("ERROR: DataSize mismatch on manager %d (id = %d)\n", int(type), int(id));
            *cursor = recordEnd;
        }
    }
}
