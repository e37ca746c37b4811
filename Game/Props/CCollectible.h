// The pick-up base: every pick-up placed as a prop of its own (fruit, coins,
// health, keys, crystals, tokens, statues, power pellets). Its body is a
// trigger: when the current character touches it in state 2 it is taken.
//
// The first fix-up pass takes the body out of the simulation's dynamics,
// keeps its simulation and type and counts it with the collectibles manager;
// the last pass puts it in or out of play and files it by type. Each frame
// it spins about Y, bobs with the spin (25 units, one bob a turn) and fades
// through its actor's opacity by state:
//
//   0 waiting to respawn -> 1 spawning (fading in) -> 2 collectible
//   2 --touch--> 3 collected (fading out) -> 0 (respawns) or 4 (gone)
//   any --ShowUncollectible--> 6 ghosted --FadeBackIn--> 2
//
// A pick-up whose node built no body stays out of play in state 4 and makes
// no body call.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"
#include "bDisplay/bRenderState.h"

class CPropCharacter;
struct _TBSimulation;

enum ECollectibleState : int32_t {
    COLLECTIBLE_WAITING = 0,
    COLLECTIBLE_SPAWNING = 1,
    COLLECTIBLE_COLLECTIBLE = 2,
    COLLECTIBLE_COLLECTED = 3,
    COLLECTIBLE_HIDDEN = 4,
    COLLECTIBLE_PELLET = 5,
    COLLECTIBLE_UNCOLLECTIBLE = 6,
};

// The collectible types the base and the manager treat apart.
enum EPSECollectibleTypes : int32_t {
    COLLECTIBLETYPE_DOT = 0,
    COLLECTIBLETYPE_HEALTH = 2,
    COLLECTIBLETYPE_FULLHEALTH = 3,
    COLLECTIBLETYPE_EXTRALIFE = 4,
    COLLECTIBLETYPE_CHROMEPILL = 6,
    COLLECTIBLETYPE_SLOWPILL = 7,
    COLLECTIBLETYPE_FRUIT = 9,
    COLLECTIBLETYPE_COIN = 10,
    COLLECTIBLETYPE_ELECTRICPILL = 11,
    COLLECTIBLETYPE_STOMPPILL = 12,
    COLLECTIBLETYPE_RIBBONPILL = 13,
    COLLECTIBLETYPE_KEY = 14,
    COLLECTIBLETYPE_COUNT = 32,
};

// Whether the node's class is exactly the one of the id (not a derived one).
bool NodeClassIs(const CFWorldNode* node, EFEntityClassId id);

class CCollectible : public CPropObjectBase {
public:
    // Post-updates and collision reports asked for; state 4, type 9.
    CCollectible();
    ~CCollectible() override;

    // Pass 0: out of the dynamics, counted; the parent's frame kept. Last pass: in or out of play, filed.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The body's; the simulations forgotten on the first pass.
    void PreShutdown(int pass) override;
    // Spin, bob and fades by state.
    void Update() override;
    // The node's second transform follows the parent; then the base's.
    void PostUpdate() override;
    // The node's, and the first child effect switched with it.
    void EnableNode(int enable) override;
    // Back at the start position, in or out of play as the class starts it.
    void Reset() override;
    // The checkpoint record: flags, opacity, timers and start position.
    int SaveNode(char** cursor) override;
    void LoadNode(char** cursor) override;
    // A collected pick-up that counts once is hidden.
    void NodeLoaded() override;
    // The current character's touch in state 2 takes it; always 1.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;

    // Counted (first pass) or filed (last pass) by the collectibles manager.
    virtual void AddCollectible(int pass);
    // Out of the manager's files.
    virtual void RemoveCollectible();
    // The ghosted look at the opacity (not restarted while already ghosted).
    virtual void ShowUncollectible(float opacity);
    // From the ghosted look back to full (only in state 6).
    virtual void ShowCollectible();
    // Full opacity and collectible again.
    virtual void FadeBackIn();
    // Gone: waiting to respawn, or out of play.
    virtual void FinishFadingOut();
    // Taken for the reason (1 touched, 0 by a script).
    virtual void Collected(int reason);
    // Back in play at once (0) or fading in over the seconds.
    virtual void EnableAndReset(float fadeTime);
    // The body becomes dynamic with the velocity.
    virtual void ApplyVelocity(float* velocity);
    // The simulation the body must be in while in play.
    virtual void SetSimulation(_TBSimulation* simulation);
    // The start position, and the pick-up moved there at once.
    virtual void SetCollectiblePosition(float* position);

    // State 1, and every child effect restarted.
    void SetStateSpawning();
    // The actor's opacity (0 to 1), render passes refreshed.
    void SetOpacity(float opacity);
    float Opacity() const;
    // Whether the pick-up is one of the classes that keep their state over a checkpoint restart.
    bool KeptOverRestart() const;
    // The fruit kind of a fruit pick-up (class data), -1 for other pick-ups.
    int FruitKind() const;
    // Whether the character may take pick-ups of the type: the hero and the maze characters all, the robot rival health.
    static bool TakesPickUp(const CPropCharacter* character, int type);

    // The render states of the pick-ups that draw themselves; once, from the game mode.
    static void InitRenderStateBlocks();
    static TBRenderStateBlock ms_RenderStateBlock_CullCCW;
    static TBRenderStateBlock ms_RenderStateBlock_AlphaBlend;

    _TBSimulation* m_pHomeSimulation = nullptr;
    _TBSimulation* m_pWantedSimulation = nullptr;
    float m_spinAngle = 0.0f;
    float m_ghostFadeOutTimer = 0.0f;
    float m_fadeBackInTimer = 0.0f;
    float m_ghostOpacity = 0.0f;
    CFWorldNode* m_pParentNode = nullptr;
    float m_relativePosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_relativeOrientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_baseRelativePosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_startPosition[4] = {};
    int32_t m_disableWhenGone = 1;
    int32_t m_hideWhenGone = 1;
    float m_respawnTimer = 0.0f;
    float m_fadeTimer = 0.0f;
    float m_fadeLength = 0.0f;
    int32_t m_collected = 0;
    int32_t m_enabled = 0;
    int32_t m_startEnabled = 0;
    int32_t m_type = 9;
    ECollectibleState m_state = COLLECTIBLE_HIDDEN;
    int32_t m_followParent = 1;

private:
    // The body placed at the position: woken, stopped, placed, contacts refreshed; with copy, the second
    // transform too.
    void MoveBody(const float* position, bool copyToTransform);
    // The bob: the height from the spin angle.
    void SetHeightByRotation();
    // The body into the wanted simulation when it is elsewhere.
    void IntoWantedSimulation();
    // Shows and enables (or hides and disables) every child node.
    void ShowChildren(int on);
    // Full scale on the second transform.
    void FullScale();
    // The class's fields, null for a node without a collectible class.
    const class CECCollectible* Class() const;
};
