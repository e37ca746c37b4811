// A crystal of the kind a dot-chain machine spends: red (type 1), yellow
// (23) or blue (24), each shown by its own effect ("FX_Ruby", "FX_Amber",
// "FX_Sapphire") attached to the crystal while it can be taken. A crystal
// disabled or hidden at load starts its effect when it is first enabled or
// shown. The effect is kept as a handle: the copy belongs to the effect
// manager.
#pragma once
#include "Effects/CEffectManager.h"
#include "Props/CCollectible.h"

class CBaseWorld;

class CPropRedCrystal : public CCollectible {
public:
    // The polling bits 27 and 28 its prop bases set are cleared.
    CPropRedCrystal();
    // Finds the glow template.
    static void GlobalInitAtLevelStart(CBaseWorld* staticWorld);

    // The base fix-up; the last pass starts the effect of an enabled crystal.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base's; the effect started when enabled and not taken, or enabled or disabled with the crystal.
    void EnableNode(int enable) override;
    // The base's; the effect started when shown and not taken, or shown or hidden with the crystal.
    void ShowNode(int show) override;
    // The base's, the glow, and the effect stopped.
    void Collected(int reason) override;
    // The base's; the effect goes with it.
    void SetCollectiblePosition(float* position) override;

    // Starts the type's effect at the crystal, attached to it.
    void StartEffect();
    // The effect's name for the type: "FX_Sapphire" for 24, "FX_Amber" for 23, "FX_Ruby" otherwise.
    static const char* EffectName(int type);

    SEffectHandle m_crystalEffect = {};
    static CFWorldNode* ms_pCollectionEffect;

private:
    // The live effect, or null.
    CFWorldNodeEffect* Effect() const;
    // After a show or enable: the effect started, or made to follow the flag.
    template <class Apply>
    void Follow(int flag, Apply apply);
};
