// The hero's face (entity class 169): separate attachment props fixed to the
// hero's actor nodes, the head ("head"), mouth ("mouth"), eyes ("left_eye",
// "right_eye") and the dot he holds ("attach1"), found by name in the
// manager's own sector. The manager switches their meshes to show
// expressions, blinks, swaps in a cutscene head, and hands the head's morph
// targets to the animation or to code as the hero's states, lip sync and
// scripts ask (the morph reasons, CGulpoAttachmentMorphs.cpp).
//
// Detach returns the parts to the manager's sector, so that they stay with
// the world that holds the manager when the hero's level goes, and forgets
// the hero.
#pragma once
#include <cstdint>

#include "Dialogue/FaceAttachmentTables.h"
#include "Framework/Nodes/CRefPoint.h"

class CFMode_World;
class CPropAttachment;
class CPropCharacter;
class CPropGulpo;
struct _TBActorNodeInstance;

// Why the face's morphs go to the animation or to code.
enum EGulpoMorphReason : int {
    GULPOMORPH_GHOSTCALL = 0,
    GULPOMORPH_CELEBRATE,
    GULPOMORPH_CELEBRATEEND,
    GULPOMORPH_DOTCHAIN,
    GULPOMORPH_DOTCHAINEND,
    GULPOMORPH_EATGHOST,
    GULPOMORPH_EATGHOSTEND,
    GULPOMORPH_CUTSCENEEND = 8,
    GULPOMORPH_IDLE,
    GULPOMORPH_LIPSYNC,
    GULPOMORPH_HEADANIM,
    GULPOMORPH_HEADANIMEND,
    GULPOMORPH_CHOMP,
    GULPOMORPH_CHOMPEND,
    GULPOMORPH_NONE,
};

// The morph target the ghost call's mouth opens fully.
extern int g_ghostCallMouthShape;

class CGulpoAttachmentManager : public CRefPoint {
public:
    // Polled for its update (the blink).
    CGulpoAttachmentManager();

    // On the last pass, finds the five parts in its own sector and gives them their render settings.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Counts the blink down; when it ends the eyes are open again.
    void Update() override;

    // Fixes the parts to the character's actor nodes, with its lighting (nothing for null).
    void Attach(CPropCharacter* character);
    // Every part stops following and goes back to the manager's sector; the character is forgotten.
    void Detach();
    // The world's face manager: its first top-level node of class 169, sector by sector; null when none.
    static CGulpoAttachmentManager* InWorld(CFMode_World* world);

    // The head's open or closed mesh; stops the lip sync when it changes.
    void SetHeadShape(int open);
    // The mouth's mesh (see EPSEGulpoMouth); a value without a mesh changes none but is kept.
    void SetMouthShape(int mouth);
    // Both eyes' meshes (see EPSEGulpoEyes).
    void SetEyeShapes(int eyes);
    // The eyes blink for ten sixtieths of a second.
    void Blink();
    // The current eye shape: 1 (open) when ready to blink.
    int BlinkState() const { return m_eyeShape; }
    // Hides or shows every part, or one (an index outside the parts changes nothing).
    void SetAllAttachmentsVisible(int visible);
    void SetAttachmentVisible(int part, int visible);
    // The cutscene's head replaces the normal head on the character; and back (nothing without one).
    void UseCutsceneHead(CPropAttachment* head);
    void RevertToNormalHead();
    // The head's morphs follow the animation, or code, for the reason (see the source).
    void MorphWithAnimation(CPropGulpo* hero, int reason);
    void MorphWithCode(CPropGulpo* hero, int reason);
    // Whether the head part has an actor instance.
    bool HeadReady() const;

    CPropAttachment* m_pParts[GULPOPART_COUNT] = {};
    CPropCharacter* m_pCharacter = nullptr;
    int32_t m_mouthShape = GULPOMOUTH_BREATHE;
    int32_t m_eyeShape = GULPOEYES_OPEN;
    int32_t m_headShape = 1;
    int32_t m_morphByCode = 0;
    float m_blinkTime = 0.0f;   // sixtieths of a second

    // The morphs of the head's first node and below go to the animation (on) or to code.
    void HeadMorphsFollowAnimation(bool on);
    // The morphs go back to code, the head's first node marked as morphed and its targets at rest.
    void RestHeadMorphs();

private:
    // The head actor's first node, or null without an instance.
    _TBActorNodeInstance* HeadNode() const;
    // The head's first node is marked as morphed.
    void MarkHeadMorphed();
    // Morph targets 0 to 6 of the head get weight 0.
    void ClearHeadMorphs();
};
