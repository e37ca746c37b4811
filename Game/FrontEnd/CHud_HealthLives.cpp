/*
 * Shows the hero's lives and health on the HUD and animates their loss: a lost life plays a death
 * texture, a lost chunk of health bursts into shards. Init binds the child nodes and must run
 * before the rest. UpdateHud compares the player's values with the last ones shown, starts effects
 * for losses, redraws through SetToEmpty, DrawLives and DrawHealth, and ends in Animate. The
 * item's m_needsUpdate tells it that an effect or slide is running, in which case it only
 * animates, unless m_refreshPending asks for a full redraw.
 */
#include "FrontEnd/CHud_HealthLives.h"

#include <algorithm>
#include <cstdio>

#include "Characters/CPropPlayableCharacter.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/CPlayer.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceClient.h"

namespace {

constexpr uint8_t HEALTH_FULL = 127;
constexpr uint8_t HEALTH_GREY = 40;
constexpr float HEALTH_GROUP_FADE = 3.0f;
// Shards start at this speed in units per second; gravity then lowers the y part, and a shard
// below the floor's y is finished.
constexpr float HEALTH_SHARD_SPEED = 20.0f;
constexpr float HEALTH_SHARD_GRAVITY = 150.0f;
constexpr float HEALTH_SHARD_FLOOR = -100.0f;
constexpr float HEALTH_SHARD_ANGLE = 0.8975979f;   // 2 pi / 7
constexpr float HEALTH_DEATH_TIME = 1.0f;
constexpr int HEALTH_DEATH_LAST_FRAME = 8;
constexpr int HEALTH_LIVES_ICONS_MAX = 6;

// The hero's player record, or null without a hero or record.
CPlayer* HeroPlayer()
{
    CCharacterManager* const manager = CCharacterManager::m_pCharacterManager;
    auto* hero = manager ? dynamic_cast<CPropPlayableCharacter*>(manager->m_pMainCharacter) : nullptr;
    return hero ? hero->m_pPlayer : nullptr;
}

bool GameJustLoaded()
{
    return CMode_Game::m_pModeGame && (CMode_Game::m_pModeGame->m_gameFlags & GAMEFLAG_LOADINGSAVEDGAME);
}

void HideNode(CFWorldNodeOverlay* node) { HudShow(node, false); }
void SetFull(CFWorldNodeOverlay* node) { HudSetColour(node, HEALTH_FULL, HEALTH_FULL, HEALTH_FULL, HEALTH_FULL); }
// Lowers the alpha to zero over the group fade time while the colour stays full.
void FadeFrame(CFWorldNodeOverlay* node)
{
    if (node)
        node->AlterToColour(HEALTH_FULL, HEALTH_FULL, HEALTH_FULL, 0, HEALTH_GROUP_FADE, 0);
}

}   // namespace

CHud_HealthLives::CHud_HealthLives(CHudItem* item) : CHudBase(item) {}

void CHud_HealthLives::Init()
{
    m_pItem->Init();
    // The first group's C frame is the item node itself. What is done to group 0 through
    // ForGroupFrames therefore also hides, shows or colours the item.
    m_frameC[0] = m_pItem;
    // Each child by its name CRC; the later of two matches wins.
    char name[32];
    auto crcOf = [&](const char* format, int n) {
        std::snprintf(name, sizeof name, format, n);
        return bkStringLwrCRC(name, 0);
    };
    HudFindChildWhere(m_pItem, [&](CFWorldNode* child) {
        auto* overlay = dynamic_cast<CFWorldNodeOverlay*>(child);
        const uint32_t crc = child->fNameCRC;
        for (int i = 0; overlay && i < HUD_HEALTH_CHUNKS; i++)
            if (crc == crcOf(HUD_HEALTH_CHUNK_FORMAT, i + 1))
                m_icons[i].node = overlay;
        for (int i = 0; overlay && i < HUD_SHARDS; i++)
            if (crc == crcOf(HUD_SHARD_FORMAT, i + 1))
                m_shardSource[i] = overlay;
        for (int g = 0; overlay && g < HUD_HEALTH_GROUPS; g++) {
            std::snprintf(name, sizeof name, HUD_HEALTH_FRAME_FORMAT, 'A', g + 1);
            if (crc == bkStringLwrCRC(name, 0))
                m_frameA[g] = overlay;
            std::snprintf(name, sizeof name, HUD_HEALTH_FRAME_FORMAT, 'B', g + 1);
            if (crc == bkStringLwrCRC(name, 0))
                m_frameB[g] = overlay;
            std::snprintf(name, sizeof name, HUD_HEALTH_FRAME_FORMAT, 'C', g + 1);
            // Index 0 is left out because it already holds the item.
            if (g > 0 && crc == bkStringLwrCRC(name, 0))
                m_frameC[g] = overlay;
        }
        if (overlay && crc == bkStringLwrCRC(HUD_LIVES_COUNT, 0))
            m_pLivesText = overlay;
        for (int i = 0; overlay && i < HUD_LIFE_ICONS; i++) {
            if (crc == crcOf(HUD_LIFE_FORMAT, i + 1))
                m_lives[i].icon = dynamic_cast<CFWorldNodeTextureOverlay*>(overlay);
            if (crc == crcOf(HUD_LIFESHADOW_FORMAT, i + 1))
                m_lives[i].shadow = overlay;
        }
        // False keeps the walk going, as one pass has to bind the children of every kind.
        return false;
    });
    for (SHudLife& life : m_lives)
        for (CFWorldNodeOverlay* node : {static_cast<CFWorldNodeOverlay*>(life.icon), life.shadow}) {
            if (!node)
                continue;
            node->SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE);
            HudShow(node, true);
            node->SetPollingFlags(FNODEPOLL_FOREGROUND, FNODEPOLL_FOREGROUND);
        }
    for (SHealthIcon& icon : m_icons) {
        if (!icon.node)
            continue;
        HudStandAlone(icon.node, HUDPROPS_COLOUR);
        icon.node->fFlags &= ~FWORLDNODE_STATIC;
        HudPoll(icon.node, true);
        HudShow(icon.node, true);
    }
    m_pStaticLifeTexture = HudFrontEndTexture(bkStringCRC("t_mundeath_static", 0));
    m_pDeathTexture = HudFrontEndTexture(bkStringCRC("t_mundeath", 0));
    // These are the values the first UpdateHud compares with. A player who starts with fewer than
    // three lives or chunks would be seen as having just lost some, except while a saved game is
    // loading.
    m_shownLives = 3;
    m_shownHealth = 3;
    m_shownGroup = 0;
    for (int i = 0; i < HUD_LIFE_ICONS; i++)
        m_lives[i].state = i < 3 ? LIFE_ALIVE : LIFE_GONE;
    // Where each chunk's shards start, and their copies.
    static const float corner[3][2] = {{-4.0f, 23.0f}, {-20.0f, 8.0f}, {-4.0f, -10.0f}};
    for (int i = 0; i < HUD_HEALTH_CHUNKS; i++) {
        SHealthIcon& icon = m_icons[i];
        const int g = i / 3;
        // Three chunks make a group, and each further group is shifted 8 left and 8 up. Chunk 4 is
        // group 1, corner 1: (-20, 8) becomes (-28, 16), with an angle of -90.
        icon.position[0] = corner[i % 3][0] - 8.0f * float(g);
        icon.position[1] = corner[i % 3][1] + 8.0f * float(g);
        icon.position[2] = 0.0f;
        icon.position[3] = 1.0f;
        icon.angle = -90.0f * float(i % 3);
        for (int k = 0; k < HUD_SHARDS; k++) {
            // Each chunk gets its own copies of the shards, so chunks can shatter at the same
            // time. If the source, the chunk or the sector is missing, the shard's node is not set
            // here and the effect passes over it.
            CFWorldNodeOverlay* const source = m_shardSource[k];
            if (!source || !icon.node || !m_pItem->fSector)
                continue;
            // The copies become children of the item. Making them after the walk above leaves the
            // ring unchanged while it is being read.
            auto* copy = dynamic_cast<CFWorldNodeOverlay*>(
                source->ReplicateNode(m_pItem, m_pItem->fSector, FATTACH_CHILD, "CopyOf%s", 0));
            icon.shards[k].node = copy;
            if (!copy)
                continue;
            HudStandAlone(copy, HUDPROPS_COLOUR);
            HudStandAlone(copy, HUDPROPS_POSITION);
            copy->fPriority = icon.node->fPriority;
        }
    }
}

// Runs the action on those frames of a group that were found. A group out of range does nothing,
// so callers can pass the group above the last one.
void CHud_HealthLives::ForGroupFrames(int group, void (*action)(CFWorldNodeOverlay*))
{
    if (group < 0 || group >= HUD_HEALTH_GROUPS)
        return;
    for (CFWorldNodeOverlay* frame : {m_frameA[group], m_frameC[group], m_frameB[group]})
        if (frame)
            action(frame);
}

// Switches the nodes together, then has UpdateHud decide which of them really belong on screen.
// Without a current character that redraw is skipped.
void CHud_HealthLives::SetVisible(bool on)
{
    HudShow(m_pItem, on);
    for (SHudLife& life : m_lives) {
        HudShow(life.icon, on);
        HudShow(life.shadow, on);
    }
    for (SHealthIcon& icon : m_icons)
        HudShow(icon.node, on);
    // The unary plus turns the lambda into a plain function pointer, giving both branches the type
    // ForGroupFrames takes.
    for (int g = 0; g < HUD_HEALTH_GROUPS; g++)
        ForGroupFrames(g, on ? +[](CFWorldNodeOverlay* n) { HudShow(n, true); } : HideNode);
    const bool count = m_shownLives > HEALTH_LIVES_ICONS_MAX;
    HudShow(m_pLivesText, count);
    HudPoll(m_pLivesText, count);
    if (on && CCharacterManager::CurrentCharacter()) {
        // Forces the full redraw even while an animation holds m_needsUpdate. If there is no
        // player record, UpdateHud returns before clearing this, and the redraw waits for a later
        // call.
        m_refreshPending = 1;
        UpdateHud();
    }
}

// Hides everything and sets the chunk states anew from the player's values; the caller must pass a
// player that is not null. A chunk still shattering loses that state and its shards are hidden, so
// a full redraw cuts its effect short.
void CHud_HealthLives::SetToEmpty(CPlayer* player)
{
    const int health = player->Health();
    const int maximum = player->MaxHealth();
    for (int i = 0; i < HUD_HEALTH_CHUNKS; i++) {
        SHealthIcon& icon = m_icons[i];
        HudShow(icon.node, false);
        // With 4 health of 6, chunks 0 to 3 are full, 4 and 5 are empty, and those from 6 on are
        // absent.
        icon.state = i < health ? HEALTHICON_FULL : i < maximum ? HEALTHICON_EMPTY : HEALTHICON_ABSENT;
        for (SHealthShard& shard : icon.shards)
            HudShow(shard.node, false);
    }
    for (SHudLife& life : m_lives) {
        // A dying life keeps its state so that its animation goes on after the redraw.
        if (life.state != LIFE_DYING)
            life.state = LIFE_GONE;
        HudShow(life.icon, false);
        HudShow(life.shadow, false);
    }
    for (int g = 0; g < HUD_HEALTH_GROUPS; g++)
        ForGroupFrames(g, HideNode);
    HudShow(m_pLivesText, false);
}

void CHud_HealthLives::UpdateHud()
{
    if (m_childrenMoving) {
        for (SHealthIcon& icon : m_icons)
            HudMarkMoved(icon.node);
        for (int g = 0; g < HUD_HEALTH_GROUPS; g++) {
            HudMarkMoved(m_frameA[g]);
            HudMarkMoved(m_frameB[g]);
            // Index 0 is the item, so only the frames that have to follow it are marked.
            if (g > 0)
                HudMarkMoved(m_frameC[g]);
        }
        if (!HudIsMoving(m_pItem)) {
            m_childrenMoving = 0;
            // With the flag down, this same call goes on to the full redraw below instead of only
            // animating.
            m_pItem->m_needsUpdate = 0;
        }
    }
    CPlayer* const player = HeroPlayer();
    if (!player)
        return;
    // The clamp keeps the maximum usable as a loop bound over m_icons.
    const int maximum = std::clamp(player->MaxHealth(), 0, HUD_HEALTH_CHUNKS);
    // While an effect runs, new health or lives values are not looked at here unless a refresh is
    // pending.
    if (m_pItem->m_needsUpdate && !m_refreshPending) {
        Animate(maximum);
        return;
    }
    m_refreshPending = 0;
    const int health = player->Health();
    const int lives = player->Lives();
    // Health 1 to 3 is group 0 and 4 to 6 is group 1. Health 0 also gives group 0, as -1 / 3
    // truncates to 0.
    const int group = std::clamp((health - 1) / 3, 0, HUD_HEALTH_GROUPS - 1);
    const int groups = std::clamp((maximum - 1) / 3, 0, HUD_HEALTH_GROUPS - 1);
    // Has to come before the checks for losses: run later, it would overwrite the shattering state
    // and hide the shards just started.
    SetToEmpty(player);
    // While a saved game loads, its values count as already shown, so the difference from the old
    // ones sets off no effect.
    if (GameJustLoaded()) {
        m_shownLives = uint8_t(lives);
        m_shownHealth = uint8_t(health);
    }
    // The previous count picks the icon: going from 3 lives to 2 makes m_lives[2] die. If several
    // lives go at once, only the last icon shown plays its death. The range test keeps the index
    // within the icons that are drawn one by one.
    if (lives < m_shownLives && m_shownLives >= 1 && m_shownLives <= HEALTH_LIVES_ICONS_MAX) {
        SHudLife& life = m_lives[m_shownLives - 1];
        life.state = LIFE_DYING;
        ShowLifeTexture(life, m_pDeathTexture);
        life.timer = 0.0f;
        m_pItem->m_needsUpdate = 1;
    }
    m_shownLives = uint8_t(lives);
    if (health < m_shownHealth && m_shownHealth >= 1 && m_shownHealth <= HUD_HEALTH_CHUNKS) {
        SHealthIcon* const icon = &m_icons[m_shownHealth - 1];
        // A loss that empties a group takes the group along. From 4 health to 3 with a maximum of
        // 6, chunk 3 shatters, chunks 3 to 5 fade and so do the frames of group 1.
        if (m_shownGroup > group)
            InitHealthShatterEffect(icon, true, char(3 * (group + 1)), char(maximum), char(group + 1));
        else
            InitHealthShatterEffect(icon, false, -1, -1, -1);
    }
    // Stored after the comparisons above, which need the old values.
    m_shownHealth = uint8_t(health);
    m_shownGroup = uint8_t(group);
    DrawLives(lives, groups);
    DrawHealth(health, maximum, group, groups);
    Animate(maximum);
}

void CHud_HealthLives::ShowLifeTexture(SHudLife& life, CFTextureResource* texture)
{
    // Without an icon or a texture, the life keeps the picture it has.
    if (!life.icon || !texture)
        return;
    life.icon->SetTexture(texture);
    ShowLifeFrame(life, texture, 0);
}

// The HUD times the icon's texture: the frame it chooses is the overlay's
// fixed frame, which the overlay's drawing keeps instead of choosing by its
// own time.
void CHud_HealthLives::ShowLifeFrame(SHudLife& life, CFTextureResource* texture, int frame)
{
    // The texture must not be null here; the callers check that first. The icon may be null.
    texture->SetFrame(frame);
    if (life.icon)
        life.icon->fFixedFrame = frame;
}

// Up to six lives are drawn as icons, more as one icon with a count. `groups` is the index of the
// highest health group, so a longer health display pushes the lives further left: x starts at -48
// for 0 and at -64 for 1.
void CHud_HealthLives::DrawLives(int lives, int groups)
{
    if (lives <= HEALTH_LIVES_ICONS_MAX) {
        float x = -(16.0f * float(groups) + 16.0f) - 32.0f;
        float y = -20.0f;
        for (int i = 0; i < lives; i++) {
            SHudLife& life = m_lives[i];
            // A dying life is not moved, but it still uses up its slot, so those after it do not
            // close the gap.
            if (life.state != LIFE_DYING) {
                life.state = LIFE_ALIVE;
                HudPlace(life.icon, x, y);
                HudPlace(life.shadow, x + 4.0f, y - 4.0f);
            }
            y += 20.0f;
            // Columns hold three icons at y -20, 0 and 20, then the next one starts 16 further
            // left. Five lives fill one column and put two in the second.
            if (y >= 40.0f) {
                y = -20.0f;
                x -= 16.0f;
            }
        }
        for (SHudLife& life : m_lives) {
            // Dying lives are shown as well, since SetToEmpty has just hidden them. They keep the
            // death texture, as only living ones get the static one.
            const bool shown = life.state != LIFE_GONE;
            HudShow(life.icon, shown);
            HudShow(life.shadow, shown);
            if (life.state == LIFE_ALIVE)
                ShowLifeTexture(life, m_pStaticLifeTexture);
        }
        return;
    }
    // SetToEmpty has hidden the other icons, so the second one stands alone beside a text such as
    // "7x".
    SHudLife& second = m_lives[1];
    HudShow(second.icon, true);
    HudShow(second.shadow, true);
    ShowLifeTexture(second, m_pStaticLifeTexture);
    HudSetText(m_pLivesText, "%dx", lives);
    HudShow(m_pLivesText, true);
}

void CHud_HealthLives::DrawHealth(int health, int maximum, int group, int groups)
{
    for (int g = 0; g <= groups; g++) {
        ForGroupFrames(g, [](CFWorldNodeOverlay* n) { HudShow(n, true); });
        // Frames above the current group are shown but not recoloured; setting them full would
        // undo the fade started when their group was lost.
        if (g <= group)
            ForGroupFrames(g, SetFull);
    }
    // Beyond the chunks there are, or with no maximum, only the frames are drawn.
    if (health > HUD_HEALTH_CHUNKS || maximum <= 0)
        return;
    const bool justLoaded = GameJustLoaded();
    for (int i = 0; i < maximum; i++) {
        SHealthIcon& icon = m_icons[i];
        switch (icon.state) {
        case HEALTHICON_ABSENT: HudShow(icon.node, false); break;
        case HEALTHICON_FULL:
            SetFull(icon.node);
            HudShow(icon.node, true);
            break;
        case HEALTHICON_SHATTERING:
        // Lost chunks stay visible in the colour they were given, but remain hidden while a saved
        // game is loading.
        case HEALTHICON_EMPTY: HudShow(icon.node, !justLoaded); break;
        // Takes in the chunk that shatters with its group, which must be visible while it fades.
        default: HudShow(icon.node, true); break;
        }
        if (icon.node)
            icon.node->DirtyMatrix();
    }
}

// Advances death pictures and shatters on unscaled time, so slowing the game does not slow them.
// `maximum` must not exceed the number of chunks.
void CHud_HealthLives::Animate(int maximum)
{
    const float dt = HudUnscaledFrameTime();
    for (SHudLife& life : m_lives) {
        if (life.state != LIFE_DYING)
            continue;
        life.timer += dt;
        // Past the last frame's time the texture would start over: the death holds its last frame.
        const int frame = m_pDeathTexture ? m_pDeathTexture->SetFrameByTime(life.timer) : -1;
        // A frame of -1 stands for no death texture; the life still ends on its timer.
        if (frame >= 0)
            ShowLifeFrame(life, m_pDeathTexture, std::min(frame, HEALTH_DEATH_LAST_FRAME));
        if (life.timer > HEALTH_DEATH_TIME) {
            life.state = LIFE_GONE;
            life.timer = 0.0f;
            HudShow(life.icon, false);
            HudShow(life.shadow, false);
            // The shatter loop comes afterwards, so shards still in flight set this flag again in
            // the same call.
            m_pItem->m_needsUpdate = 0;
        }
    }
    for (int i = 0; i < maximum; i++)
        if (m_icons[i].state == HEALTHICON_SHATTERING || m_icons[i].state == HEALTHICON_SHATTERINGGROUP)
            UpdateHealthShatterEffect(&m_icons[i]);
}

// Launches a chunk's shards from its corner and greys the chunk. `from`, `to` and `group` matter
// only when withGroup is set, and the range stops before `to`.
void CHud_HealthLives::InitHealthShatterEffect(SHealthIcon* icon, bool withGroup, char from, char to, char group)
{
    for (int k = 0; k < HUD_SHARDS; k++) {
        SHealthShard& shard = icon->shards[k];
        const float a = float(k) * HEALTH_SHARD_ANGLE;
        // The shards spread around a circle: number 0 goes straight up at (0, 20), number 1 at
        // about (15.6, 12.5).
        shard.velocity[0] = HEALTH_SHARD_SPEED * bmSin(a);
        shard.velocity[1] = HEALTH_SHARD_SPEED * bmCos(a);
        shard.velocity[2] = 0.0f;
        shard.velocity[3] = 1.0f;
        shard.active = 1;
        if (!shard.node)
            continue;
        // Placing the shard again lets the same copies serve for the next loss, since the last
        // fall left them below the floor.
        HudPlace(shard.node, icon->position[0], icon->position[1]);
        shard.node->AlterToOrientation(icon->angle, 0.0f, 0, 0);
        HudShow(shard.node, true);
    }
    if (!withGroup) {
        // The alpha stays full, so a single lost chunk remains visible as a grey one.
        HudSetColour(icon->node, HEALTH_GREY, HEALTH_GREY, HEALTH_GREY, HEALTH_FULL);
        icon->state = HEALTHICON_SHATTERING;
    } else {
        ForGroupFrames(group, FadeFrame);
        // The bounds are clamped to the table. From 3 to 6, chunks 3, 4 and 5 fade out together.
        for (int i = std::max<int>(from, 0); i < std::min<int>(to, HUD_HEALTH_CHUNKS); i++)
            if (m_icons[i].node)
                m_icons[i].node->AlterToColour(HEALTH_GREY, HEALTH_GREY, HEALTH_GREY, 0, HEALTH_GROUP_FADE, 0);
        // Only the lost chunk carries the state, so the group's shards fly once and not from every
        // fading chunk.
        icon->state = HEALTHICON_SHATTERINGGROUP;
    }
    m_pItem->m_needsUpdate = 1;
}

// Moves the shards by one frame and settles the chunk's state once they have all landed.
void CHud_HealthLives::UpdateHealthShatterEffect(SHealthIcon* icon)
{
    const float t = HudUnscaledFrameTime();
    bool anyActive = false;
    for (SHealthShard& shard : icon->shards) {
        if (!shard.active)
            continue;
        // Set even for a shard that ends in this pass, so the chunk is settled on the following
        // call, when no active shard is found.
        anyActive = true;
        if (!shard.node) {
            shard.active = 0;
            continue;
        }
        float* const x = &shard.node->fProperties[FOVERLAYPROP_X].value;
        float* const y = &shard.node->fProperties[FOVERLAYPROP_Y].value;
        // Tested before the move, so a shard that falls below the floor is still shown there until
        // the next call hides it.
        if (*y < HEALTH_SHARD_FLOOR) {
            shard.active = 0;
            HudShow(shard.node, false);
            continue;
        }
        // Speed changes before position: over a frame of 0.02 s an upward 20 becomes 17, and the
        // shard rises by 0.34.
        shard.velocity[1] -= HEALTH_SHARD_GRAVITY * t;
        HudPlace(shard.node, *x + shard.velocity[0] * t, *y + shard.velocity[1] * t);
        m_pItem->m_needsUpdate = 1;
    }
    if (anyActive)
        return;
    // A chunk lost with its group disappears, while a single one stays as an empty place in a
    // group that still has health.
    if (icon->state == HEALTHICON_SHATTERINGGROUP) {
        icon->state = HEALTHICON_ABSENT;
        HudShow(icon->node, false);
    } else {
        icon->state = HEALTHICON_EMPTY;
    }
    m_pItem->m_needsUpdate = 0;
}

void CHud_HealthLives::UpdateChildren()
{
    for (SHealthIcon& icon : m_icons)
        HudMarkMoved(icon.node);
    for (int g = 0; g < HUD_HEALTH_GROUPS; g++) {
        HudMarkMoved(m_frameA[g]);
        HudMarkMoved(m_frameB[g]);
        HudMarkMoved(m_frameC[g]);
    }
    HudMarkMoved(m_pLivesText);
    // Makes UpdateHud repeat the marking on its calls until the item's own slide has ended.
    m_childrenMoving = 1;
    m_pItem->m_needsUpdate = 1;
}

// Ends running life animations and returns the chunks below the current health to full. It mostly
// changes states and draws little itself; with m_needsUpdate cleared, the next UpdateHud can do
// the full redraw. Without a player record nothing changes.
void CHud_HealthLives::Reset()
{
    CPlayer* const player = HeroPlayer();
    if (!player)
        return;
    m_pItem->m_needsUpdate = 0;
    for (SHudLife& life : m_lives) {
        if (life.state == LIFE_DYING || life.state == LIFE_GONE) {
            life.state = LIFE_GONE;
            // Puts the death texture back to its first frame, so an interrupted death does not
            // leave a later one showing.
            if (m_pDeathTexture && life.icon)
                ShowLifeFrame(life, m_pDeathTexture, 0);
            if (life.icon)
                life.icon->ShowNode(0);
        } else {
            life.state = LIFE_ALIVE;
        }
    }
    // The smaller of health and table size bounds the loop, so health above the number of chunks
    // does not run past the end.
    for (int i = 0; i < std::min(player->Health(), HUD_HEALTH_CHUNKS); i++)
        m_icons[i].state = HEALTHICON_FULL;
}
