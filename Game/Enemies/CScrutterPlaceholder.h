// Placeholder until the scrutter is built: what its spawner asks of it (its
// knot spline, and to stop a lit fuse). No enemy is one yet.
#pragma once

class CWorldNodeSpline;

class CScrutter {
public:
    // Puts out a lit fuse; nothing yet.
    void StopDetonation() {}

    CWorldNodeSpline* m_knotSpline = nullptr;
};
