// The on-screen keyboard on an X server of its own (this program's): the layouts "us" and "ru"
// with "ru" active give the Cyrillic page; the language key switches the server to "us" and the
// Latin page follows.
#include <gtest/gtest.h>

#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>

#include "SceneFBO.h"
#include "common/ControlStub.h"
#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "shell/VirtualKeyboardModel.h"

// Drives the keyboard end to end: setxkbmap and an XKB backend put the server in a known state, a
// VirtualKeyboardModel reads it, and a QML widget bound to that model is shown in a window and
// clicked. The layouts and the locked group must be in place before the model initializes, because
// the first expectations are about what it took from the server. Later changes are awaited by
// polling, since the server, the model and the page follow one another with delays. Qt warnings
// are emptied before the QML is loaded and must still be empty at the end.
ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::KbdPathes;
using korvel::ecs::gui::VirtualKeyboardModel;
using korvel::ecs::settings::EcsSettings;

// The active layout group of this program's X server; -1 when it cannot be read.
int serverGroup()
{
    // A backend of its own for every call, so the answer does not lean on the model under test.
    auto x = korvel::ecs::gui::makeX11XkbBackend();
    // -1 matches neither group, so a polling comparison goes on waiting instead of passing by
    // accident.
    if (!x->open())
        return -1;
    const int group = x->group().value_or(-1);
    x->close();
    return group;
}

TEST(VirtualKeyboardOnXTest, TheLanguageKeySwitchesTheServerAndThePageFollows)
{
    const QString setxkbmap = QStandardPaths::findExecutable("setxkbmap");
    if (setxkbmap.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs setxkbmap (x11-xkb-utils) and an X server of its own";
    // Only this program's server is changed (scripts/with-xvfb starts one per test process).
    QProcess layouts;
    layouts.start(setxkbmap, {"-layout", "us,ru"});
    ASSERT_TRUE(layouts.waitForFinished(testsupport::scaled(60000)));
    ASSERT_EQ(layouts.exitCode(), 0) << layouts.readAllStandardError().toStdString();
    {
        auto x = korvel::ecs::gui::makeX11XkbBackend();
        ASSERT_TRUE(x->open());
        // Groups count from zero: in "us,ru", 0 is "us" and 1 is "ru".
        ASSERT_TRUE(x->lockGroup(1));
        x->close();
    }
    // Read back over a new connection, so the model starts only once the server shows the lock.
    QTRY_COMPARE_WITH_TIMEOUT(serverGroup(), 1, 20000);

    sim::registerEngineQmlTypes();
    testsupport::HostEnv env;
    env.initializeCore();
    env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::SYSTEM_VIRTUALKBD, true, false);
    VirtualKeyboardModel model;
    ASSERT_TRUE(model.initialize());
    EXPECT_EQ(model.groupNames(), QStringList({"us", "ru"}));
    EXPECT_EQ(model.groupCount(), 2);
    EXPECT_EQ(model.currentGroup(), 1);

    // Drops the warnings of the setup, so that the check at the end speaks for the QML alone.
    testsupport::takeQtWarnings();
    QQmlEngine engine;
    QString error;
    auto* stub = qobject_cast<QQuickItem*>(
        testsupport::installControlStub(engine, env.app->getEngine()->rootContext(), testsupport::sourceDir(), &error));
    ASSERT_NE(stub, nullptr) << error.toStdString();
    // Must come before create(): the widget's `visible` binding looks the name up while it is
    // being built.
    engine.rootContext()->setContextProperty("KeyboardModel", &model);
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\nimport \"qrc:/common/qml/VirtKeyboard\"\n"
                      "VirtualKbdWidget { visible: KeyboardModel.isKeyboardVisible }",
                      QUrl("qrc:/test/Keyboard.qml"));
    // Declared after the model and the engine, so the widget is destroyed before either.
    std::unique_ptr<QObject> object(component.create());
    auto* widget = qobject_cast<QQuickItem*>(object.get());
    ASSERT_NE(widget, nullptr) << component.errorString().toStdString();

    QQuickWindow window;
    window.resize(600, 300);
    stub->setParentItem(window.contentItem());
    // This sets the visual parent only; `object` still owns the widget.
    widget->setParentItem(stub);
    window.show();
    ASSERT_TRUE(testsupport::waitExposed(&window));

    // Pictures of the page in the three palettes, when asked for (ECS_SCREENSHOT_DIR).
    const auto pictures = [&](const char* name) {
        if (qEnvironmentVariableIsEmpty("ECS_SCREENSHOT_DIR"))
            return;
        const char* const palettes[] = {"day", "dusk", "night"};
        for (int palette = 0; palette < 3; ++palette) {
            stub->setProperty("palette", palette);
            const QString file = QString("%1-%2").arg(name, palettes[palette]);
            EXPECT_TRUE(testsupport::screenshotIfAsked(&window, file.toUtf8().constData()));
        }
    };

    EXPECT_FALSE(widget->isVisible());
    model.setIsKeyboardVisible(true);
    ASSERT_TRUE(model.isKeyboardVisible());
    // The model names the page first and the widget loads it afterwards, so the width (470 here,
    // 400 for Latin) is awaited separately.
    QTRY_COMPARE_WITH_TIMEOUT(model.kbdSource(), KbdPathes().rusPage, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(widget->width(), 470.0, 20000);
    EXPECT_EQ(widget->height(), 160.0);
    pictures("keyboard-cyrillic");

    QQuickItem* language = nullptr;
    // The search is repeated at each poll, and value(0) of an empty list is a null pointer, so a
    // key not yet built just means another round.
    QTRY_VERIFY_WITH_TIMEOUT((language = testsupport::quickItems(widget, "key_language").value(0)) != nullptr, 20000);
    const QPointF centre = language->mapToScene({language->width() / 2, language->height() / 2});
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());

    // The server now reports "us"; the page follows at a tick of the model.
    QTRY_COMPARE_WITH_TIMEOUT(serverGroup(), 0, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(model.kbdSource(), KbdPathes().engPage, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(widget->width(), 400.0, 20000);
    // The key itself is looked for, since the width alone would not show that the page has its
    // keys.
    QTRY_VERIFY_WITH_TIMEOUT(!testsupport::quickItems(widget, "key_q").isEmpty(), 20000);
    EXPECT_TRUE(model.isKeyboardVisible());
    pictures("keyboard-latin");

    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

}  // namespace
