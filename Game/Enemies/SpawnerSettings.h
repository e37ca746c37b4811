// The settings an enemy reads from the class of the spawner node that
// released it. Both spawner families carry them at their own places: the
// generic spawner (and every class on it) and the single spawner (and the
// per-enemy classes on it). A node whose class is of neither family, or
// that has none, answers the single spawner's defaults.
#pragma once
#include <cstdint>

class CAIBase;
class CFWorldNode;

// The single spawner's defaults, answered for a class of another kind.
constexpr int kSpawnerDefaultLimboDistance = 80;

// How a restored enemy enters: kind 1 along the spline, starting the animation.
struct TSpawnerEntrance {
    uint32_t kind;
    uint32_t splineCrc;
    CFWorldNode* spline;
    uint32_t animationCrc;
};

// The limbo distance of the spawner node's class, in hundreds of units.
int SpawnerLimboRadius(const CFWorldNode* spawner);
// The spline entrance of the spawner node's class; kind 0 and no spline for another kind.
TSpawnerEntrance SpawnerEntrance(const CFWorldNode* spawner);
// The dots of the spawner node's class's death fountain; 0 for another kind.
int SpawnerDotCount(const CFWorldNode* spawner);
// The hit points of the spawner node's class; the fallback for another kind.
int SpawnerHitPoints(const CFWorldNode* spawner, int fallback);
// The name CRC of the collectible node the spawner node's class drops; 0 none.
uint32_t SpawnerDropCollectible(const CFWorldNode* spawner);
// Whether the spawner node's class is, or derives from, the generic spawner
// (the scrutter spawners among them).
bool IsGenericSpawnerNode(const CFWorldNode* spawner);
// Whether the node's class is, or derives from, the mid-game boss's.
bool IsMidBossNode(const CFWorldNode* node);

// Copies the enemy attribute block of the spawner node's class into the enemy: the outline (to its obstacle
// avoider), patrol spline, second path node, behaviour flags, patrol parameter, attacker limit, menace
// distance, hearing radius and sight range; not the health. Nothing for a class of another kind.
void SpawnerCopyAttributes(CAIBase* enemy, const CFWorldNode* spawner);
