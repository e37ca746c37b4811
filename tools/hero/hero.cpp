// The hero's nodes, meshes, keys, segments and textures.
#include "hero/hero.h"

#include <cmath>
#include <filesystem>

#include "bActor/bActorTypes.h"
#include "common/bigEndianWriter.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kFrames = 170;

const uint8_t kWhite[4] = {128, 128, 128, 128};
const uint8_t kBlack[4] = {8, 8, 12, 128};

struct HeroPose {
    float motionZ, hipY, lean, body, arms, legs, tuck;
};

// The pose at a frame of the hero's one animation.
HeroPose heroPose(int f)
{
    const float pi2 = 2.0f * kPi;
    HeroPose p{0, 50, 0, 0, 0, 0, 0};
    if (f < 60) {   // breathe
        const float s = std::sin(pi2 * float(f) / 60.0f);
        p.hipY = 50 + 1.5f * s;
        p.body = 0.03f * s;
        p.arms = 0.08f * s;
    } else if (f < 100) {   // walk: 80 units a cycle
        const float t = float(f - 60) / 40.0f, s = std::sin(pi2 * t);
        p.motionZ = 2.0f * float(f - 60);
        p.hipY = 50 + 2.0f * std::cos(2.0f * pi2 * t);
        p.lean = 0.06f;
        p.legs = 0.5f * s;
        p.arms = -0.4f * s;
    } else if (f < 130) {   // run: 180 units a cycle
        const float t = float(f - 100) / 30.0f, s = std::sin(pi2 * t);
        p.motionZ = 6.0f * float(f - 100);
        p.hipY = 47 + 5.0f * std::fabs(std::cos(pi2 * t));
        p.lean = 0.25f;
        p.legs = 1.0f * s;
        p.arms = -0.9f * s;
    } else {   // jump: crouch, up and down, land
        const float t = float(f - 130) / 39.0f;
        p.motionZ = 1.5f * float(f - 130);
        if (t < 0.2f) {
            p.hipY = 50 - 12.0f * std::sin(kPi * t / 0.2f);
        } else {
            const float u = (t - 0.2f) / 0.8f;
            p.hipY = 50 + 70.0f * std::sin(kPi * u);
            p.tuck = 0.7f * std::sin(kPi * u);
            p.arms = -2.4f * std::sin(kPi * u);
        }
    }
    return p;
}

ActrKey4 heroTurnX(uint16_t frame, float angle)
{
    return {frame, {std::sin(angle / 2.0f), 0.0f, 0.0f, std::cos(angle / 2.0f)}};
}

ActrNode heroNode(const char* name, int parent, float x, float y, float z)
{
    ActrNode node;
    node.name = name;
    node.parent = parent;
    node.position = {{0, {x, y, z}}};
    return node;
}

ActrNode heroMeshNode(const char* name, int parent, float x, float y, float z)
{
    ActrNode node = heroNode(name, parent, x, y, z);
    node.type = BACTORNODE_MESH;
    return node;
}

ActrBatch heroBatch(const char* texture)
{
    ActrBatch batch;
    batch.texture[0] = texture;
    return batch;
}

// A limb: a box hanging from its node, swinging about x by `swing` of the pose.
ActrNode heroLimb(const char* name, int parent, float x, float y, float width, float length, float sign,
                  float HeroPose::*swing)
{
    ActrNode node = heroMeshNode(name, parent, x, y, 0);
    const float low[3] = {-width / 2, -length, -width / 2}, high[3] = {width / 2, 0, width / 2};
    ActrBatch batch = heroBatch("hero_skin.tex");
    heroBox(&node.mesh, low, high, kWhite, 1.0f, &batch);
    node.mesh.passes[0].push_back(batch);
    for (int f = 0; f < kFrames; f++)
        node.rotation.push_back(heroTurnX(uint16_t(f), sign * heroPose(f).*swing));
    return node;
}

ActrNode heroShoe(const char* name, int parent, float sign)
{
    ActrNode node = heroMeshNode(name, parent, 0, -32, 0);
    const float low[3] = {-7, -10, -7}, high[3] = {7, 0, 13};
    ActrBatch batch = heroBatch("hero_shoe.tex");
    heroBox(&node.mesh, low, high, kWhite, 2.0f, &batch);
    node.mesh.passes[0].push_back(batch);
    for (int f = 0; f < kFrames; f++)
        node.rotation.push_back(heroTurnX(uint16_t(f), sign * 0.5f * heroPose(f).tuck));
    return node;
}

// An eye of spheres with 1 / coarse of the rings and segments of the nearest level.
ActrNode heroEye(const char* name, float x, int coarse)
{
    ActrNode node = heroMeshNode(name, 2, x, 12, 28);
    const float centre[3] = {0, 0, 0}, pupil[3] = {0, 0, 6.5f};
    ActrBatch white, black;
    heroSphere(&node.mesh, centre, 8, 8 / coarse, 12 / coarse, kWhite, &white);
    heroSphere(&node.mesh, pupil, 3.5f, 6 / coarse, 8 / coarse, kBlack, &black);
    node.mesh.passes[0] = {white, black};
    return node;
}

TexImage heroPicture(int size, uint32_t (*colour)(int x, int y, int size))
{
    TexImage image{size, size, {}};
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            for (int k = 0; k < 4; k++)
                image.rgba.push_back(uint8_t(colour(x, y, size) >> (24 - 8 * k)));
    return image;
}

HeroTexture heroTexture(const char* entry, int size, uint32_t (*colour)(int, int, int))
{
    HeroTexture texture{entry, {}};
    texFormatFromName("RGBA8", &texture.source.format);
    texture.source.frames = {heroPicture(size, colour)};
    return texture;
}

}   // namespace

void heroMake(ActrSource* actor, std::vector<HeroTexture>* textures, int level)
{
    const int coarse = level + 1;
    *actor = ActrSource{};
    ActrNode motion = heroNode("motion", -1, 0, 0, 0);
    ActrNode hip = heroNode("hip", 0, 0, 50, 0);
    ActrNode body = heroMeshNode("body", 1, 0, 30, 0);
    motion.position.clear();
    hip.position.clear();
    for (int f = 0; f < kFrames; f++) {
        const HeroPose p = heroPose(f);
        const uint16_t frame = uint16_t(f);
        motion.position.push_back({frame, {0, 0, p.motionZ}});
        hip.position.push_back({frame, {0, p.hipY, 0}});
        hip.rotation.push_back(heroTurnX(frame, p.lean));
        body.scale.push_back({frame, {1 - p.body / 2, 1 + p.body, 1 - p.body / 2}});
    }
    const float centre[3] = {0, 0, 0};
    ActrBatch skin = heroBatch("hero_skin.tex");
    heroSphere(&body.mesh, centre, 35, 12 / coarse, 18 / coarse, kWhite, &skin);
    body.mesh.passes[0].push_back(skin);

    ActrNode tuft = heroMeshNode("tuft", 2, 0, 34, 0);
    const float leaf[3] = {0, 10, 0};
    ActrBatch keyed = heroBatch("hero_tuft.tex");
    heroQuad(&tuft.mesh, leaf, 24, kWhite, &keyed);
    tuft.mesh.passes[1].push_back(keyed);
    ActrNode shine = heroMeshNode("shine", 2, 12, 16, 31);
    ActrBatch glow = heroBatch("hero_shine.tex");
    heroQuad(&shine.mesh, centre, 14, kWhite, &glow);
    shine.mesh.passes[2].push_back(glow);

    actor->nodes = {motion,
                    hip,
                    body,
                    heroEye("eyeL", -12, coarse),
                    heroEye("eyeR", 12, coarse),
                    tuft,
                    shine,
                    heroLimb("armL", 2, -37, 2, 8, 28, 1, &HeroPose::arms),
                    heroLimb("armR", 2, 37, 2, 8, 28, -1, &HeroPose::arms),
                    heroLimb("legL", 1, -14, 0, 10, 32, 1, &HeroPose::legs),
                    heroLimb("legR", 1, 14, 0, 10, 32, -1, &HeroPose::legs),
                    heroShoe("shoeL", 9, 1),
                    heroShoe("shoeR", 10, -1)};
    actor->segments = {{"breathe", 0, 59 * 1024, 1024, ""},
                       {"walk", 60 * 1024, 99 * 1024, 1024, ""},
                       {"run", 100 * 1024, 129 * 1024, 1024, ""},
                       {"jump", 130 * 1024, 169 * 1024, 1024, ""}};
    const float bounds[6] = {-45, 45, -10, 200, -40, 40};
    std::copy(bounds, bounds + 6, actor->bounds);

    textures->clear();
    textures->push_back(heroTexture("hero_skin.tex", 32, [](int x, int y, int) {
        return (x + y) % 8 < 4 ? 0xFFD628FFu : 0xF2C41EFFu;
    }));
    textures->push_back(heroTexture("hero_shoe.tex", 16, [](int x, int y, int) {
        return (x / 4 + y / 4) % 2 ? 0xDC1E1EFFu : 0xF0F0F0FFu;
    }));
    textures->push_back(heroTexture("hero_tuft.tex", 16, [](int x, int y, int size) {
        const float dx = (float(x) + 0.5f) / float(size) - 0.5f, dy = (float(y) + 0.5f) / float(size) - 0.5f;
        return dx * dx * 16.0f + dy * dy * 4.0f < 1.0f ? 0x30B030FFu : 0x30B03000u;
    }));
    textures->push_back(heroTexture("hero_shine.tex", 16, [](int x, int y, int size) {
        const float dx = (float(x) + 0.5f) / float(size) - 0.5f, dy = (float(y) + 0.5f) / float(size) - 0.5f;
        const float edge = 1.0f - 2.0f * std::sqrt(dx * dx + dy * dy);
        return 0xFFFFFF00u | uint32_t(edge > 0.0f ? edge * 255.0f : 0.0f);
    }));
    textures->back().source.blendMode = 1;   // additive
}

namespace {

// Builds the actor into ACTR/<name> of the folder.
bool heroWriteActor(const std::filesystem::path& root, const char* name, const ActrSource& actor, std::string* error)
{
    std::vector<uint8_t> file;
    if (!actrBuild(actor, &file, error))
        return false;
    std::error_code ignored;
    std::filesystem::create_directories(root / "ACTR", ignored);
    if (!writeWholeFile((root / "ACTR" / name).string(), file)) {
        *error = std::string("cannot write ") + name;
        return false;
    }
    return true;
}

}   // namespace

bool heroWrite(const std::string& folder, std::string* error)
{
    ActrSource actor, distant;
    std::vector<HeroTexture> textures;
    heroMake(&distant, &textures, 1);
    heroMake(&actor, &textures, 0);
    const std::filesystem::path root(folder);
    if (!heroWriteActor(root, "hero.act", actor, error) || !heroWriteActor(root, "hero_lod1.act", distant, error))
        return false;
    std::error_code ignored;
    std::filesystem::create_directories(root / "TEXR", ignored);
    for (const HeroTexture& texture : textures) {
        std::vector<uint8_t> bytes;
        if (!texBuild(texture.source, &bytes, error))
            return false;
        if (!writeWholeFile((root / "TEXR" / texture.entry).string(), bytes)) {
            *error = "cannot write " + texture.entry;
            return false;
        }
    }
    return true;
}

bool heroWriteAnimations(const std::string& folder, std::string* error)
{
    ActrSource actor;
    std::vector<HeroTexture> textures;
    heroMake(&actor, &textures);
    return heroWriteActor(std::filesystem::path(folder), "hero_anims.act", actrAnimationSet(actor), error);
}
