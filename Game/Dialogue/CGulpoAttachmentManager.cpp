/*
 * Builds a character's face from separate attachments and changes its expression by swapping their
 * meshes. The last fixup pass finds the parts by name, Attach hangs them on the character's actor
 * nodes and Detach returns them. The mouth setter also drives the head, and a blink goes through
 * the eye setter, with Update counting down until the eyes open again. Each shape setter remembers
 * its last value and returns early when it is repeated. A cutscene head can replace the normal one
 * on its node, in a slot of its own, until it is reverted.
 */
#include "Dialogue/CGulpoAttachmentManager.h"

#include "Audio/CAudioManager.h"
#include "Dialogue/FaceAttachmentParts.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Props/CPropAttachment.h"
#include "Framework/Props/CPropCharacter.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bMorph.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// The parts' node names in the manager's sector, and the hero's actor nodes they hang on.
constexpr const char* kHeroPartNames[GULPOPART_CUTSCENEHEAD] = {"GulpoHeadOpen", "GulpoMouthBreathe", "GulpoEyeLeft",
                                                                "GulpoEyeRight", "GulpoMundot"};
// Matched by index with the part names above, so the two lists must keep the same order. The
// cutscene head has no entry and uses the normal head's node.
constexpr const char* kHeroPartNodes[GULPOPART_CUTSCENEHEAD] = {"head", "mouth", "left_eye", "right_eye", "attach1"};

// In sixtieths, as Update subtracts deltaT60ths: a sixth of a second, or five updates of 2
// sixtieths each.
constexpr float kBlinkTime = 10.0f;

}   // namespace

CGulpoAttachmentManager::CGulpoAttachmentManager() { fPollingFlags |= FNODEPOLL_UPDATE; }

void CGulpoAttachmentManager::PostLoadFixup(CFMode_World* world, int pass)
{
    CRefPoint::PostLoadFixup(world, pass);
    if (pass != fLastFixupPassNumber || !world)
        return;
    for (int i = 0; i < GULPOPART_CUTSCENEHEAD; i++) {
        CFWorldSector* sector = nullptr;
        CFWorldNode* node = world->FindNode(kHeroPartNames[i], &sector, 1);
        // The lookup covers the world, so a node of the same name in another sector is refused;
        // only parts beside this manager are taken.
        m_pParts[i] = sector == fSector ? dynamic_cast<CPropAttachment*>(node) : nullptr;
        FacePartPrepare(m_pParts[i]);
    }
    m_pParts[GULPOPART_CUTSCENEHEAD] = nullptr;
}

// Zero means no blink is running. The countdown is clamped to 0 when it ends, so the eyes are
// opened once and not on every update. A shape set during a blink also gives way to open eyes at
// that point.
void CGulpoAttachmentManager::Update()
{
    if (m_blinkTime <= 0.0f)
        return;
    m_blinkTime -= CFSystem::deltaT60ths;
    if (m_blinkTime <= 0.0f) {
        m_blinkTime = 0.0f;
        SetEyeShapes(GULPOEYES_OPEN);
    }
}

void CGulpoAttachmentManager::Attach(CPropCharacter* character)
{
    if (!character)
        return;
    m_pCharacter = character;
    for (int i = 0; i < GULPOPART_CUTSCENEHEAD; i++)
        FacePartAttach(m_pParts[i], character, bkStringLwrCRC(kHeroPartNodes[i], 0));
    // Covers every slot, including a cutscene head, while the loop above hangs only the five
    // normal parts.
    for (CPropAttachment* part : m_pParts)
        FacePartTakeLighting(part, character, true);
}

// Walks the sectors in order and returns the first node with this entity class id. A null world
// gives null.
CGulpoAttachmentManager* CGulpoAttachmentManager::InWorld(CFMode_World* world)
{
    for (int i = 0; world && i < world->fSectorCount; i++) {
        CFWorldSector* sector = world->fSectors[i];
        CFWorldNode* first = sector ? sector->fFirstNode : nullptr;
        for (CFWorldNode* node = first; node;) {
            if (node->fEntityClass && node->fEntityClass->fId == FENTITYCLASSID_GULPOATTACHMENTMANAGER)
                return dynamic_cast<CGulpoAttachmentManager*>(node);
            node = node->fNextSibling;
            // The sibling list may close on itself, so coming back to the first node ends the walk
            // as well as a null does.
            if (node == first)
                break;
        }
    }
    return nullptr;
}

void CGulpoAttachmentManager::Detach()
{
    for (CPropAttachment* part : m_pParts)
        FacePartReturn(part, this);
    m_pCharacter = nullptr;
}

void CGulpoAttachmentManager::SetHeadShape(int open)
{
    if (open == m_headShape)
        return;
    // Lip sync is stopped before the mesh is swapped, so that it is not running on the head being
    // replaced.
    if (CAudioManager::m_audioManager && CAudioManager::m_audioManager->m_pLipSync)
        CAudioManager::m_audioManager->m_pLipSync->StopLipsync();
    m_headShape = open;
    FacePartSetMesh(m_pParts[GULPOPART_HEAD], open ? g_gulpoHeadOpenMesh : g_gulpoHeadClosedMesh);
    if (m_morphByCode && open)
        if (_TBActorNodeInstance* node = HeadNode()) {
            // A node from HeadNode proves that the head, its actor resource and its instance
            // exist; the morph call below follows the same chain without checks.
            HeadMorphsFollowAnimation(false);
            MarkHeadMorphed();
            baSetMorphTarget(m_pParts[GULPOPART_HEAD]->fActorResource->fInstance, node, 1, 0.01f, 2, 0.01f, 3, 0.01f,
                             1);
        }
}

// For GULPOMOUTH_HEADOPEN the open head is used and the mouth part is hidden; any other value
// closes the head and shows the mouth.
void CGulpoAttachmentManager::SetMouthShape(int mouth)
{
    if (mouth == m_mouthShape)
        return;
    m_mouthShape = mouth;
    SetHeadShape(mouth == GULPOMOUTH_HEADOPEN);
    if (CPropAttachment* part = m_pParts[GULPOPART_MOUTH])
        part->ShowNode(mouth != GULPOMOUTH_HEADOPEN);
    // A value outside the mesh table is still remembered, but the mouth keeps its mesh.
    if (mouth >= 0 && mouth < GULPOMOUTH_MESHES)
        FacePartSetMesh(m_pParts[GULPOPART_MOUTH], g_gulpoMouthMeshes[mouth]);
}

void CGulpoAttachmentManager::SetEyeShapes(int eyes)
{
    if (eyes == m_eyeShape)
        return;
    m_eyeShape = eyes;
    // An unknown shape shows open eyes, though m_eyeShape keeps the value asked for.
    const int row = eyes >= 0 && eyes < GULPOEYES_SHAPES ? eyes : GULPOEYES_OPEN;
    FacePartSetMesh(m_pParts[GULPOPART_LEFTEYE], g_gulpoEyeMeshes[row][0]);
    FacePartSetMesh(m_pParts[GULPOPART_RIGHTEYE], g_gulpoEyeMeshes[row][1]);
}

// A blink during a blink only restarts the countdown: with 4 sixtieths left it goes back to 10,
// and the meshes are not set again.
void CGulpoAttachmentManager::Blink()
{
    m_blinkTime = kBlinkTime;
    SetEyeShapes(GULPOEYES_BLINK);
}

void CGulpoAttachmentManager::SetAllAttachmentsVisible(int visible)
{
    for (CPropAttachment* part : m_pParts)
        FacePartSetHidden(part, !visible);
}

void CGulpoAttachmentManager::SetAttachmentVisible(int part, int visible)
{
    if (part >= 0 && part < GULPOPART_COUNT)
        FacePartSetHidden(m_pParts[part], !visible);
}

// The normal head is hidden and taken off first, since both heads hang on the same node. It stays
// in its slot so that RevertToNormalHead can put it back. The new head goes on the character kept
// by Attach.
void CGulpoAttachmentManager::UseCutsceneHead(CPropAttachment* head)
{
    if (!head)
        return;
    CPropAttachment* normal = m_pParts[GULPOPART_HEAD];
    FacePartSetHidden(normal, true);
    FacePartDetach(normal);
    m_pParts[GULPOPART_CUTSCENEHEAD] = head;
    FacePartAttach(head, m_pCharacter, bkStringLwrCRC(kHeroPartNodes[GULPOPART_HEAD], 0));
    FacePartTakeLighting(head, m_pCharacter, true);
    // Takes over the normal head's environment matrix, or none if there is no normal head.
    head->SetSpecularEnvMatrix(normal ? normal->m_pSpecularEnvMatrix : nullptr);
}

// Does nothing unless a cutscene head is in use, so a second call has no effect.
void CGulpoAttachmentManager::RevertToNormalHead()
{
    CPropAttachment* cutscene = m_pParts[GULPOPART_CUTSCENEHEAD];
    if (!cutscene)
        return;
    FacePartSetHidden(cutscene, true);
    FacePartDetach(cutscene);
    FacePartReleaseLighting(cutscene);
    // With the slot cleared, Detach and the visibility calls no longer touch that head; it is not
    // deleted here.
    m_pParts[GULPOPART_CUTSCENEHEAD] = nullptr;
    CPropAttachment* normal = m_pParts[GULPOPART_HEAD];
    FacePartAttach(normal, m_pCharacter, bkStringLwrCRC(kHeroPartNodes[GULPOPART_HEAD], 0));
    FacePartSetHidden(normal, false);
}

bool CGulpoAttachmentManager::HeadReady() const
{
    const CPropAttachment* head = m_pParts[GULPOPART_HEAD];
    return head && head->fActorResource && head->fActorResource->fInstance;
}

// Null if any link from the head to its instance is missing, which lets callers test the node
// alone.
_TBActorNodeInstance* CGulpoAttachmentManager::HeadNode() const
{
    const CPropAttachment* head = m_pParts[GULPOPART_HEAD];
    const _TBActorInstance* instance = head && head->fActorResource ? head->fActorResource->fInstance : nullptr;
    return instance ? instance->nodes : nullptr;
}

CFWorldNode* NodeFactory_CGulpoAttachmentManager() { return new ("File", 0, BALLOC_GAME) CGulpoAttachmentManager; }
