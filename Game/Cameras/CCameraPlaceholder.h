// Placeholder until the game cameras are built: the base of every game
// camera, with the kind that tells them apart (0 plain, 1 follow, 2 spline,
// 3 fixed, 5 slide, 6 the gameplay hint camera).
#pragma once
#include <cstdint>

#include "feCore/CFCamera.h"

enum ECameraKind : int32_t {
    CAMERAKIND_PLAIN = 0,
    CAMERAKIND_FOLLOW = 1,
    CAMERAKIND_SPLINE = 2,
    CAMERAKIND_FIXED = 3,
    CAMERAKIND_SLIDE = 5,
    CAMERAKIND_HINT = 6,
};

class CCamera : public CFCamera {
public:
    CCamera(const char* className, int kind) : CFCamera(className, FCAMERA_DEFAULTFLAGS), m_kind(kind) {}

    uint32_t m_nameCrc = 0;
    int32_t m_kind;
};
