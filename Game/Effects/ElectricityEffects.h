// The game's two arcs on the engine's electricity node.
//
// The spinner's arc crackles across a spinner enemy: once the spinner has
// bound itself as the owner, each update lays the arc 60 units across the
// spinner's facing, 30 units above its "spine" node, between two
// transforms the node owns; the arc shows only while the owner's poll flag
// 0x00800000 is set.
//
// The enemy arc is an enemy's lightning between end transforms the enemy
// sets and owns; it is drawn with a negative Z bias to show over the body.
//
// Neither keeps the ends its class binds at load, and both drop their end
// pointers before the engine node's destructor could release them.
#pragma once
#include "frRuntime/CFWorldNodeElectricityEffect.h"
#include "feCore/CFTransform.h"

class CSpinner;

// The Z bias of an enemy's arc.
extern float g_ENEMY_ELECTRIC_Z_BIAS;

class CSpinnerElectricityEffect : public CFWorldNodeElectricityEffect {
public:
    // The node's; two own end transforms, no owner.
    CSpinnerElectricityEffect();
    // Drops the end pointers (they point into the node) before the engine node's destructor.
    ~CSpinnerElectricityEffect() override;
    // The node's; releases the ends it bound; on pass 1 polled 0x88000000.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // With an owner: the ends across its electrode, then the bolt.
    void Update() override;
    // Keeps the node when it finishes; the engine node's reset does not run.
    void Reset() override;
    // The bolt, while the owner shows it.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // 0 without both ends; else the node's test.
    int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view) override;

    // Binds the spinner the arc follows.
    void SetOwner(CSpinner* owner) { m_pOwner = owner; }

    CFTransform m_startPoint;
    CFTransform m_endPoint;
    CSpinner* m_pOwner = nullptr;
};

class CEnemyElectricityEffect : public CFWorldNodeElectricityEffect {
public:
    // Drops the end pointers (the enemy owns what they point to) before the engine node's destructor.
    ~CEnemyElectricityEffect() override;
    // The node's; releases the ends it bound.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The bolt under the Z bias.
    void Render_Foreground(TFRoomViewInfo* view) override;
};
