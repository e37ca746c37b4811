// The race: the hero rolls round a closed track as a racer (CPropRaceGulpo)
// against a rubber-banded rival (CPropRaceFiend), with race ghosts
// (CPropRaceGhost) running their own paths.
//
// The manager is a reference point of the level world. A level script
// starts it (StartRaceManager, always type 0): the screen fades up, a
// countdown runs as HUD subtitles from the conversation manager's string
// table, the racers rev on the line, then roll. A type-0 race ends only when
// the rival is beaten (CompleteRaceGame); the finish screen then offers a
// faded replay (Cross, again type 0) or the way out (Circle), which detaches
// the hero's face, pops the camera focus and quits the level.
//
// Racers register themselves in the character manager's four racer slots
// when they load; the rival names the manager in its class and registers
// itself here. Empty racer slots are skipped at every step.
#pragma once
#include <cstdint>

#include "Framework/Nodes/CRefPoint.h"

class CPropRaceFiend;
class CPropRaceGulpo;
class CWorldNodeSpline;

enum ERaceGameType : int32_t {
    RACEGAMETYPE_SINGLE = 0,   // one racer and the rival
    RACEGAMETYPE_FOUR = 2,     // four racers; any other value: one racer
};

enum ERaceState : int32_t {
    RACESTATE_IDLE = 0,
    RACESTATE_INTRO = 1,
    RACESTATE_ACTIVE = 2,
    RACESTATE_FINISHED = 3,
};

constexpr int RACE_MAX_RACERS = 4;
// The lap count at which a race of more racers ends.
constexpr int32_t RACE_LAPS_TO_FINISH = 300000;

class CRaceManager : public CRefPoint {
public:
    // Racer count 1, updated every frame, idle.
    CRaceManager();
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The state's step, then the end of a fade the manager started.
    void Update() override;

    // Prepares and starts a race of the type: nothing without a track of positive length.
    void Start(ERaceGameType type);
    // The racer of the slot becomes the player's character, with the camera on it.
    void SetLocalGulpo(int slot);
    // The race is left: faces detached, racers disabled, the camera focus popped, the level quit.
    void EndRace();
    // The rival is beaten: finished.
    void CompleteRaceGame() { m_state = RACESTATE_FINISHED; }
    void UpdateIntro();
    void UpdateActive();
    void UpdateFinished();

    // The racer of the character manager's slot, or null.
    static CPropRaceGulpo* Racer(int slot);
    // The track named by the class when it is a spline node, else null.
    CWorldNodeSpline* ClassTrack() const;

    ERaceGameType m_type = RACEGAMETYPE_SINGLE;
    int32_t m_state = RACESTATE_IDLE;
    CPropRaceGulpo* m_pRacers[RACE_MAX_RACERS] = {};
    CPropRaceFiend* m_pRival = nullptr;
    CWorldNodeSpline* m_pTrack = nullptr;
    float m_clock = 0.0f;
    int32_t m_hintCameraMade = 0;
    int32_t m_localRacer = 0;
    int32_t m_racerCount = 1;
    float m_trackLength = 0.0f;
    int32_t m_fading = 0;
    int32_t m_leave = 0;
    int32_t m_replay = 0;
};
