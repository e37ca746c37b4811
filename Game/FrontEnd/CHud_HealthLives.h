// The health and lives display (HUD item 1): up to nine health chunks in
// three framed groups of three, and up to six life icons with shadows (one
// icon and a count text from seven lives on).
//
// A full refresh (UpdateHud after a change of the player's record, or the
// item's slide-in) empties the display, then draws the record: a health
// point lost shatters the last full chunk into seven shards that fly out and
// fall (the whole group goes when the health drops below it), and a life
// lost plays the death picture on its icon for a second. While an animation
// runs the item's `needsUpdate` stays set and the HUD calls UpdateHud every
// frame, which then only advances the animations; values reported meanwhile
// are drawn at the next full refresh. Values restored from a save (the
// game-just-loaded flag) are drawn without animations.
#pragma once
#include <cstdint>

#include "FrontEnd/CHudBase.h"

class CFTextureResource;
class CPlayer;

constexpr int HUD_HEALTH_CHUNKS = 9;
constexpr int HUD_HEALTH_GROUPS = 3;
constexpr int HUD_SHARDS = 7;
constexpr int HUD_LIFE_ICONS = 6;

// Children matched by their lower-case name CRC.
constexpr const char* HUD_HEALTH_CHUNK_FORMAT = "Hud_HealthChunk%d";         // 1 to 9
constexpr const char* HUD_SHARD_FORMAT = "Hud_Shard%d";                      // 1 to 7
constexpr const char* HUD_LIFE_FORMAT = "Hud_HealthLife%d";                  // 1 to 6
constexpr const char* HUD_LIFESHADOW_FORMAT = "Hud_HealthLifeShadow%d";      // 1 to 6
constexpr const char* HUD_HEALTH_FRAME_FORMAT = "Hud_HealthFrame%c%d";       // A1 to C3 (C1 is the item itself)
constexpr const char* HUD_LIVES_COUNT = "Hud_HealthLivesCount";

enum EHealthIconState : int32_t {
    HEALTHICON_ABSENT = 0,
    HEALTHICON_FULL = 1,
    HEALTHICON_SHATTERING = 2,
    HEALTHICON_SHATTERINGGROUP = 3,
    HEALTHICON_EMPTY = 4,
};

enum ELifeState : int32_t {
    LIFE_ALIVE = 0,
    LIFE_DYING = 1,
    LIFE_GONE = 2,
};

struct SHealthShard {
    CFWorldNodeOverlay* node;
    float velocity[4];
    uint8_t active;
};

struct SHealthIcon {
    CFWorldNodeOverlay* node;
    float position[4];   // where the shards start
    float angle;         // degrees
    SHealthShard shards[HUD_SHARDS];
    int32_t state;
};

struct SHudLife {
    CFWorldNodeTextureOverlay* icon;
    CFWorldNodeOverlay* shadow;
    float timer;
    int32_t state;
};

class CHud_HealthLives : public CHudBase {
public:
    explicit CHud_HealthLives(CHudItem* item);
    ~CHud_HealthLives() override = default;

    // Finds the children and textures, sets the first values and makes the shard copies.
    void Init() override;
    // Shows or hides every part; showing asks for a full refresh and runs it.
    void SetVisible(bool on) override;
    // A full refresh when asked for or when nothing animates, then the animations.
    void UpdateHud() override;
    // Keeps the parts with the item while it slides.
    void UpdateChildren() override;
    // Hides everything and sets the chunk and life states from the player's record.
    void SetToEmpty(CPlayer* player);
    // Starts the chunk's shards; with `withGroup` the group's frames and chunks `from` to `to` - 1 fade out.
    void InitHealthShatterEffect(SHealthIcon* icon, bool withGroup, char from, char to, char group);
    // Moves the chunk's shards one frame; ends the shatter when none flies.
    void UpdateHealthShatterEffect(SHealthIcon* icon);
    // After the hero's death: dying lives gone, full chunks for the health.
    void Reset();

    int32_t m_refreshPending = 0;
    int32_t m_shown = 1;
    CFWorldNodeOverlay* m_frameA[HUD_HEALTH_GROUPS] = {};
    CFWorldNodeOverlay* m_frameB[HUD_HEALTH_GROUPS] = {};
    CFWorldNodeOverlay* m_frameC[HUD_HEALTH_GROUPS] = {};
    CFWorldNodeOverlay* m_shardSource[HUD_SHARDS] = {};
    CFWorldNodeOverlay* m_pLivesText = nullptr;
    SHudLife m_lives[HUD_LIFE_ICONS] = {};
    SHealthIcon m_icons[HUD_HEALTH_CHUNKS] = {};
    CFTextureResource* m_pStaticLifeTexture = nullptr;
    CFTextureResource* m_pDeathTexture = nullptr;
    uint8_t m_shownLives = 3;
    uint8_t m_shownHealth = 3;
    uint8_t m_shownGroup = 0;
    uint8_t m_childrenMoving = 0;

private:
    // The three frames of a group.
    void ForGroupFrames(int group, void (*action)(CFWorldNodeOverlay*));
    // Draws the lives (step 7 of the refresh).
    void DrawLives(int lives, int groups);
    // Draws the groups and chunks (step 8 of the refresh).
    void DrawHealth(int health, int maximum, int group, int groups);
    // Advances the dying lives and the shattering chunks.
    void Animate(int maximum);
    // Gives a life's icon the texture at frame 0.
    void ShowLifeTexture(SHudLife& life, CFTextureResource* texture);
    // Sets the texture's frame and makes it the icon's own (its fixed frame).
    static void ShowLifeFrame(SHudLife& life, CFTextureResource* texture, int frame);
};
