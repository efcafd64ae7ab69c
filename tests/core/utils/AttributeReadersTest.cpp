/*
 * Checks the typed attribute readers of a fake chart cell and a fake chart object, where the type
 * of the out-parameter picks the conversion. A true result says that the attribute was there to
 * read, not that it converted: an unconvertible one gives 0 or an empty text. An absent or
 * throwing one gives false and leaves the caller's variable as it was.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSize>

#include "FakeChartObjects.h"

namespace {

TEST(AttributeReaders, CellReadsDouble)
{
    sim::FakeChartCell cell;
    cell.attributes.setValue(41, 59.5);
    cell.attributes.setValue(33, QString("22000"));  // a scale that arrives as text
    cell.attributes.setValue(53, QString("no number"));
    cell.attributes.setValue(55, QVariant::fromValue(QDateTime()));
    cell.attributes.setThrows(42);

    const struct
    {
        int code;
        bool result;
        double value;
    } cases[] = {
        {41, true, 59.5}, {33, true, 22000}, {53, true, 0},  // read, but no number in it
        {55, true, 0},  // a type with no conversion
        {44, false, -1},  // absent: untouched
        {42, false, -1},  // the engine throws
    };
    for (const auto& c : cases) {
        // A value that no successful row gives, so an untouched variable differs from one set to
        // 0.
        double value = -1;
        EXPECT_EQ(cell.getAttributeValueT(c.code, value), c.result) << c.code;
        EXPECT_DOUBLE_EQ(value, c.value) << c.code;
    }
}

TEST(AttributeReaders, ObjectReadsText)
{
    sim::FakeChartObject object;
    object.attributes.setValue(OBJNAM, QString("Buoy 5"));
    object.attributes.setValue(VALSOU, 12.5);
    object.attributes.setValue(CATZOC, QVariant::fromValue(QSize(1, 2)));
    object.attributes.setThrows(INFORM);

    const struct
    {
        FeatureAttributeCodeEnum code;
        bool result;
        const char* value;
    } cases[] = {
        {OBJNAM, true, "Buoy 5"}, {VALSOU, true, "12.5"}, {CATZOC, true, ""},
        {NOBJNM, false, "old"},   {INFORM, false, "old"},
    };
    for (const auto& c : cases) {
        QString value = "old";
        EXPECT_EQ(object.getAttributeValueT(c.code, value), c.result) << c.code;
        EXPECT_EQ(value, QString(c.value)) << c.code;
    }

    // OBJNAM was read without trouble above, so the failure here comes from this switch alone.
    object.attributes.setThrowOnEveryRead(true);
    QString value = "old";
    EXPECT_FALSE(object.getAttributeValueT(OBJNAM, value));
    EXPECT_EQ(value, "old");
}

}  // namespace
