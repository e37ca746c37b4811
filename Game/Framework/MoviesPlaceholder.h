// Placeholder until full-screen movies are built: a movie ends as soon as
// it starts; the plays are counted.
#pragma once

inline int g_videosPlayed = 0;

// Plays the movie full screen and returns when it has ended.
inline void PlayVideo(const char*, bool, bool, int, int) { g_videosPlayed++; }
// Starts the movie's subtitles.
inline void StartSubtitles(const char*) {}
