// The voyage displays' documents over the voyage processor and its model: they load and follow a
// voyage without a QML warning, show no figure as "nan", draw own ship on the right side of the
// leg, and restart the voyage from the waypoint the officer picks.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include <cmath>
#include <memory>

#include "VoyageFixture.h"
#include "common/ControlStub.h"
#include "routes/VoyageWidgetModel.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace voyagetest;
using korvel::ecs::gui::VoyageWidgetModel;

void collect(QQuickItem* item, std::vector<QQuickItem*>& items)
{
    items.push_back(item);
    for (QQuickItem* child : item->childItems())
        collect(child, items);
}

// The items of a document's tree (Repeater delegates included) with that object name.
std::vector<QQuickItem*> named(QObject* root, const QString& name)
{
    std::vector<QQuickItem*> all, found;
    if (auto* item = qobject_cast<QQuickItem*>(root))
        collect(item, all);
    for (QQuickItem* item : all)
        if (item->objectName() == name)
            found.push_back(item);
    return found;
}

QQuickItem* one(QObject* root, const QString& name)
{
    const auto found = named(root, name);
    return found.size() == 1 ? found.front() : nullptr;
}

// Every text the document holds, shown or not.
QStringList texts(QObject* root)
{
    std::vector<QQuickItem*> all;
    collect(qobject_cast<QQuickItem*>(root), all);
    QStringList found;
    for (QQuickItem* item : all) {
        const QVariant text = item->property("text");
        if (text.type() == QVariant::String && !text.toString().isEmpty())
            found << text.toString();
    }
    return found;
}

::testing::AssertionResult noBrokenFigure(QObject* root)
{
    for (const QString& text : texts(root))
        for (const char* broken : {"nan", "NaN", "undefined", "Infinity"})
            if (text.contains(QLatin1String(broken)))
                return ::testing::AssertionFailure() << "shows \"" << text.toStdString() << "\"";
    return ::testing::AssertionSuccess();
}

struct VoyageDocumentsTest : VoyageFixture
{
    std::unique_ptr<VoyageWidgetModel> model;
    std::unique_ptr<QQmlEngine> qml;
    std::vector<std::unique_ptr<QObject>> documents;

    void SetUp() override
    {
        VoyageFixture::SetUp();
        voyage->setIntervalMs(3'600'000);
        model = std::make_unique<VoyageWidgetModel>();
        model->initialize();
        qml = std::make_unique<QQmlEngine>();
        ASSERT_TRUE(
            testsupport::installControlStub(*qml, env.app->getEngine()->rootContext(), testsupport::sourceDir()));
        qml->rootContext()->setContextProperty("VoyageProcessor", voyage);
        qml->rootContext()->setContextProperty("VoyageModel", model.get());
    }
    void TearDown() override
    {
        documents.clear();
        qml.reset();
        model.reset();
        VoyageFixture::TearDown();
    }

    QObject* load(const QString& name, double width, double height)
    {
        QQmlComponent component(qml.get(), QUrl("qrc:/common/qml/Voyage/" + name + ".qml"));
        QObject* object = component.create();
        EXPECT_NE(object, nullptr) << component.errorString().toStdString();
        if (!object)
            return nullptr;
        object->setProperty("width", width);
        object->setProperty("height", height);
        documents.emplace_back(object);
        return object;
    }

    // One tracking step, and what the documents put off until the event loop.
    void step()
    {
        QMetaObject::invokeMethod(voyage, "trackVoyage");
        QCoreApplication::processEvents();
    }
    void script(std::map<int, QVariant> values)
    {
        auto p = std::make_shared<sim::FakeVoyageParameters>();
        p->values = std::move(values);
        engine.scriptVoyageParameters(true, p);
        step();
    }
    static double centreX(QQuickItem* item) { return item->x() + item->width() / 2; }
    static QString figure(QObject* page, const QString& name)
    {
        QQuickItem* row = one(page, name);
        QQuickItem* value = row ? one(row, "value") : nullptr;
        return value ? value->property("text").toString() : QStringLiteral("<missing>");
    }
};

TEST_F(VoyageDocumentsTest, WithoutAVoyageNothingIsDrawn)
{
    QObject* strip = load("VoyageWidget", 800, 80);
    QObject* page = load("VoyageInfoWidget", 200, 400);
    QObject* channel = load("RouteChannelWidget", 200, 48);
    ASSERT_TRUE(strip && page && channel);
    EXPECT_TRUE(named(strip, "waypointDot").empty());
    EXPECT_FALSE(one(strip, "voyageShip")->isVisible());
    EXPECT_FALSE(one(channel, "channelShip")->isVisible());
    EXPECT_EQ(figure(page, "bearing"), "N/D");
    EXPECT_EQ(figure(page, "timeToEnd"), "N/D");
    for (QObject* document : {strip, page, channel})
        EXPECT_TRUE(noBrokenFigure(document));
}

TEST_F(VoyageDocumentsTest, AVoyageIsDrawnAndFollowed)
{
    QObject* strip = load("VoyageWidget", 800, 80);
    QObject* page = load("VoyageInfoWidget", 200, 400);
    QObject* channel = load("RouteChannelWidget", 200, 48);
    ASSERT_TRUE(strip && page && channel);
    // North of the first leg, which runs east: to port, inside its 0.1 NM limit.
    moveShip(54.0005, 3.02, 10.0, 90.0);
    activateSettled(corner());
    step();

    const auto dots = named(strip, "waypointDot");
    ASSERT_EQ(dots.size(), 3u);
    QQuickItem* ship = one(strip, "voyageShip");
    ASSERT_TRUE(ship->isVisible());
    EXPECT_GT(centreX(ship), centreX(dots[0]));
    EXPECT_LT(centreX(ship), centreX(dots[1]));
    EXPECT_LT(centreX(dots[1]), centreX(dots[2]));

    QQuickItem* shipInChannel = one(channel, "channelShip");
    ASSERT_TRUE(shipInChannel->isVisible());
    EXPECT_LT(centreX(shipInChannel), centreX(one(channel, "legLine")));
    EXPECT_GT(centreX(shipInChannel), centreX(one(channel, "portLimit")));
    EXPECT_TRUE(one(channel, "channelXtd")->property("text").toString().endsWith("Port"));

    EXPECT_EQ(one(page, "routeName")->property("text").toString(), "Corner");
    QQuickItem* list = one(page, "waypointList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->property("count").toInt(), 3);
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
    const QString bearing = figure(page, "bearing");
    EXPECT_TRUE(bearing.startsWith("89.") || bearing.startsWith("90.")) << bearing.toStdString();
    for (QObject* document : {strip, page, channel})
        EXPECT_TRUE(noBrokenFigure(document));

    // Expanded: one bar chart per leg, side by side under the line.
    strip->setProperty("expanded", true);
    std::vector<QQuickItem*> legs;
    for (QQuickItem* chart : named(strip, "legChart"))
        if (chart->isVisible())
            legs.push_back(chart);
    ASSERT_EQ(legs.size(), 2u);
    EXPECT_NEAR(legs[0]->x() + legs[0]->width(), legs[1]->x(), 1.0);

    // The officer steers to the last waypoint: the voyage restarts from it.
    QMetaObject::invokeMethod(list, "activated", Q_ARG(int, 2));
    settle();
    EXPECT_EQ(engine.voyageNextWaypoint(), 2);
    step();
    EXPECT_EQ(list->property("currentIndex").toInt(), 2);
}

// The strip's title names the waypoint steered to as the tracking moves on, not the route's last
// one; the voyage runs by its own tracking timer.
TEST_F(VoyageDocumentsTest, TheStripNamesTheWaypointSteeredTo)
{
    voyage->setIntervalMs(20);
    QObject* strip = load("VoyageWidget", 800, 80);
    ASSERT_NE(strip, nullptr);
    QQuickItem* title = one(strip, "voyageTitle");
    ASSERT_NE(title, nullptr);
    const auto titleText = [&] { return title->property("text").toString(); };
    activateSettled(corner());
    EXPECT_TRUE(routetest::waitUntil([&] { return titleText() == QString::fromUtf8("Corner  \u2192  WP 2"); }))
        << titleText().toStdString();

    // Past the corner, on the leg north: the named last waypoint is next.
    moveShip(54.05, 3.1, 10.0, 0.0);
    EXPECT_TRUE(routetest::waitUntil([&] { return titleText() == QString::fromUtf8("Corner  \u2192  North End"); }))
        << titleText().toStdString();
    EXPECT_TRUE(noBrokenFigure(strip));
}

TEST_F(VoyageDocumentsTest, MissingFiguresReadAsNoData)
{
    QObject* strip = load("VoyageWidget", 800, 80);
    QObject* page = load("VoyageInfoWidget", 200, 400);
    QObject* channel = load("RouteChannelWidget", 200, 48);
    ASSERT_TRUE(strip && page && channel);
    activateSettled(corner());

    // Only the next waypoint: every other figure is missing.
    script({{VP_NextWaypoint, 1}});
    EXPECT_FALSE(one(strip, "voyageShip")->isVisible());
    for (const char* name : {"wheelOver", "nextLeg", "eta", "course", "nextCourse"})
        EXPECT_TRUE(figure(page, name).startsWith("N/D")) << name << ": " << figure(page, name).toStdString();
    for (QObject* document : {strip, page, channel})
        EXPECT_TRUE(noBrokenFigure(document));

    // A distance to the end beyond the route's length hides own ship; a NaN is no figure either.
    script({{VP_NextWaypoint, 1}, {VP_DistanceToEnd, 100.0}, {VP_CrossTrack, qQNaN()}});
    EXPECT_FALSE(one(strip, "voyageShip")->isVisible());
    script({{VP_NextWaypoint, 1}, {VP_DistanceToEnd, 0.5}});
    EXPECT_TRUE(one(strip, "voyageShip")->isVisible());
    for (QObject* document : {strip, page, channel})
        EXPECT_TRUE(noBrokenFigure(document));
}

// A leg's bars never leave their cell: a planned speed above the scale fills it, no scale or a
// figure that is no number draws nothing.
TEST_F(VoyageDocumentsTest, LegBarsStayInsideTheirCell)
{
    QObject* cell = load("ChartDelegate", 40, 100);
    ASSERT_NE(cell, nullptr);
    const double bars = cell->property("barHeight").toDouble();
    ASSERT_GT(bars, 0.0);
    struct Case
    {
        double value;
        double scale;
        double fraction;
    };
    const Case cases[] = {
        {12.5, 30.0, 12.5 / 30.0}, {30.0, 5.0, 1.0}, {5.0, 0.0, 0.0}, {-3.0, 10.0, 0.0}, {qQNaN(), 10.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        cell->setProperty("depth", c.value);
        cell->setProperty("depthScale", c.scale);
        cell->setProperty("speed", c.value);
        cell->setProperty("speedScale", c.scale);
        EXPECT_NEAR(one(cell, "depthBar")->height(), bars * c.fraction, 1e-6);
        EXPECT_NEAR(one(cell, "speedBar")->height(), bars * c.fraction, 1e-6);
    }
}

}  // namespace

// The figures in the officer's units, and no-data for what is no number.
TEST(VoyageFormatTest, FiguresFollowTheUnits)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick 2.0\nimport \"qrc:/common/qml/Voyage/VoyageFormat.js\" as F\n"
        "QtObject { function text(kind, value, unit) {\n"
        "  return kind === 0 ? F.distance(value, unit, \"-\") : kind === 1 ? F.depth(value, unit, \"-\")\n"
        "                    : F.speed(value, unit, \"-\") } }",
        QUrl(QStringLiteral("qrc:/voyage-format-test.qml")));
    std::unique_ptr<QObject> format(component.create());
    ASSERT_NE(format, nullptr) << component.errorString().toStdString();
    struct Case
    {
        int kind;  // 0 distance (NM), 1 depth (m), 2 speed (kn)
        double value;
        int unit;
        const char* shown;
    };
    const Case cases[] = {
        {0, 2.5, 0, "2.50 NM"},    {0, 2.5, 1, "4.63 km"},  {0, 0.25, 1, "463 m"}, {0, qQNaN(), 0, "-"},
        {1, 12.0, 0, "12.0 m"},    {1, 12.0, 1, "39.4 ft"}, {1, qQNaN(), 1, "-"},  {2, 10.0, 1, "10.0 kn"},
        {2, 10.0, 0, "18.5 km/h"}, {2, qQNaN(), 0, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.value << " unit " << c.unit);
        QVariant shown;
        ASSERT_TRUE(QMetaObject::invokeMethod(format.get(), "text", Q_RETURN_ARG(QVariant, shown),
                                              Q_ARG(QVariant, c.kind), Q_ARG(QVariant, c.value),
                                              Q_ARG(QVariant, c.unit)));
        EXPECT_EQ(shown.toString().toStdString(), c.shown);
    }
}
