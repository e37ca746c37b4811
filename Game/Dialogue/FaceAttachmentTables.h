// The faces' parts and the meshes their expressions show: the hero's head,
// mouth, eyes and held dot, and a ghost's eye whites and pupils. A mesh is
// set on a part's actor by the CRC of its name.
#pragma once

// The hero's parts, in slot order.
enum EGulpoAttachmentParts : int {
    GULPOPART_HEAD = 0,
    GULPOPART_MOUTH,
    GULPOPART_LEFTEYE,
    GULPOPART_RIGHTEYE,
    GULPOPART_DOT,
    GULPOPART_CUTSCENEHEAD,
    GULPOPART_COUNT,
};

// The hero's mouths. 9 changes no mesh; 10 hides the mouth part and opens the head.
enum EPSEGulpoMouth : int {
    GULPOMOUTH_BREATHE = 0,
    GULPOMOUTH_CONCERNED,
    GULPOMOUTH_O,
    GULPOMOUTH_OOO,
    GULPOMOUTH_SAD,
    GULPOMOUTH_SMILE,
    GULPOMOUTH_SMIRK,
    GULPOMOUTH_STRAIGHT,
    GULPOMOUTH_SWIM,
    GULPOMOUTH_UNCHANGED,
    GULPOMOUTH_HEADOPEN,
    GULPOMOUTH_MESHES = GULPOMOUTH_UNCHANGED,
};

// The hero's eyes; a value not listed shows them open.
enum EPSEGulpoEyes : int {
    GULPOEYES_CLOSED = 0,
    GULPOEYES_OPEN,
    GULPOEYES_BLINK,
    GULPOEYES_DEAD,
    GULPOEYES_LEFTSHUT,
    GULPOEYES_RIGHTSHUT,
    GULPOEYES_SHAPES,
};

// A ghost's eyes: Dorran's or Moxa's, looking left or right.
enum EGhostEyesShapes : int {
    GHOSTEYES_DORRAN_LEFT = 0,
    GHOSTEYES_DORRAN_RIGHT,
    GHOSTEYES_MOXA_LEFT,
    GHOSTEYES_MOXA_RIGHT,
    GHOSTEYES_SHAPES,
};

// A ghost's parts, in slot order.
enum EGhostAttachmentParts : int {
    GHOSTPART_EYEWHITELEFT = 0,
    GHOSTPART_EYEWHITERIGHT,
    GHOSTPART_PUPILLEFT,
    GHOSTPART_PUPILRIGHT,
    GHOSTPART_COUNT,
};

extern const char* const g_gulpoMouthMeshes[GULPOMOUTH_MESHES];
// Left and right eye meshes by shape.
extern const char* const g_gulpoEyeMeshes[GULPOEYES_SHAPES][2];
extern const char* const g_gulpoHeadOpenMesh;
extern const char* const g_gulpoHeadClosedMesh;
// The four parts' meshes by shape, in part order.
extern const char* const g_ghostEyeMeshes[GHOSTEYES_SHAPES][GHOSTPART_COUNT];
