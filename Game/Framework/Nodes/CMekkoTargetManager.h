// The robot rival's shooting gallery: targets pop out of target points (the
// manager's children of the target-point class) in waves made of sub-waves
// and cycles, and the player punches them for points before they retract or
// the time runs out. The targets are copies of one template prop; waves and
// sub-waves are nodes whose classes chain to the next by node references.
//
// States: 0 idle, 7 get ready, 1 playing, 2 cycle over, 3 pause, 6 end of
// wave, 4 results, 5 choice (replay or continue), 8 paying out the dots.
//
// The manager keeps each point's availability mask and each wave's and
// sub-wave's raised count B itself: the classes are shared by nodes and are
// never written at run time.
#pragma once
#include <cstdint>

#include "Framework/Nodes/CRefPoint.h"
#include "Framework/Props/CPropObjectBase.h"

class CECMekkoTargetManager;
class CECMekkoTargetSubWave;
class CECMekkoTargetWave;
class CPropMekko;
class CPropMekkoTarget;
class CPropCharacter;

enum EMekkoTargetManagerState : int32_t {
    MEKKOGAME_IDLE = 0,
    MEKKOGAME_PLAYING = 1,
    MEKKOGAME_CYCLEOVER = 2,
    MEKKOGAME_PAUSE = 3,
    MEKKOGAME_RESULTS = 4,
    MEKKOGAME_CHOICE = 5,
    MEKKOGAME_ENDOFWAVE = 6,
    MEKKOGAME_GETREADY = 7,
    MEKKOGAME_PAYOUT = 8,
};

// Tunables.
extern float g_MEKKO_TARGET_RADIUS;           // no target shows this near the character (x, z)
extern float g_MEKKO_TARGET_FADE_OFF_SPEED;   // per sixtieth after a hit
extern int32_t g_MEKKO_TARGET_MANAGER_MUNDOT_SAMPLE_INTERVAL;
extern float g_MEKKO_TARGET_MANAGER_MUNDOT_DELAY;            // seconds per dot paid
constexpr float MEKKO_TARGET_MANAGER_TIME_DEC = 20.0f;       // seconds of time left turned into score per second
constexpr float MEKKO_TARGET_MANAGER_TIME_TO_SCORE = 1.0f;   // points per second of time left
constexpr int MEKKO_MAX_POINTS = 64;
constexpr int MEKKO_MAX_WAVES = 32;   // waves and sub-waves whose count B the manager keeps

class CMekkoTargetManager : public CRefPoint {
public:
    // Idle; updated every frame.
    CMekkoTargetManager();
    // Frees the pool (the copies stay with their world) and lets the rival go.
    ~CMekkoTargetManager() override;
    // Last pass: the points, the counts, the pool, the special prop, the first wave's points out.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The clock, then the state's step.
    void Update() override;
    // Won, failed attempts and best score.
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;

    // Starts (or replays) the game; only idle or at the choice, and only with a template, a first wave
    // and the rival.
    void Start();
    // Ends the game (see the source); the remembered character stays in its pose with keepCharacter.
    void End(int keepCharacter);
    // The targets of this cycle put away, then End(0); nothing when idle.
    void Reset() override;
    // A punch begins: nothing the game reads.
    void MekkoStartPunch() {}
    // Hits every target of this cycle that the punch at the point with the radius reaches.
    void CheckCollisions(const float* point, float radius);
    // A target went down, destroyed or not.
    void TargetDeactivated(int destroyed, CFWorldNode* point);

    // The game's steps (see the source).
    void StartCurrentWave();
    void StartCurrentCycle();
    void AdvanceToNextSubWave();
    void AdvanceToNextWave();
    void FinishPlaying(int allWavesDone);
    bool EnoughTargetsDestroyedToEndWave() const;
    // Whether the current wave has a next one along the chain as walked at fix-up.
    bool HasNextWave() const;
    void ActivatePointsForWave();
    void DeactivatePointsForWave();
    void InitPoints();
    int CountNumPoints(int wave, int subWave);
    CFWorldNode* FindUnoccupiedTargetPoint(int group);
    bool TargetPointOccupied(const CFWorldNode* point) const;
    bool IsPointValid(int point, int wave, int subWave) const;
    bool IsPointValid(int point, int wave) const;

    // The sub-wave's count B as raised at fix-up (its class's when not kept).
    int CountB(const CECMekkoTargetSubWave* subWave) const;
    // The point's index among the manager's points, or -1.
    int PointIndex(const CFWorldNode* point) const;
    // The class when it is a target manager, else null.
    const CECMekkoTargetManager* Class() const;

    int32_t m_won = 0;
    int32_t m_bestScore = 0;
    int32_t m_failedAttempts = 0;
    int32_t m_passed = 0;
    int32_t m_resultShown = 0;
    sCutsceneSaveData m_rivalSave = {};
    sCutsceneSaveData m_characterSave = {};
    CPropCharacter* m_pCharacter = nullptr;
    int32_t m_dotsToPay = 0;
    int32_t m_clockPaused = 0;
    int32_t m_state = MEKKOGAME_IDLE;
    float m_stateTimer = 0.0f;
    float m_timeLeft = 0.0f;
    float m_score = 0.0f;
    int32_t m_poolSize = 0;
    CPropMekkoTarget** m_pPool = nullptr;
    int32_t m_waveIndex = 0;
    int32_t m_subWaveIndex = 0;
    const CECMekkoTargetSubWave* m_pSubWave = nullptr;
    const CECMekkoTargetSubWave* m_pSearchStart = nullptr;
    const CECMekkoTargetWave* m_pWave = nullptr;
    int32_t m_validPoints = 0;
    int32_t m_destroyedInWave = 0;
    int32_t m_highestGroup = 0;
    int32_t m_cycleTargets = 0;
    int32_t m_targetsUp = 0;
    int32_t m_waveJustEnded = 0;
    uint32_t m_normalMesh = 0;
    uint32_t m_specialMesh = 0;

    // The target points in child order, with the availability masks the manager keeps for them.
    CFWorldNode* m_points[MEKKO_MAX_POINTS] = {};
    uint32_t m_available[MEKKO_MAX_POINTS] = {};
    int32_t m_pointCount = 0;
    // The raised count B of each wave and sub-wave met at fix-up.
    const CECMekkoTargetSubWave* m_raised[MEKKO_MAX_WAVES] = {};
    int32_t m_raisedB[MEKKO_MAX_WAVES] = {};
    int32_t m_raisedCount = 0;
    int32_t m_waveCount = 0;   // the waves along the chain, each once
    float m_payTimer = 0.0f;
    int32_t m_lastGetReady = 0;

private:
    CPropMekko* Rival() const;
    void RivalPose(bool enter);
    void ShowText(const char* key, float seconds);
    void UpdateGetReady();
    void UpdateResults();
    // Passed or not by the best score and the attempts, with its message; a passed round is won.
    void Verdict();
    void UpdateChoice();
    void UpdatePayout();
    void AllTimeUp();
    bool PanelsMoving() const;
};
