// The abbreviation texts and the operator's switch of the tooltips.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <climits>
#include <memory>
#include <utility>

#include "common/TestSupport.h"
#include "common/ViewModelFixture.h"
#include "settings/EcsSettings.h"
#include "shell/TooltipController.h"
#include "common/TestSupport.h"

// Checks the two things a TooltipController offers: a text for an abbreviation's number, and an
// enabled flag that follows the SYSTEM_DISPLAY_TOOLTIPS setting. The two are independent, so the
// texts stay available while the flag is off. The controller is used directly from C++ and through
// a QML engine, where documents import it as a type, and once without any settings to follow.
ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::TooltipController;
using korvel::ecs::settings::EcsSettings;
using TooltipControllerTest = viewmodels_test::EcsSettingsTest;

TEST_F(TooltipControllerTest, TextsOfTheAbbreviations)
{
    TooltipController tips;
    struct Case
    {
        int value;
        const char* text;
    };
    // Some values are bare numbers on purpose: 114 must give the text of UKC and 115 nothing, so
    // an entry added or removed in the enumeration shows up here.
    const Case cases[] = {
        {TooltipController::ACK, "Acknowledge"},
        {TooltipController::H_UP, "Course"},
        {TooltipController::C_UP, "CRS STAB"},
        {TooltipController::UKC, "Under keel clearance"},
        {114, "Under keel clearance"},
        {TooltipController::M_SHUT, "Off | Reboot"},
        {-1, ""},
        {TooltipController::LAST_ITEM, ""},
        {115, ""},
        {1000, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tips.getAbbrevStr(c.value), c.text) << c.value;
    // The table above only samples the range; this walk finds an abbreviation left without a text.
    for (int v = TooltipController::ACK; v <= TooltipController::UKC; ++v)
        EXPECT_FALSE(tips.getAbbrevStr(v).isEmpty()) << v;
}

TEST_F(TooltipControllerTest, FollowsTheSwitchWithOneSignalPerChange)
{
    // Set before the controller exists, so the first check shows that it reads the current value
    // and does not wait for a change.
    ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_TOOLTIPS, true, false);
    TooltipController tips;
    EXPECT_TRUE(tips.enabled());
    QSignalSpy changed(&tips, &TooltipController::enabledChanged);
    ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_TOOLTIPS, false, false);
    EXPECT_FALSE(tips.enabled());
    EXPECT_EQ(changed.count(), 1);
    // Neither the same value again nor a change of another setting may signal, so the count stays
    // at 1.
    ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_TOOLTIPS, false, false);
    ecs->setSetting(EcsSettings::SYSTEM_SOUND, true, false);
    EXPECT_EQ(changed.count(), 1);
    // Switched off, the texts are still there: the views decide.
    EXPECT_EQ(tips.getAbbrevStr(TooltipController::COG), "Course over ground");
}

// Documents that import "Tooltips" name the abbreviations; one made there follows the switch too.
TEST_F(TooltipControllerTest, IsAQmlTypeOfTheGuiRoot)
{
    ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_TOOLTIPS, true, false);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // COG is read through the type name, without an object, while "own" makes an instance; both
    // uses have to work from the same import.
    component.setData("import QtQml 2.15\nimport Tooltips 1.0\n"
                      "QtObject { property int cog: TooltipController.COG\n"
                      "           property var own: TooltipController {} }\n",
                      QUrl());
    // The caller owns what create() returns. Declared after the engine, the root is destroyed
    // before it.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    EXPECT_EQ(root->property("cog").toInt(), TooltipController::COG);
    auto* own = qobject_cast<TooltipController*>(root->property("own").value<QObject*>());
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->enabled());
}

// The views call from QML with any number: a control's -1 for none, a value past the last.
TEST_F(TooltipControllerTest, TakesAnyNumberFromQml)
{
    // Takes out the warnings gathered so far, so that the check at the end speaks for this test
    // alone.
    testsupport::takeQtWarnings();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\nimport Tooltips 1.0\n"
                      "QtObject { property var tips: TooltipController {}\n"
                      "           function text(value) { return tips.getAbbrevStr(value) } }\n",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    const std::pair<int, const char*> cases[] = {
        {-1, ""},
        {TooltipController::LAST_ITEM, ""},
        {1000, ""},
        {INT_MIN, ""},
        {TooltipController::COG, "Course over ground"},
    };
    for (const auto& [value, text] : cases) {
        QVariant result;
        // A QML function with untyped parameters is exposed to C++ with QVariant for its arguments
        // and its result, so the types here must be QVariant for the call to be found.
        ASSERT_TRUE(
            QMetaObject::invokeMethod(root.get(), "text", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, value)));
        EXPECT_EQ(result.toString(), text) << value;
    }
    // An error inside the QML function would also leave an empty result, which four of the cases
    // expect; the absence of warnings tells the two apart.
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

TEST(TooltipControllerWithoutCoreTest, StaysOffWithoutSettings)
{
    // No settings exist in this environment, so the flag has nothing to follow and must read
    // false.
    viewmodels_test::HostEnv env(false);
    TooltipController tips;
    EXPECT_FALSE(tips.enabled());
    EXPECT_EQ(tips.getAbbrevStr(TooltipController::ACK), "Acknowledge");
}

}  // namespace
