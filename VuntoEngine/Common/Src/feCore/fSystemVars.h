// The engine's start-up settings: for each one its long key, its short key and
// its default. Every reader tries the long key, then the short key, then the
// default (feEnvVarInt, feEnvVarString).
#pragma once

// ---------------------------------------------------------------- display
constexpr const char* FSYSVAR_XRES_STR = "xres";
constexpr const char* FSYSVAR_XRES_SHORTSTR = "x";
// Width and height are looked up apart, so xres=640 alone yields 640 by 448; the height is not
// scaled to match. Where both keys of one setting are given the long one wins: xres=640 with x=320
// gives 640.
constexpr int FSYSVAR_XRES_VAL = 512;
constexpr const char* FSYSVAR_YRES_STR = "yres";
constexpr const char* FSYSVAR_YRES_SHORTSTR = "y";
constexpr int FSYSVAR_YRES_VAL = 448;
constexpr const char* FSYSVAR_BPP_STR = "bpp";
constexpr const char* FSYSVAR_BPP_SHORTSTR = "b";
// At the default width, height and depth one colour buffer takes 512 * 448 * 32 / 8 = 917504
// bytes, before any row padding.
constexpr int FSYSVAR_BPP_VAL = 32;
constexpr const char* FSYSVAR_ZDEPTH_STR = "zdepth";
constexpr const char* FSYSVAR_ZDEPTH_SHORTSTR = "z";
constexpr int FSYSVAR_ZDEPTH_VAL = 32;
constexpr const char* FSYSVAR_DISPFLAGS_STR = "dispflags";
constexpr const char* FSYSVAR_DISPFLAGS_SHORTSTR = "df";
// A bit word with no bit set. A given value replaces the whole word, because a reader stops at the
// first source it finds and merges nothing.
constexpr int FSYSVAR_DISPFLAGS_VAL = 0;
constexpr const char* FSYSVAR_PSPCLIPPING_STR = "pspclipping";
constexpr const char* FSYSVAR_PSPCLIPPING_SHORTSTR = "pspclip";
constexpr int FSYSVAR_PSPCLIPPING_VAL = 0;
constexpr const char* FSYSVAR_PALMODE_STR = "palmode";
constexpr const char* FSYSVAR_PALMODE_SHORTSTR = "pal";
constexpr int FSYSVAR_PALMODE_VAL = 0;

// ---------------------------------------------------------------- kernel
constexpr const char* FSYSVAR_HEAPSIZE_STR = "heapsize";   // kilobytes
constexpr const char* FSYSVAR_HEAPSIZE_SHORTSTR = "hs";
// 20480 * 1024 is 20971520 bytes, or 20 MB. feClientInit receives the heap size in the same unit
// through a pointer, so the game can still change it before the kernel starts.
constexpr int FSYSVAR_HEAPSIZE_VAL = 20480;
constexpr const char* FSYSVAR_INITFLAGS_STR = "initflags";
constexpr const char* FSYSVAR_INITFLAGS_SHORTSTR = "if";
// Written in decimal but made of bits: 516 is 512 + 4, or 0x204, so bits 9 and 2 are set. A given
// value replaces both: initflags=1 leaves bit 0 alone set, so a caller who wants one more bit must
// repeat the default ones.
constexpr int FSYSVAR_INITFLAGS_VAL = 516;
constexpr const char* FSYSVAR_POOLING_STR = "pooling";
constexpr const char* FSYSVAR_POOLING_SHORTSTR = "pool";
constexpr int FSYSVAR_POOLING_VAL = 1;
constexpr const char* FSYSVAR_VERBOSELEVEL_STR = "verboselevel";
constexpr const char* FSYSVAR_VERBOSELEVEL_SHORTSTR = "vl";
constexpr int FSYSVAR_VERBOSELEVEL_VAL = 4;

// ---------------------------------------------------------------- timing
constexpr const char* FSYSVAR_TARGET_FPS_STR = "fps";
constexpr const char* FSYSVAR_TARGET_FPS_SHORTSTR = "f";
// CFMode_World::fApplyFog turns seconds into a duration with a fixed 60, not with this setting, so
// another value here leaves that factor as it is.
constexpr int FSYSVAR_TARGET_FPS_VAL = 60;

// ---------------------------------------------------------------- debug cameras
constexpr const char* FSYSVAR_DEBUGSWAPSTICKS_STR = "debugswapsticks";
constexpr const char* FSYSVAR_DEBUGSWAPSTICKS_SHORTSTR = "dcss";
constexpr int FSYSVAR_DEBUGSWAPSTICKS_VAL = 0;
constexpr const char* FSYSVAR_DEBUGINVERTXAXIS_STR = "debuginvertxaxis";
constexpr const char* FSYSVAR_DEBUGINVERTXAXIS_SHORTSTR = "dcix";
constexpr int FSYSVAR_DEBUGINVERTXAXIS_VAL = 0;
constexpr const char* FSYSVAR_DEBUGINVERTYAXIS_STR = "debuginvertyaxis";
constexpr const char* FSYSVAR_DEBUGINVERTYAXIS_SHORTSTR = "dciy";
constexpr int FSYSVAR_DEBUGINVERTYAXIS_VAL = 0;

// ---------------------------------------------------------------- debug display
// Non-zero: simulation systems are built showing their sphere and capsule
// shapes (the bodies of a system object drawn over its art).
constexpr const char* FSYSVAR_SIMSHAPES_STR = "simshapes";
constexpr const char* FSYSVAR_SIMSHAPES_SHORTSTR = "sims";
constexpr int FSYSVAR_SIMSHAPES_VAL = 0;

// ---------------------------------------------------------------- sizes of engine tables
constexpr const char* FSYSVAR_MANAGELIGHTS_STR = "managelights";
constexpr const char* FSYSVAR_MANAGELIGHTS_SHORTSTR = "ml";
// Unlike its neighbours this is a mode, not a size. The CFMode_World constructor copies it into
// fLightsMode, so a later change does not reach a world that already exists.
constexpr int FSYSVAR_MANAGELIGHTS_VAL = 1;
constexpr const char* FSYSVAR_VERTS2D_STR = "verts2d";
constexpr const char* FSYSVAR_VERTS2D_SHORTSTR = "v2d";
constexpr int FSYSVAR_VERTS2D_VAL = 200;
constexpr const char* FSYSVAR_VERTS3D_STR = "verts3d";
constexpr const char* FSYSVAR_VERTS3D_SHORTSTR = "v3d";
constexpr int FSYSVAR_VERTS3D_VAL = 200;
constexpr const char* FSYSVAR_RESOURCELINKS_STR = "resourcelinks";
constexpr const char* FSYSVAR_RESOURCELINKS_SHORTSTR = "rl";
constexpr int FSYSVAR_RESOURCELINKS_VAL = 800;
constexpr const char* FSYSVAR_RENDERCALLBACKS_STR = "rendercallbacks";
constexpr const char* FSYSVAR_RENDERCALLBACKS_SHORTSTR = "rc";
// Sizes two tables of equal length in each world that is not auxiliary: the render callbacks and
// the scripted action lists. The CFMode_World constructor treats a negative value as 0, and with 0
// it allocates neither table.
constexpr int FSYSVAR_RENDERCALLBACKS_VAL = 8;
constexpr const char* FSYSVAR_MAXPACKAGES_STR = "maxpackages";
constexpr const char* FSYSVAR_MAXPACKAGES_SHORTSTR = "maxp";
constexpr int FSYSVAR_MAXPACKAGES_VAL = 64;
constexpr const char* FSYSVAR_MAXSTREAMS_STR = "maxstreams";
constexpr const char* FSYSVAR_MAXSTREAMS_SHORTSTR = "maxs";
constexpr int FSYSVAR_MAXSTREAMS_VAL = 16;
constexpr const char* FSYSVAR_RESERVEDGROUPS_STR = "reservedgroups";
constexpr const char* FSYSVAR_RESERVEDGROUPS_SHORTSTR = "rg";
constexpr int FSYSVAR_RESERVEDGROUPS_VAL = 4;
constexpr const char* FSYSVAR_PROPERTYTASKS_STR = "propertytasks";
constexpr const char* FSYSVAR_PROPERTYTASKS_SHORTSTR = "pt";
constexpr int FSYSVAR_PROPERTYTASKS_VAL = 256;

// ---------------------------------------------------------------- text settings
constexpr const char* FSYSSTR_LANGUAGE_STR = "language";
constexpr const char* FSYSSTR_LANGUAGE_SHORTSTR = "lang";
// The defaults of this group are text, so they go with feEnvVarString; feEnvVarInt takes a number
// as its last argument.
constexpr const char* FSYSSTR_LANGUAGE_VAL = "us";
constexpr const char* FSYSSTR_DEFAULTWORLD_STR = "world";
constexpr const char* FSYSSTR_DEFAULTWORLD_SHORTSTR = "w";
constexpr const char* FSYSSTR_DEFAULTWORLD_VAL = "";
constexpr const char* FSYSSTR_APPNAME_STR = "appname";
constexpr const char* FSYSSTR_APPNAME_SHORTSTR = "app";
constexpr const char* FSYSSTR_APPNAME_VAL = "";

// ---------------------------------------------------------------- start-up commands
// Names without a short key, read as lists of values in the order given.
constexpr const char* FSYSCMD_ADDSEARCHPATH_STR = "addsearchpath";
constexpr const char* FSYSCMD_MODE_STR = "mode";
// The same text as FSYSSTR_DEFAULTWORLD_STR, so the long key has two uses and renaming one
// constant parts them. The short key w belongs to the text setting alone.
constexpr const char* FSYSCMD_WORLD_STR = "world";
constexpr const char* FSYSCMD_PACKAGE_STR = "package";
constexpr const char* FSYSCMD_STREAMPAK_STR = "streampak";

// ---------------------------------------------------------------- early pass
// Switches read straight from the command line before the kernel starts.
constexpr const char* FSYSINIT_NONEXCLUSIVE_STR = "nonexclusive";
// The early switches have no default constant, so their reader has to treat an absent switch as a
// case of its own.
constexpr const char* FSYSINIT_NONEXCLUSIVE_SHORTSTR = "nex";
// This text is also the tail of nonexclusive, as ex is of nex. The names must be compared whole: a
// substring search for exclusive would also match the opposite switch.
constexpr const char* FSYSINIT_EXCLUSIVE_STR = "exclusive";
constexpr const char* FSYSINIT_EXCLUSIVE_SHORTSTR = "ex";
constexpr const char* FSYSINIT_VERBOSERESOURCES_STR = "verboseresources";
constexpr const char* FSYSINIT_VERBOSERESOURCES_SHORTSTR = "vr";
constexpr const char* FSYSINIT_NODEBUGOUTPUT_STR = "nodebugoutput";
constexpr const char* FSYSINIT_NODEBUGOUTPUT_SHORTSTR = "nd";
