// Attribute reads of cells and objects: a value, an absent attribute, or a throwing read.
#include <gtest/gtest.h>

#include <stdexcept>

#include <QVariantList>

#include "FakeChartObjects.h"

namespace {

// Runs the same attribute checks against both fakes, the chart cell and the chart object. Each
// test fills the fake's attributes member and reads back through getAttributeValue, which returns
// true with a value, returns false for an absent code, or throws.
template<class Fake> class ChartAttributes : public ::testing::Test
{
};

using Fakes = ::testing::Types<sim::FakeChartCell, sim::FakeChartObject>;
TYPED_TEST_SUITE(ChartAttributes, Fakes);

TYPED_TEST(ChartAttributes, AnswersConfiguredValuesAndLeavesOutputAloneWhenAbsent)
{
    TypeParam fake;
    const struct
    {
        int code;
        QVariant value;
    } cases[] = {
        {6, QVariant(4u)},
        {33, QVariant(QStringLiteral("22000"))},  // a scale given as text
        {OBJNAM, QVariant(QStringLiteral("Old barge"))},
        {VALSOU, QVariant(1.4)},
        {CATREA, QVariant(QVariantList{28, 4})},
    };
    for (const auto& c : cases)
        fake.attributes.setValue(c.code, c.value);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        QVariant out;
        EXPECT_TRUE(fake.getAttributeValue(c.code, out));
        EXPECT_EQ(out, c.value);
        // QVariant equality can convert between numeric types, so an int 4 would equal the
        // unsigned 4 stored here; comparing userType catches a changed type.
        EXPECT_EQ(out.userType(), c.value.userType());
    }

    // A filled output shows that a failed read does not clear it.
    QVariant untouched(QStringLiteral("before"));
    EXPECT_FALSE(fake.getAttributeValue(DRVAL1, untouched));
    EXPECT_EQ(untouched, QVariant(QStringLiteral("before")));

    fake.attributes.remove(VALSOU);
    EXPECT_FALSE(fake.getAttributeValue(VALSOU, untouched));
}

TYPED_TEST(ChartAttributes, ThrowsForOneCodeOrForEveryRead)
{
    TypeParam fake;
    fake.attributes.setValue(OBJNAM, QStringLiteral("Buoy"));
    fake.attributes.setThrows(INFORM);

    QVariant out;
    EXPECT_THROW(fake.getAttributeValue(INFORM, out), std::exception);
    EXPECT_TRUE(fake.getAttributeValue(OBJNAM, out));

    fake.attributes.setThrowOnEveryRead(true);
    EXPECT_THROW(fake.getAttributeValue(OBJNAM, out), std::exception);
    // DRVAL2 was never set, so this switch throws even where a read would otherwise return false.
    EXPECT_THROW(fake.getAttributeValue(DRVAL2, out), std::exception);

    fake.attributes.setThrowOnEveryRead(false);
    // Switching it off brings the stored value back.
    EXPECT_TRUE(fake.getAttributeValue(OBJNAM, out));
    EXPECT_EQ(out.toString(), QStringLiteral("Buoy"));
}

}  // namespace
