// The HUD's pop-ups: the letterbox bars, the score strings, the combo and
// chain, the fruit icons and the subtitle and chat lines with their boxes.
#include <algorithm>
#include <cstring>

#include "Characters/CPropPlayableCharacter.h"
#include "Dialogue/CConversationManager.h"
#include "Dialogue/CSpeechManager.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CFrontEnd_TextureBox.h"
#include "FrontEnd/CHudControllers.h"
#include "FrontEnd/CPanel.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"

namespace {

// The bars' places in and out, and the alphas they fade to.
constexpr float BARS_X = 4.0f;
// The heights are the top bar's; the bottom bar takes the same numbers negated.
constexpr float BARS_IN_Y = 220.0f;
constexpr float BARS_OUT_Y = 284.0f;
constexpr float BARS_SECONDS = 1.0f;
constexpr uint8_t BARS_IN_ALPHA = 127;
constexpr uint8_t BARS_OUT_ALPHA = 2;
// A score string grows to this scale as it rises.
constexpr float STRING_END_SCALE = 2.5f;
// The combo text: the entry's first characters, then the count from this index.
constexpr int COMBO_PREFIX = 7;
// Counts the terminator: seven characters of prefix, up to four for the count and its blank, and
// the zero.
constexpr int COMBO_TEXT_SIZE = 12;
constexpr const char* COMBO_KEY = "HUD_COMBO";
constexpr float COMBO_SECONDS = 3.0f;
// The fade begins when the three seconds above have run out, so a combo that no further call
// renews is gone after six.
constexpr float COMBO_FADE_SECONDS = 3.0f;
constexpr float COMBO_X = -202.0f;
constexpr float COMBO_Y = 106.0f;
constexpr float CHAIN_SECONDS = 5.0f;
constexpr uint8_t FULL = 127;
// Where fruit icons fly to: the right rows (kinds 0 to 4) and the left ones.
constexpr float FRUIT_RIGHT_X = 216.0f;
constexpr float FRUIT_RIGHT_FIRST_Y = -96.0f;
constexpr float FRUIT_LEFT_X = -192.0f;
constexpr float FRUIT_LEFT_FIRST_Y = -192.0f;
// The distance from one row to the next, on both sides of the screen.
constexpr float FRUIT_ROW_SPACING = 56.0f;
constexpr float FRUIT_FLIGHT_SECONDS = 0.5f;
constexpr float FRUIT_ROW_STAY = 5.0f;
// The boxes are the text's size plus these margins, and at least the least sizes.
constexpr float BOX_MARGIN_X = 30.0f;
constexpr float BOX_MARGIN_Y = 16.0f;
constexpr float BOX_LEAST_WIDTH = 100.0f;
constexpr float BOX_LEAST_HEIGHT = 30.0f;

// Indexed by the fruit kind, and m_fruitTextures is filled in the same order, so moving a name
// here changes the icon of that kind.
constexpr const char* FRUIT_TEXTURES[HUD_FRUIT_KINDS] = {
    "t_cherry_icon", "t_strawberry_icon", "t_orange_icon", "t_apple_icon", "t_melon_icon",
    "t_starwisp_hud_icon", "t_silverstatue_hud_icon",
};

// Answers false as well when there is no game mode, so the callers go on as they would outside the
// museum.
bool HudInMuseum() { return CMode_Game::m_pModeGame && (CMode_Game::m_pModeGame->m_gameFlags & GAMEFLAG_MUSEUM); }

// Whether a spoken line is playing.
bool SpeechPlaying()
{
    CMode_Game* const game = CMode_Game::m_pModeGame;
    return game && game->m_pSpeechManager && game->m_pSpeechManager->m_pStream != nullptr;
}

// Takes the node off polling as well as hiding it, so whoever shows it again must also set
// HUD_POLLED again, as the create methods below do. A null node is accepted, which lets callers
// pass the result of a failed cast or copy.
void Hide(CFWorldNode* node)
{
    if (!node)
        return;
    HudShow(node, false);
    node->SetPollingFlags(0, HUD_POLLED);
}

// Sizes the box to the text, touching it only when the size changes.
void FitBox(CFrontEnd_TextureBox* box, float width, float height)
{
    // Comparing the floats exactly is enough: an unchanged text gives the same sums on each call,
    // so the vertices are not generated again.
    if (!box || (box->fWidth == width && box->fHeight == height))
        return;
    box->SetSize(width, height);
    box->GenerateVertices();
}

}   // namespace

// ---- set-up, the frame, the pop ---------------------------------------------

void CComponent_Hud::PushedPopups()
{
    if (!m_pMainPanel)
        return;
    // A node that is missing or of another type comes out of the cast as null. InitMovingStrings
    // accepts that: it still clears the timers but makes no copies.
    InitMovingStrings(dynamic_cast<CFWorldNodeStringOverlay*>(m_pMainPanel->GetNodeByName("Hud_ScoreSource")));
    m_pComboNode = dynamic_cast<CFWorldNodeStringOverlay*>(m_pMainPanel->GetNodeByName("Hud_ComboString"));
    // The scale the text came with is kept here because DisplaySubtitleText overwrites it, and
    // goes back to this value when it is called with a spacing of 0.
    if (auto* subtitle = ControllerOf<CHud_Subtitle>(HUDITEM_SUBTITLE); subtitle && subtitle->m_pText)
        m_defaultTextSpacing = subtitle->m_pText->fGlyphScale;
    InitMovingTextures();
}

void CComponent_Hud::UpdatePopupsBeforeSlides()
{
    UpdateMovingStrings();
    UpdateScoreSystem();
    UpdateMovingMeshes();
    UpdateMovingTextures();
}

void CComponent_Hud::UpdatePopupsAfterSlides()
{
    FitTextBoxes();
    UpdateWidescreenBars();
}

// The records are emptied along with the copies, so the next push finds them without nodes and
// makes new ones.
void CComponent_Hud::PostPop(void*) { DestroyMovingStrings(); }

// ---- the letterbox ---------------------------------------------------------

void CComponent_Hud::EnableWidescreenBars(bool on)
{
    if (HudInMuseum())
        return;
    // Only the way in deactivates the component; nothing in this method activates it again on the
    // way out.
    if (on)
        Deactivate(false, false);
    const float y = on ? BARS_IN_Y : BARS_OUT_Y;
    const uint8_t alpha = on ? BARS_IN_ALPHA : BARS_OUT_ALPHA;
    for (CFWorldNodeOverlay* bar : {m_pBarTop, m_pBarBottom}) {
        if (!bar)
            continue;
        // The bars mirror each other about y = 0: coming in they go to 220 and -220, going out to
        // 284 and -284.
        bar->AlterToPosition(BARS_X, bar == m_pBarTop ? y : -y, BARS_SECONDS, 0, 0);
        bar->AlterToColour(0, 0, 0, alpha, BARS_SECONDS, 0);
    }
    if (on) {
        // Set only on the way in. It stays set through the way out, until UpdateWidescreenBars
        // finds the state out and both bars still.
        m_barsBusy = 1;
        m_barState = HUDBARS_COMINGIN;
    } else {
        m_barState = HUDBARS_GOINGOUT;
    }
    m_mainPanelLatch = 1;
}

// The state moves on the frame after a call, not when the bars arrive; the
// bars are no longer busy once out and still. The latch is never cleared.
void CComponent_Hud::UpdateWidescreenBars()
{
    if (m_barsBusy) {
        // Tested before the state moves on below, so the frame that turns going out into out
        // cannot also clear the flag; that happens on the next frame at the earliest.
        if (!HudIsMoving(m_pBarTop) && !HudIsMoving(m_pBarBottom) && m_barState == HUDBARS_OUT)
            m_barsBusy = 0;
        if (m_barState == HUDBARS_COMINGIN)
            m_barState = HUDBARS_IN;
        else if (m_barState == HUDBARS_GOINGOUT)
            m_barState = HUDBARS_OUT;
    }
    const uint32_t fruit = m_items[HUDITEM_FRUIT].state;
    // The fruit item holds the latch back only while it is asked in or sliding in; in its other
    // states it does not matter.
    if (!m_barsBusy && fruit != HUDSLIDE_INREQUESTED && fruit != HUDSLIDE_SLIDINGIN)
        m_mainPanelLatch = 1;
    // Repeated on each update once the latch is set, so a main panel hidden elsewhere comes back
    // with the next one.
    if (m_mainPanelLatch && m_pMainPanel) {
        m_pMainPanel->ShowNode(1);
        m_pMainPanel->EnableNode(1);
    }
}

// ---- score strings ---------------------------------------------------------

void CComponent_Hud::InitMovingStrings(CFWorldNodeStringOverlay* source)
{
    // The copies become children of this panel and not of the one the source sits in, so without
    // it none can be made.
    CPanel* const always = GetPanel(HUDPANEL_ALWAYS);
    // The timers are cleared in any case, but a record that still has its node keeps it, so a
    // second call makes no duplicates.
    for (SHudMovingString& record : m_movingStrings) {
        record.remaining = 0.0f;
        if (!source || !always || record.node)
            continue;
        record.node = static_cast<CFWorldNodeStringOverlay*>(
            source->ReplicateNode(always, always->fSector, FATTACH_CHILD, "CopyOf%s", 0));
        if (!record.node)
            continue;
        // The world may go first: its deletion of the copy clears the record.
        record.node->fWatcher = reinterpret_cast<CFWorldNode**>(&record.node);
        // The copy may already be listed in an overlay set. It is taken off that list before it
        // joins the panel's, so that it is not listed in both.
        if (record.node->fOwningSet)
            record.node->fOwningSet->RemoveOverlay(record.node);
        always->AddOverlay(record.node);
        Hide(record.node);
    }
}

void CComponent_Hud::CreateMovingString(const char16_t* text, const float* from, const float* to,
                                        const uint8_t* fromColour, const uint8_t* toColour, float seconds)
{
    SHudMovingString* record = nullptr;
    // A record is free when its time is exactly 0, and one without a node is passed over. When
    // none is free the new string is dropped and the running ones are left alone.
    for (SHudMovingString& each : m_movingStrings)
        if (each.remaining == 0.0f && each.node) {
            record = &each;
            break;
        }
    if (!record || !text || !from || !to || !fromColour || !toColour)
        return;
    CFWorldNodeStringOverlay* const node = record->node;
    // The time left is also the mark that the record is in use, so it is taken from here until
    // UpdateMovingStrings brings it back to 0.
    record->remaining = seconds;
    HudShow(node, true);
    node->SetPollingFlags(HUD_POLLED, HUD_POLLED);
    node->AlterPosition(from[0], from[1], to[0], to[1], seconds, 0.0f, 0, 0, 0);
    // Position, scale and colour run over the same seconds as the record's timer, so the string
    // reaches 2.5 times its size about when it is hidden.
    node->AlterScale(1.0f, 1.0f, STRING_END_SCALE, STRING_END_SCALE, seconds, 0.0f, 0, 0, 0);
    node->AlterColour(fromColour[0], fromColour[1], fromColour[2], fromColour[3], toColour[0], toColour[1],
                      toColour[2], toColour[3], seconds, 0.0f, 1, 0);
    HudShowText(node, text);
}

void CComponent_Hud::UpdateMovingStrings()
{
    for (SHudMovingString& record : m_movingStrings) {
        if (record.remaining <= 0.0f)
            continue;
        record.remaining -= CFSystem::deltaTSeconds;
        if (record.remaining <= 0.0f) {
            // Set to exactly 0 because CreateMovingString compares with 0: 0.01 seconds left and a
            // frame of 0.016 would leave -0.006, and the record would not be found free again.
            record.remaining = 0.0f;
            Hide(record.node);
        }
    }
}

void CComponent_Hud::DestroyMovingStrings()
{
    for (SHudMovingString& record : m_movingStrings) {
        // A copy that went with the world has already cleared its record through the watcher, and
        // deleting a null pointer does nothing, so no copy is deleted twice.
        delete record.node;
        record = {};
    }
}

// ---- combo and chain -------------------------------------------------------

// The entry is cut to eleven characters or padded with blanks to seven, so
// that the count always starts at the eighth and the text fits its twelve.
void CComponent_Hud::ChangeComboValue(int count)
{
    CFStringTableResource* const table = CMode_Overlays::m_pStringTable;
    const _TBStringTableString* entry = table ? table->FindStringTableEntry(COMBO_KEY, 0) : nullptr;
    char16_t text[COMBO_TEXT_SIZE];
    int length = 0;
    // A missing table, entry or text is read as an empty string, which the next loop turns into
    // seven blanks.
    for (const char16_t* c = entry && entry->text ? entry->text : u""; *c && length < COMBO_TEXT_SIZE - 1; c++)
        text[length++] = *c;
    while (length < COMBO_PREFIX)
        text[length++] = u' ';
    text[length] = 0;
    char number[8];
    // Only the low byte of the count is shown, so 260 appears as 4. The longest result is "255 ",
    // which takes five bytes with its terminator.
    std::snprintf(number, sizeof number, "%d ", int(uint8_t(count)));
    int at = COMBO_PREFIX;
    // Writes over whatever the entry had from index 7 on: with a count of 12 the digits go to 7
    // and 8, the blank to 9 and the terminator to 10. A three-digit count puts the terminator on
    // 11, the last place.
    for (const char* c = number; *c && at < COMBO_TEXT_SIZE - 1; c++)
        text[at++] = char16_t(*c);
    text[at] = 0;
    if (!m_pComboNode)
        return;
    HudShow(m_pComboNode, true);
    m_pComboNode->SetPollingFlags(HUD_POLLED, HUD_POLLED);
    HudShowText(m_pComboNode, text);
    m_comboTimer = COMBO_SECONDS;
    // Changes over 0 seconds take effect at once: the text is back in its place and at full alpha
    // even if an earlier combo was already fading.
    m_pComboNode->AlterToPosition(COMBO_X, COMBO_Y, 0.0f, 0, 0);
    m_pComboNode->AlterToColour(FULL, FULL, FULL, FULL, 0.0f, 0);
}

void CComponent_Hud::StartChain()
{
    // A chain that is running is not made longer: a call with two seconds left leaves two seconds.
    // Only a timer back at 0 starts the five seconds again.
    if (m_chainTimer == 0.0f)
        m_chainTimer = CHAIN_SECONDS;
}

// A chain ends at 0 (and may start again): the current character's combo
// starts again, except while the maze game runs.
void CComponent_Hud::UpdateScoreSystem()
{
    const float dt = CFSystem::deltaTSeconds;
    if (m_chainTimer > 0.0f) {
        m_chainTimer -= dt;
        if (m_chainTimer <= 0.0f) {
            m_chainTimer = 0.0f;
            CMode_Game* const game = CMode_Game::m_pModeGame;
            CCharacterManager* const characters =
                game && game->m_pLevelWorld ? game->m_pLevelWorld->GetCharacterManager() : nullptr;
            // The timer has ended whatever comes of this. With no game, world, manager or playable
            // character the pointer is null and only the score reset is left out.
            auto* current = characters ? dynamic_cast<CPropPlayableCharacter*>(characters->m_pCurrentCharacter)
                                       : nullptr;
            if (current && !(game->m_gameFlags & GAMEFLAG_MAZE3D))
                current->ResetEnemyScore();
        }
    }
    if (m_comboTimer > 0.0f) {
        m_comboTimer -= dt;
        if (m_comboTimer <= 0.0f) {
            // Stopped at 0 so that the test above fails on the next frame and the fade is started
            // once, not again on each frame.
            m_comboTimer = 0.0f;
            if (m_pComboNode)
                m_pComboNode->AlterToColour(FULL, FULL, FULL, 0, COMBO_FADE_SECONDS, 0);
        }
    }
}

void CComponent_Hud::ResetCombo()
{
    // The timer goes first: left running, it would later make UpdateScoreSystem start its
    // three-second fade on a text that is already transparent.
    m_comboTimer = 0.0f;
    if (m_pComboNode)
        m_pComboNode->AlterToColour(FULL, FULL, FULL, 0, 0.0f, 0);
}

// ---- fruit icons -----------------------------------------------------------

void CComponent_Hud::InitMovingTextures()
{
    if (HudInMuseum() || !m_pMainPanel)
        return;
    for (int fruit = 0; fruit < HUD_FRUIT_KINDS; fruit++)
        m_fruitTextures[fruit] = HudFrontEndTexture(bkStringLwrCRC(FRUIT_TEXTURES[fruit], 0));
    auto* source = dynamic_cast<CFWorldNodeTextureOverlay*>(m_pMainPanel->GetNodeByName("MovingTextureSrc"));
    // The source is only a pattern and stays hidden; what flies are its copies. A source that was
    // not found is null, which Hide accepts.
    Hide(source);
    for (int i = 0; i < HUD_MOVING_TEXTURES; i++) {
        SHudMovingTexture& record = m_movingTextures[i];
        // A copy kept from an earlier push is used again, while its timer, places and links are
        // set anew below.
        if (source && !record.node) {
            record.node = static_cast<CFWorldNodeTextureOverlay*>(
                source->ReplicateNode(m_pMainPanel, m_pMainPanel->fSector, FATTACH_CHILD, "CopyOf%s", 0));
            if (record.node)
                record.node->fWatcher = reinterpret_cast<CFWorldNode**>(&record.node);
        }
        Hide(record.node);
        record.remaining = 0.0f;
        std::fill(record.from, record.from + 4, 0.0f);
        std::fill(record.to, record.to + 2, 0.0f);
        record.next = &m_movingTextures[(i + 1) % HUD_MOVING_TEXTURES];
        // The links close into a ring. Adding the size before taking the remainder keeps the index
        // from going negative: for record 0 the previous one is the last.
        record.previous = &m_movingTextures[(i + HUD_MOVING_TEXTURES - 1) % HUD_MOVING_TEXTURES];
    }
    // Both cursors stand on one record when the ring is empty and again when it is full, so the
    // count, not the cursors, tells the two apart.
    m_pTextureWrite = m_pTextureRead = &m_movingTextures[0];
    m_movingTextureCount = 0;
}

void CComponent_Hud::CreateMovingTexture(int fruit, const float* from, const float* to, float time, float)
{
    // An icon asked for while the ring is full is dropped, which keeps the write cursor from
    // running over a record still in flight.
    if (HudInMuseum() || m_movingTextureCount >= HUD_MOVING_TEXTURES || !m_pTextureWrite || fruit < 0 ||
        fruit >= HUD_FRUIT_KINDS)
        return;
    SHudMovingTexture& record = *m_pTextureWrite;
    // A record without a node still takes its turn and runs out its time, so the count and the two
    // cursors stay in step.
    if (record.node) {
        record.node->SetTexture(m_fruitTextures[fruit]);
        HudShow(record.node, true);
        record.node->SetPollingFlags(HUD_POLLED, HUD_POLLED);
        record.node->AlterPosition(from[0], from[1], to[0], to[1], time, 0.0f, 0, 0, 0);
    }
    std::memcpy(record.from, from, 2 * sizeof(float));
    std::memcpy(record.to, to, sizeof record.to);
    record.remaining = time;
    m_movingTextureCount++;
    m_pTextureWrite = record.next;
}

// The icons in flight are the count from the read cursor; each lands in turn.
void CComponent_Hud::UpdateMovingTextures()
{
    if (HudInMuseum() || !m_pTextureRead)
        return;
    SHudMovingTexture* record = m_pTextureRead;
    // The number of records to visit is taken before the loop because the count falls as icons
    // land, and the walk follows its own pointer because the read cursor moves too.
    for (int n = m_movingTextureCount; n > 0; n--, record = record->next) {
        record->remaining -= CFSystem::deltaTSeconds;
        if (record->remaining > 0.0f)
            continue;
        Hide(record->node);
        record->remaining = 0.0f;
        m_movingTextureCount--;
        // The cursor moves one record for each landing, whichever record it was, so this relies on
        // icons landing in the order they were sent. AddFruitToHUD gives each of its icons the
        // same half second.
        m_pTextureRead = m_pTextureRead->next;
    }
}

void CComponent_Hud::AddFruitToHUD(int fruit, float* from, float)
{
    if (fruit < 0 || fruit >= HUD_FRUIT_KINDS || !from)
        return;
    // The row is told of the fruit at once, not when the icon arrives. Without this controller the
    // icon still flies.
    if (auto* rows = ControllerOf<CHud_Fruit>(HUDITEM_FRUIT)) {
        rows->AddFruit(fruit);
        m_items[HUDITEM_FRUIT].shownTime = FRUIT_ROW_STAY;
    }
    float target[2];
    if (fruit < HUD_FRUIT_RIGHT_ROWS) {
        target[0] = FRUIT_RIGHT_X;
        // Kind 0 goes to -96 and kind 2 to 56 * 2 - 96 = 16.
        target[1] = FRUIT_ROW_SPACING * float(fruit) + FRUIT_RIGHT_FIRST_Y;
    } else {
        target[0] = FRUIT_LEFT_X;
        // Kind 5 goes to 56 * 3 - 192 = -24 and kind 6 to 32: taking off 2 leaves the first three
        // places of the left column free.
        target[1] = FRUIT_ROW_SPACING * float(fruit - 2) + FRUIT_LEFT_FIRST_Y;
    }
    CreateMovingTexture(fruit, from, target, FRUIT_FLIGHT_SECONDS, 0.0f);
}

// ---- subtitle and chat lines -------------------------------------------------

void CComponent_Hud::PulseText(CFWorldNodeOverlay* text, TFColour colour, float pulseTime, float pulseScale)
{
    if (!text)
        return;
    // Done before the test of the pulse time, so a line without a pulse does not keep the size an
    // earlier pulse had given the text.
    text->AlterToScale(1.0f, 1.0f, 0.0f, 0, 0);
    if (pulseTime == 0.0f)
        return;
    text->AlterScale(1.0f, 1.0f, pulseScale, pulseScale, pulseTime, 0.0f, 1, 0, 0);
    // The colour stays the same and only the alpha runs to 0, over the same time in which the text
    // grows.
    text->AlterColour(colour.red, colour.green, colour.blue, colour.alpha, colour.red, colour.green, colour.blue, 0,
                      pulseTime, 0.0f, 1, 0);
}

// Nothing while the chat line is up (not even the health item hidden);
// unless forced, nothing over a spoken line.
void CComponent_Hud::DisplaySubtitleText(CFStringTableResource* table, unsigned int id, TFColour colour, float time,
                                         int forced, float pulseTime, float pulseScale, float spacing)
{
    const uint32_t chat = m_items[HUDITEM_CHAT].state;
    // The range test relies on the order of the slide states: those from asked in to on must stay
    // next to each other.
    if (chat >= HUDSLIDE_INREQUESTED && chat <= HUDSLIDE_ON)
        return;
    // Comes before the speech test, so the health and fruit items are hidden even when the line
    // itself is then refused.
    HideItem(HUDITEM_HEALTHLIVES);
    HideItem(HUDITEM_FRUIT);
    if (!forced && SpeechPlaying())
        return;
    SetItemVisible(HUDITEM_SUBTITLE, 1);
    auto* line = ControllerOf<CHud_Subtitle>(HUDITEM_SUBTITLE);
    if (line) {
        line->SetString(table, id);
        line->SetColour(colour);
    }
    ShowItem(HUDITEM_SUBTITLE, time);
    m_items[HUDITEM_SUBTITLE].stayTime = time;
    if (!line || !line->m_pText)
        return;
    PulseText(line->m_pText, colour, pulseTime, pulseScale);
    // A spacing of 0 stands for the scale saved in PushedPopups, so one line's own spacing does
    // not carry over to the next.
    line->m_pText->fGlyphScale = spacing != 0.0f ? spacing : m_defaultTextSpacing;
    // The scale was changed after the string was set, so the text is marked to be built again with
    // it.
    line->m_pText->fRebuild = 1;
}

void CComponent_Hud::DisplayVudorText(CFStringTableResource* table, unsigned int id, TFColour colour, float time,
                                      int forced, unsigned int faceCrc, float pulseTime, float pulseScale)
{
    CMode_Game* const game = CMode_Game::m_pModeGame;
    // Subtitles switched off stop the line even when it is forced, and before any item is hidden.
    // Without a game mode the line goes ahead.
    if (game && !game->m_subtitlesEnabled)
        return;
    HideItem(HUDITEM_HEALTHLIVES);
    HideItem(HUDITEM_FRUIT);
    if (!forced && SpeechPlaying())
        return;
    SetItemVisible(HUDITEM_CHAT, 1);
    auto* chat = ControllerOf<CHud_Vudor>(HUDITEM_CHAT);
    if (chat) {
        chat->SetString(table, id);
        chat->SetColour(colour);
    }
    ShowItem(HUDITEM_CHAT, time);
    HideItem(HUDITEM_HEALTHLIVES);
    HideItem(HUDITEM_MUNDOTS);
    m_items[HUDITEM_CHAT].stayTime = time;
    if (!chat)
        return;
    // The first call, with a time of 0, only puts the scale back to 1; the pulse itself starts
    // after the face has been set.
    PulseText(chat->m_pText, colour, 0.0f, 0.0f);
    chat->SetFaceIcon(faceCrc);
    if (pulseTime != 0.0f)
        PulseText(chat->m_pText, colour, pulseTime, pulseScale);
}

void CComponent_Hud::FitTextBoxes()
{
    const auto fit = [](CFWorldNodeStringOverlay* text, CFrontEnd_TextureBox* box) {
        if (!text || !box)
            return 0.0f;
        // A text 200 wide and 12 high gets a box of 230 by 30: the width is the text and its
        // margin, while 12 + 16 = 28 is raised to the least height.
        const float width = std::max(text->fTextWidth + BOX_MARGIN_X, BOX_LEAST_WIDTH);
        FitBox(box, width, std::max(text->fTextHeight + BOX_MARGIN_Y, BOX_LEAST_HEIGHT));
        return width;
    };
    if (auto* line = ControllerOf<CHud_Subtitle>(HUDITEM_SUBTITLE))
        fit(line->m_pText, line->m_pBackground);
    if (auto* chat = ControllerOf<CHud_Vudor>(HUDITEM_CHAT)) {
        const float width = fit(chat->m_pText, chat->m_pBox);
        // The face follows the left edge of the box: at a width of 230 it stands 115 to the left
        // of its offset. Its own y is read back and passed in again, so only x changes.
        if (chat->m_pFace && chat->m_pBox)
            chat->m_pFace->AlterToPosition(g_HUD_VUDOR_FACE_OFFSET - width / 2,
                                           chat->m_pFace->fProperties[FOVERLAYPROP_Y].value, 0.0f, 0, 0);
    }
}
