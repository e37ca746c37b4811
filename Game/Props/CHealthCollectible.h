// The pick-ups that give health or lives, and the base of those that carry
// effects with them.
//
// A carrying pick-up keeps copies of template effects (started by the
// effect manager at its last fix-up pass, kept when they finish) at its
// position: they are hidden when it is taken, shown again when it is
// enabled anew, and follow its enabled flag when it is reset. A heart that
// waits hidden at the start starts its particles when it is first enabled.
//
// A stat pick-up (health, big health, extra life) turns translucent (0.3)
// while the current character, within 175 units, already has the most of
// what it gives; the base brings it back once he moves away. It draws
// culled in front and blended in the middle pass.
#pragma once
#include <cstdint>

#include "Effects/CEffectManager.h"
#include "Props/CCollectible.h"

class CBaseWorld;
class CPlayer;
class CPropCharacter;

constexpr int CARRIED_EFFECTS = 2;
constexpr int CARRIED_GLOW = 0;
constexpr int CARRIED_PARTICLES = 1;

class CCarryingCollectible : public CCollectible {
public:
    // The base's frame; the carried effects follow.
    void Update() override;
    // The base's; the carried effects shown unless it stays as it started.
    void EnableAndReset(float fadeTime) override;
    // The base's; the carried effects follow the enabled flag and go to the pick-up.
    void Reset() override;

    // Starts the carried effect of the slot from the template of the name.
    void StartCarried(int slot, const char* name);
    // Shows or hides every carried effect.
    void ShowCarried(bool on);

    SEffectHandle m_carried[CARRIED_EFFECTS] = {};
};

class CStatCollectible : public CCarryingCollectible {
public:
    // The base's frame, then the ghosted look near a character at the maximum.
    void Update() override;
    void Render_Foreground(TFRoomViewInfo* view) override;
    void Render_Midground(TFRoomViewInfo* view) override;

    // Whether the player already has the most this pick-up gives.
    virtual bool AtMaximum(const CPlayer& player) const = 0;
};

class CHealthCollectible : public CStatCollectible {
public:
    // The last pass: the particles start, for a heart in play from the start.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The particles started if they were not yet, then the base's.
    void EnableAndReset(float fadeTime) override;
    // The robot rival through his own record, the maze hero freely, others below their maximum: +1.
    void Collected(int reason) override;
    // The particles stop.
    void ShowUncollectible(float opacity) override;
    // The particles start again.
    void FadeBackIn() override;
    // The first child effect on unless the pick-up is gone; the particles started for an enabled one without them.
    void LoadNode(char** cursor) override;
    bool AtMaximum(const CPlayer& player) const override;

    // The glow template "FX_HealthCollectNewGlow".
    static void GlobalInitAtLevelStart(CBaseWorld* staticWorld);
    static CFWorldNode* ms_pCollectionEffect;

protected:
    // Health given, the glow played and the particles hidden, when the character may take it.
    void TakeHealth(int reason, int amount, bool mazeHeroTakes, CFWorldNode* glow);
};

class CPropBigHealthCollectible : public CHealthCollectible {
public:
    // The particles start before the base's last pass.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // +3 for a character below the maximum; not for the maze hero.
    void Collected(int reason) override;
    // The node's, and the particles with it (shown only while enabled).
    void ShowNode(int show) override;

    // The glow template "FX_BigHealthCollectNewGlow".
    static void GlobalInitAtLevelStart(CBaseWorld* staticWorld);
    static CFWorldNode* ms_pCollectionEffect;
};

class CPropExtraLifeCollectible : public CStatCollectible {
public:
    // +1 life below 99; not for the maze hero.
    void Collected(int reason) override;
    bool AtMaximum(const CPlayer& player) const override;

    // The glow template "FX_LifeCollectNewGlow".
    static void GlobalInitAtLevelStart(CBaseWorld* staticWorld);
    static CFWorldNode* ms_pCollectionEffect;
};

// The player record of the character (a playable one), or null.
CPlayer* CharacterPlayer(CPropCharacter* character);
