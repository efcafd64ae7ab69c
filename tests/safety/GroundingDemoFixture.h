#pragma once
// The demonstration logs against the demonstration charts with the default settings (UKC
// management on: a 30 m safety contour), played one position at a time, each check awaited.
#include "GroundingFixture.h"

#include <QTextStream>

#include <functional>

#include "ChartData.h"

namespace groundingtest {

double degrees(const QString& value, const QString& hemisphere, int degreeDigits)
{
    const double d = value.left(degreeDigits).toDouble() + value.mid(degreeDigits).toDouble() / 60.0;
    return hemisphere == "S" || hemisphere == "W" ? -d : d;
}

class GroundingDemo : public GroundingTest
{
protected:
    void SetUp() override
    {
        GroundingTest::SetUp();
        if (HasFatalFailure())
            return;
        env.app->GetSettings()->ecsSettings()->setSetting(korvel::ecs::settings::EcsSettings::UKC_MANAGEMENT_ENABLED,
                                                          true);
        ASSERT_DOUBLE_EQ(env.app->ukcManager()->safetyContour(), 30.0);
        const auto store = sim::ChartStore::load(testsupport::sourceDir() + "/data/charts");
        ASSERT_FALSE(store->cellsByScale().empty());
        engine().setChartStoreSource([store] { return store; });
    }

    struct Span
    {
        int raised = -1;  // s into the log
        int gone = -1;  // the first second after the alert was rectified or removed
    };

    // Plays the log one position at a time, each check awaited; when each alert stood. `each`
    // is told every second with its depth, after the check.
    std::map<std::string, Span> play(const QString& name, std::function<void(int second, double depth)> each = {})
    {
        std::map<std::string, Span> spans;
        QFile file(testsupport::sourceDir() + "/data/nmea/" + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        QTextStream in(&file);
        double lat = qQNaN(), lon = qQNaN();
        int second = 0;
        while (!in.atEnd()) {
            const QString line = in.readLine();
            const QStringList f = line.left(line.indexOf('*')).split(',');
            if (f[0] == "$GPRMC") {
                lat = degrees(f[3], f[4], 2);
                lon = degrees(f[5], f[6], 3);
                ship->setSog(f[7].toDouble());
                ship->setCog(f[8].toDouble());
            } else if (f[0] == "$HEHDT") {
                ship->setHdg(f[1].toDouble(), 0.0);
            } else if (f[0] == "$SDDPT") {
                EXPECT_TRUE(moveTo(QGeoCoordinate(lat, lon))) << second;
                for (const char* title : {"Crossing safety contour", "Navigational hazard"}) {
                    const auto alert = env.alerts->alert(title, title[0] == 'C' ? 3031 : 3035);
                    const bool standing = alert && alert->state() != korvel::bam::RectifiedUnacknowledged;
                    Span& span = spans[title];
                    if (standing && span.raised < 0)
                        span.raised = second;
                    if (!standing && span.raised >= 0 && span.gone < 0)
                        span.gone = second;
                }
                EXPECT_EQ(status().toStdString(), "") << "second " << second;
                for (const auto& object : check->alertObjects()) {
                    int code = 0;
                    rockSeen = rockSeen || (object->getFeatureClass(code) && code == 153);
                }
                if (each)
                    each(second, f[1].toDouble());
                ++second;
            }
        }
        played = second;
        return spans;
    }

    bool rockSeen = false;
    int played = 0;  // seconds of the last log played
};

}  // namespace groundingtest
