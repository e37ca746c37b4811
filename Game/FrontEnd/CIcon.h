// Icons: buttons with up to two text labels that follow them around.
//
// An icon is a texture overlay of entity class FrontEnd_Icon (or one derived
// from it) with the button's four looks. Its labels are copies of the
// front-end world's template "StockOverlay 2", made beside the icon (under
// the icon's parent) when it is initialised, each with a string-table key, an
// offset from the icon and a scale from the designer's record. Whoever moves
// the icon moves the labels with UpdateTextPositions, which keeps where each
// label was last sent. The level pictures of level select and the collector
// cards are icons; icon scroll boxes (CIconScrollBox.h) lay them out.
//
// A shop item is an icon that also shows a price description in its second
// label ("%" and the character after it mark where the price and the maximum
// go) and two counts copied from the template "NumberStockOverlay": how many
// of its kind the player owns, and a second byte that nothing sets.
#pragma once
#include <cstdint>

#include "FrontEnd/CButton.h"

class CFWorldNodeStringOverlay;
class CECFrontEnd_Icon;
struct _TBStringTableString;

constexpr int ICON_LABELS = 2;

// The icon record of a node of class FrontEnd_Icon, FrontEnd_ShopItem or
// FrontEnd_CollectorsCard; null for any other.
const CECFrontEnd_Icon* IconClassOf(const CFWorldNode* node);

class CIcon : public CButton {
public:
    // The widget number in every pass; after pass 0 the looks, the focus links
    // (the icon itself), the label offsets, the enabled flag; out of the passes.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The button's update, then the labels'.
    void Update() override;

    // The three textures from the record, and the labels made (see the .cpp).
    virtual void Init();
    // The button's SetVisible; the labels follow.
    virtual void SetVisible(bool visible);
    // Sends each label to the point plus its offset over `time` seconds.
    virtual void UpdateTextPositions(float x, float y, float time);
    // Slides each label from the first point plus its offset to the second over `time` seconds.
    virtual void UpdateTextPositionsFrom(float x0, float y0, float x1, float y1, float time);
    // Label 0 or 1; null for another index or a label the icon lacks.
    CFWorldNodeStringOverlay* GetLabel(int index) const;

    _TBStringTableString* m_labelEntries[ICON_LABELS] = {};
    int32_t m_word = 0;
    CFWorldNodeStringOverlay* m_labels[ICON_LABELS] = {};
    float m_labelOffsets[ICON_LABELS][4] = {};
    float m_labelTargets[ICON_LABELS][4] = {};
};

// The item kinds of a shop item, by what its first count shows.
enum EShopItemKind : int32_t {
    SHOPITEM_CHROMEPILL = 0,    // collectible type 6
    SHOPITEM_SLOWPILL = 1,      // type 7
    SHOPITEM_RIBBONPILL = 2,    // type 13
    SHOPITEM_ELECTRICPILL = 3,  // type 11
    SHOPITEM_PICKUPSECOND = 4,  // the current character's lives (its player record's second word)
    SHOPITEM_PICKUPFIRST = 5,   // its health (the record's first word)
    SHOPITEM_NONE = 6,          // shows 0
};

class CShopItem : public CIcon {
public:
    // The icon's; after pass 0 the kind, price and maximum.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The icon's, the two counts made beside it, and the description.
    void Init() override;
    // The icon's SetVisible; the counts follow.
    void SetVisible(bool visible) override;
    // The icon's, then the counts 250 and 300 to the right of label 0's target.
    void UpdateTextPositions(float x, float y, float time) override;

    // Label 1 from its template with the price and maximum, and the counts (only in a level).
    void UpdateDescriptionString();

    int32_t m_itemKind = SHOPITEM_NONE;
    uint16_t m_price = 0;
    uint8_t m_maximum = 0;
    uint8_t m_secondCount = 0;
    CFWorldNodeStringOverlay* m_pFirstCount = nullptr;
    CFWorldNodeStringOverlay* m_pSecondCount = nullptr;
};
