// What the rev-roll platform tests share: a plate made in code and named in
// the level for the platforms' classes to find, driven or not by hand, and
// the end modes the classes choose between.
#pragma once
#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropRevRollPlate.h"

struct RevRollTest : PlatformTest {
    enum End { STOPS, BOUNCES, LOOPS, RETURNS };
    void SetUp() override
    {
        PlatformTest::SetUp();
        plate = MakeProp<CPropRevRollPlate>(NewClass<CECRevRollPlate>(), false);
        nodes.push_back(plate);
        Name(plate);
    }
    // Frames of a tenth of a second with the plate driven or not.
    template <class Platform>
    void Frames(Platform* p, int frames, bool driven)
    {
        plate->m_driven = driven;
        Run(p, frames, 0.1f);
    }

    CPropRevRollPlate* plate = nullptr;
};
