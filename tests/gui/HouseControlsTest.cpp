// The house controls: every control loads without a QML warning, the style follows palette and
// scale, and the spin box takes every number into its range.
#include <gtest/gtest.h>

#include <algorithm>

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

// Builds the house controls from QML and checks them through their properties rather than on drawn
// pixels: text, sizes, colours and the number of edits, along with the Qt warnings gathered
// meanwhile. Most tests use a small engine wrapper that installs the stub holding palette, scale
// and touch mode, then compiles a QML snippet against it. They change a property on that stub and
// read the same living objects again, relying on the bindings having updated by then. The last
// test runs with a started core instead and walks the component folder on disk.
ECS_STARTS_THREADS;

namespace {

// A document in the main window's surroundings (the stub window, no core).
struct StubEngine
{
    // Declared before the stub because members are initialised in order and the stub is installed
    // into this engine. Objects from create() must be destroyed before the engine, so tests
    // declare the wrapper first and the object after it.
    QQmlEngine engine;
    QObject* stub = testsupport::installControlStub(engine, nullptr, testsupport::sourceDir());

    // Puts the common imports before the body, so a snippet starts at its root element. A failed
    // build is recorded with the component's error text and comes back as null, so callers assert
    // on the result before using it. The caller owns the object.
    std::unique_ptr<QObject> create(const QByteArray& body)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.15\nimport \"qrc:/common/qml/Components\"\n"
                          "import \"qrc:/common/qml/Components/Controls\"\n"
                          "import \"qrc:/common/qml/Components/Dialogs\"\n" +
                              body,
                          QUrl("qrc:/test/ControlsTest.qml"));
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return object;
    }
};

}  // namespace

// The controls as the pages combine them, with the pages' frames.
TEST(HouseControls, EveryControlLoadsWithoutWarning)
{
    // Drops what was gathered earlier, so that the check at the end concerns this document only.
    testsupport::takeQtWarnings();
    StubEngine s;
    ASSERT_TRUE(s.stub);
    auto root = s.create(R"(
Item {
    width: 800; height: 600
    Column {
        LabelZintra { text: "label" }
        ButtonZintra { text: "ok" }
        SmartButtonZintra { text: "T"; buttonHighlighted: true }
        TextEditZintra { text: "abc" }
        SpinBoxZintra { from: 0; to: 10; value: 3 }
        CheckBoxZintra { text: "check"; checked: true }
        SwitchZintra { active: true }
        ComboBoxZintra { model: ["a", "b"] }
        ComboBoxZintra { model: ListModel { ListElement { name: "x" } } textRole: "name" }
        PageFrame { title: "page"; width: 200; height: 100 }
        GroupFrame { title: "group"; width: 200; height: 100; LabelZintra { text: "inside" } }
    }
    SimpleDialog { title: "dialog"; LabelZintra { text: "between title and buttons" } }
    InfoDialog { title: "info" }
}
)");
    ASSERT_TRUE(root);
    // Read while root is still alive, so it covers creation and the first bindings but not
    // destruction.
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

// Colours follow the palette (an unset or unknown one reads as night), measures the scale.
TEST(HouseControls, StyleFollowsPaletteAndScale)
{
    StubEngine s;
    ASSERT_TRUE(s.stub);
    QObject* styles = s.stub->property("styles").value<QObject*>();
    ASSERT_TRUE(styles);
    QObject* panel = styles->property("bottomWidget").value<QObject*>();
    // Reads the colour anew at each call, since a stored QColor would not follow the palette.
    const auto face = [&] { return panel->property("colorBackground").value<QColor>(); };

    s.stub->setProperty("palette", 0);
    const QColor day = face();
    EXPECT_EQ(styles->property("paletteString").toString(), "Day");
    EXPECT_DOUBLE_EQ(styles->property("controlHeight").toReal(), 24.0);
    s.stub->setProperty("palette", 2);
    const QColor night = face();
    EXPECT_NE(day, night);
    EXPECT_LT(night.lightness(), day.lightness());
    // 24 times 1.5 gives the 36 expected next. The scale stays at 1.5 for the rest of the test,
    // where only colours and the palette's name are compared.
    s.stub->setProperty("sf", 1.5);
    EXPECT_DOUBLE_EQ(styles->property("controlHeight").toReal(), 36.0);
    for (int unknown : {-1, 7}) {
        s.stub->setProperty("palette", unknown);
        EXPECT_EQ(face(), night) << unknown;
        EXPECT_EQ(styles->property("paletteString").toString(), "Night");
    }
}

// On a touch screen what a finger operates is at least 9 mm across (34 pixels at 96 dpi), the
// spin box's step faces included; with a mouse the controls keep their own sizes.
TEST(HouseControls, TouchTargetsAreNineMillimetresOnATouchScreen)
{
    StubEngine s;
    ASSERT_TRUE(s.stub);
    auto root = s.create(R"(
Row {
    SmartButtonZintra { objectName: "smart"; text: "ACK" }
    ButtonZintra { objectName: "button"; text: "OK" }
    TabButtonZintra { objectName: "tab"; text: "O" }
    SpinBoxZintra { objectName: "spin"; from: 0; to: 10; value: 3 }
    CheckBoxZintra { objectName: "check"; text: "on" }
}
)");
    ASSERT_TRUE(root);
    // Switches the touch mode, then measures the same objects again. A control that is not found
    // fails the test but is left out of the result, so the others are still measured.
    const auto faces = [&](bool touch) {
        s.stub->setProperty("touchScreen", touch);
        std::vector<std::pair<std::string, QSizeF>> sizes;
        for (const char* name : {"smart", "button", "tab", "check"}) {
            auto* item = root->findChild<QQuickItem*>(name);
            EXPECT_TRUE(item) << name;
            if (item)
                sizes.push_back({name, QSizeF(item->width(), item->height())});
        }
        auto* spin = root->findChild<QQuickItem*>("spin");
        EXPECT_TRUE(spin);
        // The step faces are looked for among the spin box's direct children only, so nesting them
        // deeper in the control would leave them out of the sizes.
        for (QQuickItem* face : spin ? spin->childItems() : QList<QQuickItem*>())
            if (face->objectName() == "minusFace" || face->objectName() == "plusFace")
                sizes.push_back({face->objectName().toStdString(), QSizeF(face->width(), face->height())});
        return sizes;
    };
    for (const auto& [name, size] : faces(true)) {
        SCOPED_TRACE(name);
        EXPECT_GE(size.height(), 34.0);
        if (name != "check") {
            EXPECT_GE(size.width(), 34.0);
        }
    }
    // Runs on the objects the touch pass has enlarged, so the faces have to shrink back: minusFace
    // goes from at least 34 wide to exactly 18.
    const auto mouse = faces(false);
    const auto minus = std::find_if(mouse.begin(), mouse.end(), [](const auto& f) { return f.first == "minusFace"; });
    ASSERT_NE(minus, mouse.end());
    EXPECT_DOUBLE_EQ(minus->second.width(), 18.0) << "a mouse keeps the small faces";
}

// Checks the value, the rewritten text and the count of signalled changes. The cases share one
// field, so each starts from the value the case before it left.
TEST(HouseControls, SpinBoxTakesNumbersIntoItsRange)
{
    StubEngine s;
    ASSERT_TRUE(s.stub);
    auto root = s.create(R"(
SpinBoxZintra { objectName: "field"; from: -5; to: 12.5; decimals: 1; value: 3
                property int edits: 0; onValueModified: edits++ }
)");
    ASSERT_TRUE(root);
    QObject* field = root.get();
    EXPECT_EQ(field->property("text").toString(), "3.0");

    struct Case
    {
        const char* text;
        double value;
    };
    // A text without a number gives 0, which lies inside -5 to 12.5, and "4,5" is read up to the
    // comma.
    const Case cases[] = {
        {"7.25", 7.3},  // rounded to the field's decimals
        {"12.5", 12.5}, {"-5", -5.0}, {"12.6", 12.5},  // clamped, never refused
        {"-5.1", -5.0}, {"", 0.0},    {"-", 0.0},     {"4,5", 4.0},  // the point is the separator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        field->setProperty("text", QString::fromLatin1(c.text));
        // The argument travels as a QVariant, the form in which an untyped QML function takes its
        // parameters.
        QMetaObject::invokeMethod(field, "setValue", Q_ARG(QVariant, field->property("text")));
        EXPECT_NEAR(field->property("value").toDouble(), c.value, 1e-9);
        EXPECT_EQ(field->property("text").toString(), QString::number(c.value, 'f', 1));
    }
    // Eight cases give seven edits: from 3 the value goes to 7.3, 12.5, -5, 12.5, -5, 0, 0 and 4,
    // and the step from 0 to 0 signals nothing. Adding or reordering cases can change this count.
    EXPECT_EQ(field->property("edits").toInt(), 7);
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
    // Keeps the objects alive through the palette loop so that their bindings react to it. Being
    // declared after the engine, the list is destroyed before it.
    std::vector<std::unique_ptr<QObject>> made;
    QDirIterator files(folder, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        // The folder is listed on disk, but a plain document is loaded from the resources under
        // the same relative path, so one not built into them fails to load.
        const QString relative = QDir(folder).relativeFilePath(files.next());
        SCOPED_TRACE(relative.toStdString());
        const QUrl url("qrc:/common/qml/Components/" + relative);
        QQmlComponent component(&engine);
        // A view style is made by the view it styles.
        if (relative.startsWith("ComponentStyle/")) {
            // The file's base name serves as the style's type name and also picks the view: a name
            // beginning with "Tree" goes into a TreeView, any other into a TableView.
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
        // This sets the visual parent only; ownership stays with the unique_ptr. A document whose
        // root is not an item is kept without a parent.
        if (auto* item = qobject_cast<QQuickItem*>(object.get()))
            item->setParentItem(stubItem);
        made.push_back(std::move(object));
    }
    // Without a lower bound, a wrong folder path would list nothing and the test would pass having
    // made no object.
    EXPECT_GE(made.size(), 50u);
    for (int palette : {0, 1, 2, -1})
        stub->setProperty("palette", palette);
    // Taken once after both loops, so warnings from loading and from the palette changes are
    // reported together.
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}
