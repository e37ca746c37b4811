// The actor particle system: a model drawn at every live particle.
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorTypes.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeParticleSystem.h"
#include "frRuntime/frRenderStateBlock.h"
#include "frRuntime/frRuntime.h"

namespace {

// The actor's flags: its own moving transform, frames by time, positions
// and nodes prepared again, invisible instances spared.
constexpr int FACTORPARTICLES_ACTOR_FLAGS = 0x28240020;
// A particle's size is in hundredths of the actor's own.
constexpr float FACTORPARTICLES_SCALE = 0.01f;

}   // namespace

CFWorldNodeActorParticleSystem::CFWorldNodeActorParticleSystem() : fActorResource(nullptr) {}

CFWorldNodeActorParticleSystem::~CFWorldNodeActorParticleSystem()
{
    // Null here means registration never ran or found no matching entity class, so there is
    // nothing to let go.
    if (fActorResource)
        fActorResource->Release();
    fActorResource = nullptr;
}

void CFWorldNodeActorParticleSystem::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                                             unsigned int sectorPackageCrc)
{
    CFWorldNodeParticleSystem::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
    // A second registration makes a new resource: the first must not be left behind.
    if (fActorResource)
        fActorResource->Release();
    fActorResource = nullptr;
    // The cast below checks nothing at run time, so the id has to prove the class first. A node
    // with another class, or none, keeps a null resource and Render_Foreground draws no particles
    // for it.
    if (!fEntityClass || fEntityClass->fId != FENTITYCLASSID_DEFAULTACTORPARTICLESYSTEM)
        return;
    const auto* const own = static_cast<const CECDefaultActorParticleSystem*>(fEntityClass);
    auto* const actor =
        new ("File", 0, FALLOC_RUNTIME) CFActorResource(0, own->fActor.crc, 0, FACTORPARTICLES_ACTOR_FLAGS);
    // The pointer kept is the one the registration returns, not the one passed in.
    fActorResource = static_cast<CFActorResource*>(fRegisterResourceClientEx(
        actor, world, globalPackageCrc, sectorPackageCrc, EFDeployLocation(own->fActor.deploy), 0));
}

// One actor serves every particle: its transform is moved, its position prepared and its passes
// drawn before the next particle overwrites them. The steps of one turn of the loop therefore
// can't be split into separate loops.
void CFWorldNodeActorParticleSystem::Render_Foreground(TFRoomViewInfo* view)
{
    CFWorldNodeAdvanced::Render_Foreground(view);
    // The node's own render state block wins. Without one the depth compare is set here, unless
    // the flag asks for the current state to be left alone.
    if (fRenderStateClass)
        frSetRenderStateBlock(reinterpret_cast<CECBaseRenderStateBlock*>(fRenderStateClass));
    else if (!(fFlags & FWORLDNODE_PROPUSER))
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 2, 0);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    const CECDefaultParticleSystem* const s = fSettings();
    CFActorResource* const actor = fActorResource;
    if (!s || !actor || !actor->fTransform)
        return;
    CFTransform* const transform = actor->fTransform;
    for (int i = 0; i < fParticleCount; i++) {
        const TFParticle& particle = fParticles[i];
        // Dead particles keep their slots among the live ones, so the loop skips them and goes on.
        if (particle.lifeLeft <= 0.0f)
            continue;
        transform->SetPosition(particle.position);
        // The angle is in turns, but goes in as radians.
        transform->SetOrientation_ZYX(particle.angle, particle.angle, 0.0f);
        // A size of 100 gives a scale of 1, and 50 gives 0.5.
        const float scale = particle.size * FACTORPARTICLES_SCALE;
        transform->SetScale(scale, scale, scale);
        transform->fFlags |= FTRANSFORM_SCALED;
        _TBActorInstance* const instance = actor->fInstance;
        if (!instance)
            continue;
        // The transform has moved since the last particle, so the prepared bit is cleared to keep
        // that particle's placement from being reused.
        actor->fActorFlags = (actor->fActorFlags | FACTOR_POSITIONDIRTYALWAYS) & ~FACTOR_POSITIONPREPARED;
        actor->PreparePosition();
        // Tests the matrix just prepared, so it must follow PreparePosition.
        instance->visibility =
            uint16_t(bdTestBBVisibility(instance->objectMatrix, instance->boundsMin, instance->boundsMax));
        if (!instance->visibility)
            continue;
        // The alpha belongs to the shared actor and would otherwise carry over from the particle
        // before.
        actor->SetActorAlpha(fFade(particle, s->fFadeInTime, s->fFadeOutTime));
        actor->RenderSolidPass();
        actor->RenderCKeyPass();
        actor->RenderAlphaPass();
    }
}
