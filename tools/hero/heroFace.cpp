// The face attachments' parts other than the head: the mouths, the eyes, the
// held dot and the ghosts' eye whites and pupils, each an actor of one mesh
// node drawn about the actor node it is fixed to (the front is +z).
#include <algorithm>
#include <string>

#include "bActor/bActorTypes.h"
#include "hero/hero.h"

namespace {

// A piece of a part: a box from low to high, or a ball about low of radius high[0].
struct HeroFacePiece {
    bool ball;
    float low[3];
    float high[3];
    uint8_t colour[4];
};

struct HeroFacePart {
    const char* name;
    HeroFacePiece pieces[2];
    int count;
};

#define DARK {20, 8, 8, 128}
#define RED {110, 20, 20, 128}
#define LID {120, 100, 20, 128}
#define WHITE {128, 128, 128, 128}
#define BLACK {8, 8, 12, 128}

// The hero's eyes stand out of his round body by 5 to 9 units and his mouth
// by 3 to 7; the ghosts' parts are bigger, paler and bluer.
const HeroFacePart kFaceParts[] = {
    {"breathe_m", {{false, {-6, -2, 3}, {6, 2, 7}, DARK}}, 1},
    {"concerned_m", {{false, {-8, -1, 3}, {8, 1, 7}, DARK}, {false, {-8, 1, 3}, {-4, 3, 7}, DARK}}, 2},
    {"o_m", {{true, {0, 0, 4}, {4}, DARK}}, 1},
    {"ooo_m", {{true, {0, 0, 4}, {6}, DARK}}, 1},
    {"sad_m", {{false, {-7, 0, 3}, {7, 2, 7}, DARK}, {false, {-9, -3, 3}, {-5, 0, 7}, DARK}}, 2},
    {"smile_m", {{false, {-8, -2, 3}, {8, 1, 7}, RED}, {false, {-11, 1, 3}, {-8, 4, 7}, RED}}, 2},
    {"smirk_m", {{false, {-2, -2, 3}, {9, 1, 7}, DARK}, {false, {9, 1, 3}, {12, 4, 7}, DARK}}, 2},
    {"straight_m", {{false, {-8, -1, 3}, {8, 1, 7}, DARK}}, 1},
    {"swim_m", {{false, {-4, -4, 3}, {4, 4, 7}, DARK}}, 1},
    {"gulpo_eye_left_m", {{true, {0, 0, 0}, {8.5f}, WHITE}, {true, {0, 0, 7}, {3.8f}, BLACK}}, 2},
    {"gulpo_eye_right_m", {{true, {0, 0, 0}, {8.5f}, WHITE}, {true, {0, 0, 7}, {3.8f}, BLACK}}, 2},
    {"l_blink_m", {{true, {0, 0, 0}, {8.5f}, WHITE}, {false, {-9, 0, 0}, {9, 9, 9}, LID}}, 2},
    {"r_blink_m", {{true, {0, 0, 0}, {8.5f}, WHITE}, {false, {-9, 0, 0}, {9, 9, 9}, LID}}, 2},
    {"l_closedeye_m", {{true, {0, 0, 0}, {8.5f}, LID}, {false, {-7, -1, 7}, {7, 1, 9}, BLACK}}, 2},
    {"r_closedeye_m", {{true, {0, 0, 0}, {8.5f}, LID}, {false, {-7, -1, 7}, {7, 1, 9}, BLACK}}, 2},
    {"l_deadeye_m", {{true, {0, 0, 0}, {8.5f}, WHITE}, {false, {-5, -5, 7}, {5, 5, 9}, BLACK}}, 2},
    {"r_deadeye_m", {{true, {0, 0, 0}, {8.5f}, WHITE}, {false, {-5, -5, 7}, {5, 5, 9}, BLACK}}, 2},
    {"gulpo_mundot_m", {{true, {0, 0, 0}, {7}, {128, 110, 20, 128}}}, 1},
    {"dorran_eyewhiteleft_m", {{true, {0, 0, 0}, {10}, {110, 120, 128, 128}}}, 1},
    {"dorran_eyewhiteright_m", {{true, {0, 0, 0}, {10}, {110, 120, 128, 128}}}, 1},
    {"dorran_pupilleft_left_m", {{true, {-4, 0, 8}, {4}, BLACK}}, 1},
    {"dorran_pupilright_left_m", {{true, {-4, 0, 8}, {4}, BLACK}}, 1},
    {"dorran_pupilleft_right_m", {{true, {4, 0, 8}, {4}, BLACK}}, 1},
    {"dorran_pupilright_right_m", {{true, {4, 0, 8}, {4}, BLACK}}, 1},
    {"moxa_eyewhiteleft_m", {{true, {0, 0, 0}, {9}, {128, 110, 120, 128}}}, 1},
    {"moxa_eyewhiteright_m", {{true, {0, 0, 0}, {9}, {128, 110, 120, 128}}}, 1},
    {"moxa_pupilleft_left_m", {{true, {-3, 0, 7}, {3.5f}, {40, 8, 30, 128}}}, 1},
    {"moxa_pupilright_left_m", {{true, {-3, 0, 7}, {3.5f}, {40, 8, 30, 128}}}, 1},
    {"moxa_pupilleft_right_m", {{true, {3, 0, 7}, {3.5f}, {40, 8, 30, 128}}}, 1},
    {"moxa_pupilright_right_m", {{true, {3, 0, 7}, {3.5f}, {40, 8, 30, 128}}}, 1},
};

#undef DARK
#undef RED
#undef LID
#undef WHITE
#undef BLACK

}   // namespace

bool heroMakeFacePart(ActrSource* actor, const std::string& name)
{
    for (const HeroFacePart& part : kFaceParts) {
        if (name != part.name)
            continue;
        *actor = ActrSource{};
        ActrNode node;
        node.name = "part";
        node.type = BACTORNODE_MESH;
        ActrBatch batch;
        for (int i = 0; i < part.count; i++) {
            const HeroFacePiece& piece = part.pieces[i];
            if (piece.ball)
                heroSphere(&node.mesh, piece.low, piece.high[0], 3, 4, piece.colour, &batch);
            else
                heroBox(&node.mesh, piece.low, piece.high, piece.colour, 1.0f, &batch);
        }
        node.mesh.passes[0].push_back(batch);
        actor->nodes = {node};
        const float bounds[6] = {-12, 12, -12, 12, -12, 12};
        std::copy(bounds, bounds + 6, actor->bounds);
        return true;
    }
    return false;
}
