// Physics in the node tree: simulation nodes and simulation objects.
//
// A simulation node owns one rigid-body simulation, held inside the node,
// and steps it once a frame; a level may run several side by side. A
// simulation object is a prop that takes part in one: as a single rigid body
// built from a body entity class (kind 0), or as a data-driven system of
// bodies or a buoyancy volume (kind 1). An object puts its body into the
// simulation of the nearest simulation node above it, or, with none above,
// into the first simulation node of the world's global sector.
//
// Data flow. The object's record builds its geometry and body outside any
// simulation (or only its geometry, waiting to be merged into the body of a
// merge root above it). Fix-up pass 0 merges the marked children into the
// root's compound geometry, joins the simulation, puts the body to sleep when
// asked and hangs its collision node under a collision parent. The object is
// also a resource client of its own, registered for the package of its
// collision mesh (or simulation data): when that package arrives the mesh
// geometry replaces the placeholder shape, and it goes again with the
// package. Each frame the sector's end of update steps every active
// simulation node, then resumes or pauses every object as its node is active
// or not and pulls the body's pose and velocity back into the node
// (PostSimulation, once per displayed frame); script moves of the node are
// pushed into the body in PostUpdate, and teleports at once.
#pragma once
#include <cstdint>

#include "bCollision/bSimulation/bSimulation.h"
#include "feCore/CFResourceClient.h"
#include "frRuntime/CFWorldNodeProp.h"

class CFEntityClass;
class CFWorldSector;
class CFResource;
struct _TBBody;
struct _TBCollisionGeometry;
struct _TBCollisionNode;
struct _TBJoint;
struct _TBSimulationSystem;

// Simulation-object kinds.
enum : int32_t {
    FSIMOBJKIND_UNSET = -1,
    FSIMOBJKIND_BODY = 0,
    FSIMOBJKIND_SYSTEM = 1,
    FSIMOBJKIND_NONE = 2,
};

// Simulation-object state flags (bit 31 the most significant).
enum : uint32_t {
    FSIMOBJ_PAUSED = 0x80000000,
    FSIMOBJ_EXCLUDED = 0x40000000,
    FSIMOBJ_STARTASLEEP = 0x20000000,
    FSIMOBJ_WASASLEEP = 0x10000000,      // the main body was asleep when paused
    FSIMOBJ_PAUSEEXCLUDED = 0x08000000,  // excluded by a pause of type 4
    FSIMOBJ_MERGEROOT = 0x04000000,      // merges the marked objects below into its body
    FSIMOBJ_MERGED = 0x02000000,         // no body of its own: its geometry joins an ancestor's
};

// What a pause does to the object's body while its node is held back.
enum EFSimObjectPauseType : int32_t {
    FSIMOBJECTPAUSE_NONE = 0,         // only the paused flag
    FSIMOBJECTPAUSE_SLEEP = 1,        // an awake body sleeps, and wakes on resume
    FSIMOBJECTPAUSE_STAYASLEEP = 2,   // the same, and nothing but a forced wake ends it
    FSIMOBJECTPAUSE_NOCOLLIDE = 3,    // out of collisions and asleep
    FSIMOBJECTPAUSE_EXCLUDE = 4,      // out of the simulation
};

// The most merge candidates a root collects.
constexpr int FSIMOBJ_MAXMERGE = 32;

class CFWorldNodeSimulation : public CFWorldNode {
public:
    CFWorldNodeSimulation();
    // Deletes the simulation (and what it still owns) when the node belongs to a sector.
    ~CFWorldNodeSimulation() override;
    // The common record, then the simulation record; makes and sets up the simulation.
    void ParseNode(CFMode_World* world) override;
    // A fresh simulation with fixed defaults, the source's gravity and step flags.
    void fReplicateNodeData(CFWorldNode* copy) override;

    // Advances the simulation by this frame's time, at most the maximum step.
    virtual void SimulationStep();

    // Whether the simulation was made (a refused record leaves none).
    bool fHasSimulation() const { return fCreated; }

    // Takes the sector's objects that are in this simulation out of it; a null sector (one being freed) has none.
    void fReleaseObjects(CFWorldSector* sector);

    _TBSimulation fSimulation{};   // its owner (user data) is this node
    float fMaxStep = 0.0f;         // seconds; 0: no limit
    bool fCreated = false;
};

class CFWorldNodeJoint;
class CFWorldNodeSimulationObject;

// The object's own resource client: it loads and unloads with the package of
// the collision mesh or simulation data and hands both to the object. A
// system's client also requires the client of what the system is built from
// (its data, or a buoyancy volume's mesh), which may come from another
// package: the system never outlives what it reads.
class CFSimObjectClient : public CFResourceClient {
public:
    explicit CFSimObjectClient(CFWorldNodeSimulationObject* object);
    int Load(_TBPackageIndex* package) override;
    void Unload() override;
    // What a system is built from went (its system goes too) or came back (it is built again).
    void RequirementNotification(CFResourceClient* requirement, EFResourceClientReason reason) override;

    CFWorldNodeSimulationObject* fObject;
};

class CFWorldNodeSimulationObject : public CFWorldNodeProp {
public:
    CFWorldNodeSimulationObject();
    // Unregisters the own client, takes the body (or system) down, then the prop.
    ~CFWorldNodeSimulationObject() override;

    // The prop record, the kind, then the body or system record.
    void ParseNode(CFMode_World* world) override;
    // The advanced fix-up; on pass 0 a body's merging, simulation, sleep and collision parent.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // On pass 0 the own client of a mesh body leaves the handler; then the advanced node's.
    void PreShutdown(int pass) override;
    // The prop's clients, then the system data and the own client.
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    void fReplicateNodeData(CFWorldNode* copy) override;
    // The advanced post-update, then a move of the node pushed into the body.
    void PostUpdate() override;
    // The prop's foreground, then the generated shapes of a system built showing them.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // Reads the body record and builds geometry, body, anchor and groups.
    virtual void ParseBody(CFMode_World* world);
    // Pushes the node's next position and orientation (as asked) into the body or system.
    virtual void UpdatePositionInSimulation(int position, int orientation);
    // Pulls the simulated pose and velocity into the node, once per displayed frame.
    virtual void PostSimulation();
    // Pauses (1) or resumes (0) the body as the type says.
    virtual void Pause(int pause, EFSimObjectPauseType type);
    // The collision mesh arrived: it replaces the placeholder shape; 1.
    virtual int LoadBody(_TBPackageIndex* package);
    // The simulation data arrived: builds the system; 1.
    virtual int LoadSystem(_TBPackageIndex* package);
    // Takes the object out of its simulation (1) or lets it join again (0).
    virtual void ExcludeFromSimulation(int exclude);
    // Moves the body into the simulation of the nearest simulation node from
    // the start upward (or the global sector's); whether it is now in one.
    virtual int fSwitchSimulation(CFWorldNode* start);

    // The own client's load: the client's base load, then the body or system; its answer.
    virtual int Load(_TBPackageIndex* package);
    // The own client's unload: the mesh swapped out or the system deleted, then the base unload.
    virtual void Unload();
    // The client a system is built from (its data, or a buoyancy volume's mesh), or null.
    CFResource* fSystemSource() const;
    // What the system is built from went (the system is deleted, its joints told) or
    // came back while the own client stays loaded (the system is built again).
    void fSystemSourceChanged(EFResourceClientReason reason);
    // The object's actor came (a system built before it is built again, tied to its
    // nodes) or is going (a system tied to it goes, its joints told, till it comes back).
    void fSystemActorChanged(EFResourceClientReason reason);

    // The body that stands for the object, or null.
    _TBBody* GetMainBody() const { return fMainBody ? *fMainBody : nullptr; }
    // The contact with the other body, or 0 when none (or outside a simulation).
    _TBSimulationContact* IsInContactWithBody(_TBBody* other);
    _TBSimulationContact* IsInContactWithSystem(_TBSimulationSystem* other);
    // The simulation the object is in, or null.
    _TBSimulation* fGetSimulation() const;
    bool IsPaused() const { return fStateFlags & FSIMOBJ_PAUSED; }

    // Takes the body (and anchor) or system out of its simulation; the object is then in none.
    void fLeaveSimulation();

    // The joint nodes naming the object as an end: kept in a list that each
    // joint node joins on its fix-up and leaves when destroyed.
    void fAddJoint(CFWorldNodeJoint* joint);
    void fRemoveJoint(CFWorldNodeJoint* joint);
    // Tells every joint naming the object that its system arrived or is going.
    void fTellJoints(EFResourceClientReason reason);

    // Collects up to `capacity` objects marked merged below `first`'s ring;
    // the new count.
    static int FindChildrenToMerge(CFWorldNode* first, CFWorldNodeSimulationObject** found, int count, int capacity);

    CFSimObjectClient fClient;
    int32_t fKind = FSIMOBJKIND_UNSET;
    int32_t fBodyClassId = 0;
    uint32_t fStateFlags = 0;
    EFSimObjectPauseType fPauseType = FSIMOBJECTPAUSE_SLEEP;
    EFDeployLocation fSystemDeploy = EFDeployLocation(0);
    CFResource* fSystemData = nullptr;
    CFEntityClass* fSystemClass = nullptr;
    _TBCollisionGeometry* fGeometry = nullptr;
    void* fBody = nullptr;   // a _TBBody for kind 0, a _TBSimulationSystem for kind 1
    _TBBody** fMainBody = nullptr;
    _TBJoint* fAnchor = nullptr;
    CFWorldNode* fCurrentSimulationNode = nullptr;
    uint32_t fCollisionGroup = 0;
    uint32_t fCollisionExclusion = 0;
    int32_t fLastSyncFrame = -1;
    _TBCollisionNode* fCollisionParent = nullptr;
    CFWorldNodeJoint** fJoints = nullptr;   // kernel heap
    int32_t fJointCount = 0;

    _TBBody* fGetBody() const { return fKind == FSIMOBJKIND_BODY ? static_cast<_TBBody*>(fBody) : nullptr; }
    _TBSimulationSystem* fGetSystem() const
    {
        return fKind == FSIMOBJKIND_SYSTEM ? static_cast<_TBSimulationSystem*>(fBody) : nullptr;
    }

private:
    // Gives the body's collision node the object's group and exclusion words.
    void fApplyCollisionGroups(_TBBody* body) const;
    // Builds the body of a class (shape, flags, groups, anchor) at the node's pose.
    void fBuildBody(const class CECSimBody* bodyClass, const CFMode_World* world);
    // Merges the collected children's geometries into a compound on this body.
    void fMergeChildren();
    // Hangs the body's collision node under the collision parent.
    void fApplyCollisionParent();
    // The kind-1 record after the kind.
    void fParseSystem(CFMode_World* world);
    // The data-made system (or rag doll) of the class with the creation
    // flags, placed and tuned; null without data or when refused.
    _TBSimulationSystem* fBuildDataSystem(const class CECSimSystem* c, uint32_t flags);
    // The buoyancy volume of a buoyancy shape class; null for any other class.
    _TBSimulationSystem* fBuildBuoyancy(const class CECSimSystem* c);
    // Puts the new system at the node's current position and orientation.
    void fPlaceSystem(_TBSimulationSystem* system);
    // Hangs the collision nodes and system objects below under the system
    // node, the system under its collision parent, and refreshes the bounds.
    void fHangSystemNodes(_TBSimulationSystem* system);
    // The kind-1 parts of pulling and unloading.
    void fPostSimulationSystem();
    void fUnloadSystem();
    // Every joint naming the object drops its joint and forgets the object.
    void fForgetJoints();
    // Takes the body or system out of its simulation and deletes it.
    void fDestroyBody();
    void fDestroySystem();
    // Copies the body (kind 0) or the system's class and data (kind 1) into a copy.
    void fReplicateBody(CFWorldNodeSimulationObject* copy);
    void fReplicateSystem(CFWorldNodeSimulationObject* copy);
};

// Makes the body's inertia its largest diagonal element on every axis.
void frMakeInertiaIsotropic(_TBBody* body);

// The first simulation node of the world's global sector (through the sector of the node), or null.
CFWorldNodeSimulation* frGlobalSimulationNode(CFWorldNode* node);
// The nearest simulation node from the start upward, else the global
// sector's first (found through the start, or through `self` when the start
// is in no sector); null when that one made no simulation.
CFWorldNodeSimulation* frNearestSimulationNode(CFWorldNode* start, CFWorldNode* self);
// Takes the system out of the simulation it is in, if any, and deletes it.
void frDeleteSimulationSystem(_TBSimulationSystem* system);
