// The network pages against a mocked NetworkManager on a private system bus of the benchmark's
// own (run these on their own: `--benchmark_filter=Network`, since the bus must come before
// anything in the process reaches a system bus).
// - BM_NetworkBondSave: a bond with four members saved again: the bond's update, four new members,
//   four old members removed, each call awaited (1 + old + new); wall time per save.
// - BM_NetworkAccessPointRows: "ApPointsRole" of a device seeing 20 networks, from the access
//   points the NetworkManager state holds (no D-Bus call per repaint). Budget: 1 ms per row.
#include <benchmark/benchmark.h>

#include <QDBusMetaType>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>

#include "bus/MockSystemBus.h"
#include "network/AccessPointModel.h"
#include "network/NetworkConnectionsModel.h"

namespace {

using korvel::ecs::gui::AccessPointModel;
using korvel::ecs::gui::NetworkConnectionsModel;

// One bus for the process, with the networkmanager mock; null when the system bus came first.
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
    NetworkConnectionsModel model;
    model.initialize();
    settle([&] { return model.available(); });
    model.prepareConnectionParams(2);
    model.setEditConnectionInterface("benchbond");
    model.setEditConnectionBondSlaveDevList({"eth0", "eth1", "eth2", "eth3"});
    model.editBondConnection();
    settle([&] { return model.rowCount() > 0; });
    int row = -1;
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.getConnectionName(r) == "New bond connection")
            row = r;
    if (row < 0) {
        state.SkipWithError("the bond did not arrive");
        return;
    }
    bool ok = true;
    QObject::connect(&model, &NetworkConnectionsModel::connectionSaveFinished,
                     [&](bool success, const QString&) { ok = ok && success; });
    for (auto _ : state) {
        model.fillEditConnectionParams(row);
        model.editBondConnection();
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (!ok)
        state.SkipWithError("a save failed");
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
    const QString device = mock(bus, "AddWiFiDevice", {"wlbench", "wlbench", 30}).toString();
    for (int i = 0; i < 20; ++i)
        mock(bus, "AddAccessPointWithFlags",
             {device, QStringLiteral("bench%1").arg(i), QStringLiteral("Network %1").arg(i), "02:00:00:00:00:01",
              QVariant::fromValue(uchar(40 + i)), 1u, 0u, 0x188u});
    AccessPointModel model;
    model.initialize();
    int row = -1;
    settle([&] {
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.index(r).data(AccessPointModel::NameRole).toString() == "wlbench")
                row = r;
        return row >= 0 && model.index(row).data(AccessPointModel::ApPointsRole).toStringList().size() == 20;
    });
    if (row < 0) {
        state.SkipWithError("the device did not arrive");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(model.index(row).data(AccessPointModel::ApPointsRole));
}
BENCHMARK(BM_NetworkAccessPointRows)->Unit(benchmark::kMicrosecond);

}  // namespace
