#pragma once
// A started core with its chart scenes and the grounding check initialised: UKC management off,
// safety depth and contour 10 m, the vessel's reference point 10/10/3/3 m, the check's default
// settings (30°, 6 minutes). Charts are written from a table of objects placed relative to own
// ship and handed to the engine's grounding check.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <map>
#include <mutex>

#include "FakeChartObjects.h"
#include "FakeLayers.h"
#include "FakeSDKScene.h"
#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "safety/GroundingCheck.h"
#include "safety/UKCManager.h"
#include "sensors/OwnShip.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/GroundingCheckSettings.h"
#include "settings/Settings.h"
#include "shell/MessagesModel.h"

namespace groundingtest {

using korvel::ecs::GroundingCheck;
using korvel::ecs::settings::GroundingCheckSettings;

constexpr double kNm = 1852.0;

// A chart object placed by metres ahead of own ship along the course and across it (positive
// to starboard).
struct Placed
{
    enum Shape { Point, Line, Square };
    QString properties;  // GeoJSON properties
    Shape shape = Point;
    double ahead = 0.0;
    double across = 0.0;
    double size = 0.0;  // a square's side; a line runs across the course, this long
    bool secondPart = false;  // a line or square written as the second part, the first 1 NM to port
};

inline Placed point(const QString& properties, double ahead, double across = 0.0)
{
    return {properties, Placed::Point, ahead, across, 0.0};
}
inline Placed square(const QString& properties, double ahead, double across, double side)
{
    return {properties, Placed::Square, ahead, across, side};
}
inline Placed lineAcross(const QString& properties, double ahead, double across, double length)
{
    return {properties, Placed::Line, ahead, across, length};
}
inline Placed secondOfTwo(Placed placed)
{
    placed.secondPart = true;
    return placed;
}

// A chart object for scripted check results: one point, or a line through the points (lon, lat).
inline std::shared_ptr<sim::FakeChartObject> object(int classCode, std::map<int, QVariant> attributes = {},
                                                    std::vector<QPointF> points = {QPointF(3.1, 54.2)})
{
    auto o = std::make_shared<sim::FakeChartObject>();
    o->classCode = classCode;
    for (const auto& [code, value] : attributes)
        o->attributes.setValue(code, value);
    o->geometry.type = points.size() == 1 ? sim::FeatureGeometry::Point : sim::FeatureGeometry::Line;
    o->geometry.parts = {points};
    return o;
}

class GroundingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        env.initializeCore();
        auto* s = env.app->GetSettings();
        using korvel::ecs::settings::ChartSettings;
        using korvel::ecs::settings::EcsSettings;
        // As the chart window does once its scenes exist.
        ASSERT_TRUE(s->chartSettings()->loadSettings());
        s->ecsSettings()->setSetting(EcsSettings::UKC_MANAGEMENT_ENABLED, false);
        s->chartSettings()->setSetting(ChartSettings::SAFETY_DEPTH, 10.0);
        s->chartSettings()->setSetting(ChartSettings::SAFETY_CONTOUR, 10.0);
        ship = env.app->GetOwnShip();
        ship->initialize();
        env.app->ukcManager()->initialize();
        auto* scene = qobject_cast<sim::SceneFBO*>(env.app->GetGui()->getScene("main", 0));
        ASSERT_NE(scene, nullptr);
        main = scene->fakeScene();
        ASSERT_TRUE(main->addCustomLayer(GroundingCheck::kGeometryLayer));
        layer = dynamic_cast<sim::FakeGroundingCheckGeometryLayer*>(main->getLayer(GroundingCheck::kGeometryLayer));
        check = dynamic_cast<GroundingCheck*>(env.app->groundingCheck());
        ASSERT_NE(check, nullptr);
        engine().setChartStoreSource([this] {
            std::lock_guard<std::mutex> lock(m_storeMutex);
            return m_store;
        });
        ASSERT_TRUE(check->initialize());
        testsupport::takeQtWarnings();
        env.logger->clear();
    }

    void TearDown() override { EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty()); }

    sim::FakeGroundCheckManager& engine() { return env.sdk->fakeGroundCheckManager(); }
    GroundingCheckSettings* gcSettings() { return env.app->GetSettings()->groundingCheckSettings(); }
    void set(GroundingCheckSettings::E_GroundingCheckSettings key, const QVariant& value)
    {
        gcSettings()->setSetting(key, value);
    }
    korvel::ecs::gui::MessagesModel* messages() { return env.app->GetGui()->messagesModel(); }
    QString status() { return messages()->permanentMessage(GroundingCheck::kStatusKey); }

    // Own ship's course (COG = HDG) and speed; NaN leaves a value unknown.
    void steer(double course, double sog = 10.0, double hdg = qQNaN())
    {
        ship->setHdg(std::isnan(hdg) ? course : hdg, 0.0);
        ship->setCog(course);
        ship->setSog(sog);
    }
    // Own ship at the position; true when the check it starts has finished.
    bool moveTo(const QGeoCoordinate& position)
    {
        QSignalSpy finished(check, &korvel::ecs::GroundingCheckBase::groundingCheckFinished);
        ship->SetPosition(position.latitude(), position.longitude(), 0, 0, 0, 0);
        return waitFor(finished);
    }
    // Takes what the checks hand the GUI thread until `count` have finished and none is left
    // under way: a check an earlier position started may finish first, and counting it alone
    // would read this position's alerts beside the earlier one's findings. Only the check's own
    // events run: the main window is not to be drawn without a display.
    bool waitFor(QSignalSpy& finished, int count = 1)
    {
        QElapsedTimer clock;
        clock.start();
        const int deadline = testsupport::scaled(5000);
        const auto done = [&] { return finished.count() >= count && !check->busy(); };
        while (!done() && clock.elapsed() < deadline) {
            QCoreApplication::sendPostedEvents(check, QEvent::MetaCall);
            QThread::msleep(1);
        }
        return done();
    }

    // Metres ahead along the course and across it (to starboard) from `from`.
    static QGeoCoordinate relative(const QGeoCoordinate& from, double course, double ahead, double across)
    {
        const auto& g = GeographicLib::Geodesic::WGS84();
        double lat = 0, lon = 0, azimuth = 0;
        g.Direct(from.latitude(), from.longitude(), course, ahead, lat, lon, azimuth);
        if (across != 0.0)
            g.Direct(lat, lon, azimuth + 90.0, across, lat, lon);
        return {lat, lon};
    }

    // A one-cell chart 3 NM about own ship holding the objects, loaded as the engine's data.
    void chart(const QGeoCoordinate& at, double course, const std::vector<Placed>& objects)
    {
        const double dLat = 0.05, dLon = 0.05 / std::cos(at.latitude() * M_PI / 180.0);
        const auto lon = [&](double value) {
            // Features of a cell across 180° continue beyond it.
            return at.longitude() + std::remainder(value - at.longitude(), 360.0);
        };
        const auto coordinate = [&](double ahead, double across) {
            const QGeoCoordinate p = relative(at, course, ahead, across);
            return QStringLiteral("[%1, %2]").arg(lon(p.longitude()), 0, 'f', 9).arg(p.latitude(), 0, 'f', 9);
        };
        QStringList features;
        int id = 0;
        for (const Placed& o : objects) {
            QString geometry;
            const double half = o.size / 2.0;
            const auto line = [&](double across) {
                return QStringLiteral("[%1, %2]")
                    .arg(coordinate(o.ahead, across - half), coordinate(o.ahead, across + half));
            };
            const auto ring = [&](double across) {
                return QStringLiteral("[[%1, %2, %3, %4, %1]]")
                    .arg(coordinate(o.ahead - half, across - half), coordinate(o.ahead + half, across - half),
                         coordinate(o.ahead + half, across + half), coordinate(o.ahead - half, across + half));
            };
            const double port = o.across - kNm;
            switch (o.shape) {
            case Placed::Point:
                geometry = QStringLiteral(R"({"type": "Point", "coordinates": %1})").arg(coordinate(o.ahead, o.across));
                break;
            case Placed::Line:
                geometry = o.secondPart
                               ? QStringLiteral(R"({"type": "MultiLineString", "coordinates": [%1, %2]})")
                                     .arg(line(port), line(o.across))
                               : QStringLiteral(R"({"type": "LineString", "coordinates": %1})").arg(line(o.across));
                break;
            case Placed::Square:
                geometry = o.secondPart
                               ? QStringLiteral(R"({"type": "MultiPolygon", "coordinates": [%1, %2]})")
                                     .arg(ring(port), ring(o.across))
                               : QStringLiteral(R"({"type": "Polygon", "coordinates": %1})").arg(ring(o.across));
                break;
            }
            features << QStringLiteral(R"({"type": "Feature", "id": %1, "properties": %2, "geometry": %3})")
                            .arg(++id)
                            .arg(o.properties, geometry);
        }
        const double west = std::remainder(at.longitude() - dLon, 360.0);
        const double east = std::remainder(at.longitude() + dLon, 360.0);
        const QString json = QStringLiteral(R"({"type": "FeatureCollection",
  "cell": {"name": "ZZ5GRD01", "edition": 1, "update": 0, "compilationScale": 12000,
           "bounds": {"south": %1, "west": %2, "north": %3, "east": %4}},
  "features": [%5]})")
                                 .arg(at.latitude() - dLat, 0, 'f', 9)
                                 .arg(west, 0, 'f', 9)
                                 .arg(at.latitude() + dLat, 0, 'f', 9)
                                 .arg(east, 0, 'f', 9)
                                 .arg(features.join(QStringLiteral(",\n")));
        const QString directory = m_charts.path() + "/enc_storage/Test";
        ASSERT_TRUE(QDir().mkpath(directory));
        QFile file(directory + "/ZZ5GRD01.geojson");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json.toUtf8());
        file.close();
        QStringList errors;
        auto store = sim::ChartStore::load(m_charts.path(), &errors);
        ASSERT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
        std::lock_guard<std::mutex> lock(m_storeMutex);
        m_store = std::move(store);
    }

    // The titles raised (with their calls) since the journal mark.
    std::vector<sim::FakeAlertsManager::Call> calls(const std::string& op, const std::string& title, size_t from)
    {
        std::vector<sim::FakeAlertsManager::Call> found;
        const auto journal = env.alerts->journal();
        for (size_t i = from; i < journal.size(); ++i)
            if (journal[i].op == op && journal[i].title == title)
                found.push_back(journal[i]);
        return found;
    }
    size_t mark() const { return env.alerts->journal().size(); }

    testsupport::HostEnv env;
    korvel::ecs::vessel::OwnShip* ship = nullptr;
    GroundingCheck* check = nullptr;
    sim::FakeSDKScene* main = nullptr;
    sim::FakeGroundingCheckGeometryLayer* layer = nullptr;

private:
    QTemporaryDir m_charts;
    std::mutex m_storeMutex;  // the engine reads the store on the check's thread
    std::shared_ptr<const sim::ChartStore> m_store;
};

}  // namespace groundingtest
