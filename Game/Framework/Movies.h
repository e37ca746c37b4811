// Full-screen movies. PlayVideo takes the main loop over while the movie
// front end plays a ".thp" file: the portal effect and the music stop, the
// level's sectors may be given up first (with frames of waiting of its own),
// the display is closed and opened again once the player has used it, the
// sectors come back, and the music and portal effect are restored. Movie
// subtitles are started before the movie with StartSubtitles; the front end
// draws them over the movie and asks SubtitleCallback for each entry's text
// from the master string table.
#pragma once
#include <string>

#include "bDisplay/bSubtitle.h"
#include "bDisplay/bVideo.h"

constexpr int VIDEO_PATH_SIZE = 256;   // the front end reads at most 255 characters

// Plays the movie (its name without ".thp") full screen and returns once it has
// ended and the level is back; `flag` is not read; the player's result is only
// logged. A movie that could not be opened leaves the display alone.
void PlayVideo(const char* name, bool skippable, bool flag, int unloadSectors, int reloadSectors);
// The movie player's callback: 1 for every reason (no memory is supplied).
int VideoActions_VideoCallBack(EBVideoReasonCode reason, int value, void* params, void* context);
// After a movie: flips twice, closes the display, flips twice, opens it again
// with its settings and the system's display flags, flips twice.
void ReopenDisplayAfterVideo();
// With the subtitles option on, starts the subtitles of the resource in the
// main font, light grey in the lower part of the screen.
void StartSubtitles(const char* name);
// The subtitles' callback: a due entry takes the text of its key (0 when the
// master string table lacks it); then the text's blending; 1.
int SubtitleCallback(EBSubtitleReasonCode reason, _TBSubtitleParams* params, void* context);

// Movies asked for since start-up and the last one's name, for the log and tests.
extern int g_videosPlayed;
extern std::string g_lastVideo;
