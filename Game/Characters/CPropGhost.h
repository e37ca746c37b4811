// The playable ghost base: what the orange ghost (CPropDorran) and the pink
// ghost (CPropMoxa) share. A ghost waits away (hidden, disabled, inactive,
// its body out of the collision space) until a ghost caller point makes it
// the current character: it then appears 200 above the point (appear state),
// runs, jumps and grabs ledges with the generic states, can be hurt (three
// hits, 4 s apart) and vanishes (disappear state, "FX_SuckItDown") when the
// player presses "Triangle", when its health is gone or when it falls out of
// the world, handing control back to the main character.
//
// While a ghost is out the world shows its ghostly side: the collectibles
// shown as uncollectible, the puzzles' ghostly objects and the orange ghost's
// fountains, a full-screen wibble, and the ghost drawn under its class's own
// ambient light (SetAmbientLight and RestoreAmbientLight, also around the
// draw of what it wears).
//
// A shown ghost made current again only vanishes; its disappear state then
// hides it and makes it current once more, so that it comes out afresh at
// the caller point that called it (the point hands itself to the ghost
// before making it current; without one the ghost takes the point the hero
// remembered, else it stays where it stands).
//
// Every state is owned: made on the first fix-up pass, deleted on the first
// shutdown pass. Movement records 12 (appear) and 13 (disappear) are the
// ghost's; the subclass's own start at 14.
#pragma once
#include <cstdint>

#include "Characters/CPropPlayableCharacter.h"
#include "Characters/CharacterStateTunables.h"
#include "Effects/CEffectManager.h"
#include "Effects/FP_CWibbleEffect.h"
#include "Framework/States/CState.h"
#include "bDisplay/bRenderState.h"

class CFResourceClient;
class CFTextureResource;
class CGhostAttachmentManager;
class CPropGhostCallerPoint;
enum EFResourceClientReason : int;

// The ghost's movement-record slots past the generic ones.
enum EGhostStateSlot : int {
    GHOSTSLOT_APPEAR = 12,
    GHOSTSLOT_DISAPPEAR = 13,
    GHOSTSLOT_COUNT = 14,
};

extern int g_GHOST_HEALTH;
// The ghost's movement tunables: appear and disappear.
constexpr int GHOST_TUNABLE_ROWS = 2;
extern SCharacterStateTunables g_GHOSTSTATE_[GHOST_TUNABLE_ROWS];

// How far above its caller point a ghost appears, and its hit time (sixtieths).
constexpr float GHOST_APPEAR_HEIGHT = 200.0f;
constexpr float GHOST_HURT_TIME = 240.0f;
// HUD ghost modes by class.
enum EGhostHudMode : int32_t {
    GHOSTHUD_PLAIN = 0,
    GHOSTHUD_MOXA = 1,
    GHOSTHUD_DORRAN = 2,
};

class CPropGhost : public CPropPlayableCharacter {
public:
    // Wibble data, sounds, targets, health, flags, render states and a table of 14 movement records.
    CPropGhost();
    ~CPropGhost() override;

    // Pass 0: states, ledge flags, hidden and disabled, actor flags, render passes, environment map, Breathe;
    // later passes: the map registered, the actor's callback.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base's; the first pass detaches the face and deletes the states, the last releases the map.
    void PreShutdown(int pass) override;
    // The playable update, the hint camera's ledge flag, the hit blink and the specular light.
    void Update() override;
    // The solid body the midground pass draws, under the ghost's own ambient light too.
    void Render_Midground(TFRoomViewInfo* view) override;
    // Its own render states and ambient light around the playable character's draw.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // Shown, upright and still, the face shown; the base's; then one update.
    void EnterCutScene(sCutsceneSaveData* record, const float* position, int rootMotion) override;
    // A hit (see the source); 1 when taken, 0 when refused in the hit time.
    int Damage(SDamage* damage) override;
    // Appears at its caller point (a shown ghost only vanishes); see the source's nine steps.
    void ActivateCharacter() override;
    // Vanishes (only while shown); see the source's six steps.
    void DeactivateCharacter() override;
    // The next state from the pad (the table in the source).
    void CheckActions() override;
    // The disappear state, unless current.
    void DeathDrop() override;
    // The base's records, then the ghost's.
    void InitPhysicsPropertiesForStates() override;
    // Hangs from the ledge found.
    void LedgeGrab() override;
    // Not while breathing, walking or running; falling only without ground contact.
    int AllowDebugFly() override;

    // The class's ambient light (the world's kept), and the world's back.
    void SetAmbientLight();
    void RestoreAmbientLight();
    // The ghostly side on (collectibles uncollectible, ghostly objects shown) and off.
    void EnableGhostlyObjects();
    void DisableGhostlyObjects();
    // Passes 0 and 1 normal, 2 none, the environment map on pass 1; handed to the actor.
    void SetSpecularEnvModes();
    // The actor's callback: once its requirements have arrived, the specular modes.
    static void ActorResourceCallback(EFResourceClientReason reason, CFResourceClient* client,
                                      CFResourceClient* requirement, void* ghost);

    // Makes the seven states (once); a subclass adds its own.
    virtual void CreateStates();
    // Whether the current state is the one given (by name CRC).
    bool InState(const CState* state) const;
    // The HUD mode of the class (by its id).
    int HudMode() const;

    static TBRenderStateBlock ms_RenderStateBlock_Ghost;

    // Kept as a handle: the copy belongs to the effect manager and may go first.
    SEffectHandle m_disappearEffect;
    CFTextureResource* m_pEnvMapTexture = nullptr;
    CGhostAttachmentManager* m_pAttachmentManager = nullptr;
    int32_t m_savedAmbientLight[3] = {};
    CState* m_pStateGenericJump = nullptr;
    CState* m_pStateLedgeGrab = nullptr;
    CState* m_pStateLedgeGrabDrop = nullptr;
    CState* m_pStateLedgeGrabShuffle = nullptr;
    CState* m_pStateLedgeGrabJump = nullptr;
    CState* m_pStateAppear = nullptr;
    CState* m_pStateDisappear = nullptr;
    int32_t m_health;
    FP_CWibbleEffectData m_wibbleData;
    int32_t m_wibbleSlot = -1;
    // The caller point that called the ghost, handed over before it is made current; taken on appearing.
    CPropGhostCallerPoint* m_pCallerPoint = nullptr;

protected:
    // The table of movement records 0 to count - 1 in place of the base's.
    void AllocateRecords(int count);
    // The first attachment manager (class 302) of the world's sectors attached once, while none is.
    void FindAttachmentManager(CFMode_World* assets);

private:
    // Deletes the seven states and clears their pointers.
    void DeleteStates();
    // The health bar at health / g_GHOST_HEALTH (not clamped).
    void ShowHealth();
    // Where the ghost appears: at the point, 200 up, upright and still, in the point's sector and room.
    void PlaceAt(CFWorldNode* point);
};

// The ghost's two own states.
class CGhostStateAppear : public CState {
public:
    CGhostStateAppear() : CState("GhostStateAppear") {}
    // Record 12, "ghostcallstart" and its sound.
    void EnterState(void* owner, void* data) override;
    // Breathe once the animation has ended; the look-at height follows; 0.
    int Update(void* owner) override;
    void LeaveState(void*) override {}
};

class CGhostStateDisappear : public CState {
public:
    CGhostStateDisappear() : CState("GhostStateDisappear") {}
    // Record 13, "ghostcallend", its sound and "FX_SuckItDown".
    void EnterState(void* owner, void* data) override;
    // Once the animation has ended, the hand-over (once): see the source; 0.
    int Update(void* owner) override;
    void LeaveState(void*) override {}

    int32_t m_bDone = 0;
};
