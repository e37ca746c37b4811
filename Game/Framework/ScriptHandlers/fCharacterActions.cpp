// The actions on the character the player controls, the hero's face and
// feet, and the pick-ups.
//
// The current character and the hero come from the level world's character
// manager; without one (or without the character) an action does nothing.
// The face actions act on the node whose list is running when that is the
// hero, or on the manager's hero when a condition node's list is running;
// "FootStep" acts on the running node when it is any character.
#include "Characters/CPropGulpo.h"
#include "Characters/CPropPlayableCharacter.h"
#include "Dialogue/CCutsceneManager.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Props/CPropAttachment.h"
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "FrontEnd/CComponent_Hud.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Props/CCollectible.h"
#include "Props/CPropRibbonPuzzle.h"
#include "Props/CPropTimedCollectible.h"
#include "bActor/bAnimTree.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFActionListEntry.h"

namespace {

// The timing of the face animations the script starts.
constexpr float FACE_ANIM_BLEND = 0.12f;
constexpr float FACE_ANIM_SPEED = 1.0f;

CPropCharacter* Current()
{
    CCharacterManager* manager = ScriptCharacterManager();
    return manager ? manager->m_pCurrentCharacter : nullptr;
}

// The hero a face action works on: the running node when it is the hero,
// the manager's hero from a condition node's list; else null.
CPropGulpo* FaceTarget()
{
    if (fCurrentActionNode && fCurrentActionNode->fType == FWORLDNODETYPE_CONDITION)
        return ScriptHero();
    return dynamic_cast<CPropGulpo*>(fCurrentActionNode);
}

// The animation tree node the hero's body plays now, or null.
const _TBAnimTreeNode* BodyAnimation(const CPropGulpo* hero)
{
    const auto* tree = dynamic_cast<const CAnimTreeActorResource*>(hero->fActorResource);
    const _TBAnimTreeNode* node = tree ? tree->m_pCurrentNode : nullptr;
    return node && node->segment ? node : nullptr;
}

// The face part's actor when it can play animations, else null.
CFAnimatingActorResource* PartActor(const CPropGulpo* hero, int part)
{
    return dynamic_cast<CFAnimatingActorResource*>(hero->FacePartActor(part));
}

}   // namespace

void SetCurrentCharacter(CFSetCurrentCharacter* parms)
{
    CCharacterManager* manager = ScriptCharacterManager();
    auto* character = ScriptNode<CPropCharacter>(parms->fCharacter);
    if (manager && character)
        manager->SetCurrentCharacter(character);
}

void SetPlayableCharacterMood(CFSetPlayableCharacterMood* parms)
{
    // Only the hero has moods; a ghost or the maze hero keeps its own.
    if (auto* hero = dynamic_cast<CPropGulpo*>(Current()))
        hero->m_mood = parms->fMood;
}

void HurtCurrentCharacter(CFHurtCurrentCharacter*)
{
    CPropCharacter* character = Current();
    if (!character)
        return;
    const float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float direction[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    SDamage damage = SDamage::Of(DAMAGEDBY_SCRIPT, position, direction);
    character->Damage(&damage);
}

void SetResetPoint(CFSetResetPoint*) {}

void RecoilCurrentCharacter(CFRecoilCurrentCharacter*)
{
    // The maze hero is no playable character of this kind: it does not recoil.
    auto* character = dynamic_cast<CPropPlayableCharacter*>(Current());
    if (!character || !character->fTransform)
        return;
    SRecoilInfo recoil;
    for (int i = 0; i < 4; i++)
        recoil.orientation[i] = character->fTransform->fOrientation[i];
    recoil.speed = -g_GENERICSTATE_RECOIL_SPEED;
    recoil.launchSpeed = g_RECOILVELOCITY;
    recoil.steerable = 0;
    character->Recoil(&recoil);
}

void FreezeCurrentCharacter(CFFreezeCurrentCharacter* parms)
{
    CMode_Game* game = CMode_Game::Get();
    CComponent_Hud* hud = game ? game->m_pHud : nullptr;
    if (parms->fChangeHud && hud) {
        if (parms->fFreeze) {
            hud->Deactivate(false, true);
            hud->EnableWidescreenBars(true);
        } else {
            hud->EnableWidescreenBars(false);
        }
    }
    CPropCharacter* character = Current();
    if (!character)
        return;
    if (parms->fFreeze) {
        character->EnterCutScene(nullptr, nullptr, parms->fCutsceneValue);
    } else {
        character->ExitCutScene(nullptr);
        if (game && game->m_pCutsceneManager)
            game->m_pCutsceneManager->EnableWidescreenBars(false);
    }
}

void CancelRevving(CFCancelRevving*)
{
    // The hero's valid-action word doubles as the request: the static rev
    // roll reads it as a kick and clears it, and so does the racer.
    CPropGulpo* hero = ScriptHero();
    if (auto* tree = hero ? dynamic_cast<CAnimTreeActorResource*>(hero->fActorResource) : nullptr)
        tree->m_validAction = 1;
}

void FootStep(CFFootStep* parms)
{
    if (auto* character = dynamic_cast<CPropCharacter*>(fCurrentActionNode))
        character->FootStep(EPSEFootType(parms->fFoot), parms->fNearRange, parms->fFarRange);
}

void AnimateGulpoHead(CFAnimateGulpoHead*)
{
    CPropGulpo* hero = FaceTarget();
    CFAnimatingActorResource* head = hero ? PartActor(hero, GULPOPART_HEAD) : nullptr;
    const _TBAnimTreeNode* body = head ? BodyAnimation(hero) : nullptr;
    if (!body)
        return;
    if (hero->m_pAttachmentManager)
        hero->m_pAttachmentManager->MorphWithAnimation(hero, GULPOMORPH_HEADANIM);
    // The head follows the body's animation from where the body is in it.
    head->PlayAnim(body->segment->crc, FANIMLOOP_ONCE, 0, FACE_ANIM_BLEND, FACE_ANIM_SPEED, body->phase, nullptr);
    hero->m_headAnimPlaying = 1;
}

void AnimateGulpoDot(CFAnimateGulpoDot*)
{
    CPropGulpo* hero = FaceTarget();
    CFAnimatingActorResource* dot = hero ? PartActor(hero, GULPOPART_DOT) : nullptr;
    const _TBAnimTreeNode* body = dot && dot->fIsLoaded() ? BodyAnimation(hero) : nullptr;
    if (!body || !dot->PlayAnim(body->segment->crc, FANIMLOOP_ONCE, 0, 0.0f, FACE_ANIM_SPEED, 0.0f, nullptr))
        return;
    hero->m_dotAnimPlaying = 1;
    CPropAttachment* part = hero->m_pAttachmentManager->m_pParts[GULPOPART_DOT];
    part->ShowNode(1);
    part->EnableNode(1);
}

void SetGulpoMouthShape(CFSetGulpoMouthShape* parms)
{
    CPropGulpo* hero = FaceTarget();
    if (hero && hero->m_pAttachmentManager)
        hero->m_pAttachmentManager->SetMouthShape(parms->fMouth);
}

void SetGulpoEyesShape(CFSetGulpoEyesShape* parms)
{
    CPropGulpo* hero = FaceTarget();
    if (hero && hero->m_pAttachmentManager)
        hero->m_pAttachmentManager->SetEyeShapes(parms->fEyes);
}

void CollectCollectible(CFCollectCollectible* parms)
{
    if (auto* collectible = ScriptNode<CCollectible>(parms->fPickUp))
        collectible->Collected(0);
}

void ResetAndEnableCollectible(CFResetAndEnableCollectible* parms)
{
    // A timed disc is no collectible of the common kind: it only fades in.
    if (auto* collectible = ScriptNode<CCollectible>(parms->fPickUp))
        collectible->EnableAndReset(parms->fTime);
    if (auto* disc = ScriptNode<CPropTimedCollectible>(parms->fPickUp))
        disc->FadeIn(parms->fTime);
}

void FadeOffTimedCollectible(CFFadeOffTimedCollectible* parms)
{
    if (auto* disc = ScriptNode<CPropTimedCollectible>(parms->fPickUp))
        disc->FadeOff(parms->fFadeTime);
    else if (auto* puzzle = ScriptNode<CPropRibbonPuzzle>(parms->fPickUp))
        puzzle->FadeOff(parms->fFadeTime);
}
