/*
 * Gives a character four separate eye parts, made by replicating template attachments, and swaps
 * their meshes to change the look. The first fixup pass reads the CRCs and fills m_pParts; Attach
 * then puts the parts on a character, Update keeps them in its sector and room, and Detach hands
 * them back. A slot stays null when its template is not found. m_pCharacter tells whether the
 * parts are worn, and both Update and the shutdown depend on it.
 */
#include "Dialogue/CGhostAttachmentManager.h"

#include <string>

#include "Dialogue/FaceAttachmentParts.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Props/CPropAttachment.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Util/UtilString.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFActorResource.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeProp.h"

namespace {

// Indexed by part like m_pParts, so the order must follow the GHOSTPART values.
constexpr const char* kGhostPartSuffixes[GHOSTPART_COUNT] = {"EyeWhiteLeft", "EyeWhiteRight", "EyeLeft", "EyeRight"};
// Below 1 the parts draw in the translucent pass only, after the ghost.
constexpr float kGhostPartOpacity = 0.999f;
// Pupils first, then the eye whites.
constexpr int kFollowOrder[GHOSTPART_COUNT] = {GHOSTPART_PUPILLEFT, GHOSTPART_PUPILRIGHT, GHOSTPART_EYEWHITELEFT,
                                               GHOSTPART_EYEWHITERIGHT};

}   // namespace

CGhostAttachmentManager::CGhostAttachmentManager() { fPollingFlags |= FNODEPOLL_UPDATE; }

void CGhostAttachmentManager::PostLoadFixup(CFMode_World* world, int pass)
{
    CRefPoint::PostLoadFixup(world, pass);
    if (pass != 0)
        return;
    // An entity class of another type gives null here and leaves all CRCs 0. A zero CRC is never
    // looked up, so such a manager makes no parts.
    const auto* eyesClass = dynamic_cast<const CECGhostAttachmentManager*>(fEntityClass);
    for (int i = 0; i < GHOSTPART_COUNT; i++) {
        m_templateCrcs[i] = eyesClass ? eyesClass->fPartTemplates[i] : 0u;
        m_attachNodeCrcs[i] = eyesClass ? eyesClass->fAttachNodes[i] : 0u;
    }
    // The templates are searched for in the world being fixed up, but the copies go into the
    // current world's global sector; without either, no part is made.
    CFMode_World* current = frCurrentWorld(this);
    CFWorldSector* global = current ? current->fGlobalSector : nullptr;
    if (!world || !global)
        return;
    for (int i = 0; i < GHOSTPART_COUNT; i++) {
        CFWorldNode* part = m_templateCrcs[i] ? world->FindNodeByCrc(m_templateCrcs[i], nullptr, 1) : nullptr;
        // The cast of a null node is null too, so this skips both a missing template and one that
        // is not an attachment.
        if (!dynamic_cast<CPropAttachment*>(part))
            continue;
        const std::string format = UtilReplicaNameFormat(fName, kGhostPartSuffixes[i]);
        m_pParts[i] = dynamic_cast<CPropAttachment*>(part->ReplicateNode(nullptr, global, FATTACH_SIBLING, format.c_str(), 0));
        FacePartPrepare(m_pParts[i]);
    }
}

void CGhostAttachmentManager::Update()
{
    if (!m_pCharacter)
        return;
    for (int i : kFollowOrder) {
        CPropAttachment* part = m_pParts[i];
        // A difference in either sector or room is enough; parts already in place are not
        // reattached every update.
        if (part && (part->fSector != m_pCharacter->fSector || part->fRoom != m_pCharacter->fRoom))
            part->ReattachNode(m_pCharacter, nullptr);
    }
}

// Null leaves any present wearer as it is.
void CGhostAttachmentManager::Attach(CPropCharacter* character)
{
    if (!character)
        return;
    m_pCharacter = character;
    for (int i = 0; i < GHOSTPART_COUNT; i++) {
        CPropAttachment* part = m_pParts[i];
        if (!part)
            continue;
        if (part->fActorResource) {
            // The opacity is set before the render pass flags are refreshed, as it decides which
            // pass the part belongs in.
            part->fActorResource->SetActorAlpha(kGhostPartOpacity);
            part->fActorResource->RefreshRenderPassFlags();
        }
        // Templates kept disabled (so that their actors are never prepared unworn) are enabled when worn.
        part->EnableNode(1);
        part->ShowNode(1);
        FacePartAttach(part, character, m_attachNodeCrcs[i]);
    }
    for (CPropAttachment* part : m_pParts)
        FacePartTakeLighting(part, character, false);
}

void CGhostAttachmentManager::PreShutdown(int pass)
{
    // Runs before the base class shuts down. After an earlier Detach m_pCharacter is null, so the
    // parts are not returned a second time.
    if (pass == fFirstShutdownPassNumber && m_pCharacter)
        Detach();
    CRefPoint::PreShutdown(pass);
}

// m_pParts keeps its pointers, so the same copies can be attached again.
void CGhostAttachmentManager::Detach()
{
    for (CPropAttachment* part : m_pParts)
        FacePartReturn(part, this);
    m_pCharacter = nullptr;
}

// A value out of range is remembered but leaves the meshes alone, so a later valid value counts as
// a change and sets all four.
void CGhostAttachmentManager::SetEyeShapes(int eyes)
{
    if (eyes == m_eyeShape)
        return;
    m_eyeShape = eyes;
    if (eyes < 0 || eyes >= GHOSTEYES_SHAPES)
        return;
    for (int i = 0; i < GHOSTPART_COUNT; i++)
        FacePartSetMesh(m_pParts[i], g_ghostEyeMeshes[eyes][i]);
}

void CGhostAttachmentManager::SetAllAttachmentsVisible(int visible)
{
    for (CPropAttachment* part : m_pParts)
        FacePartSetHidden(part, !visible);
}

CFWorldNode* NodeFactory_CGhostAttachmentManager() { return new ("File", 0, BALLOC_GAME) CGhostAttachmentManager; }
