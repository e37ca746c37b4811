// The game's world: every world the game pushes is one (the static world of
// shared objects, each level world, the front end's).
//
// On top of the engine's world mode it adds: the static world a level world
// belongs to (becoming the root mode's current world when it has one), the
// test that the world is loaded, the restoring of the current sector and
// room from a saved game's checkpoint header, the release of the
// world-script package, a fixed ambient light, and three game operations.
//
// Rooms seen. A world with portals walks its rooms from the camera's each
// frame and marks those it reaches (nodes in rooms not reached may pause,
// enemies park). One without portals walks none, and the engine keeps no
// current room in it: there the room made current, the one the camera
// stands in, is marked seen, until another is made current.
//
// Loaded. From construction, and again after Reset, the world waits: each
// frame it counts its needed sectors and those whose package is in, and
// once there is at least one and all are in it is loaded, makes itself
// opaque and calls WorldLoaded. A level world waits for its static world
// first; a world whose script failed counts as loaded at once. The engine's
// world update runs the nodes only while the world is loaded.
#pragma once
#include <cstdint>

#include "frRuntime/CFMode_World.h"

class CCharacterManager;

class CBaseWorld : public CFMode_World {
public:
    // The engine world of the flags and name, with the game's phases; loaded 0; its static world set.
    CBaseWorld(CBaseWorld* staticWorld, unsigned int flags, const char* name);
    // The root mode forgets the world when it was its current one.
    ~CBaseWorld() override;

    // Nothing: the sectors tell their nodes.
    void PackageCallback(EFPackageReason reason, CFPackage* package) override;
    // The engine's fix-up; on the last pass every sector's updates and visibility wait for its package.
    void PostLoadFixup(int pass) override;
    // When a saved game is loading, the needed sectors, current sector and room from the stored header; then the engine's.
    void PostScriptParse() override;
    // The engine's, but without a scripted fog taking over from the global sector's; 0 when already current.
    int SetCurrentSector(CFWorldSector* sector) override;
    // The engine's; in a world whose rooms do not decide visibility (one without portals), where the
    // engine keeps no current room, the room is marked seen instead of the one before.
    int SetCurrentRoom(CFWorldNodeRoom* room) override;
    // Takes the static world of `from` first, then the engine's.
    void SetWorld(const char* worldName, const char* rootPath, CFMode_World* from) override;
    // The engine's, with the camera-bound world flags cleared while there is no camera.
    void TestVisibility() override;
    // The ambient light, the engine's update while allowed, then the loaded test.
    void Update() override;
    // Keeps the transposed view matrix in the root mode, then the engine's.
    void Render() override;
    // The engine's, then lets the world-script package go.
    void PostPop(void* parameter) override;
    // On the last pass the spectral bodies' globals of this world are let go.
    void PreShutdown(int pass) override;

    // Called once when the world has found its needed sectors loaded; nothing here.
    virtual void WorldLoaded();
    // The world waits for its needed sectors again.
    virtual void Reset(int a, int b);
    // The world's character manager; null here.
    virtual CCharacterManager* GetCharacterManager();

    // Keeps the static world; with one, this world becomes the root mode's
    // current world and the per-level globals kept there start.
    void SetStaticWorld(CBaseWorld* staticWorld);
    bool IsStatic() const { return fWorldFlags & FWORLDFLAG_AUXILIARY; }

    CBaseWorld* m_pStaticWorld = nullptr;
    int32_t m_loaded = 0;
    float m_lowestHeight;
    int32_t m_word1 = 0;
    int32_t m_word2 = 0;

protected:
    // Lets the package of the name go for this mode, to be freed once idle.
    void ReleasePackage(const char* name);

private:
    // Marks the world loaded once its needed sectors are in.
    void CheckLoaded();
    // Restores the needed sectors, the current sector and room of the stored checkpoint header.
    void RestoreFromHeader(const char* header);
};
