// The 3D maze's dot robot: started by the maze manager when few dots remain,
// it enters through the tunnel on the right edge, roams towards random dot
// tiles for 5 s, restores every eaten dot it passes for 4 s, then leaves
// through a tunnel and switches itself off. The maze hero touching it
// removes it at once.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropCharacter.h"
#include "MiniGames/MazeTypes.h"

class CPropMazeMunDotRobot : public CPropCharacter {
public:
    // Every pass but the first the actor's render flags; every pass disabled and hidden.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Only the character update outside the Active maze.
    void Update() override;

    // Each start of an attempt: at the right-edge tunnel, off.
    void Initialise();
    // On, when an entry was found.
    void Start();
    void UpdateTarget();
    void CheckMovement();
    void UpdateMovement();
    // True when the maze hero is within 50 (approximately).
    int CheckForGulpoCollision();

    int32_t m_started = 0;
    int32_t m_hasEntry = 0;
    int32_t m_tile[2] = {};
    int32_t m_targetTile[2] = {};
    int32_t m_direction = MAZEDIR_NONE;
    int32_t m_leaving = 0;
    int32_t m_restoring = 0;
    int32_t m_exitFound = 0;
    float m_phaseTime = 0.0f;

private:
    bool NearTileCentre() const;
};
