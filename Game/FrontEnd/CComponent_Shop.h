// The in-level shop: the player browses a list of items, puts them into a
// basket (paying at once with collected dots), then confirms the purchase or
// cancels it, which refunds the basket.
//
// Stock and prices are kept for as long as the screen object lives; the
// basket only for one visit: leaving is possible only from browsing with an
// empty basket, so a visit never ends with unconfirmed items. A confirmed
// basket gives its items: maximum health, lives or power-pill counts.
#pragma once
#include <cstdint>

#include "FrontEnd/CFrontEnd_Component.h"

class CCollectiblesManager;
class CFWorldNode;
class CFWorldNodeStringOverlay;
class CMultiStringOverlay;
class CPlayer;
class CShopScrollBox;

constexpr int SHOP_ITEMS = 32;
constexpr uint32_t SHOP_COST = 50;
constexpr uint8_t SHOP_STOCK = 1;

struct SShopItem {
    uint32_t type;
    uint32_t cost;     // dots for one
    uint8_t stock;     // left to buy
    uint8_t basket;    // bought this visit, not yet confirmed
};

enum EShopState : int32_t {
    SHOPSTATE_WAITRELEASE = 0,   // the press that opened the shop buys nothing
    SHOPSTATE_BROWSING = 1,
    SHOPSTATE_ASKCANCEL = 2,
    SHOPSTATE_ASKBUY = 3,
};

enum : int {
    SHOPPANEL = 10,
    SHOPWIDGET_MONEY = 45,
    SHOPWIDGET_LIST = 46,
};

// The shop's texts in the front-end world.
enum EShopText : int {
    SHOPTEXT_BUY = 0,
    SHOPTEXT_CANCEL,
    SHOPTEXT_COMPLETE,
    SHOPTEXT_YES,
    SHOPTEXT_NO,
    SHOPTEXT_CONFIRM,
    SHOPTEXT_COUNT,
};

class CComponent_Shop : public CFrontEnd_Component {
public:
    // Screen 7, every item at its price and stock.
    explicit CComponent_Shop(CFWorldNode* rootNode = nullptr);
    // Hides panel 10 and leaves the manager's table.
    ~CComponent_Shop() override;

    // Binds the panel and its list, hides it, takes the sounds.
    void Pushed(void* parameter) override;
    // The panel check, then the state's handler.
    void Update() override;
    void PostPop(void*) override {}
    void Render() override;
    // Shows the list of the items in stock, an empty basket (see the .cpp).
    void Start() override;
    void Stop() override {}
    void PostChildUpdate(int) override {}

    // Every item of its type at cost 50, stock 1, nothing in the basket.
    void InitShopInventory();
    // `count` of the type from stock into the basket, paid at once; nothing without enough stock.
    void BuyItem(int type, uint8_t count);
    // `count` of the type from the basket back to stock, refunded; at most what the basket holds.
    void SellItem(int type, uint8_t count);
    // Every basket refunded.
    void CancelAllTransactions();
    // Every basket given to the hero.
    void ConcludeTransactions();
    // The money and every row's numbers shown again.
    void UpdateInventory();
    // The row of the slot: the cost and stock, what the hero owns, the basket.
    void UpdateInventoryItem(int slot, const SShopItem& item);

    // The rest of Start once the hero's record and the collectibles manager are
    // taken: an empty basket, the list of the items in stock, the texts.
    void Open();
    // The dots the hero holds.
    int Money() const;
    // The item of the selected row, or null.
    SShopItem* SelectedItem();

    SShopItem m_items[SHOP_ITEMS] = {};
    uint32_t m_basketTotal = 0;
    CShopScrollBox* m_pList = nullptr;
    CMultiStringOverlay* m_pMoney = nullptr;
    CFWorldNode* m_pBackground = nullptr;
    uint32_t m_soundAdd = 0;
    uint32_t m_soundCancel = 0;
    uint32_t m_soundPurchase = 0;
    CCollectiblesManager* m_pCollectibles = nullptr;
    CPlayer* m_pPlayer = nullptr;
    int32_t m_state = SHOPSTATE_WAITRELEASE;
    CFWorldNodeStringOverlay* m_texts[SHOPTEXT_COUNT] = {};

private:
    bool Released(int channel) const { return (m_channelState[channel] & FRONTENDCHANNEL_RELEASED) != 0; }
    // "BuyString" shown only when the selected item is affordable and in stock.
    void ShowBuy();
    // The text shown or hidden.
    void ShowText(int text, bool on);
    // The text's string of the key.
    void SetText(int text, const char* key);
    // The basket emptied: the money and rows again, "CompleteString" hidden, "CancelString" "SHOP_EXIT".
    void EndTransactions();
    // Asks to cancel or to buy.
    void Ask(EShopState state);
    // The purchase and confirm handlers.
    void Browse();
    void Confirm();
    // Closes the shop.
    void Leave();
};
