// Placeholder until full-screen movies are built: a movie ends as soon as
// it starts; the plays are counted and each name goes to the log, subtitles
// before their movie, in the order the blocking calls make them.
#pragma once
#include <string>

#include "bKernel/bDebug.h"

inline int g_videosPlayed = 0;
inline std::string g_lastVideo;   // the name of the last movie played

// Plays the movie full screen and returns when it has ended.
inline void PlayVideo(const char* name, bool, bool, int, int)
{
    g_videosPlayed++;
    g_lastVideo = name ? name : "";
    bkPrintf("PlayVideo %s\n", g_lastVideo.c_str());
}
// Starts the movie's subtitles.
inline void StartSubtitles(const char* name) { bkPrintf("StartSubtitles %s\n", name ? name : ""); }
