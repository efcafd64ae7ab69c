/*
 * Pins how a direction in degrees becomes text: rounded to the given decimals, padded with zeros,
 * and wrapped to zero when the rounding reaches 360. A value that is not finite gives an empty
 * text.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "common/TestSupport.h"
#include "core/utils/DirectionText.h"

namespace {

// The same cases as the views' helpers meet (tests/gui/quick/tst_directions.qml).
TEST(DirectionText, JustShortOfNorthReadsNorthAndNothingElseMoves)
{
    const struct
    {
        double degrees;
        int decimals;
        // The least number of digits before the point, the sign not counted: -25.0 with 3 gives
        // -025.0, while 359.94 with 1 keeps its three digits.
        int wholeDigits;
        const char* text;
    } cases[] = {
        {359.96, 1, 1, "0.0"},
        {359.999, 1, 3, "000.0"},
        {359.94, 1, 1, "359.9"},
        {359.996, 2, 1, "0.00"},
        {359.994, 2, 1, "359.99"},
        {0.0, 1, 3, "000.0"},
        {5.04, 1, 3, "005.0"},
        {5.04, 1, 1, "5.0"},
        {90.0, 1, 3, "090.0"},
        {123.45, 0, 3, "123"},
        // Signed: a course change, written as it is.
        {-25.0, 1, 3, "-025.0"},
        {-359.96, 1, 1, "-360.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees) + " to " + std::to_string(c.decimals));
        EXPECT_EQ(korvel::ecs::direction::text(c.degrees, c.decimals, c.wholeDigits).toStdString(), c.text);
    }
    EXPECT_TRUE(korvel::ecs::direction::text(testsupport::kNaN, 1).isEmpty());
    EXPECT_TRUE(korvel::ecs::direction::text(std::numeric_limits<double>::infinity(), 1).isEmpty());
}

}  // namespace
