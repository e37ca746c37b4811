// Runs a check once on each vector unit this machine has and the platform was
// built for (the span functions' and the line functions' alike), then lets
// the widest be chosen again.
#pragma once
#include <gtest/gtest.h>

#include <hwy/targets.h>

#include "Platform/Src/plLanes.h"

template <typename Check> void gxOnEveryVectorUnit(Check check)
{
    for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        SCOPED_TRACE(hwy::TargetName(target));
        check();
        if (::testing::Test::HasFatalFailure())
            break;
    }
    hwy::SetSupportedTargetsForTest(0);
}
