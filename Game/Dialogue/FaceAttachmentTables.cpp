/*
 * Fixed tables that turn an expression's number into mesh names by plain indexing, so the order of
 * the rows must follow the enums in the header.
 */
#include "Dialogue/FaceAttachmentTables.h"

const char* const g_gulpoMouthMeshes[GULPOMOUTH_MESHES] = {
    "breathe_m", "concerned_m", "o_m", "ooo_m", "sad_m", "smile_m", "smirk_m", "straight_m", "swim_m",
};

// Column 0 is the left eye, column 1 the right. Row 4, GULPOEYES_LEFTSHUT, pairs l_blink_m with
// the open gulpo_eye_right_m; row 5 mirrors it.
const char* const g_gulpoEyeMeshes[GULPOEYES_SHAPES][2] = {
    {"l_closedeye_m", "r_closedeye_m"},     {"gulpo_eye_left_m", "gulpo_eye_right_m"},
    {"l_blink_m", "r_blink_m"},             {"l_deadeye_m", "r_deadeye_m"},
    {"l_blink_m", "gulpo_eye_right_m"},     {"gulpo_eye_left_m", "r_blink_m"},
};

const char* const g_gulpoHeadOpenMesh = "gulpo_head_open_m";
const char* const g_gulpoHeadClosedMesh = "gulpo_head_closed_m";

const char* const g_ghostEyeMeshes[GHOSTEYES_SHAPES][GHOSTPART_COUNT] = {
    {"dorran_eyewhiteleft_m", "dorran_eyewhiteright_m", "dorran_pupilleft_left_m", "dorran_pupilright_left_m"},
    {"dorran_eyewhiteleft_m", "dorran_eyewhiteright_m", "dorran_pupilleft_right_m", "dorran_pupilright_right_m"},
    {"moxa_eyewhiteleft_m", "moxa_eyewhiteright_m", "moxa_pupilleft_left_m", "moxa_pupilright_left_m"},
    {"moxa_eyewhiteleft_m", "moxa_eyewhiteright_m", "moxa_pupilleft_right_m", "moxa_pupilright_right_m"},
};
