// The game's effect manager: one object, made by the game-state machine
// when a level is requested and deleted with the level (manager type 6).
//
// Game code starts effects by template: an effect node of the static world
// or the level world, found by the lower-case CRC of its name ("FX_..."). A
// start copies the template without its children into a sector (at its top
// or under a parent), names the copy after the template and the replica
// counter ("FX_LandingDust12"), marks it to delete itself when it finishes,
// moves it into place and restarts it. The copy then runs its own timed life
// (CFWorldNodeEffect.h).
//
// Stop, teleport and reset act on any effect node, a copy or one placed in a
// world; the caller vouches that the node lives. Copies delete themselves,
// so a pointer an owner kept can outlive its node, and a newer copy can take
// its memory: an owner that keeps a copy beyond the call that started it
// holds a handle (node and generation) instead. The manager keeps a table of
// the live copies it started, each with a generation number that no other
// copy shares, and hears of every effect node's destruction: a copy that is
// gone leaves the table. Resolve gives a handle's node while that copy lives
// and null once it is gone, even if another copy took its memory; the stop,
// teleport and reset of a handle act only then.
//
// Effects draw into the level world's shared 3D vertex buffer through the
// manager: lock, write, then draw blocks from the cursor, each block starting
// on a 64-byte boundary.
#pragma once
#include <cstdint>

#include "Framework/Managers/CManagerBase.h"

class CFWorldNode;
class CFWorldNodeEffect;
class CFWorldSector;
struct _TBPrimVertex;

// A started copy as an owner keeps it.
struct SEffectHandle {
    CFWorldNodeEffect* node = nullptr;
    uint32_t serial = 0;   // the copy's generation; 0: no copy
};

constexpr uint32_t EFFECTMANAGER_REPLICAS = 1000;       // names run 0 to 999
constexpr int EFFECTMANAGER_LIVE_CAPACITY = 1024;       // live copies at once

class CEffectManager : public CManagerBase {
public:
    // Registered as type 6; fog off.
    CEffectManager();
    // Fog off; the table's copies are left to their worlds.
    ~CEffectManager() override;

    // The effect node of the name CRC in the static world, else in the level
    // world; null when neither has one (a node of another type is passed over).
    CFWorldNodeEffect* FindWorldNodeEffect(uint32_t nameCrc);
    // A started copy of the template of the name (its lower-case CRC), or null.
    CFWorldNodeEffect* StartEffect(const char* name, const float* position, const float* orientation,
                                   CFWorldNode* parent, CFWorldSector* sector);
    // A started copy of the template of the name CRC; null when there is none.
    CFWorldNodeEffect* StartEffect(uint32_t nameCrc, const float* position, const float* orientation,
                                   CFWorldNode* parent, CFWorldSector* sector);
    // A started copy of the template at the position (and orientation, null
    // to keep the template's), under the parent or at the top of the sector;
    // null for a null template, a copy that cannot be made or a full table.
    CFWorldNodeEffect* StartEffect(CFWorldNodeEffect* effectTemplate, const float* position,
                                   const float* orientation, CFWorldNode* parent, CFWorldSector* sector);
    // Hides, marks and deletes the effect at once, with no callback; nothing for null.
    void StopEffect(CFWorldNodeEffect* effect);
    // Moves the effect's transforms (and a particle system's emitter) to the position; orientation may be null.
    void TeleportEffect(CFWorldNodeEffect* effect, const float* position, const float* orientation);
    // Restarts the effect (a particle system's emission timer to 0 first); the integers are not used.
    void ResetEffect(CFWorldNodeEffect* effect, int, int);
    // The same three for the handle's copy while it lives; nothing once it is gone.
    void StopEffect(const SEffectHandle& handle);
    void TeleportEffect(const SEffectHandle& handle, const float* position, const float* orientation);
    void ResetEffect(const SEffectHandle& handle, int, int);

    // The handle of a live copy; an empty one for anything else.
    SEffectHandle HandleOf(CFWorldNodeEffect* effect) const;
    // The handle's copy while it lives; null once it is gone.
    CFWorldNodeEffect* Resolve(const SEffectHandle& handle) const;

    // The first free vertex of the level world's shared 3D buffer, locked,
    // with the free count; null without a level world or when it cannot be locked.
    _TBPrimVertex* LockEffectsBuffer3D(int* free);
    // Unlocks the buffer and draws the count vertices from its cursor; the third value is not used.
    void UnlockAndDrawEffectsBuffer3D(int count, int primitive, int);
    // Draws the count vertices from the cursor, the buffer staying locked;
    // moves the cursor past them when advance is set.
    void DrawPrimEffectsBuffer3D(int count, int primitive, int advance);

    // Kept for the script handlers and characters; they do nothing.
    void MotionBlur_Default();
    void MotionBlur_SetValue(int value);
    void SetFogParams(bool on, float a, float b, float c, int red, int green, int blue, float d);

    // The root game mode's manager's scripted-fog word; 0 without a manager.
    static int ScriptedFog();

    uint32_t m_replicaCounter = 0;   // the next copy's number, 0 to 999
    int32_t m_scriptedFog = 0;       // above 0 once a script has taken the fog over

private:
    struct SLiveEffect {
        CFWorldNodeEffect* node;
        uint32_t serial;
    };
    // The table's entry of the node, or null.
    const SLiveEffect* Find(const CFWorldNodeEffect* effect) const;
    // Takes a destroyed node out of the tracking manager's table.
    static void EffectDestroyed(CFWorldNodeEffect* effect);

    static CEffectManager* ms_pTracking;   // the manager whose table hears of destructions
    static uint32_t ms_nextSerial;         // the next copy's generation, never 0, shared by every manager
    SLiveEffect m_live[EFFECTMANAGER_LIVE_CAPACITY];
    int32_t m_liveCount = 0;
};
