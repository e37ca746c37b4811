/*
 * Keeps a fixed pool of motes near the current camera and draws them as one batch of quads. The
 * last fix-up pass allocates the motes, all in m_dormant, and four vertices for each. Update
 * returns the whole pool to m_dormant, then walks it and moves the motes it has dealt with to
 * m_active, the one list Render_Foreground reads. A changed or jumping camera sets STATE_SCATTER,
 * and an Update that gets to its end sets STATE_RUNNING.
 */
#include "Effects/CParticleArea.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Util/MoveObjectToSector.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bSprite.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CParticleArea() { return new ("File", 0, BALLOC_GAME) CParticleArea; }

// One block serves every particle area, so anything that differs between areas, such as the blend
// mode, has to be set again before each draw.
TBRenderStateBlock CParticleArea::ms_RenderStateBlock_ParticleArea;

namespace {

constexpr float kAreaDegreesToRadians = 0.017453292f;
constexpr float kAreaDriftJitter = 40.0f;
constexpr float kAreaFadeRate = 15.0f;   // per second
constexpr float kAreaJumpSquared = 100.0f * 100.0f;

// The squared distance of the mote from the centre.
float AreaDistanceSquared(const CParticleList* particle, const float* centre)
{
    float sum = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        const float d = particle->position[axis] - centre[axis];
        sum += d * d;
    }
    return sum;
}

}   // namespace

CParticleArea::CParticleArea() = default;

CParticleArea::~CParticleArea() { FreeParticles(); }

// Runs from the fix-up, from each shutdown pass and from the destructor. A repeated call finds
// empty lists and a null m_pVerts, and deleting null does nothing.
void CParticleArea::FreeParticles()
{
    m_dormant.DeleteAll();
    m_active.DeleteAll();
    delete[] m_pVerts;
    m_pVerts = nullptr;
}

void CParticleArea::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    if (pass != fLastFixupPassNumber)
        return;
    m_pSettings = dynamic_cast<CECParticleAreaEffect*>(fEntityClass);
    if (!m_pSettings)
        return;
    FreeParticles();
    const CECParticleAreaEffect* const s = m_pSettings;
    m_spinSpeed = s->fSpin * kAreaDegreesToRadians;
    m_spinJitter = s->fSpinSpread * kAreaDegreesToRadians;
    for (int axis = 0; axis < 4; axis++)
        m_drift[axis] = s->fVelocity[axis];
    for (int channel = 0; channel < 4; channel++)
        m_colour[channel] = s->fColour[channel];
    m_particleCount = s->fParticles;
    m_size = s->fHalfSize;
    m_twiceSize = 2.0f * m_size;
    m_sizeSquared = m_size * m_size;
    for (int i = 0; i < m_particleCount; i++) {
        auto* particle = new ("File", 0, BALLOC_GAME) CParticleList;
        particle->position[0] = particle->position[1] = particle->position[2] = 0.0f;
        // A negative w marks a mote that was never placed. Without the mark, a mote still at the
        // origin would pass for one inside the area when the camera is near the origin, and a
        // scatter would leave it there.
        particle->position[3] = -1.0f;
        for (int axis = 0; axis < 3; axis++) {
            const float u = bmRandf();
            particle->driftVelocity[axis] = (u - 0.5f) * kAreaDriftJitter;
        }
        const float sizeDraw = bmRandf();
        // A draw of 0.25 gives 2 * 0.25 - 1 = -0.5, so the size is fSize less half of fSizeSpread;
        // the spin below is spread the same way.
        particle->size = s->fSize + (2.0f * sizeDraw - 1.0f) * s->fSizeSpread;
        particle->angle = 0.0f;
        const float spinDraw = bmRandf();
        particle->spinSpeed = m_spinSpeed + (2.0f * spinDraw - 1.0f) * m_spinJitter;
        particle->fade = 0.0f;
        particle->targetFade = 1.0f;
        particle->Add(&m_dormant, LINK_BEFORE);
    }
    m_state = STATE_DORMANT;
    // Forgetting the camera makes the first Update that has one see a change, which is what takes
    // the area out of STATE_DORMANT.
    m_pLastCamera = nullptr;
    if (m_particleCount > 0)
        m_pVerts = new ("File", 0, BALLOC_GAME) _TBPrimVertex2D[size_t(m_particleCount) * 4]();
    // Always around the camera: updated and drawn every frame, never tested for visibility.
    constexpr unsigned kPolled = FNODEPOLL_UPDATE | FNODEPOLL_FOREGROUND | FNODEPOLL_VISIBLE;
    SetPollingFlags(kPolled, kPolled | FNODEPOLL_TESTVISIBILITY);
    bdInitRenderStateBlock(&ms_RenderStateBlock_ParticleArea);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_ParticleArea, BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_ParticleArea, BDRENDERSTATE_ZWRITE, 0, 0);
}

void CParticleArea::PreShutdown(int pass)
{
    CFWorldNodeAdvanced::PreShutdown(pass);
    FreeParticles();
}

void CParticleArea::InitParticle(CParticleList* particle, const float* centre)
{
    for (int axis = 0; axis < 3; axis++) {
        const float offset = GenerateRandomNumber(-m_size, m_size);
        particle->position[axis] = centre[axis] + offset;
    }
    particle->position[3] = 1.0f;
    particle->fade = 0.0f;
    particle->targetFade = 1.0f;
}

int CParticleArea::ContainsPoint(float*) { return 1; }

void CParticleArea::Update()
{
    CMode_Game* const game = CMode_Game::Get();
    CGameMode_World* const level = game ? game->m_pLevelWorld : nullptr;
    if (level && level->fCurrentRoom && level->fCurrentRoom != fRoom)
        MoveObjectToSector(this, level->fCurrentSector, level->fCurrentRoom, nullptr);
    CFCamera* const camera = fCurrentCamera;
    // This comes before the early return, so losing the camera also leaves STATE_SCATTER behind,
    // and the scatter is still due if the same camera comes back.
    if (camera != m_pLastCamera)
        m_state = STATE_SCATTER;
    if (m_state == STATE_DORMANT || !camera || !camera->fTransform || !m_pSettings)
        return;
    if (!m_pTexture)
        m_pTexture = frEffectTexture(m_pSettings->fTexture);

    const float* const p = camera->fTransform->fPosition;
    TBVector forward;
    bmQuatToForwardVector(forward, camera->fTransform->fOrientation);
    const float length = bmVectorLen(forward);
    // The centre lies m_size ahead of the camera, so the area begins at the camera itself. With
    // m_size 500, the camera at z 0 and forward (0, 0, 1), it reaches from z 0 to 1000 along the
    // view. A zero forward vector leaves the centre on the camera and avoids a division by zero.
    float centre[4] = {p[0], p[1], p[2], 1.0f};
    if (length > 0.0f)
        for (int axis = 0; axis < 3; axis++)
            centre[axis] += forward[axis] / length * m_size;
    // m_lastCameraValid is -1 until an Update has stored a position, so the first one is not
    // measured against zeros.
    if (m_lastCameraValid > 0.0f) {
        float moved = 0.0f;
        for (int axis = 0; axis < 3; axis++) {
            const float d = p[axis] - m_lastCameraPosition[axis];
            moved += d * d;
        }
        if (moved > kAreaJumpSquared)
            m_state = STATE_SCATTER;
    }

    // The loop ends because Add takes the link out of m_active and lowers its count. Afterwards
    // m_dormant holds the whole pool, and the walk below meets each mote once.
    while (m_active.m_count > 0)
        m_active.m_pNext->Add(&m_dormant, LINK_BEFORE);

    if (m_dormant.m_count > 0) {
        const float dt = CFSystem::deltaTSeconds;
        // Walk the motes that were there at the start; the ones moved on go to the active list.
        CLinkedList* next = nullptr;
        int left = m_dormant.m_count;
        for (CLinkedList* link = m_dormant.m_pNext; left > 0; link = next, left--) {
            // Read before Add relinks the mote, since its own m_pNext then belongs to the other
            // list.
            next = link->m_pNext;
            auto* particle = static_cast<CParticleList*>(link);
            const bool inside = AreaDistanceSquared(particle, centre) <= m_sizeSquared;
            if (m_state == STATE_SCATTER) {
                if (particle->position[3] >= 0.0f && inside)
                    continue;
                InitParticle(particle, centre);
                particle->Add(&m_active, LINK_BEFORE);
                continue;
            }
            if (particle->spinSpeed > 0.0f)
                particle->angle += particle->spinSpeed * dt;
            // At 60 frames a second the step is 15 / 60 = 0.25, so a full fade takes four updates.
            // Both branches stop exactly at targetFade, and the test for a fade of 0 below depends
            // on that.
            const float step = kAreaFadeRate * dt;
            if (particle->fade < particle->targetFade)
                particle->fade = particle->fade + step < particle->targetFade ? particle->fade + step
                                                                             : particle->targetFade;
            else
                particle->fade = particle->fade - step > particle->targetFade ? particle->fade - step
                                                                             : particle->targetFade;
            if (!inside) {
                particle->targetFade = 0.0f;
                // Waiting for 0 means the mote is moved while it is invisible.
                if (particle->fade == 0.0f)
                    InitParticle(particle, centre);
            } else {
                particle->targetFade = 1.0f;
            }
            particle->Add(&m_active, LINK_BEFORE);
            for (int axis = 0; axis < 3; axis++)
                particle->position[axis] += (m_drift[axis] + particle->driftVelocity[axis]) * dt;
            particle->position[3] = 1.0f;
        }
    }
    for (int axis = 0; axis < 3; axis++)
        m_lastCameraPosition[axis] = p[axis];
    m_lastCameraValid = 1.0f;
    m_state = STATE_RUNNING;
    m_pLastCamera = camera;
}

void CParticleArea::Render_Foreground(TFRoomViewInfo*)
{
    if (!m_pSettings || !m_pVerts)
        return;
    bdPushProjectionMode(BDPROJECTION_PERSPECTIVE);
    bdSetIdentityObjectMatrix();
    bdSetRenderStateBlockState(&ms_RenderStateBlock_ParticleArea, BDRENDERSTATE_BLENDMODE,
                               unsigned(m_pSettings->fBlendMode), 0);
    bdSetRenderStateBlock(&ms_RenderStateBlock_ParticleArea);
    int sprites = 0;
    CLinkedList* link = m_active.m_pNext;
    for (int left = m_active.m_count; left > 0 && sprites < m_particleCount; left--, link = link->m_pNext) {
        auto* particle = static_cast<CParticleList*>(link);
        // An alpha of 200 with a fade of 0.25 gives 50.
        const int alpha = int(int64_t(float(m_colour[3]) * particle->fade));
        if (bdDrawFlatSprite(particle->position, particle->size, particle->size, particle->angle, m_pTexture, 0, 0,
                             m_colour[0], m_colour[1], m_colour[2], alpha, m_pVerts + sprites * 4, 0.0f))
            sprites++;
    }
    if (sprites > 0) {
        bdSetProjectionMode(BDPROJECTION_SPRITE, 0);
        bdSetTexture(0, m_pTexture);
        bdDrawPrimitive(BDPRIMTYPE_QUADLIST, m_pVerts, sprites * 4, BVERTTYPE_SINGLE2D);
    }
    bdPopProjectionMode();
}
