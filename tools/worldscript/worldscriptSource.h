// World sources: the hand-written text a world script is built from.
//
// One statement a line; '#' starts a comment; words are separated by blanks,
// a word in double quotes may hold blanks. A block opens with its keyword and
// closes with "end":
//
//   <world settings>                      before the first sector
//   sector NAME [class CLASS]             NAME "World" is the global sector
//     <sector settings>
//     set FIELD=VALUE...                  the sector's own copy of its class
//     node KEYWORD NAME [class CLASS] [factory NAME]
//       <node settings>  node ... end     settings, then child nodes
//       set FIELD=VALUE...                the node's own copy of its class
//     end
//   end
//
// World: sectorpools, heappool BYTES, streamed, perlanguage,
//   worldgroup KIND [NAME] [KILOBYTES], sectorgroup KIND [NAME] [BLOCKS] [KILOBYTES],
//   drawcapacity N, scale F, vertices2d N, vertices3d N, rig LIGHTS,
//   callback PRIORITY before|after ... end (action lines), globalclass CLASS.
// Sector: ambient R G B [own], fog R G B NEAR FAR SECONDS [own], flip R G B,
//   inactive, invisible, packageneeded, alwaysloaded, outsiderooms,
//   visibilityneedspackage, updatesneedpackage, privatepool 0|1|2,
//   reservedgroup, owngroup NAME|0xCRC, vectors X Y Z X Y Z,
//   batch TEXTURE|none MODE [VALUE], sprite X Y Z WIDTH HEIGHT [R G B A],
//   file PATH (a file of the sector's package, relative to the source),
//   packageblock BYTES (the block size of the sector's package, 2048 when
//   not given: a package of many small entries wastes less in small blocks),
//   lightmatrix NAME grid|grid16|octree X Y Z PICTURE (a light matrix of the
//   sector's package, built from the picture as ltmxbuild does),
//   texture NAME PICTURE [PICTURE...] [every MILLISECONDS] (a texture of
//   the sector's package named NAME, built from the pictures as texbuild
//   does, in RGBA8: several make an animated texture, one frame each, shown
//   for the milliseconds given when it is played by time; "drawn card N",
//   "drawn mark TEXT HUE", "drawn timeline TILE TILES PICTURE DATE TITLE",
//   "drawn level LANDMARK SKY HORIZON GROUND ACCENT" or "drawn maze NUMBER
//   FLOOR WALL DOT" in place of the pictures: a picture the build draws,
//   card N's numbered face, a card face with a mark, an entry of a timeline,
//   a level's scene or a maze seen from above (tools/texture/texture.h)),
//   shape NAME box EDGE [EDGE EDGE] R G B [faded] | shape NAME ball RADIUS RINGS R G B
//   [faded] (a plain actor of the sector's package; faded: drawn whole in the
//   alpha pass while it is faded below full alpha) | shape NAME head | shape NAME headclosed (the
//   head the hero's face attachments wear, open or closed, as the hero's
//   builder makes it) | shape NAME face (the face part of that mesh name, a
//   mouth, an eye, the held dot or a ghost's eye, as the hero's builder makes it),
//   actor NAME SCENE SEGMENTS [faded] (an actor of the sector's package named
//   NAME, as the game asks for it, built from the glTF scene and the segment
//   list as actbuild does; faded: the alpha pass of a faded actor, whose
//   textures' frames the game plays), collisionmesh NAME grid|tree SCENE (a
//   collision mesh of the sector's package, built from the glTF scene as
//   cmesbuild does).
// Any node: position X Y Z, scale X Y Z, orientation X Y Z W,
//   bounds X Y Z X Y Z, disabled, hidden, moving, running, userflags 0xFLAGS,
//   timer SECONDS [running], counter N, portals, target NAME,
//   paused hidden|roomhidden|sectorhidden|outsideroom|outsidesector|packageonly,
//   nodeaction ACTION FIELD=VALUE... (the node's own list);
//   advanced nodes also drawdistance D, lightmask 0xMASK, viewmask 0xMASK,
//   follow NAME [X Y Z] (keeps to the named node's position), attach NAME
//   [X Y Z] (keeps to its position, orientation and scale); either at the
//   offset given in the named node's space.
// condition: group N, priority N, poll frames|ms N, repeat once,
//   repeat COUNT frames|ms DELAY [testagain], delete,
//   operator and|or|none|one|morethan N|fewerthan N|exactly N,
//   when [not|rising|falling] CONDITION FIELD=VALUE..., watch NAME 0|1,
//   action ACTION [after SECONDS] FIELD=VALUE... (after: the entry waits that long)
// group: member NAME, capacity N.   datatable: entry CLASS|none.
// controller: pad N, channel NAME [autorepeat] DELAY RATE KIND,
//   bind INPUT A B [invert] (of the last channel), stick 0|1 X Y DEADZONE.
// trigger_box: min X Y Z, max X Y Z.  trigger_sphere: radius R.
// trigger_plane: width W, height H, axis N.  trigger_beam: to X Y Z (its end), radius R.
// spline: length L, knot X Y Z,
//   knotclass CLASS (before the knots: each knot a private copy of the
//   class, its FIELD=VALUE words following the knot's position),
//   segment linear START END AX AY AZ LENGTH ROLL SPEED,
//   segment bezier START END AX AY AZ BX BY BZ LENGTH ROLL SPEED,
//   segmentclass CLASS (before the segments: each segment a private copy of
//   the class, its FIELD=VALUE words following the segment's SPEED).
// navmesh: point X Y, connected N (the first N edges are the connected
//   ones), edge A B TYPE VALUE, zone P0 P1 P2 [P3] values V1 V2 sides LIST...
//   (quadrilaterals first; one list a side, edge indices joined by commas,
//   "-" for none), link EDGE ZONE MESH, worldspace, floats F F F F F F.
// cellarray: cellsize F, value F (the second float), first COLUMN ROW (the
//   first indices, 0 0 when not given), cellclass CLASS (before the legend:
//   each cell with a class a private copy of it), legend C none | legend C
//   [flags BITS] FIELD=VALUE... (the cell of character C: no flags and no
//   class, or the cell class's defaults under one, as every cell carries a
//   record then; or its nine flags as a word of 0 and 1 (100000000 when not given)
//   and its class's values), row TEXT (one character a cell; the rows and
//   their length give the bounds; '#' is a character only in quotes).
// room: ambient R G B (its own), fog R G B NEAR FAR SECONDS (put into force
//   on entry), nofog (fog off on entry), flip R G B, portal NAME,
//   reattach NAME, needs SECTOR (a sector whose package it needs).
// portal: area U0 V0 U1 V1 (view and crossing), view U0 V0 U1 V1,
//   crossing U0 V0 U1 V1, axis N, back ROOM [nochain], front ROOM [nochain],
//   oneway, closed, impassable, link PORTAL, endschain, close DISTANCE,
//   fade DISTANCE R G B.
// dynamic_light: colour R G B, directional, point FALLOFF, spot FALLOFF CONE.
// light_matrix: box X Y Z X Y Z, deploy N.   camera: fov DEGREES, clip NEAR FAR.
// splash: picture NAME (a splash picture, "<name>.spl" built from SPLA),
//   deploy N.
// skybox: faces TOP BOTTOM -X +X +Z -Z (texture names), sides TOPV BOTTOMV,
//   spin SECONDS, colour R G B A, sun TEXTURE|none ANGLEX ANGLEY (degrees; a
//   texture draws the sun sprite), glare STRENGTH, ring TEXTURE, deploy N.
// prop (and simulation_object): lod NAME [DISTANCE] (a level of detail),
//   lightmaps (".lmp" names add the light-map actor), deploy N (the actors'),
//   animations N [tree], animset NAME [DEPLOY], defaultanim 0xCRC,
//   shadow [ACTOR], lights N [own], rootmotion, noscale,
//   collision NAME|<merged> [DEPLOY].
// simulation_object: body CLASS FIELD=VALUE... (a rigid body of the class),
//   system CLASS DATA DEPLOY FIELD=VALUE..., groups 0xGROUP 0xEXCLUSION,
//   mergeroot; without body or system it is of kind 2 (none).
// simulation: gravity X Y Z, substeps RATE, minsteprate RATE, method N,
//   springfactor F, capacity BODIES JOINTS CONTACTS, sleep SPEED ANGULAR
//   LINEAR ANGULAR2, rest TIME DISTANCE ANGLE (the rest test on).
// refpoint, dummy, node, advancednode: the common settings only.
// overlayset: size W H, pivot X Y (fractions from the top-left), clip,
//   mode 0|1|2 (screen, panel in the world, panel facing the camera).
// Overlays (containeroverlay, textureoverlay, textureboxoverlay,
//   stringoverlay, meshoverlay; the circular and scrolling text and the pie
//   chart by "factory" with their class): priority N, size W H, pivot X Y,
//   clip, renderstate CLASS; colours R G B A on the 0 to 128 scale.
// textureoverlay, textureboxoverlay: texture NAME [DEPLOY], colour R G B A,
//   blend MODE; uvs LEFT RIGHT TOP BOTTOM (texture); border B TEXTUREBORDER (box).
// stringoverlay: colour R G B A, blend MODE, align H V (left|centre|right,
//   top|centre|bottom), wrap, capacity N, shadow OFFSET, linespacing F,
//   glyphscale F, font NAME [DEPLOY], strings TABLE [DEPLOY], key KEY.
// meshoverlay: actor [DEPLOY] [slots N [tree] [default ANIMATION]],
//   level MESH DISTANCE, fov DEGREES, distance D (0: from the actor's radius).
//
// A FIELD=VALUE takes a number, a name (a node or resource field takes its
// CRC) or a quoted text; an array of names takes them separated by commas
// (an empty one is 0), as fTexts=,opt_on,,opt_off,,.
// A list field of an action (or of a class, on a "set" line) takes FIELD={
// and the action lines that follow, up
// to their "end". The schema gives the
// fields' order, kinds and defaults, the signatures and the keys. Counts are
// the writer's.
#pragma once
#include <string>
#include <vector>

#include "worldscript/worldscriptSchema.h"
#include "worldscript/worldscriptWorld.h"

// A light matrix to build into a sector's package.
struct WsLightMatrixSource {
    std::string name;      // the light-matrix node's name
    std::string kind;      // grid, grid16 or octree
    int32_t size[3] = {};
    std::string picture;   // relative to the source
};

// A plain actor to build into a sector's package: a box of an edge (a cube)
// or of three edges, or a ball of a radius and a number of rings (twice as
// many segments), in one colour.
struct WsShapeSource {
    std::string name;   // the actor's entry name
    bool ball = false;
    bool head = false;         // the hero's head; no size or colour
    bool closedHead = false;   // the head with its mouth shut
    bool face = false;         // a face part named by the shape's name; no size or colour
    float size[3] = {1.0f, 1.0f, 1.0f};   // a box's edges along x, y and z; a ball's radius first
    int32_t rings = 8;
    uint8_t colour[4] = {128, 128, 128, 128};
    bool faded = false;   // drawn whole in the alpha pass while faded
};

// A texture to build into a sector's package from a picture (or an animated one from several).
struct WsTextureSource {
    std::string name;      // the entry's name, as the game asks for it
    std::string picture;   // relative to the source
    std::vector<std::string> laterFrames;   // an animated texture's further pictures, in order
    int32_t frameMilliseconds = 0;          // each frame's time when played by time; 0: not timed
};

// An actor to build into a sector's package from a glTF scene.
struct WsActorSource {
    std::string name;       // the entry's name, as the game asks for it
    std::string scene;      // relative to the source
    std::string segments;   // the segment list, relative to the source
    bool faded = false;     // the alpha pass of a faded actor: its textures' frames play
};

// A collision mesh to build into a sector's package from a glTF scene.
struct WsCollisionMeshSource {
    std::string name;
    std::string kind;    // grid or tree
    std::string scene;   // relative to the source
};

struct WsWorldSource {
    WsWorld world;
    std::vector<std::vector<std::string>> sectorFiles;   // per sector, as written
    std::vector<std::vector<WsLightMatrixSource>> sectorLightMatrices;
    std::vector<std::vector<WsShapeSource>> sectorShapes;
    std::vector<std::vector<WsCollisionMeshSource>> sectorCollisionMeshes;
    std::vector<std::vector<WsTextureSource>> sectorTextures;
    std::vector<std::vector<WsActorSource>> sectorActors;
    std::vector<uint32_t> sectorPackageBlocks;   // per sector; 0: the default
};

// The world the source describes; false, with "line N: reason", when it cannot be read.
bool wsReadWorldSource(const std::string& text, const WsSchema& schema, WsWorldSource* source, std::string* error);
