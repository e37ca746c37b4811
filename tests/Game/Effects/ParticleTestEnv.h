// Particle-system nodes read from a level world's script by their factory
// names, each with a private class of the values given, and a camera at the
// origin looking down +z for their distances and drawing. The world has
// shared 2D and 3D vertex buffers of its own, whose vertices a test reads
// back after a draw.
#pragma once
#include <string>
#include <vector>

#include "Game/Effects/EffectWorldsTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "feCore/CFCamera.h"
#include "frRuntime/CFWorldNodeParticleSystem.h"
#include "worldscript/worldscriptSchema.h"

// The size of the world's shared vertex buffers in the tests.
constexpr int kParticleVertices = 1024;

struct ParticleTest : EffectWorldsTest {
    void SetUp() override;
    void TearDown() override;

    // The record of a running effect node of the factory with a private class
    // of the display name and values, at the position.
    static WsNodeRecord Record(const std::string& name, const std::string& factory, const std::string& display,
                               const WsValues& values, const float* position = nullptr);
    // Loads the records into the level world; the first node, as the class.
    template <class Node>
    Node* LoadNodes(const std::vector<WsNodeRecord>& records)
    {
        LoadLevel(records);
        return records.empty() ? nullptr : dynamic_cast<Node*>(Find(records[0].name));
    }
    void LoadLevel(const std::vector<WsNodeRecord>& records);
    // A particle system node of the values (class "DefaultParticleSystem").
    CFWorldNodeParticleSystem* LoadParticles(const WsValues& values, const float* position = nullptr);
    // The node's current class, as particle settings.
    static CECDefaultParticleSystem* Settings(CFWorldNodeParticleSystem* node);
    // Puts the particle live in the slot at the position, still, of the size and lives.
    static TFParticle& Place(CFWorldNodeParticleSystem* node, int slot, const std::vector<float>& position, float size,
                             float lifeLeft, float totalLife);
    // The number of live slots.
    static int Live(const CFWorldNodeParticleSystem* node);
    // Updates the node by the seconds (in sixtieths too).
    static void Tick(CFWorldNodeParticleSystem* node, float seconds);

    // Fills both shared buffers with a scribble and starts them again.
    void Scribble();
    // The first count vertices of the world's 3D and 2D buffers; the buffer starts again.
    std::vector<_TBPrimVertex> Vertices3D(int count);
    std::vector<_TBPrimVertex2D> Vertices2D(int count);
    // The vertices from the start written since the scribble.
    int Written3D();
    int Written2D();

    CFCamera* camera = nullptr;
    std::vector<uint8_t> script;
};
