// 200 timed spike traps riding one carrier body: each frame every trap's
// Update, its clock and state step (the animation taken as finished: the
// level has no actors) and its PostUpdate, which places its body from the
// carrier's; against BM_PlainCarriedPlacement, a loop that places the same
// bodies at the same turned offsets. Each counts trap frames.
#include <benchmark/benchmark.h>

#include <vector>

#include "GameSchema/fEntityClasses.h"
#include "Props/CPropAnimatingSpikes.h"
#include "Props/PlatformBody.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "gBenchLevel.h"

namespace {

// Sets up a turned carrier with a grid of traps attached to it, and times the traps' own frame
// against placing their bodies directly. Both benchmarks build the same SpikesLevel, so carrier,
// offsets and bodies agree. Carry gives a prop its place in the sector and its body; Drop takes
// these away again before the prop is deleted. The entity classes are kept in a list of their own
// and released last.
constexpr int kSpikeTraps = 200;

struct SpikesLevel : BenchLevel {
    CPropObjectBase* carrier = nullptr;
    std::vector<CPropAnimatingSpikes*> traps;
    std::vector<CECAnimatingSpikes*> classes;

    SpikesLevel()
    {
        carrier = new ("File", 0, BALLOC_GAME) CPropObjectBase;
        carrier->InitNode();
        Carry(carrier, 0.0f, 0.0f);
        TBQuaternion turned;
        bmQuatYRotation(turned, 0.3f);
        // The turn of 0.3 radians makes the rotation count: an offset of 50 along x becomes about
        // 47.8 along x and 14.8 along z.
        bcBodySetOrientation(carrier->GetMainBody(), turned, BBODYPOSREF_ROTATION);
        for (int i = 0; i < kSpikeTraps; i++) {
            auto* ec = new ("File", 0, BALLOC_GAME) CECAnimatingSpikes;
            ec->InitEntityClass();
            ec->fCycleTime = 5.0f;
            ec->fExtendedTime = 2.0f;
            classes.push_back(ec);
            auto* trap = new ("File", 0, BALLOC_GAME) CPropAnimatingSpikes;
            trap->fEntityClass = ec;
            trap->InitNode();
            // Twenty traps to a row, 50 apart: trap 45 falls in column 5 of row 2, at x = 250, z =
            // 100. The attach offset below repeats these numbers, now relative to the carrier.
            Carry(trap, float(i % 20) * 50.0f, float(i / 20) * 50.0f);
            trap->m_pAttachNode = carrier;
            bmVectorSet(trap->m_attachOffset, float(i % 20) * 50.0f, 0.0f, float(i / 20) * 50.0f, 1.0f);
            // Spreads the traps evenly over states 0 to 3, fifty in each, so that the first frame
            // does not step them all through the same case.
            trap->m_state = i % 4;
            traps.push_back(trap);
        }
    }
    ~SpikesLevel()
    {
        // Traps go before the carrier because each still points at it through m_pAttachNode.
        for (CPropAnimatingSpikes* trap : traps)
            Drop(trap);
        Drop(carrier);
        for (CECAnimatingSpikes* ec : classes)
            ec->Release();
    }
    void Carry(CPropObjectBase* prop, float x, float z)
    {
        prop->GetSafeTransform()->SetPosition(x, 0.0f, z);
        sector->AttachSiblingNode(prop, nullptr);
        _TBBody* body = Body(BBODYTYPE_SPHERE, x, 0.0f, z, 20.0f, 20.0f, 20.0f);
        prop->fKind = FSIMOBJKIND_BODY;
        prop->fBody = body;
        // fMainBody holds the address of the prop's own fBody field, so the two are set and
        // cleared together.
        prop->fMainBody = reinterpret_cast<_TBBody**>(&prop->fBody);
    }
    static void Drop(CPropObjectBase* prop)
    {
        // The body and class pointers are cleared first so that deleting the prop finds neither;
        // the classes are released by the destructor's own list.
        prop->fKind = FSIMOBJKIND_UNSET;
        prop->fBody = nullptr;
        prop->fMainBody = nullptr;
        prop->fEntityClass = nullptr;
        prop->Detach();
        delete prop;
    }
};

void BM_AttachedSpikesFrame(benchmark::State& state)
{
    SpikesLevel level;
    // A fixed step makes the traps' clocks independent of real time: a cycle of five seconds takes
    // 300 frames.
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    for (auto _ : state)
        for (CPropAnimatingSpikes* trap : level.traps) {
            trap->Update();
            trap->Step(false);
            trap->PostUpdate();
        }
    state.SetItemsProcessed(state.iterations() * kSpikeTraps);
}
BENCHMARK(BM_AttachedSpikesFrame);

void BM_PlainCarriedPlacement(benchmark::State& state)
{
    SpikesLevel level;
    _TBBody* carrier = level.carrier->GetMainBody();
    for (auto _ : state)
        for (CPropAnimatingSpikes* trap : level.traps) {
            TBVector at, turned;
            TBQuaternion q;
            // The carrier is read again for every trap although it stands still, so the reference
            // pays for that lookup 200 times a frame too.
            bcBodyGetPosition(carrier, at, BBODYPOSREF_ROTATION);
            bcBodyGetOrientation(carrier, q, BBODYPOSREF_ROTATION);
            bmQuatRotateVector2(turned, q, trap->m_attachOffset);
            bmVectorAdd(at, at, turned);
            PlatformPlaceBody(trap->GetMainBody(), at);
        }
    state.SetItemsProcessed(state.iterations() * kSpikeTraps);
}
BENCHMARK(BM_PlainCarriedPlacement);

}   // namespace
