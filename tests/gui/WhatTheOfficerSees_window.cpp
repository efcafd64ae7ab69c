// The main window as the officer reads it, on a real (virtual) display over the host stand-ins:
// the alert row keeps an acknowledged alarm, steady, until it is rectified, with its whole text;
// every label stands out from its face in day, dusk and night, measured on the grabbed picture,
// the water gauge diagram's among them; the licence window at start closes with Return.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "FakeTargets.h"
#include "SceneFBO.h"
#include "ScenePainter.h"
#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/diagram/ChartDrawer.h"
#include "gui/GuiBase.h"
#include "gui/PageOpener.h"
#include "korvel/event_dispatch/IEventDispatcher.h"
#include "safety/AlertModel.h"
#include "sdk/ISDKScene.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "shell/MessagesModel.h"
#include "system/Licenses.h"
#include "widgets/WaterpostController.h"
#include "widgets/WaterpostsModel.h"

ECS_STARTS_THREADS;

namespace {

namespace bam = korvel::bam;
using korvel::ecs::gui::AlertModel;
using korvel::ecs::settings::EcsSettings;

// Event 11 from the alert manager to the alert list, as the plug-in's intake hands it on.
class OfficerSeesAlertEvents : public korvel::event_dispatch::IEventHandler
{
public:
    explicit OfficerSeesAlertEvents(AlertModel* model) : m_model(model) {}
    void onEvent(int id, const korvel::event_dispatch::EventIdentity&, const std::any& payload) override
    {
        if (const auto* info = std::any_cast<bam::AlertEventInfo>(&payload); info && id == 11 && m_model)
            m_model->onAlertsChanged(*info);
    }
    std::shared_ptr<korvel::event_dispatch::ISynchronizationContext> getSynchronizationContext() const override
    {
        return {};
    }
    bool isEventAcceptable(int id) const override { return id == 11; }

private:
    AlertModel* m_model;
};

class WhatTheOfficerSees : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        testsupport::takeQtWarnings();
        env.alerts->setEventDispatcher(env.dispatcher);
        env.dispatcher->setDelivery(sim::FakeEventDispatcher::Delivery::Synchronous);
        env.initializeCore();
        gui = env.app->GetGui();
        ASSERT_NE(gui, nullptr);
        QSignalSpy ready(gui, &korvel::ecs::gui::GuiBase::scenesReady);
        ASSERT_TRUE(ready.count() > 0 || ready.wait(testsupport::scaled(20000)));
        alerts = gui->viewModel<AlertModel>("AlertModel");
        ASSERT_NE(alerts, nullptr);
        events = std::make_shared<OfficerSeesAlertEvents>(alerts);
        env.dispatcher->subscribe(events, 0);
        ASSERT_TRUE(testsupport::waitExposed(window()));
    }
    void TearDown() override { EXPECT_EQ(testsupport::takeQtWarnings(), QStringList()); }

    QQuickWindow* window() const { return gui->getQuickWindow(0); }
    QQuickItem* item(const char* name, QQuickItem* below = nullptr) const
    {
        const auto found = testsupport::quickItems(below ? below : window()->contentItem(), name);
        EXPECT_EQ(found.size(), 1) << name;
        return found.value(0);
    }
    void click(QQuickItem* target) const
    {
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    void setPalette(int palette) const
    {
        env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, palette, false);
        EXPECT_EQ(window()->property("palette").toInt(), palette);
    }
    // The alert row's state as the officer reads it.
    QObject* rowSource() const { return item("alertRow")->property("source").value<QObject*>(); }

    testsupport::HostEnv env;
    korvel::ecs::gui::GuiBase* gui = nullptr;
    AlertModel* alerts = nullptr;
    std::shared_ptr<OfficerSeesAlertEvents> events;
};

TEST_F(WhatTheOfficerSees, AnAcknowledgedAlarmStaysInTheRowSteadyUntilRectified)
{
    setPalette(0);
    QQuickItem* row = item("alertRow");
    ASSERT_NE(row, nullptr);
    QQuickItem* message = item("message", row);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property("text").toString(), "No alerts");

    const auto key = env.alerts->createKey("", "CPA257400001", 3050);
    const std::wstring text = L"Dangerous target 257400001 STORMY";
    ASSERT_TRUE(env.alerts->raise(key, bam::Alarm, bam::CategoryA, L"CPA/TCPA", text, text));
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return message->property("text").toString() == QString::fromStdWString(text); }, 5000));
    QObject* source = rowSource();
    EXPECT_TRUE(source->property("flashing").toBool());
    // The whole text at the panel's default width: wrapped, never cut.
    EXPECT_FALSE(message->property("truncated").toBool());
    EXPECT_LE(message->property("contentWidth").toDouble(), message->width() + 1);
    EXPECT_GE(row->height(), message->mapToItem(row, QPointF(0, message->height())).y());

    click(item("acknowledge", row));
    EXPECT_EQ(env.alerts->count("acknowledge", 3050), 1u);
    ASSERT_TRUE(testsupport::waitFor([&] { return !source->property("flashing").toBool(); }, 5000));
    EXPECT_EQ(message->property("text").toString(), QString::fromStdWString(text)) << "still active: still shown";
    EXPECT_TRUE(source->property("lit").toBool()) << "steady in the alarm's colour";
    EXPECT_FALSE(item("acknowledge", row)->isEnabled());
    // Both phases of a flash: the face stays the alarm's.
    const QPoint inRow = row->mapToScene(QPointF(row->width() / 2, 2)).toPoint();
    for (const bool phase : {true, false}) {
        source->setProperty("blink", phase);
        const QImage image = window()->grabWindow();
        EXPECT_TRUE(testsupport::similarColour(image.pixelColor(inRow), QColor("#FF4000")))
            << image.pixelColor(inRow).name().toStdString() << " in phase " << phase;
    }

    env.alerts->rectify(key);
    EXPECT_TRUE(testsupport::waitFor([&] { return message->property("text").toString() == "No alerts"; }, 5000));
}

// An acknowledged alarm outranks a waiting warning in the row; the alerts page header says the
// same, never "No alerts" beside a count of active alarms.
TEST_F(WhatTheOfficerSees, TheRowShowsTheHighestPriorityActiveAlert)
{
    const auto alarm = env.alerts->createKey("", "Cross safety contour", 3031);
    ASSERT_TRUE(env.alerts->raise(alarm, bam::Alarm, bam::CategoryA, L"Cont", L"Crossing safety contour",
                                  L"Crossing safety contour"));
    env.alerts->acknowledge(alarm);
    const auto warning = env.alerts->createKey("", "Navigational hazard", 3032);
    ASSERT_TRUE(env.alerts->raise(warning, bam::Warning, bam::CategoryB, L"Hazard", L"Navigational hazard",
                                  L"Navigational hazard"));
    QObject* source = rowSource();
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return source->property("message").toString() == "Crossing safety contour"; }, 5000));
    EXPECT_FALSE(source->property("awaitsAction").toBool());
    env.alerts->rectify(alarm);
    EXPECT_TRUE(
        testsupport::waitFor([&] { return source->property("message").toString() == "Navigational hazard"; }, 5000));
    EXPECT_TRUE(source->property("awaitsAction").toBool());
}

// A warning rectified before the officer acknowledged it is over: alone it is shown in its own
// state (the rectified icon, the word, the plain face, no flashing); any active alert, a caution
// too, takes the row before it, and the row's button acts on the alert the row shows.
TEST_F(WhatTheOfficerSees, ARectifiedWarningIsShownAsSuchAndGivesWayToAnActiveAlert)
{
    setPalette(0);
    QQuickItem* row = item("alertRow");
    ASSERT_NE(row, nullptr);
    QQuickItem* message = item("message", row);
    QQuickItem* state = item("state", row);
    QObject* source = rowSource();
    const QPoint inRow = row->mapToScene(QPointF(row->width() / 2, 2)).toPoint();
    const QColor plain = window()->grabWindow().pixelColor(inRow);

    const auto turn = env.alerts->createKey("", "WOL", 3301);
    ASSERT_TRUE(
        env.alerts->raise(turn, bam::Warning, bam::CategoryB, L"WOL", L"WOL: 77.5, 5 min", L"WOL: 77.5, 5 min"));
    ASSERT_TRUE(testsupport::waitFor([&] { return message->property("text").toString() == "WOL: 77.5, 5 min"; }, 5000));
    ASSERT_TRUE(testsupport::waitFor([&] { return window()->grabWindow().pixelColor(inRow) != plain; }, 5000))
        << "an active warning is lit";
    EXPECT_EQ(state->property("text").toString(), "");

    env.alerts->rectify(turn);
    ASSERT_TRUE(testsupport::waitFor([&] { return source->property("rectified").toBool(); }, 5000));
    EXPECT_EQ(message->property("text").toString(), "WOL: 77.5, 5 min") << "still waiting for the officer";
    EXPECT_TRUE(source->property("awaitsAction").toBool());
    EXPECT_FALSE(source->property("flashing").toBool());
    EXPECT_EQ(state->property("text").toString(), "Rectified");
    QQuickItem* icon = item("alertIcon", item("stateIcon", row));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_TRUE(icon->property("source").toString().endsWith("/1_3.png"))
        << icon->property("source").toString().toStdString();
    EXPECT_TRUE(testsupport::waitFor([&] { return window()->grabWindow().pixelColor(inRow) == plain; }, 5000))
        << "the plain face, not the warning's";

    // An active caution comes first, read or not; the row's button reads the caution only. Once
    // the caution is over the rectified warning is back, and its acknowledgement ends it.
    const auto hdop = env.alerts->createKey("", "HDOP", 3056);
    ASSERT_TRUE(env.alerts->raise(hdop, bam::Caution, bam::CategoryB, L"HDOP", L"HDOP above 4", L"HDOP above 4"));
    ASSERT_TRUE(testsupport::waitFor([&] { return message->property("text").toString() == "HDOP above 4"; }, 5000));
    EXPECT_FALSE(source->property("rectified").toBool());
    click(item("acknowledge", row));
    ASSERT_TRUE(testsupport::waitFor([&] { return !source->property("awaitsAction").toBool(); }, 5000));
    EXPECT_EQ(message->property("text").toString(), "HDOP above 4");
    EXPECT_EQ(env.alerts->count("acknowledge", 3301), 0u) << "the caution's button read the caution only";
    env.alerts->rectify(hdop);
    ASSERT_TRUE(testsupport::waitFor([&] { return message->property("text").toString() == "WOL: 77.5, 5 min"; }, 5000));
    EXPECT_TRUE(source->property("awaitsAction").toBool());

    click(item("acknowledge", row));
    EXPECT_EQ(env.alerts->count("acknowledge", 3301), 1u);
    EXPECT_TRUE(testsupport::waitFor([&] { return message->property("text").toString() == "No alerts"; }, 5000));
}

// The alert row's time and state show whole on one line each in each of the row's states (a
// caution waiting to be read, read, a rectified warning, an alarm), at the host's screen sizes.
TEST_F(WhatTheOfficerSees, TheAlertTimeAndStateShowWholeOnOneLine)
{
    QQuickItem* row = item("alertRow");
    ASSERT_NE(row, nullptr);
    QQuickItem* time = item("time", row);
    QQuickItem* state = item("state", row);
    QQuickItem* message = item("message", row);
    QObject* source = rowSource();
    ASSERT_TRUE(time && state && message && source);
    const auto xtd = env.alerts->createKey("", "XTD", 3026);
    const auto wol = env.alerts->createKey("", "WOL", 3301);
    const auto contour = env.alerts->createKey("", "Cross safety contour", 3031);
    const std::function<void()> steps[] = {
        [&] {
            ASSERT_TRUE(env.alerts->raise(xtd, bam::Caution, bam::CategoryB, L"XTD", L"XTD Limit: 10 min",
                                          L"XTD Limit: 10 min"));
            ASSERT_TRUE(testsupport::waitFor(
                [&] { return message->property("text").toString() == "XTD Limit: 10 min"; }, 5000));
            EXPECT_EQ(item("acknowledge", row)->property("text").toString(), "Read");
        },
        [&] {
            click(item("acknowledge", row));
            ASSERT_TRUE(testsupport::waitFor([&] { return !source->property("awaitsAction").toBool(); }, 5000));
        },
        [&] {
            env.alerts->rectify(xtd);
            ASSERT_TRUE(
                env.alerts->raise(wol, bam::Warning, bam::CategoryB, L"WOL", L"WOL: 77.5, 5 min", L"WOL: 77.5, 5 min"));
            env.alerts->rectify(wol);
            ASSERT_TRUE(testsupport::waitFor([&] { return state->property("text").toString() == "Rectified"; }, 5000));
        },
        [&] {
            ASSERT_TRUE(env.alerts->raise(contour, bam::Alarm, bam::CategoryA, L"Cont", L"Crossing safety contour",
                                          L"Crossing safety contour"));
            ASSERT_TRUE(testsupport::waitFor(
                [&] { return message->property("text").toString() == "Crossing safety contour"; }, 5000));
        },
        [&] {
            click(item("acknowledge", row));
            ASSERT_TRUE(
                testsupport::waitFor([&] { return state->property("text").toString() == "Acknowledged"; }, 5000));
        },
    };
    const char* const names[] = {"caution", "caution read", "warning rectified", "alarm", "alarm acknowledged"};
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        window()->showNormal();
        window()->resize(size);
        ASSERT_TRUE(testsupport::waitFor([&] { return window()->contentItem()->size() == QSizeF(size); }, 5000))
            << window()->width() << "x" << window()->height();
        for (size_t i = 0; i < std::size(steps); ++i) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << ", " << names[i]);
            steps[i]();
            window()->grabWindow();
            const QString shown = time->property("text").toString();
            EXPECT_EQ(shown.size(), 8) << shown.toStdString();
            EXPECT_EQ(time->property("lineCount").toInt(), 1);
            EXPECT_FALSE(time->property("truncated").toBool());
            EXPECT_LE(time->property("implicitWidth").toDouble(), time->width() + 0.5);
            EXPECT_LE(time->width(), time->parentItem()->width() + 0.5) << "the room the row gives the time";
            EXPECT_TRUE(time->isVisible());
            // The state ("Acknowledged", "Rectified") whole on its line too, no word broken.
            if (state->isVisible()) {
                EXPECT_EQ(state->property("lineCount").toInt(), 1)
                    << state->property("text").toString().toStdString() << " in " << state->width();
                EXPECT_LE(state->property("implicitWidth").toDouble(), state->width() + 0.5);
            }
            // Inside the row, beside the buttons.
            const QRectF inRow = time->mapRectToItem(row, QRectF(0, 0, time->width(), time->height()));
            EXPECT_GE(inRow.left(), 0);
            EXPECT_LE(inRow.right(), row->width());
            QQuickItem* acknowledge = item("acknowledge", row);
            EXPECT_LE(inRow.right(), acknowledge->mapToItem(row, QPointF(0, 0)).x());
        }
        for (const auto& key : {xtd, wol, contour}) {
            env.alerts->acknowledge(key);
            env.alerts->rectify(key);
        }
        ASSERT_TRUE(testsupport::waitFor([&] { return message->property("text").toString() == "No alerts"; }, 5000));
    }
}

// The messages over the chart never hide own ship, a target the CPA/TCPA alarm holds or a
// danger: the standing lines wait folded in a badge the officer opens; a transient message
// takes a corner where it hides nothing, and where every corner would hide something it folds
// into the badge too, which keeps clear itself. What the officer opens shows.
TEST_F(WhatTheOfficerSees, MessagesGiveWayToWhatMustStayInSight)
{
    setPalette(0);
    auto* main = qobject_cast<sim::SceneFBO*>(gui->getScene("main", 0));
    ASSERT_NE(main, nullptr);
    ISDKScene* scene = main->fakeScene();
    ASSERT_TRUE(scene->setCenter(QGeoCoordinate(10.0, 20.0)));  // open sea: no chart, no danger
    const auto sceneRect = [](QQuickItem* i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); };
    const auto geoAt = [&](const QPointF& inScene) {
        QPointF geo;
        EXPECT_TRUE(scene->convertPoint(ISDKScene::ItemToGeo, main->mapFromScene(inScene), geo));
        return QGeoCoordinate(geo.y(), geo.x());
    };

    for (const char* key : {"zz-1", "zz-2", "zz-3"})
        gui->addPermanentMessage(key, QStringLiteral("Standing line %1").arg(key));
    QQuickItem* badge = item("messagesBadgeButton");
    QQuickItem* list = item("permanentMessageList");
    ASSERT_TRUE(badge && list);
    ASSERT_TRUE(testsupport::waitFor([&] { return badge->isVisible(); }, 10000));
    const auto badgeSays = [&](int count) {
        return badge->property("text").toString().endsWith(QStringLiteral("Messages: %1").arg(count));
    };
    // The core's own standing lines, and these.
    EXPECT_TRUE(badgeSays(gui->messagesModel()->permanentMessagesList().size()))
        << badge->property("text").toString().toStdString();
    EXPECT_FALSE(list->isVisible()) << "folded until the officer opens it";
    click(badge);
    ASSERT_TRUE(testsupport::waitFor([&] { return list->isVisible(); }, 10000));
    click(badge);
    ASSERT_TRUE(testsupport::waitFor([&] { return !list->isVisible(); }, 10000));

    // With nothing around, the transient message stands at the chart's top right.
    gui->addMessage("NAVTEX message received", 600);
    QQuickItem* newest = item("temproraryMessageWidget");
    ASSERT_TRUE(testsupport::waitFor([&] { return newest->isVisible(); }, 10000));
    QQuickItem* column = item("messageWidgets");
    const QRectF chart = sceneRect(main);
    ASSERT_TRUE(testsupport::waitFor([&] { return sceneRect(newest).top() < chart.center().y(); }, 10000));
    const QRectF topRight = sceneRect(column);
    EXPECT_GT(topRight.left(), chart.center().x());

    // Own ship comes to lie under it, heading west: the column moves to a corner where it hides
    // neither the ship nor its heading line, and the ship shows.
    korvel::ecs::vessel::OwnShip* ship = env.app->GetOwnShip();
    ship->setHdg(270.0, 0.0);
    const QGeoCoordinate underIt = geoAt(topRight.center());
    ship->SetPosition(underIt.latitude(), underIt.longitude(), 0, 0, 0, 0);
    QPointF shipAt;
    ASSERT_TRUE(scene->convertPoint(ISDKScene::GeoToItem, QPointF(underIt.longitude(), underIt.latitude()), shipAt));
    const QPointF shipInScene = main->mapToScene(shipAt);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return newest->isVisible() && !sceneRect(column).adjusted(-14, -14, 14, 14).contains(shipInScene); },
        10000));
    EXPECT_GT(sceneRect(column).top(), chart.center().y()) << "not along the heading line at the top";
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            return testsupport::similarColour(window()->grabWindow().pixelColor(shipInScene.toPoint()),
                                              sim::scenePalette(0).ownShip, 24);
        },
        10000))
        << "own ship in sight";

    // Targets the CPA/TCPA alarm holds in the three other corners: no corner is free, the
    // message folds into the badge, which is counted and lit and hides none of them.
    const QSizeF size = sceneRect(column).size();
    const QPointF corners[] = {{chart.right() - size.width() / 2, chart.bottom() - size.height() / 2},
                               {chart.left() + size.width() / 2, chart.top() + size.height() / 2},
                               {chart.left() + size.width() / 2, chart.bottom() - size.height() / 2}};
    unsigned long id = 1;
    std::vector<QPointF> held{shipInScene};
    for (const QPointF& corner : corners) {
        sim::InjectedTarget report;
        report.type = ITarget::Arpa;
        report.id = id++;
        report.position = geoAt(corner);
        const auto target = env.sdk->fakeTargets().inject(report);
        ASSERT_NE(target, nullptr);
        // The radar's closest approach, within the limits of the alarm.
        target->pinAttribute(TA_ArpaCpa, 0.2);
        target->pinAttribute(TA_ArpaTcpa, 4.0);
        held.push_back(corner);
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return !newest->isVisible(); }, 10000)) << "folded";
    EXPECT_TRUE(badgeSays(gui->messagesModel()->permanentMessagesList().size() + 1))
        << "the standing lines and the folded message: " << badge->property("text").toString().toStdString();
    EXPECT_TRUE(badge->property("buttonHighlighted").toBool());
    for (const QPointF& point : held)
        EXPECT_FALSE(sceneRect(badge).adjusted(-16, -16, 16, 16).contains(point));
    testsupport::screenshotIfAsked(window(), "messages-folded");

    // The officer opens it: the list and the message show, by the officer's choice.
    click(badge);
    EXPECT_TRUE(testsupport::waitFor([&] { return list->isVisible() && newest->isVisible(); }, 10000));
    testsupport::screenshotIfAsked(window(), "messages-opened");
    click(badge);
    EXPECT_TRUE(testsupport::waitFor([&] { return !list->isVisible() && !newest->isVisible(); }, 10000));
    for (unsigned long t = 1; t < id; ++t)
        env.sdk->fakeTargets().remove(ITarget::Arpa, t);
    for (const char* key : {"zz-1", "zz-2", "zz-3"})
        gui->removePermanentMessage(key);
}

// The labels of the command column and of the alert row, quiet and with an alarm lit, in the
// three palettes: at least 4.5 : 1 against their face.
TEST_F(WhatTheOfficerSees, LabelsStandOutInEveryPalette)
{
    QQuickItem* row = item("alertRow");
    ASSERT_NE(row, nullptr);
    const auto labelOf = [](QQuickItem* button) {
        QQuickItem* content = button->property("contentItem").value<QQuickItem*>();
        return content && !content->childItems().isEmpty() ? content->childItems().front() : nullptr;
    };
    const auto key = env.alerts->createKey("", "Cross safety contour", 3031);
    for (const bool alarm : {false, true}) {
        if (alarm) {
            ASSERT_TRUE(env.alerts->raise(key, bam::Alarm, bam::CategoryA, L"Cont", L"Crossing safety contour",
                                          L"Crossing safety contour"));
        }
        QObject* source = rowSource();
        if (alarm) {
            ASSERT_TRUE(testsupport::waitFor([&] { return source->property("present").toBool(); }, 5000));
            source->setProperty("blink", true);
        }
        for (int palette : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "palette " << palette << (alarm ? ", alarm lit" : ""));
            setPalette(palette);
            std::vector<std::pair<const char*, QQuickItem*>> labels = {
                {"menu", labelOf(item("menuButton"))},
                {"STD", labelOf(item("stdDisplayButton"))},
                {"silence", labelOf(item("silence", row))},
                {"message", item("message", row)},
            };
            if (alarm)
                labels.push_back({"ACK", labelOf(item("acknowledge", row))});
            const QImage image = window()->grabWindow();
            for (const auto& [name, label] : labels) {
                ASSERT_NE(label, nullptr) << name;
                EXPECT_GE(testsupport::textContrast(image, label), 4.5) << name;
            }
            testsupport::screenshotIfAsked(
                window(),
                qPrintable(QString("officer-sees-palette-%1-%2").arg(palette).arg(alarm ? "alarm" : "quiet")));
        }
    }
    setPalette(0);
}

// The water gauge diagram of a day's tide, its levels' labels at the plot's right edge above the
// filled curve, its hours' below it: in each palette every label stands out from what it is
// drawn on (4.5 : 1). A label is found as what the picture loses when the diagram's labels are
// taken away; its face is the commonest colour where it stands, its letters what stands out most.
TEST_F(WhatTheOfficerSees, TheWaterGaugeLabelsStandOutInEveryPalette)
{
    auto* posts = gui->viewModel<korvel::ecs::gui::WaterpostsModel>("WaterpostsModel");
    auto* controller = gui->viewModel<korvel::ecs::gui::WaterpostController>("WaterpostsController");
    ASSERT_TRUE(posts && controller);
    window()->showNormal();
    window()->resize(1920, 1080);
    ASSERT_TRUE(testsupport::waitFor([&] { return window()->contentItem()->size() == QSizeF(1920, 1080); }, 5000));
    ASSERT_NE(testsupport::openPanelPage(window(), gui, item("basement"), "waterpostsWidget"), nullptr);
    auto* chart = qobject_cast<ChartDrawer*>(item("waterpostChart"));
    ASSERT_NE(chart, nullptr);
    posts->setPosts({{L"sc", L"Skarvel Centre", 54.5, 2.9, 0.0}});
    posts->postSelected(0);
    // Two tides a day about 1.5 m, a mark every half-hour, the latest high.
    const int64_t start = 1765792800;  // 2025-12-15 10:00 UTC
    std::vector<WaterMark> marks;
    for (int i = 0; i <= 48; ++i)
        marks.push_back({start + i * 1800, 1.5 + std::cos(i * 2 * M_PI / 25.0)});
    posts->setWaterMarks({L"sc", start + 48 * 1800, marks});

    const QRect area = testsupport::shownRect(chart);
    const auto drawn = [&] {
        chart->redraw();
        EXPECT_TRUE(testsupport::waitFrames(window()));
        return window()->grabWindow().copy(area);
    };
    for (int palette : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "palette " << palette);
        setPalette(palette);
        controller->prepareChartData();
        const QImage with = drawn();
        chart->setLabelsX({});
        chart->setLabelsY({});
        const QImage without = drawn();
        controller->prepareChartData();
        // Each label: a connected patch of changed pixels, a gap of a few pixels bridged.
        std::vector<int> patch(static_cast<size_t>(with.width() * with.height()), -1);
        const auto changed = [&](int x, int y) { return with.pixel(x, y) != without.pixel(x, y); };
        std::vector<QRect> labels;
        for (int y = 0; y < with.height(); ++y) {
            for (int x = 0; x < with.width(); ++x) {
                if (!changed(x, y) || patch[static_cast<size_t>(y * with.width() + x)] >= 0)
                    continue;
                QRect box(x, y, 1, 1);
                std::vector<QPoint> pending{{x, y}};
                patch[static_cast<size_t>(y * with.width() + x)] = static_cast<int>(labels.size());
                while (!pending.empty()) {
                    const QPoint p = pending.back();
                    pending.pop_back();
                    box |= QRect(p, QSize(1, 1));
                    for (int dy = -3; dy <= 3; ++dy)
                        for (int dx = -3; dx <= 3; ++dx) {
                            const QPoint q(p.x() + dx, p.y() + dy);
                            if (!with.rect().contains(q) || !changed(q.x(), q.y()))
                                continue;
                            int& mark = patch[static_cast<size_t>(q.y() * with.width() + q.x())];
                            if (mark < 0) {
                                mark = static_cast<int>(labels.size());
                                pending.push_back(q);
                            }
                        }
                }
                labels.push_back(box);
            }
        }
        EXPECT_GE(labels.size(), 8u) << "the levels' and the hours' labels";
        for (const QRect& box : labels) {
            std::map<QRgb, int> counts;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    ++counts[with.pixel(x, y)];
            const QColor face(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                  return a.second < b.second;
                              })->first);
            double best = 1.0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    if (changed(x, y))
                        best = std::max(best, testsupport::contrastRatio(QColor(with.pixel(x, y)), face));
            EXPECT_GE(best, 4.5) << "label at " << box.x() << "," << box.y() << " on " << face.name().toStdString();
        }
        testsupport::screenshotIfAsked(window(), qPrintable(QString("water-gauge-palette-%1").arg(palette)));
    }
    setPalette(0);
}

// At start the licence window shows the first text, the module's own agreement, and Return
// closes it.
TEST_F(WhatTheOfficerSees, TheLicenceWindowClosesWithReturn)
{
    QTemporaryDir dir;
    QFile agreement(dir.filePath("00Лицензия конечного пользователя"));
    ASSERT_TRUE(agreement.open(QIODevice::WriteOnly));
    agreement.write("The agreement.");
    agreement.close();
    env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::SHOW_LICENSE_ON_START, true, false);
    auto* licences = gui->viewModel<korvel::ecs::gui::Licenses>("LicensesModel");
    ASSERT_NE(licences, nullptr);
    ASSERT_TRUE(licences->loadLicenses(dir.path()));
    QQuickItem* dialog = item("licenseWindow");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return dialog->isVisible(); }, 5000));
    EXPECT_EQ(dialog->property("title").toString(), "End user license agreement");
    QTest::keyClick(window(), Qt::Key_Return);
    EXPECT_TRUE(testsupport::waitFor([&] { return !dialog->isVisible(); }, 5000));
}

}  // namespace

namespace {

// The STD button tells at a glance whether the standard display is on: its face switched on
// stands apart from its face off (3 : 1, what a control's state needs), its label legible on
// both, in every palette.
TEST_F(WhatTheOfficerSees, TheStdButtonShowsItsStateAtAGlance)
{
    QQuickItem* button = item("stdDisplayButton");
    ASSERT_NE(button, nullptr);
    QQuickItem* content = button->property("contentItem").value<QQuickItem*>();
    QQuickItem* label = content && !content->childItems().isEmpty() ? content->childItems().front() : nullptr;
    ASSERT_NE(label, nullptr);
    const QPoint inFace = button->mapToScene(QPointF(5, button->height() / 2)).toPoint();
    const QPoint away =
        window()->contentItem()->mapToScene(QPointF(window()->width() / 2, window()->height() / 2)).toPoint();
    // Off the button, so that no hover tints the face.
    const auto face = [&](bool on, QImage& image) {
        if (button->property("checked").toBool() != on) {
            click(button);
            EXPECT_TRUE(testsupport::waitFor([&] { return button->property("checked").toBool() == on; }, 5000));
        }
        QTest::mouseMove(window(), away);
        QCoreApplication::processEvents();
        image = window()->grabWindow();
        return image.pixelColor(inFace);
    };
    for (int palette : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "palette " << palette);
        setPalette(palette);
        QImage offImage, onImage;
        const QColor off = face(false, offImage);
        const QColor on = face(true, onImage);
        EXPECT_GE(testsupport::contrastRatio(off, on), 3.0)
            << off.name().toStdString() << " / " << on.name().toStdString();
        EXPECT_GE(testsupport::textContrast(offImage, label), 4.5) << "off";
        EXPECT_GE(testsupport::textContrast(onImage, label), 4.5) << "on";
        testsupport::screenshotIfAsked(window(), qPrintable(QString("std-on-palette-%1").arg(palette)));
        face(false, offImage);
    }
    setPalette(0);
}

// An unacknowledged alarm flashes in one phase in the alert row and in the alert list, and at
// night its red is no brighter than the chart's own night red.
TEST_F(WhatTheOfficerSees, AnAlarmFlashesInOnePhaseAndAtNightNoBrighterThanTheChart)
{
    setPalette(2);
    const auto key = env.alerts->createKey("", "CPA257400001", 3050);
    ASSERT_TRUE(env.alerts->raise(key, bam::Alarm, bam::CategoryA, L"CPA/TCPA", L"Dangerous target STORMY",
                                  L"Dangerous target STORMY"));
    QQuickItem* row = item("alertRow");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return rowSource()->property("flashing").toBool(); }, 5000));
    // Lit: the alarm's red, not the panel's green-grey; the alert row's top edge.
    const auto lit = [](const QColor& c) { return c.red() > c.green() + 30; };
    const QPoint inRow = row->mapToScene(QPointF(row->width() / 2, 2)).toPoint();
    // The officer opens the list at any moment: here half a flash after the row changed, where a
    // list flashing on a clock of its own would be in the other phase. Any moment must do.
    const bool first = lit(window()->grabWindow().pixelColor(inRow));
    ASSERT_TRUE(testsupport::waitFor([&] { return lit(window()->grabWindow().pixelColor(inRow)) != first; }, 3000));
    QTest::qWait(250);
    emit gui->openWidget("alertsWidget");
    QQuickItem* listRow = nullptr;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            listRow = testsupport::quickItems(window()->contentItem(), "alertListRow").value(0);
            return listRow && listRow->isVisible() && listRow->width() > 0;
        },
        5000));
    // The empty acknowledgement cell of the list's row.
    const QPoint inList = listRow->mapToScene(QPointF(listRow->width() - 6, listRow->height() / 2)).toPoint();
    const auto luminance = [](const QColor& c) { return testsupport::contrastRatio(c, Qt::black); };
    const QColor chartRed = sim::scenePalette(2).red;

    // Every picture through four changes of the row shows the list's row in the same phase.
    bool rowLit = false;
    int changes = 0, pictures = 0;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const QImage image = window()->grabWindow();
            const QColor atRow = image.pixelColor(inRow), atList = image.pixelColor(inList);
            if (pictures++ > 0 && lit(atRow) != rowLit)
                ++changes;
            rowLit = lit(atRow);
            EXPECT_EQ(lit(atList), rowLit) << atRow.name().toStdString() << " / " << atList.name().toStdString()
                                           << " after " << changes << " changes";
            for (const QColor& c : {atRow, atList}) {
                if (lit(c)) {
                    EXPECT_LE(luminance(c), luminance(chartRed) + 0.02)
                        << c.name().toStdString() << " against the chart's " << chartRed.name().toStdString();
                }
            }
            return changes >= 4 || HasFailure();
        },
        10000));
    EXPECT_FALSE(HasFailure()) << pictures << " pictures";
    testsupport::screenshotIfAsked(window(), "alarm-flashing-night");
    env.alerts->rectify(key);
    setPalette(0);
}

}  // namespace
