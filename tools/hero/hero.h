// The demo hero, Gulpo, made from primitives: a round body with eyes and a
// tuft, arms, legs and shoes, each a rigid mesh on its own node below a hip
// and the motion node, whose travel is the root motion. He faces -z, as the
// game's characters do (the travel below is along his facing). Segments at 60 frames
// a second, one after the other: "breathe" (frames 0 to 59), "walk" (60 to
// 99, 80 units a cycle), "run" (100 to 129, 180 units a cycle), "jump" (130
// to 169); then the moves of a character in the air and on ledges, none of
// which travels: "jumplaunch", "jumpfall", "jumpland", "hardlanding",
// "deathfall", "jumphover", "ledgewobble", "ledgestepback", "ledgegrab",
// "ledgegrabbreathe", "ledgeonehandgrab", "ledgeonehandbreathe" and "idle";
// last the three that do: "ledgepullup" (up 60 and forward 91, over a
// ledge), "ledgegrableft" and "ledgegrabright" (35 to the side); after the
// rev roll, butt bounce, wall kick, punches, death, ghost call, cheer, chomp
// and ribbon run, the traversal moves: "bargrab", "bargrabbreathe",
// "firemanspole", "firemanspolebreathe", "climbbreathe", "climbgrab", and
// "climbup", "climbdown", "climbleft" and "climbright", which travel 40 up
// or down and 35 to his left (+x) or right. Its
// textures, by package entry name: "hero_skin.tex", "hero_shoe.tex" (a
// checker that repeats), "hero_tuft.tex" (colour key) and "hero_shine.tex"
// (alpha). Empty nodes mark the places the game follows or hangs things
// on: "spine", "head" (the body's centre), "mouth", "attach1" (the held
// dot), "left_eye" and "right_eye" are the eyes, and "lfingers1" and
// "rfingers1" the fists. A second level of detail, "hero_lod1.act", has the same nodes
// with coarser spheres; the clips also come as an animation set of their
// own, "hero_anims.act", for a package of its own. The head the face
// attachments wear is an actor apart: a ball in the skin's colour with an
// open mouth, or closed (the mouth node draws nothing), untextured, its
// nodes "head" and "mouth"; the open head's "head" node has morph targets 1
// to 6 that shape its face (heroHead.cpp).
#pragma once
#include <string>
#include <vector>

#include "actor/actor.h"
#include "texture/texture.h"

// Pi, for the builders' curves.
inline constexpr float kPi = 3.14159265f;

struct HeroTexture {
    std::string entry;
    TexSource source;
};

// The hero's actor source and textures, at level of detail 0 or 1.
void heroMake(ActrSource* actor, std::vector<HeroTexture>* textures, int level = 0);
// Writes the hero into a package's contents folder: ACTR/hero.act,
// ACTR/hero_lod1.act and the textures in TEXR; false, with the reason, when
// a file cannot be written.
bool heroWrite(const std::string& folder, std::string* error);
// Writes the hero's clips as ACTR/hero_anims.act into a package's contents folder.
bool heroWriteAnimations(const std::string& folder, std::string* error);
// The open head's morph targets (1 to 6; 0 names none).
constexpr int HERO_HEAD_MORPH_TARGETS = 6;
// The face attachments' head actor, its mouth open (with the morph targets) or closed.
void heroMakeHead(ActrSource* actor, bool open = true);
// A key turning about x by the angle (radians) at the frame.
ActrKey4 heroTurnX(uint16_t frame, float angle);
// A face part by its mesh name: a mouth, an eye, the held dot
// ("gulpo_mundot_m") or a ghost's eye white or pupil; false for another name.
bool heroMakeFacePart(ActrSource* actor, const std::string& name);

// ------------------------------------------------------------ the shapes
// A box from `low` to `high` with a face of its own on each side, texture
// coordinates 0 to `repeat` across each face, in one colour (128 full).
void heroBox(ActrMesh* mesh, const float low[3], const float high[3], const uint8_t colour[4], float repeat,
             ActrBatch* batch);
// A sphere of `rings` rings and `segments` segments around `centre`, texture
// coordinates u around and v from the top.
void heroSphere(ActrMesh* mesh, const float centre[3], float radius, int rings, int segments,
                const uint8_t colour[4], ActrBatch* batch);
// A square of side `size` in the plane of `centre` facing along +z.
void heroQuad(ActrMesh* mesh, const float centre[3], float size, const uint8_t colour[4], ActrBatch* batch);
