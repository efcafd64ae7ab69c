// The menu and shortcut documents offscreen on a started core's engine and models: the settings
// widget with its menu tiles, back button and Backspace; every page of the tree loads without a
// QML warning; the shortcut page's dialogs; the main menu; the turn-off dialog.
#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

#include "ShortcutsFixture.h"
#include "common/ControlStub.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "shell/SettingsModel.h"
#include "shell/ShortcutsModel.h"

// Loads the shell's QML documents into a shown window on a started core's engine and drives them
// with the mouse, keys and invoked signals or functions. A test calls load(), finds items by
// object name through child(), and reads the effect from QML properties, the C++ models, the
// dispatcher or the settings. In the settings widget a tile or a test changes SettingsModel's
// current node, and the widget shows that node's page. Qt warnings are collected all along and
// must be empty at the end of each test.
ECS_STARTS_THREADS;

namespace {

using namespace shortcuts_test;

class ShellPagesTest : public ShortcutsFixture
{
protected:
    void SetUp() override
    {
        // The base starts the core; the GUI root and the engine used below come from it.
        ShortcutsFixture::SetUp();
        gui = env.app->GetGui();
        ASSERT_NE(gui, nullptr);
        menu = gui->settingsModel();
        ASSERT_NE(menu, nullptr);
        // Builds the tree. Without it the widget would have no node to show.
        menu->initialize();
        QQmlApplicationEngine* engine = env.app->getEngine();
        // Goes onto the engine and root context that load() uses, hence before the first document.
        ASSERT_TRUE(testsupport::installControlStub(*engine, engine->rootContext(), testsupport::sourceDir()));
        // Taking the warnings also empties the list, so those from the start-up are not charged to
        // the test.
        testsupport::takeQtWarnings();
    }
    void TearDown() override
    {
        // The window goes first: warnings from taking the document down are then still caught by
        // the next line, and its items are gone while the engine lives.
        window.reset();
        EXPECT_EQ(testsupport::takeQtWarnings().join("\n").toStdString(), "");
    }

    // The document in a shown window of the core's engine.
    QQuickItem* load(const QString& url, const QString& extra = QString())
    {
        // Closes the document loaded before, so only one is open at a time.
        window.reset();
        QQmlComponent component(env.app->getEngine());
        // %1 is the document's address and %2 optional QML placed inside the Window. The address
        // passed last does not have to exist: the engine uses it to resolve relative paths and in
        // its error texts.
        component.setData(QString("import QtQuick 2.15\nimport QtQuick.Window 2.15\n"
                                  "Window { width: 1200; height: 700; visible: true\n"
                                  "  property alias item: loader.item\n"
                                  "  Loader { id: loader; anchors.fill: parent; source: \"%1\" }\n%2 }\n")
                              .arg(url, extra)
                              .toUtf8(),
                          QUrl("qrc:/ShellPagesTest.qml"));
        // create() hands the object to the caller, so the fixture's pointer takes it over. The
        // cast gives null if creation failed.
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        EXPECT_NE(window, nullptr) << component.errorString().toStdString();
        // An ASSERT cannot be used in a function that returns a value, so the failure is reported
        // by the EXPECT and the return is done by hand.
        if (!window)
            return nullptr;
        EXPECT_TRUE(testsupport::waitExposed(window.get()));
        // Read through the window's alias to the loader. It is null when the document did not
        // load, so callers check it before use.
        return window->property("item").value<QQuickItem*>();
    }
    // By object name, the items of views and repeaters included.
    QQuickItem* child(QObject* root, const QString& name) const
    {
        auto* item = qobject_cast<QQuickItem*>(root);
        const QList<QQuickItem*> found = item ? testsupport::quickItems(item, name) : QList<QQuickItem*>();
        // The visual tree is searched first, because delegates of views and repeaters need not be
        // QObject children of the item they appear in; findChild then covers the object tree. A
        // null root gives null.
        return found.isEmpty() ? (root ? root->findChild<QQuickItem*>(name) : nullptr) : found.first();
    }
    QString pageName(QQuickItem* widget) const
    {
        auto* page = widget->property("currentPage").value<QObject*>();
        // Empty while no page is loaded, which is also unlike any page name a test waits to leave.
        return page ? page->objectName() : QString();
    }

    // This pointer and menu belong to the core; the fixture owns only the window.
    korvel::ecs::gui::GuiBase* gui = nullptr;
    SettingsModel* menu = nullptr;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(ShellPagesTest, TheSettingsWidgetShowsTheOpenNodeAndNavigates)
{
    QQuickItem* widget = load("qrc:/common/qml/Settings/SettingsWidget.qml");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->property("titleText").toString(), "Settings");
    EXPECT_EQ(pageName(widget), "settingsMenu");
    QQuickItem* back = child(widget, "settingsBackButton");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isVisible());

    // The depth alarms' tile opens their page (QTRY_* would fail silently outside QtTest).
    ASSERT_TRUE(testsupport::waitFor([&] { return child(widget, "settingsTile_4") != nullptr; }, 5000));
    // Tiles count from 0 in the order of the root's children, so 4 is "Depth\nalarms". The click
    // goes to the tile's place in the window, as a user's would.
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                      testsupport::centreOf(child(widget, "settingsTile_4")));
    // The pointer is checked along with the name: between two pages the name is empty, which
    // differs from "settingsMenu" too and would end the wait early.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return widget->property("currentPage").value<QObject*>() && pageName(widget) != "settingsMenu"; }, 5000));
    // The title shows the node's name with the line break turned into a space.
    EXPECT_EQ(widget->property("titleText").toString(), "Depth alarms");
    EXPECT_TRUE(child(widget, "settingsPageLoader")->property("source").toString().endsWith("Alarms/Depth.qml"));
    menu->goStart();

    // A tile opens its group; its tiles come from the group's children.
    QTRY_VERIFY(child(widget, "settingsTile_10") != nullptr);
    // Index 10 is the eleventh and last top tile, System. It is looked up after the wait because
    // the menu page was loaded anew.
    QQuickItem* system = child(widget, "settingsTile_10");
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(system));
    QTRY_COMPARE(widget->property("titleText").toString(), QString("System"));
    QTRY_VERIFY(child(widget, "settingsTile_14") != nullptr);  // System's 15 children
    // Only meaningful after the wait for tile 14: before that, a missing tile 15 could just mean
    // that the tiles are not built yet.
    EXPECT_EQ(child(widget, "settingsTile_15"), nullptr);
    QTRY_VERIFY(back->isVisible());

    // A short press goes back.
    menu->changeNode("Master");
    // mouseClick presses and releases at once, which the button takes as short: from the Master
    // node it leads to the parent, System.
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(back));
    QTRY_COMPARE(menu->getCurrentNode()->name(), QString("System"));

    // Held, the icon turns and the release goes to the start.
    menu->changeNode("Master");
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(back));
    // The button is still held here. The release must wait for this icon, since a release before
    // it would count as a short press and go back one level only.
    QTRY_VERIFY_WITH_TIMEOUT(back->property("source").toString().endsWith("first.svg"), 10000);
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(back));
    QTRY_COMPARE(menu->getCurrentNode(), menu->getRootNode());
    EXPECT_TRUE(back->property("source").toString().endsWith("back.svg"));
    QTRY_VERIFY(!back->isVisible());

    // Backspace goes back; opening the same node again reloads its page.
    menu->changeNode("Dimensions");
    // Key events go to the item with active focus; without this the Backspace below need not reach
    // the widget.
    widget->forceActiveFocus();
    // Kept only to compare addresses. The page behind it may be gone after the reload, so it must
    // not be used.
    QObject* before = widget->property("currentPage").value<QObject*>();
    menu->changeNode(menu->getCurrentNode());
    // Checked without waiting: the widget replaces the page within the changeNode call.
    EXPECT_NE(widget->property("currentPage").value<QObject*>(), before);
    QTest::keyClick(window.get(), Qt::Key_Backspace);
    QTRY_COMPARE(menu->getCurrentNode()->name(), QString("Ownship"));

    // The pages' notices reach the strip.
    emit menu->showInfo("Saved");
    QTRY_COMPARE(child(widget, "settingsInfo")->property("text").toString(), QString("Saved"));
}

TEST_F(ShellPagesTest, EveryNodeOfTheTreeOpensWithoutAWarning)
{
    QQuickItem* widget = load("qrc:/common/qml/Settings/SettingsWidget.qml");
    ASSERT_NE(widget, nullptr);
    // Depth first over groups and leaves alike. Title and page are checked straight after
    // changeNode, so both must be in place when it returns.
    std::function<void(SettingsNode*)> visit = [&](SettingsNode* node) {
        SCOPED_TRACE(node->name().toStdString());
        menu->changeNode(node);
        EXPECT_EQ(widget->property("titleText").toString(), node->name().replace("\n", " "));
        EXPECT_NE(widget->property("currentPage").value<QObject*>(), nullptr);
        // Taken at each node, so that a warning is reported under the node that caused it and not
        // at the end of the test.
        EXPECT_EQ(testsupport::takeQtWarnings().join("\n").toStdString(), "");
        for (uint i = 0; i < node->getChildrenCount(); ++i)
            visit(node->getChild(i));
    };
    visit(menu->getRootNode());
    // By file name, as the demo host opens them.
    QVariant opened;
    // A QML function with untyped parameters takes and returns QVariant, hence the Q_ARG types.
    // "Logger" is the document's name without its suffix; the node it opens is called "System
    // log".
    QMetaObject::invokeMethod(widget, "open", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, QString("Logger")));
    EXPECT_TRUE(opened.toBool());
    EXPECT_EQ(menu->getCurrentNode()->name(), "System log");
    QMetaObject::invokeMethod(widget, "open", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, QString("Nothing")));
    EXPECT_FALSE(opened.toBool());
}

TEST_F(ShellPagesTest, TheShortcutPageCapturesConfirmsAndKeepsSets)
{
    manager->load();
    auto* model = gui->viewModel<ShortcutsModel>("ShortcutsModel");
    ASSERT_NE(model, nullptr);
    model->initialize(manager.get());
    // Starts from the default set, so that the outcome does not hang on what load() found.
    model->resetToDefaults();
    QSignalSpy info(menu, &SettingsModel::showInfo);
    QQuickItem* page = load("qrc:/common/qml/Settings/TamrixSettingsPages/Shortcuts.qml");
    ASSERT_NE(page, nullptr);
    // The rows are built as the event loop turns; row 7 stands as the sign that the list is there.
    QTRY_VERIFY(child(page, "shortcutRow_7") != nullptr);

    // Capture for "Zoom In", confirm, apply.
    const long zoomIn = rowOf("Zoom In");
    QQuickItem* row = child(page, QString("shortcutRow_%1").arg(zoomIn));
    ASSERT_NE(row, nullptr);
    // Emits the button's signal directly, so the row need not be scrolled into view or hit with
    // the mouse.
    QMetaObject::invokeMethod(child(row, "shortcutEdit"), "clicked");
    EXPECT_TRUE(child(page, "keyCaptureDialog")->property("opened").toBool());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_G, Qt::ControlModifier);
    // The manager has to be tied to the window that gets the key before the key is sent; a press
    // it does not see would leave the capture dialog waiting.
    manager->initialize(window.get());
    // sendEvent delivers at once and does not take ownership, so the event may live on the stack.
    QCoreApplication::sendEvent(window.get(), &press);
    QQuickItem* confirm = child(page, "keyConfirmDialog");
    QTRY_VERIFY(confirm->property("opened").toBool());
    EXPECT_EQ(confirm->property("title").toString(), "Do you want to apply to 'Zoom In' a shortcut: 'Ctrl+G'?");
    QMetaObject::invokeMethod(confirm, "apply");
    // The ASSERT protects the index on the next line. The notice comes through SettingsModel's
    // showInfo, which the settings widget shows in its strip.
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info[0][0].toString(), "A new shortcut has been assigned");
    QTRY_COMPARE(child(row, "shortcut")->property("text").toString(), QString("Ctrl+G"));

    // Clear from the capture dialog.
    QMetaObject::invokeMethod(child(row, "shortcutEdit"), "clicked");
    // Applying with no key pressed removes the command's shortcut. It also ends the capture,
    // otherwise the next key would still be taken as a shortcut.
    QMetaObject::invokeMethod(child(page, "keyCaptureDialog"), "apply");
    EXPECT_EQ(info.last()[0].toString(), "The shortcut command is cleared");
    EXPECT_FALSE(manager->isKeyCapture());

    // Export under a name, nothing while it is empty.
    QMetaObject::invokeMethod(child(page, "exportButton"), "clicked");
    QQuickItem* exportDialog = child(page, "exportDialog");
    // The count before the attempt: with an empty name, apply must add no notice.
    const int notices = info.count();
    QMetaObject::invokeMethod(exportDialog, "apply");
    EXPECT_EQ(info.count(), notices);
    child(page, "exportName")->setProperty("text", "bridge");
    QMetaObject::invokeMethod(exportDialog, "apply");
    EXPECT_EQ(info.last()[0].toString(), "Export completed successfully.");
    // The file is the name entered plus ".kbd" in the shortcuts directory.
    EXPECT_TRUE(QFile::exists(korvel::ecs::SystemPaths::current().shortcutsDir + "/bridge.kbd"));

    // Restore, then import the exported set.
    QMetaObject::invokeMethod(child(page, "resetDialog"), "apply");
    EXPECT_EQ(info.last()[0].toString(), "Restored to Factory Settings");
    QMetaObject::invokeMethod(child(page, "importButton"), "clicked");
    QQuickItem* importDialog = child(page, "importDialog");
    // The import list offers the set by its bare name, without ".kbd".
    EXPECT_EQ(importDialog->property("listModel").toStringList(), QStringList{"bridge"});
    // Marks the first entry; apply then works on the marked one.
    QMetaObject::invokeMethod(importDialog, "toggle", Q_ARG(QVariant, 0));
    QMetaObject::invokeMethod(importDialog, "apply");
    EXPECT_EQ(info.last()[0].toString(), "Apply extern the shortcut set");
    // The set was exported after Zoom In had been cleared, so importing it leaves that action
    // without a key even though the factory set was restored in between.
    EXPECT_EQ(manager->getKeySequence(zoomIn), "");
}

TEST_F(ShellPagesTest, TheMainMenuOpensWidgetsAndClosesWhenTheScreenIsBlocked)
{
    QQuickItem* menuWidget = load("qrc:/common/qml/Menu/MenuWidget.qml");
    ASSERT_NE(menuWidget, nullptr);
    // These signals are declared in QML and have no C++ member to point to, hence the SIGNAL
    // strings.
    QSignalSpy requested(menuWidget, SIGNAL(widgetRequested(QString)));
    QSignalSpy closing(menuWidget, SIGNAL(closeRequested()));
    QSignalSpy turnOff(menuWidget, SIGNAL(turnOffRequested()));
    menuWidget->setProperty("opened", true);
    ASSERT_NE(child(menuWidget, "menu_Help"), nullptr);
    // The Help entry exists in this setup but is hidden, so the check before it is for the item
    // and this one for its visibility.
    EXPECT_FALSE(child(menuWidget, "menu_Help")->isVisible());
    QMetaObject::invokeMethod(child(menuWidget, "menu_Settings"), "clicked");
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested[0][0].toString(), "Settings");
    EXPECT_EQ(closing.count(), 1);
    QMetaObject::invokeMethod(child(menuWidget, "menu_turnOff"), "clicked");
    EXPECT_EQ(turnOff.count(), 1);
    EXPECT_EQ(closing.count(), 2);
    gui->setIsScreenBlocked(true);
    // Each entry closes the menu along with its own request: Settings makes 1, turn off 2, and
    // blocking the screen adds the third without a click.
    EXPECT_EQ(closing.count(), 3);
    gui->setIsScreenBlocked(false);
}

TEST_F(ShellPagesTest, TheTurnOffDialogSendsItsCodesAndStaysOpen)
{
    QQuickItem* dialog = load("qrc:/common/qml/OffDialog/OffDialog.qml");
    ASSERT_NE(dialog, nullptr);
    QMetaObject::invokeMethod(dialog, "open");
    for (const char* button : {"offReboot", "offTurnOff"})
        QMetaObject::invokeMethod(child(dialog, button), "clicked");
    EXPECT_TRUE(dialog->property("opened").toBool());
    const auto posted = env.dispatcher->posted(43);
    ASSERT_EQ(posted.size(), 2u);
    // The buttons post 1 for reboot and 2 for turn off, in click order, under the number that
    // CommonModel's exit request uses.
    EXPECT_EQ(std::any_cast<int>(posted[0].payload), 1);
    EXPECT_EQ(std::any_cast<int>(posted[1].payload), 2);
    QMetaObject::invokeMethod(child(dialog, "offCancel"), "clicked");
    EXPECT_FALSE(dialog->property("opened").toBool());
    // Still the two from before: cancelling closes the dialog and posts nothing.
    EXPECT_EQ(env.dispatcher->posted(43).size(), 2u);
}

TEST_F(ShellPagesTest, TheInterfacePageWritesAtOnceAndFollowsThePalette)
{
    QSignalSpy info(menu, &SettingsModel::showInfo);
    QQuickItem* page = load("qrc:/common/qml/Settings/TamrixSettingsPages/Interface.qml");
    ASSERT_NE(page, nullptr);
    QQuickItem* palette = child(page, "palette");
    ASSERT_NE(palette, nullptr);
    QVariant chosen;
    QMetaObject::invokeMethod(palette, "choose", Q_RETURN_ARG(QVariant, chosen), Q_ARG(QVariant, 2));
    // Read straight after the choice, with no apply step between: the page writes to the settings
    // itself.
    EXPECT_EQ(ecs->getSetting(korvel::ecs::settings::EcsSettings::SYSTEM_DISPLAY_PALETTE).toInt(), 2);
    // The other direction: a change made outside the page must move the box. The stored value is
    // also the index in the box, so 1 selects the second entry.
    ecs->setSetting(korvel::ecs::settings::EcsSettings::SYSTEM_DISPLAY_PALETTE, 1, false);
    QTRY_COMPARE(palette->property("box").value<QObject*>()->property("currentIndex").toInt(), 1);
    EXPECT_FALSE(child(page, "leftWidgetWidth")->isVisible());  // not the tour type
    EXPECT_TRUE(child(page, "indicationLocation")->isVisible());
}

}  // namespace
