// The main window on a real (virtual) display: the whole core starts, the chart window gets its
// OpenGL context, the scenes report ready once, and the window answers the GUI root.
#include <gtest/gtest.h>

#include <cmath>

#include <QFile>
#include <QGeoCoordinate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QQmlComponent>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "FakeApplicationSettings.h"
#include "FakeSdkManager.h"
#include "SceneFBO.h"
#include "chart/AppModeManager.h"
#include "chart/TolvekWindow.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "core/utils/ImageFile.h"
#include "common/CoreFixture.h"
#include "common/HostFixture.h"
#include "plugin/Gui.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/CommonData.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"
#include "sensors/DataServer.h"
#include "sensors/OwnShip.h"
#include "FakeSensorManager.h"
#include "shell/MessagesModel.h"
#include "shell/SettingsModel.h"
#include "shell/SystemStatusModel.h"
#include "shell/VirtualKeyboardModel.h"

ECS_STARTS_THREADS;

using korvel::ecs::App;
using korvel::ecs::gui::GuiBase;
using korvel::ecs::settings::ChartSettings;
using korvel::ecs::settings::CommonData;

namespace {

// Items made by a Repeater are found through the item tree only.
QObject* findItem(QObject* root, const QString& name)
{
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item)
        return root ? root->findChild<QObject*>(name) : nullptr;
    for (QQuickItem* c : item->childItems()) {
        if (c->objectName() == name)
            return c;
        if (QObject* found = findItem(c, name))
            return found;
    }
    return nullptr;
}

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::releaseCore();
        sim::registerEngineQmlTypes();
        testsupport::takeQtWarnings();
        m_app = App::GetInstance();
        m_app->Initialize(App::Zintra_VARUVO, m_paths.getApplicationPaths());
        m_gui = m_app->GetGui();
        m_ready = std::make_unique<QSignalSpy>(m_gui, &GuiBase::scenesReady);
    }
    void TearDown() override
    {
        m_ready.reset();
        testsupport::releaseCore();
    }

    // Waits for the chart window's first frame.
    bool waitForScenes()
    {
        if (m_ready->count() == 0)
            m_ready->wait(testsupport::scaled(20000));
        return m_ready->count() > 0;
    }
    QQuickWindow* window() const { return m_gui->getQuickWindow(0); }
    QObject* child(const char* name) const { return window()->findChild<QObject*>(name); }
    korvel::ecs::gui::MessagesModel* messages() const { return m_gui->messagesModel(); }
    bool hasMessage(const QString& text) const { return messages()->messageTexts().contains(text); }
    QVariant stored(CommonData::E_CommonData key) const
    {
        return m_app->GetSettings()->commonData()->getCommonData(key);
    }

    // The chart's scale selector, the main scene and the selector's list.
    void findScaleSelector(QQuickItem*& selector, sim::SceneFBO*& main, QObject*& popup) const
    {
        selector = qobject_cast<QQuickItem*>(findItem(window()->contentItem(), "scaleSelector"));
        main = qobject_cast<sim::SceneFBO*>(m_gui->getScene("main", 0));
        ASSERT_TRUE(selector && main);
        popup = selector->property("popup").value<QObject*>();
        ASSERT_NE(popup, nullptr);
    }
    // A click on the selector, as the officer opens its list; whether the list opened.
    bool openScaleList(QQuickItem* selector, QObject* popup) const
    {
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(selector));
        return testsupport::waitFor([&] { return popup->property("opened").toBool(); }, 3000);
    }

    coretest::BoundLogger m_log;
    sim::FakeApplicationSettings m_paths;
    App* m_app = nullptr;
    GuiBase* m_gui = nullptr;
    std::unique_ptr<QSignalSpy> m_ready;
};

TEST_F(MainWindowTest, OpensWithItsOpenGLContextAndReportsScenesReadyOnce)
{
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->objectName(), "EcsWindow");
    EXPECT_NE(m_gui->getWindow(0), nullptr);
    EXPECT_EQ(window()->visibility(), QWindow::FullScreen);
    // Also where no window manager acts on the request (Xvfb).
    ASSERT_NE(window()->screen(), nullptr);
    EXPECT_EQ(window()->size(), window()->screen()->size());

    ASSERT_TRUE(waitForScenes());
    EXPECT_NE(window()->openglContext(), nullptr);
    // The frames after the first do not report it again.
    ASSERT_TRUE(testsupport::waitFrames(window(), 3));
    EXPECT_EQ(m_ready->count(), 1);

    EXPECT_NE(m_gui->getScene("main", 0), nullptr);
    EXPECT_NE(m_gui->getScene("overview", 0), nullptr);
    EXPECT_TRUE(messages()->hasPermanentMessage("stab"));
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

TEST_F(MainWindowTest, ShowsTogglesAndRemembersBottomPages)
{
    ASSERT_TRUE(waitForScenes());
    QObject* basement = child("basement");
    ASSERT_NE(basement, nullptr);

    emit m_gui->openWidget("Routes");
    EXPECT_TRUE(basement->property("opened").toBool());
    EXPECT_EQ(basement->property("currentName").toString(), "Routes");
    EXPECT_EQ(stored(CommonData::OPENED_BASEMENT_WIDGET).toString(), "Routes");
    // Again: the panel hides, the name stays stored.
    emit m_gui->openWidget("Routes");
    EXPECT_FALSE(basement->property("opened").toBool());
    EXPECT_EQ(stored(CommonData::OPENED_BASEMENT_WIDGET).toString(), "Routes");
    // An unknown page shows nothing and is not stored.
    emit m_gui->openWidget("NoSuchPage");
    EXPECT_FALSE(basement->property("opened").toBool());
    EXPECT_EQ(stored(CommonData::OPENED_BASEMENT_WIDGET).toString(), "Routes");
    // Closing the panel forgets the page.
    emit m_gui->openWidget("Logbook");
    QMetaObject::invokeMethod(basement, "closeRequested");
    EXPECT_FALSE(basement->property("opened").toBool());
    EXPECT_EQ(stored(CommonData::OPENED_BASEMENT_WIDGET).toString(), "");
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

// A bottom page left maximised at a shut-down opens again at the next start with the chart
// keeping at least half the window, where a distress may show; maximised again by the officer,
// the page takes its room. At both of the host's screen sizes, each through a start that reads
// back what the last one stored.
TEST_F(MainWindowTest, APageLeftMaximisedLeavesTheChartHalfTheWindowAtTheNextStart)
{
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        ASSERT_TRUE(waitForScenes());
        const auto show = [&] {
            window()->showNormal();
            window()->resize(size);
            return testsupport::waitFor([&] { return window()->contentItem()->size() == QSizeF(size); }, 5000) &&
                   testsupport::waitFrames(window());
        };
        const auto chart = [&] { return qobject_cast<QQuickItem*>(findItem(window()->contentItem(), "main")); };
        // Maximised with its own button, as the officer does.
        const auto maximise = [&] {
            auto* button = qobject_cast<QQuickItem*>(findItem(window()->contentItem(), "maximizeButton"));
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(testsupport::waitFor([&] { return button->isVisible() && button->width() > 0; }, 5000));
            QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(button));
        };
        ASSERT_TRUE(show());
        // Open, unless the last start reopened it (a second call would close it).
        QObject* panel = child("basement");
        ASSERT_NE(panel, nullptr);
        if (!panel->property("opened").toBool())
            emit m_gui->openWidget("TargetsTableWidget");
        ASSERT_EQ(panel->property("currentName").toString(), "TargetsTableWidget");
        ASSERT_NO_FATAL_FAILURE(maximise());
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return stored(CommonData::BASEMENT_WIDGET_HEIGHT).toInt() == size.height() * 3 / 4; }, 5000))
            << stored(CommonData::BASEMENT_WIDGET_HEIGHT).toInt();
        ASSERT_TRUE(testsupport::waitFrames(window()));
        ASSERT_LT(chart()->height(), size.height() / 2) << "maximised, the page takes the chart's room";
        // Written by the common state's own save, which the next start reads.
        const QString file = QString::fromStdString(m_paths.getApplicationPaths().configRoot) +
                             "/application-ecs/current_config/common_data.json";
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                QFile f(file);
                const QJsonObject stored =
                    f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
                return stored.value("BASEMENT_WIDGET_HEIGHT").toInt() == size.height() * 3 / 4 &&
                       stored.value("OPENED_BASEMENT_WIDGET").toString() == "TargetsTableWidget";
            },
            5000))
            << "the height and the page written";

        // The next start, on the same configuration.
        m_ready.reset();
        testsupport::releaseCore();
        m_app = App::GetInstance();
        m_app->Initialize(App::Zintra_VARUVO, m_paths.getApplicationPaths());
        m_gui = m_app->GetGui();
        m_ready = std::make_unique<QSignalSpy>(m_gui, &GuiBase::scenesReady);
        ASSERT_TRUE(waitForScenes());
        ASSERT_TRUE(show());
        QObject* basement = child("basement");
        ASSERT_NE(basement, nullptr);
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                return basement->property("opened").toBool() &&
                       basement->property("currentName").toString() == "TargetsTableWidget";
            },
            5000))
            << "the page is open again";
        ASSERT_TRUE(testsupport::waitFrames(window()));
        EXPECT_GE(chart()->height(), size.height() / 2.0)
            << "the page takes " << basement->property("height").toDouble();
        EXPECT_EQ(stored(CommonData::BASEMENT_WIDGET_HEIGHT).toInt(), size.height() * 3 / 4)
            << "the officer's height is kept";
        testsupport::screenshotIfAsked(window(), ("restart-maximised-page-" + std::to_string(size.height())).c_str());

        // Maximised again: the officer's choice holds.
        ASSERT_NO_FATAL_FAILURE(maximise());
        EXPECT_TRUE(testsupport::waitFor(
            [&] { return std::abs(basement->property("height").toDouble() - size.height() * 3.0 / 4) < 1.0; }, 5000))
            << basement->property("height").toDouble();
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
    }
}

TEST_F(MainWindowTest, DialogsOfTheGuiRoot)
{
    ASSERT_TRUE(waitForScenes());
    QObject* password = child("adminPassDialog");
    ASSERT_NE(password, nullptr);
    emit m_gui->openWidget("adminPassDialog");
    EXPECT_TRUE(password->property("opened").toBool());
    EXPECT_EQ(password->property("title").toString(), "Enter password for admin privileges:");
    // Only the service password grants the privileges (the console's default here).
    QObject* field = password->findChild<QObject*>("passwordField");
    ASSERT_NE(field, nullptr);
    for (const char* text : {"tirmel=3", "", "Tirmel=3"}) {
        field->setProperty("text", QString(text));
        QMetaObject::invokeMethod(password, "tryApply");
        EXPECT_EQ(m_gui->isAdminPrivilegesEnabled(), QString(text) == "Tirmel=3") << text;
    }
    EXPECT_FALSE(password->property("opened").toBool());
    m_gui->setIsAdminPrivilegesEnabled(false);

    emit m_gui->openWidget("OffDialog");
    EXPECT_TRUE(child("OffDialog")->property("opened").toBool());
    emit m_gui->showInfoDialog("Man overboard");
    EXPECT_TRUE(child("infoDialog")->property("opened").toBool());
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

TEST_F(MainWindowTest, AnchorWatchDialogStartsTheWatchOrSaysWhyNot)
{
    using korvel::ecs::settings::VesselSettings;
    ASSERT_TRUE(waitForScenes());
    QObject* dialog = child("anchorWatchDialog");
    ASSERT_NE(dialog, nullptr);
    VesselSettings* vessel = m_app->GetSettings()->vesselSettings();
    vessel->setSetting(VesselSettings::ANCHOR_WATCH_RADIUS, 250.0, false);
    emit m_gui->openWidget("anchorWatchDialog");
    EXPECT_TRUE(dialog->property("opened").toBool());
    QObject* radius = child("anchorWatchRadius");
    EXPECT_EQ(radius->property("value").toDouble(), 250.0);

    // Own ship has neither position nor heading yet.
    QMetaObject::invokeMethod(child("anchorWatchStart"), "clicked");
    EXPECT_TRUE(dialog->property("opened").toBool());
    EXPECT_TRUE(child("anchorWatchRefusal")->property("visible").toBool());
    EXPECT_FALSE(vessel->getSetting(VesselSettings::ANCHOR_WATCH_ENABLED).toBool());

    // The chart engine's own ship, bound late: this window runs without the engine's managers.
    auto sdk = std::make_shared<sim::FakeSdkManager>();
    m_app->setSdkManager(sdk);
    auto* ownShip = m_app->GetOwnShip();
    ownShip->initialize();
    ownShip->setHdg(45, 0);
    ownShip->SetPosition(54.49, 2.94, 0, 0, 0, 0);
    radius->setProperty("text", "300");
    ASSERT_EQ(ownShip->hdg(), 45.0);
    ASSERT_TRUE(ownShip->position().isValid());
    QMetaObject::invokeMethod(child("anchorWatchStart"), "clicked");
    EXPECT_FALSE(dialog->property("opened").toBool());
    EXPECT_FALSE(child("anchorWatchRefusal")->property("visible").toBool());
    EXPECT_TRUE(vessel->getSetting(VesselSettings::ANCHOR_WATCH_ENABLED).toBool());
    EXPECT_EQ(vessel->getSetting(VesselSettings::ANCHOR_WATCH_RADIUS).toDouble(), 300.0);
    auto* main = qobject_cast<sim::SceneFBO*>(m_gui->getScene("main", 0));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->fakeScene()->portrayalParameter(1041), QVariant(true));
    EXPECT_TRUE(ownShip->deactivateAnchorWatch());
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

// The indication row or column, by the placement setting and at once when it changes; the
// column takes the command column's place and width, the chart starts beside it; the scale
// selector moves into the row.
TEST_F(MainWindowTest, IndicationFollowsItsPlacementLive)
{
    using korvel::ecs::settings::EcsSettings;
    ASSERT_TRUE(waitForScenes());
    EcsSettings* ecs = m_app->GetSettings()->ecsSettings();
    QQuickItem* root = window()->contentItem();
    const double sf = window()->property("sf").toDouble();
    auto* main = qobject_cast<QQuickItem*>(m_gui->getScene("main", 0));
    ASSERT_NE(main, nullptr);

    for (int placement : {0, 1, 0}) {
        SCOPED_TRACE(placement);
        ecs->setSetting(EcsSettings::INDICATION_LOCATION, placement, false);
        auto* row = qobject_cast<QQuickItem*>(findItem(root, "topIndication"));
        auto* column = qobject_cast<QQuickItem*>(findItem(root, "sideIndication"));
        // The scale selector sits in the row, or floats on the chart without it.
        auto* selector = qobject_cast<QQuickItem*>(findItem(root, "scaleSelector"));
        ASSERT_NE(selector, nullptr);
        EXPECT_EQ(row && row->isAncestorOf(selector), placement == 0);
        EXPECT_EQ(main->parentItem()->isAncestorOf(selector), placement == 1);
        if (placement == 0) {
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(column, nullptr);
            EXPECT_DOUBLE_EQ(row->height(), std::round(54 * sf));
            EXPECT_DOUBLE_EQ(main->mapToScene(QPointF(0, 0)).y(), row->mapToScene(QPointF(0, row->height())).y());
        } else {
            EXPECT_EQ(row, nullptr);
            ASSERT_NE(column, nullptr);
            EXPECT_DOUBLE_EQ(column->width(), std::round(130 * sf));
            EXPECT_DOUBLE_EQ(main->mapToScene(QPointF(0, 0)).x(), std::round(130 * sf));
            EXPECT_DOUBLE_EQ(main->mapToScene(QPointF(0, 0)).y(), 0);
        }
    }
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

// The bottom panel's settings widget shows the menu's open node; pages open by file name or
// title as the demo host asks for them, and an id jump from another page opens it too.
TEST_F(MainWindowTest, SettingsWidgetShowsTheMenuAndItsPages)
{
    ASSERT_TRUE(waitForScenes());
    m_gui->settingsModel()->initialize();
    emit m_gui->openWidget("Settings");
    QObject* basement = child("basement");
    ASSERT_NE(basement, nullptr);
    QVariant page;
    QMetaObject::invokeMethod(basement, "page", Q_RETURN_ARG(QVariant, page), Q_ARG(QVariant, QString("Settings")));
    ASSERT_NE(page.value<QObject*>(), nullptr);
    QObject* settings = page.value<QObject*>()->property("item").value<QObject*>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->objectName(), "settingsWidget");
    EXPECT_EQ(settings->property("titleText").toString(), "Settings");
    for (const char* name : {"Units", "Sensors", "Interface", "Shortcuts", "System log"}) {
        SCOPED_TRACE(name);
        QVariant opened;
        QMetaObject::invokeMethod(settings, "open", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, QString(name)));
        EXPECT_TRUE(opened.toBool());
        EXPECT_NE(settings->property("currentPage").value<QObject*>(), nullptr);
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
    }
    m_gui->settingsModel()->changeNode("Odometer");
    EXPECT_EQ(settings->property("titleText").toString(), "Trip distance");
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

// A key typed into a field is the field's: "-" and "+" land there and leave the scale; with the
// chart focused "-" zooms out.
TEST_F(MainWindowTest, KeysTypedIntoAFieldNeverZoomTheChart)
{
    ASSERT_TRUE(waitForScenes());
    auto* main = qobject_cast<sim::SceneFBO*>(m_gui->getScene("main", 0));
    ASSERT_NE(main, nullptr);
    window()->requestActivate();
    ASSERT_TRUE(testsupport::waitActive(window()));
    QQmlComponent component(m_app->getEngine());
    component.setData("import QtQuick 2.15\nTextInput { width: 200; height: 30; z: 100 }", QUrl("qrc:/FieldTest.qml"));
    std::unique_ptr<QQuickItem> field(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_NE(field, nullptr) << component.errorString().toStdString();
    field->setParentItem(window()->contentItem());
    field->forceActiveFocus();
    QTRY_VERIFY(field->hasActiveFocus());

    main->setChartScale(300000);
    QTest::keyClick(window(), Qt::Key_Minus);
    QTest::keyClick(window(), Qt::Key_Plus);
    EXPECT_EQ(field->property("text").toString(), "-+");
    EXPECT_DOUBLE_EQ(main->chartScale(), 300000);

    field.reset();
    window()->contentItem()->forceActiveFocus();
    QTest::keyClick(window(), Qt::Key_Minus);
    QTRY_COMPARE(main->chartScale(), 350000.0);
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

// The zoom keys as the Shortcuts page names them, whichever way the keyboard gives them: "+" with
// or without Shift, "=" where "+" is its shifted sign, and the keypad's signs.
TEST_F(MainWindowTest, TheZoomKeysStepTheScaleOnEveryLayout)
{
    ASSERT_TRUE(waitForScenes());
    auto* main = qobject_cast<sim::SceneFBO*>(m_gui->getScene("main", 0));
    ASSERT_NE(main, nullptr);
    window()->requestActivate();
    ASSERT_TRUE(testsupport::waitActive(window()));
    window()->contentItem()->forceActiveFocus();
    const struct
    {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double scale;
    } cases[] = {
        {"Shift and plus", Qt::Key_Plus, Qt::ShiftModifier, 180000},
        {"plus", Qt::Key_Plus, Qt::NoModifier, 180000},
        {"equal", Qt::Key_Equal, Qt::NoModifier, 180000},
        {"keypad plus", Qt::Key_Plus, Qt::KeypadModifier, 180000},
        {"keypad minus", Qt::Key_Minus, Qt::KeypadModifier, 350000},
        {"minus", Qt::Key_Minus, Qt::NoModifier, 350000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        main->setChartScale(300000);
        QTest::keyClick(window(), c.key, c.modifiers);
        EXPECT_TRUE(testsupport::waitFor([&] { return main->chartScale() == c.scale; }, 3000))
            << "scale " << main->chartScale();
    }
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

TEST_F(MainWindowTest, ScaleStepsAndFrameTimeMessages)
{
    ASSERT_TRUE(waitForScenes());
    auto* main = qobject_cast<sim::SceneFBO*>(m_gui->getScene("main", 0));
    auto* chartWindow = m_gui->getWindow(0);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(chartWindow, nullptr);

    main->setChartScale(300000);
    emit chartWindow->increaseSceneScale("main");
    EXPECT_DOUBLE_EQ(main->chartScale(), 350000);
    main->setChartScale(300000);
    emit chartWindow->decreaseSceneScale("main");
    EXPECT_DOUBLE_EQ(main->chartScale(), 180000);
    // The overview steps alike.
    auto* overview = qobject_cast<sim::SceneFBO*>(m_gui->getScene("overview", 0));
    ASSERT_NE(overview, nullptr);
    overview->setChartScale(600);
    emit chartWindow->decreaseSceneScale("overview");
    EXPECT_DOUBLE_EQ(overview->chartScale(), 500);

    main->setFrameTimeForTest(400);
    m_gui->addPermanentMessage("zz-test", "Permanent line");
    main->setFrameTimeForTest(1500);
    EXPECT_TRUE(hasMessage("Image generation time exceeded 1 second"));
    EXPECT_FALSE(hasMessage("Image generation time exceeded 2.5 second"));
    main->setFrameTimeForTest(3000);
    EXPECT_TRUE(hasMessage("Image generation time exceeded 2.5 second"));
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

// Beside the scale selector, the texts of the status indicators: the cell the survey reports,
// and at once whatever the model is told.
TEST_F(MainWindowTest, ScaleSelectorShowsWhatTheStatusIndicatorsSay)
{
    ASSERT_TRUE(waitForScenes());
    auto* status = qobject_cast<korvel::ecs::gui::Gui*>(m_gui)->systemStatusModel();
    ASSERT_NE(status, nullptr);
    // The texts stand beside the selector while it sits on the chart (indicators in the column).
    m_app->GetSettings()->ecsSettings()->setSetting(korvel::ecs::settings::EcsSettings::INDICATION_LOCATION, 1, false);
    QObject* cell = nullptr;
    QObject* over = nullptr;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            cell = findItem(window()->contentItem(), "cellLabel");
            over = findItem(window()->contentItem(), "overscaleLabel");
            return cell && over;
        },
        20000));
    const auto cellText = [status] {
        if (status->encInUse().isEmpty())
            return QString("No ENC");
        return status->isEncUnderOwnshipOfficial() ? status->encInUse() : status->encInUse() + " Unofficial ENC";
    };
    EXPECT_TRUE(testsupport::waitFor([&] { return cell->property("text").toString() == cellText(); }, 20000));

    // Read before the next survey report can arrive: bindings follow the signal at once.
    status->setOverScaleInfo(true, 2.5);
    EXPECT_EQ(over->property("text").toString(), "X2.50");
    EXPECT_TRUE(over->property("visible").toBool());
    status->setEncInUse("ZZ5SKV01");
    status->setIsEncUnderOwnshipOfficial(false);
    EXPECT_EQ(cell->property("text").toString(), "ZZ5SKV01 Unofficial ENC");
    status->setEncInUse("");
    EXPECT_EQ(cell->property("text").toString(), "No ENC");
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

// The palette setting recolours the window's controls at once, and the message widget shows the
// frame-time warning with its age and close button above the permanent messages.
TEST_F(MainWindowTest, PaletteSettingRecoloursTheControlsAndMessagesShowOverTheChart)
{
    ASSERT_TRUE(waitForScenes());
    auto* ecs = m_app->GetSettings()->ecsSettings();
    auto* button = qobject_cast<QQuickItem*>(child("menuButton"));
    ASSERT_NE(button, nullptr);
    // A pixel wholly inside the 2-pixel outline, wherever the button lies between pixels.
    const QPointF origin = button->mapToScene(QPointF(0, button->height() / 2));
    const QPoint edge(int(std::ceil(origin.x())), int(origin.y()));
    struct Case
    {
        int palette;
        const char* outline;
    };
    for (const Case& c : {Case{0, "#00796e"}, Case{1, "#067c68"}, Case{2, "#166457"}}) {
        ecs->setSetting(korvel::ecs::settings::EcsSettings::SYSTEM_DISPLAY_PALETTE, c.palette, false);
        EXPECT_EQ(window()->property("palette").toInt(), c.palette);
        ASSERT_TRUE(testsupport::waitFrames(window()));
        const QImage shot = window()->grabWindow();
        EXPECT_EQ(shot.pixelColor(edge).name(), c.outline) << c.palette;
        testsupport::screenshotIfAsked(window(), qPrintable(QString("main-window-palette-%1").arg(c.palette)));
    }

    auto* main = qobject_cast<sim::SceneFBO*>(m_gui->getScene("main", 0));
    ASSERT_NE(main, nullptr);
    m_gui->addPermanentMessage("zz-test", "Permanent line");
    main->setFrameTimeForTest(1500);
    for (int i = 0; i < 5; ++i)
        messages()->checkMessageTimeout();
    auto* newest = qobject_cast<QQuickItem*>(child("temproraryMessageWidget"));
    auto* permanent = qobject_cast<QQuickItem*>(child("permanentMessageWidget"));
    ASSERT_TRUE(newest && permanent);
    EXPECT_TRUE(newest->isVisible());
    EXPECT_EQ(child("messageText")->property("text").toString(), "Image generation time exceeded 1 second");
    // Its age, ticking each second, is shown on the display's pace: no frame of its own.
    EXPECT_EQ(child("messageTime")->property("text").toString(), "") << "shown before the pace";
    QSignalSpy paced(window()->findChild<QObject*>(QStringLiteral("styles")), SIGNAL(paced()));
    ASSERT_TRUE(paced.wait(testsupport::scaled(2000))) << "no display pace";
    EXPECT_EQ(child("messageTime")->property("text").toString(), "+ 05");
    // At the chart's top right corner, the permanent messages beneath.
    const QPointF corner = newest->mapToScene(QPointF(newest->width(), 0));
    const QPointF chartCorner = main->mapToScene(QPointF(main->width(), 0));
    EXPECT_NEAR(corner.x(), chartCorner.x() - 2, 1);
    EXPECT_NEAR(corner.y(), chartCorner.y() + 2, 1);
    EXPECT_TRUE(testsupport::waitFor([&] { return permanent->mapToScene(QPointF(0, 0)).y() > corner.y(); }, 3000));
    testsupport::screenshotIfAsked(window(), "main-window-messages");
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

// Messages stand over the chart and never cover the navigation data, the most dangerous alert,
// the scale selector or the radar range box, in either placement of the indication and either
// display mode; a long list is cut at the chart's foot.
TEST_F(MainWindowTest, MessagesLeaveTheNavigationDataAlertLineAndScaleSelectorFree)
{
    using korvel::ecs::AppModeManager;
    using korvel::ecs::settings::EcsSettings;
    ASSERT_TRUE(waitForScenes());
    // The standing lines of a fresh console and a transient one on top.
    m_gui->addPermanentMessage("zz-radar", "Radar layer is disabled");
    m_gui->addPermanentMessage("zz-ship", "Ownship is not initialized! Setup vessel dimensions!");
    m_gui->addPermanentMessage("zz-water", "The water level is not initialized!");
    m_gui->addMessage("NAVTEX message received", 60);
    QQuickItem* root = window()->contentItem();
    auto* main = qobject_cast<QQuickItem*>(m_gui->getScene("main", 0));
    auto* area = qobject_cast<QQuickItem*>(findItem(root, "messageArea"));
    ASSERT_TRUE(main && area);
    const auto sceneRect = [](QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    struct Case
    {
        int placement;
        AppModeManager::AppModeEnum mode;
        const char* shot;
    };
    for (const Case& c : {Case{0, AppModeManager::ECS, "main-window-messages-top"},
                          Case{1, AppModeManager::ECS, "main-window-messages-side"},
                          Case{0, AppModeManager::Radar, "main-window-messages-top-radar"},
                          Case{1, AppModeManager::Radar, "main-window-messages-side-radar"}}) {
        SCOPED_TRACE(c.shot);
        m_app->GetSettings()->ecsSettings()->setSetting(EcsSettings::INDICATION_LOCATION, c.placement, false);
        ASSERT_TRUE(m_app->GetAppModeManager()->activateMode(c.mode));
        QList<QQuickItem*> guarded;
        for (const char* name : {"navigationData", "alertRow", "scaleSelector", "comboboxScaleRadarMode"}) {
            auto* item = qobject_cast<QQuickItem*>(findItem(root, name));
            if (item && item->isVisible())
                guarded << item;
        }
        EXPECT_GE(guarded.size(), 3);
        QList<QQuickItem*> shown;
        for (const char* name : {"temproraryMessageWidget", "permanentMessageWidget"}) {
            auto* item = qobject_cast<QQuickItem*>(findItem(root, name));
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(item->isVisible()) << name;
            shown << item;
        }
        // The column lays its messages out one below the other when it is next polished.
        ASSERT_TRUE(
            testsupport::waitFor([&] { return sceneRect(shown[1]).top() >= sceneRect(shown[0]).bottom(); }, 3000));
        const QRectF chart = sceneRect(main);
        for (QQuickItem* message : shown) {
            const QRectF seen = sceneRect(message) & sceneRect(area);
            ASSERT_FALSE(seen.isEmpty()) << message->objectName().toStdString();
            EXPECT_TRUE(chart.contains(seen)) << message->objectName().toStdString();
            for (QQuickItem* item : guarded)
                EXPECT_FALSE(seen.intersects(sceneRect(item)))
                    << message->objectName().toStdString() << " covers " << item->objectName().toStdString();
        }
        testsupport::screenshotIfAsked(window(), c.shot);
    }
    ASSERT_TRUE(m_app->GetAppModeManager()->activateMode(AppModeManager::ECS));
    m_app->GetSettings()->ecsSettings()->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, 2, false);
    testsupport::screenshotIfAsked(window(), "main-window-messages-night");
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

// The chart's scale selector by touch: a click opens its list with the text of every row in
// sight, by day and by night; a click on a row sets that scale.
TEST_F(MainWindowTest, ScaleSelectorListsItsScalesAndChoosesByClick)
{
    ASSERT_TRUE(waitForScenes());
    QQuickItem* selector = nullptr;
    sim::SceneFBO* main = nullptr;
    QObject* popup = nullptr;
    ASSERT_NO_FATAL_FAILURE(findScaleSelector(selector, main, popup));
    for (int palette : {0, 2}) {
        SCOPED_TRACE(palette);
        m_app->GetSettings()->ecsSettings()->setSetting(korvel::ecs::settings::EcsSettings::SYSTEM_DISPLAY_PALETTE,
                                                        palette, false);
        ASSERT_TRUE(openScaleList(selector, popup));
        const auto rows = testsupport::dropDownRows(window(), selector);
        ASSERT_GE(rows.size(), 6);
        if (palette == 0) {
            EXPECT_EQ(rows[0].text, "Best Scale");
            EXPECT_EQ(rows[1].text, "Fix Scale");
        }
        for (const auto& row : rows)
            EXPECT_GT(row.inked, 20) << row.text.toStdString() << " shows no text";
        testsupport::screenshotIfAsked(window(), qPrintable(QString("scale-selector-open-%1").arg(palette)));
        // The last row in sight, a scale: chosen, the list closes and the chart takes it.
        const QString chosen = rows.last().text;
        ASSERT_TRUE(chosen.startsWith("1:"));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, rows.last().rect.center().toPoint());
        ASSERT_TRUE(testsupport::waitFor([&] { return !popup->property("visible").toBool(); }, 3000));
        EXPECT_DOUBLE_EQ(main->chartScale(), chosen.mid(2).toDouble());
    }
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

// A scale between the steps (the wheel's, the best scale's) is in the list too, in its order.
TEST_F(MainWindowTest, ScaleSelectorListsTheScaleInUse)
{
    ASSERT_TRUE(waitForScenes());
    QQuickItem* selector = nullptr;
    sim::SceneFBO* main = nullptr;
    QObject* popup = nullptr;
    ASSERT_NO_FATAL_FAILURE(findScaleSelector(selector, main, popup));
    main->setChartScale(50000);
    ASSERT_TRUE(testsupport::waitFor([&] { return selector->property("displayText").toString() == "1:50000"; }, 3000));
    ASSERT_TRUE(openScaleList(selector, popup));
    // Scrolled as the officer would, to the scales about the one in use (two rows before the
    // steps).
    auto* list = popup->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(list, nullptr);
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 2 + 10), Q_ARG(int, 1 /* ListView.Center */));
    QStringList texts;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            texts.clear();
            for (const auto& row : testsupport::dropDownRows(window(), selector))
                texts << row.text;
            return texts.contains("1:90000");
        },
        3000))
        << texts.join(", ").toStdString();
    const int at = texts.indexOf("1:50000");
    ASSERT_GE(at, 1) << texts.join(", ").toStdString();
    EXPECT_EQ(texts.value(at - 1), "1:45000");
    EXPECT_EQ(texts.value(at + 1), "1:90000") << texts.join(", ").toStdString();
    QTest::keyClick(window(), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitFor([&] { return !popup->property("visible").toBool(); }, 3000));
    // A step in use is listed once.
    main->setChartScale(45000);
    ASSERT_TRUE(testsupport::waitFor([&] { return selector->property("displayText").toString() == "1:45000"; }, 3000));
    EXPECT_EQ(selector->property("count").toInt(), 2 + 19);
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

// Without a fix the cursor read-out has no bearing and distance to give: it says "N/D".
TEST_F(MainWindowTest, CursorReadoutWithoutAFixSaysNotDefined)
{
    ASSERT_TRUE(waitForScenes());
    auto* chartWindow = qobject_cast<korvel::ecs::gui::TolvekWindow*>(m_gui->getWindow(0));
    ASSERT_NE(chartWindow, nullptr);
    QObject* panel = nullptr;
    for (QObject* object : window()->findChildren<QObject*>())
        if (object->property("cursorText").isValid())
            panel = object;
    ASSERT_NE(panel, nullptr);

    chartWindow->setCursorGeoPosition(QGeoCoordinate(54.5, 3.25));
    const QString text = panel->property("cursorText").toString();
    EXPECT_TRUE(text.contains("54\u00b030.000'N")) << text.toStdString();
    EXPECT_FALSE(text.contains("NaN")) << text.toStdString();
    EXPECT_EQ(text.count("N/D"), 2) << text.toStdString();

    emit chartWindow->cursorGeoPositionChanged(QGeoCoordinate(54.5, 3.25), 45.0, 1.5);
    EXPECT_TRUE(panel->property("cursorText").toString().contains("Brg 45.0\u00b0  Dist 1.50 NM"));
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

// The read-out that follows own ship under a resting pointer is shown on the display's pace, the
// newest, with the other sensor-driven values; the pointer's own move is shown at once and outdates
// a following one still waiting.
TEST_F(MainWindowTest, CursorReadoutFollowingOwnShipIsShownOnThePace)
{
    ASSERT_TRUE(waitForScenes());
    auto* chartWindow = qobject_cast<korvel::ecs::gui::TolvekWindow*>(m_gui->getWindow(0));
    QObject* styles = window()->findChild<QObject*>(QStringLiteral("styles"));
    auto* readout = qobject_cast<QQuickItem*>(findItem(window()->contentItem(), "cursorText"));
    ASSERT_TRUE(chartWindow && styles && readout);
    const auto text = [&] { return readout->property("text").toString(); };
    const QGeoCoordinate place(54.5, 3.25);
    QSignalSpy paced(styles, SIGNAL(paced()));
    // The pointer off the chart, over the read-out itself: the window then follows nothing (a
    // resting pointer gets a hover at each frame), and the read-outs below are the only ones told.
    QTest::mouseMove(window(), readout->mapToScene(QPointF(readout->width() / 2, readout->height() / 2)).toPoint());
    QCoreApplication::processEvents();
    chartWindow->setCursorGeoPosition(QGeoCoordinate());

    emit chartWindow->cursorGeoPositionChanged(place, 45.0, 1.5);
    EXPECT_TRUE(text().contains("Brg 45.0\u00b0  Dist 1.50 NM")) << text().toStdString();
    emit chartWindow->cursorReadoutFollowed(place, 46.0, 1.4);
    emit chartWindow->cursorReadoutFollowed(place, 47.0, 1.3);
    EXPECT_TRUE(text().contains("Brg 45.0\u00b0")) << "shown before the pace: " << text().toStdString();
    paced.clear();
    ASSERT_TRUE(paced.wait(testsupport::scaled(2000))) << "no display pace";
    EXPECT_TRUE(text().contains("Brg 47.0\u00b0  Dist 1.30 NM")) << text().toStdString();

    emit chartWindow->cursorReadoutFollowed(place, 48.0, 1.2);
    emit chartWindow->cursorGeoPositionChanged(place, 49.0, 1.1);
    EXPECT_TRUE(text().contains("Brg 49.0\u00b0  Dist 1.10 NM")) << text().toStdString();
    paced.clear();
    ASSERT_TRUE(paced.wait(testsupport::scaled(2000))) << "no display pace";
    EXPECT_TRUE(text().contains("Brg 49.0\u00b0")) << "an older following read-out shown: " << text().toStdString();
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

// The cursor read-out follows the pointer over the chart; with the pointer over a bottom page, or
// dragged past the chart's edge, it shows no position rather than one the chart does not show.
TEST_F(MainWindowTest, CursorReadoutShowsNothingOffTheChart)
{
    ASSERT_TRUE(waitForScenes());
    window()->requestActivate();
    ASSERT_TRUE(testsupport::waitActive(window()));
    auto* main = qobject_cast<QQuickItem*>(m_gui->getScene("main", 0));
    auto* basement = qobject_cast<QQuickItem*>(child("basement"));
    auto* readout = qobject_cast<QQuickItem*>(findItem(window()->contentItem(), "cursorText"));
    ASSERT_TRUE(main && basement && readout);
    emit m_gui->openWidget("alertsWidget");
    ASSERT_TRUE(testsupport::waitFor([&] { return basement->isVisible() && basement->height() > 100; }, 3000));
    const auto text = [&] { return readout->property("text").toString(); };
    const QPoint onChart = testsupport::centreOf(main);
    const QPoint onPage = testsupport::centreOf(basement);

    QTest::mouseMove(window(), onChart);
    ASSERT_TRUE(testsupport::waitFor([&] { return text().startsWith("Lat "); }, 3000)) << text().toStdString();
    const qreal lines = readout->height();
    QTest::mouseMove(window(), onPage);
    EXPECT_TRUE(testsupport::waitFor([&] { return text().trimmed().isEmpty(); }, 3000)) << text().toStdString();
    // Empty, the read-out keeps its room: nothing below it in the panel moves.
    EXPECT_EQ(readout->height(), lines);

    // Dragged from the chart onto the page: the chart moves, the read-out has no place to name.
    QTest::mouseMove(window(), onChart);
    ASSERT_TRUE(testsupport::waitFor([&] { return text().startsWith("Lat "); }, 3000)) << text().toStdString();
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, onChart);
    QTest::mouseMove(window(), onChart + QPoint(0, 10));
    QTest::mouseMove(window(), onPage);
    EXPECT_TRUE(testsupport::waitFor([&] { return text().trimmed().isEmpty(); }, 3000)) << text().toStdString();
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, onPage);
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

TEST_F(MainWindowTest, Int1LineFollowsThePortrayalStyle)
{
    ASSERT_TRUE(waitForScenes());
    ChartSettings* chart = m_app->GetSettings()->chartSettings();
    ASSERT_NE(chart, nullptr);
    const bool atStart = chart->getSetting(ChartSettings::PORTRAYAL_STYLE).toInt() != 0;
    EXPECT_EQ(messages()->hasPermanentMessage("INT1"), atStart);

    chart->setSetting(ChartSettings::PORTRAYAL_STYLE, 1, false);
    EXPECT_EQ(messages()->permanentMessage("INT1"), "non-ECDIS presentation, non SOLAS mode");
    // Another chart setting leaves the line alone.
    chart->setSetting(ChartSettings::SYMBOL_SIZE, chart->getSetting(ChartSettings::SYMBOL_SIZE).toInt() + 1, false);
    EXPECT_TRUE(messages()->hasPermanentMessage("INT1"));
    chart->setSetting(ChartSettings::PORTRAYAL_STYLE, 0, false);
    EXPECT_FALSE(messages()->hasPermanentMessage("INT1"));
}

TEST_F(MainWindowTest, ScreenshotOfTheScreen)
{
    ASSERT_TRUE(waitForScenes());
    const QImage shot = m_gui->grabScreen();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), window()->screen()->size() * window()->screen()->devicePixelRatio());
    QTemporaryDir dir;
    const QString file = dir.filePath("screen.png");
    ASSERT_TRUE(korvel::ecs::writeImage(korvel::ecs::AtomicWriter(), file, shot));
    EXPECT_EQ(QImage(file).size(), shot.size());
    EXPECT_FALSE(korvel::ecs::writeImage(korvel::ecs::AtomicWriter(), dir.filePath("no/such/dir/screen.png"), shot));
}

// The VDR feed on the real screen and the real main scene: a PNG of the whole screen, and a
// charts-used document listing the chart engine's cells.
TEST_F(MainWindowTest, VdrCycleSendsTheScreenAndTheChartsInUse)
{
    ASSERT_TRUE(waitForScenes());
    auto manager = std::make_shared<sim::FakeSensorManager>();
    manager->setConfigs({testsupport::sensor("vdr", korvel::sensors::SensorType::Vdr)});
    m_app->setSensorManager(manager);
    QTemporaryDir dir;
    auto steady = std::chrono::steady_clock::now();
    korvel::ecs::DataServer::Environment environment;
    environment.screenshotDir = dir.path();
    environment.steadyClock = [&steady] { return steady; };
    korvel::ecs::DataServer server(environment);
    steady += std::chrono::seconds(3);
    // Over the demo cells, as the demo host turns a first start.
    auto* main = qobject_cast<sim::SceneFBO*>(m_gui->getScene("main", 0));
    ASSERT_NE(main, nullptr);
    main->fakeScene()->setCenter(QGeoCoordinate(54.5, 3.0));

    server.processVdr();
    // Encoded and written on the server's thread.
    ASSERT_TRUE(testsupport::waitFor([&] { return !server.screenshotUnderWay(); }));
    // The core's own server sends at its slots too, into the console's folder: this server's
    // files are those in its own, the cycle's picture and document first (a later slot of this
    // server may follow).
    std::vector<sim::FakeSensorManager::Write> writes;
    for (const auto& write : manager->writes())
        if (QString::fromStdString(write.data).startsWith(dir.path() + "/"))
            writes.push_back(write);
    ASSERT_GE(writes.size(), 2u);
    const QImage image(QString::fromStdString(writes[0].data));
    ASSERT_FALSE(image.isNull()) << writes[0].data;
    EXPECT_EQ(image.size(), window()->screen()->size());
    QFile document(QString::fromStdString(writes[1].data));
    ASSERT_TRUE(document.open(QIODevice::ReadOnly));
    const QByteArray text = document.readAll();
    EXPECT_TRUE(text.startsWith("identifier=VDRI\r\nidentifier.version=1.0\r\nchart.chart1=")) << text.toStdString();
    EXPECT_TRUE(text.contains("chart.chart1=ZZ5SKV01\r\nchart.chart1.edition=1\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("=ZZ3SKV01\r\n")) << text.toStdString();
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

}  // namespace

namespace {

TEST_F(MainWindowTest, TheKeyboardShowsAtTheBottomRightAboveEveryItem)
{
    ASSERT_TRUE(waitForScenes());
    auto* keyboard = qobject_cast<QQuickItem*>(child("virtualKeyboard"));
    auto* modal = qobject_cast<QQuickItem*>(child("modalLayer"));
    auto* model = qobject_cast<korvel::ecs::gui::VirtualKeyboardModel*>(
        m_app->getEngine()->rootContext()->contextProperty("KeyboardModel").value<QObject*>());
    ASSERT_TRUE(keyboard && modal && model);
    EXPECT_FALSE(keyboard->isVisible());

    // This program's X server has the layout "us", which has a page: the request is obeyed.
    m_app->GetSettings()->ecsSettings()->setSetting(korvel::ecs::settings::EcsSettings::SYSTEM_VIRTUALKBD, true, false);
    model->setIsKeyboardVisible(true);
    EXPECT_TRUE(keyboard->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(keyboard->property("page").value<QQuickItem*>() != nullptr, 20000);
    const QRectF place = keyboard->mapRectToScene(QRectF(0, 0, keyboard->width(), keyboard->height()));
    EXPECT_EQ(place.right(), window()->contentItem()->width());
    EXPECT_EQ(place.bottom(), window()->contentItem()->height());
    EXPECT_GT(keyboard->z(), modal->z());

    model->forceClose();
    EXPECT_FALSE(keyboard->isVisible());
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

}  // namespace

namespace {

// On a touch screen the chart's scale selector and each row of its open list are a finger's
// 9 mm (34 pixels at the display's 96 dpi); a touch on a row's lower edge still chooses it.
TEST_F(MainWindowTest, OnATouchScreenTheScaleSelectorAndItsRowsAreAFingersSize)
{
    ASSERT_TRUE(waitForScenes());
    m_app->GetSettings()->ecsSettings()->setSetting(korvel::ecs::settings::EcsSettings::SYSTEM_IS_TOUCH_SCREEN, true,
                                                    false);
    QQuickItem* selector = nullptr;
    sim::SceneFBO* main = nullptr;
    QObject* popup = nullptr;
    ASSERT_NO_FATAL_FAILURE(findScaleSelector(selector, main, popup));
    ASSERT_TRUE(testsupport::waitFor([&] { return selector->height() >= 34.0; }, 3000)) << selector->height();
    ASSERT_TRUE(openScaleList(selector, popup));
    const auto rows = testsupport::dropDownRows(window(), selector);
    ASSERT_GE(rows.size(), 4);
    for (const auto& row : rows)
        EXPECT_GE(row.rect.height(), 34.0) << row.text.toStdString();
    testsupport::screenshotIfAsked(window(), "scale-selector-open-touch");
    const QString chosen = rows.last().text;
    ASSERT_TRUE(chosen.startsWith("1:"));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(rows.last().rect.center().x()), int(rows.last().rect.bottom()) - 3));
    ASSERT_TRUE(testsupport::waitFor([&] { return !popup->property("visible").toBool(); }, 3000));
    EXPECT_DOUBLE_EQ(main->chartScale(), chosen.mid(2).toDouble());
    m_app->GetSettings()->ecsSettings()->setSetting(korvel::ecs::settings::EcsSettings::SYSTEM_IS_TOUCH_SCREEN, false,
                                                    false);
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

}  // namespace
