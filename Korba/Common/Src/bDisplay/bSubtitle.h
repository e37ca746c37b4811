// Movie subtitles: "SUBT" resources, a timed list of entries each naming a
// text by key and optionally a colour, and the player that the THP frame
// loop drives. The caller starts them with a resource, a font and a callback
// that turns an entry into a 16-bit text; each frame bVideoUpdateSubtitles
// advances the subtitle clock by the time since the last frame, lets at most
// one entry become due (the callback supplies its text) and draws the
// current text centred and wrapped in a filled box.
//
// "SUBT" file (big-endian; offsets from the start of the resource):
//    0  32  resource header (group at 4)
//   32   4  entry count (signed)
//   36  20  per entry: start and duration (float milliseconds), colour bytes
//           red, green, blue, alpha (alpha 0: none of its own), offset of the
//           key (a zero-ended 8-bit string; 0 none), offset of a second
//           string passed on to the callback (0 none)
// Entries are in start order and played in file order. Loading reads the
// fields into a native record whose entries point at the strings in the
// loaded file; the file's bytes are not written.
#pragma once
#include <cstdint>

#include "bKernel/bResource.h"

struct _TBFont;

struct _TBSubtitleEntry {
    float start;       // milliseconds from the movie's first frame
    float duration;    // milliseconds
    uint8_t colour[4];
    const char* key;      // null: none
    const char* second;   // null: none
};

struct _TBSubtitle {
    _TBResourceInfo info;
    int32_t count;
    _TBSubtitleEntry* entries;   // in the same block as the record
    uint8_t* file;               // the loaded file when the loader owns it
};
using TBSubtitle = _TBSubtitle;

struct _TBSubtitleParams {
    float time;               // the subtitle clock when the entry became due
    const char* key;
    const char* second;
    const char16_t* text;     // the callback fills it in
};
using TBSubtitleParams = _TBSubtitleParams;

enum EBSubtitleReasonCode : int {
    BSUBTITLEREASON_DUE = 0,   // an entry has become due
};

using TBSubtitleCallback = int (*)(EBSubtitleReasonCode reason, _TBSubtitleParams* params, void* context);

extern _TBSubtitleParams bSubtitleParams;
extern int bSubtitlesEnabled;
extern _TBSubtitle* bSubtitles;
extern _TBSubtitleEntry* bSubtitleNext;   // null after the last
extern int bSubtitleIndex;                // entries consumed
extern _TBFont* bSubtitleFont;
extern TBSubtitleCallback bSubtitleCallback;
extern void* bSubtitleCBContext;
extern float bSubtitlesTimeElapsed;        // milliseconds since the subtitles started counting
extern float bSubtitleItemTimeRemaining;   // milliseconds the current text still shows
extern uint8_t bSubtitleColour[4];
extern float bSubtitleRectX, bSubtitleRectY, bSubtitleRectW, bSubtitleRectH;
extern uint8_t bSubtitleRectColour[4];
extern uint8_t bSubtitleDefaultColour[4];
extern int bSubtitlePersistentColour;

// Starts the subtitles of a resource (rewound, enabled); returns 1, or 0
// with nothing changed when the resource, font or callback is null.
int bdVideoInitSubtitles(_TBSubtitle* subtitles, _TBFont* font, TBSubtitleCallback callback, void* context);
// Disables the subtitles.
void bdVideoCloseSubtitles();
// Sets the box (x, y the top-left corner, spanning down) and its colour; a
// negative colour component keeps the current one.
void bdVideoSetSubtitlesRect(float x, float y, float width, float height, int red, int green, int blue, int alpha);
// Sets the default text colour and whether an entry without colour takes it.
void bdVideoSetSubtitlesColour(int red, int green, int blue, int alpha, int persistent);
// Advances the subtitle clock by `elapsed` milliseconds and draws the current
// text; returns 0 when disabled, else 1.
int bVideoUpdateSubtitles(float elapsed, void* unused);
// Puts every subtitle global back to its start-up value (display close, tests).
void bResetSubtitles();
