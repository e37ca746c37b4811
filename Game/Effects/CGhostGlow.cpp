/*
 * Draws two layers of spinning, pulsing diamonds at chosen nodes of an actor. Setnodes resolves
 * the node names and makes the arrays, and the first fix-up pass reads the class settings. Each
 * Update then advances the angles and pulse phases and fetches the node positions, which
 * Render_Foreground turns into world-space quads. The owner has to be named after the first fix-up
 * pass, since that pass clears it, and nothing is drawn until there is one.
 */
#include "Effects/CGhostGlow.h"

#include <cmath>
#include <cstring>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorTypes.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFCamera.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CGhostGlow() { return new ("File", 0, BALLOC_GAME) CGhostGlow; }

CGhostGlow::CGhostGlow() { fPollingFlags = (fPollingFlags & ~0x01000000u) | 0x88800000u; }

CGhostGlow::~CGhostGlow() { FreeNodes(); }

void CGhostGlow::FreeNodes()
{
    // Both pointers end up null, so this can run again from Setnodes or the destructor, and a null
    // m_ppNodes tells Update and rendering that there is nothing to show.
    delete[] m_ppNodes;
    delete[] m_pPositions;
    m_ppNodes = nullptr;
    m_pPositions = nullptr;
}

// Names are resolved to node instances once, here, but the table itself is kept by pointer and its
// sizes are read at every draw. The caller must therefore keep it alive and in place for as long
// as the glow uses it. Calling again replaces the earlier nodes.
void CGhostGlow::Setnodes(CFActorResource* actor, SGlowNodeInfo* table, int count, _TFNodeInstancePtr* reference)
{
    FreeNodes();
    m_pActor = actor;
    m_pReferenceNode = reference;
    // A missing table or a count below 1 leaves no nodes.
    m_pTable = count > 0 ? table : nullptr;
    m_nodeCount = table && count > 0 ? count : 0;
    if (m_nodeCount == 0)
        return;
    m_ppNodes = new ("File", 0, BALLOC_GAME) _TFNodeInstancePtr*[m_nodeCount]();
    m_pPositions = new ("File", 0, BALLOC_GAME) float[m_nodeCount][4]();
    for (int i = 0; i < m_nodeCount; i++)
        m_ppNodes[i] = actor ? actor->GetNewNodeInstancePtr(bkStringCRC(table[i].name, 0)) : nullptr;
}

void CGhostGlow::SetFlareNode(CFWorldNode* node) { m_pOwner = node; }

void CGhostGlow::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    m_pSettings = dynamic_cast<CECGhostGlow*>(fCurrentClass);
    m_pOwner = nullptr;
    if (!m_pSettings)
        return;
    m_pTexture[0] = frEffectTexture(m_pSettings->fTexture1);
    m_pTexture[1] = frEffectTexture(m_pSettings->fTexture2);
    m_pulseRate[0] = m_pSettings->fSpin1;
    m_pulseRate[1] = m_pSettings->fSpin2;
    m_pulseSize[0] = m_pSettings->fValue6;
    m_pulseSize[1] = m_pSettings->fValue14;
    m_spinRate[0] = m_pSettings->fValue8;
    m_spinRate[1] = m_pSettings->fValue16;
}

void CGhostGlow::Update()
{
    // Being idle does not cut this update short: the angles and phases still advance below.
    if (!m_pOwner || !m_ppNodes || !(m_pOwner->fFlags & FWORLDNODE_SHOWN))
        fEffectFlags |= FEFFECT_IDLE;
    for (int direction = 0; direction < 2; direction++) {
        // Direction 0 adds the layer's rate and direction 1 subtracts it. The rates are per
        // update, not per second.
        const float sign = direction == 0 ? 1.0f : -1.0f;
        for (int layer = 0; layer < 2; layer++)
            m_angle[direction][layer] = Aabs(m_angle[direction][layer] + sign * m_spinRate[layer]);
    }
    if (m_pActor && m_ppNodes)
        for (int i = 0; i < m_nodeCount; i++)
            if (m_ppNodes[i])
                m_pActor->GetNodeInfo(m_ppNodes[i], m_pPositions[i], nullptr, nullptr);
    for (int layer = 0; layer < 2; layer++)
        m_pulsePhase[layer] += m_pulseRate[layer];
    CFWorldNodeEffect::Update();
}

// Offsets p by plus side, minus up, plus up and minus side, in that order, so that a four-vertex
// strip shares the up-down diagonal and fills the diamond. Each corner is then blended with its
// closest point on the plane: facing 1 leaves it alone and facing 0 puts it on the plane. A corner
// 40 units off the plane with facing 0.25 ends 10 units off it.
void CGhostGlow::DiamondCorners(const float* p, const float* side, const float* up, float h, const float* reference,
                                const float* toCam, float facing, float corners[4][4])
{
    const float signs[4][2] = {{1.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}};
    for (int k = 0; k < 4; k++) {
        TBVector corner;
        for (int axis = 0; axis < 3; axis++)
            corner[axis] = p[axis] + (side[axis] * signs[k][0] + up[axis] * signs[k][1]) * h;
        corner[3] = 1.0f;
        TBVector onPlane = {0.0f, 0.0f, 0.0f, 1.0f};
        GetClosestPointOnPlane(corner, const_cast<float*>(toCam), const_cast<float*>(reference), onPlane);
        onPlane[3] = 1.0f;
        bmVectorLerp(corners[k], onPlane, corner, facing);
        corners[k][3] = 1.0f;
    }
}

void CGhostGlow::Render_Foreground(TFRoomViewInfo*)
{
    if (!m_pOwner || !(m_pOwner->fFlags & FWORLDNODE_SHOWN) || !m_pActor || !m_pActor->fInstance || !m_ppNodes ||
        !fCurrentCamera || !fCurrentCamera->fTransform || !m_pSettings)
        return;
    // Minus the camera's forward row: from the glow toward the camera.
    TBVector toCam;
    float angle = 0.0f;
    bmQuatToDirection(toCam, fCurrentCamera->fTransform->fOrientation, &angle);
    toCam[3] = 1.0f;
    const TBVector worldUp = {0.0f, 1.0f, 0.0f, 1.0f};
    float right[4];
    bmVectorCross(right, toCam, worldUp);
    right[3] = 1.0f;
    // The four side vectors are worked out once per draw; each node then picks one by its parity
    // and the layer.
    for (int parity = 0; parity < 2; parity++)
        for (int layer = 0; layer < 2; layer++) {
            utilRotateVectorAroundVector(m_side[parity][layer], right, toCam, m_angle[parity][layer]);
            m_side[parity][layer][3] = 1.0f;
        }
    TBVector actorForward;
    bmQuatToForwardVector(actorForward, m_pActor->fInstance->orientation);
    // The absolute value makes front and back views alike. An actor turned 60 degrees from the
    // camera line gives 0.5, and one seen side-on gives 0.
    const float facing = std::fabs(bmVectorDot(actorForward, toCam));

    // Each state pushed here is popped by key in the loop at the end, so a state added to one list
    // must be added to the other.
    bdPushRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdPushRenderState(BDRENDERSTATE_BLENDMODE, 1, 0);
    bdPushRenderState(BDRENDERSTATE_ZCOMPARE, 3, 0);
    bdPushRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdPushRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    bdPushRenderState(BDRENDERSTATE_TEXTUREWRAP, 3, 0);
    // The glows sit at their nodes' own depth: a depth bias of a whole unit
    // would push them past the far plane of this projection.
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    // The corners are already in world space, so no object transform may be left in force.
    bdSetIdentityObjectMatrix();
    m_pTexture[0] = frEffectTexture(m_pSettings->fTexture1);
    m_pTexture[1] = frEffectTexture(m_pSettings->fTexture2);
    TBVector reference = {0.0f, 0.0f, 0.0f, 1.0f};
    if (m_pReferenceNode)
        m_pActor->GetNodeInfo(m_pReferenceNode, reference, nullptr, nullptr);
    // In the same order as the corners from DiamondCorners, which puts the texture's four corners
    // on the diamond's four tips.
    const float uv[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    for (int layer = 0; layer < 2; layer++) {
        bdSetTexture(0, m_pTexture[layer]);
        const uint8_t* colour = layer == 0 ? m_pSettings->fColour1 : m_pSettings->fColour2;
        // One pulse serves the whole layer, so its diamonds swell and shrink together.
        const float pulse = m_pulseSize[layer] * std::sin(m_pulsePhase[layer]);
        for (int i = 0; i < m_nodeCount; i++) {
            const float* side = m_side[i % 2][layer];
            TBVector up;
            bmVectorCross(up, side, toCam);
            // A size of 0.3 with a pulse of 0.05 gives a half-diagonal of 35; at a pulse of -0.05
            // it is 25.
            const float h = (m_pTable[i].size[layer] + pulse) * 100.0f;
            float corners[4][4];
            DiamondCorners(m_pPositions[i], side, up, h, reference, toCam, facing, corners);
            _TBPrimVertex verts[4] = {};
            for (int k = 0; k < 4; k++) {
                std::memcpy(verts[k].position, corners[k], sizeof verts[k].position);
                std::memcpy(verts[k].colour, colour, sizeof verts[k].colour);
                verts[k].u = uv[k][0];
                verts[k].v = uv[k][1];
            }
            bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, verts, 4);
        }
    }
    for (const unsigned key : {BDRENDERSTATE_TEXTUREWRAP, BDRENDERSTATE_ALPHABLEND, BDRENDERSTATE_BLENDMODE,
                               BDRENDERSTATE_ZWRITE, BDRENDERSTATE_ZCOMPARE, BDRENDERSTATE_LIGHTING})
        bdPopRenderState(key);
}
