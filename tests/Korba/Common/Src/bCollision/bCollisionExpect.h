// Comparisons of vectors for the collision tests.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>

// Every component within tolerance of the expected one (0: exactly equal).
inline void ExpectVector(const float* actual, std::initializer_list<float> expected, float tolerance = 0.0f)
{
    int i = 0;
    for (float value : expected) {
        if (tolerance == 0.0f)
            EXPECT_EQ(actual[i], value) << "component " << i;
        else
            EXPECT_NEAR(actual[i], value, tolerance) << "component " << i;
        ++i;
    }
}
