// The electrified record's effects: the templates' copies, their transforms,
// placing a bolt or a crackle at its chosen nodes, and showing them.
#include <cstdio>

#include "Props/CElectrifiedProp.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeElectricityEffect.h"
#include "frRuntime/CFWorldNodeTrigger.h"

// Fills the effect slots plane after plane. The template itself serves as the first effect while
// *templateFree is set, and the remaining slots get copies of it. With a free template and planes
// wanting 0, 3 and 2 effects, the second plane holds the template and copies 1 and 2, the third
// holds copies 3 and 4.
void CElectrifiedProp::CreateEffects(CFWorldNodeEffect* effectTemplate, EElectrifiedObjectsEffectTypes type,
                                     int count, int32_t* templateFree, CFWorldSector* sector)
{
    const bool dangerous = type == ELECTRIFIED_DANGEROUSEFFECTS;
    int number = 1;
    for (int p = 0; p < PlanesInUse(); p++) {
        SElectrifiedPlane& plane = m_planes[p];
        const int wanted = m_triggerPlaneMode ? (dangerous ? plane.bolts : plane.warnings) : count;
        // Skipped before the flag is cleared, so a plane without effects does not use up the
        // template.
        if (wanted <= 0)
            continue;
        CFWorldNodeEffect** effects = dangerous ? plane.dangerous : plane.warning;
        int e = 0;
        if (*templateFree)
            effects[e++] = effectTemplate;
        *templateFree = 0;
        for (; e < wanted; e++) {
            char format[24];
            // The doubled percent sign leaves a %s in the result: the first copy is passed the
            // format "%s1".
            std::snprintf(format, sizeof format, "%%s%d", number++);
            effects[e] = dynamic_cast<CFWorldNodeEffect*>(
                effectTemplate->ReplicateNode(effectTemplate, sector, FATTACH_SIBLING, format, 0));
        }
    }
}

void CElectrifiedProp::FixupEffects(EElectrifiedObjectsEffectTypes type)
{
    CFActorResource* actor = ChildActor();
    const unsigned int actorFlags = FTRANSFORM_SCALED | FTRANSFORM_ORIENTED;
    // The actor transform is made with 0 for its node; PlaceWarning and WriteBoltEnds set the real
    // one, and their casts to CFActorNodeTransform rely on the type made here.
    auto freshTransform = [&]() -> CFTransform* {
        if (m_triggerPlaneMode)
            return new ("File", 0, BALLOC_GAME) CFTransform(FTRANSFORM_ORIENTED);
        return new ("File", 0, BALLOC_GAME) CFActorNodeTransform(actor, 0, actorFlags);
    };
    for (int p = 0; p < PlanesInUse(); p++) {
        SElectrifiedPlane& plane = m_planes[p];
        if (type == ELECTRIFIED_DANGEROUSEFFECTS) {
            for (int s = 0; s < plane.bolts; s++) {
                auto* bolt = dynamic_cast<CFWorldNodeElectricityEffect*>(plane.dangerous[s]);
                if (!bolt)
                    continue;
                // Takes the addresses of the bolt's two pointers, so that each end gets a
                // transform of its own and can move apart from the other.
                for (CFTransform** end : {&bolt->fStartTransform, &bolt->fEndTransform}) {
                    CFTransform* made = freshTransform();
                    fHoldTransform(*end, made);
                    made->Release();
                }
                // The record moves these ends from now on: the bolt's bounds follow them.
                bolt->fFlags |= FWORLDNODE_BOUNDSCHANGE;
            }
        } else if (!m_triggerPlaneMode) {
            // Only the actor-node mode replaces a warning's transform; in trigger-plane mode
            // PlaceWarning moves the one the effect already has.
            for (int s = 0; s < plane.warnings; s++) {
                if (!plane.warning[s])
                    continue;
                CFTransform* made = freshTransform();
                plane.warning[s]->SetTransform(made);
                made->Release();
            }
        }
    }
}

void CElectrifiedProp::SetEffectsVisibleAndEnabled(EElectrifiedObjectsEffectTypes type, int on)
{
    const bool dangerous = type == ELECTRIFIED_DANGEROUSEFFECTS;
    if (!m_initialised || m_disabled || !(dangerous ? m_pOwner->m_pDangerousTemplate : m_pOwner->m_pWarningTemplate))
        return;
    for (int p = 0; p < PlanesInUse(); p++) {
        SElectrifiedPlane& plane = m_planes[p];
        ShowEffects(dangerous ? plane.dangerous : plane.warning, dangerous ? plane.bolts : plane.warnings, on);
    }
}

void CElectrifiedProp::ShowEffects(CFWorldNodeEffect* const* effects, int count, int on)
{
    for (int s = 0; s < count; s++) {
        if (!effects[s])
            continue;
        // Switched on rather than only shown: an idle effect (a template never
        // started, as the hazard hides them at load) would hide itself again
        // at its next update.
        if (on) {
            effects[s]->SwitchOn();
        } else {
            effects[s]->EnableNode(0);
            effects[s]->ShowNode(0);
        }
    }
}


void CElectrifiedProp::WriteBoltEnds(int p, int slot)
{
    SElectrifiedPlane& plane = m_planes[p];
    auto* bolt = dynamic_cast<CFWorldNodeElectricityEffect*>(plane.dangerous[slot]);
    if (!bolt)
        return;
    if (!m_triggerPlaneMode) {
        for (int end = 0; end < 2; end++) {
            auto* transform = dynamic_cast<CFActorNodeTransform*>(end ? bolt->fEndTransform : bolt->fStartTransform);
            const int node = plane.boltNodes[slot][end];
            // An empty slot holds -1, which must not index the CRC table; the end then stays where
            // it was.
            if (!transform || node < 0)
                continue;
            transform->SetActorInfo(ChildActor(), m_actorNodeCRCs[node]);
            transform->Evaluate();
        }
        return;
    }
    // FindNewNodePair sets both nodes to -1 together, so testing the first is enough.
    if (plane.boltNodes[slot][0] < 0)
        return;
    TBVector at;
    bmMatMultiplyVector2(at, plane.world, plane.ends[slot]);
    if (bolt->fStartTransform)
        bolt->fStartTransform->SetPosition(at);
    // The far ends are stored after all the start points: with 3 bolts, slot 1 starts at ends[1]
    // and finishes at ends[4].
    bmMatMultiplyVector2(at, plane.world, plane.ends[slot + plane.bolts]);
    if (bolt->fEndTransform)
        bolt->fEndTransform->SetPosition(at);
}

// Draws a pair, then jitters each end around its grid point. When the draw fails, the old ends
// stay stored and WriteBoltEnds leaves the bolt alone.
void CElectrifiedProp::PlaceBolt(int p, int slot, bool write)
{
    SElectrifiedPlane& plane = m_planes[p];
    FindNewNodePair(p, slot);
    if (m_triggerPlaneMode && plane.boltNodes[slot][0] >= 0) {
        // Half of width / columns: a width of 4 with 4 columns gives 0.5, while the points stand 4
        // / 3 apart, so the jitter ranges of neighbouring points do not meet.
        const float halfWidth = plane.node->width / float(plane.columns) * 0.5f;
        const float halfHeight = plane.node->height / float(plane.rows) * 0.5f;
        const auto pattern = EPSEElectricityNodePatterns(plane.pattern);
        for (int end = 0; end < 2; end++) {
            const int node = plane.boltNodes[slot][end];
            AddRandomElementToNodePos(p, plane.ends[slot + end * plane.bolts], plane.spawnPoints[size_t(node)].data(),
                                      halfWidth, halfHeight, pattern, node);
        }
    }
    if (write)
        WriteBoltEnds(p, slot);
}

void CElectrifiedProp::PlaceWarning(int p, int slot)
{
    SElectrifiedPlane& plane = m_planes[p];
    const int node = FindNewNode(p, slot);
    CFWorldNodeEffect* effect = plane.warning[slot];
    if (node < 0 || !effect || !effect->fTransform)
        return;
    if (!m_triggerPlaneMode) {
        if (auto* transform = dynamic_cast<CFActorNodeTransform*>(effect->fTransform)) {
            transform->SetActorInfo(ChildActor(), m_actorNodeCRCs[node]);
            transform->Evaluate();
        }
        return;
    }
    const float halfWidth = plane.node->width / float(plane.columns) * 0.5f;
    const float halfHeight = plane.node->height / float(plane.rows) * 0.5f;
    // ends[slot] is also where the bolt of that slot keeps its start, so the entry holds the point
    // of whichever was placed last.
    AddRandomElementToNodePos(p, plane.ends[slot], plane.spawnPoints[size_t(node)].data(), halfWidth, halfHeight,
                              EPSEElectricityNodePatterns(plane.pattern), node);
    TBVector at;
    bmMatMultiplyVector2(at, plane.world, plane.ends[slot]);
    effect->fTransform->SetPosition(at);
}
