/*
 * Runs the front end's 3D meshes and collector cards, from resource binding and fix-up to drawing.
 * Fix-up copies the entity record into the members, Init then applies the scale, and SetVisible
 * turns polling and showing on together. Update only advances the spin angle; BaseRender reads it
 * when the actor is drawn. The collectible mesh adds its type and description keys to this path,
 * while the card builds on the icon and takes its caption and texture later, through InitCard.
 */
#include "FrontEnd/CFrontEnd_Mesh.h"

#include <algorithm>

#include "FrontEnd/CFrontEnd_TextureBox.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderState.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFCamera.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {

constexpr float FULL_TURN = 360.0f;
constexpr float FULL_ALPHA = 127.0f;

// The mesh record of a front-end or collectible mesh; null for another class.
const CECFrontEnd_Mesh* MeshClassOf(const CFWorldNode* node)
{
    // Both classes are read through one record type, so the widget number and fValue2 to fValue5
    // must lie at the same place in either record.
    const int32_t id = FrontEndClassOf(node);
    return id == FRONTENDCLASS_MESH || id == FRONTENDCLASS_COLLECTIBLEMESH
               ? static_cast<const CECFrontEnd_Mesh*>(node->fEntityClass)
               : nullptr;
}

}   // namespace

// An actor bound to an animation set (flag 0x800) plays from the set in its own file.
void CFrontEnd_Mesh::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                             unsigned int sectorPackageCrc)
{
    CFWorldNodeMeshOverlay::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
    // The m_pAnimation test keeps a repeated call from registering a second set over the one
    // already held.
    auto* actor = dynamic_cast<CFBaseAnimActorResource*>(fActor);
    if (!actor || !(actor->fActorFlags & FACTOR_HASANIMSET) || m_pAnimation)
        return;
    auto* set = new ("File", 0, BALLOC_GAME) CFAnimationResource(0u, actor->fLevelCrcs[0]);
    // The pointer kept is the one registration returns, not `set`; when it is null the actor is
    // left unbound.
    m_pAnimation = static_cast<CFAnimationResource*>(fRegisterResourceClientEx(
        set, world, globalPackageCrc, sectorPackageCrc, EFDeployLocation(fActorDeploy), 0));
    if (m_pAnimation)
        actor->SetAnimationResource(m_pAnimation);
}

void CFrontEnd_Mesh::UnregisterResourceClients()
{
    // The actor lets go of the set before the set is released, so it never holds a released
    // pointer; the base call comes last, while fActor can still be read.
    if (m_pAnimation) {
        if (auto* actor = dynamic_cast<CFBaseAnimActorResource*>(fActor))
            actor->SetAnimationResource(nullptr);
        m_pAnimation->Release();
        m_pAnimation = nullptr;
    }
    CFWorldNodeMeshOverlay::UnregisterResourceClients();
}

void CFrontEnd_Mesh::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeMeshOverlay::PostLoadFixup(world, pass);
    const CECFrontEnd_Mesh* data = MeshClassOf(this);
    if (!data || pass == 0)
        return;
    // Stays out of polling until SetVisible(true) puts it back.
    FrontEndSetPolled(this, false);
    m_widgetId = data->fWidgetId;
    m_vector[0] = data->fValue2;
    m_vector[1] = data->fValue3;
    m_vector[2] = data->fValue4;
    m_vector[3] = 1.0f;
    m_scale = data->fValue5;
    m_spinAngle = 0.0f;
}

void CFrontEnd_Mesh::Init()
{
    // Uses the scale that PostLoadFixup stored, so Init has to follow the fix-up.
    AlterToScale(m_scale, m_scale, 0.0f, 0, 0);
    if (fCamera)
        fCamera->SetClipPlanes(FRONTENDMESH_NEAR, FRONTENDMESH_FAR);
    // A screen that wants the depth clear must set m_clear after Init, or it is lost here.
    m_clear = 0;
}

void CFrontEnd_Mesh::SetVisible(bool visible)
{
    m_visible = visible;
    FrontEndSetPolled(this, visible);
    ShowNode(visible);
}

// The size is virtual: a subclass that saves more must override GetSaveSize, SaveSettings and
// LoadSettings together.
int CFrontEnd_Mesh::SaveSettings(unsigned char* block) const
{
    block[0] = uint8_t(m_visible);
    return GetSaveSize();
}

int CFrontEnd_Mesh::LoadSettings(const unsigned char* block)
{
    // Polling and the shown bit do not follow until SetVisible is called with the flag.
    m_visible = block[0];
    return GetSaveSize();
}

void CFrontEnd_Mesh::Update()
{
    CFWorldNodeMeshOverlay::Update();
    // The angle is kept while rotation is off, so turning it on again resumes from the same pose.
    if (!m_rotating)
        return;
    m_spinAngle += CFSystem::deltaTSeconds * m_rotateSpeed;
    // One subtraction is enough for steps up to a full turn: 350 plus a step of 20 gives 370, then
    // 10. Exactly 360 stays 360.
    if (m_spinAngle > FULL_TURN)
        m_spinAngle -= FULL_TURN;
}

void CFrontEnd_Mesh::SetScale(float scale)
{
    m_scale = scale;
    AlterToScale(scale, scale, 0.0f, 0, 0);
}

void CFrontEnd_Mesh::SetAlphaValue(uint8_t alpha)
{
    // 127 gives 1.0, and 64 about 0.5.
    if (fActor)
        fActor->SetActorAlpha(float(alpha) / FULL_ALPHA);
}

void CFrontEnd_Mesh::Render()
{
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 3, 0);
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 1, 0);
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 1, 0);
    if (m_clear)
        bdClear(0, 0, 0, 0, 1.0f, 0, BDCLEAR_DEPTH);
    BaseRender();
    // These are fixed values, not the states found on entry, so whatever draws next must turn
    // depth writes or lighting on again if it needs them.
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 3, 0);
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}

// The spin adds to the overlay's turn about y; the other two turns are not used.
void CFrontEnd_Mesh::BaseRender()
{
    // The cut is written back to the node: a width of 800 on a 640 display stays 640 afterwards.
    fWidth = std::min(fWidth, float(feSystem->fDisplayWidth));
    fHeight = std::min(fHeight, float(feSystem->fDisplayHeight));
    fRenderActor(0.0f, fProperties[FOVERLAYPROP_ROTY].value + m_spinAngle, 0.0f);
}

// ---- collectible mesh ------------------------------------------------------

void CCollectibleMesh::PostLoadFixup(CFMode_World* world, int pass)
{
    CFrontEnd_Mesh::PostLoadFixup(world, pass);
    const auto* data = FrontEndClassData<CECFrontEnd_CollectibleMesh>(this, FRONTENDCLASS_COLLECTIBLEMESH);
    if (!data || pass == 0)
        return;
    m_collectibleType = data->fValue1;
    m_descriptionCrc = data->fHex2;
    m_longDescriptionCrc = data->fHex4;
}

void CCollectibleMesh::Init()
{
    CFrontEnd_Mesh::Init();
    // Only this key is read again, so a change to m_descriptionCrc is undone by Init, while the
    // type and long description key keep their present values.
    if (const auto* data = FrontEndClassData<CECFrontEnd_CollectibleMesh>(this, FRONTENDCLASS_COLLECTIBLEMESH))
        m_descriptionCrc = data->fHex2;
}

// ---- collector card --------------------------------------------------------

void CCollectorsCard::PostLoadFixup(CFMode_World* world, int pass)
{
    CIcon::PostLoadFixup(world, pass);
    if (pass == 0)
        return;
    // The pointers are dropped without freeing anything, so InitCard must come after the last
    // fix-up pass or its caption and texture are forgotten.
    m_pPicture = nullptr;
    m_pCaption = nullptr;
    m_pTexture = nullptr;
    std::fill(m_colour, m_colour + 4, uint8_t(127));
}

void CCollectorsCard::SetVisible(bool visible)
{
    CIcon::SetVisible(visible);
    // The picture is hidden even when the card is being shown.
    if (m_pPicture)
        m_pPicture->SetVisible(false);
    if (m_pCaption)
        m_pCaption->ShowNode(visible);
}

void CCollectorsCard::InitCard(CFrontEnd_TextureBox*, TFColour*, CFWorldNodeStringOverlay* caption,
                               CFTextureResource* texture, float, float)
{
    SetSize(COLLECTORSCARD_WIDTH, COLLECTORSCARD_HEIGHT);
    // The caption's shown bit is left as it was; it matches the card from the next SetVisible on.
    m_pCaption = caption;
    m_pTexture = texture;
}
