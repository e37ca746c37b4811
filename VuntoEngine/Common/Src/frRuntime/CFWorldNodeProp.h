// Props: the engine's ready-made visible objects.
//
// A prop is an advanced node that shows an actor with up to five levels of
// detail, optionally animated from an animation set, optionally with a
// light-map actor drawn over it, a stencil-shadow actor, a collision mesh
// and a lighting rig of its own. Simulation objects, players and many of the
// game's props, characters and platforms derive from it and call its render
// passes and its Update from their own, so its record, its passes and its
// resource handling are a contract.
//
// Data flow. ParseNode reads the prop record and makes the actor, light-map
// and collision clients (not yet registered). RegisterResourceClients
// registers them for the world's packages and binds the animation set (a
// shared client of the set when one is registered) and the shadow actor.
// When the package arrives the actor's instance is made; the first Update
// after that sets the node's bounds from the instance (prop flag 31, which
// the animation resource sets again when its set comes or goes). Each frame
// Update advances the actors, and the world's render phase calls Midground
// (solid and colour-keyed geometry), Foreground (alpha geometry, then the
// light map over the solid geometry) and Extra (stencil shadows), each
// setting the node's render states and its lighting first. The destructor
// releases the clients in a fixed order.
#pragma once
#include <cstdint>

#include "feCore/CFResourceHandler.h"
#include "frRuntime/CFWorldNodeAdvanced.h"

class CFActorResource;
class CFAnimationResource;
class CFResource;
struct TFLightingRig;

// Prop flags (bit 31 the most significant).
enum : uint32_t {
    FPROP_BOUNDSPENDING = 0x80000000,   // CalculateBounds still has to succeed once
    FPROP_ANIMTREE = 0x40000000,        // the animated actor is driven by an animation tree
    FPROP_LIT = 0x20000000,             // light count above 0
    FPROP_SHADOW = 0x10000000,          // casts stencil shadows (and draws in the Extra pass)
    FPROP_MERGED = 0x08000000,          // the collision name was "<merged>"
    FPROP_SHAREANIMSET = 0x04000000,    // look for a registered client of the animation set first
    FPROP_OWNRIG = 0x02000000,          // the prop has a lighting rig of its own
};

// The record's name for "none" in every name field.
constexpr const char* FPROP_NOMESH = "<nomesh>";
// The collision name of an object merged into an ancestor's body.
constexpr const char* FPROP_MERGEDMESH = "<merged>";
constexpr int FPROP_NAME_SIZE = 256;

class CFWorldNodeProp : public CFWorldNodeAdvanced {
public:
    CFWorldNodeProp();
    explicit CFWorldNodeProp(EFWorldNodeType type);
    // Releases the actor, animation, light-map, collision and shadow clients, then frees the rig.
    ~CFWorldNodeProp() override;

    // The advanced record, then the prop record; makes the clients (unregistered).
    void ParseNode(CFMode_World* world) override;
    // The node's registration, then the actor, animation set, light map, collision mesh and shadow.
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    // Advances the actors; sets the bounds once the actor is there.
    void Update() override;
    void fReplicateNodeData(CFWorldNode* copy) override;
    // 1 when the bounds were set from the actor's instance, 0 without one.
    int CalculateBounds() override;
    void Render_Midground(TFRoomViewInfo* view) override;
    void Render_Foreground(TFRoomViewInfo* view) override;
    void Render_Extra(TFRoomViewInfo* view) override;

    // A new actor client for the record's name: plain, or animated by segments or a tree.
    virtual CFActorResource* CreateActorResource(unsigned int packageCrc, char* name);
    // A new collision-mesh client.
    virtual CFResource* CreateCollisionResource(unsigned int packageCrc, char* name);
    // A new plain actor client for the shadow.
    virtual CFActorResource* CreateShadowResource(unsigned int packageCrc, unsigned int nameCrc);

    // The prop record after the advanced one; the simulation object reads it too.
    void fParsePropRecord(CFMode_World* world);

    uint32_t fPropFlags;
    uint32_t fDefaultAnimation;   // segment CRC; 0 none
    uint32_t fAnimationSet;       // lower-case name CRC; 0: the actor's own animations
    uint32_t fShadowActor;        // lower-case name CRC; 0 none
    uint8_t fAnimationCount;      // 0: a static actor
    int8_t fLightCount;
    TFLightingRig* fLightingRig;   // null unless the prop has its own rig
    CFActorResource* fActorResource;
    CFAnimationResource* fAnimationResource;
    CFResource* fCollisionResource;
    CFActorResource* fShadowResource;   // may be the actor resource itself
    EFDeployLocation fActorDeploy;
    EFDeployLocation fAnimationDeploy;
    EFDeployLocation fCollisionDeploy;
    EFDeployLocation fShadowDeploy;
    CFActorResource* fLightMapResource;

private:
    // Adds one level-of-detail entry of the record.
    void fAddLevel(char* name, float distance, bool lightMapVariants);
    // A new actor client made through slot 34 for this node, following its transform.
    CFActorResource* fMakeActor(char* name);
    // The lighting of a pass: the default rig, or the own rig (refilled when asked).
    void fApplyLighting(bool refillOwnRig);
    // Gives the actor an outline slot under its normal one, as the record's last word asks.
    void fSetOutline(uint32_t word);
    // Copies the node's frustum result into the resource's instance.
    void fCopyClippingHint(CFActorResource* resource) const;
    // For a transformed view: the actor's matrix times the view's; false otherwise.
    bool fEnterView(TFRoomViewInfo* view, float saved[4][4]) { return fEnterView(fActorResource, view, saved); }
    void fLeaveView(const float saved[4][4]) { fLeaveView(fActorResource, saved); }

protected:
    // The same for another actor the node draws (its instance must exist); the matrix is saved for fLeaveView.
    static bool fEnterView(CFActorResource* actor, TFRoomViewInfo* view, float saved[4][4]);
    static void fLeaveView(CFActorResource* actor, const float saved[4][4]);
};

// The world that the mode stack names as current, else the node's.
CFMode_World* frCurrentWorld(const CFWorldNode* node);
