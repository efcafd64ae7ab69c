// The events and alerts pages and the chart's edit box of an event mark, in the surroundings of
// the house controls (the stub main window) over a started core and the SQLite stand-in: names
// edited in the table, the info panel and the screenshot viewer, the column switches, the edit
// box's place and its save and close rules, the alarm icons.
#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTemporaryDir>

#include "LogbookFixture.h"
#include "common/ControlStub.h"
#include "common/TestSupport.h"
#include "logbook/EventModel.h"
#include "logbook/LogBookAlertModel.h"
#include "logbook/LogbookModel.h"
#include "settings/ChartSettings.h"
#include "settings/Settings.h"

ECS_STARTS_THREADS;

namespace logbook_test {
namespace {

using korvel::ecs::gui::EventModel;
using korvel::ecs::settings::ChartSettings;
using Mark = LogRecordOperationalMark;

// Holds one loaded document at a time; loading another destroys the one before. The QML engine
// belongs to the base class and so outlives the document.
class MarksPages : public LogbookQml
{
protected:
    void SetUp() override
    {
        LogbookQml::SetUp();
        // A failed assert in the base SetUp leaves only that function, so this line is reached
        // even when the hub was not found.
        if (hub)
            events = hub->logbookEventModel();
    }

    void TearDown() override
    {
        // Destroyed before the base class checks for Qt warnings, so that warnings raised while
        // the document goes down count as well.
        item.reset();
        LogbookQml::TearDown();
    }

    // The document made inside the stub window, `width` × `height`.
    QQuickItem* load(const char* url, qreal width = 1200, qreal height = 500)
    {
        QQmlComponent component(&engine, QUrl(url));
        item.reset(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_TRUE(item) << component.errorString().toStdString();
        if (item) {
            // This sets the visual parent only; the document is still owned by the fixture's
            // pointer.
            item->setParentItem(stub);
            item->setSize({width, height});
        }
        return item.get();
    }
    QObject* child(const char* name) const { return findNamed(item.get(), name); }
    // The page's refresh over a window of seconds, as the frame calls it.
    void refreshWindow(QObject* page, double from, double to)
    {
        // Functions written in QML take their arguments as QVariant, so each number is wrapped; a
        // plain double would not match the method.
        QMetaObject::invokeMethod(page, "refresh", Q_ARG(QVariant, from), Q_ARG(QVariant, to), Q_ARG(QVariant, 0));
    }
    void refreshPage()
    {
        refreshWindow(item.get(), 0, 4000000000.0);
        ASSERT_TRUE(testsupport::waitFor([&] { return !events->isBusy(); }, 10000));
    }
    // The edit box shown as the chart window asks for it.
    static void showAt(QObject* box, QPointF at, int number, const QString& name, const QString& text)
    {
        QMetaObject::invokeMethod(box, "showAt", Q_ARG(QVariant, at), Q_ARG(QVariant, number), Q_ARG(QVariant, name),
                                  Q_ARG(QVariant, text));
    }
    // False for a missing item as well as for a hidden one, and an item inside a hidden parent
    // counts as hidden. A check that something is not shown therefore also passes if its name is
    // wrong.
    bool shown(const char* name) const
    {
        auto* it = qobject_cast<QQuickItem*>(child(name));
        return it && it->isVisible();
    }

    std::unique_ptr<QQuickItem> item;
    EventModel* events = nullptr;
};

TEST_F(MarksPages, EventsPageRenamesInTheTableAndShowsTheSelectedMark)
{
    QTemporaryDir shots;
    const QString picture = shots.filePath("09_12_2026_15_30_05.png");
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));
    // Three marks for three outcomes of the photo button: a picture that exists, a path to a file
    // that does not, and no path at all. The last two also have neither name nor description.
    Mark shot;
    shot.time = 1000;
    shot.number = 1;
    shot.name = "Anchorage";
    shot.description = "Anchored off the pier";
    shot.screenshotPath = picture.toStdString();
    Mark lost = shot;
    lost.time = 2000;
    lost.number = 2;
    lost.name.reset();
    lost.description.reset();
    lost.screenshotPath = shots.filePath("gone.png").toStdString();
    Mark plain = lost;
    plain.time = 3000;
    plain.number = 3;
    plain.screenshotPath.reset();
    ASSERT_TRUE(book->seed(std::vector<Mark>{shot, lost, plain}));

    QQuickItem* page = load("qrc:/common/qml/LogbookWidget/Pages/Event.qml");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->property("title").toString(), "Event log");
    EXPECT_TRUE(page->property("hidesInterval").toBool());
    refreshPage();
    ASSERT_EQ(events->rowCount(), 3);
    EXPECT_FALSE(shown("eventInfoPanel")) << "nothing selected";

    // The NAME cell: an accepted name stays; a refused one goes back to the model's.
    QObject* cell = nullptr;
    // The table makes its cells some time after the rows arrive, so the cell is waited for. Its
    // name ends in the row, here 2, not in the mark's number, which is 3.
    ASSERT_TRUE(testsupport::waitFor([&] { return (cell = child("markNameCell_2")) != nullptr; }, 5000));
    // Setting the text from code does not finish an edit, so the signal is raised by hand.
    cell->setProperty("text", "Pilot");
    QMetaObject::invokeMethod(cell, "editingFinished");
    EXPECT_EQ(events->data(events->index(2, 0), EventModel::NameRole), "Pilot");
    EXPECT_EQ(cell->property("text").toString(), "Pilot");
    // With the logbook closed the rename cannot be stored, and the cell must fall back to "Pilot",
    // the last name that was.
    book->setOpen(false);
    cell->setProperty("text", "Refused");
    QMetaObject::invokeMethod(cell, "editingFinished");
    EXPECT_EQ(cell->property("text").toString(), "Pilot");
    book->setOpen(true);

    // The info panel of the selected row; the photo of a screenshot, or why it failed.
    call(page, "select", 0);
    ASSERT_TRUE(shown("eventInfoPanel"));
    // The short name is cut after eight characters: "Anchorage" has nine and becomes
    // "Anchorag...".
    EXPECT_EQ(child("eventShortName")->property("text").toString(), "Anchorag...");
    EXPECT_EQ(child("eventDescription")->property("text").toString(), "Anchored off the pier");
    ASSERT_TRUE(shown("photoButton"));
    QMetaObject::invokeMethod(child("photoButton"), "clicked");
    ASSERT_TRUE(shown("eventPhoto"));
    QObject* photo = child("eventPhotoImage");
    // The picture may load in the background, so its status is polled.
    ASSERT_TRUE(testsupport::waitFor([&] { return photo->property("status").toInt() == 1; }, 5000)) << "Image.Ready";
    EXPECT_FALSE(shown("eventPhotoError"));
    QMetaObject::invokeMethod(child("closePhoto"), "clicked");
    EXPECT_FALSE(shown("eventPhoto"));

    child("eventDescription")->setProperty("text", "Weighed at 16:00");
    QMetaObject::invokeMethod(child("saveDescription"), "clicked");
    EXPECT_EQ(events->getMarkDescription(0), "Weighed at 16:00");

    // A mark without a name gives an empty short name. The photo button is still offered, since
    // the row has a path; that the file is gone shows only when it is opened.
    call(page, "select", 1);
    EXPECT_EQ(child("eventShortName")->property("text").toString(), "");
    QMetaObject::invokeMethod(child("photoButton"), "clicked");
    ASSERT_TRUE(testsupport::waitFor([&] { return shown("eventPhotoError"); }, 5000));
    EXPECT_TRUE(child("eventPhotoError")->property("text").toString().startsWith("File loading failed:\nfile://"));
    // Taken here because TearDown fails the test on any warning left over.
    testsupport::takeQtWarnings();  // the image's own line on the missing file
    call(page, "select", 2);
    EXPECT_FALSE(shown("photoButton")) << "no screenshot, no photo button";

    // A window without marks hides the panel.
    refreshWindow(page, 100000, 100001);
    ASSERT_TRUE(testsupport::waitFor([&] { return !events->isBusy(); }, 10000));
    EXPECT_EQ(events->rowCount(), 0);
    EXPECT_EQ(page->property("currentRow").toInt(), -1);
    EXPECT_FALSE(shown("eventInfoPanel"));
}

TEST_F(MarksPages, EventsSettingsViewHasTwoColumnsOfSwitchesAndTheTwoSettings)
{
    QQuickItem* page = load("qrc:/common/qml/LogbookWidget/Pages/Event.qml");
    ASSERT_NE(page, nullptr);
    call(page, "showSettings");
    ASSERT_TRUE(shown("eventSettings"));
    EXPECT_FALSE(shown("LogbookEventsTable"));
    // Listed in the order the switches appear on the page, which the position checks below depend
    // on.
    const char* keys[] = {"dateTime", "timeZone",    "coords",   "cog",  "sog",   "hdt",          "number",
                          "wingRot",  "circulation", "rotation", "hdop", "depth", "modeIndicator"};
    const auto box = [&](const char* key) { return qobject_cast<QQuickItem*>(child(key)); };
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(keys[i]);
        ASSERT_NE(box(keys[i]), nullptr);
        // Each switch starts from the model's own setting for its column.
        EXPECT_EQ(box(keys[i])->property("checked").toBool(), events->visibilityColumns().value(keys[i]).toBool());
        // Filled top to bottom: seven in the first column, six in the second.
        EXPECT_EQ(box(keys[i])->x(), i < 7 ? box(keys[0])->x() : box(keys[7])->x());
        // Skips 0 and 7, the heads of the two columns, which have no switch above them.
        if (i % 7) {
            EXPECT_GT(box(keys[i])->y(), box(keys[i - 1])->y());
        }
    }
    EXPECT_GT(box(keys[7])->x(), box(keys[0])->x());
    EXPECT_EQ(box(keys[7])->y(), box(keys[0])->y());
    EXPECT_EQ(box("coords")->property("text").toString(), "Posotion");

    // A change from code does not count as a click, so the state is set first and the signal
    // raised after it, the order in which a handler would meet them.
    box("depth")->setProperty("checked", true);
    QMetaObject::invokeMethod(box("depth"), "clicked");
    EXPECT_TRUE(events->visibilityColumns().value("depth").toBool());

    auto* chart = env.app->GetSettings()->chartSettings();
    // Changed while the settings view is open, to show that the switch follows the chart setting;
    // the click further down checks the other direction.
    chart->setSetting(ChartSettings::EVENTS, false, false);
    QObject* layer = child("showEventsLayer");
    EXPECT_FALSE(layer->property("checked").toBool()) << "follows the setting";
    layer->setProperty("checked", true);
    QMetaObject::invokeMethod(layer, "clicked");
    EXPECT_TRUE(chart->getSetting(ChartSettings::EVENTS).toBool());
    EXPECT_NE(child("saveScreenshot"), nullptr);
    call(page, "hideSettings");
    EXPECT_TRUE(shown("LogbookEventsTable"));
}

TEST_F(MarksPages, EditBoxStaysInsideTheSceneAndSavesOnlyWhatTheLogbookTook)
{
    Mark mark;
    mark.time = 1000;
    mark.number = 4;
    ASSERT_TRUE(book->seed(std::vector<Mark>{mark}));
    QQuickItem* box = load("qrc:/common/qml/SDKControlElements/OperationalMarkEdit.qml", 250, 150);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->width(), 250);
    EXPECT_EQ(box->height(), 150);
    // A scene of known size, 800 by 600, for the box of 250 by 150 to be kept inside.
    QQuickItem area;
    area.setParentItem(stub);
    area.setSize({800, 600});
    box->setParentItem(&area);
    box->setProperty("area", QVariant::fromValue(&area));

    // The box opens right of and below the point, and flips to the other side on an axis where it
    // would not fit. At x 700 it would end at 950, past 800, so it moves to 700 - 250 = 450; at y
    // 500 it would end at 650, past 600, so it moves to 500 - 150 = 350.
    const struct
    {
        QPointF at, placed;
    } places[] = {
        {{100, 100}, {100, 100}}, {{700, 100}, {450, 100}}, {{100, 500}, {100, 350}}, {{700, 500}, {450, 350}}};
    for (const auto& p : places) {
        showAt(box, p.at, 4, "Pilot", "Boarded");
        EXPECT_EQ(box->position(), p.placed) << p.at.x() << "," << p.at.y();
        // Hidden between the places because a call for the mark already shown is ignored and would
        // leave the box where it was.
        call(box, "hide");
    }

    showAt(box, QPointF(100, 100), 4, "Pilot", "Boarded");
    showAt(box, QPointF(300, 300), 4, "Other", "Other");
    EXPECT_EQ(box->position(), QPointF(100, 100)) << "the same mark again: nothing";
    EXPECT_EQ(child("markName")->property("text").toString(), "Pilot");

    // Refused by the logbook: the box stays open.
    book->setOpen(false);
    QMetaObject::invokeMethod(child("saveMark"), "clicked");
    EXPECT_TRUE(box->isVisible());
    book->setOpen(true);
    // Edited after the refusal, so the text found in the logbook must come from the second save.
    child("markDescription")->setProperty("text", "Boarded at the fairway buoy");
    QMetaObject::invokeMethod(child("saveMark"), "clicked");
    EXPECT_FALSE(box->isVisible());
    Mark back;
    ASSERT_TRUE(book->getOperationalMark(4, back));
    EXPECT_EQ(back.description, std::string("Boarded at the fairway buoy"));
    // Closing resets the box, and -1 stands for no mark. Without that, the next call for mark 4
    // would be taken for the one already shown and ignored.
    EXPECT_EQ(box->property("number").toInt(), -1);
    EXPECT_EQ(box->property("name").toString(), "");
    EXPECT_EQ(box->property("description").toString(), "");

    showAt(box, QPointF(10, 10), 4, "Pilot", "Boarded");
    QMetaObject::invokeMethod(child("closeMark"), "clicked");
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->property("number").toInt(), -1);
    // The area is a local and is destroyed before the fixture's box, so the box goes back to the
    // stub window first.
    box->setParentItem(stub);
}

TEST_F(MarksPages, AlertsPageShowsTheIconOfEachKnownCode)
{
    LogRecordAlarm alarm;
    alarm.time = 1000;
    alarm.priority = 'A';
    alarm.state = 'V';
    // Differs only in time and priority. The unknown 'X' adds no digit, which leaves the code "5"
    // from the state alone.
    LogRecordAlarm unknown = alarm;
    unknown.time = 2000;
    unknown.priority = 'X';
    ASSERT_TRUE(book->seed(std::vector<LogRecordAlarm>{alarm, unknown}));
    QQuickItem* page = load("qrc:/common/qml/LogbookWidget/Pages/Alerts.qml");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->property("title").toString(), "Alerts log");
    EXPECT_TRUE(page->property("canDraw").toBool());
    EXPECT_FALSE(page->property("hasSettings").toBool());
    refreshWindow(page, 0, 4000000000.0);
    auto* alerts = hub->logbookAlertModel();
    ASSERT_TRUE(testsupport::waitFor([&] { return !alerts->isBusy(); }, 10000));
    ASSERT_EQ(alerts->rowCount(), 2);
    QList<QQuickItem*> icons;
    // Both rows have an icon item, even the one whose code has no picture, so two are waited for.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return (icons = testsupport::quickItems(item.get(), "alertIcon")).size() == 2; }, 5000));
    // The search need not return the icons in row order, so they are sorted by their height in the
    // scene: the first is then row 0.
    std::sort(icons.begin(), icons.end(),
              [](QQuickItem* a, QQuickItem* b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
    EXPECT_TRUE(icons[0]->isVisible());
    // The file name is made of the two digits of the code: "25" gives 2_5.png.
    EXPECT_EQ(icons[0]->property("source").toUrl().toString(), "qrc:/common/images/AlertsList/day/2_5.png");
    EXPECT_TRUE(testsupport::waitFor([&] { return icons[0]->property("status").toInt() == 1; }, 5000)) << "Image.Ready";
    EXPECT_FALSE(icons[1]->isVisible()) << "code \"5\" is no icon";
}

}  // namespace
}  // namespace logbook_test
