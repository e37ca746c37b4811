/*
 * Sets up a level world with a camera and frame times for particle tests, builds node records in
 * memory and loads them through the world script reader. A test then usually puts particles into
 * slots by hand, ticks or draws the node, and looks at the slots or the shared vertex buffers. To
 * count what a draw wrote, the buffers are scribbled before it, and the written vertices are
 * counted before they are read back, since reading back starts the buffer again.
 */
#include "Game/Effects/ParticleTestEnv.h"

#include <cstring>

#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldSector.h"

void ParticleTest::SetUp()
{
    EffectWorldsTest::SetUp();
    feSystem = new ("File", 0, BALLOC_ENGINE) CFSystem;
    feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
    camera = new ("File", 0, BALLOC_ENGINE) CFCamera("CFCamera", FCAMERA_DEFAULTFLAGS);
    camera->SetupView(nullptr);
    fCurrentCamera = camera;
    // The two frame times describe the same step, a sixtieth of a second, and have to be changed
    // together as Tick does.
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    CFSystem::deltaT60ths = 1.0f;
}

void ParticleTest::TearDown()
{
    // Cleared before the delete so that the global never points at a freed camera.
    fCurrentCamera = nullptr;
    delete camera;
    delete feSystem;
    feSystem = nullptr;
    // The worlds let their clients go first.
    level->Free();
    staticWorld->Free();
    delete feResourceHandler;
    feResourceHandler = nullptr;
    EffectWorldsTest::TearDown();
}

WsNodeRecord ParticleTest::Record(const std::string& name, const std::string& factory, const std::string& display,
                                  const WsValues& values, const float* position)
{
    WsEffect record = TemplateRecord(1.0f, position);
    record.node.node.enabled = true;
    record.node.node.shown = true;
    // Set so that the effect does not end by its duration while a test is still stepping it.
    record.noTimeout = true;
    WsTokens data;
    wsEffect(&data, record);
    WsNodeRecord node = NodeRecord("effect", name, data, {}, "", factory);
    node.entityClass = ClassRecord(display, values, 1);
    return node;
}

void ParticleTest::LoadLevel(const std::vector<WsNodeRecord>& records)
{
    WsWorld written;
    written.world.vertices2D = kParticleVertices;
    written.world.vertices3D = kParticleVertices;
    WsSector sector;
    sector.name = "World";
    sector.nodes = records;
    written.sectors.push_back(sector);
    // A failed load returns from this function only: the level world is then not set on the game,
    // but the caller carries on.
    ASSERT_EQ(LoadWorldScript(level, written, &script), 1) << log;
    game->m_pLevelWorld = level;
}

CFWorldNodeParticleSystem* ParticleTest::LoadParticles(const WsValues& values, const float* position)
{
    return LoadNodes<CFWorldNodeParticleSystem>(
        {Record("Fountain", "CFWorldNodeParticleSystem", "DefaultParticleSystem", values, position)});
}

CECDefaultParticleSystem* ParticleTest::Settings(CFWorldNodeParticleSystem* node)
{
    // The cast is unchecked, so the node's class must really be a particle system class.
    return static_cast<CECDefaultParticleSystem*>(node->fCurrentClass);
}

TFParticle& ParticleTest::Place(CFWorldNodeParticleSystem* node, int slot, const std::vector<float>& position,
                                float size, float lifeLeft, float totalLife)
{
    TFParticle& particle = node->fParticles[slot];
    // Zeroing the whole slot also clears the velocity, angle and isNew left by an earlier
    // particle; a test that wants one of them sets it through the returned reference.
    std::memset(&particle, 0, sizeof particle);
    for (int axis = 0; axis < 3; axis++)
        particle.position[axis] = position[size_t(axis)];
    particle.position[3] = particle.velocity[3] = 1.0f;
    particle.size = size;
    particle.lifeLeft = lifeLeft;
    particle.totalLife = totalLife;
    return particle;
}

int ParticleTest::Live(const CFWorldNodeParticleSystem* node)
{
    int live = 0;
    // Each comparison adds 0 or 1, so a life of exactly 0 counts as dead.
    for (int i = 0; i < node->fParticleCount; i++)
        live += node->fParticles[i].lifeLeft > 0.0f;
    return live;
}

void ParticleTest::Tick(CFWorldNodeParticleSystem* node, float seconds)
{
    CFSystem::deltaTSeconds = seconds;
    // For example, 2/60 of a second gives 2 sixtieths. Both values stay in force after the call.
    CFSystem::deltaT60ths = seconds * 60.0f;
    node->Update();
}

namespace {

constexpr uint8_t kScribble = 0xAB;

// The first count vertices of the buffer, which then starts again.
template <class Vertex>
std::vector<Vertex> ReadBack(CFSharedVertexBuffer& buffer, int count)
{
    auto* data = static_cast<const Vertex*>(bdVertexBufferLock(buffer.fVertexBuffer, 0));
    // Copied while the buffer is locked, as the pointer is not to be used after the unlock. The
    // count is not checked against the capacity.
    std::vector<Vertex> vertices(data, data + count);
    bdVertexBufferUnlock(buffer.fVertexBuffer);
    buffer.Flip();
    return vertices;
}

// Every vertex of the buffer filled with the scribble.
void Scribble(CFSharedVertexBuffer& buffer)
{
    void* data = bdVertexBufferLock(buffer.fVertexBuffer, 0);
    std::memset(data, kScribble, size_t(buffer.fCapacity) * size_t(buffer.fVertexSize));
    bdVertexBufferUnlock(buffer.fVertexBuffer);
    buffer.Flip();
}

// The vertices from the start written since the scribble.
template <class Vertex>
int Written(CFSharedVertexBuffer& buffer)
{
    auto* data = static_cast<const uint8_t*>(bdVertexBufferLock(buffer.fVertexBuffer, 0));
    int count = 0;
    const uint8_t scribbled[4] = {kScribble, kScribble, kScribble, kScribble};
    // Only the first four bytes of each vertex are compared, so the count stops at the first
    // vertex that still starts with AB AB AB AB, or at the capacity. With four vertices drawn
    // after a scribble, the fifth still matches and the result is 4.
    while (count < buffer.fCapacity && std::memcmp(data + size_t(count) * sizeof(Vertex), scribbled, 4) != 0)
        count++;
    // There is no flip here, unlike in ReadBack, so the same vertices can still be read
    // afterwards.
    bdVertexBufferUnlock(buffer.fVertexBuffer);
    return count;
}

}   // namespace

// The calls need the leading :: because this member's name hides the helper of the same name.
void ParticleTest::Scribble()
{
    ::Scribble(level->f3DVertexBuffer);
    ::Scribble(level->f2DVertexBuffer);
}

std::vector<_TBPrimVertex> ParticleTest::Vertices3D(int count)
{
    return ReadBack<_TBPrimVertex>(level->f3DVertexBuffer, count);
}

std::vector<_TBPrimVertex2D> ParticleTest::Vertices2D(int count)
{
    return ReadBack<_TBPrimVertex2D>(level->f2DVertexBuffer, count);
}

int ParticleTest::Written3D() { return Written<_TBPrimVertex>(level->f3DVertexBuffer); }
int ParticleTest::Written2D() { return Written<_TBPrimVertex2D>(level->f2DVertexBuffer); }
