// The game's rooms and portals.
//
// A room owns the dot manager of its area and the camera-spline manager of
// its sector, and keeps in checkpoints the list of sectors that must be
// loaded while it is current:
//
//     u8 count, then count u32 sector name CRCs
//
// Loading resolves each CRC to a sector of the world (a CRC naming a node,
// or nothing, is dropped, and so are CRCs past the room's capacity); when
// the room is the world's current room it is made current again, so that
// the sectors it now needs are asked for. A portal keeps its flag word.
#pragma once
#include "Framework/Saves/CSaveableNode.h"
#include "frRuntime/CFWorldNodeRoom.h"

class CCameraSplineManager;
class CMunDotManager;

class CRoom : public CFWorldNodeRoom, public CSaveableNode {
public:
    // Polled for updates and the two draw passes, drawn at priority 61 in the foreground pass.
    CRoom();
    // Deletes the managers shutdown did not.
    ~CRoom() override;

    // First pass: the managers, and every portal's plane.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The node update, then the dots while the room is seen.
    void Update() override;
    // The dots' opaque and translucent passes while the room is seen.
    void Render_Midground(TFRoomViewInfo* view) override;
    void Render_Foreground(TFRoomViewInfo* view) override;
    // Deletes the managers.
    void PreShutdown(int pass) override;
    void LoadNode(char** cursor) override;
    // The needed sectors; 1.
    int SaveNode(char** cursor) override;

    CMunDotManager* m_pDotManager = nullptr;
    CCameraSplineManager* m_pCameraSplineManager = nullptr;

private:
    void DeleteManagers();
};

class CPortal : public CFWorldNodePortal, public CSaveableNode {
public:
    void LoadNode(char** cursor) override;
    // The flag word; 1.
    int SaveNode(char** cursor) override;
};
