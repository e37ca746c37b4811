// The collectibles manager: counting, filing, sounds, dots and the
// checkpoint record of the pick-up counts.
#include "Props/CCollectiblesManager.h"

#include <cstring>

#include "Characters/CPropGulpo.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Saves/CSaveableNode.h"
#include "Framework/Modes/GameResourceClients.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CMazeManager.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFResource.h"
#include "feCore/CFTransform.h"

// clang-format off
const char* const g_colectibleSounds[COLLECTIBLETYPE_COUNT] = {
    "s_ge_gulpo_eat.wav", "s_ge_red_crystal_pickup.wav", "s_ge_health_pickup.wav", "s_ge_full_health_pickup.wav",
    "s_ge_extra_life_pickup.wav", "s_ge_power_pill_pickup.wav", "s_ge_power_pill_pickup.wav", "",
    "", "s_ge_fruit_pickup.wav", "", "s_ge_power_pill_pickup.wav",
    "s_ge_power_pill_pickup.wav", "s_ge_power_pill_pickup.wav", "s_ge_key_item_pickup.wav", "s_ge_starwisp_pickup.wav",
    "", "", "", "", "", "", "", "s_ge_red_crystal_pickup.wav",
    "s_ge_red_crystal_pickup.wav", "s_ge_collector_card.wav", "", "", "", "", "s_ge_silver_statue.wav", nullptr,
};
// clang-format on

namespace {

constexpr int kSoundVolume = 255;
constexpr uint32_t kSoundFlags = 0xC0000000;
constexpr float kSoundNear = 50.0f;
constexpr float kSoundFar = 5000.0f;
constexpr int kDotScore = 10;
constexpr int kChompEvery = 100;
// The checkpoint record is the 32 type counts followed by the 7 fruit counts, 39 integers in all.
// LoadNode relies on SaveNode writing them in this order.
constexpr int kSavedCounts = COLLECTIBLETYPE_COUNT + FRUITKIND_COUNT;
constexpr const char* kEnvMapPackage = "s1_world";
constexpr const char* kEnvMapTexture = "t_gulpo(envmap)";

bool ValidType(int type) { return type >= 0 && type < COLLECTIBLETYPE_COUNT; }
bool ValidFruit(int fruit) { return fruit >= 0 && fruit < FRUITKIND_COUNT; }

CPropCharacter* CurrentCharacter() { return CCharacterManager::CurrentCharacter(); }

}   // namespace

CCollectiblesManager::CCollectiblesManager() : CManagerBase(MANAGERTYPE_COLLECTIBLES)
{
    m_pRenderParms = new ("File", 0, BALLOC_GAME) CFRenderParms;
}

CCollectiblesManager::~CCollectiblesManager()
{
    FreeArrays();
    if (m_pRenderParms)
        m_pRenderParms->Release();
    ReleaseGameClient(m_pEnvMapTexture);
}

// Sizes each array by the total counted so far, which is why the first call waits until counting
// has closed: a total of 12 makes room for 12 pick-ups and no more. Type 0 is left out because
// dots are not filed. A failed allocation leaves the size at 0, and AddCollectible then passes
// that type over.
void CCollectiblesManager::CreateArrays()
{
    for (int type = 1; type < COLLECTIBLETYPE_COUNT; type++) {
        if (m_totals[type] <= 0)
            continue;
        const unsigned int bytes = unsigned(m_totals[type]) * sizeof(CCollectible*);
        m_arrays[type] = static_cast<CCollectible**>(bkHeapAlloc(bytes, "File", 0, 0x2001));
        if (m_arrays[type]) {
            std::memset(m_arrays[type], 0, bytes);
            m_arraySizes[type] = m_totals[type];
        }
    }
    // Set even when no array could be made, so AddCollectible does not come back here and
    // overwrite array pointers still in use.
    m_arraysCreated = 1;
    // The client is the manager's until its destructor, so it is registered
    // for no mode: registered for the level's world, it went with the world
    // and the destructor released it a second time.
    if (!m_pEnvMapTexture)
        m_pEnvMapTexture = RegisterGameClient(
            new ("File", 0, BALLOC_GAME) CFTextureResource(bkStringCRC(kEnvMapPackage, 0), kEnvMapTexture), nullptr);
}

// Frees the pointer arrays but not the pick-ups they point to. Clearing each pointer lets the
// destructor call this again after CleanUp without freeing anything twice.
void CCollectiblesManager::FreeArrays()
{
    for (int type = 0; type < COLLECTIBLETYPE_COUNT; type++) {
        if (m_arrays[type])
            bkHeapFree(m_arrays[type]);
        m_arrays[type] = nullptr;
        m_arraySizes[type] = 0;
        m_filled[type] = 0;
    }
}

// Pass 0 counts and any other pass files. The first filing call closes counting and makes the
// arrays, so a level's pick-ups all have to go through pass 0 before the first one is filed. One
// that comes later adds nothing to the totals and is filed only if its type has a spare entry.
void CCollectiblesManager::AddCollectible(int pass, CCollectible* collectible)
{
    if (!collectible)
        return;
    const int type = collectible->m_type;
    if (pass == 0) {
        if (!m_countingClosed && ValidType(type))
            m_totals[type]++;
        if (NodeClassIs(collectible, FENTITYCLASSID_MAZEFRUITCOLLECTIBLE))
            m_mazeFruit++;
        return;
    }
    m_countingClosed = 1;
    if (!m_arraysCreated)
        CreateArrays();
    // Only while the type's array has room: a world loaded after counting closed adds no totals.
    if (type <= 0 || type >= COLLECTIBLETYPE_COUNT || !m_arrays[type] || m_filled[type] >= m_arraySizes[type])
        return;
    // The filled count is also the next free index, so the entries in use run from 0 to m_filled -
    // 1 without gaps.
    m_arrays[type][m_filled[type]++] = collectible;
}

// The order of the entries is not kept: removing B from A, B, C, D leaves A, D, C. An index used
// with FiledAt may therefore name another pick-up after a removal. The array keeps its size, so
// the entry given up can be filled again.
void CCollectiblesManager::RemoveCollectible(CCollectible* collectible)
{
    if (!collectible)
        return;
    const int type = collectible->m_type;
    if (type <= 0 || type >= COLLECTIBLETYPE_COUNT || !m_arrays[type])
        return;
    CCollectible** entries = m_arrays[type];
    for (int i = 0; i < m_filled[type]; i++) {
        if (entries[i] != collectible)
            continue;
        // When the pick-up is itself the last one, i equals last: the copy changes nothing and the
        // null clears the entry.
        const int last = --m_filled[type];
        entries[i] = entries[last];
        entries[last] = nullptr;
        return;
    }
}

int CCollectiblesManager::Filed(int type) const { return ValidType(type) ? m_filled[type] : 0; }

CCollectible* CCollectiblesManager::FiledAt(int type, int i) const
{
    return ValidType(type) && m_arrays[type] && i >= 0 && i < m_filled[type] ? m_arrays[type][i] : nullptr;
}

void CCollectiblesManager::CollectibleCollected(CCollectible* collectible, int reason)
{
    if (!collectible)
        return;
    // The 3 merely fills the argument for other types; the overload below reads the kind for fruit
    // alone.
    const int fruit = collectible->m_type == COLLECTIBLETYPE_FRUIT ? collectible->FruitKind() : 3;
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float* at = nullptr;
    if (collectible->fTransform) {
        for (int i = 0; i < 4; i++)
            position[i] = collectible->fTransform->fPosition[i];
        at = position;
    }
    CollectibleCollected(collectible->m_type, reason, fruit, at, 1);
}

// A fruit whose kind is outside 0 to 6 is dropped whole, without raising even the fruit type's
// count, so m_fruitCollected is not indexed out of range.
void CCollectiblesManager::CollectibleCollected(int type, int, int fruit, float* position, int playSound)
{
    if (!ValidType(type) || (type == COLLECTIBLETYPE_FRUIT && !ValidFruit(fruit)))
        return;
    m_collected[type]++;
    CMode_Game* game = CMode_Game::Get();
    if (type == COLLECTIBLETYPE_COIN && game && game->m_pHud)
        game->m_pHud->UpdateVexloCoins(false);
    if (type == COLLECTIBLETYPE_FRUIT)
        m_fruitCollected[fruit]++;
    if (playSound)
        PlayTypeSound(type, position);
}

// Indexes the table without a check, so callers must pass a type already validated or a constant.
// A null name ends the call without a sound.
void CCollectiblesManager::PlayTypeSound(int type, float* position)
{
    const char* name = g_colectibleSounds[type];
    if (!name)
        return;
    const unsigned int crc = bkStringCRC(name, 0);
    if (position)
        PlayPosSoundForCollectible(crc, position);
    else
        m_soundUser.PlaySound(crc, kSoundVolume, 0);
}

void CCollectiblesManager::PlayPosSoundForCollectible(unsigned int soundCrc, float* position)
{
    m_soundUser.PlaySoundPositional(soundCrc, position, kSoundNear, kSoundFar, kSoundVolume, kSoundFlags);
}

void CCollectiblesManager::CollectableUnCollected(CCollectible* collectible)
{
    if (collectible && ValidType(collectible->m_type))
        m_collected[collectible->m_type]--;
}

// Dots do not go through CollectibleCollected, so they are counted and sounded here. The current
// character decides the rest: the normal hero chomps, scores and has the HUD updated, while a maze
// character hands the position to the maze manager.
void CCollectiblesManager::MunDotCollected(float* position, int playSound)
{
    const int count = ++m_collected[COLLECTIBLETYPE_DOT];
    // Without a position the dot sounds at full volume, as every other pick-up does.
    if (playSound)
        PlayTypeSound(COLLECTIBLETYPE_DOT, position);
    CPropCharacter* character = CurrentCharacter();
    CMode_Game* game = CMode_Game::Get();
    if (auto* hero = dynamic_cast<CPropGulpo*>(character); hero && NodeClassIs(hero, FENTITYCLASSID_GULPO)) {
        // The count includes this dot, so dots 100 and 200 pass 1 and dot 101 passes 0.
        hero->Chomp(count % kChompEvery == 0 ? 1 : 0);
        if (hero->m_pPlayer) {
            hero->m_pPlayer->IncScore(kDotScore);
            hero->m_pPlayer->IncGameScore(kDotScore);
        }
        if (game && game->m_pHud)
            game->m_pHud->UpdateMundots(false);
    } else if (NodeClassIs(character, FENTITYCLASSID_MAZEGULPO) || NodeClassIs(character, FENTITYCLASSID_MAZEGHOST)) {
        if (game && game->m_pMazeManager)
            game->m_pMazeManager->EatMunDot(position);
    }
}

// Starts the same level over: unlike CleanUp it keeps the arrays, the filed pick-ups and the type
// totals. The pick-ups are reset before the counts are cleared, so a collected count changed by a
// pick-up's own Reset still ends at zero.
void CCollectiblesManager::Reset()
{
    for (int type = 1; type < COLLECTIBLETYPE_COUNT; type++)
        for (int i = 0; i < m_filled[type]; i++)
            if (CCollectible* collectible = m_arrays[type][i])
                collectible->Reset();
    std::memset(m_collected, 0, sizeof m_collected);
    std::memset(m_fruitCollected, 0, sizeof m_fruitCollected);
    std::memset(m_fruitTotals, 0, sizeof m_fruitTotals);
    m_mazeFruit = 0;
    if (m_pRenderParms)
        for (int pass = 0; pass < 3; pass++)
            m_pRenderParms->SetRenderMode_Normal(pass);
}

// Gives up the level's filing. Clearing the closed and created flags is what lets the next level
// count in pass 0 and make arrays of its own size. The texture client is kept, and CreateArrays
// makes one only when there is none.
void CCollectiblesManager::CleanUp()
{
    FreeArrays();
    std::memset(m_collected, 0, sizeof m_collected);
    std::memset(m_totals, 0, sizeof m_totals);
    std::memset(m_fruitCollected, 0, sizeof m_fruitCollected);
    m_countingClosed = 0;
    m_extraCounter = 0;
    m_arraysCreated = 0;
    if (m_pRenderParms)
        for (int pass = 0; pass < 3; pass++)
            m_pRenderParms->fClearRenderStateInfo(pass);
}

void CCollectiblesManager::ShowAllOfTypeAsUncollectible(int type, float opacity)
{
    if (type <= 0 || type >= COLLECTIBLETYPE_COUNT)
        return;
    for (int i = 0; i < m_filled[type]; i++)
        if (CCollectible* c = m_arrays[type][i]; c && c->m_state != COLLECTIBLE_HIDDEN)
            c->ShowUncollectible(opacity);
}

// The second argument is ignored, so the 0.0 that ShowCollectibles passes has no effect.
void CCollectiblesManager::ShowAllOfTypeAsCollectible(int type, float)
{
    if (type <= 0 || type >= COLLECTIBLETYPE_COUNT)
        return;
    for (int i = 0; i < m_filled[type]; i++)
        if (CCollectible* c = m_arrays[type][i]; c && c->m_state != COLLECTIBLE_HIDDEN)
            c->ShowCollectible();
}

void CCollectiblesManager::HideCollectibles()
{
    for (int type = 0; type < COLLECTIBLETYPE_COUNT; type++)
        ShowAllOfTypeAsUncollectible(type, 0.0f);
}

void CCollectiblesManager::ShowCollectibles()
{
    for (int type = 0; type < COLLECTIBLETYPE_COUNT; type++)
        ShowAllOfTypeAsCollectible(type, 0.0f);
}

// Replaces the total, where the two methods below add to their counts. An array already made is
// not resized; its room is judged by m_arraySizes.
void CCollectiblesManager::SetNoOfCollectibles(int type, int n)
{
    if (ValidType(type))
        m_totals[type] = n;
}

// Adds n: a count of 5 with n of 3 becomes 8, and a negative n takes some away.
void CCollectiblesManager::SetNoCollected(int type, int n)
{
    if (ValidType(type))
        m_collected[type] += n;
}

void CCollectiblesManager::SetNoFruitCollected(int fruit, int n)
{
    if (ValidFruit(fruit))
        m_fruitCollected[fruit] += n;
}

// Writes bare integers without a length or tags, so a change to either array's size changes the
// record LoadNode has to read.
int CCollectiblesManager::SaveNode(char** cursor)
{
    for (int count : m_collected)
        UtilWriteInt(cursor, count);
    for (int count : m_fruitCollected)
        UtilWriteInt(cursor, count);
    return 1;
}

// The values are read even when they are not kept, so that the cursor still moves past them.
// Outside a saved-game load the counts in memory stand. A record that runs short ends the loop and
// leaves the remaining counts as they were.
void CCollectiblesManager::LoadNode(char** cursor)
{
    const CMode_Game* game = CMode_Game::Get();
    const bool keep = game && (game->m_gameFlags & GAMEFLAG_LOADINGSAVEDGAME);
    for (int i = 0; i < kSavedCounts; i++) {
        CStreamExtent extent(*cursor);
        extent.Word();
        if (CheckpointBytesLeft(*cursor) < extent.Size())
            break;
        int value = 0;
        UtilReadInt(cursor, &value);
        // Index 31 is the last type, 32 goes to fruit kind 0 and 38 to kind 6.
        if (keep)
            (i < COLLECTIBLETYPE_COUNT ? m_collected[i] : m_fruitCollected[i - COLLECTIBLETYPE_COUNT]) = value;
    }
    ShowCollectibles();
}
