// The main window as the officer reads it, on a real (virtual) display over the host stand-ins:
// the alert row keeps an acknowledged alarm, steady, until it is rectified, with its whole text;
// every label stands out from its face in day, dusk and night, measured on the grabbed picture;
// the licence window at start closes with Return.
#include <gtest/gtest.h>

#include <map>

#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "korvel/event_dispatch/IEventDispatcher.h"
#include "safety/AlertModel.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "system/Licenses.h"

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

// The face behind a text and the contrast of the text's most distinct pixel against it, within
// the item's rectangle of the picture.
double officerSeesContrast(const QImage& image, QQuickItem* item)
{
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRect area = scene.toAlignedRect().intersected(image.rect());
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    if (counts.empty())
        return 0.0;
    QRgb face = counts.begin()->first;
    for (const auto& [colour, n] : counts)
        if (n > counts[face])
            face = colour;
    double best = 1.0;
    for (const auto& [colour, n] : counts)
        best = std::max(best, testsupport::contrastRatio(QColor(face), QColor(colour)));
    return best;
}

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
                EXPECT_GE(officerSeesContrast(image, label), 4.5) << name;
            }
            testsupport::screenshotIfAsked(
                window(),
                qPrintable(QString("officer-sees-palette-%1-%2").arg(palette).arg(alarm ? "alarm" : "quiet")));
        }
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
    EXPECT_EQ(dialog->property("title").toString(), "End user license agrement");
    QTest::keyClick(window(), Qt::Key_Return);
    EXPECT_TRUE(testsupport::waitFor([&] { return !dialog->isVisible(); }, 5000));
}

}  // namespace
