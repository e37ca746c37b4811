// The mid boss's turret records: a container launched above a turret point
// falls onto it, waits, breaks open and leaves a turret on the point.
#include "Enemies/CPropMidGameBoss.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Util/UtilDraw.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropDestructableObject.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimple.h"

float g_MID_GAME_BOSS_TURRET_LAUNCH_STAGGER = 1.0f;
float g_MID_GAME_BOSS_TURRET_START_Y_OFFSET = 1000.0f;
float g_MID_GAME_BOSS_TURRET_CONTAINER_GRAVITY = 5000.0f;
float g_MID_GAME_BOSS_TURRET_CONTAINER_LIFETIME = 1.0f;

namespace {

constexpr uint32_t kBodyDynamic = 0x1u;
constexpr uint32_t kBodyOutOfSpace = 0x2u;

bool Enabled(const CFWorldNode* node) { return node && (node->fFlags & FWORLDNODE_ENABLED); }

// Enabled, shown, in the collision space and whole again.
void BringIn(CPropDestructableObject* prop)
{
    prop->EnableNode(1);
    prop->ShowNode(1);
    // The second argument picks the flags to change and the third gives their new values, so 0
    // here clears the out-of-space flag.
    if (_TBBody* const body = prop->fGetBody())
        bcBodySetFlags(body, kBodyOutOfSpace, 0);
}

// The node's next transform takes the point's world position, orientation and scale.
void PlaceAt(CFWorldNode* node, const CFWorldNode* point)
{
    bmVectorCopy(node->fNextTransform->fPosition, point->fTransform->fPosition);
    bmQuatCopy(node->fNextTransform->fOrientation, point->fTransform->fOrientation);
    bmVectorCopy(node->fNextTransform->fScale, point->fTransform->fScale);
}

void SetVelocity(_TBBody* body, float x, float y, float z)
{
    const float velocity[4] = {x, y, z, 1.0f};
    bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
}

}   // namespace

int MidBossTurretSlot(CFWorldNode* point)
{
    auto* const cls = point ? dynamic_cast<CECMidGameBossTurretPoint*>(point->fEntityClass) : nullptr;
    // The slot is stored as a signed byte: -1 is the free slot 255.
    return cls ? int(uint8_t(cls->fTurretByte)) : MIDBOSS_TURRET_SLOT_FREE;
}

void SetMidBossTurretSlot(CFWorldNode* point, int slot)
{
    // An unchanged slot returns before a writable class is requested, which matters because Update
    // frees the slot again on every idle frame.
    if (!point || !dynamic_cast<CECMidGameBossTurretPoint*>(point->fEntityClass) ||
        MidBossTurretSlot(point) == slot)
        return;
    if (auto* const own = dynamic_cast<CECMidGameBossTurretPoint*>(UtilWritableEntityClass(point)))
        own->fTurretByte = int8_t(uint8_t(slot));
}

void CMidGameBossTurretInfo::Init(CFWorldNodeRefPoint* point, int index)
{
    m_point = point;
    // The small addition keeps index 0 from giving a timer of exactly 0, which would mean that no
    // launch is pending. Index 2 launches after about 2 seconds.
    m_timer = g_MID_GAME_BOSS_TURRET_LAUNCH_STAGGER * float(index) + 0.0001f;
}

int CMidGameBossTurretInfo::InUse() const
{
    return m_timer != 0.0f || Enabled(m_turret) || Enabled(m_container);
}

void CMidGameBossTurretInfo::Launch()
{
    if (!m_container || !m_point)
        return;
    BringIn(m_container);
    PlaceAt(m_container, m_point);
    m_container->fNextTransform->fPosition[1] += g_MID_GAME_BOSS_TURRET_START_Y_OFFSET;
    // The speed left from an earlier fall would otherwise carry over into this one.
    m_fallSpeed = 0.0f;
    m_container->Teleport();
    m_container->Init();
}

// The stage follows from the container and the one timer. Container off: a running timer counts
// down to the launch, and 0 means idle. Container on: 0 means falling, and a running timer means
// landed and waiting to break. An enabled turret suspends all of it.
void CMidGameBossTurretInfo::Update()
{
    if (!m_container || Enabled(m_turret))
        return;
    const float dt = CFSystem::deltaTSeconds;
    if (!Enabled(m_container)) {
        if (m_timer == 0.0f) {
            if (m_point)
                SetMidBossTurretSlot(m_point, MIDBOSS_TURRET_SLOT_FREE);
        } else {
            m_timer -= dt;
            if (m_timer <= 0.0f) {
                // Set to exactly 0 because the next update reads that value as falling; a small
                // negative rest would be taken for the wait on the ground.
                m_timer = 0.0f;
                Launch();
            }
        }
        return;
    }
    if (!m_point)
        return;
    const float* const at = m_point->fTransform->fPosition;
    _TBBody* const body = m_container->fGetBody();
    if (m_timer == 0.0f) {
        // Landing is read from the current transform, while the fall below writes the next one.
        // The clamp to the point's height makes this test hold once that position has been taken
        // over.
        if (m_container->fTransform->fPosition[1] <= at[1]) {
            m_timer = g_MID_GAME_BOSS_TURRET_CONTAINER_LIFETIME;
            if (body) {
                SetVelocity(body, 0.0f, 0.0f, 0.0f);
                bcBodySetFlags(body, kBodyDynamic, 0);
            }
            return;
        }
        if (body) {
            // The fall is moved by hand through the transform, so the body's own velocity is kept
            // at 0 and adds nothing to it.
            SetVelocity(body, 0.0f, 0.0f, 0.0f);
            bcBodySetFlags(body, kBodyDynamic, kBodyDynamic);
        }
        // Speed changes before position: with frames of 0.02 seconds the container drops 2 units
        // in the first frame and 4 in the second.
        m_fallSpeed -= g_MID_GAME_BOSS_TURRET_CONTAINER_GRAVITY * dt;
        float* const local = m_container->fNextTransform->fPosition;
        local[1] += m_fallSpeed * dt;
        local[0] = at[0];
        local[2] = at[2];
        if (local[1] < at[1])
            local[1] = at[1];
        return;
    }
    bmVectorCopy(m_container->fNextTransform->fPosition, at);
    m_timer -= dt;
    if (m_timer > 0.0f)
        return;
    m_timer = 0.0f;
    // The blow that breaks the container open. Its source is no prop, so none is named.
    SDamage blow{DAMAGEDBY_SCRIPT, 1, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, nullptr, nullptr};
    m_container->Damage(&blow);
    if (!m_turret)
        return;
    // Once the turret is enabled, Update returns at its first test. When the turret is gone and
    // the container is off, the timer left at 0 leads to the branch that frees the slot.
    BringIn(m_turret);
    m_turret->Init();
    PlaceAt(m_turret, m_point);
    m_turret->Teleport();
}
