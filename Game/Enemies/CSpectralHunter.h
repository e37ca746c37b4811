// The spectral creatures: one class for the hunter (type 9), the sneaker
// (10) and the spitter (11), chosen by the creature's master class. They
// hover (a fiftieth of gravity), glow through a particle body that follows
// 25 of their skeleton's nodes (CSpectralEffect), leave two trails (the
// hunter trail, and a blue one while blue) and wear their eyes through a
// ghost attachment manager.
//
//   (portal entry ->) patrol -> chase -> attack (lunge, charge or beam)
//   any state -> blue: fleeing -> being eaten -> going home -> released
//
// A classic power pill (SetChompable) or the orange ghost's boo (Damage)
// turns a creature blue; the hero's bite sets the blue state's eaten flag.
// Each update keeps the trails, the blue flashing, the beam's aim and the
// movement sound. The particle body and the trails are made at the first
// spawn and kept; releases and restores only switch them off and on. A
// creature without them (or without an attachment manager) skips every step
// that uses them.
#pragma once
#include <cstdint>

#include "Effects/CEffectManager.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CSpectralHunterStates.h"
#include "Props/CProjectileManager.h"

class CFAnimationResource;
class CGhostAttachmentManager;
class CPortalEffect;
class CPropAttachment;
class CPropGulpo;
class CSpectralEffect;
struct _TFNodeInstancePtr;

constexpr int SPECTRAL_NODE_COUNT = 25;

// The body nodes the particle body follows, in its section table's order.
extern const char* const g_spectralNodeNames[SPECTRAL_NODE_COUNT];

// The colour records of the colours node, and of the table used without it.
enum ESpectralColourRecord : int32_t {
    SPECTRALCOLOURS_HUNTER = 0,
    SPECTRALCOLOURS_SNEAKER = 1,
    SPECTRALCOLOURS_SPITTER = 2,
    SPECTRALCOLOURS_BLUE = 3,
};

// A colour set: colour 1 red, green, blue, alpha; colour 2 red, green, blue.
struct SSpectralColours {
    uint8_t bytes[7];
};

// The record of the world's colours node, or of the built-in table without one.
SSpectralColours SpectralColours(int record);

class CSpectralHunter : public CAIBase {
public:
    // Hearing 2000, sight 3000, the gravity timer off, the blue state made.
    CSpectralHunter();
    // The blue and portal entry states go, then the base's.
    ~CSpectralHunter() override;
    // First pass: the eyes it wears go back beside their manager before the world deletes its children.
    void PreShutdown(int pass) override;

    // Pass 0: the type, the states and the animation set; later: the attachment manager, nodes and gravity.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The update in eleven steps (see the source).
    void Update() override;
    // 1: the bounds stay as they are.
    int CalculateBounds() override;
    // The base's drawing, once the spawner's settings are in.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // Hidden behind a portal facing away; always seen inside one; else the node's test.
    int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view) override;
    // Only the hero and the orange ghost are hurt, and not while blue; the base's result.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;
    // A boo turns it blue (1), ignored within a second of the last; the rest is the base's.
    int Damage(SDamage* damage) override;
    // The player in sight, and inside the outline (with 200 beyond him) when there is one.
    int EnterChaseCondition() override;
    // The chase state gave up.
    int ExitChaseCondition() override;
    // Never while blue; by type: close (hunter), seen (sneaker, spitter).
    int AttackCondition() override;
    // A classic pill just eaten, else by type.
    int FinishAttackCondition() override;
    // 0: there is no hurt state.
    int FinishHurtCondition() override;
    // A red sphere at each body node, then the base's.
    void DebugRenderExtended() override;
    // The attack, chase and scared sounds; else the base's.
    int RespondToValidAction() override;
    // Nothing while blue; else the base's.
    int InflictDamage(CPropObjectBase* target, SDamage* damage) override;
    // Only reasons 5 and 13 take hit points, and never while entering; 1 when taken.
    int HurtEnemy(EAIBaseHurtReason reason, int amount) override;
    // The settings of the spawner node's class in eight steps (see the source).
    void CopyAttributesFromSpawner(CFWorldNode* spawnerNode) override;
    // Back into play: flags cleared, angry, attachments and body on, the portal entry when it has a portal.
    void RestoreEnemy() override;
    // The beam from the node, unless one lives.
    void StartProjectileFromNode(_TBActorNodeInstance* node) override;
    // Attachments hidden, trails and body off, the beam killed.
    void ReleaseEnemy() override;

    // Shows the angry eyes (1) or the plain ones.
    void SetBeingAngry(int angry);
    // Blue (1, the blue state asked for) or not; nothing while coming out of a portal.
    void SetChompable(int chompable);
    // Chooses the run-to point away from the player.
    void FindPointToRunTo();
    // Inside a portal's tunnel the creature is drawn only by the portal.
    void SetInsideSpectralPortal(int inside);
    // Draws the creature, its trail, body and eyes for the portal.
    void RenderInsideSpectralPortal();
    // The foreground priority of the creature and everything it wears.
    void SetForegroundPriority(int priority);

    // The player when he is the hero; else null.
    static CPropGulpo* Hero();
    // Whether the player is the orange ghost.
    static bool PlayerIsOrangeGhost();
    // The live trails; null when there are none.
    CFWorldNodeEffect* HunterTrail() const;
    CFWorldNodeEffect* BlueTrail() const;
    // The eye part of the attachment manager; null without one.
    CPropAttachment* EyeAttachment() const;
    // Sets the particle body's current colours; nothing without a body.
    void SetCurrentColours(const SSpectralColours& colours);
    // Whether a beam of this creature is flying.
    bool BeamLives() const;
    // Kills a flying beam and forgets it.
    void KillBeam();
    // Takes the level's ghost attachment manager (the last found), or a copy of it named after the creature
    // when it serves another character, and attaches it; reported and left without one when there is none.
    void FindAttachmentManager(CFMode_World* world);
    // Gives back the eyes it wears, hidden beside their manager until the next creature takes them, and forgets
    // the manager.
    void ReturnEyes();

    float m_flashTimer = 0.0f;
    CFAnimationResource* m_pAnimationSet = nullptr;
    _TFNodeInstancePtr* m_pBodyNodes[SPECTRAL_NODE_COUNT] = {};
    CSpectralEffect* m_pSpectralEffect = nullptr;
    CGhostAttachmentManager* m_pAttachmentManager = nullptr;
    int32_t m_flashOn = 0;
    int32_t m_attributesCopied = 0;
    int32_t m_angry = 0;
    int32_t m_chompable = 0;
    int32_t m_insidePortal = 0;
    CProjectileManager* m_pProjectileSource = nullptr;
    CAISpectralHunterBlueState* m_pBlueState;
    SBeamLaserInfo m_beam = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    _TBActorNodeInstance* m_pBeamNode = nullptr;
    CPortalEffect* m_pPortal = nullptr;
    CAISpectralCreaturePortalEntryState* m_pPortalEntryState = nullptr;
    float m_aimHeight = 0.0f;
    int32_t m_frameCounter = 0;
    float m_lastHeading[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float m_booCooldown = 0.0f;
    float m_blueTime = 0.0f;   // sixtieths
    int32_t m_onScreen = 0;
    float m_gravityTimer = -1.0f;
    CProjectile* m_pProjectile = nullptr;
    float m_nodePositions[SPECTRAL_NODE_COUNT][4] = {};
    float m_runToPoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Kept by handle: the effect manager owns the copies.
    SEffectHandle m_hunterTrail = {};
    SEffectHandle m_blueTrail = {};

private:
    // Step 3 of the copy: the particle body from the template the class names.
    void MakeSpectralEffect(uint32_t templateCrc, CFWorldNode* spawnerNode);
    // Step 9: the beam's start and orientation, aimed with the given height.
    void AimBeam(float aimHeight);
    // The beam's start: the source node's point 20 behind it, then 20 ahead of the creature.
    void BeamStart(float* start);
    // Step 10: trails, flashing and colours.
    void UpdateLook(CPropGulpo* hero);
    // The movement sound after a turn, every 20 updates.
    void UpdateMovementSound();
    // Hides the trail when the creature was not seen; else places it at the "tail2" node, first shown and
    // reset when it was hidden and may show.
    void FollowWithTrail(CFWorldNodeEffect* trail, bool visible, bool mayShow);
};
