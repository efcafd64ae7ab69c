// The QML unit helpers, following the application settings.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlPropertyMap>

#include "SettingsFixture.h"
#include "common/TestSupport.h"
#include "settings/EcsSettings.h"

// Runs the QML unit and position helpers against a real EcsSettings and checks the numbers and
// labels they return. The fixture loads the settings, exposes them to QML as Settings.ECS and then
// creates one HelpMethods object, which the tests call by function name. A test changes a unit
// with setSetting() and calls the same object again, so the helpers must look the unit up at each
// call. Qt warnings logged between set-up and tear-down fail the test.
ECS_STARTS_THREADS;

using korvel::ecs::settings::EcsSettings;

namespace {

class HelpMethodsTest : public settingstest::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Drops what was logged before, so that TearDown() judges only this test's own warnings.
        testsupport::takeQtWarnings();
        m_ecs = std::make_unique<EcsSettings>(dir());
        ASSERT_TRUE(m_ecs->loadSettings());
        m_settings.insert("ECS", QVariant::fromValue<QObject*>(m_ecs.get()));
        // Set before the helpers are created, so that their first look at Settings finds it.
        m_engine.rootContext()->setContextProperty("Settings", &m_settings);
        QQmlComponent component(&m_engine);
        component.setData("import HelpMethods 1.0\nHelpMethods {}\n", QUrl("qrc:/HelpMethodsTest.qml"));
        m_helpers.reset(component.create());
        ASSERT_TRUE(m_helpers) << component.errorString().toStdString();
    }
    void TearDown() override
    {
        // Destroyed before the warnings are read, so that those raised by its destruction count
        // too.
        m_helpers.reset();
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
        SettingsFixture::TearDown();
    }
    // An untyped QML function takes and returns QVariant, so the argument goes in as one. A failed
    // call is reported here and yields an invalid QVariant.
    QVariant call(const char* function, const QVariant& arg)
    {
        QVariant result;
        EXPECT_TRUE(
            QMetaObject::invokeMethod(m_helpers.get(), function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, arg)));
        return result;
    }
    QVariant call(const char* function)
    {
        QVariant result;
        EXPECT_TRUE(QMetaObject::invokeMethod(m_helpers.get(), function, Q_RETURN_ARG(QVariant, result)));
        return result;
    }

    // Members are destroyed from the last to the first, so the settings object outlives the engine
    // that refers to it.
    std::unique_ptr<EcsSettings> m_ecs;
    QQmlEngine m_engine;
    QQmlPropertyMap m_settings;
    std::unique_ptr<QObject> m_helpers;
};

TEST_F(HelpMethodsTest, SmallDistancesFollowTheUnitSetting)
{
    // Defaults: metres for short distances.
    EXPECT_DOUBLE_EQ(call("checkSmallDistanceRead", 1.0).toDouble(), 1852.0);
    EXPECT_EQ(call("checkSmallDistanceWrite", 1852.0).toDouble(), 1.0);  // exact, no 0.00054
    EXPECT_EQ(call("checkSmallDistanceRead", call("checkSmallDistanceWrite", 926.0)).toDouble(), 926.0);
    EXPECT_EQ(call("unitSmallDistanceLabel").toString(), "m");

    // 0 selects cables, a tenth of a mile: 1 NM, or 1852 m, reads 10 cbl.
    m_ecs->setSetting(EcsSettings::UNITS_SMALL_DISTANCE, 0);
    EXPECT_DOUBLE_EQ(call("checkSmallDistanceRead", 1.0).toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(call("checkMetersDistanceRead", 1852.0).toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(call("checkSmallDistanceWrite", 10.0).toDouble(), 1.0);
    EXPECT_EQ(call("unitSmallDistanceLabel").toString(), "cbl");
}

TEST_F(HelpMethodsTest, OtherUnits)
{
    EXPECT_EQ(call("unitDistanceLabel").toString(), "NM");
    m_ecs->setSetting(EcsSettings::UNITS_DISTANCE, 1);
    EXPECT_DOUBLE_EQ(call("checkDistanceRead", 2.0).toDouble(), 3.704);
    EXPECT_DOUBLE_EQ(call("checkDistanceWrite", 3.704).toDouble(), 2.0);
    EXPECT_EQ(call("unitDistanceLabel").toString(), "km");

    m_ecs->setSetting(EcsSettings::UNITS_DEPTH, 1);
    EXPECT_NEAR(call("checkDepthRead", 0.3048).toDouble(), 1.0, 1e-12);
    EXPECT_EQ(call("unitDepthLabel").toString(), "ft");

    EXPECT_EQ(call("unitVesselSpeedLabel").toString(), "km/h");  // default 0
    EXPECT_DOUBLE_EQ(call("checkVesselSpeedRead", 10.0).toDouble(), 18.52);

    EXPECT_EQ(call("unitWindSpeedLabel").toString(), "m/sec");  // default 1
    // One knot is 1852 m in 3600 s, 0.514444 m/s.
    EXPECT_NEAR(call("checkWindSpeedRead", 1.0).toDouble(), 0.514444, 1e-6);
    m_ecs->setSetting(EcsSettings::UNITS_WIND_SPEED, 2);
    EXPECT_DOUBLE_EQ(call("checkWindSpeedRead", 1.0).toDouble(), 1.852);
}

TEST_F(HelpMethodsTest, PositionsAndCourses)
{
    struct Case
    {
        const char* function;
        double value;
        const char* text;
    };
    // The fraction becomes minutes: -5.25 gives 5° and 0.25 * 60 = 15.000', the sign turning into
    // S. For -179.999999 the 59.99994' round to 60.000' and must carry into the degrees.
    const Case cases[] = {
        {"latToString", 59.5, "59°30.000'N"},       {"latToString", -5.25, "05°15.000'S"},
        {"lonToString", 30.5, "030°30.000'E"},      {"lonToString", -179.999999, "180°00.000'W"},
        {"latToString", 59.9999999, "60°00.000'N"},  // never 59°60.000'
        {"latToString", 0.0, "00°00.000'N"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call(c.function, c.value).toString(), QString::fromUtf8(c.text)) << c.function << " " << c.value;

    EXPECT_EQ(call("toCourseFormat", 5.0).toString(), QString::fromUtf8("005.0°"));
    EXPECT_EQ(call("toCourseFormat", 45.5).toString(), QString::fromUtf8("045.5°"));
    EXPECT_EQ(call("toCourseFormat", 270.0).toString(), QString::fromUtf8("270.0°"));
    EXPECT_EQ(call("toCourseFormat", "x").toString(), "N/D");
    EXPECT_TRUE(call("isCourseValid", 360.0).toBool());
    EXPECT_FALSE(call("isCourseValid", -1.0).toBool());
}

}  // namespace
