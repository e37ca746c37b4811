// A button: a scenery prop whose body sinks 35 units along its own up axis
// when pressed and rises again when released, each move taking 0.15 s.
// Its class says what presses it (the hero walking into it, slams, punches
// from in front, or the playable henchman), whether it stays down, pops
// back after a release time, or toggles. A cool-down of 1 s after every
// press or release keeps a toggle from bouncing.
//
// While it moves the switch places its body along the move each frame and
// gives it the matching velocity, and marks the body's contacts so that
// what rests on it follows.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Framework/Props/CPropScenic.h"
#include "bMaths/bMathsTypes.h"

class CECSwitch;

// The switch's states.
enum ESwitchStates : int32_t {
    SWITCH_UP = 0,
    SWITCH_PRESSED = 1,
    SWITCH_RISING = 2,
    SWITCH_SINKING = 3,
};

// How far a switch sinks, and how long each move takes.
constexpr float SWITCH_TRAVEL = 35.0f;
constexpr float SWITCH_MOVE_TIME = 0.15f;
// The quiet time after a press or release.
constexpr float SWITCH_COOL_DOWN = 1.0f;

class CPropSwitch : public CPropScenic {
public:
    // Hears of collisions.
    CPropSwitch();
    ~CPropSwitch() override = default;

    // The scenery fix-up; on the first pass the rest and pressed positions, the up axis and the start state.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base update, then the move, the release timer and the cool-down.
    void Update() override;
    // The scenery record, then timer, state, cool-down and the body's height.
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;
    // The base's handling; a kind-0 switch is pressed by the hero touching it without an attack. Always 1.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;
    // The causes the switch's kind answers to press it; 1 when it reacted, else 0.
    int Damage(SDamage* damage) override;

    // A press or release as its class allows it: sound, then press or release, and the move timer.
    void SwitchActivated();
    // Starts sinking (not a kind-3 switch, and only from up); the cool-down restarts either way.
    void DepressSwitch();
    // Starts rising (only from pressed); the cool-down restarts either way.
    void UnPressSwitch();
    // Whether the switch is down.
    bool IsOn() const { return m_state == SWITCH_PRESSED; }
    // As a trigger the switch is active while down.
    int TriggerActivity() const override { return IsOn(); }
    // Of a kind-3 switch each update: it becomes the switch in the playable henchman's reach when he is closer
    // than 100 and faces the way it faces (clearing any he had), else he has none in reach.
    void OfferToHenchman();

    // The class, or null when the node's class is not a switch.
    const CECSwitch* Class() const;

    TBVector m_restPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_pressedPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_upAxis = {0.0f, 1.0f, 0.0f, 0.0f};
    float m_moveTimer = 0.0f;
    int32_t m_state = SWITCH_UP;
    float m_coolDown = 0.0f;
    CSoundUser m_soundUser;

private:
    // One frame of a move from one position to the other; true once it has ended (at the end position).
    bool Move(const float* from, const float* to, float direction);
    // The body placed at the point.
    void Place(const float* point);
};
