// The HUD's fruit rows.
#include <cstdio>

#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CHudControllers.h"
#include "Props/CCollectiblesManager.h"
#include "feCore/CFSystem.h"

namespace {

constexpr float FRUIT_ROW_SPACING = 56.0f;
// Where the rows stand, from the item: the right rows and the left ones.
constexpr float FRUIT_RIGHT_ON_X = -220.0f;
constexpr float FRUIT_RIGHT_OFF_X = -20.0f;
constexpr float FRUIT_RIGHT_FIRST_Y = -112.0f;
constexpr float FRUIT_LEFT_ON_X = -720.0f;
constexpr float FRUIT_LEFT_OFF_X = -930.0f;
constexpr float FRUIT_LEFT_FIRST_Y = -208.0f;
// The icon stands beside the text: left of it on the right rows, right of it on the left ones.
constexpr float FRUIT_ICON_X = 45.0f;
constexpr float FRUIT_ICON_Y = 3.0f;
// Seconds a row stays on screen.
constexpr float FRUIT_STAY = 5.0f;
// The collectible types the left rows count.
constexpr int FRUIT_STARWISP_TYPE = 15;
constexpr int FRUIT_STATUE_TYPE = 30;

// The sign follows the side: -45 puts the icon left of a right row's text, +45 puts it right of a
// left row's.
float IconDX(int row) { return row < HUD_FRUIT_RIGHT_ROWS ? -FRUIT_ICON_X : FRUIT_ICON_X; }

void SlideNode(CFWorldNodeOverlay* node, float x, float y, float time)
{
    if (node)
        node->AlterToPosition(x, y, time, 0, 0);
}

}   // namespace

// Binds the nodes of the rows and sets their resting places. Counts are not filled in here; that
// needs InitFruitCount, which fetches the collectibles manager.
void CHud_Fruit::Init(const float*, float slideTime)
{
    m_pItem->Init();
    m_slideTime = slideTime;
    m_needsUpdate = 1;
    m_pItem->m_needsUpdate = 1;
    HudStandAlone(m_pItem, HUDPROPS_COLOUR);
    char name[32];
    for (int i = 0; i < HUD_FRUIT_ROWS; i++) {
        SHudFruitRow& row = m_rows[i];
        const auto child = [&](const char* format) {
            // Rows count from 0 and node names from 1, so row 0 looks for Hud_FruitString1. A
            // missing child leaves a null pointer, which the Hud helpers and SlideNode accept.
            std::snprintf(name, sizeof name, format, i + 1);
            return dynamic_cast<CFWorldNodeOverlay*>(HudFindChild(m_pItem, name, false));
        };
        row.text = child("Hud_FruitString%d");
        row.back = child("Hud_FruitBack%d");
        row.icon = child("Hud_FruitTexture%d");
        if (i < HUD_FRUIT_RIGHT_ROWS) {
            row.onX = FRUIT_RIGHT_ON_X;
            row.offX = FRUIT_RIGHT_OFF_X;
            // On and off positions share one y, so a row slides sideways only. Index 0 stands at
            // -112 and the next index 56 higher, at -56.
            row.onY = row.offY = FRUIT_ROW_SPACING * float(i) + FRUIT_RIGHT_FIRST_Y;
            row.state = HUDSLIDE_OFF;
        } else {
            row.onX = FRUIT_LEFT_ON_X;
            row.offX = FRUIT_LEFT_OFF_X;
            row.onY = row.offY = FRUIT_ROW_SPACING * float(i - 2) + FRUIT_LEFT_FIRST_Y;
            // With the timer at zero, the first UpdateFruit finds the stay over and requests the
            // slide out, after which a left row settles in HUDSLIDE_OFF.
            row.state = HUDSLIDE_ON;
        }
        row.timer = 0.0f;
        for (CFWorldNodeOverlay* node : {row.back, row.text, row.icon})
            HudStandAlone(node, HUDPROPS_POSITION);
        HudPlace(row.back, row.offX, row.offY);
        HudPlace(row.text, row.offX, row.offY);
    }
}

void CHud_Fruit::RefreshCount(int i)
{
    // Until InitFruitCount has found a manager, the texts keep what they show.
    if (!m_pCollectibles)
        return;
    int collected, total;
    if (i < HUD_FRUIT_RIGHT_ROWS) {
        collected = m_pCollectibles->m_fruitCollected[i];
        total = m_pCollectibles->m_fruitTotals[i];
    } else {
        // The first row after the right ones counts type 15, and a row beyond it type 30.
        const int type = i == HUD_FRUIT_RIGHT_ROWS ? FRUIT_STARWISP_TYPE : FRUIT_STATUE_TYPE;
        collected = m_pCollectibles->m_collected[type];
        total = m_pCollectibles->m_totals[type];
    }
    HudSetText(m_rows[i].text, "%d/%d", collected, total);
}

void CHud_Fruit::InitFruitCount()
{
    m_pCollectibles = CMode_Game::m_pModeGame ? CMode_Game::m_pModeGame->m_pCollectiblesManager : nullptr;
    for (int i = 0; i < HUD_FRUIT_ROWS; i++)
        RefreshCount(i);
}

void CHud_Fruit::AddFruit(EPSEFruitCollectiblesType fruit)
{
    // The fruit type serves directly as the row index, so values outside the table are dropped
    // here.
    if (fruit < 0 || fruit >= HUD_FRUIT_ROWS)
        return;
    // The request is made whatever the row's state, so a row already on screen starts its slide
    // and its stay again. UpdateFruit acts on it at its next call, while the count changes at
    // once.
    m_rows[fruit].state = HUDSLIDE_INREQUESTED;
    RefreshCount(fruit);
}

// Keeps the rows placed while the item slides, then advances their timers. Only the controller's
// own flag is cleared when the item stops; the item's flag is left alone, since the row timers
// need further calls.
void CHud_Fruit::UpdateHud()
{
    if (m_needsUpdate) {
        HudMarkMoved(m_pItem);
        for (const SHudFruitRow& row : m_rows)
            for (CFWorldNode* node : {row.back, row.text, row.icon})
                HudMarkMoved(node);
        if (!HudIsMoving(m_pItem))
            m_needsUpdate = 0;
    }
    UpdateFruit();
}

void CHud_Fruit::SlideRow(int i, bool in)
{
    SHudFruitRow& row = m_rows[i];
    const float x = in ? row.onX : row.offX, y = in ? row.onY : row.offY;
    SlideNode(row.back, x, y, m_slideTime);
    // The icon gets the row's target plus its own offset, so it keeps its place beside the text
    // through the slide.
    SlideNode(row.icon, x + IconDX(i), y + FRUIT_ICON_Y, m_slideTime);
    SlideNode(row.text, x, y, m_slideTime);
    m_needsUpdate = 1;
    // UpdateChildren ends by hiding the item node and SetVisible(true) shows it again, so swapping
    // these two calls would leave the item hidden.
    UpdateChildren();
    SetVisible(true);
}

void CHud_Fruit::UpdateFruit()
{
    const float dt = CFSystem::deltaTSeconds;
    for (int i = 0; i < HUD_FRUIT_ROWS; i++) {
        SHudFruitRow& row = m_rows[i];
        switch (row.state) {
        case HUDSLIDE_INREQUESTED:
            row.state = HUDSLIDE_SLIDINGIN;
            row.timer = 0.0f;
            SlideRow(i, true);
            break;
        case HUDSLIDE_SLIDINGIN:
            row.timer += dt;
            if (row.timer >= m_slideTime) {
                row.timer = FRUIT_STAY;
                row.state = HUDSLIDE_ON;
            }
            break;
        case HUDSLIDE_ON:
            row.timer -= dt;
            if (row.timer <= 0.0f)
                row.state = HUDSLIDE_OUTREQUESTED;
            break;
        case HUDSLIDE_OUTREQUESTED:
            row.timer = 0.0f;
            row.state = HUDSLIDE_SLIDINGOUT;
            SlideRow(i, false);
            break;
        case HUDSLIDE_SLIDINGOUT:
            row.timer += dt;
            if (row.timer >= m_slideTime) {
                row.timer = 0.0f;
                row.state = HUDSLIDE_OFF;
            }
            break;
        default: break;
        }
    }
}

void CHud_Fruit::ActivateAll()
{
    for (SHudFruitRow& row : m_rows) {
        switch (row.state) {
        // A row already in gets the slide time on top of its stay, so it leaves about when the
        // rows requested now do: with a 0.5 s slide, both have 5.5 s to go.
        case HUDSLIDE_ON: row.timer = m_slideTime + FRUIT_STAY; break;
        case HUDSLIDE_INREQUESTED:
        case HUDSLIDE_SLIDINGIN: break;
        default:
            // Rows that are off or on their way out are called back, provided both text and back
            // were found.
            if (row.text && row.back) {
                row.state = HUDSLIDE_INREQUESTED;
                m_needsUpdate = 1;
                m_pItem->m_needsUpdate = 1;
            }
            break;
        }
    }
}

void CHud_Fruit::DeactivateAll()
{
    for (SHudFruitRow& row : m_rows) {
        // Relies on the enum placing the requested, sliding-in and on states next to each other in
        // that order. Rows already leaving or off are not touched, so they do not slide out twice.
        const bool in = row.state >= HUDSLIDE_INREQUESTED && row.state <= HUDSLIDE_ON;
        if (in && row.text && row.back) {
            row.state = HUDSLIDE_OUTREQUESTED;
            m_needsUpdate = 1;
            m_pItem->m_needsUpdate = 1;
        }
    }
}

void CHud_Fruit::SetVisible(bool on)
{
    HudShow(m_pItem, on);
    for (const SHudFruitRow& row : m_rows)
        for (CFWorldNode* node : {row.back, row.text, row.icon}) {
            HudShow(node, on);
            // Polling follows visibility, so hidden row nodes are not polled through these bits.
            HudPoll(node, on);
        }
}

// Sets both update flags and marks the item and its rows for placing again. It leaves the item
// node hidden, and SlideRow relies on its own SetVisible call to bring it back.
void CHud_Fruit::UpdateChildren()
{
    m_needsUpdate = 1;
    m_pItem->m_needsUpdate = 1;
    HudMarkMoved(m_pItem);
    for (const SHudFruitRow& row : m_rows)
        for (CFWorldNode* node : {row.back, row.text, row.icon})
            HudMarkMoved(node);
    m_pItem->ShowNode(0);
}
