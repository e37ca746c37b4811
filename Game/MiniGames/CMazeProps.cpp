/*
 * Copies the maze's dash strips and power pills from template nodes into a sector, lets the hero
 * take the pills, and draws the maze mesh. A pill looks for the hero in its own update; a
 * successful pick-up runs through Collected, which reports to the maze manager and then puts the
 * pill back at its start position, disabled. The strips hold no state here beyond their placement.
 * The mesh chooses one of two shared render state blocks before each draw and may leave the
 * drawing to its ghost object.
 */
#include "MiniGames/CMazeProps.h"

#include <cstring>

#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CGhostObject.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CMazeManager.h"
#include "MiniGames/CPropMazeGulpo.h"
#include "MiniGames/MazeActors.h"
#include "bActor/bActorShader.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeProp.h"

namespace {

constexpr float kMazePillGlowSize = 28.284271f;
// A squared distance, so the reach is about 49 units.
constexpr float kPickUpRangeSquared = 2400.0f;
constexpr const char* kCopyFormat = "CopyOf%s";

// Changes the two flag bits together and keeps the others.
void SetShownAndEnabled(CFWorldNode* node, int on)
{
    if (on)
        node->fFlags |= FWORLDNODE_ENABLED | FWORLDNODE_SHOWN;
    else
        node->fFlags &= ~(FWORLDNODE_ENABLED | FWORLDNODE_SHOWN);
}

}   // namespace

// ---- dash strips -----------------------------------------------------------

CPropMazeDashStrip* CPropMazeDashStrip::Replicate(CFWorldNode* stripTemplate, CFWorldSector* sector, int enable)
{
    if (!stripTemplate || !sector)
        return nullptr;
    // The cast also gives null when the copy turns out not to be a dash strip, so callers must
    // check the result.
    auto* strip = dynamic_cast<CPropMazeDashStrip*>(
        stripTemplate->ReplicateNode(stripTemplate, sector, FATTACH_SIBLING, kCopyFormat, 0));
    if (strip)
        SetShownAndEnabled(strip, enable);
    return strip;
}

void CPropMazeDashStrip::PlaceOnTile(const float* position, float yaw)
{
    if (!fTransform)
        return;
    bmEulerToQuatXYZ(fTransform->fOrientation, 0.0f, yaw, 0.0f);
    std::memcpy(fTransform->fPosition, position, sizeof(float) * 4);
    fTransform->fPosition[3] = 1.0f;
    // The second transform may be missing or the very same object; it is written only when
    // distinct, so that both hold the same place and turn.
    if (CFTransform* second = GetSafeTransform(); second && second != fTransform) {
        std::memcpy(second->fOrientation, fTransform->fOrientation, sizeof(float) * 4);
        std::memcpy(second->fPosition, fTransform->fPosition, sizeof(float) * 4);
    }
    // Comes last, once both transforms hold the new place.
    MazeTeleport(this);
}

// ---- power pills -----------------------------------------------------------

CPropMazeClassicPowerPellet::CPropMazeClassicPowerPellet()
{
    // Runs after the base constructors, so it replaces any size they set.
    m_size = kMazePillGlowSize;
}

void CPropMazeClassicPowerPellet::Update()
{
    // Runs before the state is tested below, so the pick-up goes by the state this update leaves.
    CCollectible::Update();
    // Without a maze (or its grid) the pill is only a collectible.
    if (!MazeManagerWithGrid())
        return;
    CPropCharacter* character = CCharacterManager::CurrentCharacter();
    if (character && NodeClassIs(character, FENTITYCLASSID_MAZEGULPO) && m_state == COLLECTIBLE_COLLECTIBLE)
        AttemptPickUp(character);
}

int CPropMazeClassicPowerPellet::AttemptPickUp(CPropCharacter* character)
{
    auto* hero = dynamic_cast<CPropMazeGulpo*>(character);
    if (!hero || !fTransform || !character->fTransform)
        return 0;
    const float dx = fTransform->fPosition[0] - character->fTransform->fPosition[0];
    const float dz = fTransform->fPosition[2] - character->fTransform->fPosition[2];
    // Height is ignored and the limit itself is outside: offsets of 30 and 38 give 2344 and are in
    // reach, 30 and 40 give 2500 and are not.
    if (dx * dx + dz * dz >= kPickUpRangeSquared || hero->RespawningOrDead())
        return 0;
    hero->Chomp();
    // Scoring and the ghosts' reaction follow from this call, through the manager's EatPowerPill.
    Collected(0);
    return 1;
}

void CPropMazeClassicPowerPellet::Collected(int reason)
{
    CPropPowerPellet::Collected(reason);
    // Without a manager the pill is still collected and hidden, but nothing is scored.
    if (CMazeManager* manager = MazeManager())
        manager->EatPowerPill();
    FinishFadingOut();
    EnableNode(0);
    if (fTransform) {
        // Puts the pill back where Replicate recorded it, whatever moved it since.
        std::memcpy(fTransform->fPosition, m_startPosition, sizeof m_startPosition);
        fTransform->fPosition[3] = 1.0f;
    }
    // Written last, so this state stands whatever the calls above left behind.
    m_state = ECollectibleState(4);
}

CPropMazeClassicPowerPellet* CPropMazeClassicPowerPellet::Replicate(CFWorldNode* pillTemplate, CFWorldSector* sector,
                                                                    float* position, int enable)
{
    if (!pillTemplate || !sector)
        return nullptr;
    auto* pill = dynamic_cast<CPropMazeClassicPowerPellet*>(
        pillTemplate->ReplicateNode(pillTemplate, sector, FATTACH_SIBLING, kCopyFormat, 0));
    if (!pill)
        return nullptr;
    // Both flags are in place before Reset runs further down.
    pill->m_enabled = pill->m_startEnabled = enable;
    SetShownAndEnabled(pill, enable);
    if (pill->fTransform) {
        std::memcpy(pill->fTransform->fPosition, position, sizeof(float) * 4);
        pill->fTransform->fPosition[3] = 1.0f;
    }
    MazeTeleport(pill);
    // Collected returns the pill to this point. The position passed in must hold four floats,
    // although the fourth is overwritten with 1.
    std::memcpy(pill->m_startPosition, position, sizeof pill->m_startPosition);
    pill->m_startPosition[3] = 1.0f;
    pill->Reset();
    // The template's glow goes with the copy.
    for (CFWorldNode* child = pillTemplate->fFirstChild; child; child = child->fNextSibling)
        if (auto* effect = dynamic_cast<CFWorldNodeEffect*>(child)) {
            // Only the first effect among the template's children is attached. The loop ends right
            // after, so the child's sibling link is not read once it has been attached.
            effect->MakeAttachment(pill, 0, 0xE0000000);
            effect->SwitchOn();
            break;
        }
    return pill;
}

// ---- the maze mesh ---------------------------------------------------------

TBRenderStateBlock CPropMazeMesh::ms_RenderStateBlock_MazeMesh;
TBRenderStateBlock CPropMazeMesh::ms_RenderStateBlock_MazeMeshOverlay;

void CPropMazeMesh::InitRenderStateBlocks()
{
    bdInitRenderStateBlock(&ms_RenderStateBlock_MazeMesh);
    bdInitRenderStateBlock(&ms_RenderStateBlock_MazeMeshOverlay);
    // The overlay block differs from the plain one only in these three states.
    bdSetRenderStateBlockState(&ms_RenderStateBlock_MazeMeshOverlay, BDRENDERSTATE_BLENDMODE, 1, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_MazeMeshOverlay, BDRENDERSTATE_ZCOMPARE, 2, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_MazeMeshOverlay, BDRENDERSTATE_ALPHABLEND, 1, 0);
}

// Sets the render state even when the ghost object draws. Callers must skip their own draw on
// true.
bool CPropMazeMesh::BeginDraw(TFRoomViewInfo* view)
{
    // One flag for all meshes, because the two blocks are static.
    static bool initialised = false;
    if (!initialised) {
        InitRenderStateBlocks();
        initialised = true;
    }
    const auto* ec = dynamic_cast<const CECMazeMesh*>(fEntityClass);
    // A mesh whose entity class is not a CECMazeMesh gets the plain block.
    bdSetRenderStateBlock(ec && ec->fOverlay ? &ms_RenderStateBlock_MazeMeshOverlay : &ms_RenderStateBlock_MazeMesh);
    if (ec && ec->fEnvironmentMap.crc)
        baResetEnvTextureMatrix();
    if (!m_pGhostObject)
        return false;
    const CECGhostObjectInfo* info = m_pGhostObject->m_pInfo;
    // The ghost object draws if its info says it was not real from the start, or while both Dorran
    // switches are on. Without info only the switches decide.
    if ((info && !info->fRealFromStart) ||
        (CGhostObject::ms_dorranActive && CGhostObject::ms_allowDorranObjectEffectRender)) {
        m_pGhostObject->Render(view);
        return true;
    }
    return false;
}

void CPropMazeMesh::Render_Midground(TFRoomViewInfo* view)
{
    if (!BeginDraw(view))
        CFWorldNodeProp::Render_Midground(view);
    // Fog is set on both paths, whether the ghost object or the prop drew.
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}

void CPropMazeMesh::Render_Foreground(TFRoomViewInfo* view)
{
    if (BeginDraw(view))
        return;
    // Must follow BeginDraw, whose state block would otherwise set the blend mode again; for an
    // overlay mesh this overrides the block's value.
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
    CFWorldNodeProp::Render_Foreground(view);
}

// The factories only allocate and construct; sector, placement and flags are left to whoever asked
// for the node.
CFWorldNode* NodeFactory_CPropMazeDashStrip() { return new ("File", 0, BALLOC_GAME) CPropMazeDashStrip; }
CFWorldNode* NodeFactory_CPropMazeClassicPowerPellet()
{
    return new ("File", 0, BALLOC_GAME) CPropMazeClassicPowerPellet;
}
CFWorldNode* NodeFactory_CPropMazeMesh() { return new ("File", 0, BALLOC_GAME) CPropMazeMesh; }
