// Node helpers: actor node branches and world-node attachments.
#include <vector>

#include "Framework/Util/UtilDraw.h"
#include "bActor/bActorInstance.h"
#include "bKernel/heap/bHeap.h"
#include "bActor/bActorTypes.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/CFWorldNodeAdvanced.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeParticleSystem.h"

namespace {

constexpr int UTIL_HIDEBITS = 0x7000;
constexpr unsigned int UTIL_NODEFLAG_SHOWN = 4;
constexpr EFEntityClassId UTIL_PARTICLESYSTEM_CLASS = EFEntityClassId(7);
constexpr unsigned int UTIL_COPY_TRANSFORM = 0x40000000;
constexpr const char* UTIL_COPY_NAME = "CopyOf%s";
// Draws before UtilPickRandomNode settles for the first node that qualifies.
constexpr int UTIL_PICK_DRAWS = 64;

void ShowOne(bool show, _TBActorInstance* actor, _TBActorNodeInstance* node)
{
    if (show) {
        baShowNode(node, 1, UTIL_HIDEBITS);
        baSetActorNodeFlags(actor, node, UTIL_NODEFLAG_SHOWN, UTIL_NODEFLAG_SHOWN, 0);
    } else {
        baHideNode(node, 1, UTIL_HIDEBITS);
        baSetActorNodeFlags(actor, node, 0, UTIL_NODEFLAG_SHOWN, 0);
    }
    // A hidden node is also shrunk to nothing, and showing it sets the scale to 1, whatever scale
    // it had before.
    const float size = show ? 1.0f : 0.0f;
    node->scale[0] = node->scale[1] = node->scale[2] = size;
    node->scale[3] = 1.0f;
}

void ShowBranch(bool show, _TBActorInstance* actor, _TBActorNodeInstance* node)
{
    ShowOne(show, actor, node);
    if (_TBActorNodeInstance* first = node->firstChild) {
        _TBActorNodeInstance* child = first;
        // Siblings form a ring, so the walk ends when it is back at the first child; a null test
        // would never stop it.
        do {
            ShowBranch(show, actor, child);
            child = child->next;
        } while (child != first);
    }
}

// The node's attachments as they are now: copying or updating them may add more.
std::vector<CFWorldNodeAdvanced*> Attachments(CFWorldNodeAdvanced* node)
{
    std::vector<CFWorldNodeAdvanced*> attached;
    for (CFWorldNodeAdvanced* a = node->fFirstDependant; a; a = a->fNextDependant)
        attached.push_back(a);
    return attached;
}

bool IsParticleSystem(const CFWorldNode* node)
{
    // A class derived from the particle system class counts too; a node without a class does not.
    CFEntityClass* entityClass = node->fEntityClass;
    return entityClass &&
           (entityClass->fId == UTIL_PARTICLESYSTEM_CLASS || entityClass->HasParentClass(UTIL_PARTICLESYSTEM_CLASS));
}

bool HasExcludedAncestor(const _TBActorNodeInstance* node, unsigned int excludeCRC)
{
    // The search starts at the parent, so a node that carries the excluded CRC itself still
    // qualifies, and only what lies below it is ruled out.
    for (const _TBActorNodeInstance* up = node->parent; up; up = up->parent) {
        if (up->crc == excludeCRC)
            return true;
    }
    return false;
}

}   // namespace

void UtilShowNode(bool show, bool recursive, _TBActorInstance* actor, _TBActorNodeInstance* node)
{
    if (!node)
        return;
    if (recursive)
        ShowBranch(show, actor, node);
    else
        ShowOne(show, actor, node);
}

void UtilReplicateNodeAttachments(CFWorldNodeAdvanced* dst, CFWorldNodeAdvanced* src)
{
    for (CFWorldNodeAdvanced* attachment : Attachments(src)) {
        // The copy starts unattached; the original is put back as it was,
        // but disabled and hidden.
        const uint32_t flags = attachment->fAttachmentFlags;
        // Flags and owner are saved because both are cleared while the copy is made. They are
        // written back at the end of the pass, whether or not a copy came out.
        CFWorldNodeAdvanced* const parent = attachment->fAttachedTo;
        attachment->fAttachmentFlags = 0;
        attachment->fAttachedTo = nullptr;
        attachment->EnableNode(0);
        attachment->ShowNode(0);
        auto* copy = dynamic_cast<CFWorldNodeAdvanced*>(
            attachment->ReplicateNode(dst, src->fSector, EFWorldNodeAttach(0), UTIL_COPY_NAME, 0));
        if (copy) {
            copy->MakeAttachment(dst, 0, FATTACHMENT_MATRIX);
            if (const CFTransform* own = attachment->GetSafeTransform()) {
                // The copy gets a transform object of its own with the original's position,
                // orientation and scale, so moving one does not move the other. The reference held
                // here is given up once the copy has been handed the transform.
                auto* placed = new ("File", 0, BALLOC_GAME) CFTransform(UTIL_COPY_TRANSFORM);
                placed->SetPosition(own->fPosition);
                placed->SetOrientation(own->fOrientation);
                bmVectorCopy(placed->fScale, own->fScale);
                copy->SetTransform(placed);
                placed->Release();
            }
        }
        attachment->fAttachmentFlags = flags;
        attachment->fAttachedTo = parent;
    }
}

void UtilActivateAttachedEffects(CFWorldNodeAdvanced* node, int on, int particlesOnly)
{
    for (CFWorldNodeAdvanced* attachment : Attachments(node)) {
        auto* effect = dynamic_cast<CFWorldNodeEffect*>(attachment);
        // Attachments that are not effects are passed over, and the walk does not go down into
        // attachments of attachments.
        if (!effect || effect->fType != FWORLDNODETYPE_EFFECT)
            continue;
        const bool particles = IsParticleSystem(effect);
        if (particlesOnly && !particles)
            continue;
        if (!on) {
            effect->SwitchOff();
            continue;
        }
        effect->SwitchOn();
        // Its first particles leave from here, not from where it was switched off.
        auto* const system = particles ? dynamic_cast<CFWorldNodeParticleSystem*>(effect) : nullptr;
        if (system && system->GetSafeTransform())
            bmVectorCopy(system->fEmitterPosition, system->GetSafeTransform()->fPosition);
    }
}

void UtilUpdateAttachedNodes(CFWorldNodeAdvanced* node)
{
    for (CFWorldNodeAdvanced* attachment : Attachments(node)) {
        // The attachment is placed before it updates, and both happen before its own attachments
        // are visited, so each level follows a parent that is already up to date. The recursion
        // ends at nodes without attachments.
        attachment->UpdateAttachment();
        attachment->Update();
        UtilUpdateAttachedNodes(attachment);
    }
}

_TBActorNodeInstance* UtilPickRandomNode(CFActorResource* actor, unsigned int excludeCRC)
{
    _TBActorInstance* instance = actor ? actor->fInstance : nullptr;
    if (!instance || !instance->nodes)
        return nullptr;
    // The list is not empty at this point, so count is at least 1 and the remainder below is
    // defined.
    int count = 0;
    for (_TBActorNodeInstance* node = instance->nodes; node; node = node->nextInOrder)
        count++;
    // Drawing again after a miss gives every qualifying node the same chance. The limit keeps the
    // loop finite when few nodes qualify; if half of them do, all 64 draws miss about once in 2^64
    // calls.
    for (int draw = 0; draw < UTIL_PICK_DRAWS; draw++) {
        _TBActorNodeInstance* node = instance->nodes;
        // The step count stays below count, so the walk cannot run off the list: with 5 nodes a
        // draw of 13 takes 3 steps to the fourth node.
        for (int step = bmRand() % count; step > 0; step--)
            node = node->nextInOrder;
        if (!excludeCRC || !HasExcludedAncestor(node, excludeCRC))
            return node;
    }
    // Unlucky draws: the first node in list order that qualifies; a root always does.
    for (_TBActorNodeInstance* node = instance->nodes; node; node = node->nextInOrder) {
        if (!HasExcludedAncestor(node, excludeCRC))
            return node;
    }
    return nullptr;
}

CFEntityClass* UtilOwnEntityClass(CFWorldNode* node)
{
    CFEntityClass* shared = node->fEntityClass;
    CFEntityClass* own = shared ? shared->ReplicateEntityClass() : nullptr;
    if (!own)
        return nullptr;
    own->CopyEntityClass(shared);
    // Only a registered node has a registration to carry over. The copy registers before the
    // shared class unregisters, so there is no moment at which neither is registered. A CRC of 0
    // is passed where there is no sector.
    if (node->fFlags & FWORLDNODE_REGISTERED) {
        CFMode_World* world = node->fGetWorld();
        const unsigned int global = world && world->fGlobalSector ? world->fGlobalSector->fPackageNameCRC : 0;
        own->fRegisterForHolder(world, global, node->fSector ? node->fSector->fPackageNameCRC : 0);
        shared->fUnregisterForHolder();
    }
    // The node's hold on the shared class ends here, possibly the last one, so shared must not be
    // used afterwards. The copy takes its place in the node, and no extra reference is taken for
    // the caller.
    shared->Release();
    node->fEntityClass = own;
    return own;
}
