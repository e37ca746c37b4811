// The fire's class-wide set-up, fix-up, update and checkpoint record.
#include "Effects/CFireEffect.h"

#include <algorithm>
#include <cmath>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Util/CLoopArray.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bCollisionTypes.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsGeom.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeParticleSystem.h"

CFWorldNode* NodeFactory_CFireEffect() { return new ("File", 0, BALLOC_GAME) CFireEffect; }

TBRenderStateBlock CFireEffect::ms_initialRenderStateBlock;
// Normally points at the frame's delta. Pose() redirects it for a moment, and because it is static
// the change reaches every fire, so it has to be put back before another one updates.
float* CFireEffect::ms_timeStep = &CFSystem::deltaTSeconds;
int32_t CFireEffect::ms_posing = 0;

CFireEffect::CFireEffect()
    : m_centre{0.0f, 0.0f, 0.0f, 1.0f}, m_screenSize(0.0f), m_firstUpdate(0), m_poseAtStart(0), m_pCompanion(nullptr),
      m_pSections(nullptr), m_flameHeight(0.0f), m_flameRadius(0.0f), m_currentWidth(0.0f), m_noiseOffset1(0.0f),
      m_noiseOffset2(0.0f), m_spawnTimer(0.0f), m_textureScroll(0.0f), m_nextV(0.0f), m_vStep(0.0f), m_riseSpeed(0.0f),
      m_brightness(110.0f), m_objectMatrix{}, m_inverseMatrix{}, m_spacing(0.0f), m_currentFlameHeight(0.0f),
      m_onFraction(0.0f), m_onLevel(0), m_boundingRadius(0.0f)
{
    fPollingFlags |= 0x08000000u;
    fEffectFlags |= FEFFECT_LINGER;
    // Both matrices start as identity, since UpdateObjectMatrix() keeps the existing object matrix
    // when there is no transform and still inverts it.
    bmMatScale(m_objectMatrix, 1.0f, 1.0f, 1.0f);
    bmMatScale(m_inverseMatrix, 1.0f, 1.0f, 1.0f);
}

CFireEffect::~CFireEffect() { delete m_pSections; }

CECFireEffect* CFireEffect::Settings() const { return dynamic_cast<CECFireEffect*>(fCurrentClass); }

float CFireEffect::ScaleY() const { return fTransform ? fTransform->fScale[1] : 1.0f; }

// Update() divides by the flame radius and the rise speed, so it tests this before any of that
// arithmetic. A class that isn't a fire class gives a rise speed of 0 and fails here too.
bool CFireEffect::Burnable() const
{
    return m_pSections && m_flameRadius > 0.0f && m_riseSpeed > 0.0f && ScaleY() > 0.0f && m_flameHeight > 0.0f;
}

// Has to run before the first Render_Foreground(), which applies this shared block for its body
// pass and then changes single states on top of it for the later passes.
void CFireEffect::GlobalInit()
{
    bdInitRenderStateBlock(&ms_initialRenderStateBlock);
    bdSetRenderStateBlockState(&ms_initialRenderStateBlock, BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderStateBlockState(&ms_initialRenderStateBlock, BDRENDERSTATE_ZCOMPARE, 3, 0);
    bdSetRenderStateBlockState(&ms_initialRenderStateBlock, BDRENDERSTATE_LIGHTING, 0, 0);
    bdSetRenderStateBlockState(&ms_initialRenderStateBlock, BDRENDERSTATE_TEXTUREWRAP, 3, 0);
    bdSetRenderStateBlockState(&ms_initialRenderStateBlock, BDRENDERSTATE_WRITEMASK, 14, 0);
}

void CFireEffect::EffectCallback(CFWorldNodeEffect* node, void*, EFEffectCallbackReason reason)
{
    auto* fire = static_cast<CFireEffect*>(node);
    if (!fire->m_pCompanion)
        return;
    if (reason == FEFFECTCALLBACK_STARTED)
        fire->m_pCompanion->SwitchOn();
    else if (reason == FEFFECTCALLBACK_STOPPING)
        fire->m_pCompanion->SwitchOff();
}

void CFireEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CEffect::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    CECFireEffect* const settings = Settings();
    const float xs = fTransform ? fTransform->fScale[0] : 1.0f, zs = fTransform ? fTransform->fScale[2] : 1.0f;
    m_flameHeight = CECFireEffect::m_guideCylinderHeight * 1.25f * ScaleY();
    // The radius follows the mean of the x and z scales: with scales 1 and 3 it is twice the guide
    // cylinder's radius.
    m_flameRadius = CECFireEffect::m_guideCylinderRadius * (xs + zs) / 2.0f;
    m_currentWidth = m_flameRadius;
    // Deleting first lets the fix-up run again without leaking the earlier array. The element size
    // goes through a uint8_t, so SFireSection must stay within 255 bytes.
    delete m_pSections;
    m_pSections = new ("File", 0, BALLOC_GAME)
        CLoopArray(uint8_t(sizeof(SFireSection)), FIREEFFECT_SECTIONS, "'%s' fire sections", fName);
    // The random start values keep fires that are fixed up together from spawning, scrolling and
    // flickering in step.
    m_spawnTimer = bmRandf() * 0.2f;
    m_textureScroll = bmRandfSigned();
    m_noiseOffset1 = bmRandf() * 3.0f;
    m_noiseOffset2 = bmRandf() * 4.0f;
    m_nextV = bmRandfSigned();
    // The class's rise speed is per unit of the fire's own scale.
    const float scale =
        CECFireEffect::m_guideCylinderRadius > 0.0f ? m_flameRadius / CECFireEffect::m_guideCylinderRadius : 0.0f;
    const float r = bmRandfSigned();
    m_riseSpeed = settings ? settings->fSize * (1.0f + r * settings->fSizeVariation) * scale : 0.0f;
    // Texture advance per section, chosen so that nine sections cover the flame's
    // height-to-diameter ratio. A height of 4 and a radius of 1 give 4 / 2 / 9, about 0.22.
    m_vStep = m_flameRadius > 0.0f ? m_flameHeight / (2.0f * m_flameRadius) / float(FIREEFFECT_SECTIONS) : 0.0f;
    // One sixth of the height matches the basic spawn interval in Update(), height / rise speed /
    // 6: without lift, a section climbs one spacing before the next appears. UpdateObjectMatrix()
    // reads the spacing, so it must be set first.
    m_spacing = m_flameHeight / 6.0f;
    UpdateObjectMatrix();
    fCallback = EffectCallback;
    fCallbackData = nullptr;
    fFlags |= 0x00100000u;
    const bool enabled = fFlags & FWORLDNODE_ENABLED;
    // An enabled fire starts at full strength and is posed by its first Update(); a disabled one
    // starts at zero and has to grow in.
    m_onFraction = enabled ? 1.0f : 0.0f;
    m_onLevel = enabled ? 256 : 0;
    m_poseAtStart = enabled;
    ms_timeStep = &CFSystem::deltaTSeconds;
    m_firstUpdate = 1;
}

int CFireEffect::CalculateBounds()
{
    const float h = CECFireEffect::m_guideCylinderHeight * 0.6f * ScaleY();
    for (int axis = 0; axis < 3; axis++) {
        fBounds.min[axis] = -h;
        fBounds.max[axis] = h;
    }
    // UpdateCentrePosition() uses this radius as the distance to raise the centre, so it must be
    // stored before the call.
    m_boundingRadius = h;
    UpdateCentrePosition();
    return 1;
}

void CFireEffect::UpdateCentrePosition()
{
    if (!fTransform)
        return;
    // The w of 0 makes this a direction, so the matrix can only turn it. An identity orientation
    // skips the matrix altogether.
    TBVector up = {0.0f, m_boundingRadius, 0.0f, 0.0f};
    const float* q = fTransform->fOrientation;
    if (!(q[0] == 0.0f && q[1] == 0.0f && q[2] == 0.0f && q[3] == 1.0f)) {
        TBMatrix turn;
        fTransform->GetOrientationMatrix(turn);
        bmMatMultiplyVector(turn, up);
    }
    for (int axis = 0; axis < 3; axis++)
        m_centre[axis] = fTransform->fPosition[axis] + up[axis];
    m_centre[3] = 1.0f;
}

void CFireEffect::UpdateObjectMatrix()
{
    if (fTransform)
        fTransform->GetMatrixNoScale(m_objectMatrix);
    // The origin drops by 0.7 of a spacing: a flame 6 high has a spacing of 1 and sinks 0.7 along
    // its own up axis. The inverse is taken afterwards so that it matches the lowered matrix.
    const float drop = 2.0f * m_spacing * 0.35f;
    for (int axis = 0; axis < 3; axis++)
        m_objectMatrix[3][axis] -= m_objectMatrix[1][axis] * drop;
    bmMatInverse(m_inverseMatrix, m_objectMatrix);
}

void CFireEffect::Pose()
{
    // With the step pointing at the spawn timer, each Update() reads the time left as dt,
    // subtracts it from the same timer, reaches exactly 0, spawns, and stores the next interval as
    // the following step. Nine updates therefore try nine spawns. Update() clears m_firstUpdate
    // before calling here; otherwise the two would recurse.
    ms_timeStep = &m_spawnTimer;
    ms_posing = 1;
    for (int i = 0; i < FIREEFFECT_SECTIONS; i++)
        Update();
    ms_timeStep = &CFSystem::deltaTSeconds;
    ms_posing = 0;
}

void CFireEffect::Spawn()
{
    // The array may give no section; the spawn is then skipped and the texture coordinate doesn't
    // advance.
    auto* section = static_cast<SFireSection*>(m_pSections->GetNew(1));
    if (!section)
        return;
    *section = SFireSection{};
    // New sections start one spacing below zero, where Colour() gives them size 0 and black, so
    // they come into view gradually as they rise.
    section->position[1] = -m_spacing;
    section->position[3] = 1.0f;
    section->velocity[1] = m_riseSpeed;
    section->velocity[3] = 1.0f;
    section->width = m_currentWidth;
    section->random[0] = uint8_t(int64_t(127.0f + bmRandfSigned() * 15.0f));
    section->random[1] = uint8_t(int64_t(127.0f + bmRandfSigned() * 15.0f));
    section->v = m_nextV;
    section->skew = bmRandfSigned() * 0.08f * m_flameRadius;
    m_nextV += m_vStep;
    // Shifting every section by the same 4 keeps the differences between neighbours, so the
    // ribbon's mapping doesn't stretch. A next value of 4.1 becomes 0.1 while a section at 3.9
    // becomes -0.1: the gap is still 0.2.
    if (m_nextV > 4.0f) {
        m_nextV -= 4.0f;
        for (int i = 0; i < m_pSections->m_count; i++)
            static_cast<SFireSection*>(m_pSections->GetYoungest(i))->v -= 4.0f;
    }
}

// Four height ranges: hidden below zero, black above the current height, a ramp up over the first
// two spacings, then a fade to the tip. At the two-spacing mark both visible branches give size
// 256, so nothing jumps there.
void CFireEffect::Colour(SFireSection& section) const
{
    const float y = section.position[1];
    const float s2 = 2.0f * m_spacing;
    const float h = m_currentFlameHeight;
    auto set = [&section](int r, int g, int b, int a) {
        section.colour[0] = uint8_t(r);
        section.colour[1] = uint8_t(g);
        section.colour[2] = uint8_t(b);
        section.colour[3] = uint8_t(a);
    };
    if (y < 0.0f) {
        section.size = 0;
        section.heightFraction = 0.0f;
        set(0, 0, 0, 0);
    } else if (y > h) {
        section.size = 96;
        section.heightFraction = 0.375f;
        set(0, 0, 0, 0);
    } else if (y < s2) {
        // Halfway up the ramp f is 0.5: g and the raw red are 66, all three channels become 66 *
        // 66 / 127 = 34, and the size is 128.
        const float f = y / s2;
        const int g = int(f * FIREEFFECT_GLOW_GB);
        const int red = int(f * FIREEFFECT_GLOW_R) * g / 127;
        set(red, g * g / 127, g * g / 127, 127);
        section.size = int(f * 256.0f);
        section.heightFraction = f;
    } else {
        // Red stays at full strength until two spacings from the tip, while green and blue fall
        // with the square of g. With g at 66 and red still 132, the result is 68 against 34, hence
        // the reddening.
        const int r = h - y >= s2 ? FIREEFFECT_GLOW_R : int((h - y) / s2 * FIREEFFECT_GLOW_R);
        // A flame exactly two spacings high is all tip.
        const float f2 = h - s2 > 0.0f ? std::clamp((y - s2) / (h - s2), 0.0f, 1.0f) : 1.0f;
        const int g = int((1.0f - f2) * FIREEFFECT_GLOW_GB);
        set(r * g / 127, g * g / 127, g * g / 127, 127);
        // Size is measured against the fixed flame height, not the flickering one, so sections
        // don't pulse in width or opacity. At a fraction of 0 it ends at 0.375 * 256 = 96, the
        // size used above the tip.
        const float f3 = m_flameHeight > 0.0f ? std::clamp((y - s2) / m_flameHeight, 0.0f, 1.0f) : 1.0f;
        section.heightFraction = (1.0f - f3) * (1.0f - f3);
        section.size = int((section.heightFraction * 0.625f + 0.375f) * 256.0f);
    }
}

void CFireEffect::Update()
{
    const float dt = *ms_timeStep;
    if (m_firstUpdate) {
        m_firstUpdate = 0;
        // The companion is looked up here and not in the fix-up. The first dependant counts when
        // its class is the default particle system or descends from it; otherwise the pointer
        // stays null.
        auto* first = fFirstDependant;
        CFEntityClass* entityClass = first ? first->fEntityClass : nullptr;
        if (entityClass && (entityClass->fId == FENTITYCLASSID_DEFAULTPARTICLESYSTEM ||
                            entityClass->HasParentClass(FENTITYCLASSID_DEFAULTPARTICLESYSTEM)))
            m_pCompanion = dynamic_cast<CFWorldNodeParticleSystem*>(first);
        if (m_poseAtStart) {
            Pose();
            if (m_pCompanion)
                m_pCompanion->SwitchOn();
            // The first frame of a posed fire ends here: Pose() has already run the updates, and a
            // normal step would add to them.
            return;
        }
    }
    if (!ms_posing) {
        CEffect::Update();
        // The base update can delete this node, after which no member may be touched.
        if (CFWorldNodeEffect::deleted)
            return;
    }
    const float yScale = ScaleY() > 0.0f ? ScaleY() : 1.0f;
    if (!(fEffectFlags & FEFFECT_STOPPING)) {
        if (m_pCompanion && !(m_pCompanion->fFlags & FWORLDNODE_ENABLED))
            m_pCompanion->SwitchOn();
        // dt is divided by the y scale, so a fire with scale 2 needs two seconds to go from 0 to
        // 1. The same rate applies to dying down.
        m_onFraction = std::fmin(m_onFraction + dt / yScale, 1.0f);
    } else {
        m_onFraction -= dt / yScale;
        if (m_onFraction < 0.0f) {
            m_onFraction = 0.0f;
            // Idle is set once the flame has fully died down; NodeLoaded() relies on it to leave a
            // finished fire alone.
            fEffectFlags |= FEFFECT_IDLE;
        }
    }
    m_onLevel = int(m_onFraction * 256.0f);
    // This test comes after the on/off bookkeeping, so a fire that can't burn still finishes when
    // it is stopped.
    if (!Burnable())
        return;

    // Advances by one for each flame diameter risen. The renderer multiplies the scroll by 0.2, so
    // wrapping at 5 shifts the texture by exactly one whole repeat and no jump shows.
    m_textureScroll += dt / ((2.0f * m_flameRadius) / m_riseSpeed);
    if (m_textureScroll > 5.0f)
        m_textureScroll -= 5.0f;
    m_spawnTimer -= dt;
    if (m_spawnTimer <= 0.0f) {
        Spawn();
        // The wider the flame, the longer the wait. At the base width the factor is 1; at 1.2
        // times the radius it is 0.2 / 1.2 * 3 + 1 = 1.5. The width is still that of the section
        // just spawned, as it changes further down.
        m_spawnTimer =
            ((m_currentWidth - m_flameRadius) / m_currentWidth * 3.0f + 1.0f) * (m_flameHeight / m_riseSpeed) / 6.0f;
    }

    CMode_Game* const game = CMode_Game::m_pModeGame;
    const float running = CFSystem::timeRunningSeconds;
    // Without a game mode the width and brightness keep their last values. Zero noise gives a
    // brightness of 110, the same as the constructor's.
    if (game) {
        m_currentWidth = m_flameRadius + game->m_noise.Noise((running + m_noiseOffset1) * 4.0f) * m_flameRadius * 0.4f;
        m_brightness = (game->m_noise.Noise((running + m_noiseOffset2) * 0.4f) + 0.5f) * 30.0f + 95.0f;
    }
    // A brighter flame is shorter. At brightness 110 and fully on, the factor is (1 - 110 / 255) *
    // 2.1, about 1.19 times the flame height.
    m_currentFlameHeight = m_flameHeight * (1.0f - m_brightness / 255.0f) * m_onFraction * 2.1f;

    // The lift is upwards in the world, whatever the fire's tilt.
    TBVector lift = {0.0f, dt * (Settings() ? Settings()->fLift : 0.0f), 0.0f, 0.0f};
    bmMatMultiplyVector(m_inverseMatrix, lift);
    for (int i = 0; i < m_pSections->m_count; i++) {
        auto* section = static_cast<SFireSection*>(m_pSections->GetYoungest(i));
        for (int axis = 0; axis < 3; axis++) {
            // Velocity changes before position, so this step's lift already moves the section; the
            // colour follows from the new height.
            section->velocity[axis] += lift[axis];
            section->position[axis] += section->velocity[axis] * dt;
        }
        Colour(*section);
    }
    // Posing steps through simulated time, so it must not hurt anyone.
    if (!ms_posing)
        Burn();
}

void CFireEffect::Burn()
{
    CECFireEffect* const settings = Settings();
    CPropCharacter* const character = CCharacterManager::CurrentCharacter();
    if (!settings || !settings->fHurts || !character || !character->fTransform || !fTransform)
        return;
    const float* at = character->fTransform->fPosition;
    float toCharacter[3], squared = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        toCharacter[axis] = at[axis] - m_centre[axis];
        squared += toCharacter[axis] * toCharacter[axis];
    }
    // A cheap sphere test first, a little wider than the bounds, spares the distance to the axis
    // for characters far away.
    const float reach = 1.2f * m_boundingRadius;
    if (!(squared < reach * reach))
        return;
    TBCollisionLine axisLine;
    for (int axis = 0; axis < 4; axis++) {
        axisLine.start[axis] = fTransform->fPosition[axis];
        // Mirrors the base through the centre to get the top of the axis: a base at height 0 and a
        // centre at 1.2 put the end at 2.4, whatever the tilt.
        axisLine.end[axis] = 2.0f * m_centre[axis] - fTransform->fPosition[axis];
    }
    TBVector point = {at[0], at[1], at[2], 1.0f}, closest;
    if (!(bmGeomDistanceFromLine(&axisLine, point, closest) < m_flameRadius))
        return;
    SDamage damage = SDamage::Of(DAMAGEDBY_GAS, m_centre, toCharacter);
    // The fire is no prop: the damage has no source.
    character->Damage(&damage);
}

void CFireEffect::LoadNode(char** cursor)
{
    unsigned int flags = 0;
    // SaveNode() writes this one word, so both must change together. Sizes and sections aren't
    // recorded; they come from the fix-up.
    UtilReadUint32(cursor, &flags);
    fEffectFlags = flags;
}

int CFireEffect::SaveNode(char** cursor)
{
    UtilWriteUint32(cursor, fEffectFlags);
    return 1;
}

void CFireEffect::NodeLoaded()
{
    // A finished fire is out already, or waits to burn again: switched off once more it would be
    // marked stopping, switched on it would burn, and its next record would not be the one it read.
    if (fEffectFlags & FEFFECT_IDLE)
        return;
    // A fire recorded while stopping goes to SwitchOff() even if it is enabled, so loading doesn't
    // bring it back to full burn.
    if ((fFlags & FWORLDNODE_ENABLED) && !(fEffectFlags & FEFFECT_STOPPING))
        SwitchOn();
    else
        SwitchOff();
}
