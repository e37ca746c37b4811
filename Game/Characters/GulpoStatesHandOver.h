// The hero's states in which the player has no control: the death, which
// takes a life and hands the hero to the checkpoint reload or the game-over
// screen; the ghost call, held while a caller point summons a ghost; the
// celebration, which turns the hero to the camera and spins a coin above his
// hand; and the ghost chomp, standing and turning to the nearest enemy while
// the body and the head play their chomp.
//
// None of them refuses a request. The death never leaves by itself (the
// reload or the game-over flow replaces it); the ghost call lasts until
// another state is requested; the celebration and the ghost chomp end in
// Breathe.
#pragma once
#include <cstdint>

#include "Framework/States/CState.h"

class CFActorResource;
class CFMode;
class CFTextureResource;
class CFWorldNodeEffect;
class CPropGulpo;

extern float g_gotoshow;
extern float g_gotoshrink;
extern float g_timeshrinking;

class CGulpoStateDie : public CState {
public:
    CGulpoStateDie() : CState("GulpoDie") {}
    ~CGulpoStateDie() override = default;
    // The death animation, a life taken, the pill icon hidden, the combo and HUD reset.
    void EnterState(void* owner, void* data) override;
    // After the animation and 60 sixtieths: the checkpoint reload, or the game-over screen; 0.
    int Update(void* owner) override;
    // The face back; with lives left, the health refilled and shown.
    void LeaveState(void* owner) override;

    float m_timer = 0.0f;   // sixtieths since the animation ended
};

class CGulpoStateCallGhost : public CState {
public:
    CGulpoStateCallGhost() : CState("GulpoCallGhost") {}
    ~CGulpoStateCallGhost() override = default;
    // The calling pose, its sound and the face handed to code.
    void EnterState(void* owner, void* data) override;
    // Nothing: 0.
    int Update(void*) override { return 0; }
    // The caller point dismisses its ghost; the hero breathes.
    void LeaveState(void* owner) override;
};

// The celebration's phases and the prize's stages.
enum ECelebratePhase : int32_t {
    CELEBRATE_TURNING = 0,
    CELEBRATE_STARTING = 1,
    CELEBRATE_SHOWING = 2,
    CELEBRATE_ENDING = 3,
};

enum ECelebratePrizeStage : int32_t {
    PRIZE_GROWING = 0,
    PRIZE_SHOWN = 1,
    PRIZE_SHRINKING = 2,
};

class CGulpoStateCelebrate : public CState {
public:
    // Makes the glow texture's client ("fx_glow1.bmp" of "effects") and asks for its package for the level.
    CGulpoStateCelebrate();
    // Gives the glow texture and its package back.
    ~CGulpoStateCelebrate() override;
    // The data points to the kind (int32; 0 key, 1 coin; null reads as 1).
    void EnterState(void* owner, void* data) override;
    // One frame of the phase; 0.
    int Update(void* owner) override;
    // The prize's solid and alpha passes, and its glow, while it shows.
    void DrawSpecial(void* owner) override;
    void DrawSpecialAlpha(void* owner) override;
    // The face back to code.
    void LeaveState(void* owner) override;

    float m_timer = 0.0f;   // seconds in the showing phase
    int32_t m_phase = CELEBRATE_TURNING;
    int32_t m_kind = 1;
    int32_t m_prizeStage = PRIZE_GROWING;
    float m_prizeTargetScale = 0.5f;
    float m_prizeScale = 0.0f;
    CFActorResource* m_pPrizeActor = nullptr;
    CFTextureResource* m_pGlowTexture = nullptr;
    CFMode* m_pGlowMode = nullptr;   // the level the glow's package is asked for
    CFWorldNodeEffect* m_pParticleEffect = nullptr;
    float m_faceCamera[4] = {0.0f, 0.0f, 0.0f, 1.0f};

private:
    // The prize's place over the hand, its particles and its first scale.
    void ShowPrize(CPropGulpo* hero);
    // The prize's turn and scale for the time; the end animation after 2.0 s.
    void SpinPrize(CPropGulpo* hero);
    // The prize's transform takes the scale on x, y and z, counted while it shows.
    void ScalePrize(float scale);

    int32_t m_particleSought = 0;
};

class CGulpoStateEatGhost : public CState {
public:
    CGulpoStateEatGhost() : CState("CGulpoStateEatGhost") {}
    ~CGulpoStateEatGhost() override = default;
    // Standing still, the face to the animation, the body and the head chomping.
    void EnterState(void* owner, void* data) override;
    // Breathe once both chomps have ended; the hero turns to the nearest enemy within 1000; 0.
    int Update(void* owner) override;
    // The face back to code; the chomping-ghost flag cleared.
    void LeaveState(void* owner) override;
};
