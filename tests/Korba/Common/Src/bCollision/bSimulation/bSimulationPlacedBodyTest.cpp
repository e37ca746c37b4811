// A moving body its owner places every frame (frozen and refusing impulses,
// as a travelling platform) is immovable to the penetration response: what
// rests on it is pushed out as firmly as from a static body, and it keeps
// the velocity its owner gave it.
#include "bSimulationTestEnv.h"

namespace {

class PlacedBody : public SimTest {
protected:
    // The penetration response's force on a ball of mass 1 sunk 0.1 into the top of a cube of edge 2,
    // the cube static or placed (moving, refusing impulses and not integrated) and gliding sideways.
    float PushOut(bool placed)
    {
        _TBSimulation* sim = World(BSIMCREATE_NEVERSLEEP);
        sim->stepFlags |= BSIMSTEP_NOGRAVITY;
        cube = Cube(sim, 2, {0, 0, 0});
        if (placed)
            bcBodySetFlags(cube, BBODYFLAG_NOIMPULSES | BBODYFLAG_FROZEN, BBODYFLAG_NOIMPULSES | BBODYFLAG_FROZEN);
        else
            bcBodySetFlags(cube, BBODYFLAG_MOVING, 0);
        _TBBody* ball = Ball(sim, {0, 1.4f, 0});
        bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
        bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
        _TBSimulationContact* contact = bSimIsBodyInContactWithBody(sim, ball, cube);
        EXPECT_NE(contact, nullptr);
        if (!contact)
            return 0.0f;
        const TBVector gliding = {0, 0, 1, 1};
        if (placed)
            bcBodySetVelocity(cube, gliding, BBODYSPACE_WORLD);
        bmVectorZero(ball->force);
        bSimulationSimplePenetrationResponse(sim, contact, 1.0f / 240);
        return ball->force[1];
    }

    _TBBody* cube = nullptr;
};

TEST_F(PlacedBody, PushesWhatRestsOnItOutAsAStaticBodyDoes)
{
    const float fromStatic = PushOut(false);
    ASSERT_GT(fromStatic, 0.0f);
    EXPECT_NEAR(PushOut(true), fromStatic, 1e-3f * fromStatic);
    EXPECT_FLOAT_EQ(cube->velocity[1], 0.0f);
    EXPECT_FLOAT_EQ(cube->velocity[2], 1.0f) << "the placed body keeps its owner's velocity";
}

}   // namespace
