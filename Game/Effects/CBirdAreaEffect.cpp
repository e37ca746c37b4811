/*
 * Keeps a flock of birds that flies to another of three trigger boxes when the current character
 * enters the one it perches in. The area waits for the actor to load, initialises the birds and
 * then runs them. On a scatter it first changes the current box and its cached matrix and extents,
 * and then each bird casts rays into that box for a landing place. Each bird goes through its own
 * states of waiting, climbing and descending until it is perched again, and a render callback
 * draws them.
 */
#include "Effects/CBirdAreaEffect.h"

#include <cmath>
#include <cstring>

#include "Effects/EffectRandom.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/GameResourceClients.h"
#include "Framework/Props/CPropCharacter.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorTypes.h"
#include "bActor/bLight.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"

CFWorldNode* NodeFactory_CBirdAreaEffect() { return new ("File", 0, BALLOC_GAME) CBirdAreaEffect; }

namespace {

constexpr int kPerchTries = 8;
constexpr float kLongestDelay = 0.25f;
constexpr float kBirdBlend = 0.12f;
constexpr unsigned kBirdActorFlags = 0x10340020u;
// The birds draw with the level's props, just before its dots.
constexpr char kBirdsRenderOrder = 61;
constexpr int kPerchRayFlags = 3;
constexpr int kPerchRayMask = 0x4000000;
constexpr float kNoHit = 1000.0f;

void Lerp3(float* out, const float* a, const float* b, float t)
{
    for (int axis = 0; axis < 3; axis++)
        out[axis] = a[axis] + (b[axis] - a[axis]) * t;
    out[3] = 1.0f;
}

float Distance3(const float* a, const float* b)
{
    const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

}   // namespace

CBird::~CBird() { ReleaseGameClient(m_pActor); }

void CBird::Init(CBirdAreaEffect* area, unsigned int package, unsigned int actor, float climbSpeed,
                 float descentSpeed)
{
    m_pArea = area;
    // A second call would keep the actor already made.
    if (!m_pActor)
        m_pActor = RegisterGameClient(new ("File", 0, BALLOC_GAME)
                                          CFAnimatingActorResource(package, actor, 2, int(kBirdActorFlags)),
                                      feModeStack ? feModeStack->fCurrentMode : nullptr);
    area->FindNewBirdPerch(m_position);
    // The perch search uses the fourth component as its found mark, so it is set back to 1 for use
    // as a position.
    m_position[3] = 1.0f;
    m_climbSpeed = climbSpeed;
    m_descentSpeed = descentSpeed;
    m_state = PERCHED;
    if (m_pActor)
        m_pActor->PlayAnim(bkStringCRC("breathe", 0), FANIMLOOP_LOOP, 0, kBirdBlend, 1.0f, 0.0f, nullptr);
}

void CBird::Scatter()
{
    std::memcpy(m_takeOff, m_position, sizeof m_takeOff);
    // A negative fourth component means that no perch is found yet; a ray that hits sets it to 1,
    // which ends the loop. After eight misses the bird lands where it took off.
    m_landing[3] = -1.0f;
    for (int attempt = 0; attempt < kPerchTries && !(m_landing[3] > 0.0f); attempt++)
        m_pArea->FindNewBirdPerch(m_landing);
    if (!(m_landing[3] > 0.0f))
        std::memcpy(m_landing, m_takeOff, sizeof m_landing);
    m_landing[3] = 1.0f;
    float d[4] = {m_landing[0] - m_takeOff[0], m_landing[1] - m_takeOff[1], m_landing[2] - m_takeOff[2], 0.0f};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The flight is two straight legs over a control point, a quarter of the way along and raised
    // by half the distance. From (0,0,0) to (4,0,0) the point is (1,2,0), so the climb is about
    // 2.24 long and the descent about 3.61.
    Lerp3(m_control, m_takeOff, m_landing, 0.25f);
    m_control[1] += 0.5f * length;
    m_legLength = Distance3(m_takeOff, m_control);
    m_travelled = m_climbSpeed * CFSystem::deltaTSeconds;
    // A random wait of up to a quarter of a second keeps the birds from leaving all at once.
    m_delay = EffectRand01() * kLongestDelay;
    m_state = WAITING;
    // A flight with no heading keeps the bird's facing.
    d[1] = 0.0f;
    if (m_pActor && m_pActor->fTransform && (d[0] != 0.0f || d[2] != 0.0f)) {
        float facing[4];
        bmDirectionToQuat(facing, d, 0.0f);
        m_pActor->fTransform->SetOrientation(facing);
    }
}

void CBird::Update(float dt)
{
    switch (m_state) {
    case WAITING:
        m_delay -= dt;
        if (m_delay < 0.0f) {
            m_state = CLIMBING;
            // The flag belongs to the area, so only the first bird to leave plays the sound for
            // the whole flock. The current box is by then the one they fly to, and the sound is
            // placed there.
            if (!m_pArea->m_soundPlayed) {
                float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                CFWorldNode* const box = m_pArea->m_pBoxes[m_pArea->m_currentBox];
                if (box && box->fTransform)
                    std::memcpy(at, box->fTransform->fPosition, sizeof(float) * 3);
                m_pArea->m_sound.PlaySoundPositional(bkStringCRC("crows_fly_off.wav", 0), at, 50.0f, 5000.0f, 255,
                                                     0xc0000000u);
                m_pArea->m_soundPlayed = 1;
            }
            if (m_pActor) {
                m_pActor->PlayAnim(bkStringCRC("takeoff", 0), FANIMLOOP_ONCE, 0, kBirdBlend, 1.0f, 0.0f, nullptr);
                // Appended, so the looping flap follows the single takeoff and doesn't replace it.
                m_pActor->PlayAnim(bkStringCRC("flap", 0), FANIMLOOP_LOOP, FANIMREQUEST_APPEND, kBirdBlend, 1.0f,
                                   0.0f, nullptr);
            }
        }
        break;
    case CLIMBING:
        // A leg of no length is passed at once.
        Lerp3(m_position, m_takeOff, m_control, m_legLength > 0.0f ? std::fmin(m_travelled / m_legLength, 1.0f) : 1.0f);
        m_travelled += m_climbSpeed * dt;
        // The leg's length is measured anew for the descent, and the distance starts again at one
        // step of the descent speed; what the climb overshot is dropped.
        if (m_travelled > m_legLength) {
            m_legLength = Distance3(m_landing, m_control);
            m_state = DESCENDING;
            m_travelled = m_descentSpeed * dt;
        }
        break;
    case DESCENDING:
        // Interpolates from the landing back to the control point, so the share runs down from 1
        // to 0. With a leg of 10 and 4 travelled, the bird is still 0.6 of the leg away from its
        // landing.
        Lerp3(m_position, m_landing, m_control,
              m_legLength > 0.0f ? std::fmax(1.0f - m_travelled / m_legLength, 0.0f) : 0.0f);
        m_travelled += m_descentSpeed * dt;
        if (m_travelled > m_legLength) {
            // Copies the landing itself, so that no part of the last step is left over.
            std::memcpy(m_position, m_landing, sizeof m_position);
            m_state = PERCHED;
            if (m_pActor)
                m_pActor->PlayAnim(bkStringCRC("breathe", 0), FANIMLOOP_LOOP, 0, kBirdBlend, 1.0f, 0.0f, nullptr);
        }
        break;
    default:
        break;
    }
    // The actor's own transform carries the bird: its drawing takes the matrix from it.
    if (m_pActor) {
        if (m_pActor->fTransform)
            m_pActor->fTransform->SetPosition(m_position);
        m_pActor->Update(CFSystem::deltaT60ths);
    }
}

CBirdAreaEffect::CBirdAreaEffect() { fPollingFlags |= 0x90000000u; }

CBirdAreaEffect::~CBirdAreaEffect() { m_birds.DeleteAll(); }

// Bit 16 of the draw chooses between the two other boxes, so the result is never the current one.
// From box 1, a draw of 0x10000 gives 0 and a draw of 0 gives 2.
int CBirdAreaEffect::NextBox(int current, int draw)
{
    const bool set = (draw & 0x10000) != 0;
    switch (current) {
    case 0:
        return set ? 1 : 2;
    case 1:
        return set ? 0 : 2;
    default:
        return set ? 0 : 1;
    }
}

void CBirdAreaEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeTriggerBox::PostLoadFixup(world, pass);
    // A class already found means that the fixup has been done, and a repeat would add the birds
    // twice.
    if (pass != fFirstFixupPassNumber || m_pClass)
        return;
    // The simulation of the area's sector.
    auto* const node = fSector ? dynamic_cast<CFWorldNodeSimulation*>(fSector->fTypeRings[FWORLDNODETYPE_SIMULATION])
                               : nullptr;
    m_pSimulation = node && node->fHasSimulation() ? &node->fSimulation : nullptr;
    m_state = WAITING;
    m_pClass = dynamic_cast<CECBirdAreaEffect*>(fEntityClass);
    m_currentBox = bmRand() % 3;
    if (m_pClass) {
        m_pBoxes[0] = dynamic_cast<CFWorldNodeTriggerBox*>(m_pClass->fPerch1.node);
        m_pBoxes[1] = dynamic_cast<CFWorldNodeTriggerBox*>(m_pClass->fPerch2.node);
        m_pBoxes[2] = dynamic_cast<CFWorldNodeTriggerBox*>(m_pClass->fPerch3.node);
    }
    // Needs the boxes and the current index set above.
    InitCurrentTriggerBox();
    m_soundPlayed = 0;
    // Only the list entries are made here; their actors come with Init, once the actor resource is
    // loaded.
    for (int i = 0; m_pClass && i < m_pClass->fBirds; i++)
        (new ("File", 0, BALLOC_GAME) CBirdList)->Add(&m_birds, LINK_BEFORE);
    // The list is a ring through its head, so a head that links to itself means no birds, and then
    // no callback is added.
    if (world && m_birds.m_pNext != &m_birds) {
        m_drawCallback = world->AddRenderCallback(kBirdsRenderOrder, RenderCallback_DrawBirds, this,
                                                  FRENDERCALLBACK_BEFORE, 0);
        // Remembered only when the callback was added, so PreShutdown removes just what exists.
        m_pDrawWorld = m_drawCallback ? world : nullptr;
    }
}

void CBirdAreaEffect::PreShutdown(int pass)
{
    CFWorldNodeTriggerBox::PreShutdown(pass);
    if (m_pDrawWorld)
        m_pDrawWorld->RemoveRenderCallback(m_drawCallback);
    // Cleared so that a further shutdown pass doesn't remove the callback again.
    m_pDrawWorld = nullptr;
}

void CBirdAreaEffect::RenderCallback_DrawBirds(CFMode_World* world, void* data)
{
    auto* const area = static_cast<CBirdAreaEffect*>(data);
    // Before this state the birds have not been through Init and have no actors to draw.
    if (area->m_state != RUNNING)
        return;
    world->CFMode_World::SetDefaultLightingRig();
    baSetAmbientLight(world->fAmbientColour.red, world->fAmbientColour.green, world->fAmbientColour.blue);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    for (CLinkedList* link = area->m_birds.m_pNext; link != &area->m_birds; link = link->m_pNext) {
        CFAnimatingActorResource* const actor = static_cast<CBirdList*>(link)->m_bird.m_pActor;
        if (!actor || !actor->fInstance || !actor->TestOwnVisibility())
            continue;
        actor->RenderSolidPass();
        actor->RenderCKeyPass();
    }
}

void CBirdAreaEffect::InitCurrentTriggerBox()
{
    // The defaults stay when the box is missing: an identity matrix and a box of no size.
    std::memcpy(m_boxMatrix, bIdentityMatrix, sizeof m_boxMatrix);
    std::memset(m_extents, 0, sizeof m_extents);
    CFWorldNodeTriggerBox* const box = m_pBoxes[m_currentBox];
    if (!box)
        return;
    if (box->fTransform) {
        box->fTransform->GetOrientationMatrix(m_boxMatrix);
        for (int axis = 0; axis < 3; axis++)
            m_boxMatrix[3][axis] = box->fTransform->fPosition[axis];
    }
    // Stored as maximum then minimum for each axis: x in 0 and 1, y in 2 and 3, z in 4 and 5.
    // FindNewBirdPerch reads them by these numbers.
    const float extents[6] = {box->boxMax[0], box->boxMin[0], box->boxMax[1],
                              box->boxMin[1], box->boxMax[2], box->boxMin[2]};
    std::memcpy(m_extents, extents, sizeof extents);
}

int CBirdAreaEffect::BirdPerchRayCollisionCallback(_TBSimulation*, _TBBody*, const float*, const float*,
                                                   _TBCollision* hits, int count, void* user)
{
    auto* const area = static_cast<CBirdAreaEffect*>(user);
    for (int i = 0; area && hits && i < count; i++) {
        // The nearest time is kept in the area, not in a local, so it also holds across several
        // calls for one ray. Hits at 0.7 and then 0.3 leave the perch at the second.
        if (hits[i].time < area->m_nearestHit) {
            area->m_nearestHit = hits[i].time;
            std::memcpy(area->m_pPerch, hits[i].point, sizeof(float) * 3);
            area->m_pPerch[3] = 1.0f;
        }
    }
    return 0;
}

void CBirdAreaEffect::FindNewBirdPerch(float* out)
{
    // Marked as not found before anything can return; the other components change only on a hit.
    out[3] = -1.0f;
    const float x = EffectRand01() * (m_extents[0] - m_extents[1]) + m_extents[1];
    const float z = EffectRand01() * (m_extents[4] - m_extents[5]) + m_extents[5];
    if (!m_pSimulation || !m_pBoxes[m_currentBox])
        return;
    // A random point on the box's top face, in the box's own space, which the matrix then takes
    // into the world.
    float start[4] = {x, m_extents[2], z, 1.0f};
    bmMatMultiplyVector(m_boxMatrix, start);
    // This vector is not turned by the box's matrix, so the ray runs straight down in the world. A
    // box from -1 to 3 in height gives a ray 4 long.
    float down[4] = {0.0f, -(m_extents[2] - m_extents[3]), 0.0f, 0.0f};
    // The callback reads both fields, so they are set before the ray is cast.
    m_nearestHit = kNoHit;
    m_pPerch = out;
    bcSimulationCheckRayCollisions(m_pSimulation, start, down, kPerchRayFlags, BirdPerchRayCollisionCallback, this, 8,
                                   0, kPerchRayMask, nullptr, nullptr);
    // The pointer leads into the caller's bird and is only valid during the search.
    m_pPerch = nullptr;
}

void CBirdAreaEffect::Update()
{
    CPropCharacter* const character = CCharacterManager::CurrentCharacter();
    if (character && character->fTransform) {
        std::memcpy(m_playerPosition, character->fTransform->fPosition, sizeof(float) * 3);
        m_playerPosition[3] = 1.0f;
    }
    // The birds are made in the first update that finds the actor loaded.
    if (m_state == WAITING && m_pClass && m_pClass->fActor.client && m_pClass->fActor.client->fIsLoaded())
        m_state = INITIALISING;
    // The states are tested one after another, so the update that finds the actor loaded also
    // initialises the birds and runs them for the first time.
    if (m_state == INITIALISING) {
        m_state = RUNNING;
        const unsigned package = fSector ? fSector->fPackageNameCRC : 0;
        for (CLinkedList* link = m_birds.m_pNext; link != &m_birds; link = link->m_pNext)
            static_cast<CBirdList*>(link)->m_bird.Init(this, package, m_pClass ? m_pClass->fActor.crc : 0,
                                                       m_pClass ? m_pClass->fRiseSpeed : 0.0f,
                                                       m_pClass ? m_pClass->fLandSpeed : 0.0f);
    }
    if (m_state == RUNNING) {
        CFWorldNodeTriggerBox* const box = m_pBoxes[m_currentBox];
        // The last known position is kept when there is no character, so the character is tested
        // too, or an old position could set the birds off.
        if (character && box && box->ContainsPoint(m_playerPosition)) {
            m_soundPlayed = 0;
            // The new box and its cached shape must be in place before the birds scatter, since
            // their perch search reads them. A bird still in the air starts its new flight from
            // where it is.
            m_currentBox = NextBox(m_currentBox, bmRand());
            InitCurrentTriggerBox();
            for (CLinkedList* link = m_birds.m_pNext; link != &m_birds; link = link->m_pNext)
                static_cast<CBirdList*>(link)->m_bird.Scatter();
        }
        for (CLinkedList* link = m_birds.m_pNext; link != &m_birds; link = link->m_pNext)
            static_cast<CBirdList*>(link)->m_bird.Update(CFSystem::deltaTSeconds);
    }
    CFWorldNodeTriggerBox::Update();
}
