// The electrified hazard's phase clock over props made in code: the default
// cycle, a start offset, strict boundaries and the kept overshoot, which
// children it electrifies, its effect templates, switching it off and on,
// and its checkpoint record.
#include <gtest/gtest.h>

#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CElectrifiedObject.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeEffect.h"

namespace {

// Builds a hazard over children made by hand and drives its clock. A test makes the children
// first, then the hazard, whose fix-up looks through them, and then steps it with Tick. Hazards
// and children are kept in separate lists and deleted one by one, so the tree links between them
// have to be cut before anything is deleted.
struct ElectrifiedHazards : PlatformTest {
    void TearDown() override
    {
        for (CElectrifiedObject* hazard : hazards) {
            // Deleting a node deletes the nodes under it, and the children are deleted from their
            // own list below; without the cut they would be deleted twice.
            hazard->fFirstChild = nullptr;
            delete hazard;
        }
        for (CFWorldNode* child : children) {
            // The parent is gone by now and some siblings may be too, so a child must not find its
            // way back to them while it is deleted.
            child->fParent = child->fNextSibling = child->fPrevSibling = nullptr;
            delete child;
        }
        PlatformTest::TearDown();
    }
    // A hazard at the class's defaults (but the start offset) over the children, taken through its fix-up.
    CElectrifiedObject* Hazard(float startPercent, const std::vector<CFWorldNode*>& kids)
    {
        auto* hazard = new ("File", 0, BALLOC_GAME) CElectrifiedObject;
        auto* ec = NewClass<CECElectrifiedObject>();
        ec->fStartPercent = startPercent;
        hazard->fEntityClass = ec;
        for (size_t i = 0; i < kids.size(); i++) {
            // The siblings form a closed ring: of three children the last one's next is the first,
            // and the first one's previous is (0 + 3 - 1) % 3 = 2. A single child is its own
            // neighbour on both sides.
            kids[i]->fParent = hazard;
            kids[i]->fNextSibling = kids[(i + 1) % kids.size()];
            kids[i]->fPrevSibling = kids[(i + kids.size() - 1) % kids.size()];
        }
        hazard->fFirstChild = kids.empty() ? nullptr : kids[0];
        hazard->fFlags |= FWORLDNODE_ENABLED | FWORLDNODE_SHOWN;
        // Comes after the class, the links and the flags are set, because the fix-up finds the
        // children and the templates and works out the starting time and phase from them.
        hazard->PostLoadFixup(level, 0);
        hazards.push_back(hazard);
        return hazard;
    }
    // Class chooses the entity class alone; the object made is a CPropObjectBase each time, so a
    // difference in how the hazard treats two props comes from their classes.
    template <class Class>
    CPropObjectBase* Prop()
    {
        auto* prop = MakeProp<CPropObjectBase>(NewClass<Class>(), false);
        children.push_back(prop);
        return prop;
    }
    CFWorldNodeEffect* Effect(EFEntityClassId id)
    {
        auto* effect = new ("File", 0, BALLOC_GAME) CFWorldNodeEffect;
        effect->fEntityClass = new ("File", 0, BALLOC_GAME) CFEntityClass;
        effect->fEntityClass->fId = id;
        effect->fFlags |= FWORLDNODE_ENABLED | FWORLDNODE_SHOWN;
        children.push_back(effect);
        return effect;
    }
    static void Tick(CElectrifiedObject* hazard, float seconds)
    {
        // Update takes its step from this static and not from an argument, so it is set for each
        // call.
        CFSystem::deltaTSeconds = seconds;
        hazard->Update();
    }
    // A prop counts as electrified when its report flags carry the harmful bit, which the hazard
    // sets and clears as its phase changes.
    static bool Electrified(const CPropObjectBase* prop) { return prop->m_reportFlags & PROPREPORT_HARMFUL; }

    std::vector<CElectrifiedObject*> hazards;
    std::vector<CFWorldNode*> children;
};

TEST_F(ElectrifiedHazards, TheDefaultCycleRunsItsThreePhasesWithStrictBoundaries)
{
    CPropObjectBase* fence = Prop<CECDestructableObject>();
    CElectrifiedObject* hazard = Hazard(0.0f, {fence});
    // The 7 s are 2 of warning, 3 of danger and 2 switched off, so the phases end at 2, 5 and 7.
    EXPECT_FLOAT_EQ(hazard->m_cycleLength, 7.0f);
    EXPECT_EQ(hazard->m_phase, ELECTRIFIED_WARNING);
    // The steps are multiples of a quarter second, which floats hold exactly, so the sums land
    // right on the boundaries at 2 and 5.
    struct Step {
        float dt;
        int phase;
        bool electrified;
    } steps[] = {
        {2.0f, ELECTRIFIED_WARNING, false},    // exactly at the boundary: not past it
        {0.5f, ELECTRIFIED_DANGEROUS, true},   // 2.5
        {2.5f, ELECTRIFIED_DANGEROUS, true},   // 5.0
        {0.25f, ELECTRIFIED_OFF, false},       // 5.25
        {2.0f, ELECTRIFIED_WARNING, false},    // 7.25: a cycle taken off, the overshoot kept
    };
    for (const Step& s : steps) {
        Tick(hazard, s.dt);
        EXPECT_EQ(hazard->m_phase, s.phase) << hazard->m_time;
        EXPECT_EQ(Electrified(fence), s.electrified) << hazard->m_time;
    }
    // 7.25 less the cycle of 7. Starting again from 0 instead would make the hazard drift by a
    // part of a step in each cycle.
    EXPECT_FLOAT_EQ(hazard->m_time, 0.25f);
}

TEST_F(ElectrifiedHazards, AStartOffsetOfHalfStartsDangerousWithOnlyDerivedPropsElectrified)
{
    CPropObjectBase* fence = Prop<CECDestructableObject>();
    CPropObjectBase* plain = Prop<CECPropBodyBase>();   // the base class itself does not qualify
    // 50 percent of 7 s is 3.5 s, between 2 and 5. The fix-up alone must bring the hazard into the
    // dangerous phase, as no Tick follows.
    CElectrifiedObject* hazard = Hazard(50.0f, {fence, plain});
    EXPECT_FLOAT_EQ(hazard->m_time, 3.5f);
    EXPECT_EQ(hazard->m_phase, ELECTRIFIED_DANGEROUS);
    EXPECT_TRUE(Electrified(fence));
    EXPECT_FALSE(Electrified(plain));
    // The plain prop is left out of the hazard's children altogether, not just left harmless.
    EXPECT_EQ(hazard->m_numChildren, 1);
}

TEST_F(ElectrifiedHazards, TheTemplatesAreFoundHiddenAndASecondOfAKindIsReported)
{
    CFWorldNodeEffect* bolt = Effect(FENTITYCLASSID_DEFAULTSINGLEELECTRICITYEFFECT);
    // An id other than the electricity effect's, which is enough to make this effect the warning
    // template.
    CFWorldNodeEffect* crackle = Effect(EFEntityClassId(7));
    CFWorldNodeEffect* secondBolt = Effect(FENTITYCLASSID_DEFAULTSINGLEELECTRICITYEFFECT);
    // The order of the children decides: the first effect of a kind becomes the template, and the
    // later bolt is passed by.
    CElectrifiedObject* hazard = Hazard(0.0f, {bolt, crackle, secondBolt});
    EXPECT_EQ(hazard->m_pDangerousTemplate, bolt);
    EXPECT_EQ(hazard->m_pWarningTemplate, crackle);
    EXPECT_FALSE(bolt->fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED));
    EXPECT_FALSE(crackle->fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED));
    EXPECT_TRUE(secondBolt->fFlags & FWORLDNODE_SHOWN) << "the second one is left alone";
    EXPECT_NE(log.find("More than one dangerous (electricity) effect added as descendent of"), std::string::npos);
}

TEST_F(ElectrifiedHazards, SwitchedOffItsPropsHurtNoMoreAndSwitchedOnAgainTheyTakeUpThePhase)
{
    CPropObjectBase* fence = Prop<CECDestructableObject>();
    CElectrifiedObject* hazard = Hazard(50.0f, {fence});   // dangerous
    ASSERT_TRUE(Electrified(fence));
    // No Tick follows, so the call itself has to take the harm off the props; a switched-off
    // hazard cannot count on a later update to do it.
    hazard->EnableNode(0);
    EXPECT_FALSE(hazard->fFlags & FWORLDNODE_ENABLED);
    EXPECT_FALSE(Electrified(fence)) << "a switched-off fence left electrified";
    // The time still stands at 3.5 s, so the phase taken up is the dangerous one, again without an
    // update in between.
    hazard->EnableNode(1);
    EXPECT_TRUE(Electrified(fence));
}

TEST_F(ElectrifiedHazards, TheRecordRestoresTheTimeFlagsAndPhase)
{
    CPropObjectBase* fence = Prop<CECDestructableObject>();
    // Saved without children and loaded into a hazard that has one: the record holds nothing about
    // props, and the fence has to be electrified from the restored phase.
    CElectrifiedObject* saved = Hazard(0.0f, {});
    Tick(saved, 3.0f);   // dangerous
    saved->EnableNode(0);
    CElectrifiedObject* loaded = Hazard(0.0f, {fence});
    alignas(4) char buffer[32] = {};
    // Twelve bytes: four for the time and four for each of the two flags, enabled and shown.
    EXPECT_EQ(SaveAndLoad(saved, loaded, buffer), 12);
    EXPECT_FLOAT_EQ(loaded->m_time, 3.0f);
    EXPECT_EQ(loaded->m_phase, ELECTRIFIED_DANGEROUS);
    EXPECT_TRUE(Electrified(fence));
    EXPECT_FALSE(loaded->fFlags & FWORLDNODE_ENABLED);
    EXPECT_TRUE(loaded->fFlags & FWORLDNODE_SHOWN);

    // Cut after the time: the flags keep their values.
    Tick(saved, 2.5f);   // off
    // The time saved now is 3.0 + 2.5 = 5.5 s, past the 5 at which the danger ends. Tick calls
    // Update directly, so the clock ran on although this hazard is switched off.
    char* cursor = buffer;
    saved->SaveNode(&cursor);
    // Makes the record end after its first four bytes, so the time can be read and the flags
    // cannot. The former end is returned and is put back after the load.
    const char* before = SetCheckpointRecordEnd(buffer + 4);
    cursor = buffer;
    // The opposite of what was saved, so the enabled flag checked at the end can only be the
    // hazard's own and not the record's.
    loaded->EnableNode(1);
    loaded->LoadNode(&cursor);
    SetCheckpointRecordEnd(before);
    EXPECT_EQ(loaded->m_phase, ELECTRIFIED_OFF);
    EXPECT_FALSE(Electrified(fence));
    EXPECT_TRUE(loaded->fFlags & FWORLDNODE_ENABLED);
}

}   // namespace
