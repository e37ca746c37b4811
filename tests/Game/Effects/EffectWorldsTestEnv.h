// A level world over a static world, both the game's world modes read from
// scripts the world-script writer writes, held by the root game mode as its
// level and static worlds, with the effect manager; test factories make a
// particle system and a plain effect whatever the node's class.
#pragma once
#include <string>
#include <vector>

#include "Effects/CEffectManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Game/Framework/GameTestEnv.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptWorld.h"

// The factory name of the test's particle systems.
constexpr const char* kTestParticleSystem = "TestParticleSystem";
// The factory name of the test's plain effects.
constexpr const char* kTestPlainEffect = "TestPlainEffect";

// An effect record of the duration (disabled and hidden, as templates are),
// optionally placed and turned.
WsEffect TemplateRecord(float duration, const float* position = nullptr, const float* orientation = nullptr);
// The node record of an effect of the record, class (display name, shared) and factory.
WsNodeRecord EffectNode(const std::string& name, const WsEffect& record, const std::string& entityClass = "",
                        const std::string& factory = "");

struct EffectWorldsTest : GameModeTest {
    void SetUp() override;
    void TearDown() override;

    // Reads the nodes into the static and the level world's global sectors,
    // with a 3D vertex buffer of the count in the level world.
    void Load(std::vector<WsNodeRecord> staticNodes, std::vector<WsNodeRecord> levelNodes, int vertices = 0);
    // The level world's global sector.
    CFWorldSector* LevelSector() const;
    // The node of the name in either world, or null.
    CFWorldNode* Find(const std::string& name) const;
    // Updates the effect by the seconds; true while the node still exists.
    static bool Step(CFWorldNodeEffect* effect, float seconds);

    CGameMode_World* staticWorld = nullptr;
    CGameMode_World* level = nullptr;
    CEffectManager* manager = nullptr;
    std::vector<uint8_t> staticScript, levelScript;
};
