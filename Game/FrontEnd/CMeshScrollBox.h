// The mesh scroll box and the shop's list.
//
// A mesh box lays up to ten pick-up meshes out in rows and columns, shows a
// window of whole rows of them, and moves a selection row by row with the
// pad; a step past the window slides it by whole rows over the slide time.
// Its meshes come only from AddMeshToScrollBox and belong to the box. Each
// mesh draws itself through its own camera, fixed 60 in front of it, clipped
// to the clipping overlay's area. A selector overlay, when the designer
// names one, marks the selected row.
//
// The shop box fills itself with copies of the front-end object bank's mesh
// for each collectible type it is given, each row with four texts (the
// item's description, the cost label and two numbers) that follow its mesh
// at their offsets.
#pragma once
#include <cstdint>

#include "FrontEnd/CScrollBox.h"

class CCollectibleMesh;
class CFWorldNodeOverlay;
class CFWorldNodeStringOverlay;
struct _TBStringTableString;

constexpr int MESHSCROLLBOX_SLOTS = 10;
// The mesh cameras stand this far in front of their meshes.
constexpr float MESHSCROLLBOX_CAMERA_DISTANCE = 60.0f;
// The box size of an added mesh.
constexpr float MESHSCROLLBOX_MESH_SIZE = 128.0f;

struct SMeshSlot {
    CCollectibleMesh* mesh;
    float position[4];
};

class CMeshScrollBox : public CScrollBox {
public:
    // After pass 0: the record's values and the geometry (see the .cpp).
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The meshes updated and turned; a slide ended once its time has passed.
    void Update() override;
    // Slides the window by whole rows; only while idle.
    void ScrollUp(unsigned char rows, unsigned char unused) override;
    void ScrollDown(unsigned char rows, unsigned char unused) override;
    // The base's size and the three selection bytes.
    int GetSaveSize() const override { return CScrollBox::GetSaveSize() + 3; }
    // The selected column, row and index; 3.
    int SaveSettings(unsigned char* block) const override;
    int LoadSettings(const unsigned char* block) override;

    // No rows yet; the selector fitted and placed.
    virtual void Init();
    // Deletes the meshes and starts again empty.
    virtual void Clear();
    // The scroll box's SetVisible, then every mesh's.
    virtual void SetVisible(bool visible);
    // Active or not, and the selector placed again.
    virtual void SetVisiblyActive(bool active);

    // Appends the mesh at its home; a scale of 0 keeps its own; refused past ten meshes.
    void AddMeshToScrollBox(CCollectibleMesh* mesh, float scale);
    // The meshes are drawn clipped to the overlay's area.
    void SetClippingOverlay(CFWorldNodeOverlay* overlay);
    // The selection one row down or up, sliding the window past its end; only while idle.
    void IncrementRow();
    void DecrementRow();
    // Marks the selected row with the selector, or hides it outside the window.
    void SetSelectorPosition();
    int GetSelectedItemIndex() const { return m_selectedIndex; }
    int GetSelectedRow() const { return m_selectedRow; }
    // The selected mesh, or null.
    CCollectibleMesh* GetSelectedItem() const;
    int GetNumberOfIcons() const { return m_meshCount; }
    SMeshSlot* GetMeshes() { return m_slots; }
    // The nodes the designer named for moving up and down, looked up now; null when none.
    CFWorldNode* GetFocusUpNode() const;
    CFWorldNode* GetFocusDownNode() const;
    // The order key in the selection set.
    uint8_t GetOrderKey() const;
    bool Sliding() const { return m_scrollDirection != SCROLL_NONE; }

    // Where a slot's mesh stands: column c, and k, its row's place in the window counted from 1.
    float HomeX(int column) const;
    float HomeY(int place) const;

    float m_slideTime = 1.0f;
    CFWorldNodeOverlay* m_pSelector = nullptr;
    int32_t m_hasSelector = 0;
    int8_t m_nextColumn = 0;
    int8_t m_rowsUsed = 0;
    SMeshSlot m_slots[MESHSCROLLBOX_SLOTS] = {};
    CFWorldNodeOverlay* m_pClippingOverlay = nullptr;
    uint8_t m_meshCount = 0;
    uint8_t m_maxRows = 0;
    uint8_t m_firstShownIndex = 0;
    uint8_t m_firstRow = 0;
    uint8_t m_columnOffset = 0;
    int8_t m_selectedRow = 0;
    int8_t m_selectedColumn = 0;
    int8_t m_selectedIndex = 0;
    uint8_t m_meshesPerWindow = 0;
    uint8_t m_rotating = 0;
    float m_rotateSpeed = 1.0f;
    uint8_t m_highestRow = 0;
    float m_columnGap = 0.0f;
    float m_rowGap = 0.0f;
    float m_leftMargin = 0.0f;
    float m_topMargin = 0.0f;
    float m_iconWidth = 0.0f;
    float m_iconHeight = 0.0f;
    float m_cellWidth = 0.0f;
    float m_cellHeight = 0.0f;

protected:
    // The grid's columns (at least 1).
    int Columns() const { return m_totalColumns ? m_totalColumns : 1; }
    // The meshes of each row from `first` (for `count` rows) slide to their homes at `place(row)` over the time.
    void SlideRows(int first, int count, int placeOffset, float time);
    // The meshes of the rows now in the window slide home and are shown.
    void SlideWindowHome(float time);

private:
    // The window's columns and rows from the box's size and the cell size.
    void ComputeWindow();
    // The selector scaled to the box's cell.
    void FitSelector(float height);
};

class CShopScrollBox : public CMeshScrollBox {
public:
    // The mesh box's, then the four text offsets.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    void Update() override;
    // The mesh box's slide, the texts following.
    void ScrollUp(unsigned char rows, unsigned char unused) override;
    void ScrollDown(unsigned char rows, unsigned char unused) override;
    // The mesh box's Init; the templates and the cost text found; the texts placed.
    void Init() override;
    // The mesh box's Clear, every row text deleted, and Init again.
    void Clear() override;
    // The mesh box's SetVisible, then the shown rows' descriptions shown (whatever the argument).
    void SetVisible(bool visible) override;
    void SetVisiblyActive(bool active) override;
    // The texture overlay's draw within the clip area.
    void Render() override;

    // A copy of the object bank's mesh of the type with its four row texts; nothing
    // for a type without a bank mesh or past ten meshes.
    void AddMeshToScrollBox(int type, float scale);
    // Each row's texts to their mesh's position plus their offsets over the time.
    void UpdateTextPositions(float time);
    // The row texts: description, cost label, first and second number of each slot.
    CFWorldNodeStringOverlay* (*GetStrings())[4] { return m_texts; }

    float m_offsets[4][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    CFWorldNodeStringOverlay* m_texts[MESHSCROLLBOX_SLOTS][4] = {};
    float m_targets[MESHSCROLLBOX_SLOTS][4][4] = {};
    CFWorldNodeStringOverlay* m_pTextTemplate = nullptr;     // "StockOverlay 2"
    CFWorldNodeStringOverlay* m_pNumberTemplate = nullptr;   // "NumberStockOverlay"
    int32_t m_updateWord = 0;
    _TBStringTableString* m_pCostText = nullptr;             // "ITEM_COSTSTOCK"

private:
    // The slot's four texts to its mesh's position plus their offsets over the time.
    void PlaceTexts(int slot, float time);
    // A copy of the template with the text under the box, drawn above it.
    CFWorldNodeStringOverlay* MakeText(CFWorldNodeStringOverlay* source, const char16_t* text, bool shown);
    // Deletes every row text.
    void DeleteTexts();
};
