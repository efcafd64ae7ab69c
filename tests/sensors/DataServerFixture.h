/*
 * Puts a DataServer under the control of the test: clocks, grabber, cells and arrival are lambdas
 * that read ServerEnv's fields at the moment of the call. A test changes a field, moves time with
 * advance() and calls tick(), or run() for both, which enter the server's timer handler directly;
 * it then reads sensor writes, grabbed paths or files. No real second has to pass between ticks,
 * but pictures are written on another thread, so tick() waits for that and the path list has a
 * mutex.
 */
#pragma once
// A data server with its clocks, screen grabber, screenshot directory and chart cells in the
// test's hands, over a fresh core (settings, own ship, master/slave handler) and host stand-ins.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimerEvent>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SensorRoadFixture.h"
#include "common/TestSupport.h"
#include "sdk/ICellsInfo.h"
#include "sensors/DataServer.h"
#include "settings/SensorSettings.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

namespace dataserver_test {

using namespace std::chrono_literals;
using korvel::ecs::DataServer;
using korvel::sensors::SensorType;

// A chart cell with a name and the attributes it has.
class FakeCell : public IChartCell
{
public:
    FakeCell(std::wstring name, std::map<int, QVariant> attributes)
        : m_name(std::move(name)), m_attributes(std::move(attributes))
    {
    }
    bool getName(std::wstring& name) const override
    {
        name = m_name;
        return true;
    }
    bool getDatasetName(std::wstring&) const override { return false; }
    int getCellType() const override { return kEncCell; }
    // False for an attribute the cell lacks, with `value` left as it was.
    bool getAttributeValue(int code, QVariant& value) const override
    {
        const auto it = m_attributes.find(code);
        if (it == m_attributes.end())
            return false;
        value = it->second;
        return true;
    }
    bool getCurrency(int64_t, int&) const override { return false; }
    bool isOutdated(bool&) const override { return false; }
    bool isVisible() const override { return true; }
    // Identity, not content: two cells with the same name and edition still differ.
    bool isEqual(const IChartCellSP& other) const override { return other.get() == this; }
    bool getUpdateHistory(int64_t, int64_t, std::vector<DatasetUpdateInfo>&) const override { return false; }

private:
    std::wstring m_name;
    std::map<int, QVariant> m_attributes;
};

class FakeCells : public ICellsInfo
{
public:
    std::vector<IChartCellSP> cells;
    bool getCells(const std::vector<QGeoCoordinate>& positions, std::vector<IChartCellSP>& out) override
    {
        EXPECT_TRUE(positions.empty());
        out = cells;
        return true;
    }
    bool coversPosition(const QGeoCoordinate&) override { return false; }
    bool getAreaName(bool, const QGeoCoordinate&, QString&) override { return false; }
    bool getDistanceMark(const QGeoCoordinate&, DistanceMarkInfo&) override { return false; }
    bool getOverscale(const QGeoCoordinate&, double&) override { return false; }
};

inline IChartCellSP cell(const std::wstring& name, unsigned edition, unsigned update)
{
    return std::make_shared<FakeCell>(name, std::map<int, QVariant>{{CA_Edition, edition}, {CA_UpdateNumber, update}});
}

struct ServerEnv : road_test::RoadEnv
{
    // Tue, 5 Mar 2024 14:03:07.250 UTC.
    std::chrono::system_clock::time_point wall{std::chrono::milliseconds(1709647387250)};
    // The steady clock has its own origin. advance() moves both clocks alike; changing `wall`
    // alone imitates a changed system clock.
    std::chrono::steady_clock::time_point steady{std::chrono::hours(100)};
    QTemporaryDir dir;
    QString screenshots = dir.filePath("screenshots");
    bool grabWorks = true;
    // The pictures the server wrote, as it named them (recorded on its writing thread).
    std::vector<QString> grabbed() const
    {
        std::lock_guard<std::mutex> lock(grabbedMutex);
        return grabbedPaths;
    }
    // Mutable, because the const reader grabbed() has to lock it.
    mutable std::mutex grabbedMutex;
    std::vector<QString> grabbedPaths;
    // The steady clock at each grab.
    std::vector<std::chrono::steady_clock::time_point> grabbedAt;
    std::shared_ptr<FakeCells> cells = std::make_shared<FakeCells>();
    korvel::ecs::IVoyageState::Arrival arrival;
    // Declared last and so destroyed first, while the clocks, lists and mutex its callbacks use
    // still exist.
    std::unique_ptr<DataServer> server;

    explicit ServerEnv(Build build = Core) : road_test::RoadEnv(build)
    {
        // The core's own data server keeps still: the tests drive theirs.
        if (app->GetDataServer())
            app->GetDataServer()->killTimer(app->GetDataServer()->timerId());
        makeServer();
    }

    // May be called again to replace the server. The lambdas capture `this`, so the environment
    // must stay in place as long as the server lives.
    void makeServer()
    {
        DataServer::Environment environment;
        environment.wallClock = [this] { return wall; };
        environment.steadyClock = [this] { return steady; };
        environment.grabScreen = [this] {
            // Noted before the check, so failed grabs count as attempts too.
            grabbedAt.push_back(steady);
            if (!grabWorks)
                return QImage();
            QImage shot(8, 6, QImage::Format_RGB32);
            shot.fill(Qt::darkCyan);
            return shot;
        };
        environment.screenshotDir = screenshots;
        environment.cellsInfo = [this] { return cells; };
        environment.voyageArrival = [this] { return arrival; };
        server = std::make_unique<DataServer>(environment);
        server->talker = "EI";
        // The writer's fault hook serves as a listener here. It notes each path at the Open step
        // except those ending in .txt, so text files that go through the same writer stay out of
        // the list.
        server->writer().setFault([this](korvel::ecs::AtomicWriter::Step step, const QString& path) {
            if (step == korvel::ecs::AtomicWriter::Step::Open && !path.endsWith(".txt")) {
                std::lock_guard<std::mutex> lock(grabbedMutex);
                grabbedPaths.push_back(path);
            }
            return QString();
        });
    }

    void advance(std::chrono::milliseconds step)
    {
        wall += step;
        steady += step;
    }
    // One tick of the server's own timer, and the screenshot it took written and handed on.
    void tick()
    {
        // A hand-made event with the server's timer id, so the handler runs at once and not when a
        // real timer fires.
        QTimerEvent event(server->timerId());
        server->timerEvent(&event);
        // Without this wait a test could look for a picture that is still being written.
        ASSERT_TRUE(testsupport::waitFor([this] { return !server->screenshotUnderWay(); }));
    }
    // Ticks once a second for `seconds`.
    void run(int seconds)
    {
        // Time moves before the tick: run(3) ticks at 1, 2 and 3 s after the call, not at 0.
        for (int i = 0; i < seconds; ++i) {
            advance(1s);
            tick();
        }
    }

    void setSensorSetting(korvel::ecs::settings::SensorSettings::E_SensorSettings key, const QVariant& value)
    {
        app->GetSettings()->sensorSettings()->setSetting(key, value, false);
    }
    void setVesselSetting(korvel::ecs::settings::VesselSettings::E_VesselSettings key, const QVariant& value)
    {
        app->GetSettings()->vesselSettings()->setSetting(key, value, false);
    }

    std::vector<sim::FakeSensorManager::Write> writesTo(const std::string& id) const
    {
        std::vector<sim::FakeSensorManager::Write> found;
        for (const auto& write : sensorManager->writes())
            if (write.sensorId == id)
                found.push_back(write);
        return found;
    }
    // An empty list when the directory does not exist, otherwise bare file names without their
    // paths.
    QStringList filesLeft() const { return QDir(screenshots).entryList(QDir::Files); }
};

}  // namespace dataserver_test
