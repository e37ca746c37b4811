// The cloth node: a sheet of cloth hung in a level. On its first fix-up it
// makes a cloth of its class's size and grid at its place, adds it to the
// simulation of the nearest simulation node above it, pins the last column
// of bodies to the world where they were made, and tags each body with an
// owner record of the cloth kind. The simulation's collision filter keeps
// cloths from colliding with each other and untagged bodies from colliding
// with anything but tagged bodies that are no cloth. It draws in the
// foreground pass with its class's textures.
#pragma once
#include "Framework/Nodes/CRefPoint.h"
#include "Framework/Nodes/SBodyOwner.h"

struct _TBBody;
struct _TBCloth;
struct _TBJoint;
struct _TBSimulation;
struct _TBSimulationSystem;
class CECCloth;

// The owner kind of a cloth node's grid bodies (EBodyOwnerKind).
constexpr uint32_t BODYOWNER_CLOTH = 3;

// The body's owner record, or null when its user pointer holds none: the
// engine's own bodies hang their node there, whose first word (its class's
// table address) is never one of the small owner kinds.
const SBodyOwner* BodyOwnerRecord(const _TBBody* body);

// Cloth creation flags of the node: bodies keep out of their exclusion id,
// one-sided unless the class's variant flag asks for two sides.
constexpr int CLOTH_NODE_FLAGS = 0x20;
constexpr int CLOTH_NODE_ONESIDED = 0x4;

class CCloth : public CRefPoint {
public:
    // Drawn in the foreground pass.
    CCloth();
    // Frees what shutdown did not.
    ~CCloth() override;
    // Takes the class on every pass; on the first makes, adds, pins and tags the cloth.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Frees the owner records, the pins and the cloth.
    void PreShutdown(int pass) override;
    // The engine node's update alone.
    void Update() override;
    // Nothing: the cloth draws in the foreground pass.
    void Render_Background(TFRoomViewInfo* view) override;
    void Render_Midground(TFRoomViewInfo* view) override;
    // Positions the strip from the bodies and draws it with the class's textures.
    void Render_Foreground(TFRoomViewInfo* view) override;

    _TBCloth* m_pCloth = nullptr;
    CECCloth* m_pClass = nullptr;
    _TBJoint** m_pPins = nullptr;   // rows + 1 joints to the world
    int m_pinCount = 0;
    _TBSimulation* m_pSimulation = nullptr;
    SBodyOwner* m_pOwners = nullptr;   // one record for every grid body
    int m_ownerCount = 0;

private:
    void Release();
};

// Adds a system to the simulation after the systems already there; a
// system standing in by its root body alone adds that body, any other its
// bodies and joints (ClothSimulationAddSystemBodies). Returns 1.
int ClothSimulationAddSystem(_TBSimulation* simulation, _TBSimulationSystem* system, _TBBody* parent);
// The system's nodes, bodies and joints into the simulation, under the
// parent's collision node when one is given; returns 1.
int ClothSimulationAddSystemBodies(_TBSimulation* simulation, _TBSimulationSystem* system, _TBBody* parent);
// The collision filter of a simulation holding a cloth: 0 drops the pair.
int CollisionCheckCallback(_TBBody* a, _TBBody* b);
