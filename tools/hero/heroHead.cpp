// The head the face attachments wear: a ball in the skin's colour with the
// mouth's node 12 below and 30 in front of its centre (the front is +z, as
// for every face part), open (a dark ball inside the mouth) or closed (the
// node draws nothing).
// Its meshes are display lists, so that the morph targets of the open head
// name each vertex of the ball once.
//
// The open head's morph targets move the vertices of the front of the ball,
// each by how near it lies to the part of the face it shapes:
//   1 the jaw drops: below the mouth, down by up to 8;
//   2 the mouth widens: about the mouth, out along x by a quarter and up by 2;
//   3 the mouth rounds: about the mouth, forward by up to 6;
//   4 the brow rises: about the brow (14 above the centre), up by up to 5;
//   5 the ghost call's pucker: about the mouth, drawn in by a third towards it
//     and pushed forward by up to 8;
//   6 the face squashes: the whole front, a tenth nearer the centre's height.
// Target 0 names none.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "bActor/bActorTypes.h"
#include "bDisplay/bPrimitive.h"
#include "hero/hero.h"

namespace {


// Just inside the hero's round body (35), so that his body's own look shows
// and the face stands out of it where the mouths, eyes and morphs reach.
constexpr float kHeadRadius = 34.5f;
constexpr float kMouth[3] = {0.0f, -12.0f, 30.0f};
constexpr float kBrow[3] = {0.0f, 14.0f, 32.0f};
constexpr float kFrontZ = 20.0f;   // vertices further forward than this are morphed

// 1 at the place, falling to 0 at the reach.
float Nearness(const float* p, const float* place, float reach)
{
    const float d = std::sqrt((p[0] - place[0]) * (p[0] - place[0]) + (p[1] - place[1]) * (p[1] - place[1]) +
                              (p[2] - place[2]) * (p[2] - place[2]));
    return std::max(0.0f, 1.0f - d / reach);
}

// The offset target (1 to 6) gives the vertex at p.
void HeadTargetOffset(int target, const float* p, float* offset)
{
    const float mouth = Nearness(p, kMouth, 24.0f);
    offset[0] = offset[1] = offset[2] = 0.0f;
    switch (target) {
    case 1:
        if (p[1] < kMouth[1] + 4.0f)
            offset[1] = -8.0f * mouth;
        break;
    case 2:
        offset[0] = 0.25f * p[0] * mouth;
        offset[1] = 2.0f * mouth;
        break;
    case 3:
        offset[2] = 6.0f * mouth;
        break;
    case 4:
        offset[1] = 5.0f * Nearness(p, kBrow, 20.0f);
        break;
    case 5:
        offset[0] = -(p[0] - kMouth[0]) * mouth / 3.0f;
        offset[1] = -(p[1] - kMouth[1]) * mouth / 3.0f;
        offset[2] = 8.0f * mouth;
        break;
    case 6:
        offset[1] = -0.1f * p[1];
        break;
    }
}

// The head's six targets over the front of the ball's vertices.
void AddHeadMorphs(ActrNode* head)
{
    head->hasMorph = true;
    ActrMorph& morph = head->morph;
    morph.targets.assign(HERO_HEAD_MORPH_TARGETS, {});
    const std::vector<ActrVertex>& vertices = head->mesh.vertices;
    for (uint32_t v = 0; v < vertices.size(); v++) {
        const ActrVertex& vertex = vertices[v];
        if (vertex.position[2] <= kFrontZ)
            continue;
        ActrMorphVertex base;
        base.vertex = v;
        std::copy(vertex.position, vertex.position + 3, base.position);
        std::copy(vertex.normal, vertex.normal + 3, base.normal);
        morph.base.push_back(base);
        for (int target = 1; target <= HERO_HEAD_MORPH_TARGETS; target++) {
            ActrMorphVertex offset;
            offset.vertex = v;
            HeadTargetOffset(target, vertex.position, offset.position);
            morph.targets[size_t(target - 1)].push_back(offset);
        }
    }
}

ActrNode HeadMeshNode(const char* name, int parent)
{
    ActrNode node;
    node.name = name;
    node.parent = parent;
    node.type = BACTORNODE_MESH;
    node.mesh.kind = ACTR_MESH_DISPLAYLIST;
    return node;
}

// The head's clips: its mouth opening and shutting (by its scale) and the
// head's nod, at a frame f of each from its start, keyed every keyStep
// frames (on each bite's open and shut) and on the last: the static world's
// package has little room, and the frames between are interpolated.
struct HeadSegment {
    const char* name;
    int frames;
    int keyStep;
    float (*mouth)(float f);
    float (*nod)(float f);
};

float headStill(float) { return 0.0f; }

// Two bites in 16 frames, open and shut.
float headBite(float f) { return std::fabs(std::sin(kPi * f / 8.0f)); }

const HeadSegment kHeadSegments[] = {
    {"chomp", 16, 4, headBite, headStill},
    {"munchain", 16, 4, headBite, headStill},   // biting on as he rides a dot chain
    {"chompghost", 36, 9, [](float f) { return std::fabs(std::sin(kPi * f / 18.0f)); },
     [](float f) { return 0.2f * std::sin(kPi * f / 36.0f); }},
    {"celebrate", 30, 5, [](float f) { return 0.6f * std::sin(kPi * f / 30.0f); },
     [](float f) { return -0.25f * std::sin(kPi * f / 30.0f); }},
};

// The keys and segments of the head's clips: the mouth grows to 1.6 times when wide open.
void heroHeadClips(ActrSource* actor, ActrNode* head, ActrNode* mouth)
{
    int first = 0;
    for (const HeadSegment& segment : kHeadSegments) {
        for (int f = 0; f < segment.frames; f++) {
            if (f % segment.keyStep != 0 && f != segment.frames - 1)
                continue;
            const uint16_t frame = uint16_t(first + f);
            const float open = 1.0f + 0.6f * segment.mouth(float(f));
            mouth->scale.push_back({frame, {open, open, 1.0f}});
            if (segment.nod != headStill)   // the keys either side leave a still head unturned
                head->rotation.push_back(heroTurnX(frame, segment.nod(float(f))));
        }
        actor->segments.push_back({segment.name, first * 1024, (first + segment.frames - 1) * 1024, 1024, ""});
        first += segment.frames;
    }
    // The maze runner's cheer asks for "celebration": the cheer's frames under that name.
    const auto cheer = std::find_if(actor->segments.begin(), actor->segments.end(),
                                    [](const ActrSegment& segment) { return segment.name == "celebrate"; });
    ActrSegment celebration = *cheer;
    celebration.name = "celebration";
    actor->segments.push_back(celebration);
}

}   // namespace

void heroMakeHead(ActrSource* actor, bool open)
{
    *actor = ActrSource{};
    actor->vertexType = BVERTTYPE_DISPLAYLIST_INDEXED;
    const uint8_t skin[4] = {120, 100, 20, 128}, inside[4] = {60, 10, 10, 128};
    const float centre[3] = {0, 0, 0};
    ActrNode head = HeadMeshNode("head", -1);
    ActrBatch face;
    heroSphere(&head.mesh, centre, kHeadRadius, 12, 18, skin, &face);
    head.mesh.passes[0].push_back(face);
    ActrNode mouth = HeadMeshNode("mouth", 0);
    mouth.position = {{0, {kMouth[0], kMouth[1], kMouth[2]}}};
    if (open) {
        ActrBatch batch;
        heroSphere(&mouth.mesh, centre, 9, 6, 8, inside, &batch);
        mouth.mesh.passes[0].push_back(batch);
        AddHeadMorphs(&head);
    } else {
        mouth.type = 0;
    }
    heroHeadClips(actor, &head, &mouth);
    actor->nodes = {head, mouth};
    const float bounds[6] = {-36, 36, -36, 36, -36, 40};
    std::copy(bounds, bounds + 6, actor->bounds);
}
