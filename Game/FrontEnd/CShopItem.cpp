// The shop item: an icon with a price description and two counts.
#include <cstdio>

#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Characters/CPropPlayableCharacter.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CHudItem.h"
#include "FrontEnd/CIcon.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CCollectible.h"
#include "Props/CCollectiblesManager.h"
#include "bKernel/bStringTable.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {

constexpr char SHOPITEM_COUNT_TEMPLATE[] = "NumberStockOverlay";
// Where the counts stand right of label 0's target: as made, and after a move.
constexpr float SHOPITEM_FIRST_AT_INIT = 300.0f;
constexpr float SHOPITEM_SECOND_AT_INIT = 350.0f;
constexpr float SHOPITEM_FIRST_MOVED = 250.0f;
constexpr float SHOPITEM_SECOND_MOVED = 300.0f;
// Room for a description: its template and two numbers.
constexpr int SHOPITEM_TEXT_SIZE = 160;

// Appends the 8-bit text to the 16-bit buffer at `*length`, bounded by the buffer.
void Append(char16_t* out, int* length, const char* text)
{
    while (*text && *length < SHOPITEM_TEXT_SIZE - 1)
        out[(*length)++] = char16_t(static_cast<unsigned char>(*text++));
    out[*length] = 0;
}

// Appends the 16-bit text from `from` up to (not including) `to`, bounded.
void Append(char16_t* out, int* length, const char16_t* from, const char16_t* to)
{
    while (from < to && *from && *length < SHOPITEM_TEXT_SIZE - 1)
        out[(*length)++] = *from++;
    out[*length] = 0;
}

// The next marker ("%" and the character after it) from `from`, or the text's end.
const char16_t* NextMarker(const char16_t* from)
{
    while (*from && *from != u'%')
        from++;
    return from;
}

// After a marker: past the "%" and its character (a "%" last in the text is taken alone).
const char16_t* PastMarker(const char16_t* marker)
{
    if (!*marker)
        return marker;
    return marker[1] ? marker + 2 : marker + 1;
}

}   // namespace

void CShopItem::PostLoadFixup(CFMode_World* world, int pass)
{
    CIcon::PostLoadFixup(world, pass);
    const auto* data = FrontEndClassData<CECFrontEnd_ShopItem>(this, FRONTENDCLASS_SHOPITEM);
    if (!data || pass == 0)
        return;
    m_itemKind = data->fItemValue;
    m_price = data->fItemShort;
    m_maximum = data->fItemByte;
}

void CShopItem::Init()
{
    CIcon::Init();
    auto* stock = dynamic_cast<CFWorldNodeStringOverlay*>(CGameMode_FrontEndWorld::GetNodeByName(SHOPITEM_COUNT_TEMPLATE));
    if (stock && fSector) {
        for (CFWorldNodeStringOverlay** count : {&m_pFirstCount, &m_pSecondCount}) {
            if (!*count)
                *count = static_cast<CFWorldNodeStringOverlay*>(
                    stock->ReplicateNode(this, fSector, FATTACH_SIBLING, "CopyOf%s", 0));
            HudStandAlone(*count, HUDPROPS_COLOUR);
        }
    }
    const float x = m_labelTargets[0][0], y = m_labelTargets[0][1];
    HudPlace(m_pFirstCount, x + SHOPITEM_FIRST_AT_INIT, y);
    HudPlace(m_pSecondCount, x + SHOPITEM_SECOND_AT_INIT, y);
    UpdateDescriptionString();
}

// Label 1's entry is the template: the text before the first marker, " " and
// the price, the text between the markers, " " and the maximum, then what
// follows; a template short of markers takes the numbers at its end.
void CShopItem::UpdateDescriptionString()
{
    CMode_Game* const game = CMode_Game::m_pModeGame;
    CCharacterManager* const characters =
        game && game->m_pLevelWorld ? game->m_pLevelWorld->GetCharacterManager() : nullptr;
    auto* const character =
        characters ? dynamic_cast<CPropPlayableCharacter*>(characters->m_pCurrentCharacter) : nullptr;
    const CPlayer* const record = character ? character->m_pPlayer : nullptr;
    if (!record)
        return;
    if (m_labels[1] && m_labelEntries[1] && m_labelEntries[1]->text) {
        const char16_t* const text = m_labelEntries[1]->text;
        const char16_t* const first = NextMarker(text);
        const char16_t* const second = NextMarker(PastMarker(first));
        char16_t out[SHOPITEM_TEXT_SIZE];
        int length = 0;
        char number[16];
        Append(out, &length, text, first);
        std::snprintf(number, sizeof number, " %u", unsigned(m_price));
        Append(out, &length, number);
        Append(out, &length, PastMarker(first), second);
        std::snprintf(number, sizeof number, " %u", unsigned(m_maximum));
        Append(out, &length, number);
        const char16_t* const rest = PastMarker(second);
        Append(out, &length, rest, rest + SHOPITEM_TEXT_SIZE);
        HudShowText(m_labels[1], out);
    }
    CCollectiblesManager* const collectibles = game->m_pCollectiblesManager;
    const auto collected = [collectibles](int type) { return collectibles ? collectibles->m_collected[type] : 0; };
    int owned = 0;
    switch (m_itemKind) {
    case SHOPITEM_CHROMEPILL: owned = collected(COLLECTIBLETYPE_CHROMEPILL); break;
    case SHOPITEM_SLOWPILL: owned = collected(COLLECTIBLETYPE_SLOWPILL); break;
    case SHOPITEM_RIBBONPILL: owned = collected(COLLECTIBLETYPE_RIBBONPILL); break;
    case SHOPITEM_ELECTRICPILL: owned = collected(COLLECTIBLETYPE_ELECTRICPILL); break;
    case SHOPITEM_PICKUPSECOND: owned = record->Lives(); break;
    case SHOPITEM_PICKUPFIRST: owned = record->Health(); break;
    default: break;
    }
    HudSetText(m_pFirstCount, "%d\n", owned);
    HudSetText(m_pSecondCount, "%d\n", int(m_secondCount));
}

void CShopItem::SetVisible(bool visible)
{
    CIcon::SetVisible(visible);
    for (CFWorldNodeStringOverlay* count : {m_pFirstCount, m_pSecondCount})
        if (count)
            FrontEndSetShownAndEnabled(count, visible);
}

void CShopItem::UpdateTextPositions(float x, float y, float time)
{
    CIcon::UpdateTextPositions(x, y, time);
    const float labelX = m_labelTargets[0][0], labelY = m_labelTargets[0][1];
    if (m_pFirstCount)
        m_pFirstCount->AlterToPosition(labelX + SHOPITEM_FIRST_MOVED, labelY, time, 0, 0);
    if (m_pSecondCount)
        m_pSecondCount->AlterToPosition(labelX + SHOPITEM_SECOND_MOVED, labelY, time, 0, 0);
}
