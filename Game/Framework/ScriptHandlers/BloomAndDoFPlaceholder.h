// Placeholder until the screen-effect script handlers are built: the bloom
// and depth-of-field states, made and stepped.
#pragma once

inline void InitBloomEffect() {}
inline void UpdateBloomEffect() {}
inline void InitDoFEffect() {}
inline void UpdateDoFEffect() {}
