// Falling objects and their manager.
//
// A falling object is a destructible that hangs still until it is told to
// drop: it shows a warning effect at its spot (its particles resting on the
// floor below), falls once the warning has gone idle, breaks on its first
// collision (hurting a character it lands on) and, when its class says so,
// comes back to its start to hang again once its death has run.
//
// A manager drops its falling-object children either on a timer (one at
// random among those hanging, every drop interval, optionally in
// alternating dropping and waiting phases) or when the current character
// walks into the box below them and within one object's cylinder.
#pragma once
#include <cstdint>

#include "Effects/CEffectManager.h"
#include "Framework/Managers/CManagerBase.h"
#include "Framework/Nodes/CRefPoint.h"
#include "Props/CPropDestructableObject.h"

class CECFallingObject;
class CECFallingObjectManager;
class CFWorldNodeEffect;

enum EFallingObjectState : int32_t {
    FALLING_HANGING = 0,
    FALLING_WARNING = 1,
    FALLING_FALLING = 2,
    FALLING_LANDED = 3,
};

class CPropFallingObject : public CPropDestructableObject {
public:
    // Hears of collisions.
    CPropFallingObject();
    ~CPropFallingObject() override;
    // The destructible's; on the first pass the start pose (a random orientation when asked) and hanging still.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    void PreShutdown(int pass) override;
    // The destructible's; a warning that has gone idle lets it fall, a spent landing brings it back.
    void Update() override;
    // The destructible's; the first collision of a fall breaks it and hurts a character it lands on.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;

    // The warning starts (state 1).
    void StartDrop();
    // It falls (state 2).
    void StartFalling();
    // Back at its start, whole and hanging (state 0), shown but disabled.
    void RespawnFallingObject();

    const CECFallingObject* m_pFallingClass = nullptr;
    int32_t m_fallState = FALLING_HANGING;
    TBVector m_startPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    TBQuaternion m_startOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    CFWorldNodeEffect* m_pWarningEffect = nullptr;

private:
    // The warning effect while the effect manager still has it; null once it is gone.
    CFWorldNodeEffect* WarningEffect();

    SEffectHandle m_warningHandle;
    // The body turned to a random orientation (four draws).
    void RandomOrientation();
    // The warning particles come to rest on the floor below the start.
    void SetWarningFloor();
};

enum EFallingObjectManagerTimedState : int32_t {
    FALLINGMANAGER_NONE = 0,
    FALLINGMANAGER_DROPPING = 1,
    FALLINGMANAGER_WAITING = 2,
};

class CFallingObjectManager : public CRefPoint, public CManagerBase {
public:
    // A manager (type 12) drawn without a visibility test.
    CFallingObjectManager();
    ~CFallingObjectManager() override;
    // The engine's; on the first pass its falling objects, trigger box or timed cycle.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The last pass frees the object list.
    void PreShutdown(int pass) override;
    // While enabled, the mode's update.
    void Update() override;
    // The reference point's record: nothing.
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;

    // Switches the manager on or off; switching a timed manager on restarts its cycle.
    void Enable(unsigned int on);

    void TimedUpdate();
    void TimedChangeState(EFallingObjectManagerTimedState state);
    void TimedStartStateDropping();
    void TimedUpdateStateDropping();
    void TimedStartStateWaiting();
    void TimedUpdateStateWaiting();
    // Drops one hanging object at random; 0 when none hangs.
    int TimedDropObject();
    // Drops the hanging objects the current character stands below.
    void ProximityUpdate();

    bool Enabled() const { return m_flags & kEnabled; }
    bool Cycles() const { return m_flags & kCycles; }

    static constexpr uint32_t kEnabled = 0x80000000u;
    static constexpr uint32_t kCycles = 0x40000000u;

    uint32_t m_flags = 0;
    const CECFallingObjectManager* m_pManagerClass = nullptr;
    CPropFallingObject** m_pObjects = nullptr;
    int32_t m_numObjects = 0;
    int32_t m_timedState = FALLINGMANAGER_NONE;
    float m_phaseTimer = 0.0f;
    float m_dropTimer = 0.0f;
    float m_boxMin[3] = {};
    float m_boxMax[3] = {};

private:
    // Restarts the timed cycle: waiting first when cycling, else dropping.
    void RestartCycle();
};
