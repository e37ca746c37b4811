// Simulated props made in code for the prop tests: each with a class of its
// own (a Prop Body Base unless another is asked for) and, when asked, a box
// body of its own hung on its owner record, as a level's props have them.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Game/Framework/Modes/LevelWorldTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"

// A prop of the base class that records the damage it is given (and refuses it).
template <class Base>
class CHurtPropOf : public Base {
public:
    int Damage(SDamage* damage) override
    {
        damages.push_back(*damage);
        return 0;
    }
    std::vector<SDamage> damages;
};
using CHurtProp = CHurtPropOf<CPropObjectBase>;

// A character that records the damage it is dealt, taking all of it.
class CHurtCharacter : public CPropCharacter {
public:
    int Damage(SDamage* damage) override
    {
        taken.push_back(*damage);
        return 1;
    }
    std::vector<SDamage> taken;
};

struct PropTest : LevelWorldTest {
    _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0, 1}, {50, 50, 50, 0}};
    std::vector<_TBCollisionGeometry*> geometries;

    void TearDown() override
    {
        for (_TBCollisionGeometry* geometry : geometries)
            bcCollisionGeometryDelete(geometry, 1);
        LevelWorldTest::TearDown();
    }

    // A class of the id (a Prop Body Base for 73) at its defaults.
    template <class Class = CECPropBodyBase>
    static Class* NewClass()
    {
        auto* entityClass = new ("File", 0, BALLOC_GAME) Class;
        entityClass->InitEntityClass();
        return entityClass;
    }

    // A prop of the class (none when null), with a body at the height when asked.
    template <class Prop = CHurtProp>
    Prop* MakeProp(CFEntityClass* entityClass, bool body = true, float y = 0.0f)
    {
        auto* prop = new ("File", 0, BALLOC_GAME) Prop;
        prop->fEntityClass = entityClass;
        if (!body)
            return prop;
        _TBCollisionGeometry* geometry =
            bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &box, 1.0f, nullptr, 0);
        geometries.push_back(geometry);
        const float at[4] = {0, y, 0, 1};
        _TBBody* made = bcBodyCreate(nullptr, geometry, nullptr, at, nullptr, int(BBODYFLAG_MOVING), 0, nullptr);
        prop->fKind = FSIMOBJKIND_BODY;
        prop->fBody = made;
        prop->m_pOwner = new ("File", 0, BALLOC_GAME) SBodyOwner{BODYOWNER_BODY, prop};
        made->userData = prop->m_pOwner;
        return prop;
    }
};
