// Drawn engine nodes (sky box, sprite batches, trails, bolts and sparks) in
// a world of the test schema on a 512 by 448 display, looked at through a
// camera the fixture places; flat-coloured textures built into a package.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "feCore/CFCamera.h"
#include "frRoomTestEnv.h"

struct _TBPackageIndex;
struct _TBTexture;

class EffectWorldTest : public RoomWorldTest {
protected:
    // The kernel and display of the room worlds, and a system of the display's
    // size with a shared buffer of 4096 3D vertices.
    void StartKernel() override;
    void StopKernel() override;
    void SetUp() override;
    void TearDown() override;

    // The view and the current camera at the eye, looking at the target.
    void LookFrom(float x, float y, float z, float tx, float ty, float tz);
    // A package of 4 by 4 textures, each of one colour (red << 24 | green << 16
    // | blue << 8 | alpha), named as given; loaded, and closed by the fixture.
    _TBPackageIndex* Textures(const std::vector<std::pair<std::string, uint32_t>>& textures);
    // The texture of the name in the package.
    static _TBTexture* Texture(_TBPackageIndex* package, const std::string& name);
    // Starts the shared buffer again, clears the frame to (16, 32, 48) and
    // runs the drawing; the triangles drawn.
    static uint64_t Frame(void (*draw)(void*), void* data);
    template <class Draw>
    static uint64_t Frame(Draw draw)
    {
        return Frame([](void* d) { (*static_cast<Draw*>(d))(); }, &draw);
    }
    // The frame's pixel, red in the top byte.
    static uint32_t Pixel(int x, int y);
    // A world of one sector holding the record, read; its node.
    CFWorldNode* ParseOne(const WsNodeRecord& record);

    CFCamera* camera = nullptr;
    std::vector<_TBPackageIndex*> packages;
};
