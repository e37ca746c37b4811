// The shop's list: the mesh box filled from the object bank, with four texts a row.
#include "FrontEnd/CMeshScrollBox.h"

#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "FrontEnd/FrontEndCopies.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bStringTable.h"
#include "feCore/CFProperty.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFWorldNodeOverlaySet.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {

// The row texts and copied meshes draw this far above the box.
constexpr int TEXT_PRIORITY_STEP = 4;

// These values index the second dimension of m_texts and m_targets and the rows of m_offsets
// alike, so their order must match the order in which PostLoadFixup stores the four vectors.
enum : int { TEXT_DESCRIPTION = 0, TEXT_COSTLABEL, TEXT_FIRSTNUMBER, TEXT_SECONDNUMBER };

// The loop relies on the property numbers from red to alpha being consecutive. Only the compose
// bit is cleared; the other flags of each property stay as they were.
void ClearColourCompose(CFWorldNodeOverlay* overlay)
{
    for (int p = FOVERLAYPROP_RED; p <= FOVERLAYPROP_ALPHA; p++)
        overlay->fProperties[p].composeFlags &= uint8_t(~FPROPERTY_COMPOSE);
}

// The overlay leaves its set before it is deleted, so that the set is not left with a pointer to a
// deleted node.
void DeleteOverlay(CFWorldNodeOverlay* overlay)
{
    if (overlay->fOwningSet)
        overlay->fOwningSet->RemoveOverlay(overlay);
    overlay->Delete();
}

}   // namespace

void CShopScrollBox::PostLoadFixup(CFMode_World* world, int pass)
{
    CMeshScrollBox::PostLoadFixup(world, pass);
    const auto* data = FrontEndClassData<CECFrontEnd_ShopScrollBox>(this, FRONTENDCLASS_SHOPSCROLLBOX);
    if (pass == 0 || !data)
        return;
    // The order fixes which text each vector moves: the description, the cost label, the first
    // number, then the second number.
    const float* vectors[4] = {data->fVector1, data->fVector2, data->fVector3, data->fVector4};
    for (int k = 0; k < 4; k++)
        for (int c = 0; c < 3; c++)
            m_offsets[k][c] = vectors[k][c];
}

// Clear runs this again, so the templates and the cost text are looked up afresh each time. A
// template that is not found stays null, and MakeText then makes no text from it.
void CShopScrollBox::Init()
{
    CMeshScrollBox::Init();
    m_pTextTemplate = dynamic_cast<CFWorldNodeStringOverlay*>(CGameMode_FrontEndWorld::GetNodeByName("StockOverlay 2"));
    m_pNumberTemplate =
        dynamic_cast<CFWorldNodeStringOverlay*>(CGameMode_FrontEndWorld::GetNodeByName("NumberStockOverlay"));
    m_pCostText = m_pTextTemplate && m_pTextTemplate->fStringTable
                      ? m_pTextTemplate->fStringTable->FindStringTableEntry("ITEM_COSTSTOCK", 0)
                      : nullptr;
    UpdateTextPositions(0.0f);
}

// Returns null when there is no source or the copy fails. AddMeshToScrollBox stores the result
// untested, because PlaceTexts, SetVisible and DeleteTexts each check the pointer before using it.
CFWorldNodeStringOverlay* CShopScrollBox::MakeText(CFWorldNodeStringOverlay* source, const char16_t* text, bool shown)
{
    if (!source)
        return nullptr;
    auto* copy = static_cast<CFWorldNodeStringOverlay*>(source->ReplicateNode(this, fSector, FATTACH_CHILD, "CopyOf%s", 0));
    if (!copy)
        return nullptr;
    FrontEndDrawInPanel(copy, this, TEXT_PRIORITY_STEP);
    copy->fParentOverlay = this;   // placed in the box's space
    ClearColourCompose(copy);
    copy->SetString(text ? text : u"");
    copy->EnableNode(1);
    copy->ShowNode(shown);
    FrontEndSetPolled(copy, shown);
    return copy;
}

// Only the types the bank has a mesh for appear, and no more than the box holds.
void CShopScrollBox::AddMeshToScrollBox(int type, float scale)
{
    const CMode_Game* game = CMode_Game::Get();
    const CFrontEnd_Manager* manager = game ? game->m_pFrontEndManager : nullptr;
    auto* bank = manager ? dynamic_cast<CCollectibleMesh*>(manager->GetMeshFromObjectBank(type)) : nullptr;
    // This check has to come before any copy is made: m_meshCount indexes m_texts below, so it
    // must be less than MESHSCROLLBOX_SLOTS.
    if (!bank || m_meshCount >= MESHSCROLLBOX_SLOTS)
        return;
    // 1. The copy, drawn in the panel's set above the box.
    auto* copy = dynamic_cast<CCollectibleMesh*>(bank->ReplicateNode(this, fSector, FATTACH_CHILD, "CopyOf%s", 0));
    if (!copy)
        return;
    FrontEndDrawInPanel(copy, this, TEXT_PRIORITY_STEP);
    copy->fParentOverlay = this;   // placed in the box's space
    FrontEndSetPolled(copy, true);
    ClearColourCompose(copy);
    copy->fProperties[FOVERLAYPROP_ROTY].composeFlags &= uint8_t(~FPROPERTY_COMPOSE);
    copy->m_clipToBox = 0;
    // 2. The row's texts.
    const bool shown = m_rowsUsed < m_maxRows;
    CFStringTableResource* table = m_pTextTemplate ? m_pTextTemplate->fStringTable : nullptr;
    // The slot is taken from m_meshCount before the base adds the mesh, since PlaceTexts pairs
    // m_texts[i] with m_slots[i].
    CFWorldNodeStringOverlay** texts = m_texts[m_meshCount];
    texts[TEXT_DESCRIPTION] =
        MakeText(m_pTextTemplate, table ? table->FindStringByCRC(bank->GetDescriptionCRC(), 0) : nullptr, shown);
    texts[TEXT_COSTLABEL] = MakeText(m_pTextTemplate, m_pCostText ? m_pCostText->text : nullptr, shown);
    texts[TEXT_FIRSTNUMBER] = MakeText(m_pNumberTemplate, u"0 ", shown);
    texts[TEXT_SECONDNUMBER] = MakeText(m_pNumberTemplate, u"0 ", shown);
    // 3.
    CMeshScrollBox::AddMeshToScrollBox(copy, scale);
}

// Each text's target is its mesh's position plus the offset for its kind: a mesh at (100, 50) with
// an offset of (20, -10) puts the text at (120, 40). The offset's third component is not used. A
// time of 0 is what Init passes; the scrolls pass the slide time.
void CShopScrollBox::PlaceTexts(int slot, float time)
{
    const SMeshSlot& mesh = m_slots[slot];
    for (int k = 0; k < 4; k++) {
        CFWorldNodeStringOverlay* text = m_texts[slot][k];
        float* target = m_targets[slot][k];
        target[0] = mesh.position[0] + m_offsets[k][0];
        target[1] = mesh.position[1] + m_offsets[k][1];
        target[2] = 0.0f;
        target[3] = 1.0f;
        if (text)
            text->AlterToPosition(target[0], target[1], time, 0, 0);
    }
}

void CShopScrollBox::UpdateTextPositions(float time)
{
    for (int i = 0; i < m_meshCount; i++)
        if (m_slots[i].mesh)
            PlaceTexts(i, time);
}

void CShopScrollBox::ScrollUp(unsigned char rows, unsigned char unused)
{
    // Without this test a call during a slide would send the texts off again with a full slide
    // time.
    if (Sliding())
        return;
    CMeshScrollBox::ScrollUp(rows, unused);
    // This follows the base call because PlaceTexts reads the slot positions, which must already
    // be those of the new scroll position.
    UpdateTextPositions(m_slideTime);
}

void CShopScrollBox::ScrollDown(unsigned char rows, unsigned char unused)
{
    if (Sliding())
        return;
    CMeshScrollBox::ScrollDown(rows, unused);
    UpdateTextPositions(m_slideTime);
}

// The descriptions of the window's rows are shown whatever the argument.
void CShopScrollBox::SetVisible(bool visible)
{
    CMeshScrollBox::SetVisible(visible);
    // The window is cut at the last mesh: with first index 3, four meshes per window and five
    // meshes, only rows 3 and 4 are visited.
    const int end = std::min<int>(m_firstShownIndex + m_meshesPerWindow, m_meshCount);
    for (int i = m_firstShownIndex; i < end; i++)
        if (CFWorldNodeStringOverlay* description = m_texts[i][TEXT_DESCRIPTION])
            description->ShowNode(1);
}

void CShopScrollBox::SetVisiblyActive(bool active) { CMeshScrollBox::SetVisiblyActive(active); }

void CShopScrollBox::DeleteTexts()
{
    // All slots are walked, not just the first m_meshCount, because Clear calls the base's Clear
    // before this. Nulling each pointer makes a second call harmless.
    for (int i = 0; i < MESHSCROLLBOX_SLOTS; i++)
        for (int k = 0; k < 4; k++) {
            if (m_texts[i][k])
                DeleteOverlay(m_texts[i][k]);
            m_texts[i][k] = nullptr;
            for (float& value : m_targets[i][k])
                value = 0.0f;
        }
}

void CShopScrollBox::Clear()
{
    CMeshScrollBox::Clear();
    DeleteTexts();
    Init();
}

void CShopScrollBox::Update() { CMeshScrollBox::Update(); }

void CShopScrollBox::Render()
{
    // The clip area is set before the base draws, so that it is in force for the box's contents.
    if (m_pClippingOverlay)
        m_pClippingOverlay->SetClipArea();
    CMeshScrollBox::Render();
}
