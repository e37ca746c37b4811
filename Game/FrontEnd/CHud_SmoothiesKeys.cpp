// The HUD's smoothie bars and key slots.
#include <cstdio>
#include <cstring>

#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CHudControllers.h"
#include "FrontEnd/CProgressBar.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"

namespace {

// Passed as the alpha of each bar's colour in Init, beside 255 for red, green and blue.
constexpr uint8_t SMOOTHIE_FULL = 127;
// The frames of the smoothie animation: it opens down to 2, swings between 0 and 2 as it fills, closes up to 5.
constexpr int8_t SMOOTHIE_OPEN_FRAME = 2;
// With the open frame at 2 the swing runs 2, 1, 0, 1, 2 and so on, because UpdateHud turns the
// direction round at either end.
constexpr int8_t SMOOTHIE_SWING_LOW = 0;
// This is an end mark rather than a picture that stays: closing stops when the count reaches it,
// and the frame is put back to 4 before it is drawn.
constexpr int8_t SMOOTHIE_CLOSED_FRAME = 5;
// At this rate half a bar takes five seconds to fill, whatever the frame rate, since the growth is
// scaled by the frame's time.
constexpr float SMOOTHIE_FILL_RATE = 0.1f;   // of the bar a second

// The child of the exact name (the smoothies' parts are found by name).
CFWorldNode* ChildNamed(const CHudItem* item, const char* format, int n)
{
    // snprintf cuts a name that does not fit, so a longer format needs a larger buffer or the
    // lookup searches for a shortened name.
    char name[32];
    std::snprintf(name, sizeof name, format, n);
    return HudFindChild(item, name, true);
}

void ShowFrame(CFWorldNodeTextureOverlay* anim, int frame)
{
    if (anim)
        anim->fFixedFrame = frame;
}

// The key pictures by key type: open, then locked.
constexpr const char* KEY_TEXTURES[HUD_KEY_TYPES][2] = {
    {"t_icon_blue_ancient_key", "t_icon_blue_ancient_key_locked"},
    {"t_icon_red_ancient_key", "t_icon_red_ancient_key_locked"},
    {"t_icon_mount_key", "t_icon_mount_key_locked"},
    {"t_icon_mount_cog", "t_icon_mount_cog_locked"},
    {"t_icon_detonator", "t_icon_detonator_locked"},
    {"t_icon_goen_keycard", "t_icon_goen_keycard_locked"},
    {"t_icon_gogekka_wheel", "t_icon_gogekka_wheel_locked"},
    {"t_icon_spectral_lens", "t_icon_spectral_lens_locked"},
};
// These two are the default pictures, used until SetKeyTextureByKeyType gets a valid type and
// again whenever it gets one out of range.
constexpr const char* LOCK_OPEN = "t_lock_open";
constexpr const char* LOCK_LOCKED = "t_lock_locked";

// A client of the key picture, from whichever package holds it, the key
// door's alone and on no mode's list: on the level world's it would go with
// the level while the door's slots show it, and on the front-end world's it
// would be released with that world before the door lets it go.
CFTextureResource* KeyTexture(const char* name)
{
    // The pointer RegisterClient returns is the one to keep, not the one made here. With no
    // resource handler the unregistered object itself is returned, and ReleaseOwnTextures releases
    // it in the same way.
    auto* texture = new ("File", 0, BALLOC_GAME) CFTextureResource(FPACKAGECRC_ANY, bkStringCRC(name, 0));
    return feResourceHandler ? static_cast<CFTextureResource*>(feResourceHandler->RegisterClient(texture, nullptr, 0))
                             : texture;
}

}   // namespace

// ---- smoothies -------------------------------------------------------------

void CHud_Smoothies::Init()
{
    m_pItem->Init();
    HudStandAlone(m_pItem, HUDPROPS_COLOUR);
    for (int i = 0; i < HUD_SMOOTHIES; i++) {
        SHudSmoothie& smoothie = m_smoothies[i];
        // The children are numbered from 1 and the array from 0. A part that is missing or of
        // another type becomes null, so later uses of bar, back and anim test for it.
        smoothie.bar = dynamic_cast<CProgressBar*>(ChildNamed(m_pItem, "Hud_Smoothie%d", i + 1));
        smoothie.back = dynamic_cast<CFWorldNodeOverlay*>(ChildNamed(m_pItem, "Hud_SmoothieBack%d", i + 1));
        smoothie.anim = dynamic_cast<CFWorldNodeTextureOverlay*>(ChildNamed(m_pItem, "Hud_SmoothieAnim%d", i + 1));
        // The fill swing starts at the open frame, 2, so its first step has to go down.
        smoothie.direction = -1;
        if (CProgressBar* bar = smoothie.bar) {
            bar->Init();
            bar->ShowNode(1);
            bar->SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE);
            bar->SetPercentage(0.0f);
            HudStandAlone(bar, HUDPROPS_COLOUR);
            HudSetColour(bar, 255, 255, 255, SMOOTHIE_FULL);
            if (smoothie.back) {
                // The bar is drawn through its back's matrix, so it follows the back without being
                // moved itself. The offset is what separates the two: a bar at x 120 over a back
                // at x 100 gets 20. It is read once here, so a later change of either position
                // does not alter it.
                bar->SetRenderMatrix(smoothie.back->fObjectMatrix);
                const float offset[4] = {bar->fProperties[FOVERLAYPROP_X].value - smoothie.back->fProperties[FOVERLAYPROP_X].value,
                                         bar->fProperties[FOVERLAYPROP_Y].value - smoothie.back->fProperties[FOVERLAYPROP_Y].value,
                                         0.0f, 1.0f};
                bar->SetRenderOffset(offset);
            }
        }
        if (smoothie.anim) {
            // The animation stays hidden until a smoothie is filled; UpdateHud hides it again when
            // the closing ends.
            smoothie.anim->ShowNode(0);
            HudStandAlone(smoothie.anim, HUDPROPS_COLOUR);
        }
    }
    SetNumberOfVisibleSmoothies(HUD_SMOOTHIES);
}

// Works on the bars alone: the first n are switched on and the others off, while the backs and
// animations keep their state.
void CHud_Smoothies::SetNumberOfVisibleSmoothies(unsigned char n)
{
    if (n < 1 || n >= HUD_SMOOTHIES)
        return;
    for (int i = 0; i < HUD_SMOOTHIES; i++) {
        if (!m_smoothies[i].bar)
            continue;
        FrontEndSetShownAndEnabled(m_smoothies[i].bar, i < n);
        FrontEndSetPolled(m_smoothies[i].bar, i < n);
    }
}

void CHud_Smoothies::SetVisible(bool on)
{
    HudShow(m_pItem, on);
    for (SHudSmoothie& smoothie : m_smoothies) {
        if (smoothie.bar)
            smoothie.bar->SetVisible(on);
        if (smoothie.back) {
            HudShow(smoothie.back, on);
            FrontEndSetPolled(smoothie.back, on);
        }
        // Hidden for on and off alike, so showing the HUD item does not bring up an idle
        // animation. The smoothie's state is left alone.
        if (smoothie.anim)
            smoothie.anim->ShowNode(0);
    }
}

// Steps come every fifteenth of a second (the remainder dropped); the fill
// grows every frame while the bar fills.
void CHud_Smoothies::UpdateHud()
{
    for (SHudSmoothie& smoothie : m_smoothies) {
        // Comes before the state test, so the bars of idle smoothies are updated too.
        if (smoothie.bar)
            smoothie.bar->Update();
        if (smoothie.state < SMOOTHIE_OPENING || smoothie.state > SMOOTHIE_CLOSING)
            continue;
        // Asks for another call next frame; without it a running animation would stop halfway.
        m_pItem->m_needsUpdate = 1;
        smoothie.timer += CFSystem::deltaTSeconds;
        // A frame makes one step at most, however long it lasted. With frames of 0.05 seconds the
        // timer passes a fifteenth on every second frame, so the steps then come a tenth of a
        // second apart.
        const bool step = smoothie.timer >= HUD_SMOOTHIE_STEP;
        if (step)
            smoothie.timer = 0.0f;
        switch (smoothie.state) {
        case SMOOTHIE_OPENING:
            // The frame is counted down only when a step is due, since the decrement stands behind
            // the test of step. From frame 4, where a closing leaves it, the steps give 3 and 2,
            // and the filling begins.
            if (step && --smoothie.frame <= SMOOTHIE_OPEN_FRAME) {
                smoothie.direction = -1;
                smoothie.state = SMOOTHIE_FILLING;
            }
            ShowFrame(smoothie.anim, smoothie.frame);
            break;
        case SMOOTHIE_FILLING: {
            // The bar itself holds the progress: its percentage is read back each frame, raised by
            // the frame's share and written again below.
            float fill = (smoothie.bar ? smoothie.bar->GetCurrentPercentage() : 0.0f) +
                         SMOOTHIE_FILL_RATE * CFSystem::deltaTSeconds;
            // The ends are tested after the move, so the direction is already right for the next
            // step and the frame stays within 0 to 2.
            if (step) {
                smoothie.frame = int8_t(smoothie.frame + smoothie.direction);
                if (smoothie.frame <= SMOOTHIE_SWING_LOW)
                    smoothie.direction = 1;
                else if (smoothie.frame >= SMOOTHIE_OPEN_FRAME)
                    smoothie.direction = -1;
            }
            ShowFrame(smoothie.anim, smoothie.frame);
            // A full bar waits for the swing to return to frame 2, so that the closing starts from
            // the open picture without a jump. If the target is reached on frame 1 going down, the
            // steps 0, 1 and 2 still follow, and the fill is held at the target meanwhile.
            if (fill >= smoothie.target) {
                fill = smoothie.target;
                if (smoothie.frame == SMOOTHIE_OPEN_FRAME)
                    smoothie.state = SMOOTHIE_CLOSING;
            }
            if (smoothie.bar)
                smoothie.bar->SetPercentage(fill);
            break;
        }
        case SMOOTHIE_CLOSING:
            // From frame 2 the steps show 3 and 4. The next one reaches 5, which ends the
            // animation, and the frame goes back to 4, ready for the next opening.
            if (step && ++smoothie.frame >= SMOOTHIE_CLOSED_FRAME) {
                smoothie.direction = -1;
                smoothie.frame = SMOOTHIE_CLOSED_FRAME - 1;
                smoothie.state = SMOOTHIE_IDLE;
                if (smoothie.anim) {
                    smoothie.anim->ShowNode(0);
                    FrontEndSetPolled(smoothie.anim, false);
                }
            }
            ShowFrame(smoothie.anim, smoothie.frame);
            break;
        default: break;
        }
    }
}

// ---- keys ------------------------------------------------------------------

CHud_KeyDoor::~CHud_KeyDoor() { ReleaseOwnTextures(); }

// Only pictures made by KeyTexture belong to the door, and m_ownsTextures tells them from the
// shared front-end ones, which must not be released here. Both pointers and the flag are cleared,
// so a second call does nothing.
void CHud_KeyDoor::ReleaseOwnTextures()
{
    if (m_ownsTextures) {
        for (CFTextureResource* texture : {m_pOpenTexture, m_pLockedTexture})
            if (texture)
                texture->Release();
    }
    m_pOpenTexture = m_pLockedTexture = nullptr;
    m_ownsTextures = 0;
}

void CHud_KeyDoor::Init()
{
    m_pItem->Init();
    // The item is its own first slot, so the named children start at Hud_Lock1 and loops over
    // m_slots include the item.
    m_slots[0] = m_pItem;
    char name[32];
    for (int i = 1; i < HUD_KEY_SLOTS; i++) {
        std::snprintf(name, sizeof name, "Hud_Lock%d", i);
        m_slots[i] = dynamic_cast<CFWorldNodeTextureOverlay*>(HudFindChild(m_pItem, name, false));
    }
    for (CFWorldNodeTextureOverlay* slot : m_slots)
        HudStandAlone(slot, HUDPROPS_COLOUR);
    m_pOpenTexture = HudFrontEndTexture(bkStringCRC(LOCK_OPEN, 0));
    m_pLockedTexture = HudFrontEndTexture(bkStringCRC(LOCK_LOCKED, 0));
}

// Slots from `keys` on are hidden and locked. A count above HUD_KEY_SLOTS is cut to it, as
// SetKeyActive uses m_slotCount as its bound for the array.
void CHud_KeyDoor::StartKeyPuzzle(unsigned char keys)
{
    m_slotCount = keys < HUD_KEY_SLOTS ? keys : HUD_KEY_SLOTS;
    for (int i = 0; i < HUD_KEY_SLOTS; i++) {
        CFWorldNodeTextureOverlay* const slot = m_slots[i];
        const bool used = i < keys;
        // A slot opened since the last UpdateHud keeps its state; one that UpdateHud has already
        // moved to KEYSLOT_OPEN is locked again.
        if (!used || m_slotState[i] != KEYSLOT_JUSTOPENED)
            m_slotState[i] = KEYSLOT_LOCKED;
        if (!slot)
            continue;
        slot->ShowNode(used);
        if (used)
            slot->EnableNode(1);
        HudPoll(slot, used);
        if (used)
            slot->SetTexture(m_pLockedTexture);
        slot->DirtyColour();
        slot->DirtyMatrix();
    }
}

// Locks every slot, the opened ones too, so no state is carried into the next puzzle.
void CHud_KeyDoor::StopKeyPuzzle()
{
    for (int i = 0; i < HUD_KEY_SLOTS; i++) {
        m_slotState[i] = KEYSLOT_LOCKED;
        if (CFWorldNodeTextureOverlay* slot = m_slots[i]) {
            slot->ShowNode(0);
            slot->SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE | FNODEPOLL_FOREGROUND);
            slot->SetTexture(m_pLockedTexture);
        }
    }
}

// Takes only slots of the current puzzle; a slot beyond its count is ignored even where the array
// has room.
void CHud_KeyDoor::SetKeyActive(unsigned char slot, bool on)
{
    if (slot >= m_slotCount)
        return;
    m_slotState[slot] = on ? KEYSLOT_JUSTOPENED : KEYSLOT_LOCKED;
    SetKeyTexture(slot, on ? m_pOpenTexture : m_pLockedTexture);
}

void CHud_KeyDoor::SetKeyTexture(unsigned char slot, CFTextureResource* texture)
{
    if (slot < HUD_KEY_SLOTS && m_slots[slot])
        m_slots[slot]->SetTexture(texture);
}

void CHud_KeyDoor::SetKeyTextureByKeyType(int type)
{
    // The old pair must go first, because the pointers are overwritten below and its references
    // would be lost.
    ReleaseOwnTextures();
    if (type >= 0 && type < HUD_KEY_TYPES) {
        m_pOpenTexture = KeyTexture(KEY_TEXTURES[type][0]);
        m_pLockedTexture = KeyTexture(KEY_TEXTURES[type][1]);
        m_ownsTextures = 1;
    } else {
        // m_ownsTextures stays 0 from the release above, so these shared pictures are not released
        // later.
        m_pOpenTexture = HudFrontEndTexture(bkStringCRC(LOCK_OPEN, 0));
        m_pLockedTexture = HudFrontEndTexture(bkStringCRC(LOCK_LOCKED, 0));
    }
    // The slots still show the earlier pictures until this hands them the new pair.
    UpdateKeyTextures();
}

void CHud_KeyDoor::UpdateKeyTextures()
{
    // Tests for locked alone, so KEYSLOT_JUSTOPENED and KEYSLOT_OPEN both show the open picture.
    for (int i = 0; i < HUD_KEY_SLOTS; i++)
        SetKeyTexture(uint8_t(i), m_slotState[i] == KEYSLOT_LOCKED ? m_pLockedTexture : m_pOpenTexture);
}

void CHud_KeyDoor::UpdateHud()
{
    if (m_childrenMoving)
        for (CFWorldNodeTextureOverlay* slot : m_slots)
            HudMarkMoved(slot);
    // KEYSLOT_JUSTOPENED lasts only until this call, which makes it mean "opened since the last
    // update".
    for (int32_t& state : m_slotState)
        if (state == KEYSLOT_JUSTOPENED)
            state = KEYSLOT_OPEN;
}

// Marks the slots at once for this frame, and sets the flags so that UpdateHud marks them on the
// following ones.
void CHud_KeyDoor::UpdateChildren()
{
    m_childrenMoving = 1;
    m_pItem->m_needsUpdate = 1;
    for (CFWorldNodeTextureOverlay* slot : m_slots)
        HudMarkMoved(slot);
}

void CHud_KeyDoor::SetVisible(bool on)
{
    for (CFWorldNodeTextureOverlay* slot : m_slots)
        HudShow(slot, on);
}
