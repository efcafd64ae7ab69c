// The logbook: the track and raw-sentence tables from a refresh to their first screenful of
// formatted rows over the SQLite stand-in, the settings snapshots' refresh and paging, the track
// distance over a day at one second, and the recorder's inserts.
#include <benchmark/benchmark.h>

#include <ctime>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "FakeLogBook.h"
#include "FakeSensorManager.h"
#include "common/HostFixture.h"
#include "logbook/LogbookRecorder.h"
#include "logbook/LogbookSettingsModel.h"
#include "logbook/SentencesModel.h"
#include "logbook/StandartPositionModel.h"

namespace {

using korvel::ecs::gui::LogbookBaseModel;
using korvel::ecs::gui::LogbookSettingsModel;
using korvel::ecs::gui::SentencesModel;
using korvel::ecs::gui::StandartPositionModel;

// Runs the event loop until `done` holds; false after `ms`.
template<class Done> bool waitUntil(Done done, int ms = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A stand-in holding `records` records of one kind, each filled by `fill(record, index)`.
template<class Record, class Fill> std::shared_ptr<sim::FakeLogBook> seeded(int records, Fill fill)
{
    auto book = std::make_shared<sim::FakeLogBook>();
    std::vector<Record> rows(static_cast<size_t>(records));
    for (int i = 0; i < records; ++i)
        fill(rows[static_cast<size_t>(i)], i);
    book->seed(rows);
    return book;
}

// A voyage at one record a second from `start`, every field present.
std::shared_ptr<sim::FakeLogBook> voyage(int64_t start, int records)
{
    return seeded<LogRecordTrack>(records, [start](LogRecordTrack& r, int i) {
        r.time = start + int64_t(i) * 1000;
        r.lat = 59.0 + i * 1e-5;
        r.lon = 10.0 + i * 1e-5;
        r.modeIndicator = 'D';
        r.hdop = 0.9;
        r.cog = 45.0;
        r.sog = 5.0;
        r.stw = 4.9;
        r.hdg = 44.0;
        r.rot = 0.5;
        r.depth = 30.0;
    });
}

// Raw sentences at ten a second from `start`, three strings each.
std::shared_ptr<sim::FakeLogBook> sentences(int64_t start, int records)
{
    return seeded<LogRecordRawSensorData>(records, [start](LogRecordRawSensorData& r, int i) {
        r.time = start + int64_t(i) * 100;
        r.sensorId = "GP";
        r.sensorName = "GNSS 1";
        r.sensorPriority = 1;
        r.sensorActive = true;
        r.dataType = 0;
        r.content = "$GPGGA,120000.00,5929.341,N,01056.341,E,1,08,0.9,12.0,M,40.0,M,,*" + std::to_string(i % 100);
    });
}

// Refreshes `model` over [from, to] until its first screenful of rows is formatted, as often
// as the state asks; the GUI thread's own CPU time goes to the counters.
void firstRows(benchmark::State& state, LogbookBaseModel& model, const QString& from, const QString& to, int interval,
               int firstRole, int lastRole)
{
    double gui = 0.0;
    QEventLoop loop;
    QObject::connect(&model, &LogbookBaseModel::busyChanged, &loop, [&loop](bool busy) {
        if (!busy)
            loop.quit();
    });
    for (auto _ : state) {
        const double before = threadCpuMs();
        model.refresh(from, to, interval);
        // Sleeps in the event loop until the worker's end is delivered: the GUI thread's CPU time
        // is then its own share of the work.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        if (model.isBusy())
            state.SkipWithError("the refresh did not end");
        for (int row = 0; row < 30 && row < model.rowCount(); ++row)
            for (int role = firstRole; role <= lastRole; ++role)
                benchmark::DoNotOptimize(model.data(model.index(row, 0), role));
        gui += threadCpuMs() - before;
    }
    state.counters["gui_thread_ms"] = benchmark::Counter(gui / double(state.iterations()));
    state.counters["rows"] = model.rowCount();
}

// Arguments: records, sampling interval in seconds, table (0 track, 1 raw sentences). Reports
// the GUI thread's share.
void BM_LogbookFirstRows(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    const int interval = static_cast<int>(state.range(1));
    const bool rawSentences = state.range(2) == 1;
    testsupport::HostEnv env;
    const int64_t start = 1'700'000'000'000;
    // The core holds the logbook weakly.
    const auto book = rawSentences ? sentences(start, records) : voyage(start, records);
    env.app->setLogBook(book);
    const QString from = QString::number(start / 1000);
    const QString to = QString::number(start / 1000 + records);
    if (rawSentences) {
        SentencesModel model;
        firstRows(state, model, from, to, interval, SentencesModel::DateRole, SentencesModel::ContentRole);
    } else {
        StandartPositionModel model;
        firstRows(state, model, from, to, interval, StandartPositionModel::DateRole, StandartPositionModel::CrcRole);
    }
}
// 10^5 records as they are; a 12-hour voyage at one second shown at one minute; 10^5 raw
// sentences as they are.
BENCHMARK(BM_LogbookFirstRows)
    ->Args({100000, 0, 0})
    ->Args({43200, 60, 0})
    ->Args({100000, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The settings snapshots: a refresh of 2 000 (the pages made on the GUI thread when the list
// arrives), then a page rebuilt; the page's GUI time in its own counter.
void BM_SettingsPaging(benchmark::State& state)
{
    testsupport::HostEnv env;
    const int64_t start = 1'700'000'000'000;
    const int snapshots = static_cast<int>(state.range(0));
    auto book = std::make_shared<sim::FakeLogBook>();
    for (int i = 0; i < snapshots; ++i) {
        auto r = std::make_unique<LogRecordSettingsChanged>();
        r->time = start + int64_t(i) * 60'000;
        r->currentDraught = 5.0;
        r->excludedDisplayGroups = std::vector<std::string>{"Wrecks", "Soundings"};
        r->activatedRoute = "Skarvel in";
        r->scale = 25000;
        uint64_t id = 0;
        book->writeSettingsChanged(std::move(r), id);
    }
    env.app->setLogBook(book);
    LogbookSettingsModel model;
    const QString from = QString::number(start / 1000);
    const QString to = QString::number(start / 1000 + int64_t(snapshots) * 60);
    double page = 0.0;
    for (auto _ : state) {
        model.refresh(from, to, 0);
        if (!waitUntil([&] { return !model.isBusy(); }))
            state.SkipWithError("the refresh did not end");
        const double before = threadCpuMs();
        model.setCurrPageNumb(model.totalPages() - 1);
        for (int column = 1; column < model.columnCount(); ++column)
            for (int row = 0; row < LogbookSettingsModel::kRows; ++row)
                benchmark::DoNotOptimize(model.data(model.index(row, 0), LogbookSettingsModel::kTitleRole + column));
        page += threadCpuMs() - before;
    }
    state.counters["page_rebuild_ms"] = benchmark::Counter(page / double(state.iterations()));
    state.counters["pages"] = model.totalPages();
}
BENCHMARK(BM_SettingsPaging)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The host query alone (the stand-in's SQLite read), to tell where a refresh's time goes.
void BM_LogbookTrackQuery(benchmark::State& state)
{
    const int64_t start = 1'700'000'000'000;
    const auto book = voyage(start, 100000);
    for (auto _ : state) {
        std::vector<LogRecordTrack> rows;
        uint64_t unused = 0;
        book->getTrack(start, start + 100'000'000, 0, 1, rows, unused);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_LogbookTrackQuery)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TrackDistance(benchmark::State& state)
{
    testsupport::HostEnv env;
    const int64_t start = 1'700'000'000'000;
    const auto book = voyage(start, 86400);
    env.app->setLogBook(book);
    StandartPositionModel model;
    model.refresh(QString::number(start / 1000), QString::number(start / 1000 + 86400), 0);
    waitUntil([&] { return !model.isBusy(); });
    int told = 0;
    QObject::connect(&model, &StandartPositionModel::trackDistanceCalculated, [&told](double) { ++told; });
    for (auto _ : state) {
        const int before = told;
        model.calculateTrackDistance();
        if (!waitUntil([&] { return told > before; }))
            state.SkipWithError("no distance");
    }
    state.SetItemsProcessed(state.iterations() * 86399);
}
BENCHMARK(BM_TrackDistance)->Unit(benchmark::kMillisecond)->Iterations(5);

// One position sentence: a raw-sentence record and, once a second of the injected clock, a
// track record.
void BM_RecorderInsert(benchmark::State& state)
{
    auto book = std::make_shared<sim::FakeLogBook>();
    auto sensors = std::make_shared<sim::FakeSensorManager>();
    auto recorder = std::make_shared<sim::LogbookRecorder>(book, sensors);
    int64_t now = 1'700'000'000'000;
    recorder->setClock([&now] { return now; });
    int64_t received = 0;
    for (auto _ : state) {
        auto position = std::make_shared<korvel::sensors::GnssLatLon>();
        position->sentence = "$GPGLL,5900.000,N,01000.000,E,120000,A,D*4C";
        position->receivedMs = ++received;
        position->latitude = 59.0;
        position->longitude = 10.0;
        position->modeIndicator = korvel::sensors::GnssModeIndicator::Differential;
        korvel::sensors::SensorDataEvent event;
        event.dataType = korvel::sensors::SensorDatatype::GnssLatLon;
        event.data = position;
        event.source = "GPS1";
        now += 1000;
        recorder->onEvent(14, {}, event);
    }
    state.SetItemsProcessed(state.iterations() * 2);  // records
}
BENCHMARK(BM_RecorderInsert)->Unit(benchmark::kMicrosecond);

}  // namespace
