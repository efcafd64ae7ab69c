// Route exchange on one station: the lists across a restart, the table, sending, receiving,
// answering and time-outs, and the RRT sentences handed to the sensor manager. The record store
// and the sentences alone: RouteTransferRecordsTest, RouteExchangeSentencesTest.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>

#include "common/ExchangeStation.h"
#include "common/LoggedFixture.h"
#include "common/ScopedZone.h"
#include "common/TestSupport.h"
#include "core/utils/FileReader.h"

// Drives the route transfer model of one simulated station through its public calls and checks
// lists, files, log lines and written sentences. A sent route becomes a spool file plus one record
// per receiver; the write outcome triggers the RRT sentence, and an answer or time-out sets the
// status. A received file is listed first with status -1, and its sentence, matched by block and
// SFI, moves it to the spool and makes it wait with status 0. Accepting or rejecting then answers
// the sender. New records go in at row 0, and the station's state object supplies clock, database,
// sensor manager and faults.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::sensors;
using exchangetest::Station;
using korvel::ecs::AtomicWriter;
using korvel::ecs::gui::RouteExchangeSentences;
using korvel::ecs::gui::RouteTranserStruct;
using korvel::ecs::gui::RouteTransferModel;
using ulvaric::nmea::data::NmeaRRT;

// MessageId of a record that waits for no write outcome: received records carry it, and a sent
// record takes it once its information sentence is out.
constexpr uint64_t kNoPending = RouteTransferModel::kNoPending;

// The uid is derived from the name, so two routes built with the same name also share their uid,
// whatever their versions. Two waypoints at 54.5 north, 3.0 and 3.1 east, make up the track.
std::shared_ptr<Route> namedRoute(const std::wstring& name, int version = 1, int64_t changed = 1'690'000'000)
{
    auto route = std::make_shared<Route>();
    route->uid = L"uid-" + name;
    route->name = name;
    route->version = version;
    route->changedTime = changed;
    for (int i = 0; i < 2; ++i) {
        Waypoint wp;
        wp.position = QGeoCoordinate(54.5, 3.0 + 0.1 * i);
        wp.number = static_cast<uint32_t>(i);
        route->waypoints.push_back(wp);
    }
    return route;
}

// A route whose storing needs pages that a full database has no room for.
std::shared_ptr<Route> bulkyRoute(const std::wstring& name)
{
    auto route = namedRoute(name);
    // Fills up to 400 waypoints with copies of the last one. The loop then renumbers them 0 to 399
    // and spreads them from 3.0 to 3.399 east, since the copies would otherwise share one number
    // and one position.
    route->waypoints.resize(400, route->waypoints.back());
    for (size_t i = 0; i < route->waypoints.size(); ++i) {
        route->waypoints[i].number = static_cast<uint32_t>(i);
        route->waypoints[i].position = QGeoCoordinate(54.5, 3.0 + 0.001 * static_cast<double>(i));
    }
    return route;
}

// A sentence datum as the sensors component hands it on.
SensorDataEvent rrtEvent(const std::string& name, const std::string& version, const std::string& sfi,
                         const std::string& block = {}, char status = 'A', char report = 0, char intended = 0)
{
    auto rrt = std::make_shared<RouteSentenceRRT>();
    rrt->routeName = name;
    rrt->routeVersion = version;
    rrt->routeStatus = status;
    // With report and intended both left at 0 the model takes the sentence as information about a
    // route. A non-zero intended makes it an answer, even when report is 0.
    rrt->report = report;
    rrt->intendedApplicationStatus = intended;
    // An empty SFI or block leaves the property out instead of storing an empty text, which is how
    // the tests produce a sentence without a sender.
    if (!sfi.empty())
        rrt->properties[MEIProperty::SenderSfi] = sfi;
    if (!block.empty())
        rrt->properties[MEIProperty::BlockId] = block;
    SensorDataEvent event;
    event.dataType = SensorDatatype::Rrt;
    event.data = rrt;
    return event;
}

// Builds the event for a file that has arrived. An empty SFI or type is left out of the
// properties, so the same helper also makes the incomplete events that the model has to refuse.
SensorBinaryDataEvent fileEvent(const QString& path, const std::string& sfi, uint32_t block,
                                const std::string& mime = "application/xml")
{
    SensorBinaryDataEvent event;
    event.path = path.toStdString();
    if (!mime.empty())
        event.properties[MEIProperty::MimeType] = mime;
    if (!sfi.empty())
        event.properties[MEIProperty::SenderSfi] = sfi;
    // The file carries its block as a number while the sentence names it as text: "N" and the
    // number in lower-case hexadecimal. Block 4 pairs with "N4", 26 with "N1a" and 255 with "Nff".
    event.properties[MEIProperty::BlockNumber] = block;
    return event;
}

// A sentence that does not parse is reported with its text, but the test goes on with whatever was
// filled in, because a fatal assertion cannot be used in a function that returns a value.
NmeaRRT parsed(const std::string& text)
{
    NmeaRRT rrt;
    EXPECT_TRUE(NmeaRRT::parse(text, rrt)) << text;
    return rrt;
}

// Reads one write option, giving a default value (false, an empty text or list) when the key is
// absent or holds another type. T has to be the stored type exactly. A test that must tell an
// absent option from an empty one counts the key instead.
template<class T> T option(const sim::FakeSensorManager::Write& write, WriteOption key)
{
    const auto it = write.options.find(key);
    if (it == write.options.end())
        return T();
    // The pointer form of any_cast returns null for another type where the reference form would
    // throw.
    const T* value = std::any_cast<T>(&it->second);
    return value ? *value : T();
}

// Gives a test its own station with an initialized model and a log to search. model() looks the
// model up in the station at the moment of the call, so after makeModel() it leads to the new one;
// references taken from the earlier model should not be used past that point.
class RouteTransferTest : public testsupport::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        ASSERT_TRUE(station.dir.isValid());
        model().initialize();
    }

    RouteTransferModel& model() { return *station.model; }
    exchangetest::StationState& state() { return *station.state; }
    // Severity 4 is assumed unless the caller says otherwise; the tests pass 2 for normal events
    // such as an arriving route.
    bool logged(const std::string& text, int severity = 4) const { return m_logger->contains(text, severity); }

    // A route file of `route` in the station's inbox, as the sensor manager leaves it.
    QString inboxFile(const Route& route, bool zipped = false, const QString& name = QString())
    {
        // A name gives the file a directory of its own, so that two routes called Alpha do not
        // overwrite each other before they are moved: blocks 1 and 2 lie in inbox-1 and inbox-2.
        const QString inbox = station.dir.filePath(name.isEmpty() ? "inbox" : "inbox-" + name);
        QDir().mkpath(inbox);
        EXPECT_TRUE(state().database->writeTransferFile(route, inbox, zipped))
            << state().database->lastError().toStdString();
        return QDir(inbox).filePath(QString::fromStdWString(route.name) + (zipped ? ".rtzp" : ".rtz"));
    }

    // A received route through its file and its information sentence: status 0 at row 0.
    void receive(const Route& route, const std::string& sfi = "EI0001", uint32_t block = 1, bool zipped = false)
    {
        // The file has to come before the sentence, because the sentence looks for a record with
        // its block and SFI and that record is created here. The sentence gives version "1" for
        // whatever route is passed; the record takes its version from the file instead.
        model().addNewReceivedRoute(fileEvent(inboxFile(route, zipped, QString::number(block)), sfi, block,
                                              zipped ? "application/zip" : "application/xml"));
        model().readRrtSentention(rrtEvent(QString::fromStdWString(route.name).toStdString(), "1", sfi,
                                           RouteExchangeSentences::blockId(block)));
    }

    // The sentences written, parsed.
    std::vector<std::pair<NmeaRRT, sim::FakeSensorManager::Write>> sentences()
    {
        // File writes go through the same sensor manager, so they are sorted out by their IsFile
        // option, as are entries with message number 0. What remains stays in writing order,
        // paired with its options.
        std::vector<std::pair<NmeaRRT, sim::FakeSensorManager::Write>> out;
        for (const auto& w : state().sensorManager->writes())
            if (w.messageNumber != 0 && !option<bool>(w, WriteOption::IsFile))
                out.emplace_back(parsed(w.data), w);
        return out;
    }

    // Sends `route` (row 0 of the list) to the receivers.
    void send(std::shared_ptr<Route> route, const QStringList& receivers, bool zipped = false)
    {
        // Replaces the whole route list, which makes the route row 0. It stays there, so a test
        // can send it again by calling sendRouteToReceivers with row 0.
        state().routes = {std::move(route)};
        model().sendRouteToReceivers(0, receivers, zipped);
    }

    Station station;
};

// --- Records, list files and the table

TEST_F(RouteTransferTest, BothListsComeBackAfterARestart)
{
    model().addNewReceivedRoute(fileEvent(inboxFile(*namedRoute(L"Alpha")), "EI0001", 1));
    send(namedRoute(L"Beta"), {"EI0003", "EI0004"});
    ASSERT_EQ(model().sentRoutes().size(), 2u);
    // One send to two stations gives two records with the later receiver in front, so index 1 is
    // the record for EI0003. The id is copied to compare it with what the next model reads back.
    const uint64_t firstId = model().sentRoutes()[1].MessageId;
    // No save is asked for before the restart: the new model can find these records because
    // receiving and sending wrote the list files themselves.
    RouteTransferModel& restarted = station.makeModel();
    restarted.initialize();
    ASSERT_EQ(restarted.receivedRoutes().size(), 1u);
    // The file arrived but its sentence did not, so the record comes back with -1 and could still
    // be completed by a sentence.
    EXPECT_EQ(restarted.receivedRoutes()[0].TransferStatus, -1);
    EXPECT_EQ(restarted.receivedRoutes()[0].MessageId, kNoPending);
    ASSERT_EQ(restarted.sentRoutes().size(), 2u);
    EXPECT_EQ(restarted.sentRoutes()[0].ReceiverSfi, "EI0004") << "row 0 is the newest";
    EXPECT_EQ(restarted.sentRoutes()[1].MessageId, firstId);
}

TEST_F(RouteTransferTest, AFailedSaveKeepsTheOldFileAndTheList)
{
    send(namedRoute(L"Alpha"), {"EI0003"});
    // listFile takes the side as a flag: false for the sent list, true for the received one.
    QFile file(model().records().listFile(false));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // The fault is set after the first send, so a good list file with one record already exists
    // and the second save is the one that breaks.
    model().writer().setFault(AtomicWriter::failAt(AtomicWriter::Step::Write));
    m_logger->clear();
    model().sendRouteToReceivers(0, {"EI0004"});
    EXPECT_TRUE(m_logger->contains("failed to write", 4));
    EXPECT_EQ(model().sentRoutes().size(), 2u) << "the list in memory stays";
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are compared, not the records: a failed write may not even shorten or reformat the
    // previous file.
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(RouteTransferTest, ARegularFileWhereTheDirectoryBelongsStopsOnlyTheSaves)
{
    Station blocked;
    // A plain file takes the name of the directory under which the lists are kept, so creating the
    // directories must fail. initialize() still returns true, and the model works from memory.
    QFile plug(blocked.state->root + "/config");
    ASSERT_TRUE(plug.open(QIODevice::WriteOnly));
    plug.close();
    m_logger->clear();
    ASSERT_TRUE(blocked.model->initialize());
    EXPECT_TRUE(m_logger->contains("failed to create", 4));
    blocked.model->addNewReceivedRoute(fileEvent(inboxFile(*namedRoute(L"Alpha")), "EI0001", 1));
    EXPECT_EQ(blocked.model->receivedRoutes().size(), 1u);
    EXPECT_TRUE(m_logger->contains("failed to write", 4));
}

TEST_F(RouteTransferTest, TableShowsOneListWithItsColumnsAndRoles)
{
    // The time columns are checked as text, so the zone is fixed for the test to make the same
    // seconds read the same on a machine in another zone.
    testsupport::ScopedZone zone("UTC");
    // Attached before the first change, so that the inserts and resets below are checked against
    // Qt's model rules as they happen; a violation ends the run.
    QAbstractItemModelTester tester(&model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model().roleNames().size(), 9);
    // The nine roles are numbered from Qt::UserRole + 1: 256 + 1 = 257 for the first and 257 + 8 =
    // 265 for the last. QML uses the names, so both ends are pinned.
    EXPECT_EQ(model().roleNames().value(257), "RouteNameRole");
    EXPECT_EQ(model().roleNames().value(265), "IsMonitoredRole");

    state().now = 0;  // a time of 0 is formatted like any other
    model().addNewReceivedRoute(fileEvent(inboxFile(*namedRoute(L"Alpha")), "EI0001", 7));
    EXPECT_EQ(model().columnCount(), 7);
    ASSERT_EQ(model().rowCount(), 1);
    // The value is chosen by role and not by column: this index in column 3 answers for the four
    // roles asked below.
    const QModelIndex first = model().index(0, 3);
    // The route's own change time is not known until its file has been read, hence "N/D", while
    // the time of receipt is known and prints even as 0.
    EXPECT_EQ(model().data(first, RouteTransferModel::RouteTimeChangedRole), "N/D");
    EXPECT_EQ(model().data(first, RouteTransferModel::TimeReceivedRole), "00:00:00 01.01.1970");
    EXPECT_EQ(model().data(first, RouteTransferModel::SenderNameRole), "EI0001");
    EXPECT_EQ(model().data(first, RouteTransferModel::StatusRole), -1);
    // The standard display role has no value here, and neither has a row past the end; both give
    // an invalid QVariant.
    EXPECT_FALSE(model().data(model().index(0, 0), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model().data(model().index(1, 0), RouteTransferModel::StatusRole).isValid());

    // Switching to the value it has does nothing; switching resets once.
    QSignalSpy page(&model(), &RouteTransferModel::isReceivedPageChanged);
    QSignalSpy reset(&model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model(), &QAbstractItemModel::rowsInserted);
    model().setIsReceivedPage(true);
    EXPECT_EQ(page.count() + reset.count(), 0);

    // A change to the list not shown is not announced.
    state().now = 1'700'000'000;
    // The received page is on show, so this send adds to the hidden list and must not emit
    // rowsInserted, or a view would count a row it cannot see.
    send(namedRoute(L"Beta", 2, 1'600'000'000), {"EI0003"});
    EXPECT_EQ(inserted.count(), 0);
    model().setIsReceivedPage(false);
    EXPECT_EQ(page.count(), 1);
    EXPECT_EQ(reset.count(), 1);
    // The sent list has eight columns where the received list has seven, so a page switch changes
    // the table's shape and is announced as a reset.
    EXPECT_EQ(model().columnCount(), 8);
    ASSERT_EQ(model().rowCount(), 1);
    EXPECT_EQ(model().data(model().index(0, 0), RouteTransferModel::RouteNameRole), "Beta");
    EXPECT_EQ(model().data(model().index(0, 0), RouteTransferModel::RouteVersionRole), 2);
    // 1'600'000'000 s is 13.09.2020 12:26:40 in UTC, and the 1'700'000'000 s set as the clock
    // before the send is 14.11.2023 22:13:20.
    EXPECT_EQ(model().data(model().index(0, 0), RouteTransferModel::RouteTimeChangedRole), "12:26:40 13.09.2020");
    EXPECT_EQ(model().data(model().index(0, 0), RouteTransferModel::ReceiverNameRole), "EI0003");
    EXPECT_EQ(model().data(model().index(0, 0), RouteTransferModel::TimeSentRole), "22:13:20 14.11.2023");

    // The shown list: one row in at the front.
    model().sendRouteToReceivers(0, {"EI0004"});
    ASSERT_EQ(inserted.count(), 1);
    // The second argument of rowsInserted is the first new row, so 0 means that the record went in
    // at the front.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(model().data(model().index(0, 0), RouteTransferModel::ReceiverNameRole), "EI0004");
}

// --- Sending and its write outcomes

TEST_F(RouteTransferTest, SendingWritesOneFileAndOneRecordPerAcceptedStation)
{
    // The sensor called off is inactive and gps is of another kind, so the search has to pass both
    // and stop at routes-a, although routes-b would do as well.
    state().sensorManager->setConfigs({Station::routeSensor("off", false), Station::routeSensor("gps", true, 1),
                                       Station::routeSensor("routes-a"), Station::routeSensor("routes-b")});
    send(namedRoute(L"Alpha", 4, 1'650'000'000), {"EI0003", "EI0004"}, true);
    const auto writes = state().sensorManager->writes();
    ASSERT_EQ(writes.size(), 2u);
    const QString file = station.spool(false) + "/Alpha.rtzp";
    EXPECT_TRUE(QFile::exists(file));
    // Both writes name the same spool file and differ in their destination. The zipped form shows
    // in three places that have to agree: the .rtzp ending, the type and the header.
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].sensorId, "routes-a") << "the first active route sensor";
        EXPECT_EQ(writes[i].data, file.toStdString());
        EXPECT_TRUE(option<bool>(writes[i], WriteOption::IsFile));
        EXPECT_EQ(option<std::vector<std::string>>(writes[i], WriteOption::Destinations),
                  std::vector<std::string>{i == 0 ? "EI0003" : "EI0004"});
        EXPECT_EQ(option<std::string>(writes[i], WriteOption::MimeType), "application/zip");
        EXPECT_EQ(option<std::vector<std::string>>(writes[i], WriteOption::Headers),
                  std::vector<std::string>{"RTZP/1.0\r\n"});
    }
    const auto& sent = model().sentRoutes();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].ReceiverSfi, "EI0004");
    // The lists run in opposite orders: writes are oldest first and records newest first, so
    // record 0 belongs to write 1. The message number is what later ties the write outcome to the
    // record.
    EXPECT_EQ(sent[0].MessageId, writes[1].messageNumber);
    EXPECT_EQ(sent[0].TransferStatus, 0);
    EXPECT_EQ(sent[0].TimeSent, state().now);
    EXPECT_EQ(sent[0].RouteVersion, 4);
    EXPECT_EQ(sent[0].RouteChangedTime, 1'650'000'000);
    EXPECT_EQ(sent[0].PathToFile, file.toStdString());
    EXPECT_FALSE(sent[0].IsProcessed);

    // The plain format, and an empty receiver list: the file is written, the list saved.
    QFile::remove(model().records().listFile(false));
    send(namedRoute(L"Gamma"), {});
    EXPECT_TRUE(QFile::exists(station.spool(false) + "/Gamma.rtz"));
    // The list file was removed before this send, so finding it again proves that the list is
    // written even though no receiver added a record.
    EXPECT_TRUE(QFile::exists(model().records().listFile(false)));
    EXPECT_EQ(model().sentRoutes().size(), 2u);
}

TEST_F(RouteTransferTest, SendingStopsWithItsReason)
{
    // arrange breaks one thing before the model is initialized, line is the reason expected in the
    // log, and fileWritten tells whether the spool file exists afterwards.
    struct Case
    {
        const char* what;
        std::function<void(exchangetest::StationState&)> arrange;
        std::wstring name;
        const char* line;
        bool fileWritten;
    };
    // The route file is written before a route sensor is looked for, so the last case leaves a
    // file behind while the earlier ones stop before there is one.
    const Case cases[] = {
        {"no GUI", [](auto& s) { s.withGui = false; }, L"Alpha", "Gui or routesDbManager or sensorManager is nullptr",
         false},
        {"no database", [](auto& s) { s.withDatabase = false; }, L"Alpha",
         "Gui or routesDbManager or sensorManager is nullptr", false},
        {"no sensor manager", [](auto& s) { s.withSensorManager = false; }, L"Alpha",
         "Gui or routesDbManager or sensorManager is nullptr", false},
        {"no route list", [](auto& s) { s.withList = false; }, L"Alpha", "RouteListModel is nullptr", false},
        {"unsafe name", [](auto&) {}, L"../Alpha", "may hold only Latin letters", false},
        {"name with a blank", [](auto&) {}, L"North Sea", "may hold only Latin letters", false},
        {"file not written", [](auto& s) { s.database->setFailing("writeTransferFile", true); }, L"Alpha",
         "Failed to create temp route rtz", false},
        {"no route sensor", [](auto& s) { s.sensorManager->setConfigs({Station::routeSensor("r", false)}); }, L"Alpha",
         "No working route sensor", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The arranged faults are not undone, so a new station is made for the next case.
        Station other;
        c.arrange(*other.state);
        other.model->initialize();
        m_logger->clear();
        other.state->routes = {namedRoute(c.name)};
        other.model->sendRouteToReceivers(0, {"EI0003"});
        EXPECT_TRUE(logged(c.line)) << c.line;
        EXPECT_TRUE(other.model->sentRoutes().empty());
        EXPECT_EQ(QFile::exists(other.spool(false) + "/Alpha.rtz"), c.fileWritten);
        // A name starting with "../" would put the file one level above the sent spool; this looks
        // there, while the check before it looks in the spool itself.
        EXPECT_FALSE(QDir(other.state->root).exists("spool/Alpha.rtz"));
    }
    m_logger->clear();
    model().sendRouteToReceivers(3, {"EI0003"});
    EXPECT_TRUE(logged("Failed to get route"));
}

TEST_F(RouteTransferTest, AWriteOutcomeSendsTheInformationSentenceAndFreesTheFile)
{
    // The sentence's address is checked below as "$EI", the letters this SFI begins with, so it is
    // set before anything is sent.
    state().sensorManager->setSfi("EI0001");
    send(namedRoute(L"Alpha", 3), {"EI0003", "EI0004"});
    const auto files = state().sensorManager->writes();
    const QString file = station.spool(false) + "/Alpha.rtz";

    // Failed, unknown or zero outcomes change nothing.
    for (const SensorWriteStatus& status : {SensorWriteStatus{files[0].messageNumber, false, {}},
                                            SensorWriteStatus{999, true, {}}, SensorWriteStatus{0, true, {}}})
        model().updateSendRouteStatus(status);
    // A failed outcome leaves the record with its message number, so a later success for the same
    // number still finds it, as the next step shows. Index 1 is EI0003, the first receiver.
    EXPECT_TRUE(sentences().empty());
    EXPECT_EQ(model().sentRoutes()[1].MessageId, files[0].messageNumber);

    model().updateSendRouteStatus({files[0].messageNumber, true, {{MEIProperty::BlockNumber, uint32_t(255)}}});
    auto written = sentences();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first.address(), "$EI");
    EXPECT_EQ(written[0].first.routeName(), "Alpha");
    EXPECT_EQ(written[0].first.routeVersion(), "3");
    EXPECT_EQ(written[0].first.routeStatus(), 'A');
    EXPECT_EQ(written[0].first.waypoint(), "");
    // 255 is ff in hexadecimal, so the receiving station can pair this sentence with the file
    // block it got.
    EXPECT_EQ(option<std::string>(written[0].second, WriteOption::BlockId), "Nff");
    EXPECT_EQ(option<std::vector<std::string>>(written[0].second, WriteOption::Destinations),
              std::vector<std::string>{"EI0003"});
    const RouteTranserStruct& done = model().sentRoutes()[1];
    EXPECT_TRUE(done.IsProcessed);
    // Clearing the number is what makes the outcome work once: a repeat no longer matches a record
    // and writes no second sentence.
    EXPECT_EQ(done.MessageId, kNoPending);
    EXPECT_TRUE(QFile::exists(file)) << "the other station's write is pending";
    // Handled once: the same outcome again finds no unprocessed record.
    model().updateSendRouteStatus({files[0].messageNumber, true, {}});
    EXPECT_EQ(sentences().size(), 1u);

    model().updateSendRouteStatus({files[1].messageNumber, true, {}});
    // An outcome without a block number counts as block 0 and still sends its sentence, with "N0".
    EXPECT_EQ(option<std::string>(sentences().back().second, WriteOption::BlockId), "N0");
    EXPECT_FALSE(QFile::exists(file)) << "the last pending write is done";
}

TEST_F(RouteTransferTest, AFileStaysWhileAnotherSendOfTheSameNameWaits)
{
    send(namedRoute(L"Alpha", 1), {"EI0003"});
    // The file name comes from the route name alone, so both versions share Alpha.rtz in the
    // spool. Removing it after one outcome would take it from under the other write.
    send(namedRoute(L"Alpha", 2), {"EI0003"});
    const auto files = state().sensorManager->writes();
    // The outcomes arrive in reverse order, which shows that the file waits for the last open
    // record and not for the most recent send.
    model().updateSendRouteStatus({files[1].messageNumber, true, {}});
    EXPECT_TRUE(QFile::exists(station.spool(false) + "/Alpha.rtz"));
    model().updateSendRouteStatus({files[0].messageNumber, true, {}});
    EXPECT_FALSE(QFile::exists(station.spool(false) + "/Alpha.rtz"));
}

TEST_F(RouteTransferTest, AFailedInformationSentenceLeavesTheRecordUnprocessed)
{
    // Here arrange runs after the send, so the file is already on its way and what fails is the
    // information sentence triggered by its outcome.
    struct Case
    {
        const char* what;
        std::function<void(exchangetest::StationState&)> arrange;
        std::wstring name;
        const char* line;
    };
    // The long name breaks the length limit: an NMEA 0183 sentence holds at most 82 characters,
    // "$EIRRT," takes 7, checksum and line end take 5, and 70 letters use up the rest before the
    // remaining fields.
    const Case cases[] = {
        {"refused", [](auto& s) { s.sensorManager->setWritesRefused(true); }, L"Alpha", "Failed to send RRT"},
        {"no route sensor", [](auto& s) { s.sensorManager->setConfigs({}); }, L"Alpha", "No working route sensor"},
        {"no voyage processor", [](auto& s) { s.withVoyage = false; }, L"Alpha", "voyageprocessor is nullptr"},
        {"too long", [](auto&) {}, std::wstring(70, L'x'), "Failed to create RRT"},
        {"no sensor manager", [](auto& s) { s.withSensorManager = false; }, L"Alpha", "sensorManager is nullptr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Station other;
        other.model->initialize();
        other.state->routes = {namedRoute(c.name)};
        other.model->sendRouteToReceivers(0, {"EI0003"});
        ASSERT_EQ(other.model->sentRoutes().size(), 1u);
        const uint64_t id = other.model->sentRoutes()[0].MessageId;
        c.arrange(*other.state);
        m_logger->clear();
        other.model->updateSendRouteStatus({id, true, {}});
        EXPECT_TRUE(logged(c.line)) << c.line;
        EXPECT_FALSE(other.model->sentRoutes()[0].IsProcessed);
        // The record keeps its number and stays unprocessed, so it does not claim that the
        // receiver was told about the route.
        EXPECT_EQ(other.model->sentRoutes()[0].MessageId, id);
    }
}

TEST_F(RouteTransferTest, SentRecordsTimeOutAfterFifteenSecondsUntilAnAnswer)
{
    send(namedRoute(L"Alpha", 5), {"EI0003"});
    const uint64_t id = model().sentRoutes()[0].MessageId;
    model().setIsReceivedPage(false);
    QSignalSpy changed(&model(), &QAbstractItemModel::dataChanged);
    // The limit is exclusive: an age of 15 s leaves status 0 and the 16 s reached below gives
    // status 5. The station's clock is set by hand, so no real time passes.
    state().now += 15;
    model().checkForRepliesTimeout();
    EXPECT_EQ(model().sentRoutes()[0].TransferStatus, 0) << "15 s is not yet too long";
    EXPECT_EQ(changed.count(), 0);
    state().now += 1;
    model().checkForRepliesTimeout();
    EXPECT_EQ(model().sentRoutes()[0].TransferStatus, 5) << "waiting for its write outcome too";
    EXPECT_EQ(changed.count(), 1);

    // A late write outcome sets 0 again, until the next tick.
    model().updateSendRouteStatus({id, true, {}});
    EXPECT_EQ(model().sentRoutes()[0].TransferStatus, 0);
    // The outcome set the status but not the sending time, so the record is still 16 s old and the
    // next check marks it again.
    model().checkForRepliesTimeout();
    EXPECT_EQ(model().sentRoutes()[0].TransferStatus, 5);
    // 'P' says that the other station has the route and has not decided. It sets the status back
    // to 0 but does not stop the time-out, so the following check returns to 5.
    model().readRrtSentention(rrtEvent("Alpha", "5", "EI0003", {}, 'A', 'A', 'P'));
    EXPECT_EQ(model().sentRoutes()[0].TransferStatus, 0);
    model().checkForRepliesTimeout();
    EXPECT_EQ(model().sentRoutes()[0].TransferStatus, 5);

    // The reply timer drives the check.
    Station timed;
    // The interval is set before initialize() so that the timer starts with it. The timer runs in
    // real time while the age is taken from the station's clock, which is moved by 16 s below.
    timed.model->setReplyInterval(10);
    timed.model->initialize();
    timed.state->routes = {namedRoute(L"Alpha")};
    timed.model->sendRouteToReceivers(0, {"EI0003"});
    timed.state->now += 16;
    EXPECT_TRUE(testsupport::waitFor([&] { return timed.model->sentRoutes()[0].TransferStatus == 5; }, 10000));
}

TEST_F(RouteTransferTest, AnswersSetTheSentRecordsStatus)
{
    // status is what the sent record should show after an answer with this report and intended
    // application status.
    struct Case
    {
        char report, intended;
        int status;
    };
    // With report 'A' or none the second letter decides: A gives 1, V gives 2, N gives 3 and P
    // gives 0. Report 'E' gives 4 even together with 'A', so it outranks the second letter.
    const Case cases[] = {{'A', 'A', 1}, {'A', 'N', 3}, {'A', 'V', 2}, {'A', 'P', 0},
                          {'E', 'A', 4}, {'A', 'X', 5}, {0, 'A', 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE((std::string{c.report, ' ', c.intended}));
        // removeAllRoutes() clears the list on show, so the page is switched to sent and back to
        // empty both lists before the next case.
        model().removeAllRoutes();
        model().setIsReceivedPage(false);
        model().removeAllRoutes();
        model().setIsReceivedPage(true);
        send(namedRoute(L"Alpha", 5), {"EI0003"});
        // 20 s is past the limit, so the record stands at 5 when the answer comes. An answer that
        // changes something has to move it away from there; the unknown letter X leaves 5.
        state().now += 20;
        model().checkForRepliesTimeout();
        model().readRrtSentention(rrtEvent("Alpha", "5", "EI0003", {}, 'A', c.report, c.intended));
        EXPECT_EQ(model().sentRoutes()[0].TransferStatus, c.status);
        EXPECT_TRUE(logged("RRT answer for route Alpha from SFI EI0003", 2));
    }
    // Nothing matches: another version text, another station, another name.
    const int before = model().sentRoutes()[0].TransferStatus;
    // Version "05" equals 5 as a number, so the first event shows that versions are compared as
    // text. "Alph" shows that the start of a name is not enough.
    for (const SensorDataEvent& event :
         {rrtEvent("Alpha", "05", "EI0003", {}, 'A', 'A', 'A'), rrtEvent("Alpha", "5", "EI0009", {}, 'A', 'A', 'A'),
          rrtEvent("Alph", "5", "EI0003", {}, 'A', 'A', 'A')}) {
        m_logger->clear();
        model().readRrtSentention(event);
        EXPECT_TRUE(logged("failed to find sent route with given sfi and route name"));
        EXPECT_EQ(model().sentRoutes()[0].TransferStatus, before);
    }
    m_logger->clear();
    model().readRrtSentention(rrtEvent("Alpha", "5", "", {}, 'A', 'A', 'A'));
    EXPECT_TRUE(logged("No sfi with rrt sentence"));
    SensorDataEvent other;
    // An event with data of another type and one with no data at all have to be passed over;
    // reading either as an RRT would use a wrong or null pointer.
    other.data = std::make_shared<GnssLatLon>();
    model().readRrtSentention(other);
    model().readRrtSentention(SensorDataEvent{});
}

// --- Receiving

TEST_F(RouteTransferTest, AReceivedFileIsListedAndSavedAtOnce)
{
    QSignalSpy inserted(&model(), &QAbstractItemModel::rowsInserted);
    const QString path = inboxFile(*namedRoute(L"Alpha"), true);
    model().addNewReceivedRoute(fileEvent(path, "EI0001", 26, "application/zip"));
    ASSERT_EQ(model().receivedRoutes().size(), 1u);
    const RouteTranserStruct& r = model().receivedRoutes()[0];
    EXPECT_EQ(r.TransferStatus, -1);
    // 26 is 1a in hexadecimal. The text is kept in the record so that the sentence's block id can
    // be compared with it directly.
    EXPECT_EQ(r.BlockId, "N1a");
    EXPECT_TRUE(r.IsZipped);
    EXPECT_EQ(r.PathToFile, path.toStdString());
    // The event brings a path and properties but no route name. It stays empty until the sentence
    // arrives, which explains the double blank in the log line below.
    EXPECT_EQ(r.RouteName, L"");
    EXPECT_EQ(r.TimeReceived, state().now);
    EXPECT_EQ(inserted.count(), 1);
    // A normal event: information, not an error.
    EXPECT_TRUE(logged("GET ROUTE  FROM SFI EI0001", 2));
    RouteTransferModel& restarted = station.makeModel();
    restarted.initialize();
    EXPECT_EQ(restarted.receivedRoutes().size(), 1u);

    // "zip" without a type, other types
    for (const auto& [mime, zipped] :
         {std::pair<std::string, bool>{"zip", true}, {"application/xml", false}, {"application/x-zip", false}}) {
        // The new record goes in at row 0, so reading index 0 looks at the type just passed. The
        // types are compared as whole texts: "application/x-zip" contains zip and still counts as
        // plain.
        restarted.addNewReceivedRoute(fileEvent(path, "EI0001", 2, mime));
        EXPECT_EQ(restarted.receivedRoutes()[0].IsZipped, zipped) << mime;
    }
}

TEST_F(RouteTransferTest, AReceivedFileThatIsNoRouteFileIsRefusedAndRemoved)
{
    const QString inbox = station.dir.filePath("inbox");
    QDir().mkpath(inbox);
    QFile big(inbox + "/big");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that has to be refused.
    ASSERT_TRUE(big.resize(korvel::ecs::filekinds::routeFile.limit + 1));
    big.close();
    // The link points to a valid route file, so it is refused for being a link and not for what it
    // leads to.
    QFile::link(inboxFile(*namedRoute(L"Alpha")), inbox + "/link");
    QDir().mkpath(inbox + "/directory");
    for (const char* name : {"big", "link", "directory", "missing"}) {
        m_logger->clear();
        model().addNewReceivedRoute(fileEvent(inbox + "/" + name, "EI0001", 1));
        EXPECT_TRUE(m_logger->contains("not a regular file of at most 4 MiB", 4)) << name;
        EXPECT_TRUE(model().receivedRoutes().empty()) << name;
    }
    EXPECT_FALSE(QFileInfo::exists(inbox + "/big"));
    // isSymLink() looks at the link itself, whereas exists() would follow it to the target.
    EXPECT_FALSE(QFileInfo(inbox + "/link").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(station.dir.filePath("inbox/Alpha.rtz"))) << "the link's target stays";
    // Missing properties
    for (const auto& event : {fileEvent(inbox + "/x", "", 1), fileEvent(inbox + "/x", "EI0001", 1, "")}) {
        // Neither event's path exists, yet the logged reason is the missing property: SFI and type
        // are required before a record can be made.
        m_logger->clear();
        model().addNewReceivedRoute(event);
        EXPECT_TRUE(logged("failed to read MEI properties"));
    }
}

// The file is looked at when it arrives and copied when its sentence comes: a link put in its
// place meanwhile leads the copy nowhere.
TEST_F(RouteTransferTest, AReceivedFileSwappedForALinkBeforeItsSentenceIsNotCopied)
{
    const QString path = inboxFile(*namedRoute(L"Alpha", 6, 1'680'000'000));
    const QString elsewhere = station.dir.filePath("elsewhere.rtz");
    // The link will lead to a complete copy of the route file, so the content gives no reason to
    // fail and the refusal must come from the link.
    ASSERT_TRUE(QFile::copy(path, elsewhere));
    model().addNewReceivedRoute(fileEvent(path, "EI0001", 4));
    ASSERT_EQ(model().receivedRoutes().size(), 1u);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(elsewhere, path));
    m_logger->clear();
    model().readRrtSentention(rrtEvent("Alpha", "6", "EI0001", "N4", 'M'));
    EXPECT_TRUE(m_logger->contains("it is a link", 4));
    EXPECT_FALSE(QFileInfo::exists(station.spool(true) + "/Alpha.rtz"));
    // The record stays unprocessed and no 'P' goes out, so the sender is not told that the route
    // is waiting.
    EXPECT_FALSE(model().receivedRoutes()[0].IsProcessed);
    EXPECT_TRUE(sentences().empty());
}

TEST_F(RouteTransferTest, InformationSentenceMovesTheFileAndAnswersWaiting)
{
    QSignalSpy waiting(&model(), &RouteTransferModel::isWaitingReceivedRouteChanged);
    QSignalSpy changed(&model(), &QAbstractItemModel::dataChanged);
    const QString path = inboxFile(*namedRoute(L"Alpha", 6, 1'680'000'000));
    model().addNewReceivedRoute(fileEvent(path, "EI0001", 4));
    // The sentence finds the record by "N4" and EI0001. Its status letter 'M' marks the route as
    // monitored in the record and is repeated in the answer.
    model().readRrtSentention(rrtEvent("Alpha", "6", "EI0001", "N4", 'M'));
    EXPECT_TRUE(logged("RRT information of route Alpha from SFI EI0001", 2));

    const RouteTranserStruct& r = model().receivedRoutes()[0];
    const QString moved = station.spool(true) + "/Alpha.rtz";
    EXPECT_EQ(r.TransferStatus, 0);
    EXPECT_EQ(r.PathToFile, moved.toStdString());
    EXPECT_EQ(r.RouteName, L"Alpha");
    EXPECT_EQ(r.RouteVersion, 6);
    // The change time cannot come from the sentence built here, so it shows that the file was read
    // after the move.
    EXPECT_EQ(r.RouteChangedTime, 1'680'000'000);
    EXPECT_TRUE(r.IsMonitored);
    EXPECT_TRUE(r.IsProcessed);
    EXPECT_TRUE(QFile::exists(moved));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(model().isWaitingReceivedRoute());
    EXPECT_EQ(waiting.count(), 1);
    // The record changes in several fields, so the number of dataChanged signals is left open and
    // at least one is required.
    EXPECT_GE(changed.count(), 1);

    const auto answers = sentences();
    ASSERT_EQ(answers.size(), 1u);
    // 'P' tells the sender that the route has arrived and waits for a decision; the final letter
    // follows when it is accepted or rejected.
    EXPECT_EQ(answers[0].first.intendedAppStatus(), 'P');
    EXPECT_EQ(answers[0].first.report(), 'A');
    EXPECT_EQ(answers[0].first.routeStatus(), 'M');
    EXPECT_EQ(option<std::vector<std::string>>(answers[0].second, WriteOption::Destinations),
              std::vector<std::string>{"EI0001"});
    // Unlike the information sentence, an answer belongs to no file block. The key is counted
    // because option() would return an empty text for an absent one.
    EXPECT_EQ(answers[0].second.options.count(WriteOption::BlockId), 0u);

    // Again, or for another block or station: only logged.
    for (const SensorDataEvent& again : {rrtEvent("Alpha", "6", "EI0001", "N4"), rrtEvent("Alpha", "6", "EI0001", "N5"),
                                         rrtEvent("Alpha", "6", "EI0009", "N4")}) {
        m_logger->clear();
        model().readRrtSentention(again);
        // The first of these repeats the sentence that was just handled. A processed record no
        // longer matches, so a repeated sentence neither moves the file again nor sends a second
        // answer.
        EXPECT_TRUE(logged("Failed to find received route with given block id and sfi", 0));
    }
    EXPECT_EQ(sentences().size(), 1u);
}

TEST_F(RouteTransferTest, UnsafeNamesFromAnotherStationNeverNameAFile)
{
    const QString spool = station.spool(true);
    // Covers what could lead out of the spool or spoil a file name: no name, the two dot names,
    // both kinds of slash, a tab, a null character and one character more than the limit of 200.
    for (const QString& name : {QString(), QString("."), QString(".."), QString("../x"), QString("a/b"),
                                QString("a\\b"), QString("a\tb"), QString(QChar(0)) + "a", QString(201, 'x')}) {
        EXPECT_FALSE(RouteTransferModel::unsafeNameReason(name, spool).isEmpty()) << name.toStdString();
    }
    // 200 characters pass, and so does a name with a non-ASCII letter, a blank and dots inside.
    // This rule for received names is wider than the one for sending, which refuses a blank.
    EXPECT_TRUE(RouteTransferModel::unsafeNameReason(QString(200, 'x'), spool).isEmpty());
    EXPECT_TRUE(RouteTransferModel::unsafeNameReason("Kj\u00f8ge ..x", spool).isEmpty());

    const QString path = inboxFile(*namedRoute(L"Alpha"));
    model().addNewReceivedRoute(fileEvent(path, "EI0001", 4));
    m_logger->clear();
    // Taken from the received spool, this name leads up and into the station's own list of
    // received routes, which a move would replace. The name is checked before the file is touched.
    model().readRrtSentention(rrtEvent("../../config/routes_plugin/receivedRoutes.json", "1", "EI0001", "N4"));
    EXPECT_TRUE(m_logger->contains("refused: name", 4));
    EXPECT_EQ(model().receivedRoutes()[0].TransferStatus, -1);
    EXPECT_EQ(model().receivedRoutes()[0].PathToFile, path.toStdString());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(sentences().empty()) << "no answer: the sender times out";
}

TEST_F(RouteTransferTest, ASecondRouteOfTheSameNameGetsAFileOfItsOwn)
{
    const auto first = namedRoute(L"Alpha", 1);
    const auto second = namedRoute(L"Alpha", 2);
    // receive() puts the files in separate inboxes, so the clash of names arises in the spool,
    // where both want to be Alpha.rtz.
    receive(*first, "EI0001", 1);
    receive(*second, "EI0001", 2);
    const auto& r = model().receivedRoutes();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].PathToFile, (station.spool(true) + "/Alpha.rtz").toStdString());
    // The older record at index 1 keeps the plain name and the newcomer gets "_1" before the
    // ending. The versions below prove that neither file replaced the other.
    EXPECT_EQ(r[0].PathToFile, (station.spool(true) + "/Alpha_1.rtz").toStdString());
    EXPECT_EQ(r[0].RouteVersion, 2);
    EXPECT_EQ(r[1].RouteVersion, 1);

    // A file of the name that no record holds is replaced.
    model().removeAllRoutes();
    receive(*second, "EI0001", 3);
    // The old Alpha.rtz still lies in the spool, because removing records leaves their files. A
    // name is taken when a record points to it, not when a file of that name exists.
    EXPECT_EQ(model().receivedRoutes()[0].PathToFile, (station.spool(true) + "/Alpha.rtz").toStdString());
}

TEST_F(RouteTransferTest, TheRecordFollowsItsFileWhenTheFileCannotBeRead)
{
    const QString inbox = station.dir.filePath("inbox");
    QDir().mkpath(inbox);
    QFile cut(inbox + "/cut");
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The text breaks off inside the opening tag, so the file passes as a regular file on arrival
    // but cannot be parsed once it has been moved.
    cut.write("<?xml version=\"1.0\"?><route");
    cut.close();
    model().addNewReceivedRoute(fileEvent(inbox + "/cut", "EI0001", 1));
    m_logger->clear();
    model().readRrtSentention(rrtEvent("Alpha", "1", "EI0001", "N1"));
    EXPECT_TRUE(logged("Failed to read rtz file"));
    const QString moved = station.spool(true) + "/Alpha.rtz";
    // The move comes before the reading, so the record has to point to the new place even when the
    // reading fails; the old path would lead to a file that is gone.
    EXPECT_EQ(model().receivedRoutes()[0].PathToFile, moved.toStdString());
    EXPECT_EQ(model().receivedRoutes()[0].TransferStatus, -1);
    EXPECT_TRUE(QFile::exists(moved));
    RouteTransferModel& restarted = station.makeModel();
    restarted.initialize();
    EXPECT_EQ(restarted.receivedRoutes()[0].PathToFile, moved.toStdString()) << "saved";
    // It can be removed; its file stays.
    restarted.removeRoute(0);
    EXPECT_TRUE(restarted.receivedRoutes().empty());
    EXPECT_TRUE(QFile::exists(moved));
}

TEST_F(RouteTransferTest, AFailedCopyKeepsTheRecordAndItsFile)
{
    const QString path = inboxFile(*namedRoute(L"Alpha"));
    model().addNewReceivedRoute(fileEvent(path, "EI0001", 1));
    // The fault is set after the file was listed, so that save succeeds and the copy into the
    // spool is the step that fails.
    model().writer().setFault(AtomicWriter::failAt(AtomicWriter::Step::Write));
    m_logger->clear();
    model().readRrtSentention(rrtEvent("Alpha", "1", "EI0001", "N1"));
    EXPECT_TRUE(logged("failed to copy route file", 0));
    EXPECT_EQ(model().receivedRoutes()[0].PathToFile, path.toStdString());
    // The source is removed after a successful copy and not before, so a failed one loses nothing.
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(station.spool(true) + "/Alpha.rtz"));
    // Without the routes database nothing is touched.
    model().writer().setFault({});
    // The writer's fault is lifted by now, so the missing database is the one thing left that can
    // stop the sentence.
    state().withDatabase = false;
    m_logger->clear();
    model().readRrtSentention(rrtEvent("Alpha", "1", "EI0001", "N1"));
    EXPECT_TRUE(logged("routeDbManager is nullptr"));
    EXPECT_EQ(model().receivedRoutes()[0].TransferStatus, -1);
}

TEST_F(RouteTransferTest, ReceivingImportsAndAnswers)
{
    // saveMode is 0 to store the route as it is, 1 to overwrite the stored twin and 2 to store it
    // under newName. answer is the letter the sender gets.
    struct Case
    {
        const char* what;
        int saveMode;
        const char* newName;
        bool failImport;
        int status;
        char answer;
        std::vector<std::wstring> stored;  // names in the database afterwards
        const char* info;
    };
    // Mode 0 ends with two routes named Alpha and mode 1 with one. In the failing case the stored
    // Alpha survives, so overwriting does not delete the old route before the new one can be read.
    const Case cases[] = {
        {"as it is", 0, "", false, 1, 'A', {L"Alpha", L"Alpha"}, "Import successful"},
        {"overwrite", 1, "", false, 1, 'A', {L"Alpha"}, "Import successful"},
        {"overwrite, the file no route any more", 1, "", true, 3, 'N', {L"Alpha"}, "Import failure"},
        {"new name", 2, "Alpha west", false, 1, 'A', {L"Alpha", L"Alpha west"}, "Import successful"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Station other;
        other.model->initialize();
        QSignalSpy info(other.model.get(), &RouteTransferModel::showInfo);
        // The station holds Alpha already (another uid, same name).
        const auto old = namedRoute(L"Alpha", 1);
        ASSERT_TRUE(other.state->database->database()->insertRoute(*old));
        const QString inbox = other.dir.filePath("inbox");
        QDir().mkpath(inbox);
        ASSERT_TRUE(other.state->database->writeTransferFile(*old, inbox, false));
        other.model->addNewReceivedRoute(fileEvent(inbox + "/Alpha.rtz", "EI0001", 1));
        other.model->readRrtSentention(rrtEvent("Alpha", "1", "EI0001", "N1"));
        ASSERT_TRUE(other.model->isWaitingReceivedRoute());
        // The file is spoiled after its sentence, when it is already listed as waiting, so the
        // failure shows up in the import itself.
        if (c.failImport) {
            QFile spooled(QString::fromStdString(other.model->receivedRoutes()[0].PathToFile));
            ASSERT_TRUE(spooled.open(QIODevice::WriteOnly | QIODevice::Truncate));
            spooled.write("no route");
        }
        // Overwriting needs the uid of the stored route with this name, so the lookup has to find
        // one. Mode 0 is called without a uid, as it refuses one.
        const QString uid =
            c.saveMode ? other.model->links().checkIfRouteExist(other.model->receivedRoutes()[0]) : QString();
        EXPECT_EQ(uid.isEmpty(), c.saveMode == 0);
        EXPECT_TRUE(other.model->acceptRoute(0, uid, c.saveMode, c.newName));

        EXPECT_EQ(other.model->receivedRoutes()[0].TransferStatus, c.status);
        // The spooled file goes whether the import succeeds or finds no route in it; a route that
        // the store itself refuses is treated differently and keeps its file.
        EXPECT_FALSE(QFile::exists(other.spool(true) + "/Alpha.rtz"));
        EXPECT_FALSE(other.model->isWaitingReceivedRoute());
        ASSERT_EQ(info.count(), 1);
        EXPECT_EQ(info.at(0).at(0).toString(), c.info);
        std::vector<std::wstring> uids, names;
        other.state->database->database()->listRouteUids(uids);
        for (const auto& u : uids) {
            Route r;
            other.state->database->database()->readRoute(u, r);
            names.push_back(r.name);
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.stored);
        const NmeaRRT answer = parsed(other.state->sensorManager->writes().back().data);
        // Status and answer belong together: 1 goes with 'A' and 3 with 'N', the same pairs the
        // sender's side turns back into its own status.
        EXPECT_EQ(answer.intendedAppStatus(), c.answer);
        // Answered once: a second receive or reject of the record is refused.
        m_logger->clear();
        EXPECT_FALSE(other.model->acceptRoute(0));
        EXPECT_FALSE(other.model->rejectRoute(0));
        EXPECT_TRUE(m_logger->contains("it is not waiting", 4));
    }
}

// A route the officer receives while the store refuses it is not dropped: it waits as "not
// stored yet" with its file, the officer is told which route from which station, the sender is not
// told it was stored, and the store is offered it again until it takes it.
TEST_F(RouteTransferTest, ARouteTheStoreRefusesIsKeptToldAndStoredOnceItTakesIt)
{
    // fault switches the trouble on or off for a station, so one case can go through refusal and
    // recovery.
    struct Case
    {
        const char* what;
        std::function<void(exchangetest::Station&, bool)> fault;
    };
    const Case cases[] = {
        {"the database full", [](auto& s, bool on) { s.state->database->database()->setFull(on); }},
        {"the database read-only", [](auto& s, bool on) { s.state->database->database()->setReadOnly(on); }},
        {"the disk full: the database and the list refused",
         [](auto& s, bool on) {
             s.state->database->database()->setFull(on);
             s.model->writer().setFault(on ? AtomicWriter::failAt(AtomicWriter::Step::Write) : AtomicWriter::Fault{});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exchangetest::Station other;
        // Set before initialize(), and short enough that several retries fit into the test.
        other.model->setStoreRetryInterval(10);
        other.model->initialize();
        QSignalSpy info(other.model.get(), &RouteTransferModel::showInfo);
        const QString inbox = other.dir.filePath("inbox");
        QDir().mkpath(inbox);
        ASSERT_TRUE(other.state->database->writeTransferFile(*bulkyRoute(L"Alpha"), inbox, false));
        other.model->addNewReceivedRoute(fileEvent(inbox + "/Alpha.rtz", "EI0001", 1));
        other.model->readRrtSentention(rrtEvent("Alpha", "1", "EI0001", "N1"));
        // Taken after the 'P' answer to the sentence, so a change in the count means a further
        // answer.
        const size_t answers = other.state->sensorManager->writes().size();
        const auto stored = [&] {
            std::vector<std::wstring> uids;
            other.state->database->database()->listRouteUids(uids);
            return uids.size();
        };

        c.fault(other, true);
        // True although nothing was stored: the officer's decision has been taken and the model
        // now carries it out on its own.
        EXPECT_TRUE(other.model->acceptRoute(0));
        const RouteTranserStruct& record = other.model->receivedRoutes()[0];
        EXPECT_EQ(record.TransferStatus, RouteTransferModel::kNotStoredYet);
        EXPECT_TRUE(QFile::exists(QString::fromStdString(record.PathToFile)));
        EXPECT_EQ(other.model->data(other.model->index(0, 0), RouteTransferModel::StatusRole).toInt(), 6);
        // Holds the messages that stay until the matter is settled. It is a reference, so the
        // check for an empty set further down sees the current state.
        const auto& standing = other.state->messages.standing;
        ASSERT_EQ(standing.size(), 1u);
        EXPECT_TRUE(standing.begin()->second.contains("Alpha") && standing.begin()->second.contains("EI0001") &&
                    standing.begin()->second.contains("not stored yet"))
            << standing.begin()->second.toStdString();
        ASSERT_EQ(info.count(), 1);
        EXPECT_EQ(info.at(0).at(0).toString(), "Route Alpha from EI0001 is not stored yet");
        EXPECT_EQ(other.state->sensorManager->writes().size(), answers) << "no answer while it waits";
        EXPECT_FALSE(other.model->isWaitingReceivedRoute()) << "nothing left for the officer to decide";
        EXPECT_FALSE(other.model->acceptRoute(0)) << "received once";

        // Offered again by the timer while the fault stands.
        const auto tries = [&] {
            // Counts the import attempts from the calls the database recorded, which shows the
            // retries even while they change nothing visible.
            const auto calls = other.state->database->calls();
            return std::count(calls.begin(), calls.end(), "importRouteFile");
        };
        const auto before = tries();
        // At least three further attempts without any action by the officer, so the retry repeats
        // and does not stop after one failure.
        ASSERT_TRUE(testsupport::waitFor([&] { return tries() >= before + 3; }));
        EXPECT_EQ(record.TransferStatus, RouteTransferModel::kNotStoredYet);
        EXPECT_EQ(stored(), 0u);

        c.fault(other, false);
        // No call to the model follows the end of the fault; the next retry stores the route.
        ASSERT_TRUE(testsupport::waitFor([&] { return other.model->receivedRoutes()[0].TransferStatus == 1; }));
        EXPECT_EQ(stored(), 1u);
        EXPECT_TRUE(standing.empty());
        ASSERT_FALSE(other.state->messages.passing.empty());
        EXPECT_EQ(other.state->messages.passing.back(), "Route Alpha from EI0001 is stored now.");
        EXPECT_FALSE(QFile::exists(QString::fromStdString(other.model->receivedRoutes()[0].PathToFile)));
        // One more write than before the decision: the failed attempts sent nothing, and the
        // sender hears 'A' once.
        ASSERT_EQ(other.state->sensorManager->writes().size(), answers + 1);
        EXPECT_EQ(parsed(other.state->sensorManager->writes().back().data).intendedAppStatus(), 'A');
        QFile list(other.model->records().listFile(true));
        ASSERT_TRUE(list.open(QIODevice::ReadOnly));
        // The list file has to show 1 as well, also where it could not be written during the
        // fault. A stale 6 would make the next start offer the route again.
        EXPECT_EQ(QJsonDocument::fromJson(list.readAll()).array().at(0).toObject().value("TransferStatus").toInt(), 1);
        // Nothing more is tried once it is stored.
        const auto settled = tries();
        // 50 ms is five retry intervals, so a timer that was still running would show up in the
        // count.
        QTest::qWait(50);
        EXPECT_EQ(tries(), settled);
    }
}

// The record and its file outlast a restart: the new start tells the officer again and stores the
// route as the officer chose (here under a new name) once the store takes it.
TEST_F(RouteTransferTest, ARouteNotStoredYetIsTakenUpAgainAfterARestart)
{
    receive(*bulkyRoute(L"Alpha"));
    state().database->database()->setFull(true);
    // Mode 2 with blanks around the name: the choice has to survive the restart together with the
    // record, and the blanks are dropped by the time the route is stored.
    ASSERT_TRUE(model().acceptRoute(0, "uid-none", 2, " Alpha west "));
    ASSERT_EQ(model().receivedRoutes()[0].TransferStatus, RouteTransferModel::kNotStoredYet);
    const std::string file = model().receivedRoutes()[0].PathToFile;

    // Emptied so that the message found below can come from the new model alone.
    state().messages.standing.clear();
    // makeModel() replaces the station's model, so model() on the next line is the new one. The
    // interval goes in before it is initialized.
    station.makeModel().setStoreRetryInterval(10);
    model().initialize();
    ASSERT_EQ(model().receivedRoutes().size(), 1u);
    EXPECT_EQ(model().receivedRoutes()[0].TransferStatus, RouteTransferModel::kNotStoredYet);
    EXPECT_EQ(model().receivedRoutes()[0].PathToFile, file);
    // The key is worked out from the record, so the restarted model puts its message where a later
    // success or removal can find it.
    EXPECT_EQ(state().messages.standing.count(RouteTransferModel::notStoredKey(model().receivedRoutes()[0])), 1u);

    state().database->database()->setFull(false);
    ASSERT_TRUE(testsupport::waitFor([&] { return model().receivedRoutes()[0].TransferStatus == 1; }));
    EXPECT_TRUE(state().messages.standing.empty());
    std::vector<std::wstring> uids;
    ASSERT_TRUE(state().database->database()->listRouteUids(uids));
    ASSERT_EQ(uids.size(), 1u);
    Route route;
    ASSERT_TRUE(state().database->database()->readRoute(uids[0], route));
    EXPECT_EQ(route.name, L"Alpha west");
}

// A route not stored yet that the officer removes will never be: its message goes, its sender hears
// 'N', and the store is not asked again.
TEST_F(RouteTransferTest, RemovingARouteNotStoredYetTellsItsSender)
{
    // Both ways of removing are tried, since deleting one row and clearing the table have to
    // settle the open route alike.
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "Clear table" : "the row's delete");
        exchangetest::Station other;
        other.model->setStoreRetryInterval(10);
        other.model->initialize();
        const QString inbox = other.dir.filePath("inbox");
        QDir().mkpath(inbox);
        ASSERT_TRUE(other.state->database->writeTransferFile(*bulkyRoute(L"Alpha"), inbox, false));
        other.model->addNewReceivedRoute(fileEvent(inbox + "/Alpha.rtz", "EI0001", 1));
        other.model->readRrtSentention(rrtEvent("Alpha", "1", "EI0001", "N1"));
        other.state->database->database()->setFull(true);
        ASSERT_TRUE(other.model->acceptRoute(0));
        ASSERT_EQ(other.state->messages.standing.size(), 1u);
        if (all)
            other.model->removeAllRoutes();
        else
            other.model->removeRoute(0);
        EXPECT_TRUE(other.state->messages.standing.empty());
        // 'N' is also the answer to a failed import: for the sender the outcome is the same, the
        // route was not stored.
        EXPECT_EQ(parsed(other.state->sensorManager->writes().back().data).intendedAppStatus(), 'N');
        const auto calls = other.state->database->calls().size();
        // Five retry intervals of 10 ms pass without a single database call, so the removal ended
        // the retries too.
        QTest::qWait(50);
        EXPECT_EQ(other.state->database->calls().size(), calls);
    }
}

// "Save with a new name" takes the name the officer gives: offered a free one, refused (the route
// still waiting, the sender not answered) for a name no route may have or one a stored route has.
TEST_F(RouteTransferTest, ANewNameIsOneNoStoredRouteHasAndARouteNameMayBe)
{
    for (const wchar_t* name : {L"Alpha", L"Alpha_copy"})
        ASSERT_TRUE(state().database->database()->insertRoute(*namedRoute(name)));
    receive(*namedRoute(L"Alpha"));
    // namedRoute() builds uids this way, so this is the uid of the stored Alpha.
    const QString twin = QStringLiteral("uid-Alpha");
    // "Alpha_copy" would be the first offer, but it is stored already, so the number 2 is added.
    EXPECT_EQ(model().suggestedRouteName(0).toStdString(), "Alpha_copy_2");
    const size_t written = state().sensorManager->writes().size();

    struct Case
    {
        const char* what;
        QString name;
        const char* reason;
    };
    // Blanks around a name are dropped before it is judged, so three blanks count as empty. Letter
    // case is ignored in the comparison with stored names, while the message repeats the name as
    // typed.
    const Case cases[] = {
        {"empty", "", "Enter a name for the route"},
        {"blanks only", "   ", "Enter a name for the route"},
        {"a stored route's", "Alpha", "A route named Alpha is stored already"},
        {"a stored route's in other letters", " alpha_COPY", "A route named alpha_COPY is stored already"},
        {"a path", "Alpha/../x", "A route name may hold only letters, digits, spaces, \"_\" and \"-\""},
        {"a control character", "Alpha\n2", "A route name may hold only letters, digits, spaces, \"_\" and \"-\""},
        {"41 characters", QString(41, 'a'), "A route name may be at most 40 characters long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(model().routeNameRefusal(c.name).toStdString(), c.reason);
        // acceptRoute() applies the same rule as routeNameRefusal(), so a caller that did not ask
        // first is still refused, and the route goes on waiting for another try.
        EXPECT_FALSE(model().acceptRoute(0, twin, 2, c.name));
        EXPECT_EQ(model().receivedRoutes()[0].TransferStatus, 0);
        EXPECT_TRUE(model().isWaitingReceivedRoute());
    }
    EXPECT_EQ(state().sensorManager->writes().size(), written) << "the sender is not answered";

    // A name of Latin or Cyrillic letters, digits, blanks, "_" and "-", 40 at most, blanks around
    // it dropped.
    EXPECT_EQ(model().routeNameRefusal(QString(40, 'a')).toStdString(), "");
    EXPECT_EQ(model().routeNameRefusal(QString::fromUtf8("Маршрут 2-b")).toStdString(), "");
    ASSERT_TRUE(model().acceptRoute(0, twin, 2, " Alpha 2 "));
    EXPECT_EQ(model().receivedRoutes()[0].TransferStatus, 1);
    std::vector<std::wstring> uids;
    ASSERT_TRUE(state().database->database()->listRouteUids(uids));
    std::vector<std::wstring> names;
    for (const auto& uid : uids) {
        Route r;
        ASSERT_TRUE(state().database->database()->readRoute(uid, r));
        names.push_back(r.name);
    }
    std::sort(names.begin(), names.end());
    // Sorted by character code, the blank comes before "_", which puts "Alpha 2" in the middle.
    // The name was stored without the blanks around it.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Alpha", L"Alpha 2", L"Alpha_copy"}));
}

// The name offered is one the officer may save at once: free, of the letters a name may hold,
// and short enough, whatever name the sender gave.
TEST_F(RouteTransferTest, TheNameOfferedCanBeSavedAsItIs)
{
    // 35 letters and "_copy" make exactly 40 characters, the longest name allowed and the first
    // offer for a route named with 40 times B.
    ASSERT_TRUE(state().database->database()->insertRoute(*namedRoute(std::wstring(35, L'B') + L"_copy")));
    struct Case
    {
        const char* what;
        std::wstring received;
        QString offered;
    };
    // Letters a name may not hold become "_". To stay within 40 the name is cut to fit the ending:
    // "_copy" leaves 35 letters, and as that name is taken, "_copy_2" leaves 33.
    const Case cases[] = {
        {"a short name", L"Beta", "Beta_copy"},
        {"letters a name may not hold", L"Ålborg.v2", "_lborg_v2_copy"},
        {"the longest name, its first offer taken", std::wstring(40, L'B'), QString(33, 'B') + "_copy_2"},
    };
    uint32_t block = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new block number keeps this sentence from matching an earlier record, and the new
        // record is row 0, the one asked about.
        receive(*namedRoute(c.received), "EI0001", block++);
        const QString offered = model().suggestedRouteName(0);
        EXPECT_EQ(offered.toStdString(), c.offered.toStdString());
        EXPECT_EQ(model().routeNameRefusal(offered).toStdString(), "");
    }
    EXPECT_EQ(model().suggestedRouteName(7).toStdString(), "") << "no such row";
}

TEST_F(RouteTransferTest, ReceiveAndRejectRefuseWhatTheyCannotDo)
{
    receive(*namedRoute(L"Alpha"));
    const size_t written = state().sensorManager->writes().size();
    // A null line means that the refusal has to be silent, and the loop then checks that the log
    // is empty.
    struct Case
    {
        const char* what;
        std::function<bool()> act;
        const char* line;
    };
    // The two uid cases differ in the mode: 0 takes no uid and says so in the log, while 3 is no
    // known mode and is refused without a line.
    const Case cases[] = {
        {"bad index", [&] { return model().acceptRoute(1); }, "bad index"},
        {"negative index", [&] { return model().rejectRoute(-1); }, "bad index"},
        {"uid without overwrite", [&] { return model().acceptRoute(0, "uid-x", 0); }, "bad function usage"},
        {"unknown mode", [&] { return model().acceptRoute(0, "uid-x", 3); }, nullptr},
        {"no store",
         [&] {
             state().withStore = false;
             return model().acceptRoute(0);
         },
         "routes is nullptr"},
        {"no database",
         [&] {
             state().withDatabase = false;
             return model().rejectRoute(0);
         },
         "sensorManager or routeDbManager is nullptr"},
        {"no sensor manager",
         [&] {
             state().withSensorManager = false;
             return model().rejectRoute(0);
         },
         "sensorManager or routeDbManager is nullptr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_logger->clear();
        EXPECT_FALSE(c.act());
        if (c.line)
            EXPECT_TRUE(logged(c.line));
        else
            EXPECT_EQ(m_logger->lines().size(), 0u);
        // The last cases switch parts of the station off from inside act, so they are switched on
        // again before the state is compared.
        state().withStore = state().withDatabase = state().withSensorManager = true;
        // A refused call changes nothing: the record still waits, its file is in place and, as
        // checked after the loop, no answer was written.
        EXPECT_EQ(model().receivedRoutes()[0].TransferStatus, 0);
        EXPECT_TRUE(QFile::exists(station.spool(true) + "/Alpha.rtz"));
    }
    EXPECT_EQ(state().sensorManager->writes().size(), written);

    // A record that never got its sentence cannot be received.
    model().addNewReceivedRoute(fileEvent(inboxFile(*namedRoute(L"Beta")), "EI0001", 9));
    // The new record is at row 0 with status -1. Without its sentence it has no name and its file
    // is not in the spool, so it cannot be accepted yet.
    EXPECT_FALSE(model().acceptRoute(0));
    EXPECT_EQ(model().receivedRoutes()[0].TransferStatus, -1);
}

TEST_F(RouteTransferTest, RejectingAnswersAndClearsTheWaitingFlag)
{
    receive(*namedRoute(L"Alpha"));
    EXPECT_TRUE(model().isWaitingReceivedRoute());
    EXPECT_TRUE(model().rejectRoute(0));
    EXPECT_EQ(model().receivedRoutes()[0].TransferStatus, 2);
    EXPECT_FALSE(QFile::exists(station.spool(true) + "/Alpha.rtz"));
    EXPECT_FALSE(model().isWaitingReceivedRoute());
    // 'V' goes with status 2, the pair the sender's side turns back into a rejected route.
    EXPECT_EQ(parsed(state().sensorManager->writes().back().data).intendedAppStatus(), 'V');

    // An answer that cannot be written is logged; nothing is retried.
    receive(*namedRoute(L"Beta"), "EI0001", 2);
    // Switched on after the route was received, so the 'P' answer went out and the rejection is
    // the first write to be refused.
    state().sensorManager->setWritesRefused(true);
    m_logger->clear();
    // The rejection stands although the sender could not be told, so the call still reports
    // success.
    EXPECT_TRUE(model().rejectRoute(0));
    EXPECT_TRUE(logged("sending error"));
    state().sensorManager->setConfigs({});
    receive(*namedRoute(L"Gamma"), "EI0001", 3);
    EXPECT_TRUE(logged("No working route sensor"));
}

TEST_F(RouteTransferTest, RemovingRecordsKeepsTheirFilesAndUpdatesTheWaitingFlag)
{
    receive(*namedRoute(L"Alpha"), "EI0001", 1);
    receive(*namedRoute(L"Beta"), "EI0001", 2);
    QSignalSpy removed(&model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model(), &QAbstractItemModel::modelReset);
    m_logger->clear();
    // Two records are listed, so 2 is the first index past the end.
    model().removeRoute(2);
    EXPECT_TRUE(logged("bad index", 0));
    // Row 0 is Beta, the later one. Alpha still waits, so the flag has to be worked out from the
    // remaining records and may not simply be cleared.
    model().removeRoute(0);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_TRUE(model().isWaitingReceivedRoute());
    EXPECT_TRUE(QFile::exists(station.spool(true) + "/Beta.rtz"));
    model().removeAllRoutes();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_FALSE(model().isWaitingReceivedRoute());
    EXPECT_TRUE(QFile::exists(station.spool(true) + "/Alpha.rtz"));
    // The fresh model reads the list file and finds it empty, so the clearing was saved and not
    // just done in memory.
    station.makeModel().initialize();
    EXPECT_TRUE(station.model->receivedRoutes().empty()) << "saved";

    // The sent list: the file of a pending send stays.
    send(namedRoute(L"Gamma"), {"EI0003"});
    // removeAllRoutes() works on the page on show, so the sent page has to be chosen first.
    station.model->setIsReceivedPage(false);
    station.model->removeAllRoutes();
    EXPECT_TRUE(station.model->sentRoutes().empty());
    EXPECT_TRUE(QFile::exists(station.spool(false) + "/Gamma.rtz"));
}

TEST_F(RouteTransferTest, QueriesAnswerForTheReceivedList)
{
    QSignalSpy names(&model(), &RouteTransferModel::receiversNamesChanged);
    model().setReceiversNames({"Bridge;EI0003"});
    model().setReceiversNames({"Bridge;EI0003"});
    // Two identical settings give one signal; the second finds nothing to change.
    EXPECT_EQ(names.count(), 1);
    m_logger->clear();
    EXPECT_EQ(model().isRouteExistInSystem(0), "");
    EXPECT_FALSE(model().isRouteMonitored(0));
    // Both queries were made for row 0 of an empty list. They return their neutral answer, an
    // empty uid and false, and log the bad index.
    EXPECT_EQ(m_logger->countContaining("bad index"), 2u);
    receive(*namedRoute(L"Alpha"));
    EXPECT_EQ(model().isRouteExistInSystem(0), "") << "nothing stored";
    // receive() sends status letter 'A'; 'M' in the sentence would make the route a monitored one.
    EXPECT_FALSE(model().isRouteMonitored(0));
    EXPECT_TRUE(model().isActiveRouteSensor());
    // The one sensor left is a route sensor but inactive, which is not enough to send with.
    state().sensorManager->setConfigs({Station::routeSensor("r", false)});
    EXPECT_FALSE(model().isActiveRouteSensor());
    state().withSensorManager = false;
    m_logger->clear();
    EXPECT_FALSE(model().isActiveRouteSensor());
    EXPECT_TRUE(logged("sensorManager is nullptr"));
}

}  // namespace
