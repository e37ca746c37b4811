// The mesh scroll box: geometry, meshes, selection and slides.
#include "FrontEnd/CMeshScrollBox.h"

#include <algorithm>
#include <cmath>

#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "GameSchema/fEntityClasses.h"
#include "feCore/CFCamera.h"
#include "feCore/CFProperty.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeOverlaySet.h"

namespace {

// The content sizes by size code 0 to 3; other codes leave it 0.
constexpr float ICON_SIZES[] = {32.0f, 48.0f, 64.0f, 128.0f};

// Gives the node's record only when its class is one of the two mesh box kinds. The static cast
// rests on that test, so a new box class must be added here before its record can be read. Callers
// must handle null.
const CECFrontEnd_MeshScrollBox* MeshBoxClassOf(const CFWorldNode* node)
{
    const int32_t id = FrontEndClassOf(node);
    if (id != FRONTENDCLASS_MESHSCROLLBOX && id != FRONTENDCLASS_SHOPSCROLLBOX)
        return nullptr;
    return static_cast<const CECFrontEnd_MeshScrollBox*>(node->fEntityClass);
}

}   // namespace

// Columns are rounded up, so a partly visible one counts; rows are cut to whole ones. With width
// 300 and 74-wide cells, 4.05 gives 5 columns, limited to the grid's own. With height 200, row gap
// 10, top margin 10 and 74-high cells, 180 / 74 = 2.43 gives 2 rows. The cell sizes, margins and
// column count must be set first.
void CMeshScrollBox::ComputeWindow()
{
    // Whole division: 4 columns give 2 rows. More than ten columns give 0, which is why the row
    // clamp below uses at least 1.
    m_maxRows = uint8_t(MESHSCROLLBOX_SLOTS / Columns());
    // A cell of no size shows one column and one row.
    if (m_cellWidth > 0.0f && m_cellHeight > 0.0f) {
        m_shownColumns = uint8_t(std::clamp(std::ceil(fWidth / m_cellWidth), 1.0f, float(Columns())));
        const float rows = std::trunc((fHeight - (m_rowGap + m_topMargin)) / m_cellHeight);
        m_shownRows = uint8_t(std::clamp(rows, 1.0f, float(std::max<int>(m_maxRows, 1))));
    } else {
        m_shownColumns = m_shownRows = 1;
    }
    m_meshesPerWindow = uint8_t(m_shownColumns * m_shownRows);
}

// Pass 0 runs only the base. A later pass copies the record's values and sets the counts back to
// empty, without deleting meshes. The icon size must come before the cell size, and both before
// ComputeWindow.
void CMeshScrollBox::PostLoadFixup(CFMode_World* world, int pass)
{
    CScrollBox::PostLoadFixup(world, pass);
    const CECFrontEnd_MeshScrollBox* data = MeshBoxClassOf(this);
    if (pass == 0 || !data)
        return;
    m_scrollBoxId = data->fWidgetId;
    m_slideTime = data->fValue6;
    m_columnGap = data->fValue4;
    m_rowGap = data->fValue5;
    m_leftMargin = data->fValue2;
    m_topMargin = data->fValue3;
    m_rotating = data->fByte4;
    m_rotateSpeed = data->fValue8;
    m_firstRow = m_columnOffset = 0;
    m_meshCount = m_highestRow = 0;
    m_nextColumn = m_rowsUsed = 0;
    m_totalColumns = std::max<uint8_t>(data->fByte3, 1);
    // The cast gives null when the record names no node or one of another kind, so each use of the
    // selector tests for null.
    m_pSelector = dynamic_cast<CFWorldNodeOverlay*>(data->fNode1.node);
    m_hasSelector = m_pSelector != nullptr;
    if (m_pSelector)
        for (int p = FOVERLAYPROP_RED; p <= FOVERLAYPROP_ALPHA; p++)
            m_pSelector->fProperties[p].composeFlags &= uint8_t(~FPROPERTY_COMPOSE);
    // Size code 2 with gaps of 10 gives a 64 icon and a 74 cell. An unknown code leaves the icon
    // at 0, so the cell is only as large as the gap.
    const bool known = data->fValue7 >= 0 && data->fValue7 < int(std::size(ICON_SIZES));
    m_iconWidth = m_iconHeight = known ? ICON_SIZES[data->fValue7] : 0.0f;
    m_cellWidth = m_iconWidth + m_columnGap;
    m_cellHeight = m_iconHeight + m_rowGap;
    ComputeWindow();
}

// The clamp parks columns outside the window one cell beyond its edge, at -1 or m_shownColumns.
// With width 300, pivot 0.5, left margin 10, icon 64 and cell 74, column 0 stands at -150 + 10 +
// 32 = -108 and column 1 at -34.
float CMeshScrollBox::HomeX(int column) const
{
    return -fWidth * fPivotX + m_leftMargin + m_iconWidth / 2 +
           float(std::clamp<int>(column, -1, m_shownColumns)) * m_cellWidth;
}

// Places count from 1 and y falls as they grow. With height 200, pivot 0.5, icon 64, top margin 10
// and cell 74, place 1 is at 100 + 32 - 10 - 74 = 48 and place 2 at -26. Place 0 is the line above
// the window; places further down stop one row below it.
float CMeshScrollBox::HomeY(int place) const
{
    return fHeight * fPivotY + m_iconHeight / 2 - m_topMargin - float(std::min<int>(place, m_shownRows + 1)) * m_cellHeight;
}

// The scale is the wanted size over the selector's own, so a selector 100 wide over a 64 icon gets
// 0.64. A size that isn't above zero is refused before the division. A single column is marked
// across the whole box.
void CMeshScrollBox::FitSelector(float height)
{
    if (!m_pSelector || !(m_pSelector->fWidth > 0.0f) || !(m_pSelector->fHeight > 0.0f))
        return;
    const float width = Columns() < 2 ? fWidth : m_iconWidth;
    m_pSelector->AlterToScale(width / m_pSelector->fWidth, height / m_pSelector->fHeight, 0.0f, 0, 0);
}

// Resets the row counters but leaves the meshes and m_meshCount alone. m_rowsUsed at 0 makes the
// next added mesh open the first line.
void CMeshScrollBox::Init()
{
    m_highestRow = 0;
    m_nextColumn = m_rowsUsed = 0;
    m_totalLines = 0;
    if (m_pSelector) {
        FitSelector(m_iconHeight);
        m_pSelector->SetSize(Columns() < 2 ? fWidth : m_iconWidth, m_iconHeight);
        SetSelectorPosition();
    }
}

// Slots fill row by row in order of arrival: with 3 columns, the fifth mesh (m_meshCount 4) takes
// column 1 of row 1. A refused mesh isn't stored, so Clear won't delete it.
void CMeshScrollBox::AddMeshToScrollBox(CCollectibleMesh* mesh, float scale)
{
    if (!mesh || m_meshCount >= MESHSCROLLBOX_SLOTS)
        return;   // the box holds ten
    // 1. Its column and row.
    if (m_rowsUsed == 0)
        m_totalLines = m_rowsUsed = 1;
    const int column = m_meshCount % Columns();
    const int row = m_meshCount / Columns();
    // Only the first mesh of a new row gets here. This keeps m_rowsUsed at row + 1, which is the
    // place, counted from 1, that HomeY is given below.
    if (row > m_highestRow) {
        m_highestRow++;
        m_rowsUsed++;
        m_totalLines++;
    }
    // 2. Home, at once.
    SMeshSlot& slot = m_slots[m_meshCount];
    slot.mesh = mesh;
    mesh->Init();
    slot.position[0] = HomeX(column);
    slot.position[1] = HomeY(m_rowsUsed);
    slot.position[2] = 0.0f;
    slot.position[3] = 1.0f;
    mesh->AlterToPosition(slot.position[0], slot.position[1], 0.0f, 0, 0);
    // 3. Drawn through a camera fixed in front of it.
    mesh->fCameraPlacedByOwner = 1;
    if (mesh->fCamera)
        mesh->fCamera->GetTransform()->SetPosition(0.0f, 0.0f, -MESHSCROLLBOX_CAMERA_DISTANCE);
    mesh->AlterToColour(255, 255, 255, 127, 0.0f, 0);
    mesh->DirtyColour();
    mesh->DirtyMatrix();
    // 4.
    if (m_rotating) {
        mesh->SetRotating(1);
        mesh->SetRotateSpeed(m_rotateSpeed);
    }
    // 5.
    mesh->SetScale(scale != 0.0f ? scale : mesh->m_scale);
    mesh->SetSize(MESHSCROLLBOX_MESH_SIZE, MESHSCROLLBOX_MESH_SIZE);
    mesh->SetVisible(true);
    mesh->ShowNode(1);
    // 6.
    if (m_nextColumn < m_shownColumns)
        m_nextColumn++;
    m_meshCount++;
    // 7.
    if (m_pSelector) {
        // A single-column list marks the full cell, row gap included; a grid marks only the icon,
        // for example 74 against 64 high.
        if (Columns() < 2)
            FitSelector(m_cellHeight);
        else
            FitSelector(m_iconHeight);
        SetSelectorPosition();
    }
}

// Only stored: a clip area set now, outside drawing, would cut whatever the
// frame draws next; the box's drawing sets it.
void CMeshScrollBox::SetClippingOverlay(CFWorldNodeOverlay* overlay) { m_pClippingOverlay = overlay; }

void CMeshScrollBox::SetSelectorPosition()
{
    if (!m_pSelector)
        return;
    if (m_selectedRow < m_firstRow || m_selectedRow >= m_firstRow + m_maxRows || !m_active) {
        FrontEndSetShownAndEnabled(m_pSelector, false);
        return;
    }
    // The selector's position includes the box's own x and y, which HomeX and HomeY leave out for
    // the meshes.
    const float boxX = fProperties[FOVERLAYPROP_X].value, boxY = fProperties[FOVERLAYPROP_Y].value;
    float x = boxX + m_leftMargin;
    if (Columns() >= 2)
        x = -fWidth * fPivotX + boxX + m_leftMargin + m_iconWidth / 2 + float(m_selectedColumn) * m_cellWidth;
    // The row's place counts from 1 as in HomeY. A selector 64 high with pivot 0.5, in a box at y
    // 0 with the sizes of the HomeY example, gets 32 + 100 - 10 - 74 = 48 for the first row, level
    // with its meshes.
    const float y = boxY + m_pSelector->fHeight * m_pSelector->fPivotY + fHeight * fPivotY - m_topMargin -
                    float(m_selectedRow - m_firstRow + 1) * m_cellHeight;
    m_pSelector->AlterToPosition(x, y, 0.0f, 0, 0);
    FrontEndSetShownAndEnabled(m_pSelector, true);
}

// The selection moves first and the window follows only if it has left it. With 2 rows shown from
// row 0, stepping to row 2 scrolls the window to row 1, and 1 + 2 - 1 gives row 2 again. On the
// last line the row stays as it is.
void CMeshScrollBox::IncrementRow()
{
    if (Sliding())
        return;
    if (m_selectedRow + 1 < m_totalLines)
        m_selectedRow++;
    m_selectedIndex = int8_t(m_selectedColumn + m_selectedRow * Columns());
    if (m_selectedRow - m_firstRow >= m_shownRows) {
        ScrollDown(1, 0);
        m_selectedRow = int8_t(m_firstRow + m_shownRows - 1);
    }
    SetSelectorPosition();
}

// Mirrors IncrementRow at the top edge: a selected row above m_firstRow scrolls the window up by
// one and becomes its first row.
void CMeshScrollBox::DecrementRow()
{
    if (Sliding())
        return;
    if (m_selectedRow > 0)
        m_selectedRow--;
    m_selectedIndex = int8_t(m_selectedColumn + m_selectedRow * Columns());
    if (m_selectedRow < m_firstRow) {
        ScrollUp(1, 0);
        m_selectedRow = int8_t(m_firstRow);
    }
    SetSelectorPosition();
}

// Places step with the rows so that they keep their spacing: two rows with placeOffset -1 go to
// places -1 and 0, both above the window.
void CMeshScrollBox::SlideRows(int first, int count, int placeOffset, float time)
{
    for (int j = 0; j < count; j++) {
        const int row = first + j;
        for (int c = 0; c < Columns(); c++) {
            const int index = row * Columns() + c;
            // The last row may be only partly filled, so the index is tested for each mesh and not
            // once for the row.
            if (row < 0 || index >= m_meshCount || !m_slots[index].mesh)
                continue;
            SMeshSlot& slot = m_slots[index];
            // The slot keeps the target of the slide, not where the mesh is on the way there.
            slot.position[0] = HomeX(c - m_columnOffset);
            slot.position[1] = HomeY(placeOffset + (placeOffset > 0 ? -j : j));
            slot.mesh->AlterToPosition(slot.position[0], slot.position[1], time, 0, 0);
        }
    }
}

// Works from m_firstRow, so callers must update that first. With m_firstRow 1, 3 columns and 2
// rows shown, slots 3 to 8 go to places 1 and 2.
void CMeshScrollBox::SlideWindowHome(float time)
{
    for (int row = m_firstRow; row < m_firstRow + m_shownRows; row++)
        for (int c = 0; c < Columns(); c++) {
            const int index = row * Columns() + c;
            if (index >= m_meshCount || !m_slots[index].mesh)
                continue;
            SMeshSlot& slot = m_slots[index];
            slot.position[0] = HomeX(c - m_columnOffset);
            slot.position[1] = HomeY(row - m_firstRow + 1);
            slot.mesh->AlterToPosition(slot.position[0], slot.position[1], time, 0, 0);
            slot.mesh->ShowNode(1);
        }
}

// The rows leaving the bottom slide below the window (place shown rows + 1
// and on), then the window's rows slide to their homes.
void CMeshScrollBox::ScrollUp(unsigned char rows, unsigned char unused)
{
    if (Sliding())
        return;
    // The base decides whether the window moves. If it leaves the direction at SCROLL_NONE, no
    // mesh is touched.
    CScrollBox::ScrollUp(rows, unused);
    if (!Sliding())
        return;
    const float time = m_slideTime * float(rows);
    // The leaving row is found from the old m_firstRow, so this must come before the update below.
    // With 2 rows shown from row 1, a step up sends row 2 to place 3; then rows 0 and 1 take
    // places 1 and 2.
    SlideRows(m_firstRow + m_shownRows - 1, rows, m_shownRows + 1, time);
    m_firstRow = uint8_t(m_topLine);
    SetSelectorPosition();
    SlideWindowHome(time);
}

// The rows leaving the top slide to the line above the window, then the
// window's rows slide to their homes.
void CMeshScrollBox::ScrollDown(unsigned char rows, unsigned char unused)
{
    if (Sliding())
        return;
    CScrollBox::ScrollDown(rows, unused);
    if (!Sliding())
        return;
    const float time = m_slideTime * float(rows);
    // Also needs the old m_firstRow. A step of one from row 0 sends row 0 to place 0, and then
    // rows 1 and 2 take places 1 and 2.
    SlideRows(m_firstRow, rows, 1 - rows, time);
    m_firstRow = uint8_t(m_topLine);
    SetSelectorPosition();
    SlideWindowHome(time);
}

void CMeshScrollBox::Update()
{
    for (int i = 0; i < m_meshCount; i++) {
        CCollectibleMesh* mesh = m_slots[i].mesh;
        if (!mesh || !mesh->m_rotating)
            continue;
        const float angle = mesh->m_spinAngle;
        // The angle isn't advanced here; the mesh's own m_spinAngle is copied into its y rotation,
        // and the matrix is marked to be rebuilt.
        mesh->AlterProperties(FOVERLAYPROP_ROTY, 1, &angle, FPROPERTYCHANGE_TO, 0.0f, 0, 0);
        mesh->DirtyMatrix();
    }
    if (!Sliding())
        return;
    m_scrollTimer += CFSystem::deltaTSeconds;
    // Going back to SCROLL_NONE is what lets the row steps and scrolls work again, since they do
    // nothing during a slide.
    if (m_scrollTimer >= m_slideTime)
        m_scrollDirection = SCROLL_NONE;
}

// The meshes are deleted while m_meshCount and the slots still describe them, and only then are
// both reset. ComputeWindow comes last and replaces the one-by-one window set at the start.
void CMeshScrollBox::Clear()
{
    m_totalLines = 0;
    m_shownColumns = m_shownRows = 1;
    m_firstRow = m_columnOffset = 0;
    m_topLine = m_leftColumn = 0;
    m_visible = 1;
    m_scrollDirection = SCROLL_NONE;
    m_selectedRow = m_selectedColumn = m_selectedIndex = 0;
    m_maxRows = uint8_t(MESHSCROLLBOX_SLOTS / Columns());
    for (int i = 0; i < m_meshCount; i++)
        if (CCollectibleMesh* mesh = m_slots[i].mesh) {
            // The mesh leaves its set before it is deleted, so the set isn't left holding a dead
            // pointer.
            if (mesh->fOwningSet)
                mesh->fOwningSet->RemoveOverlay(mesh);
            mesh->Delete();
        }
    for (SMeshSlot& slot : m_slots)
        slot = {nullptr, {0.0f, 0.0f, 0.0f, 1.0f}};
    m_meshCount = 0;
    m_highestRow = 0;
    m_nextColumn = m_rowsUsed = 0;
    ComputeWindow();
}

void CMeshScrollBox::SetVisible(bool visible)
{
    CScrollBox::SetVisible(visible);
    for (int i = 0; i < m_meshCount; i++)
        if (m_slots[i].mesh)
            m_slots[i].mesh->SetVisible(visible);
}

// The order matters: SetSelectorPosition reads the active state to decide whether the selector
// shows.
void CMeshScrollBox::SetVisiblyActive(bool active)
{
    SetActive(active);
    SetSelectorPosition();
}

// The index can lie past the last mesh when the last row is partly filled: with 3 columns and 4
// meshes, column 2 of row 1 is index 5 and gives null.
CCollectibleMesh* CMeshScrollBox::GetSelectedItem() const
{
    return m_selectedIndex >= 0 && m_selectedIndex < m_meshCount ? m_slots[m_selectedIndex].mesh : nullptr;
}

CFWorldNode* CMeshScrollBox::GetFocusUpNode() const
{
    const CECFrontEnd_MeshScrollBox* data = MeshBoxClassOf(this);
    return data ? CGameMode_FrontEndWorld::GetNodeByCrc(data->fFocusUp.crc) : nullptr;
}

CFWorldNode* CMeshScrollBox::GetFocusDownNode() const
{
    const CECFrontEnd_MeshScrollBox* data = MeshBoxClassOf(this);
    return data ? CGameMode_FrontEndWorld::GetNodeByCrc(data->fFocusDown.crc) : nullptr;
}

// The designer's third value, as the selection set orders its members.
uint8_t CMeshScrollBox::GetOrderKey() const
{
    const CECFrontEnd_MeshScrollBox* data = MeshBoxClassOf(this);
    // The fraction is dropped, so 2.9 gives 2. PostLoadFixup uses this same value as the top
    // margin.
    return data ? uint8_t(int(data->fValue3)) : 0;
}

// The byte order must match LoadSettings, and the return value is the number of bytes used.
int CMeshScrollBox::SaveSettings(unsigned char* block) const
{
    block[0] = uint8_t(m_selectedColumn);
    block[1] = uint8_t(m_selectedRow);
    block[2] = uint8_t(m_selectedIndex);
    return 3;
}

// The signed casts bring back negative values: a stored 255 becomes -1, for which GetSelectedItem
// gives null. The selector isn't moved here; that takes a call to SetSelectorPosition.
int CMeshScrollBox::LoadSettings(const unsigned char* block)
{
    m_selectedColumn = int8_t(block[0]);
    m_selectedRow = int8_t(block[1]);
    m_selectedIndex = int8_t(block[2]);
    return 3;
}
