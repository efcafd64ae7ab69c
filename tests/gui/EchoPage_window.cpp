// The echo side page in the main window, read from the window's picture: the bottom the sounder
// reports, DPT or DBT, sent once a second through the module's intake as the host delivers it, is
// drawn at its depth in the range the diagram shows, the chosen one or the one that follows a
// deeper bottom, standing out from the plot and filled below, in every palette.
#include <gtest/gtest.h>

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "gui/ConsoleWindowFixture.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "korvel/event_dispatch/Events.h"
#include "nmea/NmeaDecoder.h"
#include "gui/GuiBase.h"
#include "safety/EchoSounderDiagramModel.h"
#include "settings/EcsSettings.h"
#include "settings/EchoSettings.h"
#include "settings/Settings.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::EchoSounderDiagramModel;
using korvel::ecs::settings::EchoSettings;
using korvel::ecs::settings::EcsSettings;
using korvel::event_dispatch::EventIdentity;

constexpr qint64 kEchoStart = 1765533600000;  // a whole minute

int echoColourDistance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

class EchoPage : public ConsoleWindowTest
{
protected:
    void SetUp() override
    {
        env.sensorManager->setConfigs(sim::nmeaSensorConfigs());
        ConsoleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        model = env.app->GetGui()->viewModel<EchoSounderDiagramModel>("EchoSounderDiagramModel");
        ASSERT_NE(model, nullptr);
        // The samples and the diagram's time axis on the sounder's clock, a second a sentence.
        clockMs = kEchoStart;
        model->setClock(testClock());
        echo()->setSetting(EchoSettings::CURRENT_ECHOSOUNDER, QString::fromStdString(sim::NmeaSources().echo));
        window->showNormal();
        window->resize(1920, 1080);
        ASSERT_TRUE(testsupport::waitFor([&] { return window->contentItem()->size() == QSizeF(1920, 1080); }, 5000));
        ASSERT_NO_FATAL_FAILURE(showSidePage("Echo"));
        testsupport::takeQtWarnings();
    }

    EchoSettings* echo() const { return env.app->GetSettings()->echoSettings(); }

    // One sentence of the sounder a second, decoded as the host decodes its log.
    void sound(const std::string& body, int seconds)
    {
        sim::NmeaDecoder decoder;
        for (int i = 0; i < seconds; ++i) {
            clockMs += 1000;
            auto decoded = decoder.decode(sim::withChecksum(body));
            ASSERT_EQ(decoded.outcome, sim::NmeaDecoder::Outcome::Decoded) << body << ": " << decoded.reason;
            for (auto& event : decoded.events) {
                event.time = korvel::sensors::nowMs();
                env.dispatcher->deliver(static_cast<int>(Events::SensorData), EventIdentity{}, event);
            }
        }
    }

    EchoSounderDiagramModel* model = nullptr;
};

// The first row from `top` to `bottom` of a column of the picture in the colour `line`, or -1.
int echoRowOfColour(const QImage& shot, int x, int top, int bottom, const QColor& line)
{
    for (int y = top; y <= bottom; ++y)
        if (echoColourDistance(shot.pixelColor(x, y), line) < 40)
            return y;
    return -1;
}

// The value of a QML expression in the context of `item` (the main window's style, as the page reads it).
QVariant echoStyle(QQuickItem* item, const QString& expression)
{
    QQmlExpression e(qmlContext(item), item, expression);
    return e.evaluate();
}

TEST_F(EchoPage, TheBottomIsDrawnAtItsDepthInTheRangeShownInEveryPalette)
{
    struct Case
    {
        const char* sentence;  // as the sounder sends it
        int sentIndex;  // the sentence the sounder's depth is read from: 0 DPT, 1 DBT
        double depth;
        int chosen;  // the officer's range
        double range;  // the range the diagram shows
        int palette;
        bool touch = false;
    };
    const Case cases[] = {
        {"SDDPT,5.0,0.0,100", 0, 5.0, 20, 20, 0},
        {"SDDBT,23.0,f,7.0,M,3.8,F", 1, 7.0, 5, 10, 0},
        {"SDDPT,57.6,0.0,100", 0, 57.6, 20, 100, 0},  // the demo's bottom
        {"SDDBT,189.0,f,57.6,M,31.5,F", 1, 57.6, 50, 100, 1},  // just past the 50 m step
        {"SDDPT,45.4,0.0,100", 0, 45.4, 20, 50, 2},  // the deepest the 50 m range takes with its margin
        {"SDDBT,324.8,f,99.0,M,54.1,F", 1, 99.0, 100, 100, 2},  // at the foot of the chosen range
        {"SDDPT,150.0,0.0,300", 0, 150.0, 100, 200, 1},
        {"SDDBT,492.1,f,150.0,M,82.0,F", 1, 150.0, 20, 200, 0},
        {"SDDPT,250.0,0.0,300", 0, 250.0, 20, 200, 1},  // beyond the largest range: said at the foot
        // On a touch screen: a larger scale, a taller strip below the plot, a shorter page.
        {"SDDPT,57.6,0.0,100", 0, 57.6, 20, 100, 1, true},
    };
    QQuickItem* gramma = item("echoGramma");
    QQuickItem* flick = item("diagramFlick");
    QQuickItem* drawer = item("diagram");
    ASSERT_TRUE(gramma && flick && drawer);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sentence) + ", chosen " + std::to_string(c.chosen) + " m, palette " +
                     std::to_string(c.palette) + (c.touch ? ", touch" : ""));
        env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, c.palette, false);
        env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::SYSTEM_IS_TOUCH_SCREEN, c.touch, false);
        echo()->setSetting(EchoSettings::CURRENT_SCALE, c.chosen);
        echo()->modifyParameters(QString::fromStdString(sim::NmeaSources().echo),
                                 {{"ze", 0.0}, {"zk", 0.0}, {"sentIndex", c.sentIndex}});
        // More soundings than the plot is wide: the depth before lies out of sight.
        ASSERT_NO_FATAL_FAILURE(sound(c.sentence, int(flick->width() / 5) + 10));
        QSignalSpy pulled(model, &IChartModel::dataChanged);
        ASSERT_TRUE(testsupport::waitFor([&] { return gramma->property("depthScale").toDouble() == c.range; }, 5000))
            << gramma->property("depthScale").toDouble();
        // The diagram took the soundings on the display's pace; the second paint after that drew
        // them (one asked for before may still tell of itself).
        ASSERT_TRUE(testsupport::waitFor([&] { return pulled.count() > 0; }, 5000));
        QSignalSpy painted(drawer, SIGNAL(dataChanged()));
        ASSERT_TRUE(testsupport::waitFor([&] { return painted.count() >= 2; }, 10000));
        ASSERT_TRUE(testsupport::waitFrames(window));
        const QImage shot = window->grabWindow();
        testsupport::screenshotIfAsked(window, ("echo-" + std::to_string(int(c.depth * 10)) + "-" +
                                                std::to_string(c.palette) + (c.touch ? "-touch" : ""))
                                                   .c_str());

        const QColor face = gramma->property("color").value<QColor>();
        const QColor line = echoStyle(gramma, "styles.echosounderWidget.colorDepthLine").value<QColor>();
        const QColor fill = drawer->property("chartFillColor").value<QColor>();
        ASSERT_TRUE(face.isValid() && line.isValid() && fill.isValid());
        const QRectF plot = flick->mapRectToScene(QRectF(0, 0, flick->width(), flick->height()));
        const double plotHeight = gramma->property("plotHeight").toDouble();
        const int top = int(std::ceil(plot.top()));
        const int foot = int(plot.top() + plotHeight);
        const bool drawn = c.depth <= c.range;
        EXPECT_EQ(item("offScale")->isVisible(), !drawn);
        const double expected = plot.top() + c.depth * plotHeight / c.range;
        // Columns left of the depth labels at the plot's right edge.
        for (const double share : {0.05, 0.3, 0.55}) {
            const int x = int(plot.left() + share * plot.width());
            const int row = echoRowOfColour(shot, x, top, foot + 2, line);
            if (!drawn) {
                EXPECT_EQ(row, -1) << "column " << x << ": nothing drawn for a bottom off the plot";
                continue;
            }
            EXPECT_NEAR(row, expected, 2.5) << "column " << x << ", plot rows " << top << ".." << foot;
            if (row < 0)
                continue;
            EXPECT_GE(testsupport::contrastRatio(shot.pixelColor(x, row), face), 3.0) << "column " << x;
            // Below the line the bottom is filled down to the plot's foot (the reference lines may
            // cross it).
            const int below = row + drawer->property("lineWidth").toInt() + 2;
            int filled = 0;
            for (int y = below; y < foot; ++y)
                filled += echoColourDistance(shot.pixelColor(x, y), fill) < 30;
            EXPECT_GE(filled, 0.9 * (foot - below)) << "column " << x << ", rows " << below << ".." << foot;
        }
    }
}

// On a touch screen of 1280×800, under the alert row and the navigation data, the echo page has
// little room; at 1920×1080 much more. With the bottom beyond the chosen range, at both: the plot
// keeps the height its five depth steps need to hold their labels one and a half times over (so
// no label meets the next and the bottom's line shows between them; the page scrolls rather than
// squeeze it), the note that the range follows the depth stands above the plot, never over it,
// and the page scrolls to show the whole plot.
TEST_F(EchoPage, ThePlotReadsAndTheRangeNoteStandsClearOfItOnEveryScreen)
{
    QQuickItem* gramma = item("echoGramma");
    QQuickItem* flick = item("diagramFlick");
    QQuickItem* drawer = item("diagram");
    QQuickItem* note = item("rangeFollowsDepth");
    QQuickItem* scroller = item("echoPageScroller");
    ASSERT_TRUE(gramma && flick && drawer && note && scroller);
    echo()->setSetting(EchoSettings::CURRENT_SCALE, 20);
    echo()->modifyParameters(QString::fromStdString(sim::NmeaSources().echo),
                             {{"ze", 0.0}, {"zk", 0.0}, {"sentIndex", 0}});
    // The small screen first: the page as it starts there.
    for (const ConsoleLayout& layout : {kConsoleLayouts[1], kConsoleLayouts[0]}) {
        const std::string name = layout.name();
        SCOPED_TRACE(name);
        ASSERT_TRUE(showAt(layout));
        // The demo's bottom, beyond the chosen 20 m.
        ASSERT_NO_FATAL_FAILURE(sound("SDDPT,57.6,0.0,100", 3));
        ASSERT_TRUE(testsupport::waitFor([&] { return gramma->property("depthScale").toDouble() == 100; }, 5000));
        ASSERT_TRUE(testsupport::waitFor([&] { return note->isVisible(); }, 5000));
        ASSERT_TRUE(testsupport::waitFrames(window));

        // A depth label as the diagram draws it: its tight box and 3 pixels about it.
        const QFont font = drawer->property("font").value<QFont>();
        const double label = QFontMetrics(font).tightBoundingRect("100 m").height() + 6;
        const double plotHeight = gramma->property("plotHeight").toDouble();
        EXPECT_GE(plotHeight, 5 * 1.5 * label) << "a step of " << plotHeight / 5 << " for labels " << label << " high";
        const QRectF plot = flick->mapRectToScene(QRectF(0, 0, flick->width(), flick->height()));
        const QRectF said = note->mapRectToScene(QRectF(0, 0, note->width(), note->height()));
        EXPECT_FALSE(said.intersects(plot)) << "the note at " << said.y() << "+" << said.height() << ", the plot at "
                                            << plot.y() << "+" << plot.height();
        EXPECT_LE(said.bottom(), plot.top() + 0.5) << "above the plot";
        // Scrolled to the plot, the whole plot is in view.
        const double plotAt = flick->mapToItem(scroller->property("contentItem").value<QQuickItem*>(), QPointF()).y();
        scroller->setProperty(
            "contentY",
            std::min(plotAt, std::max(0.0, scroller->property("contentHeight").toDouble() - scroller->height())));
        ASSERT_TRUE(testsupport::waitFrames(window));
        const QRect view = testsupport::shownRect(scroller);
        const QRectF shown = flick->mapRectToScene(QRectF(0, 0, flick->width(), flick->height()));
        EXPECT_TRUE(QRectF(view).adjusted(-0.5, -0.5, 0.5, 0.5).contains(shown))
            << "the plot fits the page: " << shown.height() << " in " << view.height();
        testsupport::screenshotIfAsked(window, ("echo-plot-" + name).c_str());
        scroller->setProperty("contentY", 0);
    }
    env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::SYSTEM_IS_TOUCH_SCREEN, false, false);
}

}  // namespace
