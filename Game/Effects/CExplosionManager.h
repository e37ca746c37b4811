// Explosions as damage: each game world keeps a ring of 16 explosion slots.
//
// A start takes the slot at the start cursor (busy or not), lists the room
// of the centre and the rooms its front reaches through that room's portals
// (four at most), starts the pictures through the effect manager
// ("FX_BigExplosion" or "FX_ExplosionTest", and "FX_ExplosionShockwave") and
// marks the slot active. Each frame the manager updates one active slot; its
// front then grows by its growth times the number of active slots, so every
// front keeps its speed however many share the frames. The front sweeps a
// shell from its previous to its current radius over the prop rings of its
// rooms: each prop of the PropBodyBase family (not the owner) is damaged
// once, in the update whose shell takes it in. A front past its radius frees
// its slot after a last sweep.
#pragma once
#include <cstdint>

#include "Framework/Managers/CManagerBase.h"

class CExplosionManager;
class CFWorldNodeRoom;
class CFWorldNode;
class CPropObjectBase;

// The kind of damage an explosion does.
enum EExplosionType : int32_t {
    EXPLOSIONTYPE_FALLOFF = 0,    // shrinks with distance
    EXPLOSIONTYPE_FIXED = 1,      // 1
    EXPLOSIONTYPE_BYTARGET = 2,   // by the target's class
};
constexpr int EXPLOSION_TYPES = 3;
extern int32_t g_ExplosionMultiplier[EXPLOSION_TYPES];

constexpr int EXPLOSION_SLOTS = 16;
constexpr int EXPLOSION_ROOMS = 4;

// One slot of the manager's ring.
class CExplosion {
public:
    // A free slot: inactive, no owner, centre (0, 0, 0, 1), no rooms.
    void Init();
    // Starts the front at the position (its w set to 1.0, also in the
    // caller's vector), lists the rooms it reaches and starts its pictures.
    void Start(CPropObjectBase* owner, float* position, CFWorldNodeRoom* room, float radius, EExplosionType type,
               float growth, float heightBand, int shockwave, int big);
    // Grows the front and damages the props its shell takes in.
    void Update();
    // Draws nothing.
    void Render_Debug() {}

    // The damage the front does to the node at the distance.
    int DamageAmount(CFWorldNode* node, float distance) const;

    int32_t m_active;
    CPropObjectBase* m_pOwner;
    float m_position[4];
    float m_radius;
    EExplosionType m_type;
    float m_heightBand;   // 0: a sphere; else the band above and below, measured flat
    CExplosionManager* m_pManager;
    float m_currentRadius;
    float m_previousRadius;
    float m_growth;   // per sixtieth of a second
    CFWorldNodeRoom* m_rooms[EXPLOSION_ROOMS];
    int32_t m_roomCount;

private:
    // Appends the rooms the front reaches through the first room's portals.
    void FindRooms(float radius);
    // Starts the pictures at the centre.
    void StartPictures(int shockwave, int big);
    // Damages the props of the room's sector in the room that the shell takes in.
    void SweepRoom(CFWorldNodeRoom* room);
};

class CExplosionManager : public CManagerBase {
public:
    // Registered as type 7, with its 16 free slots.
    CExplosionManager();
    ~CExplosionManager() override;

    // Starts the slot at the start cursor and moves the cursor on; nothing without slots.
    void StartExplosion(CPropObjectBase* owner, float* position, CFWorldNodeRoom* room, float radius,
                        EExplosionType type, float growth, float heightBand, int shockwave, int big);
    // Updates one active slot (the one at the cursor when none is active).
    void Update();
    // The type's damage multiplier.
    static int GetMultiplier(EExplosionType type);
    // Each active slot's debug drawing.
    void Render_Debug();

    int32_t m_startCursor = 0;
    int32_t m_updateCursor = 0;
    CExplosion* m_pExplosions = nullptr;
    int32_t m_activeCount = 0;
};
