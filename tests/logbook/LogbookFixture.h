#pragma once
// A started core with the SQLite logbook stand-in and the chart engine; the track layer of the
// main scene is at hand.
#include <gtest/gtest.h>

#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <vector>

#include "FakeLayers.h"
#include "FakeLogBook.h"
#include "SceneFBO.h"
#include "common/ControlStub.h"
#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "common/ScopedZone.h"
#include "common/TestSupport.h"
#include "core/GuiRoot.h"
#include "core/Lookup.h"
#include "logbook/LogbookBaseModel.h"
#include "logbook/LogbookModel.h"
#include "logbook/StandartPositionModel.h"
#include "sdk/IScene.h"
#include "sdk/ISDKScene.h"

namespace logbook_test {

// The tables' calls on the logbook: the settings records the core writes at moments of its own
// (a start's, a change's) may land between any two of them.
inline std::vector<sim::FakeLogBook::Call> tableCalls(const sim::FakeLogBook& book)
{
    std::vector<sim::FakeLogBook::Call> calls = book.journal();
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                               [](const auto& call) { return call.operation.rfind("writeSettings", 0) == 0; }),
                calls.end());
    return calls;
}
inline sim::FakeLogBook::Call lastTableCall(const sim::FakeLogBook& book)
{
    const auto calls = tableCalls(book);
    return calls.empty() ? sim::FakeLogBook::Call{} : calls.back();
}

class LogbookFixture : public ::testing::Test
{
protected:
    // With the engine's QML types the main window opens with its chart scenes (window tests).
    explicit LogbookFixture(bool withChart = false) : m_withChart(withChart) {}

    void SetUp() override
    {
        if (m_withChart)
            sim::registerEngineQmlTypes();
        env.initializeCore();
        // Without the chart, no main window at all. The engine's QML types stay registered for
        // the process once a case has registered them, and the window would then open with its
        // scenes, which draw and query the logbook on their own.
        if (!m_withChart)
            for (QObject* root : env.app->getEngine()->rootObjects())
                delete root;
        env.app->setLogBook(book);
        book->setLogger(env.logger);
        testsupport::takeQtWarnings();  // the main window's, without a chart engine
    }

    void TearDown() override
    {
        if (HasFailure())
            for (const auto& t : env.logger->texts())
                std::cerr << "log: " << t << "\n";
        EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
    }

    // The main scene's track layer (made when the window has not made it yet).
    sim::FakeLogbookTrackLayer* trackLayer()
    {
        (void)testsupport::waitFor(
            [] { return korvel::ecs::lookup::scene(QStringLiteral("main"), korvel::ecs::lookup::quiet); }, 5000);
        IScene* scene = korvel::ecs::lookup::scene(QStringLiteral("main"));
        auto* fake = scene ? dynamic_cast<sim::FakeSDKScene*>(scene->sdkScene()) : nullptr;
        if (!fake)
            return nullptr;
        if (!fake->getLayer(4))
            fake->addCustomLayer(4);
        return dynamic_cast<sim::FakeLogbookTrackLayer*>(fake->getLayer(4));
    }

    // The ways the host logbook can be away, with the line a table logs for each.
    struct Away
    {
        const char* what;
        std::function<void()> spoil;
        const char* logged;
    };
    std::vector<Away> awayCases(const char* closedText)
    {
        return {{"closed", [this] { book->setOpen(false); }, closedText},
                {"missing", [this] { env.app->setLogBook({}); }, "External logbook is nullptr"}};
    }

    // Waits until no worker of the model runs.
    static bool idle(const korvel::ecs::gui::LogbookBaseModel& model, int ms = 10000)
    {
        return testsupport::waitFor([&] { return !model.isBusy(); }, ms);
    }

    bool m_withChart;
    testsupport::HostEnv env;
    std::shared_ptr<sim::FakeLogBook> book = std::make_shared<sim::FakeLogBook>();
};

// The item (or other object) of that name below `root`: items made by repeaters are found
// through the item tree, not as QObject children.
inline QObject* findNamed(QQuickItem* root, const QString& name)
{
    const QList<QQuickItem*> items = testsupport::quickItems(root, name);
    return items.isEmpty() ? root->findChild<QObject*>(name) : items.first();
}

// The logbook's pages in the surroundings of the house controls (the stub main window) over the
// started core: the test's own QML engine sees the core's logbook tables.
class LogbookQml : public LogbookFixture
{
protected:
    void SetUp() override
    {
        LogbookFixture::SetUp();
        QQmlContext* core = env.app->getEngine()->rootContext();
        hub = qobject_cast<korvel::ecs::gui::LogbookModel*>(core->contextProperty("LogbookModel").value<QObject*>());
        ASSERT_NE(hub, nullptr);
        QString error;
        stub =
            qobject_cast<QQuickItem*>(testsupport::installControlStub(engine, core, testsupport::sourceDir(), &error));
        ASSERT_NE(stub, nullptr) << error.toStdString();
        for (const char* name :
             {"LogbookModel", "LogbookTrackModel", "LogbookSentencesModel", "LogbookENCModel", "LogbookSettingsModel",
              "LogbookObservationsModel", "LogbookLOPsModel", "LogbookAlertsModel", "LogbookEventsModel"})
            engine.rootContext()->setContextProperty(name, core->contextProperty(name));
    }

    // A QML method's answer, called with up to two arguments.
    static QVariant call(QObject* target, const char* method, QVariant a = {}, QVariant b = {})
    {
        QVariant result;
        if (b.isValid())
            QMetaObject::invokeMethod(target, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a),
                                      Q_ARG(QVariant, b));
        else if (a.isValid())
            QMetaObject::invokeMethod(target, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a));
        else
            QMetaObject::invokeMethod(target, method, Q_RETURN_ARG(QVariant, result));
        return result;
    }

    QQmlEngine engine;
    QQuickItem* stub = nullptr;
    korvel::ecs::gui::LogbookModel* hub = nullptr;
};

// Every event mark the logbook holds.
inline std::vector<LogRecordOperationalMark> storedMarks(sim::FakeLogBook& book)
{
    std::vector<LogRecordOperationalMark> marks;
    uint64_t out = 0;
    book.getOperationalMarks(0, INT64_MAX, marks, out);
    return marks;
}

using testsupport::ScopedZone;

// Refreshes a table over the whole of the stand-in's time and waits for its end.
inline bool refreshAll(korvel::ecs::gui::LogbookBaseModel& model, int ms = 10000)
{
    model.refresh("0", "4000000000", 0);
    return testsupport::waitFor([&] { return !model.isBusy(); }, ms);
}

// The local time of a date and time, in ms.
inline int64_t localMs(int y, int mo, int d, int h = 12, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toMSecsSinceEpoch();
}

// The main window of a started core under Xvfb: its named items, the logbook hub and frame of
// its lower panel, and screenshots (to $ECS_SCREENSHOT_DIR when it is set).
class MainWindowParts
{
protected:
    // The main window at a size the logbook's pages fit, and the hub its QML was given.
    void takeMainWindow(testsupport::HostEnv& env)
    {
        window = korvel::ecs::lookup::guiRoot()->getQuickWindow(0);
        ASSERT_NE(window, nullptr);
        window->resize(1600, 900);
        hub = qobject_cast<korvel::ecs::gui::LogbookModel*>(
            env.app->getEngine()->rootContext()->contextProperty("LogbookModel").value<QObject*>());
        ASSERT_NE(hub, nullptr);
    }
    QQuickItem* item(const char* name) const
    {
        return qobject_cast<QQuickItem*>(findNamed(window->contentItem(), name));
    }
    void click(const char* name) const { QMetaObject::invokeMethod(item(name), "clicked"); }
    // The lower panel's page loader carries the page's name; the frame is what it loaded.
    QQuickItem* frame() const
    {
        QQuickItem* loader = item("Logbook");
        return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
    }
    void shoot(const char* file) const
    {
        EXPECT_TRUE(testsupport::waitFrames(window));
        const QImage image = window->grabWindow();
        EXPECT_FALSE(image.isNull());
        const QString dir = qEnvironmentVariable("ECS_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            image.save(dir + "/" + file);
    }

    QQuickWindow* window = nullptr;
    korvel::ecs::gui::LogbookModel* hub = nullptr;
};

inline LogRecordTrack track(int64_t time, std::optional<double> lat = 60.0, std::optional<double> lon = 5.0)
{
    LogRecordTrack r;
    r.time = time;
    r.lat = lat;
    r.lon = lon;
    return r;
}

// The track table under test, loaded through the stand-in.
class TrackTable : public LogbookFixture
{
protected:
    using LogbookFixture::LogbookFixture;

    QString text(int row, int role) const { return model->data(model->index(row, 0), role).toString(); }
    QVariant value(int row, int role) const { return model->data(model->index(row, 0), role); }

    void load(const std::vector<LogRecordTrack>& rows)
    {
        ASSERT_TRUE(book->seed(rows));
        model->refresh("0", "4000000000", 0);
        ASSERT_TRUE(idle(*model));
    }

    std::vector<std::string> trackCalls() const
    {
        std::vector<std::string> args;
        for (const auto& call : book->journal())
            if (call.operation == "getTrack")
                args.push_back(call.arguments);
        return args;
    }

    std::unique_ptr<korvel::ecs::gui::StandartPositionModel> model =
        std::make_unique<korvel::ecs::gui::StandartPositionModel>();
};

}  // namespace logbook_test
