// The hero's nodes, meshes, keys, segments and textures.
#include "hero/hero.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "bActor/bActorTypes.h"
#include "common/bigEndianWriter.h"

namespace {


const uint8_t kWhite[4] = {128, 128, 128, 128};
const uint8_t kBlack[4] = {8, 8, 12, 128};

// The pose of a frame: the motion node's travel (the root motion), the hip's
// height and lean, the body's squash, the limbs' swings (the two arms and
// the two legs opposite ways), each arm's lift toward the front and up (the
// same way on both sides) and the feet's tuck.
struct HeroPose {
    float motionX, motionY, motionZ, hipY, lean, body, arms, legs, tuck, liftL, liftR;
};

// A segment of the one animation: its name, its length in frames and its
// pose at a frame f of it (from 0) and at the fraction t of the way from its
// first frame to its last.
struct HeroSegment {
    const char* name;
    int frames;
    void (*pose)(HeroPose* p, float f, float t);
};

float heroSmooth(float t)
{
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    return t * t * (3.0f - 2.0f * t);
}

// Both arms raised over the head, gripping a ledge in front (the hang).
constexpr float kReach = -2.8f;

void heroHang(HeroPose* p, float t, float right, float left)
{
    const float s = std::sin(2.0f * kPi * t);
    p->liftR = right;
    p->liftL = left;
    p->legs = 0.08f * s;
    p->body = 0.02f * s;
}

// Curled into a ball by `curl` (0 standing, 1 round), turned over by `spin`.
void heroBall(HeroPose* p, float curl, float spin)
{
    p->hipY = 50 - 15.0f * curl;
    p->tuck = 0.9f * curl;
    p->arms = 0.6f * curl;
    p->liftL = p->liftR = -0.8f * curl;
    p->lean = 0.6f * curl + spin;
}

// The squash of a landing `depth` deep, the arms flung out.
void heroSquash(HeroPose* p, float t, float depth)
{
    const float k = std::sin(kPi * t);
    p->hipY = 50 - depth * k;
    p->body = -0.2f * k;
    p->arms = 0.7f * k;
}

// A jab: the arm `lift` thrust forward by `reach` (0 at the side, 1 level in
// front), the body leaning into it.
void heroJab(HeroPose* p, float HeroPose::*lift, float reach)
{
    p->*lift = -1.6f * reach;
    p->lean = 0.2f * reach;
    p->hipY = 50 - 4.0f * reach;
}

// Both arms reaching up onto a ledge or bar over the first half of `t`.
void heroGrab(HeroPose* p, float t)
{
    heroHang(p, 0.0f, kReach * heroSmooth(2.0f * t), kReach * heroSmooth(2.0f * t));
}

// Hugging a fireman's pole in front of him by `grip` (0 free, 1 holding),
// the legs wrapped round it, with a small bob at the fraction t of a cycle.
void heroPoleHug(HeroPose* p, float grip, float t)
{
    const float s = std::sin(2.0f * kPi * t);
    p->liftL = p->liftR = -1.5f * grip + 0.05f * s;
    p->arms = -0.3f * grip;
    p->tuck = 0.5f * grip;
    p->legs = 0.25f * grip;
    p->hipY = 50 + 1.0f * s;
}

// Spread on a wall, a hand and the opposite foot reaching up by turns
// (`reach` the size of the stretch) at the fraction t of a cycle.
void heroClimb(HeroPose* p, float t, float reach)
{
    const float s = std::sin(2.0f * kPi * t);
    p->liftL = -2.4f + reach * s;
    p->liftR = -2.4f - reach * s;
    p->legs = 1.2f * reach * s;
    p->tuck = 0.3f;
    p->lean = -0.1f;
}

// A run cycle of 30 frames, 180 units: the stride and bounce from `hipY`,
// leaning by `lean`, the arms held `armsBack` and swinging by `armSwing`.
void heroRun(HeroPose* p, float f, float hipY, float lean, float armsBack, float armSwing)
{
    const float u = f / 30.0f, s = std::sin(2.0f * kPi * u);
    p->motionZ = 6.0f * f;
    p->hipY = hipY + 5.0f * std::fabs(std::cos(2.0f * kPi * u));
    p->lean = lean;
    p->legs = s;
    p->arms = armsBack + armSwing * s;
}

// The hero's segments, in frame order; breathe, walk, run and jump come first.
const HeroSegment kSegments[] = {
    {"breathe", 60,
     [](HeroPose* p, float f, float) {
         const float s = std::sin(2.0f * kPi * f / 60.0f);
         p->hipY = 50 + 1.5f * s;
         p->body = 0.03f * s;
         p->arms = 0.08f * s;
     }},
    {"walk", 40,   // 80 units a cycle
     [](HeroPose* p, float f, float) {
         const float u = f / 40.0f, s = std::sin(2.0f * kPi * u);
         p->motionZ = 2.0f * f;
         p->hipY = 50 + 2.0f * std::cos(2.0f * 2.0f * kPi * u);
         p->lean = 0.06f;
         p->legs = 0.5f * s;
         p->arms = -0.4f * s;
     }},
    {"run", 30, [](HeroPose* p, float f, float) { heroRun(p, f, 47.0f, 0.25f, 0.0f, -0.9f); }},
    {"jump", 40,   // crouch, up and down, land
     [](HeroPose* p, float f, float t) {
         p->motionZ = 1.5f * f;
         if (t < 0.2f) {
             p->hipY = 50 - 12.0f * std::sin(kPi * t / 0.2f);
         } else {
             const float u = (t - 0.2f) / 0.8f;
             p->hipY = 50 + 70.0f * std::sin(kPi * u);
             p->tuck = 0.7f * std::sin(kPi * u);
             p->arms = -2.4f * std::sin(kPi * u);
         }
     }},
    {"jumplaunch", 12,   // a crouch and a spring, arms thrown up
     [](HeroPose* p, float, float t) {
         p->hipY = 50 - 10.0f * std::sin(kPi * t);
         p->liftL = p->liftR = -2.0f * t;
         p->tuck = 0.4f * t;
     }},
    {"jumpfall", 20,   // arms up, legs kicking
     [](HeroPose* p, float, float t) {
         const float s = std::sin(2.0f * kPi * t);
         p->liftL = p->liftR = -2.0f;
         p->legs = 0.3f * s;
         p->tuck = 0.4f;
     }},
    {"jumpland", 12,   // a squash on touching down
     [](HeroPose* p, float, float t) {
         const float k = std::sin(kPi * t);
         p->hipY = 50 - 8.0f * k;
         p->body = -0.1f * k;
         p->liftL = p->liftR = -0.8f * (1.0f - t);
     }},
    {"hardlanding", 30,   // a deep squash, arms out to the sides
     [](HeroPose* p, float, float t) {
         const float k = std::sin(kPi * t);
         p->hipY = 50 - 18.0f * k;
         p->body = -0.25f * k;
         p->lean = 0.3f * k;
         p->arms = 0.8f * k;
     }},
    {"deathfall", 40,   // flailing
     [](HeroPose* p, float, float t) {
         const float s = std::sin(4.0f * kPi * t);
         p->liftL = -1.5f + 1.2f * s;
         p->liftR = -1.5f - 1.2f * s;
         p->legs = 0.7f * s;
         p->lean = -0.3f;
     }},
    {"jumphover", 30,   // arms flapping
     [](HeroPose* p, float, float t) {
         const float s = std::sin(6.0f * kPi * t);
         p->liftL = p->liftR = -1.6f + 0.5f * s;
         p->tuck = 0.5f;
     }},
    {"ledgewobble", 60,   // leaning out over an edge, arms wheeling
     [](HeroPose* p, float, float t) {
         const float s = std::sin(4.0f * kPi * t);
         p->lean = 0.35f + 0.1f * s;
         p->liftL = -1.6f - 1.2f * s;
         p->liftR = -1.6f + 1.2f * s;
     }},
    {"ledgestepback", 20,   // pulled back upright from the edge
     [](HeroPose* p, float, float t) {
         p->lean = 0.35f * (1.0f - heroSmooth(t)) - 0.1f * std::sin(kPi * t);
         p->arms = 0.3f * std::sin(kPi * t);
     }},
    {"ledgegrab", 12, [](HeroPose* p, float, float t) { heroGrab(p, t); }},
    {"ledgegrabbreathe", 60, [](HeroPose* p, float, float t) { heroHang(p, t, kReach, kReach); }},
    {"ledgeonehandgrab", 12,
     [](HeroPose* p, float, float t) { heroHang(p, 0.0f, kReach * heroSmooth(2.0f * t), 0.0f); }},
    {"ledgeonehandbreathe", 60,
     [](HeroPose* p, float, float t) {
         heroHang(p, t, kReach, 0.3f * std::sin(2.0f * kPi * t));
         p->lean = 0.1f;
     }},
    {"idle", 90,   // a look round: a sway and a scratch of the head
     [](HeroPose* p, float, float t) {
         const float s = std::sin(2.0f * kPi * t);
         p->hipY = 50 + 1.0f * s;
         p->lean = -0.08f * s;
         p->liftR = -2.6f * std::sin(kPi * heroSmooth(2.0f * t - 0.5f));
     }},
    {"ledgepullup", 40,   // from the hang up 60 and over the ledge 91: root motion
     [](HeroPose* p, float, float t) {
         p->motionY = 60.0f * heroSmooth(t / 0.6f);
         p->motionZ = 91.0f * heroSmooth((t - 0.3f) / 0.7f);
         p->liftL = p->liftR = kReach * (1.0f - heroSmooth((t - 0.4f) / 0.6f));
         p->tuck = 0.6f * std::sin(kPi * t);
         p->lean = 0.3f * std::sin(kPi * t);
     }},
    {"ledgegrableft", 30,   // a hand-over-hand step of 35 to the hero's left: root motion
     [](HeroPose* p, float, float t) {
         heroHang(p, t, kReach, kReach + 0.4f * std::sin(kPi * t));
         p->motionX = -35.0f * heroSmooth(t);
     }},
    {"ledgegrabright", 30,   // the same to the right
     [](HeroPose* p, float, float t) {
         heroHang(p, t, kReach + 0.4f * std::sin(kPi * t), kReach);
         p->motionX = 35.0f * heroSmooth(t);
     }},
    // The rev roll: curling into a ball, the ball turning over and over, its
    // skid and the uncurling of a cancel.
    {"revrollstart", 20, [](HeroPose* p, float, float t) { heroBall(p, heroSmooth(t), 0.0f); }},
    {"revroll", 20, [](HeroPose* p, float, float t) { heroBall(p, 1.0f, 2.0f * kPi * t); }},
    {"revrollslide", 20,
     [](HeroPose* p, float, float t) { heroBall(p, 1.0f, 0.4f + 0.1f * std::sin(2.0f * kPi * t)); }},
    {"revrollcancel", 15, [](HeroPose* p, float, float t) { heroBall(p, 1.0f - heroSmooth(t), 0.0f); }},
    // The butt bounce: a tuck with the arms thrown up on the way up, then the
    // squash of the slam; the stomp the same, slower and deeper.
    {"buttbouncestart", 20,
     [](HeroPose* p, float, float t) {
         p->tuck = 0.8f * heroSmooth(2.0f * t);
         p->liftL = p->liftR = -2.4f * heroSmooth(2.0f * t);
         p->lean = -0.3f * std::sin(kPi * t);
     }},
    {"buttbounceend", 20, [](HeroPose* p, float, float t) { heroSquash(p, t, 14.0f); }},
    {"stompstart", 20,
     [](HeroPose* p, float, float t) {
         p->tuck = 0.8f * heroSmooth(t);
         p->liftL = p->liftR = -2.8f * heroSmooth(t);
     }},
    {"stompfall", 20,
     [](HeroPose* p, float, float t) {
         p->tuck = 0.2f;
         p->legs = 0.1f * std::sin(2.0f * kPi * t);
         p->liftL = p->liftR = -2.8f;
     }},
    {"stompland", 20, [](HeroPose* p, float, float t) { heroSquash(p, t, 20.0f); }},
    // The wall kick: a crouch against the wall, the scramble of feet on it,
    // and the spring away from it.
    {"walljumpstart", 12,
     [](HeroPose* p, float, float t) {
         p->tuck = 0.6f * heroSmooth(t);
         p->lean = -0.4f * heroSmooth(t);
         p->liftL = p->liftR = -1.0f * heroSmooth(t);
     }},
    {"walljumpscramble", 20,
     [](HeroPose* p, float, float t) {
         const float s = std::sin(4.0f * kPi * t);
         p->lean = -0.4f;
         p->legs = 0.8f * s;
         p->liftL = -1.4f + 0.6f * s;
         p->liftR = -1.4f - 0.6f * s;
     }},
    {"walljumpend", 16,
     [](HeroPose* p, float, float t) {
         p->tuck = 0.6f * (1.0f - heroSmooth(t));
         p->lean = 0.3f * std::sin(kPi * t);
         p->liftL = p->liftR = -2.2f * heroSmooth(t);
     }},
    // The punch combo: a right jab, a left jab, each with its pull back, and
    // a two-fisted lunge that carries him 60 forward.
    {"punch1", 14, [](HeroPose* p, float, float t) { heroJab(p, &HeroPose::liftR, heroSmooth(3.0f * t)); }},
    {"punch1end", 12, [](HeroPose* p, float, float t) { heroJab(p, &HeroPose::liftR, 1.0f - heroSmooth(t)); }},
    {"punch2", 14, [](HeroPose* p, float, float t) { heroJab(p, &HeroPose::liftL, heroSmooth(3.0f * t)); }},
    {"punch2end", 12, [](HeroPose* p, float, float t) { heroJab(p, &HeroPose::liftL, 1.0f - heroSmooth(t)); }},
    {"punch3", 24,
     [](HeroPose* p, float, float t) {
         const float reach = std::sin(kPi * heroSmooth(1.5f * t));
         p->motionZ = 60.0f * heroSmooth(2.0f * t);
         p->hipY = 50 + 12.0f * std::sin(kPi * t);
         p->lean = 0.4f * reach;
         p->tuck = 0.3f * reach;
         p->liftL = p->liftR = -1.6f * reach;
     }},
    // The death: he staggers, sinks and falls back, arms flung out, and lies still.
    {"death", 50,
     [](HeroPose* p, float, float t) {
         const float fall = heroSmooth(1.6f * t);
         p->hipY = 50 - 28.0f * fall;
         p->lean = -1.3f * fall;
         p->arms = 0.9f * fall;
         p->tuck = 0.4f * std::sin(kPi * heroSmooth(2.0f * t));
     }},
    // The ghost call: both arms raised, swaying as he calls.
    {"ghostcall", 40,
     [](HeroPose* p, float f, float) {
         const float s = std::sin(2.0f * kPi * f / 40.0f);
         p->liftL = -2.4f + 0.3f * s;
         p->liftR = -2.4f - 0.3f * s;
         p->body = 0.04f * s;
     }},
    // The cheer: the right arm goes up, holds the prize over his head with a
    // bounce, and comes down again.
    {"celebration_start", 20, [](HeroPose* p, float, float t) { p->liftR = -2.9f * heroSmooth(t); }},
    {"celebration_middle", 30,
     [](HeroPose* p, float f, float) {
         const float s = std::sin(2.0f * kPi * f / 30.0f);
         p->liftR = -2.9f;
         p->hipY = 50 + 3.0f * s;
         p->legs = 0.1f * s;
     }},
    {"celebration_end", 20, [](HeroPose* p, float, float t) { p->liftR = -2.9f * (1.0f - heroSmooth(t)); }},
    // The ghost chomp: he leans in and bites twice, the body squashing with each bite.
    {"chompghost", 36,
     [](HeroPose* p, float, float t) {
         const float bite = std::fabs(std::sin(2.0f * kPi * t));
         p->lean = 0.35f * std::sin(kPi * t);
         p->body = -0.15f * bite;
         p->arms = 0.3f * bite;
     }},
    // The run under the ribbon pill: the run's stride and speed, leaning
    // further in, the arms swept back behind him with a small swing.
    {"ribbonrun", 30, [](HeroPose* p, float f, float) { heroRun(p, f, 46.0f, 0.45f, 1.1f, -0.2f); }},
    // Hanging from a bar: the grab, then the hang with the legs swinging.
    {"bargrab", 12, [](HeroPose* p, float, float t) { heroGrab(p, t); }},
    {"bargrabbreathe", 60,
     [](HeroPose* p, float, float t) {
         heroHang(p, t, kReach, kReach);
         p->legs = 0.2f * std::sin(2.0f * kPi * t);
     }},
    // On a fireman's pole: taking hold, then holding on as he slides.
    {"firemanspole", 20, [](HeroPose* p, float, float t) { heroPoleHug(p, heroSmooth(2.0f * t), 0.0f); }},
    {"firemanspolebreathe", 60, [](HeroPose* p, float, float t) { heroPoleHug(p, 1.0f, t); }},
    // On a climbable wall: holding on, the grab onto it, and a step of 40 up
    // or down or 35 to his left (+x) or right: root motion. The steps keep
    // within the travel of the moves before them (the motion node's keys are
    // quantised over their whole range, which must not change under them):
    // the step down comes down from 40 to 0.
    {"climbbreathe", 60, [](HeroPose* p, float, float t) { heroClimb(p, t, 0.1f); }},
    {"climbgrab", 12,
     [](HeroPose* p, float, float t) {
         heroClimb(p, 0.0f, 0.0f);
         p->liftL = p->liftR = -2.4f * heroSmooth(2.0f * t);
     }},
    {"climbup", 30,
     [](HeroPose* p, float, float t) {
         heroClimb(p, t, 0.4f);
         p->motionY = 40.0f * heroSmooth(t);
     }},
    {"climbdown", 30,
     [](HeroPose* p, float, float t) {
         heroClimb(p, t, 0.4f);
         p->motionY = 40.0f * (1.0f - heroSmooth(t));
     }},
    {"climbleft", 30,
     [](HeroPose* p, float, float t) {
         heroClimb(p, t, 0.4f);
         p->motionX = -35.0f * heroSmooth(t);
     }},
    {"climbright", 30,
     [](HeroPose* p, float, float t) {
         heroClimb(p, t, 0.4f);
         p->motionX = 35.0f * heroSmooth(t);
     }},
};

// Segments that play others' frames under a name of their own, from the
// first frame of one to the last of another: riding a dot chain he flaps
// along as he hovers (the chain carries him), and the maze runner's cheer
// for a cleared maze is the whole cheer, arm up, bounce and down (the frames
// cost Zarvos Pit's package nothing more).
const struct {
    const char* name;
    const char* from;
    const char* to;
} kSegmentAliases[] = {{"munchain", "jumphover", "jumphover"},
                       {"celebration", "celebration_start", "celebration_end"}};

// The events of the segments: on a node, a number of frames into a segment.
struct HeroEvent {
    const char* segment;
    int frame;
    const char* node;
    const char* name;
    const char* data;
};

// A footfall as each shoe lands (the left at the walk's start, the right half
// a cycle on), each punch's blow from the arm's thrust to its reach, and the
// ghost chomp's first bite. The attack events take one word, as their rows
// read one (its value unused): an event short of its words is dropped.
const HeroEvent kEvents[] = {
    {"walk", 0, "shoeL", "animevent_playsound", "s_zp_footstep"},
    {"walk", 20, "shoeR", "animevent_playsound", "s_zp_footstep"},
    {"punch1", 2, "rfingers1", "animevent_playerattackstart", "1"},
    {"punch1", 10, "rfingers1", "animevent_playerattackend", "1"},
    {"punch2", 2, "lfingers1", "animevent_playerattackstart", "1"},
    {"punch2", 10, "lfingers1", "animevent_playerattackend", "1"},
    {"punch3", 4, "rfingers1", "animevent_playerattackstart", "1"},
    {"punch3", 18, "rfingers1", "animevent_playerattackend", "1"},
    {"chompghost", 9, "mouth", "animevent_chompghost", "1"},
};


int heroFrameCount()
{
    int frames = 0;
    for (const HeroSegment& segment : kSegments)
        frames += segment.frames;
    return frames;
}

// The pose at a frame of the hero's one animation.
HeroPose heroPose(int f)
{
    for (const HeroSegment& segment : kSegments) {
        if (f < segment.frames) {
            HeroPose p{0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0};
            segment.pose(&p, float(f), float(f) / float(segment.frames - 1));
            return p;
        }
        f -= segment.frames;
    }
    return HeroPose{0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0};
}

// Half round about y, then leaning forward (toward -z) by `lean`: the
// half turn about the axis halfway between y and -z.
ActrKey4 heroTurnedRound(uint16_t frame, float lean)
{
    return {frame, {0.0f, std::cos(lean / 2.0f), -std::sin(lean / 2.0f), 0.0f}};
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

// A limb: a box hanging from its node, swinging about x by `swing` of the
// pose (signed by the side) and raised by `lift`, when given.
ActrNode heroLimb(const char* name, int parent, float x, float y, float width, float length, float sign,
                  float HeroPose::*swing, float HeroPose::*lift = nullptr)
{
    ActrNode node = heroMeshNode(name, parent, x, y, 0);
    const float low[3] = {-width / 2, -length, -width / 2}, high[3] = {width / 2, 0, width / 2};
    ActrBatch batch = heroBatch("hero_skin.tex");
    heroBox(&node.mesh, low, high, kWhite, 1.0f, &batch);
    node.mesh.passes[0].push_back(batch);
    for (int f = 0, frames = heroFrameCount(); f < frames; f++) {
        const HeroPose p = heroPose(f);
        node.rotation.push_back(heroTurnX(uint16_t(f), sign * p.*swing + (lift ? p.*lift : 0.0f)));
    }
    return node;
}

ActrNode heroShoe(const char* name, int parent, float sign)
{
    ActrNode node = heroMeshNode(name, parent, 0, -32, 0);
    const float low[3] = {-7, -10, -7}, high[3] = {7, 0, 13};
    ActrBatch batch = heroBatch("hero_shoe.tex");
    heroBox(&node.mesh, low, high, kWhite, 2.0f, &batch);
    node.mesh.passes[0].push_back(batch);
    for (int f = 0, frames = heroFrameCount(); f < frames; f++)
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

ActrKey4 heroTurnX(uint16_t frame, float angle)
{
    return {frame, {std::sin(angle / 2.0f), 0.0f, 0.0f, std::cos(angle / 2.0f)}};
}

void heroMake(ActrSource* actor, std::vector<HeroTexture>* textures, int level)
{
    const int coarse = level + 1;
    *actor = ActrSource{};
    ActrNode motion = heroNode("motion", -1, 0, 0, 0);
    ActrNode hip = heroNode("hip", 0, 0, 50, 0);
    ActrNode body = heroMeshNode("body", 1, 0, 30, 0);
    // The game's characters face -z: the hero is made facing +z and turned
    // half round at the hip, his travel turned with him.
    motion.position.clear();
    hip.position.clear();
    for (int f = 0, frames = heroFrameCount(); f < frames; f++) {
        const HeroPose p = heroPose(f);
        const uint16_t frame = uint16_t(f);
        motion.position.push_back({frame, {-p.motionX, p.motionY, -p.motionZ}});
        hip.position.push_back({frame, {0, p.hipY, 0}});
        hip.rotation.push_back(heroTurnedRound(frame, p.lean));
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
                    heroEye("left_eye", -12, coarse),
                    heroEye("right_eye", 12, coarse),
                    tuft,
                    shine,
                    heroLimb("armL", 2, -37, 2, 8, 28, 1, &HeroPose::arms, &HeroPose::liftL),
                    heroLimb("armR", 2, 37, 2, 8, 28, -1, &HeroPose::arms, &HeroPose::liftR),
                    heroLimb("legL", 1, -14, 0, 10, 32, 1, &HeroPose::legs),
                    heroLimb("legR", 1, 14, 0, 10, 32, -1, &HeroPose::legs),
                    heroShoe("shoeL", 9, 1),
                    heroShoe("shoeR", 10, -1),
                    // Places the game follows or attaches to, drawing nothing: the
                    // spine and the head at the body's centre (the round body is his
                    // head), the mouth and the held dot's place in front of it, and
                    // the fists at the ends of the arms.
                    heroNode("spine", 1, 0, 30, 0),
                    heroNode("head", 2, 0, 0, 0),
                    heroNode("mouth", 14, 0, -12, 30),
                    heroNode("attach1", 14, 0, -12, 42),
                    heroNode("lfingers1", 7, 0, -28, 0),
                    heroNode("rfingers1", 8, 0, -28, 0)};
    actor->segments.clear();
    int first = 0;
    for (const HeroSegment& segment : kSegments) {
        actor->segments.push_back({segment.name, first * 1024, (first + segment.frames - 1) * 1024, 1024, ""});
        for (const HeroEvent& event : kEvents)
            if (std::string(segment.name) == event.segment)
                for (ActrNode& node : actor->nodes)
                    if (node.name == event.node)
                        node.events.push_back({first + event.frame, event.name, event.data, 0});
        first += segment.frames;
    }
    for (const auto& alias : kSegmentAliases) {
        const auto named = [&](const char* name) {
            return std::find_if(actor->segments.begin(), actor->segments.end(),
                                [&](const ActrSegment& segment) { return segment.name == name; });
        };
        const auto from = named(alias.from), to = named(alias.to);
        if (from != actor->segments.end() && to != actor->segments.end()) {
            ActrSegment copy = *from;
            copy.name = alias.name;
            copy.lastFrame = to->lastFrame;
            actor->segments.push_back(copy);
        }
    }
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
