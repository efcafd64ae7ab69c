// The house controls: every control loads without a QML warning, the theme follows palette and
// scale, and the number field accepts only numbers inside its range.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QColor>
#include <memory>

#include "common/TestSupport.h"

namespace {

std::unique_ptr<QObject> create(QQmlEngine& engine, const QByteArray& body)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\nimport \"qrc:/common/qml/Controls\"\n" + body,
                      QUrl("qrc:/test/ControlsTest.qml"));
    std::unique_ptr<QObject> object(component.create());
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object;
}

}  // namespace

TEST(HouseControls, EveryControlLoadsWithoutWarning)
{
    testsupport::takeQtWarnings();
    QQmlEngine engine;
    auto root = create(engine, R"(
Item {
    width: 800; height: 600
    Column {
        Label { text: "label" }
        Button { text: "ok"; accent: true }
        ToolButton { text: "T" }
        TextField { text: "abc" }
        NumberField { from: 0; to: 10 }
        SpinBox { from: 0; to: 10 }
        CheckBox { text: "check"; checked: true }
        Switch { text: "switch" }
        ComboBox { model: ["a", "b"] }
        ComboBox { model: ListModel { ListElement { name: "x" } } textRole: "name" }
        Page { title: "page"; width: 200; height: 100 }
        Panel { title: "panel"; width: 200; height: 100; Label { text: "inside" } }
    }
    Dialog { title: "dialog"; standardButtons: Dialog.Ok | Dialog.Cancel }
}
)");
    ASSERT_TRUE(root);
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

TEST(HouseControls, ThemeFollowsPaletteAndScale)
{
    QQmlEngine engine;
    auto root = create(engine, R"(
Item {
    property color window: Theme.window
    property real height44: Theme.controlHeight
    function setTheme(p, s) { Theme.palette = p; Theme.scaleFactor = s }
}
)");
    ASSERT_TRUE(root);
    const QColor day = root->property("window").value<QColor>();
    EXPECT_DOUBLE_EQ(root->property("height44").toReal(), 44.0);

    QMetaObject::invokeMethod(root.get(), "setTheme", Q_ARG(QVariant, 2), Q_ARG(QVariant, 1.5));
    const QColor night = root->property("window").value<QColor>();
    EXPECT_NE(day, night);
    EXPECT_LT(night.lightness(), day.lightness());
    EXPECT_DOUBLE_EQ(root->property("height44").toReal(), 66.0);

    // An unknown palette reads as day, a broken scale as 1.
    QMetaObject::invokeMethod(root.get(), "setTheme", Q_ARG(QVariant, 7), Q_ARG(QVariant, 0));
    EXPECT_EQ(root->property("window").value<QColor>(), day);
    EXPECT_DOUBLE_EQ(root->property("height44").toReal(), 44.0);
}

TEST(HouseControls, NumberFieldTakesOnlyNumbersInRange)
{
    QQmlEngine engine;
    auto root = create(engine, R"(
NumberField { objectName: "field"; from: -5; to: 12.5; decimals: 1; value: 3
              property int edits: 0; onValueEdited: edits++ }
)");
    ASSERT_TRUE(root);
    QObject* field = root.get();
    EXPECT_EQ(field->property("text").toString(), "3.0");

    struct Case
    {
        const char* text;
        bool inRange;
        bool committed;
        double value;
    };
    const Case cases[] = {
        {"7.25", true, true, 7.3},  // rounded to the field's decimals
        {"12.5", true, true, 12.5},   {"-5", true, true, -5.0}, {"12.6", false, false, -5.0},
        {"-5.1", false, false, -5.0}, {"", false, false, -5.0}, {"-", false, false, -5.0},
        {"4,5", true, true, 4.5},  // a comma from a local keyboard counts as the decimal point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        field->setProperty("text", QString::fromLatin1(c.text));
        EXPECT_EQ(field->property("inRange").toBool(), c.inRange);
        EXPECT_EQ(field->property("invalid").toBool(), !c.inRange);
        QVariant ok;
        QMetaObject::invokeMethod(field, "commit", Q_RETURN_ARG(QVariant, ok));
        EXPECT_EQ(ok.toBool(), c.committed);
        EXPECT_NEAR(field->property("value").toDouble(), c.value, 1e-9);
    }
    EXPECT_EQ(field->property("edits").toInt(), 4);
}
