// Light sources: colours doubled once, ambient colours, the rings and their
// limit, attenuation terms by type and role, loading in view space, and the
// channel masks the active lights give.
#include <cmath>

#include "Platform/Src/graphics/gxState.h"
#include "bActorDrawTestEnv.h"

namespace {

struct Lights : ActorDrawTest {
    static TBVector& Vector(float x, float y, float z, float w = 1.0f)
    {
        static TBVector v;
        bmVectorSet(v, x, y, z, w);
        return v;
    }
    _TBLightsource* Directional(unsigned int flags = 0)
    {
        _TBLightsource* light = baCreateLight(nullptr, flags);
        lights.push_back(light);
        baSetDirectionalLight(light, Vector(0, 1, 0, 0));
        return light;
    }
    static int RingLength(const _TBLightsource& head)
    {
        int n = 0;
        for (const _TBLightsource* l = head.next; l != &head; l = l->next)
            n++;
        return n;
    }
    // A square of 100 pixels round the screen centre, in one colour.
    static std::vector<uint8_t> MakeQuad(uint32_t rgba)
    {
        std::vector<uint8_t> bytes(4 * sizeof(_TBPrimVertex));
        auto* v = reinterpret_cast<_TBPrimVertex*>(bytes.data());
        const float corners[4][2] = {{-50, 50}, {-50, -50}, {50, 50}, {50, -50}};
        for (int i = 0; i < 4; i++)
            v[i] = {{corners[i][0], corners[i][1], 0.5f}, {0, 0, 1},
                    {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)}, 0, 0};
        return bytes;
    }
    static const GXLightObj& Slot(int slot) { return gxGet().lights[slot]; }
    static uint32_t Mask(GXChannelID channel) { return gxGet().channels[channel].lightMask; }
};

TEST_F(Lights, AColourIsDoubledOnce)
{
    _TBLightsource* light = Light();
    baSetLightColour(light, 100, 50, 20);
    EXPECT_EQ(light->colour[0], 100);
    EXPECT_TRUE(light->flags & BLIGHTFLAG_DOUBLECOLOUR);
    baSetPointLight(light, Vector(0, 0, 0), 1.0f);
    EXPECT_EQ(light->colour[0], 200);
    EXPECT_EQ(light->colour[2], 40);
    EXPECT_FALSE(light->flags & BLIGHTFLAG_DOUBLECOLOUR);
    baSetPointLight(light, Vector(0, 0, 0), 1.0f);   // a second geometry doubles nothing
    EXPECT_EQ(light->colour[0], 200);
    baSetLightColour(light, 60, 128, 0);               // with a type: at once
    EXPECT_EQ(light->colour[0], 120);
    EXPECT_EQ(light->colour[1], 256);
    // Full intensity reaches the hardware as 255, not as the low byte of 256.
    EXPECT_EQ(light->hardware.colour.r, 120);
    EXPECT_EQ(light->hardware.colour.g, 255);
    EXPECT_EQ(light->hardware.colour.a, 255);
}

TEST_F(Lights, AmbientColoursAreDoubledForTheHardware)
{
    // Lit with no light, a white vertex takes the ambient colour.
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 1, 0);
    bdPushProjectionMode(BDPROJECTION_ORTHO);
    for (auto [ambient, expected] : {std::pair{64, 128u}, std::pair{128, 255u}, std::pair{100, 200u}}) {
        baSetAmbientLight(ambient, 0, ambient);
        Clear();
        const std::vector<uint8_t> quad = MakeQuad(0xFFFFFFFF);
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, const_cast<uint8_t*>(quad.data()), 4, BVERTTYPE_SINGLE);
        EXPECT_NEAR(double(Pixel(256, 224) >> 24), double(expected), 3.0) << ambient;   // six bits a channel
        EXPECT_EQ(Pixel(256, 224) >> 16 & 0xFF, 0u) << ambient;
    }
    bdPopProjectionMode();
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
}

TEST_F(Lights, AClearIsNotLit)
{
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 1, 0);
    baSetAmbientLight(32, 32, 32);
    bdClear(200, 100, 40, 128, 1.0f, 0, 0x1F);
    EXPECT_NEAR(double(Pixel(256, 224) >> 24), 200.0, 3.0);   // six bits a channel
    EXPECT_NEAR(double(Pixel(256, 224) >> 16 & 0xFF), 100.0, 3.0);
    EXPECT_NEAR(double(Pixel(256, 224) >> 8 & 0xFF), 40.0, 3.0);
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_LIGHTING].value, 1u);
    EXPECT_EQ(bRenderState.stackDepth[BDRENDERSTATE_LIGHTING], 0u);
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
}

TEST_F(Lights, RingsSlotsAndTheLimit)
{
    std::vector<_TBLightsource*> on;
    for (int i = 0; i < 7; i++)
        on.push_back(Directional());
    EXPECT_EQ(RingLength(bInactiveLights), 7);
    for (int i = 0; i < 6; i++) {
        baEnableLight(on[size_t(i)], 1);
        EXPECT_EQ(on[size_t(i)]->slot, i);
    }
    EXPECT_EQ(bNoofActiveLights, 6);
    EXPECT_EQ(bLights, 6);
    log.clear();
    baEnableLight(on[6], 1);
    EXPECT_TRUE(Logged("baEnableLight: max of 6 lights already active")) << log;
    EXPECT_FALSE(on[6]->flags & BLIGHTFLAG_ACTIVE);
    EXPECT_EQ(on[6]->slot, -1);
    EXPECT_EQ(RingLength(bInactiveLights), 1);
    // Switching to the state a light is in changes nothing, not the order.
    const _TBLightsource* first = bActiveLights.next;
    baEnableLight(on[0], 1);
    baEnableLight(on[6], 0);
    EXPECT_EQ(bActiveLights.next, first);
    EXPECT_EQ(bNoofActiveLights, 6);
    // Off frees the slot for the next light.
    baEnableLight(on[2], 0);
    baEnableLight(on[6], 1);
    EXPECT_EQ(on[6]->slot, 2);
    EXPECT_EQ(on[2]->slot, -1);
    // The caller's record outlives its deletion; the library's is freed at teardown.
    _TBLightsource own;
    baCreateLight(&own, 0x100);
    EXPECT_EQ(own.flags, 0x100u);
    baDeleteLight(&own);
    EXPECT_EQ(own.next, nullptr);
    EXPECT_EQ(own.flags, 0x100u);
}

TEST_F(Lights, AttenuationByTypeAndRole)
{
    struct Case {
        const char* what;
        std::function<void(_TBLightsource*)> set;
        float angular[3], distance[3];
    };
    const float c = std::cos(0.5f);   // the cosine of half a cone of 1 radian
    const Case cases[] = {
        {"directional", [](auto* l) { baSetDirectionalLight(l, Vector(0, 1, 0, 0)); }, {1, 0, 0}, {1, 0, 0}},
        {"point", [](auto* l) { baSetPointLight(l, Vector(1, 2, 3), 0.25f); }, {1, 0, 0}, {0, 0.25f, 0}},
        {"spot", [](auto* l) { baSetSpotLight(l, Vector(0, 0, 0), Vector(0, 0, 10), 0.5f, 1.0f); },
         {-c / (1 - c), 1 / (1 - c), 0},
         {0, 0.5f, 0}},
        {"spot of no cone", [](auto* l) { baSetSpotLight(l, Vector(0, 0, 0), Vector(0, 0, 10), 0.5f, 0.0f); },
         {0, 0, 0},
         {0, 0.5f, 0}},
        {"specular, intensity 1",
         [](auto* l) {
             baSetLightFlags(l, BLIGHTFLAG_SPECULAR, 0);
             baSetSpecularIntensity(l, 1.0f);
             baSetDirectionalLight(l, Vector(0, 1, 0, 0));
         },
         {0, 0, 1},
         {0, 0, 1}},
        {"specular, intensity 0",
         [](auto* l) {
             baSetLightFlags(l, BLIGHTFLAG_SPECULAR, 0);
             baSetSpecularIntensity(l, 0.0f);
             baSetDirectionalLight(l, Vector(0, 1, 0, 0));
         },
         {0, 0, 1},
         {128, 0, -127}},
    };
    for (const Case& k : cases) {
        _TBLightsource* light = Light();
        k.set(light);
        for (int i = 0; i < 3; i++) {
            EXPECT_FLOAT_EQ(light->hardware.angular[i], k.angular[i]) << k.what << " a" << i;
            EXPECT_FLOAT_EQ(light->hardware.distance[i], k.distance[i]) << k.what << " k" << i;
        }
    }
    // Only a light of a type can be built; the flags of the ring and the
    // heap stay the library's.
    _TBLightsource* none = Light();
    log.clear();
    bSetSpecLightInfo(none);
    EXPECT_TRUE(Logged("bSetSpecLightInfo: Unknown light type 0")) << log;
    baSetLightFlags(none, BLIGHTFLAG_ACTIVE | 0x30, BLIGHTFLAG_ALLOCATED);
    EXPECT_EQ(none->flags, BLIGHTFLAG_ALLOCATED | 0x30);
}

TEST_F(Lights, LoadedInViewSpace)
{
    _TBLightsource* point = Light();
    baSetPointLight(point, Vector(10, 0, 100), 1.0f);
    baEnableLight(point, 1);
    // The view looks along +z from the origin; the hardware's eye looks along -z.
    EXPECT_FLOAT_EQ(Slot(point->slot).position[0], 10.0f);
    EXPECT_FLOAT_EQ(Slot(point->slot).position[2], -100.0f);
    bdSetViewPosition(0, 0, 40);
    bdSetupView();
    EXPECT_FLOAT_EQ(Slot(point->slot).position[2], -60.0f);
    // A directional light stands far along its direction, which it keeps.
    _TBLightsource* sun = Directional();
    baEnableLight(sun, 1);
    EXPECT_FLOAT_EQ(Slot(sun->slot).position[1], 1048576.0f);
    EXPECT_FLOAT_EQ(Slot(sun->slot).direction[1], 1.0f);
    // The default light in slot 7.
    EXPECT_EQ(Slot(7).colour.r, 255);
    EXPECT_FLOAT_EQ(Slot(7).direction[2], -1.0f);
}

TEST_F(Lights, ChannelMasksWithASpecularLight)
{
    _TBLightsource* plain = Directional();
    _TBLightsource* shine = Directional(BLIGHTFLAG_SPECULAR);
    baEnableLight(plain, 1);
    baEnableLight(shine, 1);
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 1, 0);
    EXPECT_EQ(bColourChannels, 2);
    EXPECT_EQ(Mask(GX_COLOR0), uint32_t(GX_LIGHT0));
    EXPECT_EQ(Mask(GX_ALPHA0), uint32_t(GX_LIGHT0));
    EXPECT_EQ(Mask(GX_COLOR1), uint32_t(GX_LIGHT1));
    EXPECT_EQ(gxGet().channels[GX_COLOR1].attenuation, GX_AF_SPEC);
    EXPECT_EQ(gxGet().channels[GX_COLOR1].diffuse, GX_DF_NONE);
    EXPECT_EQ(bRenderState.secondColourStage, 1);
    EXPECT_TRUE(bRenderState.tevFlags & BDTEVFLAG_SECONDCOLOUR);
    // A second specular light: diffuse and spot attenuation for both.
    _TBLightsource* second = Directional(BLIGHTFLAG_SPECULAR);
    baEnableLight(second, 1);
    EXPECT_EQ(Mask(GX_COLOR1), uint32_t(GX_LIGHT1 | GX_LIGHT2));
    EXPECT_EQ(gxGet().channels[GX_COLOR1].attenuation, GX_AF_SPOT);
    // An ordinary light sent to channel 1 by its selector.
    plain->channel = 2;
    bUpdateColourChannelStatus();
    EXPECT_EQ(Mask(GX_COLOR0), 0u);
    EXPECT_EQ(Mask(GX_COLOR1), uint32_t(GX_LIGHT0 | GX_LIGHT1 | GX_LIGHT2));
    // Specular lighting off (a shader's channel 0): ordinary lights light
    // channel 1, specular ones nothing.
    plain->channel = 0;
    bSpecularEnabled = 0;
    bUpdateColourChannelStatus();
    EXPECT_EQ(Mask(GX_COLOR1), uint32_t(GX_LIGHT0));
    EXPECT_EQ(bRenderState.secondColourStage, 0);
    bSpecularEnabled = 1;
    // Lighting off: nothing lit, one channel.
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    EXPECT_FALSE(gxGet().channels[GX_COLOR0].lighting);
    EXPECT_EQ(Mask(GX_COLOR1), 0u);
}

}   // namespace
