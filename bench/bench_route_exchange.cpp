// Route exchange: the list files of 10,000 records read and written (goal: under 200 ms each),
// the reply time-out check over 10,000 sent records that do not change (goal: under 1 ms, it
// runs every 5 s on the GUI thread), the RRT sentence both ways, and one route sent, received
// and accepted between two stations over the station bus (delivered on this thread).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "StationBus.h"
#include "common/ExchangeStation.h"
#include "common/RouteFixture.h"

namespace {

using korvel::ecs::gui::RouteExchangeSentences;
using korvel::ecs::gui::RouteTranserStruct;
using korvel::ecs::gui::RouteTransferModel;
using korvel::ecs::gui::RouteTransferRecords;
using ulvaric::nmea::data::NmeaRRT;

// A station whose list files hold `count` records each, read into its model.
struct FilledStation
{
    exchangetest::Station station;

    // sentStatus applies to the sent list alone; received records have status 1 whatever is
    // passed.
    explicit FilledStation(int count, int sentStatus)
    {
        station.model->initialize();
        QJsonArray received, sent;
        for (int i = 0; i < count; ++i) {
            // One record serves both lists: it is added to the received array first, then given a
            // status, receiver and send time and added to the sent array. Fields set below the
            // first append are therefore missing from the received entry.
            RouteTranserStruct r;
            r.TransferStatus = 1;
            r.RouteName = L"Route_" + std::to_wstring(i);
            // Versions cycle through 0 to 6, so record 8 has version 1.
            r.RouteVersion = i % 7;
            r.RouteChangedTime = 1'690'000'000 + i;
            r.SenderSfi = "EI0001";
            r.PathToFile = "/spool/receivedRoutes/Route_" + std::to_string(i) + ".rtz";
            r.BlockId = RouteExchangeSentences::blockId(static_cast<uint32_t>(i));
            r.TimeReceived = 1'700'000'000 + i;
            received.append(RouteTransferRecords::toJson(r));
            r.TransferStatus = sentStatus;
            r.ReceiverSfi = "EI0002";
            // One hour before the station's own clock, so the age of the sent records does not
            // depend on when the benchmark runs.
            r.TimeSent = station.state->now - 3600;
            sent.append(RouteTransferRecords::toJson(r));
        }
        // The flag chooses the list: true is the received file, false the sent one. load(true) and
        // save(true) below use the same meaning.
        for (const auto& [file, array] : {std::pair{true, received}, std::pair{false, sent}}) {
            // The file object lives for one turn of the loop, so its destructor flushes and closes
            // the list before the model reads it below.
            QFile out(station.model->records().listFile(file));
            out.open(QIODevice::WriteOnly);
            out.write(QJsonDocument(array).toJson());
        }
        // Read as at a start.
        station.makeModel().initialize();
    }
};

void BM_RouteExchangeReadList(benchmark::State& state)
{
    FilledStation filled(static_cast<int>(state.range(0)), 1);
    // Each pass reads and parses the file again; the list the model already holds plays no part in
    // the time.
    for (auto _ : state)
        benchmark::DoNotOptimize(filled.station.model->records().load(true));
    // Taken from the model's list as filled by the fixture, not from the timed load; it shows that
    // the files really held the requested number of records.
    state.counters["records"] = static_cast<double>(filled.station.model->receivedRoutes().size());
}
BENCHMARK(BM_RouteExchangeReadList)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RouteExchangeSaveList(benchmark::State& state)
{
    FilledStation filled(static_cast<int>(state.range(0)), 1);
    // The received list is written over the same file each time, so its size stays constant
    // between passes.
    for (auto _ : state)
        benchmark::DoNotOptimize(filled.station.model->records().save(true));
}
BENCHMARK(BM_RouteExchangeSaveList)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RouteExchangeReplyTimeoutCheck(benchmark::State& state)
{
    // Answered records: the check finds nothing to change, as on almost every tick.
    FilledStation filled(static_cast<int>(state.range(0)), 1);
    for (auto _ : state)
        filled.station.model->checkForRepliesTimeout();
}
BENCHMARK(BM_RouteExchangeReplyTimeoutCheck)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Both RRT benchmarks use this sentence, one as the object to write and the other as the text to
// read, so their times refer to the same content.
NmeaRRT benchAnswer()
{
    NmeaRRT rrt;
    rrt.setAddress("$EI");
    rrt.setRouteName("North_Sea_Crossing_2026");
    rrt.setRouteVersion("12");
    rrt.setRouteStatus('M');
    rrt.setReport('A');
    rrt.setIntendedAppStatus(NmeaRRT::Accepted);
    return rrt;
}

void BM_RrtSerialise(benchmark::State& state)
{
    const NmeaRRT rrt = benchAnswer();
    for (auto _ : state)
        benchmark::DoNotOptimize(rrt.serialize());
}
BENCHMARK(BM_RrtSerialise);

void BM_RrtParse(benchmark::State& state)
{
    const std::string text = benchAnswer().serialize();
    // One target is reused for all passes, which keeps its construction out of the measured time.
    NmeaRRT parsed;
    for (auto _ : state)
        benchmark::DoNotOptimize(NmeaRRT::parse(text, parsed));
}
BENCHMARK(BM_RrtParse);

// Hands a station's events straight to its model (the bus delivers on this thread).
void deliverTo(exchangetest::Station& station)
{
    // The sink keeps this bare pointer, so the station must hold on to the same model for as long
    // as events can arrive.
    RouteTransferModel* model = station.model.get();
    // The pointer form of any_cast gives null on another type, so the payload is tried as a file,
    // then as a write status, then as a sentence. A payload of none of these types is dropped.
    station.state->sensorManager->setEventSink([model](int, const std::any& payload, const auto&) {
        if (const auto* file = std::any_cast<korvel::sensors::SensorBinaryDataEvent>(&payload))
            model->addNewReceivedRoute(*file);
        else if (const auto* status = std::any_cast<korvel::sensors::SensorWriteStatus>(&payload))
            model->updateSendRouteStatus(*status);
        else if (const auto* data = std::any_cast<korvel::sensors::SensorDataEvent>(&payload))
            model->readRrtSentention(*data);
    });
}

void BM_RouteExchangeRoundTrip(benchmark::State& state)
{
    // With manual delivery messages wait on the bus until deliverAll(), which fixes the order of
    // the steps and puts their handling on the timed thread.
    auto bus = std::make_shared<sim::StationBus>(sim::StationBus::Delivery::Manual);
    exchangetest::Station a("EI0001");
    exchangetest::Station b("EI0002");
    // The order matters: the model is initialised and its sink set before the station joins the
    // bus, so no event can arrive without a handler.
    for (exchangetest::Station* s : {&a, &b}) {
        s->model->initialize();
        deliverTo(*s);
        s->state->sensorManager->joinBus(bus, s->dir.filePath("inbox"));
    }
    Route route = routetest::fullRoute(L"bench");
    route.name = L"Alpha";
    // The only route, so index 0 in sendRouteToReceivers() below refers to it.
    a.state->routes = {std::make_shared<Route>(route)};
    for (auto _ : state) {
        // The first deliverAll() brings the file to b and creates the row that acceptRoute(0)
        // needs; the second carries b's answer back to a. Without the one in between, b would have
        // nothing to accept.
        a.model->sendRouteToReceivers(0, {"EI0002"}, false);
        bus->deliverAll();
        b.model->acceptRoute(0);
        bus->deliverAll();
        // The empty test comes first because it guards the index. Status 1 on a's record proves
        // that the answer made the whole way back.
        if (a.model->sentRoutes().empty() || a.model->sentRoutes()[0].TransferStatus != 1) {
            state.SkipWithError("the round trip did not end in \"Received\"");
            // A break and not a return, so that the stations still leave the bus below.
            break;
        }
        state.PauseTiming();
        // Both sides are emptied off the clock, because the next pass again uses index 0 for a's
        // sent record and b's received one. a is switched to its sent page first, since that is
        // where its record lies.
        a.model->setIsReceivedPage(false);
        a.model->removeAllRoutes();
        b.model->removeAllRoutes();
        state.ResumeTiming();
    }
    // The stations leave while their models still exist; the sinks point at those models.
    for (exchangetest::Station* s : {&a, &b})
        s->state->sensorManager->leaveBus();
}
BENCHMARK(BM_RouteExchangeRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
