// What the records tables share: each refresh runs on a worker of its own name off the GUI
// thread, and the hub publishes them under their names.
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlContext>

#include "LogbookFixture.h"
#include "logbook/ENCModel.h"
#include "logbook/EventModel.h"
#include "logbook/LogBookAlertModel.h"
#include "logbook/LOPsModel.h"
#include "logbook/LogbookModel.h"
#include "logbook/LogbookSettingsModel.h"
#include "logbook/ObservationsModel.h"
#include "logbook/SentencesModel.h"
#include "common/TestSupport.h"

// Stops a worker inside its query through the fixture's logbook, so that a refresh can be looked
// at while it is still running. The first test puts several models through the same steps: hold
// the query, refresh, look at the thread and the busy flag, release, wait for idle, then read the
// recorded call. The second test starts no refresh and compares the objects in the QML context
// with those the hub's getters return.
ECS_STARTS_THREADS;

namespace logbook_test {
namespace {

using namespace korvel::ecs::gui;

bool threadNamed(const QByteArray& name)
{
    return testsupport::threadNames().contains(QString::fromLatin1(name));
}

class RecordsTables : public LogbookFixture
{
};

TEST_F(RecordsTables, WorkerThreadsNamedAsTheSystemKeepsThem)
{
    // Each expected name is 15 characters long, the most that Linux keeps, so its tail is cut
    // where the room ends: "ENCModel" and a space leave six letters, "ObservationsM" and a space
    // leave one.
    const struct
    {
        std::function<LogbookBaseModel*(QObject*)> make;
        const char* query;
        QByteArray thread;
        // The window is given in seconds and queried in milliseconds: refresh("10", "20", 5)
        // becomes 10000, 20000, 5000.
        const char* arguments = "10000, 20000, 5000";
    } cases[] = {
        {[](QObject* o) { return new ENCModel(o); }, "getEnc", "ENCModel refres"},
        {[](QObject* o) { return new LogbookSettingsModel(o); }, "getSettings", "LogbookSetsM re"},
        {[](QObject* o) { return new SentencesModel(o); }, "getRawSensorData", "SentencesM refr"},
        {[](QObject* o) { return new ObservationsModel(o); }, "getObservations", "ObservationsM r"},
        {[](QObject* o) { return new LogBookAlertModel(o); }, "getAlarms", "LogBookAlertM r"},
        // Marks are never thinned: the interval is not asked for.
        {[](QObject* o) { return new EventModel(o); }, "getOperationalMarks", "EventModel refr", "10000, 20000, 0"},
    };
    QObject owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        LogbookBaseModel* model = c.make(&owner);
        // The hold has to be in place before refresh starts the worker. Otherwise the query could
        // end before the thread name and the busy flag are read.
        const auto gate = book->hold(c.query);
        model->refresh("10", "20", 5);
        ASSERT_TRUE(gate->waitHeld());
        EXPECT_TRUE(threadNamed(c.thread));
        EXPECT_TRUE(model->isBusy());
        gate->open();
        ASSERT_TRUE(idle(*model));
        EXPECT_EQ(lastTableCall(*book).operation, c.query);
        EXPECT_EQ(lastTableCall(*book).arguments, c.arguments);
        EXPECT_NE(lastTableCall(*book).thread, std::this_thread::get_id());
    }
}

TEST_F(RecordsTables, HubPublishesTheTablesItMade)
{
    QQmlApplicationEngine engine;
    LogbookModel hub;
    ASSERT_TRUE(hub.initialize(engine.rootContext()));
    const auto published = [&](const char* name) {
        return engine.rootContext()->contextProperty(name).value<QObject*>();
    };
    EXPECT_EQ(published("LogbookENCModel"), hub.logbookENCModel());
    EXPECT_EQ(published("LogbookSettingsModel"), hub.logbookSettingsModel());
    EXPECT_EQ(published("LogbookSentencesModel"), hub.logbookSentencesModel());
    EXPECT_EQ(published("LogbookObservationsModel"), hub.logbookObservationsModel());
    EXPECT_EQ(published("LogbookAlertsModel"), hub.logbookAlertModel());
    EXPECT_EQ(published("LogbookEventsModel"), hub.logbookEventModel());
    // A missing property and a null getter would compare equal above. These checks rule that out
    // for two of the tables, and the second also protects the getLOPsModel calls that follow.
    ASSERT_NE(hub.logbookEventModel(), nullptr);
    ASSERT_NE(hub.logbookObservationsModel(), nullptr);
    EXPECT_EQ(published("LogbookLOPsModel"), hub.logbookObservationsModel()->getLOPsModel());
    EXPECT_EQ(hub.table("LogbookLOPsModel"), hub.logbookObservationsModel()->getLOPsModel());
    EXPECT_EQ(hub.logbookENCModel()->rowCount(), 0) << "nothing refreshed";
}

}  // namespace
}  // namespace logbook_test
