/*
 * Drives a shield that is a plain sphere in its own local space and an ellipsoid in the world, so
 * one inverse matrix serves the hit tests and one forward matrix serves the bolts, surface points
 * and drawing. The fix-up makes the bolts and the loop sound, but sizing waits until Update finds
 * an actor instance to measure; MakeReady then fixes the scale and hit radius and seeds the bolts.
 * From then on Update turns bolts and lights, eases the alpha back after a flash, rebuilds the
 * matrices and then acts on the power timers. While m_turnOnTimer runs the shield flickers and
 * repels nobody; at exactly 0 an enabled shield throws bodies back.
 */
#include "Effects/CBossShieldEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Effects/CEffectManager.h"
#include "Effects/FP_CLightningEffect.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CAIState.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Util/Homers.h"
#include "Framework/Util/UtilDraw.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorTypes.h"
#include "bActor/bLight.h"
#include "bCollision/bSimulation/bBody.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFLightingContext.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRenderStateBlock.h"

CFWorldNode* NodeFactory_CBossShieldEffect() { return new ("File", 0, BALLOC_GAME) CBossShieldEffect; }

CBossShieldEffect* g_pBossShieldEffect = nullptr;

// Speed added along the push, and also the ceiling on a body's upward velocity after it.
float g_BOSS_SHIELD_REPEL = 1000.0f;
// Divisor that turns the power-up seconds left into a fraction, so it must not be 0.
float g_BOSS_SHIELD_TURN_ON_TIME = 4.0f;
float g_BOSS_SHIELD_ACTIVATING_FLICKER_ON_TIME = 0.2f;
float g_BOSS_SHIELD_ACTIVATING_FLICKER_OFF_TIME = 0.4f;
float g_BOSS_SHIELD_FLICKER_BIAS_SHARPNESS = 3.0f;
float g_BOSS_SHIELD_NORMAL_ALPHA = 0.8f;
// Upper end of the flash range. It has to differ from the normal alpha constant, because Update
// divides by their difference.
float g_BOSS_SHIELD_FLASH_ALPHA = 0.9f;
float g_BOSS_SHIELD_FLASH_FAC_NORMAL = 0.07f;
float g_BOSS_SHIELD_FLASH_FAC_FLICKER = 0.2f;
float g_BOSS_SHIELD_SPARK_SPEED_RAND = 0.05f;
float g_BOSS_SHIELD_SPARK_SPEED_BASE = 0.05f;
float g_BOSS_SHIELD_SPARK_LEN_RAND = 0.6f;
float g_BOSS_SHIELD_SPARK_LEN_BASE = 0.3f;
float g_BOSS_SHIELD_SPARK_ACCEL_RAND = 0.007f;
float g_BOSS_SHIELD_EFFECT_FLASH_ON_ALPHA = 0.2f;
// Angle added per sixtieth of a second: 0.1 comes to 6 a second, a little under one full turn of
// 6.283.
float g_BOSS_SHIELD_LIGHT_ROTATE_SPEED[2] = {0.1f, 0.13f};
uint8_t g_BOSS_SHIELD_LIGHT_COLOUR[2][3] = {{127, 0, 0}, {0, 127, 0}};
const char* g_BOSS_SHIELD_EFFECT_FLASH_SOUND = "s_shield_impact.wav";
float g_BOSS_SHIELD_EFFECT_MIN_ALPHA = 127.0f;
float g_BOSS_SHIELD_EFFECT_MAX_ALPHA = 127.0f;
int32_t g_BOSS_SHIELD_EFFECT_ALPHAEDGE_METHOD = 4;

namespace {

constexpr float kShieldTurn = 6.2831855f;
constexpr unsigned kShieldActorFlags = 0x400000u | 0x14000000u;   // the alpha pass, and the shield's own two
constexpr unsigned kShieldPlayFlags = 0xC0000000u;
constexpr unsigned kLoopFlags = 0xC8000000u;
constexpr float kLoopNear = 1000.0f;
constexpr float kImpactNear = 1000.0f;
constexpr float kImpactFar = 5000.0f;
constexpr float kCrackleNear = 50.0f;
constexpr float kShieldAmbientTime = 60.0f;
const char* const kCrackleSound = "s_shield_one_shot.wav";
const char* const kImpactEffects[3] = {"FX_PunchImpactGlow", "FX_PunchImpactRay", "FX_PunchImpactSparks"};

// A draw in [0, 1] and one in [-1, 1].
float ShieldUnitDraw() { return float(bmRand()) * 3.051851e-5f; }
// The factor is 2/32767, so a bmRand of 0 gives -1 and one of 32767 gives about 1.
float ShieldSignedDraw() { return float(bmRand()) * 6.103702e-05f - 1.0f; }

// v turned by the axis-angle record (axis in x, y, z, angle in w).
void RotateByAxisAngle(float* v, const float* axisAngle)
{
    // The vector goes from quaternion to matrix to product and is overwritten in place.
    TBQuaternion q;
    bmRotationToQuat(q, axisAngle);
    TBMatrix m;
    bmQuatToMatrix(m, q);
    bmMatMultiplyVector(m, v);
}

// The radius of the shield's mesh: its largest half-extent (the actor's own
// radius reaches the corners of its bounds, a ball's radius times the root of 3).
float ShieldMeshRadius(const _TBActor* actor)
{
    if (!actor)
        return 1.0f;
    // Bounds hold a minimum and a maximum side by side for each axis. Spans of -2 to 2, -3 to 3
    // and -1 to 1 have half-extents 2, 3 and 1, so the radius is 3.
    float radius = 0.0f;
    for (int axis = 0; axis < 3; axis++)
        radius = std::max(radius, (actor->bounds[2 * axis + 1] - actor->bounds[2 * axis]) * 0.5f);
    // Bounds without extent fall back to the actor's radius, which may itself be 0; MakeReady
    // copes with that.
    return radius > 0.0f ? radius : actor->radius;
}

}   // namespace

CBossShieldEffect::CBossShieldEffect()
    : m_flashFactor(g_BOSS_SHIELD_FLASH_FAC_NORMAL), m_normalAlpha(g_BOSS_SHIELD_NORMAL_ALPHA)
{
    fPollingFlags |= FNODEPOLL_FOREGROUND;
    m_damage.m_cause = DAMAGEDBY_SCRIPT;
    m_damage.m_amount = 1;
    // RepelNode later copies just x, y and z into these vectors, so the w values set here last for
    // the life of the shield.
    m_damage.m_position[3] = 1.0f;
    m_damage.m_direction[1] = m_damage.m_direction[3] = 1.0f;
    m_pLighting = new ("File", 0, BALLOC_GAME) CFLightingContext("CFLightingContext");
    for (int i = 0; i < 2; i++) {
        CFLightsource* light = new ("File", 0, BALLOC_GAME) CFLightsource;
        // The shield keeps its own pointer beside the context's, because TurnLights rewrites the
        // direction each frame and the destructor releases the light after deleting the context.
        m_pLights[i] = light;
        m_pLighting->AddLight(light, 0);
        baSetDirectionalLight(&light->fLight, m_lightBase[i]);
        baSetLightColour(&light->fLight, g_BOSS_SHIELD_LIGHT_COLOUR[i][0], g_BOSS_SHIELD_LIGHT_COLOUR[i][1],
                         g_BOSS_SHIELD_LIGHT_COLOUR[i][2]);
        m_pLighting->Enable(light, 1);
        // Starts the light at a random point of its circle, from 0 to a full turn.
        m_lightAngle[i] = ShieldUnitDraw() * kShieldTurn;
    }
    // A second shield replaces the first.
    g_pBossShieldEffect = this;
}

CBossShieldEffect::~CBossShieldEffect()
{
    // A newer shield may have taken the global over; clearing it unconditionally would hide that
    // live shield.
    if (g_pBossShieldEffect == this)
        g_pBossShieldEffect = nullptr;
    // Bolts that outlive the shield read their ends and matrix from it no more.
    for (int i = 0; i < m_boltCount; i++) {
        FP_CLightningEffect* bolt = m_pBolts[i].bolt;
        if (!bolt)
            continue;
        // The watcher is cleared just when it still points into this record, since another shield
        // may have claimed the bolt meanwhile. Left alone, it would point into the array freed
        // below.
        if (bolt->fWatcher == reinterpret_cast<CFWorldNode**>(&m_pBolts[i].bolt))
            bolt->fWatcher = nullptr;
        bolt->m_pAttachedMatrix = nullptr;
        bolt->m_sphere = 0;
        // MakeBolts passed true to bind the bolt to the record's start; false here ends that tie,
        // and it must happen before the array is deleted.
        bolt->SetStartPosition(m_pBolts[i].start, false);
    }
    delete[] m_pBolts;
    // The loop belongs to the level world's sound context it was made in: once that world has gone (an
    // effect of another world outliving it), the loop went with it.
    if (m_pLoopSound && m_pLoopSoundContext == CurrentWorldSoundContext())
        m_pLoopSound->Stop();
    delete m_pLighting;
    for (CFLightsource* light : m_pLights)
        if (light)
            light->Release();
    if (m_pRenderParms)
        m_pRenderParms->Release();
}

// The current class wins over the entity class. The result is null when the chosen one is of
// another type, so callers test it and supply their own defaults.
CECBossShieldEffect* CBossShieldEffect::Settings() const
{
    return dynamic_cast<CECBossShieldEffect*>(fCurrentClass ? fCurrentClass : fEntityClass);
}

float CBossShieldEffect::ActorAlpha() const { return m_pActor ? m_pActor->fAlpha : 0.0f; }

void CBossShieldEffect::SetActorAlpha(float alpha)
{
    if (m_pActor)
        m_pActor->SetActorAlpha(alpha);
}

void CBossShieldEffect::PlayLoop(bool on)
{
    // The sound's own active flag is compared with the wish, so repeated calls, such as SetShown
    // in successive frames of a power-down, do not restart a loop that is already running.
    if (!m_pLoopSound || bool(m_pLoopSound->fSoundFlags & FSOUND_ACTIVE) == on)
        return;
    if (on)
        m_pLoopSound->Start();
    else
        m_pLoopSound->Stop();
}


void CBossShieldEffect::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                                unsigned int sectorPackageCrc)
{
    CFWorldNodeEffect::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
    const auto* settings = dynamic_cast<CECBossShieldEffect*>(fEntityClass);
    // The actor belongs to the class's resource and is borrowed here: the destructor releases
    // lights and render parameters but not this pointer.
    m_pActor = settings ? dynamic_cast<CFActorResource*>(settings->fActor.client) : nullptr;
    if (!m_pActor)
        return;
    m_pActor->SetTransform(fTransform);
    m_pActor->fOwner = this;
    m_pActor->fActorFlags |= kShieldActorFlags;
    m_pActor->SetActorAlpha(m_normalAlpha);
}

void CBossShieldEffect::RebuildMatrices()
{
    // Hit tests, surface points and bolts see the transform as it was at the last call, made in
    // the first fix-up pass and once per Update. Without a transform the previous matrices stand.
    if (fTransform)
        fTransform->GetBothMatrices(m_matrix, m_inverseMatrix);
}

void CBossShieldEffect::MakeBolts(CFWorldNode* boltTemplate, int count)
{
    auto* first = dynamic_cast<FP_CLightningEffect*>(boltTemplate);
    if (!first || count <= 0)
        return;
    // The trailing parentheses zero the records, so bolt pointers start null. The array must stay
    // where it is: watchers and bound start positions point into it.
    m_pBolts = new ("File", 0, BALLOC_GAME) SBossShieldBolt[count]();
    m_boltCount = count;
    for (int i = 0; i < count; i++) {
        // The template itself serves as bolt 0 and the rest are copies placed beside it, so a
        // count of 4 makes 3 new nodes.
        CFWorldNode* node = i == 0 ? first : first->ReplicateNode(first, first->fSector, FATTACH_SIBLING, "CopyOf%s", 0);
        auto* bolt = dynamic_cast<FP_CLightningEffect*>(node);
        SBossShieldBolt& record = m_pBolts[i];
        record.start[3] = 1.0f;
        // A copy of the wrong type leaves its record without a bolt, which is why the loops over
        // the records test the pointer.
        if (!bolt)
            continue;
        // A node has one watcher: a bolt another shield held is that shield's no more.
        if (bolt->fWatcher)
            *bolt->fWatcher = nullptr;
        record.bolt = bolt;
        bolt->fWatcher = reinterpret_cast<CFWorldNode**>(&record.bolt);
        // The shield binds both ends itself: no class, shared with other bolts, is written.
        bolt->SetStartPosition(record.start, true);
        const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        bolt->SetEndPosition(origin, false);
        // The bolt gets the address of the member matrix, so it follows the shield whenever
        // RebuildMatrices runs; the destructor has to take it back.
        bolt->m_pAttachedMatrix = m_matrix;
        bolt->m_sphere = 1;
    }
}

void CBossShieldEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    // The base would start an enabled effect: the shield waits to be switched on.
    const uint32_t enabled = fFlags & FWORLDNODE_ENABLED;
    // The flag is hidden during the base call and put back straight after, together with the idle
    // flag the base left for a disabled node.
    fFlags &= ~FWORLDNODE_ENABLED;
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    fFlags |= enabled;
    if (enabled)
        fEffectFlags &= ~FEFFECT_IDLE;
    if (fTransform)
        fTransform->fFlags |= FTRANSFORM_SCALED;
    // Later passes stop here; going on would make the bolts and the loop sound a second time and
    // lose the first ones.
    if (pass != fFirstFixupPassNumber)
        return;
    const CECBossShieldEffect* const settings = Settings();
    if (settings) {
        m_pLighting->SetAmbientColour(settings->fAmbient[0], settings->fAmbient[1], settings->fAmbient[2],
                                      FCHANGE_ATONCE, kShieldAmbientTime);
        MakeBolts(settings->fLightning.node, settings->fBolts);
    }
    if (fAttachmentOffset) {
        // Before set-up the offset's scale is the wanted half-size in units of length. MakeReady
        // later divides it by the mesh radius, so the original is kept here and serves for the
        // bounds.
        std::memcpy(m_designedScale, fAttachmentOffset->fScale, sizeof m_designedScale);
        m_ready = 0;
        for (int axis = 0; axis < 3; axis++) {
            fBounds.min[axis] = -m_designedScale[axis];
            fBounds.max[axis] = m_designedScale[axis];
        }
        // The length of the half-size vector reaches the corners of the box: 300 on each axis
        // gives about 520.
        fBoundingRadius = bmVectorLen(m_designedScale);
    }
    RebuildMatrices();
    if (!m_pRenderParms)
        m_pRenderParms = new ("File", 0, BALLOC_GAME) CFRenderParms;
    if (settings && settings->fSound[0]) {
        m_pLoopSound = m_sound.CreateSoundPositional(bkStringCRC(settings->fSound, 0), 0, fTransform, kLoopNear,
                                                     settings->fSoundRange, 255, kLoopFlags, 0xFFFFFFFFu);
        // Remembered with the loop, because the destructor may stop the sound just while this
        // context is still the current one.
        m_pLoopSoundContext = CurrentWorldSoundContext();
    }
}

void CBossShieldEffect::SwitchOn()
{
    // A shield that is already enabled keeps its timers, so a flicker in progress goes on. For a
    // disabled one both are cleared, so a boss must write m_turnOnTimer after this call, not
    // before.
    if (!(fFlags & FWORLDNODE_ENABLED)) {
        m_flashFactor = g_BOSS_SHIELD_FLASH_FAC_NORMAL;
        m_turnOnTimer = m_turnOffTimer = 0.0f;
    }
    PlayLoop(true);
    CFWorldNodeEffect::SwitchOn();
}

void CBossShieldEffect::SwitchOff()
{
    CFWorldNodeEffect::SwitchOff();
    // Zero timers end a flicker in either direction. Update also comes through here when the
    // power-down time runs out.
    m_turnOnTimer = m_turnOffTimer = 0.0f;
    PlayLoop(false);
}

void CBossShieldEffect::ShowNode(int show)
{
    CFWorldNodeEffect::ShowNode(show);
    for (int i = 0; i < m_boltCount; i++)
        if (m_pBolts[i].bolt)
            m_pBolts[i].bolt->ShowNode(show);
    // Bit 0 alone decides the loop sound; the whole value is passed on to the base and the bolts.
    PlayLoop(show & 1);
}

void CBossShieldEffect::EnableNode(int enable)
{
    CFWorldNodeEffect::EnableNode(enable);
    for (int i = 0; i < m_boltCount; i++)
        if (m_pBolts[i].bolt)
            m_pBolts[i].bolt->EnableNode(enable);
    PlayLoop(enable & 1);
    // Sets the next crackle 0.5 to 1.5 seconds ahead. Update takes a timer of 0 as not armed.
    if (enable & 1)
        m_crackleTimer = 0.5f + ShieldUnitDraw();
}

void CBossShieldEffect::SetShown(bool shown)
{
    // Writes the flag directly instead of calling ShowNode, so a flicker does not pass through to
    // the bolts.
    if (shown)
        fFlags |= FWORLDNODE_SHOWN;
    else
        fFlags &= ~FWORLDNODE_SHOWN;
    PlayLoop(shown);
}

int CBossShieldEffect::IsPointInsideShield(float* point, int flash)
{
    TBVector local = {point[0], point[1], point[2], 1.0f};
    // In local space the ellipsoid becomes a sphere, so one squared length decides, whatever the
    // scale of the axes.
    bmMatMultiplyVector(m_inverseMatrix, local);
    if (local[0] * local[0] + local[1] * local[1] + local[2] * local[2] > m_hitRadiusSquared)
        return 0;
    // Halfway between normal and flash alpha: 0.8 and 0.9 give 0.85. A shield still brighter than
    // this counts as flashing, so a body staying inside does not restart the sound and effects
    // every frame.
    const float flashing = g_BOSS_SHIELD_FLASH_ALPHA - (g_BOSS_SHIELD_FLASH_ALPHA - m_normalAlpha) * 0.5f;
    if (!flash || !(ActorAlpha() < flashing))
        return 1;
    Flash();
    CMode_Game* const game = CMode_Game::Get();
    CEffectManager* const effects = game ? game->m_pEffectManager : nullptr;
    if (!effects || !fTransform)
        return 1;
    const TBQuaternion identity = {0.0f, 0.0f, 0.0f, 1.0f};
    // Points outwards from the shield's centre to the struck point; the second and third effects
    // are turned along it, while the first keeps the identity rotation.
    TBVector direction = {point[0] - fTransform->fPosition[0], point[1] - fTransform->fPosition[1],
                          point[2] - fTransform->fPosition[2], 1.0f};
    TBQuaternion along;
    bmDirectionToQuat(along, direction, 0.0f);
    effects->StartEffect(kImpactEffects[0], point, identity, this, fSector);
    effects->StartEffect(kImpactEffects[1], point, along, this, fSector);
    effects->StartEffect(kImpactEffects[2], point, along, this, fSector);
    return 1;
}

void CBossShieldEffect::Flash()
{
    // Raises the alpha once; step 4 of Update brings it down again. This happens even without a
    // transform, which just the sound needs.
    SetActorAlpha(g_BOSS_SHIELD_FLASH_ALPHA);
    if (!fTransform)
        return;
    float at[4];
    std::memcpy(at, fTransform->fPosition, sizeof at);
    m_sound.PlaySoundPositional(bkStringCRC(g_BOSS_SHIELD_EFFECT_FLASH_SOUND, 0), at, kImpactNear, kImpactFar, 255,
                                kShieldPlayFlags);
}

void CBossShieldEffect::GetNearestPointOnSurface(const float* point, float* out)
{
    TBVector local = {point[0], point[1], point[2], 1.0f};
    bmMatMultiplyVector(m_inverseMatrix, local);
    // Keeps the local direction and replaces the distance: (0, 100, 0) with a radius of 50 becomes
    // (0, 50, 0). The radius is the mesh's, without the hit margin.
    bmVectorScaleToLength(local, m_actorRadius);
    local[3] = 1.0f;
    bmMatMultiplyVector(m_matrix, local);
    std::memcpy(out, local, 4 * sizeof(float));
}

int CBossShieldEffect::RepelNode(CPropObjectBase* prop, int hurt)
{
    _TBBody* const body = prop ? prop->fGetBody() : nullptr;
    if (!body || !fTransform)
        return 0;
    // Asks for the flash too, so being thrown back also lights the shield and starts the impact
    // effects.
    if (!IsPointInsideShield(body->position, 1))
        return 0;
    TBVector dir;
    for (int axis = 0; axis < 3; axis++)
        dir[axis] = body->position[axis] - fTransform->fPosition[axis];
    dir[3] = 1.0f;
    // Never pulled downwards: from below, the push is level.
    if (dir[1] < 0.0f)
        dir[1] = 0.0f;
    bmVectorNorm(dir, dir);
    float velocity[4];
    // The push is added to the present velocity: a body coming in at -400 along x and pushed
    // towards +x leaves at 600.
    for (int axis = 0; axis < 3; axis++)
        velocity[axis] = body->velocity[axis] + dir[axis] * g_BOSS_SHIELD_REPEL;
    velocity[3] = 1.0f;
    // Caps the upward part alone; sideways speed may go beyond the repel value.
    if (velocity[1] > g_BOSS_SHIELD_REPEL)
        velocity[1] = g_BOSS_SHIELD_REPEL;
    bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
    if (hurt) {
        // The damage record is a member reused for each wound, so direction, position and source
        // are filled in afresh before it is handed over.
        std::memcpy(m_damage.m_direction, dir, 3 * sizeof(float));
        std::memcpy(m_damage.m_position, fTransform->fPosition, 3 * sizeof(float));
        // An effect is no prop: the damage names no source.
        m_damage.m_pSource = nullptr;
        prop->Damage(&m_damage);
    }
    return 1;
}

void CBossShieldEffect::SeedBolts(float r)
{
    for (int i = 0; i < m_boltCount; i++) {
        SBossShieldBolt& record = m_pBolts[i];
        FP_CLightningEffect* const bolt = record.bolt;
        // Both ends begin at the same point (r, 0, 0) and are only rotated from there, so they
        // stay at distance r from the centre.
        record.start[0] = r, record.start[1] = record.start[2] = 0.0f, record.start[3] = 1.0f;
        float end[4] = {r, 0.0f, 0.0f, 1.0f};
        float axis[3];
        axis[0] = ShieldSignedDraw();
        axis[1] = ShieldSignedDraw();
        axis[2] = ShieldSignedDraw();
        TBVector spin = {axis[0], axis[1], axis[2], 1.0f};
        bmVectorNorm(spin, spin);
        spin[3] = ShieldUnitDraw() * kShieldTurn;
        RotateByAxisAngle(record.start, spin);
        const float arc = ShieldUnitDraw();
        // The end turns about the same axis as the start but 0.3 to 0.9 radians further, which
        // sets the bolt's length: an arc draw of 0.5 gives 0.6.
        spin[3] += arc * g_BOSS_SHIELD_SPARK_LEN_RAND + g_BOSS_SHIELD_SPARK_LEN_BASE;
        RotateByAxisAngle(end, spin);
        // The record changes meaning here, from axis and angle to angular velocity, so w is
        // cleared and the length becomes the speed, 0.05 to 0.1 radians a sixtieth.
        spin[3] = 0.0f;
        const float speed = ShieldUnitDraw();
        bmVectorScaleToLength(spin, speed * g_BOSS_SHIELD_SPARK_SPEED_RAND + g_BOSS_SHIELD_SPARK_SPEED_BASE);
        std::memcpy(record.spin, spin, sizeof record.spin);
        const TBVector up = {0.0f, 1.0f, 0.0f, 1.0f};
        // A cross product with the spin is perpendicular to it, so precessing about this axis
        // tilts the spin without changing its length.
        bmVectorCross(record.precessionAxis, up, record.spin);
        bmVectorNorm(record.precessionAxis, record.precessionAxis);
        record.precessionAxis[3] = 1.0f;
        record.precessionRate = ShieldSignedDraw() * g_BOSS_SHIELD_SPARK_ACCEL_RAND;
        // The start needs no such call, as the bolt is bound to record.start. The end is handed
        // over, and SpinBolts then turns the bolt's own copy.
        if (bolt)
            bolt->SetEndPosition(end, false);
    }
}

void CBossShieldEffect::MakeReady(float radius)
{
    m_ready = 1;
    // A mesh of no size keeps the designed scale and radius 1.
    const float r = radius > 0.0f ? radius : 1.0f;
    // Turns the designed half-size into a scale for the mesh: 300 with a mesh radius of 50 gives
    // 6, and 6 times 50 is 300 again. A second call would divide once more, so m_ready guards it.
    if (fAttachmentOffset && radius > 0.0f)
        for (int axis = 0; axis < 3; axis++)
            fAttachmentOffset->fScale[axis] /= r;
    m_actorRadius = r;
    const CECBossShieldEffect* const settings = Settings();
    // The margin is in local units and grows with the scale: radius 50 and margin 5 give 55, which
    // at a scale of 6 reaches 330 in the world.
    const float hit = r + (settings ? settings->fMargin : 0.0f);
    m_hitRadiusSquared = hit * hit;
    SeedBolts(r);
}

void CBossShieldEffect::SpinBolts(float d60)
{
    for (int i = 0; i < m_boltCount; i++) {
        SBossShieldBolt& record = m_pBolts[i];
        // The spin is precessed first, and the turn for this frame is then built from the new
        // spin.
        utilRotateVectorAroundVector(record.spin, record.precessionAxis, record.precessionRate * d60);
        float q[4];
        AngularVelocityToQuat(q, record.spin, d60);
        TBMatrix turn;
        bmQuatToMatrix(turn, q);
        // Start and end get the same rotation, so the bolt keeps its arc and its distance from the
        // centre while it crawls.
        bmMatMultiplyVector(turn, record.start);
        if (record.bolt)
            bmMatMultiplyVector(turn, record.bolt->m_ownEnd);
    }
}

void CBossShieldEffect::TurnLights(float d60)
{
    for (int i = 0; i < 2; i++) {
        m_lightAngle[i] += d60 * g_BOSS_SHIELD_LIGHT_ROTATE_SPEED[i];
        // The second angle falls half as fast as the first rises: a of 4 gives 8, a of 6 gives 7.
        // The direction is computed from the fixed base vector, so rounding does not build up from
        // frame to frame.
        const float a = m_lightAngle[i], b = 10.0f - a * 0.5f;
        TBVector direction;
        if (i == 0)
            bmVectorRotateYZ(direction, m_lightBase[0], a, b);
        else
            bmVectorRotateZX(direction, m_lightBase[1], a, b);
        direction[3] = 1.0f;
        baSetDirectionalLight(&m_pLights[i]->fLight, direction);
    }
}

namespace {
// Tells a thrown-back enemy's patrol state (the state in its patrol slot) that it was pushed back.
void MarkPushedBack(CPropObjectBase* enemy)
{
    // An enemy that is no CAIBase, or whose patrol slot holds nothing or another kind of state, is
    // left unmarked.
    auto* const ai = dynamic_cast<CAIBase*>(enemy);
    if (auto* const patrol = ai ? dynamic_cast<CAIPatrolState*>(ai->m_pPatrolState) : nullptr)
        patrol->m_pushedBack = 1;
}
}   // namespace

void CBossShieldEffect::RepelAll()
{
    CCharacterManager* const characters = CCharacterManager::m_pCharacterManager;
    // The main character is tested first and is hurt; enemies below are passed 0 and are just
    // pushed.
    if (characters && characters->m_pMainCharacter)
        RepelNode(characters->m_pMainCharacter, 1);
    if (!fSector)
        return;
    // The sector's ring of the enemies' node type: every enemy of the sector, in a room or at its top.
    fSector->fWalkType(FWORLDNODETYPE_SIMULATIONOBJECT, [this](CFWorldNode* node) {
        CFEntityClass* const entityClass = node->fEntityClass;
        auto* const enemy = dynamic_cast<CPropObjectBase*>(node);
        // RepelNode must come last in this chain, because it flashes the shield and changes the
        // velocity; the earlier tests keep it from touching other nodes.
        if (enemy && entityClass && (node->fFlags & FWORLDNODE_ENABLED) && (enemy->fPropFlags & 0x10000000u) &&
            (entityClass->fId == FENTITYCLASSID_MASTERENEMY || entityClass->HasParentClass(FENTITYCLASSID_MASTERENEMY)) &&
            RepelNode(enemy, 0))
            MarkPushedBack(enemy);
    });
}

void CBossShieldEffect::PowerUp(float dt)
{
    m_turnOnTimer -= dt;
    if (m_turnOnTimer > 0.0f) {
        m_flashFactor = g_BOSS_SHIELD_FLASH_FAC_FLICKER;
        // The share of the power-up still to go. With 3 of 4 seconds left q is 0.75, so shown
        // spells scale with 0.05 and hidden ones with 0.3; with 1 second left it is 0.15 and 0.1,
        // so the shield is seen more and more.
        const float q = m_turnOnTimer / g_BOSS_SHIELD_TURN_ON_TIME;
        m_flickerTimer -= dt;
        if (m_flickerTimer > 0.0f)
            return;
        const float spell = BiasedRandom(g_BOSS_SHIELD_FLICKER_BIAS_SHARPNESS);
        if (!(fFlags & FWORLDNODE_SHOWN)) {
            PlayLoop(true);
            SetActorAlpha(g_BOSS_SHIELD_EFFECT_FLASH_ON_ALPHA);
            fFlags |= FWORLDNODE_SHOWN;
            m_flickerTimer = spell * (1.0f - q) * g_BOSS_SHIELD_ACTIVATING_FLICKER_ON_TIME;
        } else {
            SetShown(false);
            m_flickerTimer = spell * q * g_BOSS_SHIELD_ACTIVATING_FLICKER_OFF_TIME;
        }
        return;
    }
    // Set to exactly 0, since Update compares with 0 to move on to repelling; a negative remainder
    // would match neither of its branches.
    m_turnOnTimer = 0.0f;
    SetShown(true);
    m_flashFactor = g_BOSS_SHIELD_FLASH_FAC_NORMAL;
    // Starts the finished shield at flash brightness, without the impact sound, and lets Update
    // fade it to normal.
    SetActorAlpha(g_BOSS_SHIELD_FLASH_ALPHA);
}

void CBossShieldEffect::Update()
{
    const float dt = CFSystem::deltaTSeconds;
    const float d60 = CFSystem::deltaT60ths;
    const CECBossShieldEffect* const settings = Settings();
    const float soundRange = settings ? settings->fSoundRange : 10000.0f;
    // 1. A crackle now and then while shown.
    if (m_crackleTimer != 0.0f && (fFlags & FWORLDNODE_SHOWN)) {
        // The countdown stands still while the shield is hidden, so a flicker delays the next
        // crackle.
        m_crackleTimer -= dt;
        if (m_crackleTimer <= 0.0f && fTransform) {
            float at[4];
            std::memcpy(at, fTransform->fPosition, sizeof at);
            m_sound.PlaySoundPositional(bkStringCRC(kCrackleSound, 0), at, kCrackleNear, soundRange, 255, kShieldPlayFlags);
            m_crackleTimer = 0.5f + ShieldUnitDraw();
        }
    }
    CFWorldNodeEffect::Update();
    // When the base update reports the node deleted, the method leaves before touching any more
    // members.
    if (CFWorldNodeEffect::deleted)
        return;
    // 3. The render mode, the bolts and the lights.
    if (m_ready && m_pActor) {
        // Maps normal alpha to 0 and flash alpha to 1: 0.85 gives 0.5 and an upper edge value of
        // 63. The divisor uses the global normal alpha, so when a boss lowers m_normalAlpha to 0.5
        // the result reaches 1 at 0.6, and the clamp holds it there.
        float f = (ActorAlpha() - m_normalAlpha) / (g_BOSS_SHIELD_FLASH_ALPHA - g_BOSS_SHIELD_NORMAL_ALPHA);
        f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        if (m_turnOnTimer > 0.0f) {
            m_pRenderParms->SetRenderMode_Normal(0);
            m_pActor->SetRenderParms(m_pRenderParms);
            // Reapplied each frame of the power-up, because step 4 below pulls the alpha towards
            // normal again.
            SetActorAlpha(g_BOSS_SHIELD_EFFECT_FLASH_ON_ALPHA);
        } else {
            const float edge[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            m_pRenderParms->SetRenderMode_AlphaEdge(0, int(g_BOSS_SHIELD_EFFECT_MIN_ALPHA),
                                                    int(g_BOSS_SHIELD_EFFECT_MAX_ALPHA * f),
                                                    g_BOSS_SHIELD_EFFECT_ALPHAEDGE_METHOD, edge);
            m_pActor->SetRenderParms(m_pRenderParms);
        }
        SpinBolts(d60);
        TurnLights(d60);
    }
    // 4. The alpha falls back to the normal alpha by the flash factor a sixtieth.
    if (m_pActor) {
        // p is the part of the gap that remains. If the covered fraction is 0.07, p is 0.93 and an
        // alpha of 0.9 falls to 0.893 with a normal alpha of 0.8.
        const float p = 1.0f - CoveredFraction(m_flashFactor, d60);
        SetActorAlpha(ActorAlpha() * p + m_normalAlpha * (1.0f - p));
    }
    // 5. Once the actor has an instance: sizes from its radius, the bolts seeded.
    if (!m_ready && m_pActor && m_pActor->fInstance) {
        MakeReady(ShieldMeshRadius(m_pActor->fInstance->actor));
    }
    // 6. The actor and the matrices.
    if (m_pActor)
        m_pActor->Update(d60);
    // Rebuilt before the power states, so RepelAll tests bodies against this frame's matrices.
    RebuildMatrices();
    // 7. The power states.
    if (m_turnOnTimer == 0.0f) {
        if (m_turnOffTimer != 0.0f) {
            m_turnOffTimer -= dt;
            if (m_turnOffTimer > 0.0f) {
                // A fresh even draw each frame, unlike the timed spells of the power-up.
                SetShown(ShieldUnitDraw() < 0.5f);
            } else {
                m_turnOffTimer = 0.0f;
                SwitchOff();
            }
        }
        // Tested after the power-down step, so it sees the flag as SwitchOff left it. Until that
        // timer runs out an enabled shield still repels, even in frames when it is hidden.
        if (fFlags & FWORLDNODE_ENABLED)
            RepelAll();
    } else if (m_turnOnTimer > 0.0f) {
        PowerUp(dt);
    }
    // 8. The follower goes where the shield goes, seen and running with it.
    CFWorldNode* const follower = settings ? settings->fFollower.node : nullptr;
    if (follower && fTransform) {
        if (follower->fTransform)
            std::memcpy(follower->fTransform->fPosition, fTransform->fPosition, 4 * sizeof(float));
        const uint32_t shown = fFlags & FWORLDNODE_SHOWN;
        // Both flags follow the shown flag alone, so the follower also blinks off and on with a
        // flicker; its other flags are kept.
        follower->fFlags = (follower->fFlags & ~(FWORLDNODE_SHOWN | FWORLDNODE_ENABLED)) |
                           (shown ? FWORLDNODE_SHOWN | FWORLDNODE_ENABLED : 0u);
    }
}

void CBossShieldEffect::Render_Foreground(TFRoomViewInfo*)
{
    bdSetObjectMatrix(m_matrix);
    bdSetTexture(0, nullptr);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    if (fRenderStateClass)
        frSetRenderStateBlock(reinterpret_cast<CECBaseRenderStateBlock*>(fRenderStateClass));
    // Held locked through the whole draw; the unlock at the end must be reached on each path, so
    // an early return must not be added in between.
    bdLockRenderState(BDRENDERSTATE_ZWRITE);
    CFLightingContext* const saved = fCurrentLightingContext;
    int32_t savedAmbient[3];
    // The ambient light is copied before the shield's context is activated, as it can be put back
    // by hand afterwards when no context was current.
    std::memcpy(savedAmbient, bAmbientLight, sizeof savedAmbient);
    m_pLighting->fActivate();
    if (m_pActor && m_pActor->fInstance) {
        // The instance takes the visibility result of this node, cut to its low 16 bits, before
        // the alpha pass draws it.
        m_pActor->fInstance->visibility = uint16_t(int16_t(fVisibilityResult));
        if ((m_pActor->fActorFlags & FACTOR_ALPHAPASS) && !(m_pActor->fActorFlags & FACTOR_HIDDEN))
            m_pActor->RenderAlphaPass();
    } else {
        UtilDrawSphere(127, 127, 127, 127);
    }
    // With no context current before, the shield's own goes out again: its lights and ambient would
    // otherwise light whatever is drawn after it, and stay lit once the shield is no longer drawn.
    if (saved) {
        saved->fActivate();
    } else {
        m_pLighting->fDeactivate();
        baSetAmbientLight(savedAmbient[0], savedAmbient[1], savedAmbient[2]);
    }
    bdUnlockRenderState(BDRENDERSTATE_ZWRITE);
}
