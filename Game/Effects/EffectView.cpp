/*
 * Answers the effects' camera questions from the root game mode and bViewInfo, using the identity
 * axes while no mode exists.
 */
#include "Effects/EffectView.h"

#include <cmath>

#include "Framework/Modes/CMode_Game.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"

const float* EffectCameraAxis(int axis)
{
    const CMode_Game* const game = CMode_Game::m_pModeGame;
    return game ? game->m_viewMatrixTransposed[axis] : bIdentityMatrix[axis];
}

float EffectViewDepth(const float* point)
{
    const float* forward = EffectCameraAxis(2);
    float depth = 0.0f;
    for (int axis = 0; axis < 3; axis++)
        depth += (point[axis] - bViewInfo.position[axis]) * forward[axis];
    // The half-height of the view at unit depth.
    if (bViewInfo.invTanHalfFovY > 0.0f)
        depth /= bViewInfo.invTanHalfFovY;
    // The floor keeps a point at or behind the camera from giving a zero or negative depth.
    return depth < 1e-8f ? 1e-8f : depth;
}

float EffectAngleBetween(float a, float b)
{
    constexpr float kTwoPi = 6.2831855f;
    // In degrees, headings of 350 and 10 differ by 340, which becomes 20 the short way round.
    const float d = std::fmod(std::fabs(a - b), kTwoPi);
    return d > kTwoPi * 0.5f ? kTwoPi - d : d;
}
