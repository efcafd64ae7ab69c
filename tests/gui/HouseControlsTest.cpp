// The house controls: every control loads without a QML warning, the theme follows palette and
// scale, and the number field accepts only numbers inside its range.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <memory>
#include <vector>

#include "SceneFBO.h"
#include "common/ControlStub.h"
#include "common/HostFixture.h"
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

// Every document of the control set, made inside the main window's surroundings (a started core's
// context objects and the stub window), loads and follows every palette without a QML warning.
TEST(HouseControls, EveryComponentLoadsInTheMainWindowStub)
{
    sim::registerEngineQmlTypes();
    testsupport::HostEnv env;
    env.initializeCore();
    testsupport::takeQtWarnings();

    QQmlEngine engine;
    QString error;
    QObject* stub =
        testsupport::installControlStub(engine, env.app->getEngine()->rootContext(), testsupport::sourceDir(), &error);
    ASSERT_TRUE(stub) << error.toStdString();
    auto* stubItem = qobject_cast<QQuickItem*>(stub);

    const QString folder = testsupport::sourceDir() + "/qml/common/qml/Components";
    std::vector<std::unique_ptr<QObject>> made;
    QDirIterator files(folder, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString relative = QDir(folder).relativeFilePath(files.next());
        SCOPED_TRACE(relative.toStdString());
        const QUrl url("qrc:/common/qml/Components/" + relative);
        QQmlComponent component(&engine);
        // A view style is made by the view it styles.
        if (relative.startsWith("ComponentStyle/")) {
            const QString type = QFileInfo(relative).baseName();
            const QString view = type.startsWith("Tree") ? "TreeView" : "TableView";
            component.setData(
                QString("import QtQuick.Controls 1.4\nimport \"qrc:/common/qml/Components/ComponentStyle\"\n"
                        "%1 { TableViewColumn { title: \"a\" } TableViewColumn { title: \"b\" } style: %2 {} }")
                    .arg(view, type)
                    .toUtf8(),
                QUrl("qrc:/test/StyledView.qml"));
        } else {
            component.loadUrl(url);
        }
        std::unique_ptr<QObject> object(component.create());
        ASSERT_TRUE(object) << component.errorString().toStdString();
        if (auto* item = qobject_cast<QQuickItem*>(object.get()))
            item->setParentItem(stubItem);
        made.push_back(std::move(object));
    }
    EXPECT_GE(made.size(), 50u);
    for (int palette : {0, 1, 2, -1})
        stub->setProperty("palette", palette);
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}
