// Cloth: the input is the record a level's cloth is made from (size, rows
// and columns of quads, body radius, mass, creation flags, place, turn and
// colour; the layout is fzClothRecord's, in this machine's byte order). The
// cloth is made, added to a simulation with a floor below it and a ball
// dropped onto it, pinned to the world along its last column as a level's
// banner is, coloured and stepped for a third of a second, drawn half way
// and at the end, then unpinned, taken out and deleted. Grids of more than 100 bodies
// (the demo's banners have 63) are passed over: a bigger cloth costs more
// steps, not other paths, and the sanitizers make each step slow.
#include <cstring>
#include <vector>

#include "bCollision/bSimulation/bCloth.h"
#include "bCollision/bSimulation/bJoint.h"
#include "fuzzSimulation.h"
#include "fuzzSupport.h"

namespace {

struct fzClothRecord {
    float width, height, radius, mass;
    int32_t rows, columns;
    uint32_t flags;
    float position[3];
    float orientation[4];
    uint8_t colour[4];
};

constexpr int64_t FZ_CLOTH_BODIES = 100;
constexpr int FZ_CLOTH_FRAMES = 20;

void fzRunCloth(fzWorld* world, _TBCloth* cloth, const fzClothRecord& record)
{
    bcSimulationAddSystem(world->simulation, cloth, nullptr, nullptr);
    std::vector<_TBJoint*> pins;
    const float zero[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float params[3] = {0.0f, 0.0f, 0.0f};
    for (int r = 0; r <= record.rows; ++r) {
        _TBBody* body = bcClothGetBody(cloth, r, record.columns);
        _TBJoint* pin = body ? bcJointCreate(nullptr, body, nullptr, zero, body->position, BJOINTFLAG_ACTIVE,
                                             BJOINTTYPE_SPRING, params, nullptr)
                             : nullptr;
        if (pin) {
            bcSimulationAddJoint(world->simulation, pin, 0);
            pins.push_back(pin);
        }
    }
    bcClothSetColour(cloth, record.colour[0], record.colour[1], record.colour[2], record.colour[3]);
    for (int frame = 1; frame <= FZ_CLOTH_FRAMES; ++frame) {
        world->Step();
        if (frame % (FZ_CLOTH_FRAMES / 2) == 0) {
            bcClothPreRender(cloth);
            bcClothDraw(cloth, nullptr, 7, 0, 0);
        }
    }
    for (_TBJoint* pin : pins) {
        if (pin->simulation)
            bcSimulationRemoveJoint(pin->simulation, pin);
        bcJointDelete(pin);
    }
    bcSimulationRemoveSystem(world->simulation, cloth);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzClothRecord record;
    if (size < sizeof record)
        return 0;
    std::memcpy(&record, data, sizeof record);
    if ((int64_t(record.rows) + 1) * (int64_t(record.columns) + 1) > FZ_CLOTH_BODIES)
        return 0;
    fzStartKernel();
    fzHeapCheck heap;
    fzWorld world;
    if (!world.Make(100.0f, record.position))
        return 0;
    if (_TBCloth* cloth = bcClothCreate(nullptr, record.width, record.height, record.rows, record.columns,
                                        record.radius, record.mass, 0, record.position, record.orientation,
                                        int(record.flags), nullptr)) {
        fzRunCloth(&world, cloth, record);
        bcSystemDelete(cloth);
    }
    world.Delete();
    return 0;
}
