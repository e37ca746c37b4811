// The game-wide record of pick-ups, kept by the root game mode for the whole
// run. Per collectible type (0 to 31) it counts how many the level holds
// (totals, in the first fix-up pass of each world until counting closes at
// the first last pass) and how many the player holds (collected, which is
// also the inventory the shop and the pill menu read), and files the
// level's pick-ups by type (last pass) so that all of a type are reset or
// ghosted together. Dots are counted (type 0) but never filed. Fruit are
// also counted per kind (0 to 6).
//
// Filing keeps each type's array packed: a pick-up is filed only while its
// array has room, and its removal moves the last filed one into its entry.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Framework/Managers/CManagerBase.h"
#include "Props/CCollectible.h"

class CFRenderParms;
class CFTextureResource;

constexpr int FRUITKIND_COUNT = 7;
extern const char* const g_colectibleSounds[COLLECTIBLETYPE_COUNT];

class CCollectiblesManager : public CManagerBase {
public:
    // Type 10, everything zero, challenge value -1; the render parameters made.
    CCollectiblesManager();
    // The arrays, render parameters and texture client freed.
    ~CCollectiblesManager() override;

    // The 32 collected counts and 7 fruit counts; 1.
    int SaveNode(char** cursor) override;
    // Reads the same; keeps them only while a saved game loads; then shows every pick-up.
    void LoadNode(char** cursor) override;
    // Nothing each frame.
    virtual void Update() {}

    // Counts (first pass) or files (last pass) the pick-up.
    void AddCollectible(int pass, CCollectible* collectible);
    // The pick-up's entry given up (the last filed one moved into it); nothing for one not filed.
    void RemoveCollectible(CCollectible* collectible);
    // Counts a taken pick-up and plays its sound at its node.
    void CollectibleCollected(CCollectible* collectible, int reason);
    // Counts one of the type (and of the fruit kind for fruit), sounding it when asked.
    void CollectibleCollected(int type, int reason, int fruit, float* position, int playSound);
    // One fewer of the pick-up's type.
    void CollectableUnCollected(CCollectible* collectible);
    // One dot eaten: counted, sounded, and scored or chomped by the current character.
    void MunDotCollected(float* position, int playSound);
    // Every filed pick-up reset; counts zero.
    void Reset();
    // The arrays freed and every count zero.
    void CleanUp();
    // Ghosts (or un-ghosts) every filed pick-up of the type not hidden.
    void ShowAllOfTypeAsUncollectible(int type, float opacity);
    void ShowAllOfTypeAsCollectible(int type, float);
    // Every type ghosted at opacity 0, or shown again.
    void HideCollectibles();
    void ShowCollectibles();
    // The total of the type; the collected count of a type or fruit kind grows by n (the names say set).
    void SetNoOfCollectibles(int type, int n);
    void SetNoCollected(int type, int n);
    void SetNoFruitCollected(int fruit, int n);
    // The sound at the position with the pick-up settings.
    void PlayPosSoundForCollectible(unsigned int soundCrc, float* position);

    // How many of the type are filed (0 outside 0 to 31).
    int Filed(int type) const;
    // The filed entry, null past the filled ones.
    CCollectible* FiledAt(int type, int i) const;

    CFRenderParms* m_pRenderParms = nullptr;
    CFTextureResource* m_pEnvMapTexture = nullptr;
    int32_t m_extraCounter = 0;
    int32_t m_collected[COLLECTIBLETYPE_COUNT] = {};
    int32_t m_totals[COLLECTIBLETYPE_COUNT] = {};
    int32_t m_filled[COLLECTIBLETYPE_COUNT] = {};
    CCollectible** m_arrays[COLLECTIBLETYPE_COUNT] = {};
    int32_t m_fruitCollected[FRUITKIND_COUNT] = {};
    int32_t m_fruitTotals[FRUITKIND_COUNT] = {};
    int32_t m_mazeFruit = 0;
    float m_challengeValue = -1.0f;
    CSoundUser m_soundUser;
    int32_t m_arraysCreated = 0;
    int32_t m_countingClosed = 0;
    // Each array's size, the totals when it was made.
    int32_t m_arraySizes[COLLECTIBLETYPE_COUNT] = {};

private:
    // An array for every type with a total; the environment-map client.
    void CreateArrays();
    void FreeArrays();
    // The type's sound, at the position or (without one) in 2D.
    void PlayTypeSound(int type, float* position);
};
