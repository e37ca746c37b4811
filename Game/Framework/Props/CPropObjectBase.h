// The simulated prop base: the base of every simulated prop and character
// of the game, on the game's simulation body (a rigid body, an actor and a
// collision node) and the checkpoint's saveable-node interface. It adds:
//
//  - contact and collision reports between props (CPropObjectBaseContacts.cpp):
//    the simulation's body callbacks hand each contact or collision to both
//    props with the other's entity-class id; the base turns harmful surfaces
//    and harmful props into Damage, and records what the prop stands on and
//    how that surface moves, timed out by PostUpdate;
//  - checkpoint state (CPropObjectBaseSave.cpp): shown, enabled and
//    collision flags, the attachment and the ghost object's state;
//  - the ghostly form of props of a ghost-energy puzzle (a CGhostObject);
//  - environment-mapped drawing, props of equal settings sharing one entry of
//    ms_renderParmsList, emptied when the level ends;
//  - breaking into debris through the level's broken-parts manager;
//  - cutscene entry and exit, actors made by name or name CRC, and animation
//    helpers that work on queue and tree actors alike (CPropObjectBaseAnims.cpp).
//
// The ghost look is the split of the node's draw passes: a ghostly prop
// draws in the foreground (translucent) pass only, a real one in the
// mid-ground pass.
#pragma once
#include <cstdint>

#include "Framework/Nodes/CSimulationBody.h"
#include "Framework/Saves/CSaveableNode.h"
#include "Framework/Util/CNewList.h"
#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFEntityClass.h"

class CECPropBodyBase;
class CFAnimationResource;
class CFRenderParms;
class CFWorldSector;
class CGhostObject;
class CMoxaPuzzle;
struct SDamage;
struct _TBCollision;
struct _TBCollisionSide;
struct _TBSimulationCollision;
struct _TBSimulationContact;
struct _TFAnimCallbackOverideData;
enum EFAnimLoopStyle : int;
enum EFAnimIgnore : int;

// Report flags.
enum : uint32_t {
    PROPREPORT_CONTACTS = 0x80000000,     // InContactWith hears of contacts
    PROPREPORT_COLLISIONS = 0x40000000,   // CollidedWith hears of collisions
    PROPREPORT_HARMFUL = 0x20000000,      // whatever touches the prop is damaged
    PROPREPORT_CLEARED = 0xF0000000,      // cleared by construction
};

// The ghost look in the node's polling flags: the draw passes.
enum : uint32_t {
    PROPPOLL_GHOSTLY = FNODEPOLL_FOREGROUND,
    PROPPOLL_MADEREAL = FNODEPOLL_MIDGROUND,
};

// A standing or contact report lasts this many sixtieths, and post-updates.
constexpr float PROP_STANDING_TIME = 10.0f;
constexpr int32_t PROP_CONTACT_COUNTDOWN = 10;

// One member of a cutscene (or a character a conversation took): how it
// entered, where it was, and what it played then.
struct sCutsceneSaveData {
    int32_t propObject;   // 1: entered through EnterCutScene; 0: an attachment or simple animated object
    CFWorldNode* node;    // the member's target
    TBVector position;
    CFWorldSector* sector;
    CFWorldNodeRoom* room;
    uint32_t animationPackageCRC;   // of the actor's animations at entry; 0 none
    uint32_t animationNameCRC;
    uint8_t segmentIndex;      // in the play order, of the segment now playing
    uint8_t savedControlled;   // a playable character's controlled word at entry
    CFAnimationResource* savedAnimation;   // never written at entry: read back for nothing
};

// An entry of the shared render parameters: one reference to them, and the
// environment map's texture CRC they were made for.
class CListedRenderParms : public CListEntry {
public:
    // Holds the parameters (their creation's reference).
    CListedRenderParms(CFRenderParms* parms, uint32_t textureCrc);
    // Lets the reference go; the last holder frees the parameters.
    ~CListedRenderParms() override;

    CFRenderParms* m_pRenderParms;
    uint32_t m_textureCrc;
};

class CPropObjectBase : public CSimulationBody, public CSaveableNode {
public:
    // Report flags cleared, the ghostly bit set.
    CPropObjectBase();
    // Deletes the ghost object; a prop no longer stood on.
    ~CPropObjectBase() override;

    // The body's fix-up in seven steps (see the source).
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The body's; then the environment map's shared render parameters.
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    // The body's update, then the ghost object's.
    void Update() override;
    // The engine's; then the standing and contact timers run down.
    void PostUpdate() override;
    // Nothing.
    void Render_Background(TFRoomViewInfo* view) override;
    // The ghost's look or the engine prop's passes; mid-ground ends with fog on.
    void Render_Midground(TFRoomViewInfo* view) override;
    void Render_Foreground(TFRoomViewInfo* view) override;
    // A queue wrapper with the prop's animation slots, or a plain actor without them.
    CFActorResource* CreateActorResource(unsigned int packageCrc, char* name) override;
    // The engine's; a ghostly prop (not a destructible) leaves the collision space.
    int LoadBody(_TBPackageIndex* package) override;
    // The body's.
    int LoadSystem(_TBPackageIndex* package) override;

    // Reads the record SaveNode wrote, as far as it holds.
    void LoadNode(char** cursor) override;
    // Flags, attachment and ghost state; 0 for an enemy, which keeps its own record.
    int SaveNode(char** cursor) override;
    // A ghostly prop takes the look of its ghost state.
    void NodeLoaded() override;
    // Fills the record (when given) with where the prop is.
    virtual void EnterCutScene(sCutsceneSaveData* record, const float* position, int n);
    // Nothing here.
    virtual void ExitCutScene(sCutsceneSaveData* record);
    // The same actor as CreateActorResource, named by CRC.
    virtual CFActorResource* CreateActorResourceByCRC(unsigned int packageCrc, unsigned int nameCrc);
    // A contact with the other prop: harm, standing and the carrier's motion.
    virtual void InContactWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationContact* contact,
                               int n);
    // Collisions with the other prop: harm and standing; non-zero keeps the collision response.
    virtual int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                             int count);
    // Breaks into the class's debris from the origin (or none); 1 when it broke, hidden and disabled.
    virtual int BreakIntoParts(float (*origin)[4]);
    // Nothing here; 0.
    virtual int Damage(SDamage* damage);
    // Whether the prop is active as a trigger (a ghost caller point watches it); 0 here.
    virtual int TriggerActivity() const;

    // Animation helpers: on a tree actor the tree's operations, else the queue's; 0 and nothing without an
    // animated actor. A queue actor starts the animation at the start offset (seconds in); a tree ignores it.
    int PlayAnim(unsigned int crc, EFAnimLoopStyle loop, unsigned int flags, float blend, float speed,
                 float start = 0.0f);
    int PlayAnimOfType(unsigned int type, EFAnimLoopStyle loop, EFAnimIgnore ignore, unsigned int flags, int variant,
                       float blend, float speed, float start, _TFAnimCallbackOverideData* override);
    int SetDefaultAnim(unsigned int crc, int loop, float blend);
    int ClearDefaultAnim(int n, float blend);
    int IsAnimPlaying();
    int IsAnimPlaying(unsigned int crc);

    // The simulation's body callbacks: each hands the event to both props.
    static int BodyContactCallback(_TBSimulation* simulation, _TBBody* a, _TBBody* b, _TBSimulationContact* contact,
                                   int n);
    static int BodyCollisionCallback(_TBSimulation* simulation, _TBBody* a, _TBBody* b,
                                     _TBSimulationCollision* collisions, int count);
    // One side of a contact: the prop hears of it when it reports contacts and the other has a class.
    static void InformNodeOfContact(CPropObjectBase* self, CPropObjectBase* other, _TBSimulationContact* contact,
                                    int n);
    // One side of a collision: 1 unless the prop reports collisions, the other has a class and CollidedWith
    // answers 0.
    static int InformNodeOfCollision(CPropObjectBase* self, CPropObjectBase* other,
                                     _TBSimulationCollision* collisions, int count);

    // Empties the shared render parameters, the display's messages silenced meanwhile.
    static void GlobalShutdownAtLevelEnd();

    // The prop's class when it is a Prop Body Base, else null.
    CECPropBodyBase* PropClass() const;
    // Whether the prop's class is the class or derives from it.
    bool IsClass(EFEntityClassId id) const;
    // The ghost-energy puzzle the prop's class names, else its first ancestor of the puzzle's class; null
    // when neither is a puzzle.
    CMoxaPuzzle* FindPuzzleNode() const;

    CGhostObject* m_pGhostObject = nullptr;
    uint32_t m_reportFlags = 0;
    float m_standingTime = 0.0f;
    EFEntityClassId m_standingOnClass = EFEntityClassId(0);
    uint32_t m_standingSurfaceFlags = 0;
    int32_t m_contactCountdown = 0;
    CPropObjectBase* m_pLastContactProp = nullptr;
    CFWorldNode* m_pPuzzleNode = nullptr;
    TBVector m_surfaceVector = {0.0f, 1.0f, 0.0f, 1.0f};
    TBVector m_contactNormal = {0.0f, 1.0f, 0.0f, 1.0f};
    TBVector m_contactPoint = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_surfaceVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_surfaceDirection = {0.0f, 0.0f, 1.0f, 1.0f};
    TBVector m_surfaceAngularVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_surfaceSpeed = 0.0f;

    static CNewList ms_renderParmsList;

private:
    // The ghost's look or the engine prop's mid-ground or foreground draw.
    void RenderPass(TFRoomViewInfo* view, bool foreground);
    // Records one contact or collision record: harm both ways and standing.
    void ReportRecord(EFEntityClassId otherClass, CPropObjectBase* other, const _TBCollision& record,
                      _TBBody* first, _TBBody* second, bool contact);
    // The puzzle of a ghostly prop, told of it.
    void FindPuzzle(int pass);
};

// The surface vector of a contact's side: its triangle's entry in its mesh's
// table of per-primitive vectors (the normals), which only sides whose flag
// word carries 0x40000 have; false for a side without it, without a mesh or
// with a triangle past the table.
bool PropSurfaceVector(const _TBCollisionSide& side, float* vector);

// The prop most recently stood on by any prop.
extern CPropObjectBase* g_pLastStandingOnNode;
