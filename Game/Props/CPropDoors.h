// Sliding doors of one leaf or two opposed leaves. A door is locked,
// unlocked, opened and closed by its operations (the script actions and a
// lock call them); with open mode 0 it opens by itself when the current
// character comes near and closes when neither the character nor the camera
// is near, sliding back open while somebody returns during the close; with
// open mode 1 it opens as soon as it is unlocked. Up to two keypads show
// whether it is locked.
//
// The first leaf is the prop's own body and actor. A second leaf has a body
// of its own on a geometry offset from the first leaf's, and an actor that
// is a turned copy of the prop's, an actor of its own name, or the actor of
// a named node. Each frame the leaves are placed along the slide axis
// between their closed and open positions; the node's bounds along that
// axis follow the door so that it is drawn whole while open.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Framework/Props/CPropObjectBase.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"

class CECDoors;
class CFActorResource;
class CFFrustum;
class CFResourceClient;
class CFSoundResource;
class CFTransform;
class CPropKeypad;
enum EFResourceClientReason : int;

// The door's states.
enum EPSEDoorStates : int32_t {
    DOOR_UNLOCKING = 0,
    DOOR_LOCKING = 1,
    DOOR_LOCKED = 2,
    DOOR_CLOSED = 3,
    DOOR_OPENING = 4,
    DOOR_CLOSING = 5,
    DOOR_OPEN = 6,
};

// The door's animations, in table order.
enum EDoorAnims : int {
    DOORANIM_UNLOCK,
    DOORANIM_LOCK,
    DOORANIM_OPENSTART,
    DOORANIM_OPENLOOP,
    DOORANIM_OPENEND,
    DOORANIM_CLOSESTART,
    DOORANIM_CLOSELOOP,
    DOORANIM_CLOSEEND,
    DOORANIM_COUNT,
};
extern const char* const g_doorAnims[DOORANIM_COUNT];

class CPropDoors : public CPropObjectBase {
public:
    // Timers and the second leaf cleared; the bounds wait for the actor.
    CPropDoors();
    // The second leaf's actor and transform (unless a node supplied them) and body.
    ~CPropDoors() override;

    // The base fix-up; the first pass sets up the leaves, positions, sounds and state, the last the keypads.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Nothing.
    void GlobalPackageLoaded() override {}
    // Takes the second leaf's body out of the simulation.
    void PreShutdown(int pass) override;
    // The base's, then the second leaf's own actor.
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    // The base update, then the state's step and the leaves' orientations.
    void Update() override;
    // The prop's draw, then the second leaf's actor when its own box is in view, through a warped view's matrix.
    void Render_Midground(TFRoomViewInfo* view) override;
    // Always visible.
    int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view) override;
    // The second leaf's transform follows its body.
    void PostSimulation() override;
    // The base record, then the state as closed, locked or open, the open mode and the radius.
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;
    // Draws the node's bounding box in red.
    virtual void DebugRenderExtended();

    // Starts opening from closed; 1 when it started.
    int OpenDoors();
    // Starts closing from open; 1 when it started.
    int CloseDoors();
    // Starts unlocking from locked; 1 when it started.
    int UnlockDoors();
    // Starts locking from closed; 1 when it started.
    int LockDoors();

    // Whether the point is near enough the closed door, in height and on the ground.
    bool CheckPointProximity(const float* point) const;
    // The first leaf closed and the bounds for a door at rest in the state.
    void SetBoundsByMinMaxValues(EPSEDoorStates state);
    // The actor arrived: the open and closed extents along the slide axis, once.
    static void ActorResourceCallback(EFResourceClientReason reason, CFResourceClient* client,
                                      CFResourceClient* other, void* data);

    // The class, or null when the node's class is not doors.
    const CECDoors* Class() const;

    CFSoundResource* m_pOpenSound = nullptr;
    CFSoundResource* m_pCloseSound = nullptr;
    CSoundUser m_soundUser;
    float m_moveTimer = 0.0f;
    int32_t m_openStartPending = 0;
    int32_t m_closeStartPending = 0;
    _TBCollisionGeometry* m_pLeaf2Geometry = nullptr;
    EBBodyType m_leafGeometryKind = BBODYTYPE_NOCOLLISION;
    TBVector m_closedPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    _TBBody* m_pLeaf2Body = nullptr;
    CFActorResource* m_pLeaf2Actor = nullptr;
    CFTransform* m_pLeaf2Transform = nullptr;
    CPropKeypad* m_pKeypads[2] = {nullptr, nullptr};
    TBVector m_slideAxis = {1.0f, 0.0f, 0.0f, 0.0f};
    TBVector m_openPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_leaf2OpenPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_leaf2ClosedPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_proximityRadiusSquared = 0.0f;
    int32_t m_doorState = DOOR_LOCKED;
    int32_t m_openMode = 1;
    float m_openBoundsMax = 0.0f;
    float m_openBoundsMin = 0.0f;
    float m_closedBoundsMax = 0.0f;
    float m_closedBoundsMin = 0.0f;
    uint32_t m_animOpenStart = 0;
    uint32_t m_animUnlock = 0;
    uint32_t m_animCloseStart = 0;
    uint32_t m_animLock = 0;
    TBQuaternion m_startOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    TBQuaternion m_leaf2Orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_boundsPending = 1;

private:
    // The two leaves of the door, when the class gives two.
    bool TwoLeaves() const;
    // The second leaf's body, geometry and actor.
    void MakeSecondLeaf(const CECDoors* ec);
    // Both leaves placed at the share of the way from their closed to their open positions.
    void PlaceLeaves(float open);
    // Whether the character-kind test passes and the current character (or, when asked, the camera) is near.
    bool SomebodyNear(bool camera) const;
    // Whether the character-kind test passes for the current character.
    bool KindAllowed() const;
    // The node's bounds along the slide axis.
    void SetExtent(float lo, float hi);
    // From the state: the animation, the new state, its start pending, the move's time and its loop; 1 when it
    // started.
    int StartSlide(int32_t from, uint32_t anim, int32_t to, int32_t& pending, float time, CFSoundResource* loop);
    // From the state: the animation, the new state and the sound; 1 when it started.
    int StartLockChange(int32_t from, uint32_t anim, int32_t to, uint32_t sound);
    // Plays the door's animation once when the actor's animations are loaded.
    void PlayDoorAnim(uint32_t crc);
    // Whether the animation still plays (false without animations).
    bool Playing(uint32_t crc);
    // The keypads show the state.
    void ShowKeypads(bool locked);
    // Whether a second-leaf node supplied the second leaf's actor and transform.
    bool m_leaf2FromNode = false;
};
