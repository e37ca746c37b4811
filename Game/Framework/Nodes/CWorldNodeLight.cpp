/*
 * Ties a light to a second node found through its entity class. The first fixup pass takes that
 * node's pointer, later show and enable calls on the light are passed on to it, and an update
 * hands it the current room's simulation, the light's position and a glow strength worked out from
 * the camera. Without a linked node the engine light's behaviour is all that remains. Shutdown
 * drops the pointers and deletes nothing.
 */
#include "Framework/Nodes/CWorldNodeLight.h"

#include <cmath>

#include "Effects/GlowLink.h"
#include "GameSchema/fEntityClasses.h"
#include "feCore/CFCamera.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"

void CWorldNodeLight::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeLight::PostLoadFixup(world, pass);
    if (pass != 0 || !fEntityClass)
        return;
    // The class id decides which cast is valid; a light of another class keeps a null link.
    if (fEntityClass->fId == FENTITYCLASSID_SPECULARLIGHT)
        m_pLinkedNode = static_cast<CECSpecularLight*>(fEntityClass)->fLight.node;
    else if (fEntityClass->fId == FENTITYCLASSID_DIRECTIONALLIGHT)
        m_pLinkedNode = static_cast<CECDirectionalLight*>(fEntityClass)->fLight.node;
    if (!m_pLinkedNode)
        return;
    // The light's flags may already be set by now, so they are copied once here; later changes
    // arrive through ShowNode and EnableNode.
    m_pLinkedNode->EnableNode((fFlags & FWORLDNODE_ENABLED) ? 1 : 0);
    m_pLinkedNode->ShowNode((fFlags & FWORLDNODE_SHOWN) ? 1 : 0);
}

float CWorldNodeLight::GlowFromView(const float* eye, const float* forward, const float* at, float coneCosine)
{
    float to[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    const float length = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
    // With the eye exactly at the light there is no direction to compare, and the division below
    // would be by zero.
    if (length == 0.0f)
        return 0.0f;
    const float d = (to[0] * forward[0] + to[1] * forward[1] + to[2] * forward[2]) / length;
    // Rescales the cosine so that the cone's edge gives 0 and straight ahead gives 1: with a cone
    // cosine of 0.7071, d = 0.9 gives 0.1929 / 0.2929, about 0.66. The cone cosine must stay below
    // 1 to keep the divisor above zero.
    return d >= coneCosine ? (d - coneCosine) / (1.0f - coneCosine) : 0.0f;
}

void CWorldNodeLight::Update()
{
    CFWorldNodeLight::Update();
    if (!m_pLinkedNode || !fTransform)
        return;
    // The simulation of the current room's sector (its first simulation node's).
    const CFMode_World* world = fGetWorld();
    const CFWorldSector* sector = world && world->fCurrentRoom ? world->fCurrentRoom->fSector : nullptr;
    auto* node = sector ? dynamic_cast<CFWorldNodeSimulation*>(sector->fTypeRings[FWORLDNODETYPE_SIMULATION]) : nullptr;
    _TBSimulation* const simulation = node && node->fHasSimulation() ? &node->fSimulation : nullptr;
    // The simulation is handed over on a change only; losing the room or its simulation counts as
    // one and passes null.
    if (simulation != m_pSimulation) {
        m_pSimulation = simulation;
        SetGlowSimulation(m_pLinkedNode, simulation);
    }
    if (CFTransform* linked = m_pLinkedNode->fNextTransform)
        linked->SetPosition(fTransform->fPosition);
    // Without a camera the linked node has already moved, but its glow keeps the last value set.
    if (!fCurrentCamera)
        return;
    CFTransform* const view = fCurrentCamera->GetTransform();
    float forward[4];
    view->GetForwardVector(forward);
    SetGlowIntensity(m_pLinkedNode, GlowFromView(view->fPosition, forward, fTransform->fPosition, m_coneCosine));
}

void CWorldNodeLight::ShowNode(int show)
{
    CFWorldNodeLight::ShowNode(show);
    if (m_pLinkedNode)
        m_pLinkedNode->ShowNode(show);
}

void CWorldNodeLight::EnableNode(int enable)
{
    CFWorldNodeLight::EnableNode(enable);
    if (m_pLinkedNode)
        m_pLinkedNode->EnableNode(enable);
}

void CWorldNodeLight::PreShutdown(int pass)
{
    CFWorldNodeLight::PreShutdown(pass);
    m_pLinkedNode = nullptr;
    m_pSimulation = nullptr;
}
