// The museum's gallery of the 60 collector cards.
//
// The cards are copies of a template card icon in an icon scroll box, one
// per card in card order. A card is locked (the question-mark card),
// unlocked (found in a level: the new-card picture) or collected (viewed in
// the gallery: its own picture). The four masks of collected and unlocked
// cards are the first 16 bytes of the root game mode's unlockables block:
// the screen reads them at its push and whenever it opens (the levels'
// pick-ups unlock cards in the block meanwhile) and writes all four back on
// every change, so they are saved with the block.
//
// Browsing, the focus moves over the box and the description follows the
// card under it; "Cross" on an unlocked or collected card views it large
// (viewing), which collects it; "Circle" goes back, or while browsing
// leaves (closing) and re-enables the museum's trigger of the gallery.
#pragma once
#include <cstdint>

#include "FrontEnd/CFrontEnd_Component.h"

class CCollectorsCard;
class CFStringTableResource;
class CFTextureResource;
class CFWorldNodeOverlay;
class CFWorldNodeStringOverlay;
class CFrontEnd_TextureBox;
class CIconScrollBox;

constexpr int COLLECTORSCARDS = 60;
constexpr uint8_t COLLECTORSCARD_NONE = 255;
// The cards up to this one take their picture from the first texture set.
constexpr int COLLECTORSCARDS_FIRSTSET_LAST = 30;

// The card picture names by card number ("_128" appended names the texture).
extern const char* const g_collectorsCards[COLLECTORSCARDS];

enum ECardsState : int32_t {
    CARDS_BROWSING = 0,
    CARDS_VIEWING = 1,
    CARDS_CLOSING = 2,
};

// The masks' order in the unlockables block.
enum : int {
    CARDMASK_COLLECTED = 0,   // cards 0 to 31, then 32 to 59
    CARDMASK_UNLOCKED = 2,
    CARDMASKS = 4,
};

// The screen's panels and widgets.
enum : int {
    CARDSPANEL_GALLERY = 39,
    CARDSPANEL_LARGE = 46,
    CARDSPANEL_HINTS = 47,
    CARDSWIDGET_SCROLLBOX = 229,
    CARDSWIDGET_TEMPLATEICON = 230,
    CARDSWIDGET_TEMPLATEBOX = 231,
    CARDSWIDGET_DESCRIPTION = 235,
    CARDSWIDGET_246 = 246,
};

// The entries of the conversation manager's string table the screen shows.
enum : int {
    CARDSENTRY_TITLE = 2,
    CARDSENTRY_LOCKED = 3,
    CARDSENTRY_FIRSTCARD = 4,   // card n's description is entry 4 + n
};

class CComponent_CollectorsCards : public CFrontEnd_Component {
public:
    // Screen 13 ("Cards", 2,000 vertices), no card selected.
    explicit CComponent_CollectorsCards(CFWorldNode* rootNode = nullptr);
    // Releases the card pictures and leaves the manager's table.
    ~CComponent_CollectorsCards() override;

    // Reads the masks, binds the widgets and builds the 60 cards (see the .cpp).
    void Pushed(void* parameter) override;
    // Releases the card pictures CreateCardTextures registered.
    void PostPop(void*) override;
    // The base update, the panel check, then the state's step.
    void Update() override;
    void Render() override;
    // Shows the gallery (the masks read again) with the title and its hints.
    void Start() override;
    // Hides the gallery and the hint panel; the hints off.
    void Stop() override;
    // The disc error's end (child 15): the buttons wait to be released.
    void PostChildUpdate(int child) override;

    // Whether the card is collected, or unlocked; false above 59.
    bool IsCollected(uint8_t card) const;
    bool IsUnlocked(uint8_t card) const;
    // Collects the card: its icon shows its own picture; the masks written back. Nothing above 59.
    void SetCardCollected(uint8_t card);
    // Unlocks the card: its icon shows the new-card picture; the masks written back. Nothing above 59.
    void SetCardUnlocked(uint8_t card);
    // Registers each card's picture and shows the collected and unlocked cards' pictures.
    void CreateCardTextures();

    int32_t GetState() const { return m_state; }
    CCollectorsCard* GetCard(uint8_t card) const { return card < COLLECTORSCARDS ? m_cards[card] : nullptr; }

    uint32_t m_masks[CARDMASKS] = {};
    CFTextureResource* m_cardTextures[COLLECTORSCARDS] = {};
    CFTextureResource* m_pNewCard = nullptr;
    CFTextureResource* m_pQuestionCard = nullptr;
    CCollectorsCard* m_cards[COLLECTORSCARDS] = {};
    CIconScrollBox* m_pScrollBox = nullptr;
    CFWorldNodeStringOverlay* m_pDescription = nullptr;
    CFrontEnd_TextureBox* m_pSelectedCard = nullptr;
    CCollectorsCard* m_pTemplateIcon = nullptr;
    CFrontEnd_TextureBox* m_pTemplateBox = nullptr;
    CFWorldNodeOverlay* m_pWidget246 = nullptr;
    CFWorldNodeStringOverlay* m_pNumber = nullptr;
    CFStringTableResource* m_pStrings = nullptr;
    uint8_t m_selectedCard = COLLECTORSCARD_NONE;
    int32_t m_state = CARDS_BROWSING;
    float m_closingTimer = 0.0f;
    uint8_t m_newlyCollected = 0;   // a card was collected since the push

private:
    // The masks from the unlockables block, and each card's icon to match.
    void ReadMasks();
    // The four masks into the unlockables block.
    void WriteMasks() const;
    // The picture a card's icon shows by its masks.
    CFTextureResource* IconPicture(int card) const;
    // The card's text of the string table: its description, the locked text, or the title.
    const char16_t* Entry(int entry) const;
    // The title and the description show the text.
    void SetTitle(const char16_t* text);
    void SetDescription(const char16_t* text);
    // The two templates and widget 246 hidden.
    void HideTemplates();
    // The card pictures CreateCardTextures registered released.
    void ReleaseCardTextures();
    // "CardTrigger" of the level enabled again.
    static void EnableTrigger();
    // Closes the screen: settings saved, closed.
    void Close();
};
