/*
 * Ties a room's dots and camera splines to the room's life, and saves room and portal state. The
 * first fix-up pass creates both managers, Update and the draw passes run the dots while
 * FROOM_REACHED is set, and shutdown or the destructor deletes them. The dot manager may be null,
 * after a failed start or after shutdown, so each use tests it.
 */
#include "Framework/Nodes/CRoom.h"

#include "Cameras/CCameraSplineManager.h"
#include "Framework/Util/UtilStream.h"
#include "Props/CMunDotManager.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldSector.h"

CRoom::CRoom()
{
    SetPollingFlags(0x98800000, 0x98800000 | FNODEPOLL_TESTVISIBILITY);
    fRenderPriority[FRENDERPASS_FOREGROUND] = 61;
}

CRoom::~CRoom() { DeleteManagers(); }

void CRoom::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeRoom::PostLoadFixup(world, pass);
    if (pass != 0)
        return;
    m_pCameraSplineManager = new ("File", 0, BALLOC_GAME) CCameraSplineManager(fSector);
    m_pDotManager = new ("File", 0, BALLOC_GAME) CMunDotManager(this);
    if (!m_pDotManager->Init()) {
        bkPrintf("CRoom: the dot manager of room '%s' could not start; the room has no dots\n", fName);
        delete m_pDotManager;
        m_pDotManager = nullptr;
    }
    for (int i = 0; i < fPortalCount; i++)
        if (fPortals[i])
            fPortals[i]->UpdateNormal();
}

void CRoom::Update()
{
    CFWorldNodeRoom::Update();
    if (m_pDotManager && (fRoomFlags & FROOM_REACHED))
        m_pDotManager->Update();
}

void CRoom::Render_Midground(TFRoomViewInfo*)
{
    if (m_pDotManager && (fRoomFlags & FROOM_REACHED))
        m_pDotManager->Render();
}

void CRoom::Render_Foreground(TFRoomViewInfo*)
{
    if (m_pDotManager && (fRoomFlags & FROOM_REACHED))
        m_pDotManager->RenderAlpha();
}

void CRoom::PreShutdown(int pass)
{
    CFWorldNodeRoom::PreShutdown(pass);
    DeleteManagers();
}

// Runs at shutdown and again from the destructor; clearing the pointers makes the second run do
// nothing. The dot manager needs DeInit before it is deleted.
void CRoom::DeleteManagers()
{
    if (m_pDotManager)
        m_pDotManager->DeInit();
    delete m_pDotManager;
    m_pDotManager = nullptr;
    delete m_pCameraSplineManager;
    m_pCameraSplineManager = nullptr;
}

int CRoom::SaveNode(char** cursor)
{
    UtilWriteChar(cursor, char(fSectorCount));
    // An empty entry is written as 0 so that the number of CRCs still matches the count.
    for (int i = 0; i < fSectorCount; i++)
        UtilWriteUint32(cursor, fSectors[i] ? fSectors[i]->fNameCRC : 0);
    return 1;
}

void CRoom::LoadNode(char** cursor)
{
    // The size is checked in two steps, because the length of the list is known only once the
    // count is read. The sectors stay unchanged if either part is cut short.
    CStreamExtent count(*cursor);
    count.Char();
    if (count.Size() > CheckpointBytesLeft(*cursor))
        return;
    char value;
    UtilReadChar(cursor, &value);
    // Read as unsigned: where char is signed, a count of 200 would otherwise come back as -56.
    const int listed = uint8_t(value);
    CStreamExtent crcs(*cursor);
    for (int i = 0; i < listed; i++)
        crcs.Word();
    if (crcs.Size() > CheckpointBytesLeft(*cursor))
        return;
    CFMode_World* const world = fGetWorld();
    fSectorCount = 0;
    for (int i = 0; i < listed; i++) {
        unsigned int crc;
        UtilReadUint32(cursor, &crc);
        CFWorldSector* sector = nullptr;
        // Only a sector of the world, within the room's capacity, is kept.
        if (!world || world->FindNodeByCrc(crc, &sector, 0) || !sector || fSectorCount == FROOM_MAX_SECTORS)
            continue;
        // Kept sectors are packed from the front, so if 3 of 5 CRCs resolve they fill entries 0 to
        // 2 and the rest are cleared below.
        fSectorCRCs[fSectorCount] = crc;
        fSectors[fSectorCount++] = sector;
    }
    for (int i = fSectorCount; i < FROOM_MAX_SECTORS; i++) {
        fSectorCRCs[i] = 0;
        fSectors[i] = nullptr;
    }
    if (world && world->fCurrentRoom == this) {
        // Cleared first so that SetCurrentRoom sees a change of room, not the room it already has.
        world->fCurrentRoom = nullptr;
        world->SetCurrentRoom(this);
    }
}

void CPortal::LoadNode(char** cursor)
{
    // A record too short for the word leaves the portal's flags as they are.
    CStreamExtent flags(*cursor);
    flags.Word();
    if (flags.Size() > CheckpointBytesLeft(*cursor))
        return;
    unsigned int word;
    UtilReadUint32(cursor, &word);
    fPortalFlags = word;
}

int CPortal::SaveNode(char** cursor)
{
    UtilWriteUint32(cursor, fPortalFlags);
    return 1;
}
