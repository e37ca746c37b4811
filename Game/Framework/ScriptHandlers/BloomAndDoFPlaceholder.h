// Placeholder until the screen-effect script handlers are built: the bloom
// and depth-of-field states, made and stepped, and bloom switched on or off
// (only the flag is kept).
#pragma once

inline void InitBloomEffect() {}
inline void UpdateBloomEffect() {}
inline void InitDoFEffect() {}
inline void UpdateDoFEffect() {}

inline int g_bloomEnabled = 0;
inline void EnableBloom(int on) { g_bloomEnabled = on; }
