// Comparisons of vectors, quaternions and matrices for the maths tests.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>

#include "bMaths/bMathsTypes.h"

// Every component within tolerance of the expected one (0: exactly equal).
inline void ExpectFloats(const float* actual, std::initializer_list<float> expected, float tolerance = 0.0f)
{
    int i = 0;
    for (float value : expected) {
        if (tolerance == 0.0f)
            EXPECT_EQ(actual[i], value) << "component " << i;
        else
            EXPECT_NEAR(actual[i], value, tolerance) << "component " << i;
        i++;
    }
}

inline void ExpectMatrixNear(const TBMatrix actual, const TBMatrix expected, float tolerance)
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_NEAR(actual[i][j], expected[i][j], tolerance) << "element " << i << j;
}
