/*
 * Records a ribbon between two actor nodes and draws it as a fading strip. PostLoadFixup reads the
 * settings first, since both the ring's size and the nodes to follow come from them. Update then
 * writes node positions into the ring, and Render_Foreground sets the texture, blend mode and
 * matrix that CTrail::Render relies on. The render-state block is static and shared by the
 * instances, so its blend mode is set again before each draw.
 */
#include "Effects/CCharacterPunchEffect.h"

#include <cstring>

#include "Effects/CEffectManager.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CPropCharacter.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorInstance.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CCharacterPunchEffect() { return new ("File", 0, BALLOC_GAME) CCharacterPunchEffect; }

TBRenderStateBlock CCharacterPunchEffect::ms_RenderStateBlock_Punch;

namespace {

// Two positions of four floats; Add and Render count on the second one starting at float 4.
constexpr int kSampleFloats = 8;

}   // namespace

CCharacterPunchEffect::CTrail::~CTrail() { Destroy(); }

void CCharacterPunchEffect::CTrail::Create(int capacity, const uint8_t colour[4])
{
    CMode_Game* const game = CMode_Game::Get();
    m_pEffectManager = game ? game->m_pEffectManager : nullptr;
    // Frees an earlier ring before m_capacity changes, so a second Create doesn't leak the first
    // one's samples.
    Destroy();
    m_capacity = capacity > 0 ? capacity : 0;
    std::memcpy(m_colour, colour, sizeof m_colour);
    m_verticesNeeded = 0;
    if (m_capacity) {
        m_pSamples = new ("File", 0, BALLOC_GAME) float[size_t(m_capacity) * kSampleFloats]();
        // Room for a full ring at two vertices a sample: a capacity of 10 takes 80 floats and asks
        // for 20 vertices.
        m_verticesNeeded = 2 * m_capacity;
    }
}

// Nulls the pointer after the delete, so the destructor can follow PreShutdown without freeing
// twice, and a later Add returns at once.
void CCharacterPunchEffect::CTrail::Destroy()
{
    m_head = m_count = 0;
    m_pTexture = nullptr;
    delete[] m_pSamples;
    m_pSamples = nullptr;
}

void CCharacterPunchEffect::CTrail::Add(const float* a, const float* b, int advance)
{
    // A trail of no samples keeps none.
    if (!m_pSamples)
        return;
    if (advance) {
        // The head steps backwards, so older samples lie at rising indices after it. With a
        // capacity of 4 the head goes 3, 2, 1, 0 while the count goes 1, 2, 3, 3.
        m_head = m_head == 0 ? m_capacity - 1 : m_head - 1;
        if (m_count < m_capacity - 1)
            m_count++;
    }
    float* sample = m_pSamples + m_head * kSampleFloats;
    std::memcpy(sample, a, 4 * sizeof(float));
    std::memcpy(sample + 4, b, 4 * sizeof(float));
}

void CCharacterPunchEffect::CTrail::Render()
{
    // A strip needs two samples, and the test also keeps the division by m_count - 1 below away
    // from zero.
    if (m_count < 2 || !m_pEffectManager)
        return;
    int free = 0;
    _TBPrimVertex* vertex = m_pEffectManager->LockEffectsBuffer3D(&free);
    if (!vertex)
        return;
    // The buffer is locked by now, so it has to be handed back even when the strip doesn't fit,
    // hence the unlock with 0 vertices.
    if (free < m_verticesNeeded) {
        m_pEffectManager->UnlockAndDrawEffectsBuffer3D(0, BDPRIMTYPE_TRIANGLESTRIP, 0);
        return;
    }
    bdSetTexture(0, m_pTexture);
    const float step = 1.0f / float(m_count - 1);
    float fade = 1.0f, v = 0.0f;
    for (int i = 0; i < m_count; i++) {
        // Walks from the newest sample to the oldest, wrapping past the end of the array.
        const float* sample = m_pSamples + ((m_head + i) % m_capacity) * kSampleFloats;
        for (int edge = 0; edge < 2; edge++, vertex++) {
            *vertex = _TBPrimVertex{};
            std::memcpy(vertex->position, sample + edge * 4, 3 * sizeof(float));
            std::memcpy(vertex->colour, m_colour, 3);
            // Five samples give a step of 0.25, so a colour alpha of 127 runs 127, 95, 63, 31, 0
            // along the strip.
            vertex->colour[3] = uint8_t(int(float(m_colour[3]) * fade));
            if (m_pTexture) {
                vertex->u = float(edge);
                vertex->v = v;
            }
        }
        v += step;
        // Stops at 0, as rounding could otherwise leave a slightly negative fade to be turned into
        // a byte.
        fade = fade - step > 0.0f ? fade - step : 0.0f;
    }
    m_pEffectManager->UnlockAndDrawEffectsBuffer3D(2 * m_count, BDPRIMTYPE_TRIANGLESTRIP, 0);
}

CCharacterPunchEffect::CCharacterPunchEffect()
{
    fPollingFlags = (fPollingFlags & ~0x01000000u) | 0x88800000u;
    bdInitRenderStateBlock(&ms_RenderStateBlock_Punch);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Punch, BDRENDERSTATE_ZWRITE, 0, 0);
}

CCharacterPunchEffect::~CCharacterPunchEffect() = default;

void CCharacterPunchEffect::ChangeCharacter(CPropCharacter* character)
{
    m_pCharacter = character;
    m_pActorResource = character ? character->fActorResource : nullptr;
    // Cleared before the early return, so nodes of the previous actor can't be sampled when the
    // new one has no actor or there are no settings.
    m_edgeA.node = m_edgeB.node = nullptr;
    if (!m_pActorResource || !m_pSettings)
        return;
    m_edgeA.node = m_pActorResource->GetNewNodeInstancePtr(m_pSettings->fElbowNode);
    m_edgeB.node = m_pActorResource->GetNewNodeInstancePtr(m_pSettings->fFistNode);
}

void CCharacterPunchEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    // Has to precede both Create and ChangeCharacter, which depend on it. Without settings the
    // ring gets no samples and no nodes are looked up.
    m_pSettings = dynamic_cast<CECCharacterPunchEffect*>(fCurrentClass);
    const uint8_t white[4] = {127, 127, 127, 127};
    m_trail.Create(m_pSettings ? m_pSettings->fPoints : 0, m_pSettings ? m_pSettings->fColour : white);
    // Zero makes the first Update ask for a new sample rather than a replaced one.
    m_sampleCountdown = 0.0f;
    if (CPropCharacter* current = CCharacterManager::CurrentCharacter())
        ChangeCharacter(current);
    if (!m_pSettings)
        return;
    for (SEdge* edge : {&m_edgeA, &m_edgeB}) {
        const float* offset = edge == &m_edgeA ? m_pSettings->fElbowOffset : m_pSettings->fFistOffset;
        std::memcpy(edge->offset, offset, 3 * sizeof(float));
        edge->offset[3] = 1.0f;
        // Lets Update skip the matrix product for an edge that sits exactly on its node.
        edge->hasOffset = offset[0] != 0.0f || offset[1] != 0.0f || offset[2] != 0.0f;
    }
}

void CCharacterPunchEffect::PreShutdown(int pass)
{
    CFWorldNodeEffect::PreShutdown(pass);
    if (pass == fLastShutdownPassNumber)
        m_trail.Destroy();
}

void CCharacterPunchEffect::Update()
{
    m_sampleCountdown -= CFSystem::deltaT60ths * 1.6666667f;
    int advance = 0;
    // With deltaT60ths at 1 the countdown drops by 1.67, so each update adds a sample; at 0.5 it
    // drops by 0.83 and every second one does. In between, the head sample is overwritten, which
    // keeps the strip's leading edge on the moving nodes.
    if (m_sampleCountdown <= 0.0f) {
        m_sampleCountdown = 1.0f;
        advance = 1;
    }
    _TBActorInstance* const instance = m_pActorResource ? m_pActorResource->fInstance : nullptr;
    if (instance && m_edgeA.node && m_edgeA.node->node && m_edgeB.node && m_edgeB.node->node) {
        float positions[2][4];
        const SEdge* edges[2] = {&m_edgeA, &m_edgeB};
        for (int i = 0; i < 2; i++) {
            _TBActorNodeInstance* const node = edges[i]->node->node;
            baGetNodesLocalPosition(instance, node, positions[i]);
            positions[i][3] = 1.0f;
            if (edges[i]->hasOffset) {
                TBVector turned;
                // The offset is only turned by the node's 3x3 part; the translation is already in
                // the position.
                bmMatMultiply33Vector2(turned, node->nodeMatrix, edges[i]->offset);
                for (int axis = 0; axis < 3; axis++)
                    positions[i][axis] += turned[axis];
            }
        }
        m_trail.Add(positions[0], positions[1], advance);
    }
    if (fEffectTimer > 0.0f && m_pSettings) {
        // A run time other than 0 takes precedence, and the animation is then not looked at. The
        // flag is set before the base Update below, which so sees it in the same call.
        if (m_pSettings->fMaxRunTime != 0.0f) {
            if (fEffectTimer > m_pSettings->fMaxRunTime)
                fEffectFlags |= FEFFECT_IDLE;
        } else if (m_pSettings->fAnimation && m_pCharacter &&
                   !m_pCharacter->IsAnimSegOrTypePlaying(m_pSettings->fAnimation)) {
            fEffectFlags |= FEFFECT_IDLE;
        }
    }
    CFWorldNodeEffect::Update();
}

void CCharacterPunchEffect::Render_Foreground(TFRoomViewInfo*)
{
    if (!m_pSettings || !m_pCharacter || !m_pCharacter->fTransform)
        return;
    m_trail.m_pTexture = frEffectTexture(m_pSettings->fTexture);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Punch, BDRENDERSTATE_BLENDMODE, m_pSettings->fBlendMode, 0);
    bdSetRenderStateBlock(&ms_RenderStateBlock_Punch);
    TBMatrix matrix;
    m_pCharacter->fTransform->GetMatrix(matrix);
    // The samples are in the actor's local space, so this matrix places the strip and the whole
    // trail moves along with the character.
    bdSetObjectMatrix(matrix);
    m_trail.Render();
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}
