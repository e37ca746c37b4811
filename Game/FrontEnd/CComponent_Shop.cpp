// The shop: the inventory, the basket and the screen's states.
#include "FrontEnd/CComponent_Shop.h"

#include <algorithm>
#include <cstdio>

#include "Characters/CPropPlayableCharacter.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/CPlayer.h"
#include "FrontEnd/CComponent_Zovudezorez.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CMeshScrollBox.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/CSelectionSet.h"
#include "FrontEnd/FrontEndInput.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "Props/CCollectible.h"
#include "Props/CCollectiblesManager.h"
#include "bKernel/bString.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {

constexpr float SHOP_MESH_SCALE = 0.5f;
constexpr int TEXT_CHARS = 64;
// The cost and stock stand at the two markers of the cost text.
constexpr char16_t COST_MARKER = u'#';

// Entry i names the node that Open() stores in m_texts[i], so the order has to follow the SHOPTEXT
// numbers.
const char* const TEXT_NAMES[SHOPTEXT_COUNT] = {"BuyString", "CancelString", "CompleteString",
                                                "YesString", "NoString",     "ConfirmString"};

CMode_Game* Game() { return CMode_Game::Get(); }

CFrontEnd_Manager* Manager()
{
    CMode_Game* game = Game();
    return game ? game->m_pFrontEndManager : nullptr;
}

// The number formatted into the 16-bit text, within its buffer.
void FormatNumber(char16_t (&out)[TEXT_CHARS], const char* format, int value)
{
    char narrow[TEXT_CHARS];
    // snprintf cuts a long result to the buffer and always ends it with a zero, so the widening
    // below reads a complete string.
    std::snprintf(narrow, sizeof(narrow), format, value);
    bkString8to16(out, narrow);
}

// The text with its first marker replaced by the cost and its second by the
// stock; numbers without a marker go at the end.
void FillCostText(char16_t (&out)[TEXT_CHARS], const char16_t* text, int cost, int stock)
{
    char16_t numbers[2][TEXT_CHARS];
    FormatNumber(numbers[0], "%d", cost);
    FormatNumber(numbers[1], "%d", stock);
    int n = 0, used = 0;
    const auto put = [&](const char16_t* s) {
        // Stops at 63 characters, which keeps the last place of the 64 for the closing zero.
        for (; *s && n < TEXT_CHARS - 1; s++)
            out[n++] = *s;
    };
    for (const char16_t* c = text ? text : u""; *c && n < TEXT_CHARS - 1; c++) {
        // With cost 50 and stock 3, "Price # (#)" becomes "Price 50 (3)". A third marker is copied
        // as an ordinary character.
        if (*c == COST_MARKER && used < 2) {
            put(numbers[used++]);
        } else {
            out[n++] = *c;
        }
    }
    // Starts from the numbers already placed: "Price #" becomes "Price 50 3", and "Price" alone
    // gives the same.
    for (; used < 2; used++) {
        put(u" ");
        put(numbers[used]);
    }
    out[n] = 0;
}

}   // namespace

// The stock is filled only here. Opening the shop does not refill it, so what was bought stays
// sold for as long as this object lives.
CComponent_Shop::CComponent_Shop(CFWorldNode* rootNode) : CFrontEnd_Component("Munshop", rootNode, 2000)
{
    InitShopInventory();
}

CComponent_Shop::~CComponent_Shop()
{
    if (GetPanel(SHOPPANEL))
        EnablePanel(SHOPPANEL, false);
    if (CFrontEnd_Manager* manager = Manager())
        manager->RemoveComponent(FRONTEND_SHOP);
}

void CComponent_Shop::InitShopInventory()
{
    // An item's index is also its collectible type. BuyItem, SellItem and SelectedItem all index
    // by type and depend on this.
    for (int i = 0; i < SHOP_ITEMS; i++)
        m_items[i] = {uint32_t(i), SHOP_COST, SHOP_STOCK, 0};
}

// The collected dots are the shop's currency; without a collectibles manager there is no money.
int CComponent_Shop::Money() const { return m_pCollectibles ? m_pCollectibles->m_collected[COLLECTIBLETYPE_DOT] : 0; }

// The dots are taken as soon as an item goes into the basket, not on completion. Two of an item
// costing 100 add 200 to the total, take 200 dots, lower the stock by 2 and raise the basket by 2.
// Whether the player can pay is not checked here; Browse does that first.
void CComponent_Shop::BuyItem(int type, uint8_t count)
{
    if (type < 0 || type >= SHOP_ITEMS || m_items[type].stock < count || !m_pCollectibles)
        return;
    SShopItem& item = m_items[type];
    const uint32_t price = item.cost * count;
    m_basketTotal += price;
    item.stock = uint8_t(item.stock - count);
    item.basket = uint8_t(item.basket + count);
    m_pCollectibles->m_collected[COLLECTIBLETYPE_DOT] -= int32_t(price);
}

// No more is given back than the basket holds.
void CComponent_Shop::SellItem(int type, uint8_t count)
{
    if (type < 0 || type >= SHOP_ITEMS || !m_pCollectibles)
        return;
    SShopItem& item = m_items[type];
    // With 2 in the basket, a request for 5 gives back 2, and the price below is worked out from
    // the 2.
    count = std::min(count, item.basket);
    // The sum is an int, so it can pass 255 and be caught before the stock is stored in eight
    // bits. The whole return is refused then, not a part of it.
    if (item.stock + count > 255)
        return;
    const uint32_t price = item.cost * count;
    item.basket = uint8_t(item.basket - count);
    item.stock = uint8_t(item.stock + count);
    // The total is unsigned; taking off no more than it holds keeps it from wrapping to a huge
    // number.
    m_basketTotal -= std::min(m_basketTotal, price);
    m_pCollectibles->m_collected[COLLECTIBLETYPE_DOT] += int32_t(price);
}

// The common end of buying and cancelling. The callers settle the baskets first, since the
// inventory redrawn here shows their counts.
void CComponent_Shop::EndTransactions()
{
    // Browse takes a total of zero as an empty basket: "Circle" then leaves without a question,
    // and the next item added brings up the completion text again.
    m_basketTotal = 0;
    UpdateInventory();
    ShowText(SHOPTEXT_COMPLETE, false);
    SetText(SHOPTEXT_CANCEL, "SHOP_EXIT");
}

void CComponent_Shop::CancelAllTransactions()
{
    for (SShopItem& item : m_items)
        if (item.basket)
            SellItem(int(item.type), item.basket);
    EndTransactions();
}

// Hands over what the basket holds. BuyItem has already taken the dots and lowered the stock, so
// neither is touched here.
void CComponent_Shop::ConcludeTransactions()
{
    if (!m_pPlayer)
        return;
    CMode_Game* game = Game();
    // Null without a game or when the status screen is of another class; the pills are still
    // counted then, only the screen's list is not told.
    auto* status = dynamic_cast<CComponent_Zovudezorez*>(game ? game->m_pStatusScreen : nullptr);
    for (SShopItem& item : m_items) {
        if (!item.basket)
            continue;
        switch (item.type) {
        case COLLECTIBLETYPE_HEALTH:
            m_pPlayer->IncMaxHealth(item.basket);
            m_pPlayer->SetMaxHealth();
            break;
        case COLLECTIBLETYPE_EXTRALIFE:
            m_pPlayer->IncLives(item.basket);
            break;
        case COLLECTIBLETYPE_CHROMEPILL:
        case COLLECTIBLETYPE_SLOWPILL:
        case COLLECTIBLETYPE_ELECTRICPILL:
        case COLLECTIBLETYPE_STOMPPILL:
        case COLLECTIBLETYPE_RIBBONPILL:
            // The collectible type is the index of the count as well, which lets the five pills
            // share one case.
            if (m_pCollectibles)
                m_pCollectibles->m_collected[item.type] += item.basket;
            if (status)
                status->AddItemToPowerPelletList(int(item.type), item.basket, 0.0f);
            break;
        default:
            break;
        }
        // Emptied without going back to the stock, unlike SellItem: these items are now the
        // player's.
        item.basket = 0;
    }
    EndTransactions();
}

// The slot is a row of the list, not a collectible type. Of the row's strings, 1 shows cost and
// stock, 2 what the player owns and 3 the basket; a missing one is skipped.
void CComponent_Shop::UpdateInventoryItem(int slot, const SShopItem& item)
{
    if (!m_pList)
        return;
    CFWorldNodeStringOverlay* const* texts = m_pList->GetStrings()[slot];
    char16_t text[TEXT_CHARS];
    if (texts[1]) {
        FillCostText(text, m_pList->m_pCostText ? m_pList->m_pCostText->text : nullptr, int(item.cost),
                     item.stock);
        texts[1]->SetString(text);
    }
    // Health and lives come from the player record and pills from the collected counts; what
    // matches no case shows 0.
    int owned = 0;
    if (m_pPlayer && item.type == COLLECTIBLETYPE_HEALTH)
        owned = m_pPlayer->Health();
    else if (m_pPlayer && item.type == COLLECTIBLETYPE_EXTRALIFE)
        owned = m_pPlayer->Lives();
    else if (m_pCollectibles && (item.type == COLLECTIBLETYPE_CHROMEPILL || item.type == COLLECTIBLETYPE_SLOWPILL ||
                                 item.type == COLLECTIBLETYPE_ELECTRICPILL || item.type == COLLECTIBLETYPE_RIBBONPILL))
        owned = m_pCollectibles->m_collected[item.type];
    else if (m_pCollectibles && item.type == 8)
        owned = m_pCollectibles->m_collected[COLLECTIBLETYPE_STOMPPILL];
    if (texts[2]) {
        FormatNumber(text, "%d ", owned);
        texts[2]->SetString(text);
    }
    if (texts[3]) {
        FormatNumber(text, "%d ", item.basket);
        texts[3]->SetString(text);
    }
}

void CComponent_Shop::UpdateInventory()
{
    // A shop opened without a player shows no figures at all, not even the money.
    if (!m_pPlayer)
        return;
    if (m_pMoney) {
        char16_t text[TEXT_CHARS];
        FormatNumber(text, " %d", Money());
        m_pMoney->SetString(text);
    }
    if (!m_pList)
        return;
    // Each row finds its item through its mesh's type. Row and type can differ, because items
    // without stock get no row when the shop opens.
    for (int i = 0; i < m_pList->GetNumberOfIcons(); i++)
        if (const CCollectibleMesh* mesh = m_pList->GetMeshes()[i].mesh)
            if (mesh->GetCollectibleType() >= 0 && mesh->GetCollectibleType() < SHOP_ITEMS)
                UpdateInventoryItem(i, m_items[mesh->GetCollectibleType()]);
}

// The pointer leads into m_items, so changes made through it are changes to the inventory. Null
// means nothing is selected or the type is not one the shop sells.
SShopItem* CComponent_Shop::SelectedItem()
{
    const CCollectibleMesh* mesh = m_pList ? m_pList->GetSelectedItem() : nullptr;
    const int type = mesh ? mesh->GetCollectibleType() : -1;
    return type >= 0 && type < SHOP_ITEMS ? &m_items[type] : nullptr;
}

void CComponent_Shop::ShowText(int text, bool on)
{
    if (m_texts[text])
        FrontEndSetShownAndEnabled(m_texts[text], on);
}

void CComponent_Shop::SetText(int text, const char* key)
{
    CFWorldNodeStringOverlay* overlay = m_texts[text];
    // An overlay without a string table keeps the text it has.
    if (overlay && overlay->fStringTable)
        overlay->SetString(overlay->fStringTable->FindString(key, 0));
}

void CComponent_Shop::ShowBuy()
{
    const SShopItem* item = SelectedItem();
    // The same conditions Browse sets for "Cross", so the prompt shows just when an item can be
    // added. It has to be worked out again after each change of selection, stock or money.
    ShowText(SHOPTEXT_BUY, item && item->stock > 0 && int(item->cost) <= Money());
}

void CComponent_Shop::Pushed(void* parameter)
{
    m_componentId = FRONTEND_SHOP;
    CFrontEnd_Component::Pushed(parameter);
    if (CPanel* panel = GetPanel(SHOPPANEL)) {
        m_pList = FrontEndWidgetAs<CShopScrollBox>(panel->GetWidget(SHOPWIDGET_LIST), FRONTENDCLASS_SHOPSCROLLBOX);
        m_pMoney = FrontEndWidgetAs<CMultiStringOverlay>(panel->GetWidget(SHOPWIDGET_MONEY), FRONTENDCLASS_MULTISTRING);
        m_pBackground = panel->GetNodeByName("Panel_BackgroundRight");
        if (m_pList)
            m_pList->SetClippingOverlay(dynamic_cast<CFWorldNodeOverlay*>(panel->GetNodeByName("ShopListClip")));
        EnablePanel(SHOPPANEL, false);
    }
    // Hashed once, so the sounds can be played by number later.
    m_soundAdd = bkStringCRC("s_shop_add.wav", 0);
    m_soundCancel = bkStringCRC("s_shop_cancel.wav", 0);
    m_soundPurchase = bkStringCRC("s_shop_purchase.wav", 0);
}

// Without a level, hero, player record or collectibles manager the panel
// shows empty: "Cross" and "Square" do nothing and "Circle" closes it.
void CComponent_Shop::Start()
{
    CMode_Game* game = Game();
    CFrontEnd_Manager* manager = Manager();
    // 1.
    if (manager)
        manager->LoadSettings(FRONTEND_SHOP);
    if (GetPanel(SHOPPANEL))
        EnablePanel(SHOPPANEL, true);
    // Confirm makes the same move again once a question has been answered.
    feModeStack->MoveMode(FMODEMOVE_TOP, this, nullptr);
    SetOpaqueFlags(0xc0000000, 0xc0000000);
    SetOpaqueFlags(0, 0x10000000);
    SetPollFlags(0x50000000, 0x50000000);
    CFModeStack::ForceUpdateFlags();
    // 2.
    m_pCollectibles = game ? game->m_pCollectiblesManager : nullptr;
    // Looked up on each opening, since the level and its hero may have changed since the last one.
    CCharacterManager* characters = game && game->m_pLevelWorld ? game->m_pLevelWorld->GetCharacterManager() : nullptr;
    auto* hero = characters ? dynamic_cast<CPropPlayableCharacter*>(characters->m_pMainCharacter) : nullptr;
    m_pPlayer = hero ? hero->m_pPlayer : nullptr;
    // A "Cross" still held from opening the shop would otherwise put the first item into the
    // basket.
    m_state = SHOPSTATE_WAITRELEASE;
    if (!m_pCollectibles || !m_pPlayer) {
        // Cleared when only the collectibles manager is missing too, so a null player alone marks
        // the empty shop. Browse, UpdateInventory and ConcludeTransactions test nothing else for
        // it.
        m_pPlayer = nullptr;
        return;
    }
    Open();
}

void CComponent_Shop::Open()
{
    // 3.
    for (SShopItem& item : m_items)
        item.basket = 0;
    m_basketTotal = 0;
    if (m_pList) {
        // The list is rebuilt on opening only. An item that sells out while browsing keeps its
        // row, with stock 0, until the next opening.
        m_pList->Clear();
        m_pList->AlterToColour(255, 255, 255, 0, 0.0f, 0);
        m_pList->DirtyColour();
        for (const SShopItem& item : m_items)
            if (item.stock > 0)
                m_pList->AddMeshToScrollBox(int(item.type), SHOP_MESH_SCALE);
    }
    // 4.
    for (int i = 0; i < SHOPTEXT_COUNT; i++)
        m_texts[i] = dynamic_cast<CFWorldNodeStringOverlay*>(CGameMode_FrontEndWorld::GetNodeByName(TEXT_NAMES[i]));
    // The question's three texts wait for Ask, and the completion text waits for the first item in
    // the basket.
    for (int text : {SHOPTEXT_YES, SHOPTEXT_NO, SHOPTEXT_CONFIRM, SHOPTEXT_COMPLETE})
        ShowText(text, false);
    SetText(SHOPTEXT_CANCEL, "SHOP_EXIT");
    SetText(SHOPTEXT_BUY, "SHOP_BUYITEM");
    // 5.
    UpdateInventory();
    if (m_pList)
        m_pList->UpdateTextPositions(0.0f);
    ShowBuy();
}

void CComponent_Shop::Update()
{
    CFrontEnd_Component::Update();
    CheckPanels();
    switch (m_state) {
    case SHOPSTATE_WAITRELEASE:
        // Without controllers there is nothing to wait for, so browsing begins on the next Update.
        if (!m_pControllers || FrontEndChannelValue(m_pControllers, CONTROL_CROSS, nullptr) == 0)
            m_state = SHOPSTATE_BROWSING;
        break;
    case SHOPSTATE_BROWSING: Browse(); break;
    case SHOPSTATE_ASKCANCEL:
    case SHOPSTATE_ASKBUY: Confirm(); break;
    default: break;
    }
}

void CComponent_Shop::Leave()
{
    if (GetPanel(SHOPPANEL))
        EnablePanel(SHOPPANEL, false);
    if (CFrontEnd_Manager* manager = Manager()) {
        // The settings are stored while the screen is still open; Start loads them again.
        manager->SaveSettings(FRONTEND_SHOP);
        manager->ClosePanel(FRONTEND_SHOP);
    }
}

void CComponent_Shop::Ask(EShopState state)
{
    // With the panel inactive the list's selection stays put while the question is up.
    if (CPanel* panel = GetPanel(SHOPPANEL))
        panel->SetActive(false, m_pSelectionSet);
    // Confirm reads these two buttons as no and yes. The press that brought up the question must
    // not answer it as well.
    BlockInputChannelUntilZero(CONTROL_CIRCLE);
    BlockInputChannelUntilZero(CONTROL_CROSS);
    for (int text : {SHOPTEXT_COMPLETE, SHOPTEXT_CANCEL, SHOPTEXT_BUY})
        ShowText(text, false);
    for (int text : {SHOPTEXT_CONFIRM, SHOPTEXT_YES, SHOPTEXT_NO})
        ShowText(text, true);
    m_state = state;
}

void CComponent_Shop::Browse()
{
    if (m_eventKind == FRONTENDEVENT_FOCUSMOVED)
        ShowBuy();
    if (Released(CONTROL_CIRCLE)) {
        FrontEndPlaySound(m_soundBack, 255, 0);
        if (m_basketTotal == 0) {
            // With an empty basket nothing is given back; the call only resets the texts and the
            // figures before the shop closes.
            CancelAllTransactions();
            FrontEndPlaySound(m_soundBack, 255, 0);
            Leave();
        } else {
            Ask(SHOPSTATE_ASKCANCEL);
        }
        return;
    }
    // Tested after "Circle", so that a shop without a player can still be closed.
    if (!m_pPlayer)
        return;
    if (Released(CONTROL_SQUARE)) {
        FrontEndPlaySound(m_soundSelect, 255, 0);
        Ask(SHOPSTATE_ASKBUY);
        return;
    }
    if (Released(CONTROL_CROSS)) {
        // The add sound plays for a refused item too.
        FrontEndPlaySound(m_soundAdd, 255, 0);
        SShopItem* item = SelectedItem();
        // BuyItem checks the stock but not the money, so this test is what keeps the dots from
        // going below zero.
        if (!item || item->stock == 0 || int(item->cost) > Money())
            return;
        // Must come before BuyItem, while the total still tells that this is the first item. From
        // now on "Circle" cancels a basket instead of leaving.
        if (m_basketTotal == 0) {
            SetText(SHOPTEXT_CANCEL, "SHOP_CANCEL");
            ShowText(SHOPTEXT_COMPLETE, true);
            SetText(SHOPTEXT_COMPLETE, "SHOP_COMPLETE");
            ShowText(SHOPTEXT_BUY, true);
        }
        BuyItem(int(item->type), 1);
        UpdateInventory();
        // The purchase has just lowered both stock and money, so the buy prompt may have to go
        // again.
        ShowBuy();
    }
}

// Answers both questions, with the state telling them apart. A no changes nothing in the basket.
// After a yes to cancelling the shop stays open with an empty basket, and the next "Circle" leaves
// it.
void CComponent_Shop::Confirm()
{
    const bool yes = Released(CONTROL_CROSS);
    if (!yes && !Released(CONTROL_CIRCLE))
        return;
    if (GetPanel(SHOPPANEL))
        EnablePanel(SHOPPANEL, true);
    feModeStack->MoveMode(FMODEMOVE_TOP, this, nullptr);
    if (yes && m_state == SHOPSTATE_ASKBUY) {
        FrontEndPlaySound(m_soundPurchase, 255, 0);
        ConcludeTransactions();
    } else if (yes) {
        FrontEndPlaySound(m_soundCancel, 255, 0);
        CancelAllTransactions();
    }
    for (int text : {SHOPTEXT_CONFIRM, SHOPTEXT_YES, SHOPTEXT_NO})
        ShowText(text, false);
    // Set last, because the branches above still need to know which question was asked.
    m_state = SHOPSTATE_BROWSING;
}

void CComponent_Shop::Render() { CFMode::Render(); }
