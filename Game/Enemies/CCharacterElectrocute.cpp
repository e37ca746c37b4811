/*
 * Keeps a set of lightning copies strung between random nodes of one actor. Construction makes the
 * copies but lights none: their lives are 0, so a first active Update() draws them through
 * StartLightning(), while an inactive one leaves them resting. A bolt's life also holds its state,
 * since a negative life makes Update() pass it over until Reset() puts 0 back.
 */
#include "Enemies/CCharacterElectrocute.h"

#include <vector>

#include "Effects/FP_CLightningEffect.h"
#include "Framework/Modes/CGameMode_World.h"
#include "bActor/bActorInstance.h"
#include "bActor/bActorTypes.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"

namespace {

// Siblings may form a ring or a list ending in null, so the walk stops at either; the node itself
// is not collected.
void CollectBelow(_TBActorNodeInstance* node, std::vector<_TBActorNodeInstance*>& out)
{
    _TBActorNodeInstance* const first = node->firstChild;
    for (_TBActorNodeInstance* child = first; child;) {
        out.push_back(child);
        CollectBelow(child, out);
        child = child->next;
        if (child == first)
            break;
    }
}

_TBActorNodeInstance* FindRoot(CFActorResource* actor, unsigned int rootCrc)
{
    _TBActorInstance* const instance = actor ? actor->fInstance : nullptr;
    if (!instance || !instance->nodes)
        return nullptr;
    // A CRC of 0 stands for the whole actor.
    return rootCrc ? baFindNodeByCRC(instance->nodes, rootCrc) : instance->nodes;
}

void PlaceBolt(CFActorResource* actor, SElectrocuteBolt& bolt)
{
    float from[4], to[4];
    baGetNodesWorldPosition(actor->fInstance, bolt.start, from, nullptr);
    baGetNodesWorldPosition(actor->fInstance, bolt.end, to, nullptr);
    // The constructor stores only FP_CLightningEffect copies or null, and the callers test for
    // null, so the static cast holds.
    auto* const lightning = static_cast<FP_CLightningEffect*>(bolt.effect);
    lightning->SetStartPosition(from, false);
    lightning->SetEndPosition(to, false);
}

}   // namespace

_TBActorNodeInstance* PickNodeBelow(CFActorResource* actor, unsigned int rootCrc)
{
    _TBActorNodeInstance* const root = FindRoot(actor, rootCrc);
    if (!root)
        return nullptr;
    std::vector<_TBActorNodeInstance*> nodes;
    CollectBelow(root, nodes);
    if (nodes.empty())
        return root;
    return nodes[size_t(bmRand()) % nodes.size()];
}

CCharacterElectrocute::CCharacterElectrocute(int numBolts, int maxHops, unsigned int effectCrc,
                                             CFActorResource* actor, float minLife, float maxLife,
                                             unsigned int rootCrc)
    : m_numBolts(numBolts > 0 ? numBolts : 0),
      m_rootCrc(rootCrc),
      m_maxHops(maxHops),
      m_actor(actor),
      m_minLife(minLife),
      m_maxLife(maxLife)
{
    CGameMode_World* const world = CGameMode_World::Current();
    CFWorldNode* const source = world && effectCrc ? world->FindNodeByCrc(effectCrc, nullptr, 1) : nullptr;
    // The cast gives null for null too, so this one test covers no world, no CRC, no such node and
    // a node of another type. With m_numBolts at 0 the loops do nothing and m_bolts stays null.
    if (!dynamic_cast<FP_CLightningEffect*>(source)) {
        m_numBolts = 0;
        return;
    }
    m_bolts = new ("File", 0, BALLOC_GAME) SElectrocuteBolt[m_numBolts]();
    for (int i = 0; i < m_numBolts; i++) {
        CFWorldNode* const copy = source->ReplicateNode(source, source->fSector, FATTACH_SIBLING, "CopyOf%s", 0);
        m_bolts[i] = {dynamic_cast<FP_CLightningEffect*>(copy), nullptr, nullptr, 0.0f};
    }
}

CCharacterElectrocute::~CCharacterElectrocute()
{
    delete[] m_bolts;
}

void CCharacterElectrocute::StartLightning(int i)
{
    SElectrocuteBolt& bolt = m_bolts[i];
    _TBActorNodeInstance* const root = FindRoot(m_actor, m_rootCrc);
    if (!root || !bolt.effect)
        return;
    // A subtree whose nodes have no children would redraw for ever: as many draws as it has nodes, then rest.
    for (int draw = 0; draw < root->subtreeCount; draw++) {
        // Scales the draw into the life range: with 10 to 30 and a draw of 16384 the life is about
        // 20.
        bolt.life = m_minLife + float(bmRand()) / 32767.0f * (m_maxLife - m_minLife);
        _TBActorNodeInstance* const start = PickNodeBelow(m_actor, m_rootCrc);
        _TBActorNodeInstance* end = nullptr;
        // A limit of 3 draws 0 to 2 hops below the first child, so the end lies one to three
        // levels under the start. A limit of 0 pairs two random nodes instead, taking the first
        // child when both draws agree.
        if (m_maxHops != 0) {
            if (!start->firstChild)
                continue;
            end = start->firstChild;
            for (int hops = bmRand() % m_maxHops; hops > 0 && end->firstChild; hops--)
                end = end->firstChild;
        } else {
            end = PickNodeBelow(m_actor, m_rootCrc);
            if (end == start) {
                if (!start->firstChild)
                    continue;
                end = start->firstChild;
            }
        }
        bolt.start = start;
        bolt.end = end;
        PlaceBolt(m_actor, bolt);
        bolt.effect->SwitchOn();
        return;
    }
    bolt.life = -1.0f;
}

void CCharacterElectrocute::Update(int active)
{
    if (!m_actor || !m_actor->fInstance)
        return;
    for (int i = 0; i < m_numBolts; i++) {
        SElectrocuteBolt& bolt = m_bolts[i];
        if (bolt.life < 0.0f || !bolt.effect)
            continue;
        bolt.life -= CFSystem::deltaT60ths;
        if (bolt.life <= 0.0f) {
            bolt.effect->SwitchOff();
            if (active)
                StartLightning(i);
        }
        // Also places a bolt redrawn just above; the ends are null until the first successful
        // draw.
        if (bolt.start && bolt.end)
            PlaceBolt(m_actor, bolt);
    }
}

void CCharacterElectrocute::Reset()
{
    for (int i = 0; i < m_numBolts; i++) {
        if (m_bolts[i].effect)
            m_bolts[i].effect->SwitchOff();
        m_bolts[i].life = 0.0f;
    }
}
