// The broken-parts manager: a logic node whose children are the template
// pieces of something that breaks. On the level's last fix-up pass it makes
// a collision node in every simulation of the world and fills a pool with
// the templates followed by copies of them, one group of copies per group
// its class asks for (each copy named after its template plus "_Group" and
// the group number). Each BreakApart takes the next group of pieces, puts
// them on the breaking prop's actor inside the prop's simulation and throws
// them; the groups are reused in turn, wherever their pieces have gone.
// The pieces are ordinary world nodes and go with the world.
#pragma once
#include <cstdint>

#include "Framework/Managers/CManagerBase.h"
#include "Framework/Nodes/CRefPoint.h"

struct _TBCollisionNode;
class CFWorldNodeSimulation;

// A simulation of the world with the manager's collision node in its space.
struct SBrokenPartsCollision {
    CFWorldNodeSimulation* simulation;
    _TBCollisionNode* collisionNode;
};

class CBrokenPartsManager : public CRefPoint, public CManagerBase {
public:
    // Enabled and shown, updated, with an empty pool.
    CBrokenPartsManager();
    // Deletes the collision nodes and frees the pool and the pair arrays.
    ~CBrokenPartsManager() override;

    // The reference point's; on the last pass the collision nodes, then the pool.
    void PostLoadFixup(CFMode_World* world, int pass) override;

    // Throws the next group of pieces from the prop, placed with the matrix;
    // 1, or 0 when the prop is inside no simulation node.
    int BreakApart(CFWorldNode* prop, float matrix[4][4]);

    // One collision node in the space of each simulation node of the world.
    void CreateCollisionNode(CFMode_World* world);
    // The templates (BrokenPart children) and their copies, group by group.
    void BuildBrokenPartsPool();

    CFWorldNode** m_pPool = nullptr;   // templates first, then the copies
    int32_t m_poolSize = 0;            // templates x groups
    int32_t m_numTemplates = 0;
    int32_t m_numGroups = 0;
    int32_t m_nextGroup = 0;
    int32_t m_numSimulations = 0;
    SBrokenPartsCollision* m_pCollisions = nullptr;
    int32_t m_numCollisions = 0;   // pairs filled
};

// The groups the class asks for, at least one; the field's default without a class.
int BrokenPartsGroups(const CFEntityClass* entityClass);
