// Queries of a level's geometry.
//
// Rays are cast through the simulations of a room's sector (the
// simulation's own ray cast does the work) and their hits kept in an array
// of SIntersectInfo: the nearest one (mode 1) or the n nearest sorted by
// time (mode n). A move from a point is followed through the portals of its
// room to find the room it ends in. The ground below a point is the highest
// mesh or prop-body hit of a long downward ray. A point lies within a
// spline's closed outline when a ray along +x from it crosses the outline's
// edges an odd number of times, all in the x-z plane.
#pragma once
#include "bCollision/bCollisionTypes.h"

class CFWorldNode;
class CFWorldNodeRoom;
class CFWorldNodeSimulation;
class CFWorldNodeSpline;
class CFWorldSector;
struct TFSplineKnot;
struct _TBBody;
struct _TBSimulation;

// A ray from start to start + vector.
struct SRay {
    float start[4];
    float vector[4];
};

// One hit: the simulation and body, and the collision (time first, 0 to 1 along the ray).
struct SIntersectInfo {
    _TBSimulation* simulation;
    _TBBody* body;
    _TBCollision hit;
};

// The sector's simulation node when its simulation exists, else null.
CFWorldNodeSimulation* UtilSectorSimulation(CFWorldSector* sector);

// Casts the ray through every simulation of the room's sector; with info,
// the hits kept (mode as above), without, 1 for any hit; 0 for none, a null
// room or sector, or a vector shorter than the minimum motion on every axis.
// Sets the w of the ray's start and vector to 1.
int IntersectRayRoom(SRay* ray, const CFWorldNodeRoom* room, int flags, int filter, SIntersectInfo* info, int mode,
                     int extra);
// One cast through one simulation, keeping hits in info from *count on; 1 when it reported a hit.
int IntersectRaySimulation(SRay* ray, CFWorldNodeSimulation* simulation, int flags, int filter,
                           SIntersectInfo* info, int* count, int mode, int extra);
// Keeps one hit in info by the mode (1: the nearest in record 0; n: the n nearest by time).
void IntersectRayAddInfo(_TBSimulation* simulation, _TBBody* body, SIntersectInfo* info, int* count, int mode,
                         _TBCollision* hit);
// The per-hit callback of the cast: keeps each hit; 0 so that the cast goes on.
int IntersectRayCollisionCallback(_TBSimulation* simulation, _TBBody* body, const float* start, const float* vector,
                                  _TBCollision* hits, int count, void* user);
// The room reached by moving from pos by offset through one portal of the
// room (the room itself when none is crossed) into *out; pos gets w 1.
void FindRoomFromPosRoomAndOffset(float* pos, const float* offset, CFWorldNodeRoom* room, CFWorldNodeRoom** out);
// The same from the node's position and room.
void FindRoomFromNodeAndOffset(CFWorldNode* node, const float* offset, CFWorldNodeRoom** out);
// The highest ground below `from` in the sector: 1 with point and normal (w 1), else 0 (point y -999999).
int UtilFindGround(float* point, float* normal, float* from, CFWorldSector* sector);
// 1 when p lies inside the closed outline of the spline's knots in the x-z plane.
int IsPointWithinSpline2D_Fast(const float* p, CFWorldNodeSpline* spline);
// Where segment a-b crosses the segment p-q in the x-z plane, as a fraction along a-b; -1 when it does not.
float utilLineIntersect3D(const float* a, const float* b, const TFSplineKnot* p, const TFSplineKnot* q);
// The same for 2D points (x, then the coordinate that plays z).
float utilLineIntersect2D(const float* a, const float* b, const float* p, const float* q);

// Whether the point is nearer the position than rangeSquared (which then takes its squared distance) and,
// with a facing, at least cosLimit along it (a point at the position itself needs no facing).
bool UtilNearerInFront(const float* point, const float* position, float& rangeSquared, const float* facing,
                       float cosLimit);
