/*
 * Draws many particles with only three actors. The fix-up allocates a mesh choice and a last
 * height for each particle slot, then registers the actors; Update works on heights and velocities
 * before the base class steps the particles. In each render pass RenderMeshes carries the chosen
 * actor from particle to particle and draws it at once, so an actor's place and alpha hold just
 * until the next particle. The arrays are indexed like fParticles and depend on fParticleCount
 * staying as it was at the first pass.
 */
#include "Effects/CParticleMeshEmitter.h"

#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorTypes.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"

CFWorldNode* NodeFactory_CParticleMeshEmitter() { return new ("File", 0, BALLOC_GAME) CParticleMeshEmitter; }

namespace {

// The meshes' package, their flags (an own moving transform, prepared again
// every frame, the solid and colour-key passes, invisible instances spared).
constexpr const char* kMeshEmitterPackage = "s1_world";
constexpr int kMeshEmitterActorFlags = 0x2DA40020;

}   // namespace

CParticleMeshEmitter::CParticleMeshEmitter() { fPollingFlags |= FNODEPOLL_MIDGROUND; }

CParticleMeshEmitter::~CParticleMeshEmitter()
{
    FreeArrays();
    ReleaseMeshes();
}

void CParticleMeshEmitter::FreeArrays()
{
    delete[] m_pChoices;
    delete[] m_pLastHeights;
    m_pChoices = nullptr;
    m_pLastHeights = nullptr;
}

// Each pointer is cleared after its release, so the fix-up, the shutdown and the destructor can
// all call this without releasing a mesh twice.
void CParticleMeshEmitter::ReleaseMeshes()
{
    for (CFActorResource*& mesh : m_pMeshes) {
        if (mesh)
            mesh->Release();
        mesh = nullptr;
    }
}

void CParticleMeshEmitter::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeParticleSystem::PostLoadFixup(world, pass);
    const auto* const own = dynamic_cast<const CECParticleMeshEmitter*>(fCurrentClass);
    if (!own)
        return;
    if (pass == fFirstFixupPassNumber) {
        fPollingFlags |= FNODEPOLL_MIDGROUND;
        m_holdWhenFull = own->fHoldWhenFull;
        m_blendMode = own->fBlendMode;
        m_fadeOutTime = own->fFadeOutTime;
        m_fadeInTime = own->fFadeInTime;
        FreeArrays();
        if (fParticleCount > 0) {
            m_pChoices = new ("File", 0, BALLOC_GAME) uint8_t[fParticleCount];
            m_pLastHeights = new ("File", 0, BALLOC_GAME) float[fParticleCount]();
            // A random 7 gives 7 % 3 = 1, the second mesh. The choice belongs to the slot, so
            // later particles in the same slot use the same mesh.
            for (int i = 0; i < fParticleCount; i++)
                m_pChoices[i] = uint8_t(bmRand() % PARTICLEMESH_MESHES);
        }
    }
    if (pass == fLastFixupPassNumber) {
        ReleaseMeshes();
        const unsigned int package = bkStringCRC(kMeshEmitterPackage, 0);
        const TFResourceReference* const names[PARTICLEMESH_MESHES] = {&own->fMesh1, &own->fMesh2, &own->fMesh3};
        for (int m = 0; m < PARTICLEMESH_MESHES; m++) {
            auto* const mesh =
                new ("File", 0, BALLOC_GAME) CFActorResource(package, names[m]->crc, 0, kMeshEmitterActorFlags);
            // The pointer that RegisterClient returns is the one to keep and release, not the one
            // passed in.
            m_pMeshes[m] = feResourceHandler
                               ? static_cast<CFActorResource*>(feResourceHandler->RegisterClient(mesh, world, 0))
                               : mesh;
        }
    }
}

void CParticleMeshEmitter::PreShutdown(int pass)
{
    CFWorldNodeParticleSystem::PreShutdown(pass);
    if (pass != fLastShutdownPassNumber)
        return;
    FreeArrays();
    ReleaseMeshes();
}

void CParticleMeshEmitter::Update()
{
    m_liveCount = 0;
    // The heights compared are what the last base Update produced, and a velocity cleared here is
    // in place before the next one; both depend on the base call coming last.
    for (int i = 0; i < fParticleCount && m_pLastHeights; i++) {
        TFParticle& particle = fParticles[i];
        if (particle.lifeLeft <= 0.0f)
            continue;
        m_liveCount++;
        // A particle whose height has not changed has landed: it stays where it is.
        if (particle.position[1] == m_pLastHeights[i]) {
            particle.velocity[0] = particle.velocity[1] = particle.velocity[2] = 0.0f;
            particle.velocity[3] = 1.0f;
        } else {
            m_pLastHeights[i] = particle.position[1];
        }
    }
    if (m_holdWhenFull && fParticleCount > 0 && m_liveCount == fParticleCount)
        fEmissionTimer = fDuration;
    CFWorldNodeParticleSystem::Update();
}

// With a lifetime of 4, a fade-in of 0.5 and a fade-out of 1, the ages 0.25, 2 and 3.5 give 0.5, 1
// and 0.5. The fade-in is tested first and wins where the two overlap. A fade time of 0 fails its
// test for ages from 0 to the lifetime, so nothing is divided by zero.
float CParticleMeshEmitter::MeshAlpha(float age, float lifetime) const
{
    if (age < m_fadeInTime)
        return age / m_fadeInTime;
    if (age > lifetime - m_fadeOutTime)
        return (lifetime - age) / m_fadeOutTime;
    return 1.0f;
}

void CParticleMeshEmitter::RenderMeshes(void (*pass)(CFActorResource* mesh))
{
    bdSetIdentityObjectMatrix();
    bdPushRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdPushRenderState(BDRENDERSTATE_BLENDMODE, unsigned(m_blendMode), 0);
    for (int i = 0; i < fParticleCount && m_pChoices; i++) {
        const TFParticle& particle = fParticles[i];
        CFActorResource* const mesh = m_pMeshes[m_pChoices[i]];
        if (particle.lifeLeft <= 0.0f || !mesh || !mesh->fTransform)
            continue;
        mesh->fTransform->SetPosition(particle.position);
        // The mesh may have just stood at another particle, so its position is marked dirty and
        // unprepared before PreparePosition runs for the new place.
        mesh->fActorFlags = (mesh->fActorFlags | FACTOR_POSITIONDIRTY) & ~FACTOR_POSITIONPREPARED;
        mesh->fTransform->fFlags |= FTRANSFORM_TELEPORTED;
        mesh->SetActorAlpha(MeshAlpha(particle.totalLife - particle.lifeLeft, particle.totalLife));
        mesh->RefreshRenderPassFlags();
        _TBActorInstance* const instance = mesh->fInstance;
        if (!instance)
            continue;
        mesh->PreparePosition();
        // Tested after PreparePosition, because the test reads the instance's object matrix.
        instance->visibility =
            uint16_t(bdTestBBVisibility(instance->objectMatrix, instance->boundsMin, instance->boundsMax));
        if (instance->visibility)
            pass(mesh);
    }
    bdPopRenderState(BDRENDERSTATE_BLENDMODE);
    bdPopRenderState(BDRENDERSTATE_ALPHABLEND);
}

void CParticleMeshEmitter::Render_Midground(TFRoomViewInfo*)
{
    RenderMeshes([](CFActorResource* mesh) {
        mesh->RenderSolidPass();
        mesh->RenderCKeyPass();
    });
}

void CParticleMeshEmitter::Render_Foreground(TFRoomViewInfo*)
{
    RenderMeshes([](CFActorResource* mesh) { mesh->RenderAlphaPass(); });
}
