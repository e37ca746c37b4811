/*
 * Holds the helpers that widgets share: finding a node's class and its panel, switching visibility
 * and polling, copying overlays from templates, and packing settings words. The copying helpers
 * take a copy out of the overlay set it joined and hand it to the nearest panel above the owner.
 * The end arrows come from two templates held by the front end manager and are made and deleted as
 * a pair.
 */
#include "FrontEnd/FrontEndWidgets.h"

#include <cstring>

#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/FrontEndCopies.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CPanel.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"

namespace {

constexpr uint32_t FRONTEND_POLLED = FNODEPOLL_UPDATE | FNODEPOLL_FOREGROUND;
constexpr char FRONTEND_COPY_FORMAT[] = "CopyOf%s";

}   // namespace

int32_t FrontEndClassOf(const CFWorldNode* node)
{
    return node && node->fEntityClass ? int32_t(node->fEntityClass->fId) : FRONTENDCLASS_NONE;
}

CPanel* FrontEndPanelAbove(const CFWorldNode* node)
{
    // The walk starts at the parent, so a panel asking for the panel above it never gets itself.
    for (CFWorldNode* up = node ? node->fParent : nullptr; up; up = up->fParent)
        if (FrontEndClassOf(up) == FRONTENDCLASS_PANEL)
            return static_cast<CPanel*>(up);
    return nullptr;
}

void FrontEndSetPolled(CFWorldNode* node, bool on) { node->SetPollingFlags(on ? FRONTEND_POLLED : 0, FRONTEND_POLLED); }

void FrontEndSetShownAndEnabled(CFWorldNode* node, bool on)
{
    node->ShowNode(on);
    node->EnableNode(on);
}

bool FrontEndIsEnabled(const CFWorldNode* node) { return node->fFlags & FWORLDNODE_ENABLED; }

void FrontEndMakeEndArrows(CFWorldNodeOverlay* owner, bool underPanel, CFWorldNodeOverlay* arrows[2])
{
    // Cleared before the checks, so that an early return leaves two nulls and not stale pointers.
    arrows[0] = arrows[1] = nullptr;
    const CMode_Game* game = CMode_Game::Get();
    const CFrontEnd_Manager* manager = game ? game->m_pFrontEndManager : nullptr;
    CPanel* panel = FrontEndPanelAbove(owner);
    if (!manager || !manager->m_pMultiEndLeft || !manager->m_pMultiEndRight || !panel || !owner->fSector)
        return;
    CFWorldNodeOverlay* const templates[2] = {manager->m_pMultiEndLeft, manager->m_pMultiEndRight};
    for (int k = 0; k < 2; ++k)
        arrows[k] = static_cast<CFWorldNodeOverlay*>(
            templates[k]->ReplicateNode(owner, owner->fSector, FATTACH_CHILD, FRONTEND_COPY_FORMAT, 0));
    // Both arrows or neither: if one copy fails, the other is deleted, and both pointers end up
    // null.
    if (!arrows[0] || !arrows[1]) {
        for (int k = 0; k < 2; ++k)
            FrontEndDeleteEndArrow(arrows[k]);
        return;
    }
    for (int k = 0; k < 2; ++k) {
        CFWorldNodeOverlay* arrow = arrows[k];
        // The copy leaves the set it joined before the panel takes it, so that it isn't held by
        // both.
        if (arrow->fOwningSet)
            arrow->fOwningSet->RemoveOverlay(arrow);
        // The copy was made under the owner; here it moves to be the panel's own child.
        if (underPanel)
            arrow->ReattachNode(panel, nullptr);
        arrow->fPriority = owner->fPriority;
        panel->AddExternalWidget(arrow);
    }
}

void FrontEndDrawInPanel(CFWorldNodeOverlay* copy, CFWorldNodeOverlay* owner, int priorityStep)
{
    CPanel* panel = FrontEndPanelAbove(owner);
    if (!panel)
        return;
    if (copy->fOwningSet)
        copy->fOwningSet->RemoveOverlay(copy);
    // The sum must fit in -128 to 127: owner 10 and step 2 give 12, but 127 and 1 would wrap to
    // -128.
    copy->fPriority = int8_t(owner->fPriority + priorityStep);
    panel->AddExternalWidget(copy);
}

// Taken by reference so the caller's pointer is nulled, which makes a second call do nothing. The
// arrow leaves its set before it is deleted, so the set keeps no pointer to it.
void FrontEndDeleteEndArrow(CFWorldNodeOverlay*& arrow)
{
    if (!arrow)
        return;
    if (arrow->fOwningSet)
        arrow->fOwningSet->RemoveOverlay(arrow);
    arrow->Delete();
    arrow = nullptr;
}

// Copied bytewise because a word may start at an unaligned place in the block. It takes four bytes
// in the machine's own byte order, as FrontEndGetWord reads them.
void FrontEndPutWord(unsigned char* block, int32_t value) { std::memcpy(block, &value, sizeof value); }

int32_t FrontEndGetWord(const unsigned char* block)
{
    int32_t value;
    std::memcpy(&value, block, sizeof value);
    return value;
}
