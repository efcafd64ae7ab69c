// View models of several folders as QML meets them: the names they publish in a context and
// the painted items they register.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickPaintedItem>

#include <memory>

#include "common/TestSupport.h"
#include "logbook/LogbookModel.h"
#include "safety/GroundCheckWidgetPainter.h"
#include "userobjects/ManualUpdates.h"
#include "widgets/WindPaintedItem.h"
#include "widgets/WindQmlModel.h"

// Checks the C++ side of the QML boundary without opening a window. One test hands a root context
// to the models and looks each published name up again, so a name that was not set shows as a null
// object. The other registers painted types, loads them from inline QML, reads the set values back
// in C++ and paints each item into an image to count what it drew. Type registration has to come
// before the QML is loaded, because its imports are resolved then.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;

TEST(PublishingModelsTest, LogbookAndManualUpdatesPublishTheirNames)
{
    // Declared before the models, so it is destroyed after them and the context stays valid for as
    // long as they live.
    QQmlApplicationEngine engine;
    QQmlContext* context = engine.rootContext();
    LogbookModel logbook;
    logbook.initialize(context);
    ManualUpdates manual;
    manual.setQmlContext(context);
    const char* names[] = {"LogbookModel",
                           "LogbookTrackModel",
                           "LogbookSentencesModel",
                           "LogbookENCModel",
                           "LogbookAlertsModel",
                           "LogbookSettingsModel",
                           "LogbookEventsModel",
                           "LogbookObservationsModel",
                           "LogbookLOPsModel",
                           "ManualUpdates",
                           "ManualUpdatesDatasetTableModel",
                           "ManualUpdatesObjectEditorModel",
                           "ManualUpdatesDictionaryModel",
                           "ManualUpdatesObjectAttributesModel",
                           "ManualUpdatesSlavesEditorModel",
                           "ManualUpdatesSlaveAttributesModel",
                           "ManualUpdatesHistoryModel"};
    for (const char* name : names)
        EXPECT_NE(context->contextProperty(name).value<QObject*>(), nullptr) << name;
    // Non-null is not enough here: the context must hold the very object that table() returns for
    // that name.
    EXPECT_EQ(context->contextProperty("LogbookTrackModel").value<QObject*>(), logbook.table("LogbookTrackModel"));

    // A second initialise publishes the same tables again rather than new ones.
    QAbstractItemModel* track = logbook.table("LogbookTrackModel");
    logbook.initialize(context);
    EXPECT_EQ(logbook.table("LogbookTrackModel"), track);
    // Nothing is expected afterwards; the call only has to return when given a null context.
    logbook.initialize(nullptr);
}

TEST(PaintedItemsTest, RegisteredTypesLoadAndPaintWithoutWarnings)
{
    WindPaintedItem::registerQml();
    WindQmlModel::registerQml();
    qmlRegisterType<GroundCheckWidgetPainter>("GroundCheckWidgetPainter", 1, 0, "GroundCheckWidgetPainter");
    // The result is dropped on purpose, so that the comparison at the end of the test starts from
    // an empty list.
    testsupport::takeQtWarnings();

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick 2.15
        import WindPaintedItem 1.0
        import WindQmlModel 1.0
        import GroundCheckWidgetPainter 1.0
        Item {
            property alias wind: arrow
            property alias sector: painter
            WindQmlModel { id: model }
            WindPaintedItem { id: arrow; width: 40; height: 40; nordAngle: 90 }
            GroundCheckWidgetPainter { id: painter; width: 80; height: 40; pointHazardWidth: 6 }
        })",
                      QUrl("qrc:/test/painted.qml"));
    // create() gives ownership to the caller and returns null on a QML error. Declared after the
    // engine, the root is deleted first.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    auto* arrow = root->property("wind").value<WindPaintedItem*>();
    auto* sector = root->property("sector").value<GroundCheckWidgetPainter*>();
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(sector, nullptr);
    EXPECT_DOUBLE_EQ(arrow->nordAngle(), 90);
    EXPECT_EQ(sector->pointHazardWidth(), 6);

    // Calls paint() directly, so no scene graph is needed. The image takes the item's size, 40 x
    // 40 or 80 x 40 here, and starts opaque black; a pixel counts once its colour differs, so
    // anything painted in pure black would go uncounted.
    const auto drawnPixels = [](QQuickPaintedItem* item) {
        QImage image(int(item->width()), int(item->height()), QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        item->paint(&painter);
        painter.end();
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += image.pixel(x, y) != QColor(Qt::black).rgb() ? 1 : 0;
        return drawn;
    };
    EXPECT_GT(drawnPixels(arrow), 0);
    EXPECT_EQ(drawnPixels(sector), 0);  // no model published: nothing to draw
    // Covers loading as well as both paint calls.
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

}  // namespace
