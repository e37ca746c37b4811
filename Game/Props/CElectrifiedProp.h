// One child of an electrified hazard: the record that places and moves the
// hazard's effects on that child. A child with trigger planes under it lays
// a grid of points over each plane and plays bolts and warning crackles
// between grid points (trigger-plane mode); a prop child without planes
// plays them between the nodes "lecky1", "lecky2"... of its actor
// (actor-node mode, always in adjacent pairs). Each effect slot runs its own
// countdown of 0.2 to 1.2 s and moves to fresh points when it runs out,
// never onto points another slot of the plane holds. A trigger-box child
// hurts the current character while the hazard is dangerous.
//
// Designer data is checked before anything is chosen: grids smaller than
// 2 x 2, node patterns a plane cannot use, and counts the grid or the actor
// cannot keep apart disable the whole hazard; planes past the fifth and
// effects past the tenth are reported and left out.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "Props/CElectrifiedObject.h"
#include "bMaths/bMathsTypes.h"

class CFActorResource;
class CFWorldNodeEffect;
class CFWorldNodeTriggerBox;
class CFWorldNodeTriggerPlane;
class CFWorldSector;

enum EPSEElectricityNodePatterns : int32_t {
    ELECTRICITYPATTERN_QUADRANTS = 0,
    ELECTRICITYPATTERN_EDGETOEDGE = 1,      // left column to right column, rows drawn apart
    ELECTRICITYPATTERN_STRAIGHTACROSS = 2,  // both ends on one row
    ELECTRICITYPATTERN_TOPTOBOTTOM = 3,     // top row to bottom row, columns drawn apart
    ELECTRICITYPATTERN_STRAIGHTDOWN = 4,    // both ends in one column
    ELECTRICITYPATTERN_ADJACENTPAIRS = 5,   // actor nodes 2k and 2k + 1
};

enum ETriggerPlaneQuadrants : int32_t {
    TRIGGERPLANE_QUADRANT_FIRSTROWSFIRSTCOLUMNS = 0,
    TRIGGERPLANE_QUADRANT_FIRSTROWSLASTCOLUMNS = 1,
    TRIGGERPLANE_QUADRANT_LASTROWSFIRSTCOLUMNS = 2,
    TRIGGERPLANE_QUADRANT_LASTROWSLASTCOLUMNS = 3,
};

constexpr int ELECTRIFIED_MAX_PLANES = 5;
constexpr int ELECTRIFIED_MAX_EFFECTS = 10;      // of a kind, per plane or per actor-node child
constexpr int ELECTRIFIED_MAX_ACTORNODES = 10;
constexpr int ELECTRIFIED_MAX_GRIDNODES = 4096;  // columns x rows of one plane
// Draws of one choice before the slot is left empty. Within the count limits the rarest free choice
// (a pair of a 2 x 3 quadrant grid) comes up about once in 24 draws: this many all but never fail.
constexpr int ELECTRIFIED_MAX_REDRAWS = 4096;

// What one plane (or, in actor-node mode, the child's actor) holds.
struct SElectrifiedPlane {
    CFWorldNodeTriggerPlane* node = nullptr;
    int32_t pattern = ELECTRICITYPATTERN_QUADRANTS;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t bolts = 0;      // as used: negatives 0, at most ELECTRIFIED_MAX_EFFECTS
    int32_t warnings = 0;
    TBVector offset = {0.0f, 0.0f, 0.0f, 1.0f};         // in the child's frame
    TBQuaternion orientation = {0.0f, 0.0f, 0.0f, 1.0f}; // relative to the child
    TBMatrix world = {};
    float countdowns[ELECTRIFIED_MAX_EFFECTS] = {};      // shared by bolts and warnings
    CFWorldNodeEffect* dangerous[ELECTRIFIED_MAX_EFFECTS] = {};
    CFWorldNodeEffect* warning[ELECTRIFIED_MAX_EFFECTS] = {};
    TBVector ends[2 * ELECTRIFIED_MAX_EFFECTS] = {};     // plane-local; bolt s: s and s + bolts
    int32_t boltNodes[ELECTRIFIED_MAX_EFFECTS][2] = {};
    int32_t warningNodes[ELECTRIFIED_MAX_EFFECTS] = {};
    std::vector<std::array<float, 4>> spawnPoints;                // columns x rows, plane-local
    int32_t quadrantSizes[4] = {};                       // pattern 0 only
    std::vector<int32_t> quadrants[4];

    // Grid points (actor nodes in actor-node mode).
    int NodeCount(int actorNodes) const { return pattern == ELECTRICITYPATTERN_ADJACENTPAIRS ? actorNodes : columns * rows; }
};

class CElectrifiedProp {
public:
    // Finds the child's trigger planes; the counts are the hazard's two signed bytes.
    CElectrifiedProp(CElectrifiedObject* owner, CFWorldNode* child, EElectrifiedPropType type, int dangerous, int warning);
    // Frees what the record made; the effects belong to the world.
    virtual ~CElectrifiedProp();

    // The first update's work (see the file's overview); a prop child waits for its actor.
    void Init(EElectrifiedObjectStates phase);
    // Countdowns, choices and placing for the phase; newPhase is ELECTRIFIED_UNCHANGED while the phase holds.
    void Update(EElectrifiedObjectStates phase, EElectrifiedObjectStates newPhase);
    // Carries the planes (or the actor-node ends) along after the child moved.
    void PostUpdate(EElectrifiedObjectStates phase);
    // Shows and enables (or hides and disables) every effect of the kind; nothing before Init.
    void SetEffectsVisibleAndEnabled(EElectrifiedObjectsEffectTypes type, int on);

    // A new warning node for the slot, never one the plane's warning slots hold; -1 when none is found.
    int FindNewNode(int plane, int slot);
    // A new pair of bolt ends for the slot, never a pair a bolt of the plane holds; (-1, -1) when none is found.
    void FindNewNodePair(int plane, int slot);
    // 1 when a bolt slot of the plane holds the pair {first, second} in either order.
    int IsNodePairInUse(int plane, int first, int second, int slot) const;
    // 1 when the sphere touches the box (strictly within the radius of its faces).
    int TriggerBoxSphereCheck(CFWorldNodeTriggerBox* box, const float* point, float radius);
    // 1 when the counts break the limits of the grid or actor: then reported and the hazard disabled.
    int CheckNoOfEffects();

    int32_t m_moved = 0;
    int32_t m_initialised = 0;
    int32_t m_disabled = 0;   // bad designer data: the record does nothing more
    EElectrifiedPropType m_type;
    CFWorldNode* m_pChild;
    int32_t m_triggerPlaneMode = 0;
    CElectrifiedObject* m_pOwner;
    int32_t m_numActorNodes = 0;
    int32_t m_numPlanes = 0;
    uint32_t m_actorNodeCRCs[ELECTRIFIED_MAX_ACTORNODES] = {};
    SElectrifiedPlane m_planes[ELECTRIFIED_MAX_PLANES];
    TBVector m_lastPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_numDangerous = 0;   // actor-node mode, from the hazard's class
    int32_t m_numWarning = 0;
    TBMatrix m_boxInverse = {};
    int32_t m_planesStale = 0;    // the planes were carried after the last matrices were taken

private:
    void FindTriggerPlanes();
    void FindElectricitySpawnPoints();
    void FindQuadrants(int pass);
    void AddVecToQuadrant(int plane, ETriggerPlaneQuadrants quadrant, int node, int pass);
    void AddRandomElementToNodePos(int plane, float* out, const float* base, float halfWidth, float halfHeight,
                                   EPSEElectricityNodePatterns pattern, int node) const;
    void FindElectricityActorNodes();
    void CreateEffects(CFWorldNodeEffect* effectTemplate, EElectrifiedObjectsEffectTypes type, int count,
                       int32_t* templateFree, CFWorldSector* sector);
    void FixupEffects(EElectrifiedObjectsEffectTypes type);

    // Whether the planes' grids and patterns can be used; reported and the hazard disabled when not.
    bool ValidatePlanes();
    // The child prop's actor; null for a trigger box.
    CFActorResource* ChildActor() const;
    // Disables the hazard and this record for good.
    void Disable();
    // Planes in use: the trigger planes, or the one record of the actor.
    int PlanesInUse() const { return m_triggerPlaneMode ? m_numPlanes : 1; }
    // The child's position and orientation: its body's for a prop, else its transform's.
    void ChildFrame(float* position, float* orientation) const;
    void TakePlaneMatrices();
    // Moves a bolt or warning effect to its chosen nodes; `write` false only stores the plane-local ends.
    void PlaceBolt(int plane, int slot, bool write);
    void PlaceWarning(int plane, int slot);
    void WriteBoltEnds(int plane, int slot);
    void ShowEffects(CFWorldNodeEffect* const* effects, int count, int on);
    // The character touching a trigger-box child takes electricity damage.
    void HurtCharacterInBox();
};
