// One explosion slot: its start (rooms and pictures), its growth and its sweep.
#include <cmath>

#include "Effects/CEffectManager.h"
#include "Effects/CExplosionManager.h"
#include "Effects/CExplosionRingEffect.h"
#include "Effects/CShockwaveEffect.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropObjectBase.h"
#include "GameSchema/fEntityClasses.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldSector.h"

namespace {

const float kIdentityOrientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// Whether the node's class is the id or derives from it.
bool ClassIs(const CFWorldNode* node, EFEntityClassId id)
{
    CFEntityClass* entityClass = node->fEntityClass;
    return entityClass && (entityClass->fId == id || entityClass->HasParentClass(id));
}

}   // namespace

void CExplosion::Init()
{
    m_active = 0;
    m_pOwner = nullptr;
    m_position[0] = m_position[1] = m_position[2] = 0.0f;
    m_position[3] = 1.0f;
    m_radius = 0.0f;
    m_type = EXPLOSIONTYPE_FALLOFF;
    m_heightBand = 0.0f;
    m_pManager = nullptr;
    m_currentRadius = m_previousRadius = 0.0f;
    m_growth = 0.0f;
    for (CFWorldNodeRoom*& room : m_rooms)
        room = nullptr;
    m_roomCount = 0;
}

void CExplosion::Start(CPropObjectBase* owner, float* position, CFWorldNodeRoom* room, float radius,
                       EExplosionType type, float growth, float heightBand, int shockwave, int big)
{
    position[3] = 1.0f;
    m_pOwner = owner;
    for (int i = 0; i < 4; i++)
        m_position[i] = position[i];
    m_type = type;
    m_heightBand = heightBand;
    m_radius = radius;
    m_growth = growth;
    m_currentRadius = m_previousRadius = 0.0f;
    for (CFWorldNodeRoom*& slot : m_rooms)
        slot = nullptr;
    m_rooms[0] = room;
    m_roomCount = room ? 1 : 0;
    if (room)
        FindRooms(radius);
    StartPictures(shockwave, big);
    m_active = 1;
    if (m_pManager)
        m_pManager->m_activeCount++;
}

void CExplosion::FindRooms(float radius)
{
    CFWorldNodeRoom* const room = m_rooms[0];
    for (int i = 0; i < room->fPortalCount && m_roomCount < EXPLOSION_ROOMS; i++) {
        CFWorldNodePortal* const portal = room->fPortals[i];
        if (!portal)
            continue;
        if (!(portal->fPortalFlags & FPORTAL_PLANEVALID))
            portal->UpdateNormal();
        // A portal is a flat rectangle: a line along its extents would lie in
        // its plane and never cross it. The line runs the radius along the
        // portal's normal, towards its far side, so the blast reaches the far
        // room when the portal is within its radius, through the rectangle.
        const float sign = portal->fFrontRoom == room ? -1.0f : 1.0f;
        float end[4];
        for (int axis = 0; axis < 3; axis++)
            end[axis] = m_position[axis] + sign * portal->fPlane[axis] * radius;
        end[3] = 1.0f;
        CFWorldNodeRoom* const reached = portal->TestLine(m_position, end, room);
        if (!reached)
            continue;
        bool listed = false;
        for (int k = 0; k < m_roomCount; k++)
            listed = listed || m_rooms[k] == reached;
        if (!listed)
            m_rooms[m_roomCount++] = reached;
    }
}

void CExplosion::StartPictures(int shockwave, int big)
{
    CMode_Game* const game = CMode_Game::Get();
    CEffectManager* const effects = game ? game->m_pEffectManager : nullptr;
    if (!effects)
        return;
    CFWorldNode* const parent = m_pOwner ? m_pOwner->fParent : nullptr;
    CFWorldSector* const sector = m_rooms[0] ? m_rooms[0]->fSector : nullptr;
    // The time the front takes to reach its radius; a front that never
    // grows leaves the templates' durations.
    const bool grows = m_growth > 0.0f;
    const float duration = grows ? m_radius / (m_growth * 60.0f) : 0.0f;
    CFWorldNodeEffect* picture = effects->StartEffect(big ? "FX_BigExplosion" : "FX_ExplosionTest", m_position,
                                                      kIdentityOrientation, parent, sector);
    if (big && picture) {
        if (auto* ring = dynamic_cast<CExplosionRingEffect*>(picture))
            ring->m_pExplosion = this;
        if (grows)
            picture->fDuration = duration;
    }
    if (!shockwave)
        return;
    picture = effects->StartEffect("FX_ExplosionShockwave", m_position, kIdentityOrientation, parent, sector);
    // The shockwave's class has no scale, so its values stay as they are.
    if (auto* wave = dynamic_cast<CShockwaveEffect*>(picture)) {
        if (grows)
            wave->fDuration = duration;
        wave->m_endRadius = m_radius;
    }
}

int CExplosion::DamageAmount(CFWorldNode* node, float distance) const
{
    switch (m_type) {
    case EXPLOSIONTYPE_FIXED:
        return 1;
    case EXPLOSIONTYPE_BYTARGET:
        if (ClassIs(node, FENTITYCLASSID_GULPO))
            return 1;
        return ClassIs(node, FENTITYCLASSID_MEKKOPLAYABLE) ? 10 : 20;
    default: {
        const float left = m_radius - distance > 0.0f ? m_radius - distance : 0.0f;
        const float full = float(SDamage::GetDamage(DAMAGEDBY_EXPLOSION) * CExplosionManager::GetMultiplier(m_type));
        return int(int64_t(full / m_radius * left));
    }
    }
}

void CExplosion::Update()
{
    m_previousRadius = m_currentRadius;
    const int sharing = m_pManager ? m_pManager->m_activeCount : 1;
    m_currentRadius += m_growth * CFSystem::deltaT60ths * float(sharing);
    // A radius of 0 or less is reached at once: the slot ends before the
    // falloff could divide by it.
    if (m_currentRadius > m_radius || !(m_radius > 0.0f)) {
        m_active = 0;
        if (m_pManager)
            m_pManager->m_activeCount--;
        m_currentRadius = m_radius;
        if (!(m_radius > 0.0f))
            return;
    }
    for (int i = 0; i < m_roomCount; i++)
        SweepRoom(m_rooms[i]);
}

void CExplosion::SweepRoom(CFWorldNodeRoom* room)
{
    CFWorldSector* const sector = room ? room->fSector : nullptr;
    if (!sector)
        return;
    const float inner = m_previousRadius * m_previousRadius;
    const float outer = m_currentRadius * m_currentRadius;
    // The first sweep of a growing front also takes in a prop at the very centre.
    const bool fromCentre = m_previousRadius == 0.0f && m_currentRadius > 0.0f;
    sector->fWalkType(FWORLDNODETYPE_SIMULATIONOBJECT, [&](CFWorldNode* node) {
        if (!(node->fFlags & FWORLDNODE_ENABLED) || node->fRoom != room || !ClassIs(node, FENTITYCLASSID_PROPBODYBASE))
            return;
        auto* prop = dynamic_cast<CPropObjectBase*>(node);
        if (!prop || prop == m_pOwner || !node->fTransform)
            return;
        const float* at = node->fTransform->fPosition;
        const float dx = at[0] - m_position[0], dy = at[1] - m_position[1], dz = at[2] - m_position[2];
        float squared = dx * dx + dz * dz;
        if (m_heightBand == 0.0f)
            squared += dy * dy;
        else if (!(std::fabs(dy) <= m_heightBand))
            return;
        const bool inShell = (inner < squared || (fromCentre && squared == 0.0f)) && squared <= outer;
        if (!inShell)
            return;
        SDamage damage{};
        damage.m_cause = DAMAGEDBY_EXPLOSION;
        damage.m_amount = DamageAmount(node, std::sqrt(squared));
        for (int i = 0; i < 4; i++)
            damage.m_position[i] = m_position[i];
        damage.m_pSource = m_pOwner;
        prop->Damage(&damage);
    });
}
