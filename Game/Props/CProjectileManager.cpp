/*
 * Builds a fixed pool of projectiles for a level node and lends them out one shot at a time. The
 * last fix-up pass allocates everything, so firing only looks for a slot whose m_active is 0 and
 * sets it up. A projectile keeps its slot for the pool's whole life, and the same index finds its
 * loop sound. Update and Render_Midground walk the pool and skip the free slots.
 */
#include "Props/CProjectileManager.h"

#include <cstdio>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Nodes/SBodyOwner.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSoundResource.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldSector.h"

namespace {

constexpr unsigned kProjectileActorFlags = 0x29A40020u;
constexpr unsigned kBodyFlagsWithGravity = 0x840001u;
constexpr unsigned kBodyFlagsWithoutGravity = 0x840101u;
constexpr unsigned kLoopSoundFlags = 0xC8000000u;
constexpr float kSoundNear = 50.0f;
constexpr float kSoundFar = 5000.0f;
constexpr int kSoundVolume = 255;
constexpr EBBodyType kSphereKind = BBODYTYPE_SPHERE;

}   // namespace

CFWorldNode* NodeFactory_CProjectileManager() { return new ("File", 0, BALLOC_GAME) CProjectileManager; }

CProjectileManager::CProjectileManager()
{
    ShowNode(1);
    EnableNode(1);
    fPollingFlags = (fPollingFlags | FNODEPOLL_UPDATE | FNODEPOLL_MIDGROUND) & ~FNODEPOLL_TESTVISIBILITY;
}

CProjectileManager::~CProjectileManager() { FreePool(); }

const CECProjectileManager* CProjectileManager::Class() const
{
    // The id is checked before the cast; a node of another entity class gets null and so an empty
    // pool.
    return fEntityClass && fEntityClass->fId == FENTITYCLASSID_PROJECTILEMANAGER
               ? static_cast<const CECProjectileManager*>(fEntityClass)
               : nullptr;
}

void CProjectileManager::FreePool()
{
    // Sounds stop first, because they were created on the transforms of the projectiles deleted
    // next.
    for (int i = 0; i < m_count && m_pLoopSounds; i++)
        if (m_pLoopSounds[i])
            m_pLoopSounds[i]->Stop();
    for (int i = 0; i < m_count && m_pProjectiles; i++)
        delete m_pProjectiles[i];
    delete[] m_pProjectiles;
    delete[] m_pLoopSounds;
    // Cleared so that a second call, from a rebuild or the destructor, finds nothing to free.
    m_pProjectiles = nullptr;
    m_pLoopSounds = nullptr;
    m_count = 0;
}

void CProjectileManager::PostLoadFixup(CFMode_World* world, int pass)
{
    CRefPoint::PostLoadFixup(world, pass);
    if (pass == 1)
        BuildProjectileList(world);
}

void CProjectileManager::BuildProjectileList(CFMode_World* world)
{
    const CECProjectileManager* ec = Class();
    // Done before the early return, so a class without a pool leaves m_count at 0 and
    // FireProjectile returns null.
    FreePool();
    if (!ec || ec->fPoolSize == 0)
        return;
    m_count = ec->fPoolSize;
    m_pProjectiles = new ("File", 0, BALLOC_GAME) CProjectile*[m_count]();

    unsigned int package = 0;
    // Beams get no actor; they show through their effects.
    if (ec->fActor.crc && ec->fKind != PROJECTILE_BEAM && world) {
        // "<world>_<sector>" under the world's own folder: a world below the disc's root keeps its
        // packages there, and the bare name would ask for a package that no world has.
        char name[FWORLD_ROOTPATH_SIZE + FWORLD_NAME_SIZE + FWORLDSECTOR_NAME_SIZE + 2];
        bkStringNPrintf(name, sizeof name, "%s%s_%s", world->fRootPath, world->fWorldName,
                        fSector ? fSector->fName : "");
        package = bkStringLwrCRC(name, 0);
    }
    for (int i = 0; i < m_count; i++) {
        auto* p = new ("File", 0, BALLOC_GAME) CProjectile(this);
        m_pProjectiles[i] = p;
        if (ec->fActor.crc && ec->fKind != PROJECTILE_BEAM) {
            auto* actor = new ("File", 0, BALLOC_GAME) CFActorResource(package, ec->fActor.crc, 0, kProjectileActorFlags);
            // The pointer RegisterClient returns is the one kept; without a handler the new actor
            // is used directly.
            p->m_pActor = feResourceHandler
                              ? static_cast<CFActorResource*>(feResourceHandler->RegisterClient(actor, world, 0))
                              : actor;
            if (p->m_pActor)
                p->m_pActor->SetTransform(p->m_pTransform);
        }
        if (ec->fBody) {
            // The radius must be set before the geometry is created from the sphere; 0.25 in the
            // class gives 25 units.
            p->m_sphere.radius = ec->fRadius * 100.0f;
            p->m_pGeometry = bcCollisionGeometryCreate(nullptr, kSphereKind, &p->m_sphere, 1.0f, nullptr, 0);
            // The record's user field is how ProjectileBodyCollisionCallback finds the projectile.
            // Its null node and own kind keep PropNodeOf from taking the body for a prop.
            auto* owner = new ("File", 0, BALLOC_GAME) SBodyOwner{BODYOWNER_PROJECTILE, nullptr, p};
            // The two words differ in one bit, 0x100, set when the class has no gravity.
            const unsigned flags = ec->fGravity ? kBodyFlagsWithGravity : kBodyFlagsWithoutGravity;
            p->m_pBody = p->m_pGeometry ? bcBodyCreate(nullptr, p->m_pGeometry, nullptr, nullptr, nullptr, int(flags),
                                                       ec->fMaterial, owner)
                                        : nullptr;
            // Without a body nothing else holds the record, so it is deleted here.
            if (p->m_pBody)
                p->m_pBody->collisionCallback = &CProjectile::ProjectileBodyCollisionCallback;
            else
                delete owner;
        }
    }

    // The alternative sound counts only when the first is 0. With neither, m_pLoopSounds stays
    // null, which is why its users test it.
    const uint32_t loop = ec->fLoopSound ? ec->fLoopSound : ec->fAltLoopSound;
    if (!loop)
        return;
    m_pLoopSounds = new ("File", 0, BALLOC_GAME) CFSoundResource*[m_count]();
    for (int i = 0; i < m_count; i++) {
        char name[FWORLDNODE_NAME_SIZE + 24];
        // The slot number gives each sound of the pool its own id: node "Gun", sound 77 and slot 3
        // make "Gun773". The 24 spare characters hold two numbers of up to ten digits and the
        // terminator.
        bkStringNPrintf(name, sizeof name, "%s%u%u", fName, unsigned(loop), unsigned(i));
        m_pLoopSounds[i] = m_soundUser.CreateSoundPositional(loop, bkStringCRC(name, 0), m_pProjectiles[i]->m_pTransform,
                                                             kSoundNear, kSoundFar, kSoundVolume, kLoopSoundFlags,
                                                             unsigned(-1));
    }
}

int CProjectileManager::SlotOf(const CProjectile* projectile) const
{
    for (int i = 0; i < m_count; i++)
        if (m_pProjectiles[i] == projectile)
            return i;
    return -1;
}

CProjectile* CProjectileManager::FireProjectile(float* position, float* orientation, _TBSimulation* simulation,
                                                CFWorldNode* source, SBeamLaserInfo* beam)
{
    for (int i = 0; i < m_count; i++) {
        CProjectile* p = m_pProjectiles[i];
        if (p->m_active)
            continue;
        // Writes into the caller's array, which must therefore hold four floats.
        position[3] = 1.0f;
        p->SetupProjectile(this, position, orientation, simulation, source, beam);
        if (m_pLoopSounds && m_pLoopSounds[i])
            m_pLoopSounds[i]->Start();
        return p;
    }
    // With every slot in flight the shot is refused; no flying projectile is recycled.
    return nullptr;
}

void CProjectileManager::StopProjectilesSound(CProjectile* projectile)
{
    // A projectile of another manager gives -1 and is ignored.
    const int slot = SlotOf(projectile);
    if (slot >= 0 && m_pLoopSounds && m_pLoopSounds[slot])
        m_pLoopSounds[slot]->Stop();
}

void CProjectileManager::Update()
{
    for (int i = 0; i < m_count; i++)
        if (m_pProjectiles[i]->m_active)
            m_pProjectiles[i]->Update();
}

void CProjectileManager::Render_Midground(TFRoomViewInfo*)
{
    for (int i = 0; i < m_count; i++)
        if (m_pProjectiles[i]->m_active && m_pProjectiles[i]->m_pActor)
            m_pProjectiles[i]->Render();
}
