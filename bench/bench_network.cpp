// The network pages against a mocked NetworkManager on a private system bus of the benchmark's
// own; the bus must come before anything in the process reaches a system bus, so main starts it
// before the first benchmark when the run takes these (startNetworkBusFirst).
// - BM_NetworkBondSave: a bond with four members saved again: the bond's update, four new members,
//   four old members removed, each call awaited (1 + old + new); wall time per save.
// - BM_NetworkAccessPointRows: "ApPointsRole" of a device seeing 20 networks, from the access
//   points the NetworkManager state holds (no D-Bus call per repaint). Budget: 1 ms per row.
#include <benchmark/benchmark.h>

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <regex>
#include <string>

#include "BenchSetup.h"
#include "bus/MockSystemBus.h"
#include "core/App.h"
#include "network/AccessPointModel.h"
#include "network/NetworkConnectionsModel.h"
#include "system/NetworkManagerState.h"
#include "system/SystemBus.h"

namespace {

using korvel::ecs::gui::AccessPointModel;
using korvel::ecs::gui::NetworkConnectionsModel;

// One bus for the process, with the networkmanager mock; null when it does not start.
sim::MockSystemBus* networkBus(std::string* reason)
{
    static std::unique_ptr<sim::MockSystemBus> bus;
    static std::string failure;
    static const bool started = [] {
        bus = std::make_unique<sim::MockSystemBus>();
        QString error;
        if (!bus->start({sim::networkManagerMock()}, &error)) {
            failure = error.toStdString();
            return false;
        }
        bus->exportAddress();
        return true;
    }();
    *reason = failure;
    return started ? bus.get() : nullptr;
}

// The module's system bus connection, handed to the core (a benchmark before may have made the
// core anew); kept to the process's end, as the module keeps it for its life.
void handModuleBus()
{
    static auto* const moduleBus = new korvel::ecs::SystemBus;
    korvel::ecs::App::GetInstance()->setSystemBus(moduleBus);
}

// Runs the event loop until the condition holds or the time is up.
bool settle(const std::function<bool()>& condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return true;
}

}  // namespace

void startNetworkBusFirst()
{
    std::string filter = benchmark::GetBenchmarkFilter();
    // The library's own reading of the filter: a regular expression, "-" before it for the rest.
    const bool negative = !filter.empty() && filter.front() == '-';
    if (negative)
        filter.erase(0, 1);
    if (filter.empty() || filter == "all")
        filter = ".";
    try {
        const std::regex selected(filter, std::regex::extended | std::regex::nosubs);
        for (const char* name : {"BM_NetworkBondSave", "BM_NetworkAccessPointRows"}) {
            if (std::regex_search(name, selected) != negative) {
                std::string reason;
                networkBus(&reason);
                return;
            }
        }
    } catch (const std::regex_error&) {
        // The library refuses the filter itself.
    }
}

namespace {

QVariant mock(sim::MockSystemBus* bus, const char* method, const QVariantList& arguments)
{
    const auto reply = bus->callMock("org.freedesktop.NetworkManager", "/org/freedesktop", method, arguments, nullptr);
    return reply && !reply->isEmpty() ? reply->first() : QVariant();
}

void BM_NetworkBondSave(benchmark::State& state)
{
    std::string reason;
    auto* bus = networkBus(&reason);
    if (!bus) {
        state.SkipWithError(("no private bus: " + reason).c_str());
        return;
    }
    handModuleBus();
    NetworkConnectionsModel model;
    model.initialize();
    settle([&] { return model.available(); });
    // Every profile NetworkManager holds has been read.
    const auto profiles = korvel::ecs::NetworkManagerState::shared();
    const auto allRead = [&] {
        const auto listed =
            bus->call(korvel::ecs::NetworkManagerState::kService, korvel::ecs::NetworkManagerState::kSettingsPath,
                      korvel::ecs::NetworkManagerState::kSettingsInterface, "ListConnections");
        return listed && !listed->isEmpty() &&
               qdbus_cast<QList<QDBusObjectPath>>(listed->first().value<QDBusArgument>()).size() ==
                   profiles->connections().size();
    };
    // A save answers when NetworkManager has answered every call of it.
    QEventLoop saved;
    bool ok = true;
    QString error;
    QObject::connect(&model, &NetworkConnectionsModel::connectionSaveFinished, &saved,
                     [&](bool success, const QString& why) {
                         ok = ok && success;
                         if (!success)
                             error = why;
                         saved.quit();
                     });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &saved, [&] {
        ok = false;
        error = QStringLiteral("no answer");
        saved.quit();
    });
    const auto save = [&](void (NetworkConnectionsModel::*edit)()) {
        bound.start(10000);
        (model.*edit)();
        saved.exec();
        bound.stop();
        return ok;
    };
    model.prepareConnectionParams(2);
    model.setEditConnectionInterface("benchbond");
    model.setEditConnectionBondSlaveDevList({"eth0", "eth1", "eth2", "eth3"});
    const auto bondRow = [&] {
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.getConnectionName(r) == "New bond connection")
                return r;
        return -1;
    };
    // The state a save starts from. A save's new members are read after it has answered; without
    // waiting for that, the reads of saves pile up on the bus until it refuses more.
    const auto settled = [&] { return bondRow() >= 0 && allRead(); };
    if (!save(&NetworkConnectionsModel::editBondConnection) || !settle(settled)) {
        state.SkipWithError(("the bond did not arrive: " + error.toStdString()).c_str());
        return;
    }
    for (auto _ : state) {
        model.fillEditConnectionParams(bondRow());
        if (!save(&NetworkConnectionsModel::editBondConnection))
            break;
        state.PauseTiming();
        const bool read = settle(settled);
        state.ResumeTiming();
        if (!read) {
            ok = false;
            error = QStringLiteral("the new members were not read");
            break;
        }
    }
    if (!ok)
        state.SkipWithError(("a save failed: " + error.toStdString()).c_str());
}
BENCHMARK(BM_NetworkBondSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NetworkAccessPointRows(benchmark::State& state)
{
    std::string reason;
    auto* bus = networkBus(&reason);
    if (!bus) {
        state.SkipWithError(("no private bus: " + reason).c_str());
        return;
    }
    handModuleBus();
    const QString device = mock(bus, "AddWiFiDevice", {"wlbench", "wlbench", 30}).toString();
    for (int i = 0; i < 20; ++i)
        mock(bus, "AddAccessPointWithFlags",
             {device, QStringLiteral("bench%1").arg(i), QStringLiteral("Network %1").arg(i), "02:00:00:00:00:01",
              QVariant::fromValue(uchar(40 + i)), 1u, 0u, 0x188u});
    AccessPointModel model;
    model.initialize();
    int row = -1;
    const bool seen = settle([&] {
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.index(r).data(AccessPointModel::NameRole).toString() == "wlbench")
                row = r;
        return row >= 0 && model.index(row).data(AccessPointModel::ApPointsRole).toStringList().size() == 20;
    });
    if (!seen) {
        state.SkipWithError("the device and its 20 networks did not arrive");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(model.index(row).data(AccessPointModel::ApPointsRole));
}
BENCHMARK(BM_NetworkAccessPointRows)->Unit(benchmark::kMicrosecond);

}  // namespace
