// Placeholder until the stomp's ring effect is built: the radius its first
// ring has grown to, which stays 0 (not growing) so no stomp blast follows it.
#pragma once

class CFWorldNodeEffect;

// The first ring's radius while it grows, else 0.
inline float StompRingRadius(const CFWorldNodeEffect*) { return 0.0f; }
