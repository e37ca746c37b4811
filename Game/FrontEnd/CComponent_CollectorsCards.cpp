// The collector cards' gallery.
#include "FrontEnd/CComponent_CollectorsCards.h"

#include "Dialogue/CConversationManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/CFrontEnd_TextureBox.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CIcon.h"
#include "FrontEnd/CIconScrollBox.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/FrontEndHints.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "frRuntime/frLightingRig.h"

// The position in this table is the card's number: it picks the bit in the masks, the text entry
// and the picture. Reordering the names would make bits already stored in the unlockables block
// stand for other cards.
const char* const g_collectorsCards[COLLECTORSCARDS] = {
    "cc_rusko",          "cc_dorran",         "cc_tavo",           "cc_moxa",
    "cc_vudor",          "cc_ancient defender", "cc_critter",      "cc_henchman",
    "cc_vidovi",         "cc_mech lummox",    "cc_scutter",        "cc_spectral nme 1",
    "cc_spectral nme 2", "cc_spectral nme 3", "cc_spiked grunt",   "cc_spinner",
    "cc_organic grunt",  "cc_ancient temple", "cc_zarvos pit",     "cc_gogekka 1",
    "cc_gogekka 2",      "cc_goen 1",         "cc_goen 2",         "cc_mountains 1",
    "cc_mountains 2",    "cc_mountains 3",    "cc_outcast outpost 1", "cc_outcast outpost 2",
    "cc_spectral realm 1", "cc_spectral realm 2", "cc_spectral realm 3", "cc_mun village",
    "cc_archeologist",   "cc_old hero",       "cc_construction worker", "cc_spectral fiend",
    "cc_Munstatue",      "cc_crystal",        "cc_gulpino",        "cc_gulpo render",
    "cc_gulpetta",       "cc_vezez render",   "cc_boss 1",         "cc_boss 2",
    "cc_poster 1",       "cc_poster 2",       "cc_poster 3",       "cc_poster 4",
    "cc_spectral syphon", "cc_robo grunt",    "cc_robo tank 1",    "cc_robo tank 2",
    "cc_mekko",          "cc_Concept1",       "cc_Concept2",       "cc_Concept3",
    "cc_Concept4",       "cc_Concept5",       "cc_Concept6",       "cc_Concept7",
};

namespace {

constexpr const char* CARD_SETS[2] = {"museummenus_collectorscardslarge1", "museummenus_collectorscardslarge2"};
constexpr const char* NEW_CARD = "cc_new_card01";
constexpr const char* QUESTION_CARD = "cc_question_card01";
constexpr const char* SELECTED_CARD = "Card_SelectedCard";
constexpr const char* CARD_NUMBER = "Card_Number";
constexpr const char* CARD_TRIGGER = "CardTrigger";
// The hint panel's icons 238 and 239 (its first and third), and the title.
constexpr uint32_t HINT_238 = FRONTENDHINT_202;
constexpr uint32_t HINT_239 = FRONTENDHINT_203;
constexpr uint32_t HINT_TITLE = FRONTENDHINT_TITLE;
// Where InitCard is told the card stands from the box.
constexpr float CARD_OFFSET_X = 12.0f;
constexpr float CARD_OFFSET_Y = 8.0f;
constexpr float CLOSING_SECONDS = 0.5f;
constexpr int DISCERROR_CHILD = 15;
constexpr uint32_t CHILD_OPAQUE = 0xffffffc4;

CMode_Game* Game() { return CMode_Game::Get(); }

// Null while there is no game, so callers test the result before using it.
CFrontEnd_Manager* Manager()
{
    CMode_Game* game = Game();
    return game ? game->m_pFrontEndManager : nullptr;
}

// A texture of the front-end world's clients by name.
CFTextureResource* WorldTexture(const char* name)
{
    CMode_Game* game = Game();
    CFMode* world = game ? game->m_pFrontEndWorld : nullptr;
    return world ? dynamic_cast<CFTextureResource*>(world->FindResourceClient(bkStringLwrCRC(name, 0), 0, FRESOURCECLIENT_ALL))
                 : nullptr;
}

bool Released(const uint8_t* states, int channel) { return states[channel] & FRONTENDCHANNEL_RELEASED; }

}   // namespace

CComponent_CollectorsCards::CComponent_CollectorsCards(CFWorldNode* rootNode)
    : CFrontEnd_Component("Cards", rootNode, 2000)
{
}

// Gives the pictures back, then takes this screen's slot addresses out of the nodes, so that no
// node keeps an address inside the freed screen. The manager, if there still is one, forgets the
// screen last.
CComponent_CollectorsCards::~CComponent_CollectorsCards()
{
    ReleaseCardTextures();
    // The cards, the box and the large card live in the front-end world, which can outlive this screen.
    for (CCollectorsCard*& card : m_cards)
        if (card && card->fWatcher == reinterpret_cast<CFWorldNode**>(&card))
            card->fWatcher = nullptr;
    // Cleared only when it is this screen's own slot, because Pushed leaves a watcher that was
    // already there in place.
    if (m_pScrollBox && m_pScrollBox->fWatcher == reinterpret_cast<CFWorldNode**>(&m_pScrollBox))
        m_pScrollBox->fWatcher = nullptr;
    if (m_pSelectedCard && m_pSelectedCard->fWatcher == reinterpret_cast<CFWorldNode**>(&m_pSelectedCard))
        m_pSelectedCard->fWatcher = nullptr;
    if (CFrontEnd_Manager* manager = Manager())
        manager->RemoveComponent(FRONTEND_COLLECTORCARDS);
}

bool CComponent_CollectorsCards::IsCollected(uint8_t card) const
{
    // One bit per card, 32 to a word: card 37 is bit 5 of the second collected word (37 / 32 = 1,
    // 37 % 32 = 5). A number past the table counts as not collected.
    return card < COLLECTORSCARDS && (m_masks[CARDMASK_COLLECTED + card / 32] >> (card % 32) & 1u);
}

bool CComponent_CollectorsCards::IsUnlocked(uint8_t card) const
{
    // Laid out like the collected bits, from CARDMASK_UNLOCKED on. SetCardCollected does not set
    // this bit, so code that accepts either state has to test both.
    return card < COLLECTORSCARDS && (m_masks[CARDMASK_UNLOCKED + card / 32] >> (card % 32) & 1u);
}

// A collected card whose picture did not load shows the question card.
CFTextureResource* CComponent_CollectorsCards::IconPicture(int card) const
{
    if (IsCollected(uint8_t(card))) {
        // The slot is null until CreateCardTextures has run, and the picture may still be loading
        // after it.
        CFTextureResource* own = m_cardTextures[card];
        return own && own->fIsLoaded() ? own : m_pQuestionCard;
    }
    // An unlocked card keeps its own picture hidden behind the new-card one until it is collected.
    return IsUnlocked(uint8_t(card)) ? m_pNewCard : m_pQuestionCard;
}

void CComponent_CollectorsCards::WriteMasks() const
{
    CMode_Game* game = Game();
    if (!game)
        return;
    // The four masks go to offsets 0, 4, 8 and 12 of the unlockables block, the same places
    // ReadMasks takes them from; the two must change together.
    for (int i = 0; i < CARDMASKS; i++)
        game->m_unlockables.SetU32(4 * i, m_masks[i]);
}

void CComponent_CollectorsCards::ReadMasks()
{
    CMode_Game* game = Game();
    if (!game)
        return;
    for (int i = 0; i < CARDMASKS; i++)
        m_masks[i] = game->m_unlockables.U32(4 * i);
    // The pictures follow the fresh masks. Slots without an icon are passed over, as when Pushed
    // reads the masks before it has made the copies.
    for (int card = 0; card < COLLECTORSCARDS; card++)
        if (m_cards[card])
            m_cards[card]->SetTexture(IconPicture(card));
}

void CComponent_CollectorsCards::SetCardCollected(uint8_t card)
{
    // The type allows numbers up to 255, and 255 / 32 would reach seven words past the first
    // collected one.
    if (card >= COLLECTORSCARDS)
        return;
    // The bit is set before the picture is chosen, because IconPicture reads the mask to decide.
    m_masks[CARDMASK_COLLECTED + card / 32] |= 1u << (card % 32);
    if (m_cards[card])
        m_cards[card]->SetTexture(IconPicture(card));
    WriteMasks();
}

void CComponent_CollectorsCards::SetCardUnlocked(uint8_t card)
{
    if (card >= COLLECTORSCARDS)
        return;
    // Only the unlocked bit changes; the card counts as collected once it has been viewed in
    // Update.
    m_masks[CARDMASK_UNLOCKED + card / 32] |= 1u << (card % 32);
    if (m_cards[card])
        m_cards[card]->SetTexture(m_pNewCard);
    WriteMasks();
}

// Called again, the pictures of the last call go first. A collected card
// shows its own picture (it is unlocked as well), an unlocked one the
// new-card picture.
void CComponent_CollectorsCards::CreateCardTextures()
{
    ReleaseCardTextures();
    if (!feResourceHandler)
        return;
    for (int card = 0; card < COLLECTORSCARDS; card++) {
        char name[64];
        // Card 0, "cc_rusko", asks for the texture "cc_rusko_128".
        bkStringNPrintf(name, sizeof name, "%s_128", g_collectorsCards[card]);
        // The pictures are split over two sets by card number: up to and including
        // COLLECTORSCARDS_FIRSTSET_LAST they come from the first, the rest from the second. Moving
        // a card across that border in the name table also changes the set it is looked for in.
        const char* set = CARD_SETS[card <= COLLECTORSCARDS_FIRSTSET_LAST ? 0 : 1];
        auto* texture = new ("File", 0, BALLOC_GAME) CFTextureResource(bkStringLwrCRC(set, 0), name);
        // The pointer RegisterClient returns is the one kept, and the one ReleaseCardTextures
        // later releases.
        m_cardTextures[card] = static_cast<CFTextureResource*>(feResourceHandler->RegisterClient(texture, this, 0));
    }
    // The bits are already set, so these calls serve to choose the pictures. Collected is asked
    // first because such a card may be unlocked too. A picture that is not loaded yet leaves the
    // question card showing until the choice is made again, as Start does through ReadMasks.
    for (int card = 0; card < COLLECTORSCARDS; card++) {
        if (IsCollected(uint8_t(card)))
            SetCardCollected(uint8_t(card));
        else if (IsUnlocked(uint8_t(card)))
            SetCardUnlocked(uint8_t(card));
    }
}

// The cards and the large card let go of the pictures first, so that the
// last reference is this screen's; once the front-end world has gone (its
// nodes are watched) there is nothing to point away.
void CComponent_CollectorsCards::ReleaseCardTextures()
{
    for (int card = 0; card < COLLECTORSCARDS; card++) {
        // A reference to the slot, so that setting it to null below empties the array entry itself
        // and a later call skips it.
        CFTextureResource*& texture = m_cardTextures[card];
        if (!texture)
            continue;
        // Only a node that still shows this very picture is pointed away; one that shows the
        // new-card or question picture is left as it is.
        if (m_cards[card] && m_cards[card]->fTexture == texture)
            m_cards[card]->SetTexture(m_pQuestionCard);
        if (m_pSelectedCard && m_pSelectedCard->fTexture == texture)
            m_pSelectedCard->SetTexture(m_pQuestionCard);
        if (texture->fRefCount > 0)
            texture->Release();
        texture = nullptr;
    }
}

// 1. The masks and the pictures of the front-end world; the panels' widgets.
// 2. The gallery and the large card hidden; the hint panel.
// 3. Sixty copies of the template card in the box, each with a copy of the
//    template picture box under it and a copy of the number beside it.
void CComponent_CollectorsCards::Pushed(void* parameter)
{
    m_componentId = FRONTEND_COLLECTORCARDS;
    CFrontEnd_Component::Pushed(parameter);
    m_newlyCollected = 0;
    // Both shared pictures are looked up before ReadMasks, which hands them to the cards through
    // IconPicture.
    m_pNewCard = WorldTexture(NEW_CARD);
    m_pQuestionCard = WorldTexture(QUESTION_CARD);
    ReadMasks();
    if (CPanel* panel = GetPanel(CARDSPANEL_GALLERY)) {
        m_pScrollBox = FrontEndWidgetAs<CIconScrollBox>(panel->GetWidget(CARDSWIDGET_SCROLLBOX),
                                                        FRONTENDCLASS_ICONSCROLLBOX);
        // The watcher ties the node to this pointer. It is taken only when free, so another
        // owner's watcher is not overwritten.
        if (m_pScrollBox && !m_pScrollBox->fWatcher)
            m_pScrollBox->fWatcher = reinterpret_cast<CFWorldNode**>(&m_pScrollBox);
        m_pDescription = dynamic_cast<CFWorldNodeStringOverlay*>(panel->GetWidget(CARDSWIDGET_DESCRIPTION));
    }
    CPanel* templates = GetPanel(CARDSPANEL_HINTS);
    if (templates) {
        m_pTemplateIcon = FrontEndWidgetAs<CCollectorsCard>(templates->GetWidget(CARDSWIDGET_TEMPLATEICON),
                                                             FRONTENDCLASS_COLLECTORSCARD);
        m_pTemplateBox = dynamic_cast<CFrontEnd_TextureBox*>(templates->GetWidget(CARDSWIDGET_TEMPLATEBOX));
        m_pWidget246 = templates->GetWidget(CARDSWIDGET_246);
        m_pNumber = dynamic_cast<CFWorldNodeStringOverlay*>(templates->GetNodeByName(CARD_NUMBER));
        // The templates are copied, never drawn: the hint panel shows its widgets whenever the hints change.
        for (CFWorldNodeOverlay* overlay : {static_cast<CFWorldNodeOverlay*>(m_pTemplateIcon),
                                            static_cast<CFWorldNodeOverlay*>(m_pTemplateBox), m_pWidget246})
            if (overlay && overlay->fOwningSet == templates)
                templates->RemoveOverlay(overlay);
    }
    // 2.
    for (int panel : {CARDSPANEL_GALLERY, CARDSPANEL_LARGE})
        if (GetPanel(panel))
            EnablePanel(panel, false);
    SetupHintPanel(templates, 238, 240, 239, 241, 242, 244, 243);
    // 3.
    if (m_pTemplateIcon && m_pScrollBox && m_pScrollBox->fSector) {
        CFWorldSector* sector = m_pScrollBox->fSector;
        // Every card is given the same point: a box at (100, 50) gives (112, 58).
        const float x = m_pScrollBox->fProperties[FOVERLAYPROP_X].value + CARD_OFFSET_X;
        const float y = m_pScrollBox->fProperties[FOVERLAYPROP_Y].value + CARD_OFFSET_Y;
        for (int card = 0; card < COLLECTORSCARDS; card++) {
            auto* icon = dynamic_cast<CCollectorsCard*>(
                m_pTemplateIcon->ReplicateNode(m_pScrollBox, sector, FATTACH_CHILD, "CopyOf%s", 0));
            // A failed copy leaves its slot without an icon, which is why the other methods test
            // m_cards before use.
            if (!icon)
                continue;
            // The picture box hangs under its card, while the number hangs under the scroll box;
            // either template may be absent, and the card is then made without that part.
            auto* box = m_pTemplateBox ? dynamic_cast<CFrontEnd_TextureBox*>(m_pTemplateBox->ReplicateNode(
                                             icon, sector, FATTACH_CHILD, "CopyOf%s", 0))
                                       : nullptr;
            auto* number = m_pNumber ? dynamic_cast<CFWorldNodeStringOverlay*>(m_pNumber->ReplicateNode(
                                           m_pScrollBox, sector, FATTACH_CHILD, "CopyOf%s", 0))
                                     : nullptr;
            if (box)
                box->Init();
            TFColour colour = {};
            icon->InitCard(box, &colour, number, m_cardTextures[card], x, y);
            icon->SetActive(true);
            // A collected card also starts with the new-card picture. Its own comes later, when
            // CreateCardTextures or ReadMasks chooses through IconPicture.
            icon->SetTexture(IsCollected(uint8_t(card)) || IsUnlocked(uint8_t(card)) ? m_pNewCard : m_pQuestionCard);
            m_pScrollBox->AddIconToScrollBox(icon);
            m_cards[card] = icon;
            // The node keeps the address of the array slot, not of the local pointer, so the slot
            // must outlive the node or be taken back, as the destructor does.
            icon->fWatcher = reinterpret_cast<CFWorldNode**>(&m_cards[card]);
        }
    }
    if (CPanel* panel = GetPanel(CARDSPANEL_LARGE))
        m_pSelectedCard = dynamic_cast<CFrontEnd_TextureBox*>(panel->GetNodeByName(SELECTED_CARD));
    if (m_pSelectedCard && !m_pSelectedCard->fWatcher)
        m_pSelectedCard->fWatcher = reinterpret_cast<CFWorldNode**>(&m_pSelectedCard);
}

// The pictures go as soon as the screen is popped; the destructor's own call then finds the slots
// empty.
void CComponent_CollectorsCards::PostPop(void*) { ReleaseCardTextures(); }

void CComponent_CollectorsCards::HideTemplates()
{
    for (CFWorldNode* node : {static_cast<CFWorldNode*>(m_pTemplateIcon), static_cast<CFWorldNode*>(m_pTemplateBox),
                              static_cast<CFWorldNode*>(m_pWidget246)})
        if (node)
            node->ShowNode(0);
}

const char16_t* CComponent_CollectorsCards::Entry(int entry) const
{
    // Null without a string table. SetTitle and SetDescription ignore null, so the text shown
    // before stays.
    return m_pStrings ? m_pStrings->FindStringByIndex(entry) : nullptr;
}

void CComponent_CollectorsCards::SetTitle(const char16_t* text)
{
    // The cast is unchecked: the title slot must hold a string overlay or nothing.
    auto* title = static_cast<CFWorldNodeStringOverlay*>(m_hintWidgets[FRONTENDHINT_TITLESLOT]);
    if (title && text)
        title->SetString(text);
}

void CComponent_CollectorsCards::SetDescription(const char16_t* text)
{
    if (m_pDescription && text)
        m_pDescription->SetString(text);
}

// Opened again the masks are read again: the levels' pick-ups unlock cards
// in the unlockables block while the screen waits, and a collect writes all
// four masks back.
void CComponent_CollectorsCards::Start()
{
    SetOpaqueFlags(0, 0x50000000);
    SetOpaqueFlags(0x80000000, 0x80000000);
    SetOpaqueFlags(0xc0000000, 0xc0000000);
    SetOpaqueFlags(0, 60);
    ReadMasks();
    if (GetPanel(CARDSPANEL_GALLERY))
        EnablePanel(CARDSPANEL_GALLERY, true);
    // Update acts on releases, so a cross still held from before must first be let go, or its
    // release here would open the selected card.
    BlockInputChannelUntilZero(CONTROL_CROSS);
    HideTemplates();
    m_hintFlags = HINT_238 | HINT_TITLE;
    CMode_Game* game = Game();
    // Fetched before SetTitle below, because Entry looks its texts up in this table.
    m_pStrings = game && game->m_pConversationManager ? game->m_pConversationManager->m_pStringTable : nullptr;
    m_state = CARDS_BROWSING;
    SetTitle(Entry(CARDSENTRY_TITLE));
    if (IsCollected(m_selectedCard))
        m_hintFlags |= HINT_239;
}

// Turns the level's card trigger on, together with its action list. Called when circle starts the
// closing and again when the closing timer runs out; without a level world, or without such a node
// in it, nothing happens.
void CComponent_CollectorsCards::EnableTrigger()
{
    CMode_Game* game = Game();
    CFWorldNode* trigger = game && game->m_pLevelWorld ? game->m_pLevelWorld->FindNode(CARD_TRIGGER, nullptr, 0) : nullptr;
    if (trigger) {
        trigger->EnableNode(1);
        trigger->EnableActionList(1);
    }
}

void CComponent_CollectorsCards::Close()
{
    if (CFrontEnd_Manager* manager = Manager()) {
        // The settings are saved before the panel is closed, while the screen is still open.
        manager->SaveSettings(FRONTEND_COLLECTORCARDS);
        manager->ClosePanel(FRONTEND_COLLECTORCARDS);
    }
}

// A machine of three states: browsing leads to viewing on cross and to closing on circle, and
// viewing goes back to browsing on circle. Browsing takes one event per update, in the order
// circle, cross, selection change, so a selection that arrives together with a circle release is
// not taken.
void CComponent_CollectorsCards::Update()
{
    CFrontEnd_Component::Update();
    CheckPanels();
    switch (m_state) {
    case CARDS_BROWSING:
        if (Released(m_channelState, CONTROL_CIRCLE)) {
            m_hintFlags = 0;
            m_state = CARDS_CLOSING;
            m_closingTimer = CLOSING_SECONDS;
            // Called by hand so that the emptied hint flags take effect before the screen closes.
            UpdateHintPanel();
            Close();
            EnableTrigger();
        } else if (Released(m_channelState, CONTROL_CROSS) &&
                   (IsCollected(m_selectedCard) || IsUnlocked(m_selectedCard))) {
            const uint8_t card = m_selectedCard;
            if (GetPanel(CARDSPANEL_GALLERY))
                EnablePanel(CARDSPANEL_GALLERY, false);
            if (GetPanel(CARDSPANEL_LARGE))
                EnablePanel(CARDSPANEL_LARGE, true);
            m_state = CARDS_VIEWING;
            m_hintFlags &= ~HINT_239;
            // Title and description use the same entry: card 5 reads the fifth entry after the
            // first card's.
            SetTitle(Entry(CARDSENTRY_FIRSTCARD + card));
            SetDescription(Entry(CARDSENTRY_FIRSTCARD + card));
            // Has to be asked before SetCardCollected, which sets the bit; afterwards every viewed
            // card would look like an old one.
            if (!IsCollected(card))
                m_newlyCollected = 1;
            SetCardCollected(card);
            // While the card's own picture is not loaded, the large card keeps the picture it had.
            if (m_pSelectedCard && m_cardTextures[card] && m_cardTextures[card]->fIsLoaded())
                m_pSelectedCard->SetTexture(m_cardTextures[card]);
        } else if (m_eventKind == FRONTENDEVENT_ICONSCROLLBOX && m_eventValue != m_selectedCard) {
            const uint8_t card = m_eventValue;
            // A locked card gets the common locked text and loses hint 239, since cross does
            // nothing on it.
            if (!IsCollected(card) && !IsUnlocked(card)) {
                m_hintFlags &= ~HINT_239;
                SetDescription(Entry(CARDSENTRY_LOCKED));
            } else {
                m_hintFlags |= HINT_239;
                SetDescription(Entry(CARDSENTRY_FIRSTCARD + card));
            }
            // A locked card becomes the selected one as well, so the cross branch has to test the
            // masks again.
            m_selectedCard = card;
        }
        return;
    case CARDS_VIEWING:
        if (Released(m_channelState, CONTROL_CIRCLE)) {
            if (GetPanel(CARDSPANEL_LARGE))
                EnablePanel(CARDSPANEL_LARGE, false);
            if (GetPanel(CARDSPANEL_GALLERY))
                EnablePanel(CARDSPANEL_GALLERY, true);
            m_state = CARDS_BROWSING;
            SetTitle(Entry(CARDSENTRY_TITLE));
            HideTemplates();
            // Set without a test: the card just viewed was collected on the way in.
            m_hintFlags |= HINT_239;
        }
        return;
    case CARDS_CLOSING:
        m_hintFlags = 0;
        // Counts plain frame time: at 30 updates a second the half second takes about fifteen
        // updates.
        m_closingTimer -= CFSystem::deltaTSeconds;
        if (m_closingTimer > 0.0f)
            return;
        m_closingTimer = 0.0f;
        // Browsing already asked for the close; it is asked for again only if the manager still
        // has the screen active.
        if (CFrontEnd_Manager* manager = Manager(); manager && manager->IsActive(FRONTEND_COLLECTORCARDS))
            Close();
        FrontEndPlaySound(m_soundBack, 255, 0);
        EnableTrigger();
        return;
    default:
        return;
    }
}

// Goes straight to the engine mode's Render, past CFrontEnd_Component.
void CComponent_CollectorsCards::Render() { CFMode::Render(); }

void CComponent_CollectorsCards::Stop()
{
    // The large panel is not in the list: the screen closes itself only from browsing, where that
    // panel is already off.
    for (int panel : {CARDSPANEL_GALLERY, CARDSPANEL_HINTS})
        if (GetPanel(panel))
            EnablePanel(panel, false);
    m_hintFlags = 0;
}

void CComponent_CollectorsCards::PostChildUpdate(int child)
{
    if (child != DISCERROR_CHILD)
        return;
    // A button still held from the child must be let go first, so that its release does not open a
    // card or close the gallery here.
    BlockInputChannelUntilZero(CONTROL_START);
    BlockInputChannelUntilZero(CONTROL_CROSS);
    BlockInputChannelUntilZero(CONTROL_CIRCLE);
    SetOpaqueFlags(CHILD_OPAQUE, CHILD_OPAQUE);
}
