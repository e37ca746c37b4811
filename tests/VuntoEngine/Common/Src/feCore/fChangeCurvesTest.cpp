// The change curves by type and elapsed fraction.
#include <gtest/gtest.h>

#include "feCore/fChangeCurves.h"

namespace {

TEST(ChangeCurves, FactorsHalfWay)
{
    const struct {
        EFChangeType type;
        float expected;
    } cases[] = {
        {FCHANGE_LINEAR, 0.5f}, {FCHANGE_EASEIN, 0.29289323f}, {FCHANGE_EASEOUT, 0.70710677f},
        {FCHANGE_EASEINOUT, 0.5f}, {FCHANGE_ATONCE, 1.0f}, {FCHANGE_NONE, 1.0f}, {EFChangeType(9), 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(fuGetChangeFactor(c.type, 0.5f), c.expected, 1e-6f) << c.type;
}

TEST(ChangeCurves, EndsAndBeyond)
{
    for (int type = 0; type <= 6; type++) {
        SCOPED_TRACE(type);
        EXPECT_EQ(fuGetChangeFactor(EFChangeType(type), 1.0001f), 1.0f);
        EXPECT_NEAR(fuGetChangeFactor(EFChangeType(type), 1.0f), 1.0f, 1e-6f);
    }
    EXPECT_EQ(fuGetChangeFactor(FCHANGE_LINEAR, 0.0f), 0.0f);
    EXPECT_EQ(fuGetChangeFactor(FCHANGE_EASEIN, 0.0f), 0.0f);
    EXPECT_EQ(fuGetChangeFactor(FCHANGE_EASEINOUT, 0.0f), 0.0f);
    // Not clamped below: a negative t goes into the curve.
    EXPECT_EQ(fuGetChangeFactor(FCHANGE_LINEAR, -0.5f), -0.5f);
    EXPECT_NEAR(fuGetChangeFactor(FCHANGE_EASEOUT, -1.0f), -1.0f, 1e-6f);
    // The curve alone runs on past the end.
    EXPECT_EQ(fChangeCurve(FCHANGE_LINEAR, 1.5f), 1.5f);
}

}   // namespace
