// A small flock of animated crows perched in one of three trigger boxes.
// When the player walks into the box where the flock sits, the birds take
// off one after another (the first to go caws), fly an arc to random perches
// found by rays in one of the other two boxes, land and breathe again. The
// area is a trigger box itself; its class names the three perch boxes and
// the bird actor. The birds are made once the actor has loaded. They are no
// world nodes of their own: the area draws them from a render callback of
// the level world.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Framework/Util/CLinkedList.h"
#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeTrigger.h"

class CBirdAreaEffect;
class CECBirdAreaEffect;
class CFAnimatingActorResource;
class CFMode_World;
struct _TBBody;
struct _TBCollision;
struct _TBSimulation;

class CBird {
public:
    enum EState : int32_t { PERCHED = 0, WAITING = 1, CLIMBING = 2, DESCENDING = 3 };

    // Releases the actor.
    ~CBird();
    // Makes the bird's actor, perches it in the area's box and starts it breathing.
    void Init(CBirdAreaEffect* area, unsigned int package, unsigned int actor, float climbSpeed, float descentSpeed);
    // Starts a flight to a new perch after a delay of up to 0.25 s.
    void Scatter();
    // Waits, climbs, descends; the actor follows.
    void Update(float dt);

    float m_takeOff[4] = {};
    float m_control[4] = {};
    float m_landing[4] = {};
    float m_position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_legLength = 0.0f;
    float m_travelled = 0.0f;
    float m_delay = 0.0f;
    float m_climbSpeed = 0.0f;
    float m_descentSpeed = 0.0f;
    CBirdAreaEffect* m_pArea = nullptr;
    int32_t m_state = PERCHED;
    CFAnimatingActorResource* m_pActor = nullptr;
};

// One member of the area's list: a bird.
class CBirdList : public CLinkedList {
public:
    CBird m_bird;
};

class CBirdAreaEffect : public CFWorldNodeTriggerBox {
public:
    enum EState : int32_t { WAITING = 0, INITIALISING = 1, RUNNING = 2 };

    // Sets the node flags 0x90000000.
    CBirdAreaEffect();
    // The birds and their actors.
    ~CBirdAreaEffect() override;
    // First pass: the simulation, the boxes, a first box at random, the birds' entries.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Makes the birds once the actor has loaded; scatters them when the player enters their box.
    void Update() override;
    // Takes the birds' drawing out of the world's render callbacks before the world goes.
    void PreShutdown(int pass) override;
    // Draws the birds in view where they are, lit by the level's light (the area's render callback).
    static void RenderCallback_DrawBirds(CFMode_World* world, void* data);

    // A perch on the ground in the current box (w 1), or w -1 when the ray finds none.
    void FindNewBirdPerch(float* out);
    // Keeps the nearest hit of a perch ray.
    static int BirdPerchRayCollisionCallback(_TBSimulation* simulation, _TBBody* body, const float* start,
                                             const float* vector, _TBCollision* hits, int count, void* user);
    // The current box's matrix and extents from the box of the current index.
    void InitCurrentTriggerBox();
    // The box the flock moves to from `current`: one of the other two, by bit 16 of the draw.
    static int NextBox(int current, int draw);

    CBirdList m_birds;
    TBMatrix m_boxMatrix = {};
    _TBSimulation* m_pSimulation = nullptr;
    float m_playerPosition[4] = {};
    int32_t m_state = WAITING;
    CECBirdAreaEffect* m_pClass = nullptr;
    float m_extents[6] = {};   // max x, min x, max y, min y, max z, min z
    CSoundUser m_sound;
    int32_t m_currentBox = 0;
    CFWorldNodeTriggerBox* m_pBoxes[3] = {};
    int32_t m_soundPlayed = 0;

private:
    float m_nearestHit = 0.0f;   // of the perch ray in flight
    float* m_pPerch = nullptr;
    CFMode_World* m_pDrawWorld = nullptr;   // holding the birds' render callback
    unsigned int m_drawCallback = 0;
};
