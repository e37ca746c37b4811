// A drawn world of rooms: boxes of a node kind the test registers, as a
// game registers its own, show only where the walk through the portals
// reaches.
#include <gtest/gtest.h>

#include "../../../../Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bMaths/bDataArray.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "frRoomTestEnv.h"

namespace {

// A box of two units, flat coloured by its face, drawn in the midground pass.
class BoxNode : public CFWorldNodeAdvanced {
public:
    BoxNode() : CFWorldNodeAdvanced(FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT)
    {
        SetPollingFlags(FNODEPOLL_MIDGROUND, FNODEPOLL_MIDGROUND);
        fBoundingRadius = 1.8f;
        bmVectorSet(fBounds.min, -1, -1, -1, 1);
        bmVectorSet(fBounds.max, 1, 1, 1, 1);
        fFlags |= FWORLDNODE_BOUNDSGIVEN;
    }
    void Render_Midground(TFRoomViewInfo*) override
    {
        TBMatrix m;
        fTransform->GetMatrix(m);
        bdSetObjectMatrix(m);
        bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
        bdSetTexture(0, nullptr);
        // The six faces, each a quad of two triangles, each face a shade of the box's colour.
        static const float corner[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
        static const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                                        {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
        static const int shade[6] = {256, 128, 192, 192, 224, 160};
        _TBPrimVertex vertices[36] = {};
        int n = 0;
        for (int f = 0; f < 6; f++)
            for (int k : {0, 1, 2, 0, 2, 3}) {
                _TBPrimVertex& v = vertices[n++];
                for (int i = 0; i < 3; i++)
                    v.position[i] = corner[faces[f][k]][i];
                for (int i = 0; i < 3; i++)
                    v.colour[i] = uint8_t(colour[i] * shade[f] >> 8);
                v.colour[3] = 255;
            }
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLELIST, vertices, n, 0);
        bdSetIdentityObjectMatrix();
    }
    uint8_t colour[3] = {255, 255, 255};
};

CFWorldNode* BoxFactory() { return new ("File", 0, FALLOC_RUNTIME) BoxNode; }

// A box record of the registered kind at the point.
WsNodeRecord BoxRecord(const std::string& name, float x, float y, float z)
{
    WsAdvancedNode node;
    node.node.transform = At(x, y, z);
    WsTokens data;
    wsAdvancedNode(&data, node);
    WsNodeRecord record = Record("refpoint", name, data);
    record.factory = "TestBox";
    return record;
}

using WorldPicture = RoomWorldTest;

TEST_F(WorldPicture, BoxesShowOnlyWhereTheWalkReaches)
{
    frRegisterNodeFactory("TestBox", BoxFactory);
    // Hall holds the eye and a white box to the left; Door (4 by 4, at z =
    // 10) shows the Cellar's red box straight ahead, not its green box to
    // the right; the closed Gate hides the Vault's blue box.
    ASSERT_EQ(Parse(OneSectorWorld({
                  RoomRecord("Hall", {"Door"}, {BoxRecord("White", -6, 0, 8)}),
                  RoomRecord("Cellar", {"Door", "Gate"}, {BoxRecord("Red", 0, 0, 20), BoxRecord("Green", 9, 0, 20)}),
                  RoomRecord("Vault", {"Gate"}, {BoxRecord("Blue", 0, 3, 40)}),
                  PortalRecord("Door", PortalAt(0, 0, 10, "Hall", "Cellar", 2.0f)),
                  PortalRecord("Gate", PortalAt(0, 0, 30, "Cellar", "Vault", 2.0f)),
              })),
              1);
    const struct {
        const char* name;
        uint8_t colour[3];
    } boxes[] = {{"White", {240, 240, 240}}, {"Red", {200, 40, 40}}, {"Green", {40, 200, 40}}, {"Blue", {40, 40, 200}}};
    for (const auto& box : boxes) {
        auto* node = dynamic_cast<BoxNode*>(Node(box.name));
        ASSERT_NE(node, nullptr) << box.name;
        std::copy(std::begin(box.colour), std::end(box.colour), node->colour);
    }
    Portal("Gate")->fPortalFlags |= FPORTAL_CLOSED;
    CFCamera camera("CFCamera", 0);
    camera.SetFov(90.0f, 90.0f, FCHANGE_ATONCE, 1.0f);
    fCurrentCamera = &camera;
    ASSERT_EQ(world->SetCurrentRoom(Room("Hall")), 1);
    bdBeginScene();
    bdClear(16, 32, 48, 255, 1.0f, 0, 0x1F);
    world->TestVisibility();
    world->RenderNodes();
    bdEndScene();
    fCurrentCamera = nullptr;
    EXPECT_EQ(world->fVisibleNodes->count, 2);
    bCheckPicture("world/rooms.png", 2);
    // By hand: the red box's near face fills the middle, unlit: (200, 40, 40)
    // at six bits a channel widened as v << 2 | v >> 4 is (203, 40, 40); where
    // the green box would be, the clear colour (16, 32, 48) stays.
    uint8_t pixel[4];
    plGXReadEFB(256, 224, 1, 1, pixel);
    EXPECT_EQ(pixel[0], 203);
    EXPECT_EQ(pixel[1], 40);
    EXPECT_EQ(pixel[2], 40);
    plGXReadEFB(256 + 121, 224, 1, 1, pixel);
    EXPECT_EQ(pixel[0], 16);
    EXPECT_EQ(pixel[1], 32);
    EXPECT_EQ(pixel[2], 48);
}

}   // namespace
