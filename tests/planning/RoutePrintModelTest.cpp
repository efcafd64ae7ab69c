// Route printing on a started core: the documents of the route list and of the route under
// edit, the model's switches, and the output through QPrinter into PDF files on a temporary
// medium (checked with pdfinfo, pdftotext and qpdf) and into an injected printer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <thread>

#include "common/HostFixture.h"
#include "common/HungListener.h"
#include "common/TestSupport.h"
#include "core/GuiRoot.h"
#include "core/Lookup.h"
#include "core/utils/AtomicWriter.h"
#include "core/utils/HandOver.h"
#include "core/utils/EcsUtils.h"
#include "planning/EditorFixture.h"
#include "planning/HTMLFormatter.h"
#include "planning/RoutePrintModel.h"
#include "planning/RoutesListModel.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

// Follows a route from the store to paper: RoutePrintModel builds an HTML document from the route
// list or the route under edit, and a click turns it into a PDF for a medium or a printer
// function. The fixture fixes the clock, the units and the medium's folder, so names and cells can
// be compared exactly. Documents and jobs finish on other threads, so the tests wait through
// documentOf and printed, which follow the model's signals. The last cases end the model while a
// print server, a medium or the painting is still at work.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using ecsUtils::latToStr;
using ecsUtils::lonToStr;
using korvel::ecs::AtomicWriter;
using korvel::ecs::settings::EcsSettings;
using Table = QList<QStringList>;

// Printed where a time does not exist: the arrival at the first waypoint, the departure from the
// last, or the departure of a route whose etd is 0.
const QString kNoTime = QStringLiteral("--.--.---- --:--");
// Printed for the first and the last waypoint, where no stay applies; the one-waypoint test shows
// it even with a stayTime of 600. secondsToString also gives it for a negative number.
const QString kNoStay = QStringLiteral("__d __h __m");

QString localTime(int64_t seconds)
{
    // Uses the time zone of the machine, as the printed page does, so the tests pass wherever they
    // run.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString("dd.MM.yyyy hh:mm");
}

// The tables of a printed page by title ("" for an untitled one): rows of cell texts, the
// header row first; a row title is the row's first cell.
QMap<QString, Table> tablesOf(const QString& html)
{
    const HTMLFormatter f;
    QMap<QString, Table> tables;
    // Cutting at each table's start leaves in piece 0 the text before the first table. Piece i
    // then begins with the rows of table i and ends with the title of the next, which is why a
    // title is sought at the end of the piece before.
    const QStringList pieces = html.split(f.kHtmlTableBeg);
    static const QRegularExpression titleAtEnd(QStringLiteral("<p style=\"font-weight:600; text-align:center;\">"
                                                              "([^<]*)</p>$"));
    // The lazy match ends at the nearest closing tag; a greedy one would take the whole table for
    // a single row. The dot stops at line breaks, so a row written over several lines would not be
    // found.
    static const QRegularExpression rowExp(QStringLiteral("<tr>(.*?)</tr>"));
    static const QRegularExpression cellExp(QStringLiteral("<td><p[^>]*>(.*?)</p></td>"));
    for (int i = 1; i < pieces.size(); ++i) {
        const auto title = titleAtEnd.match(pieces[i - 1]);
        const QString body = pieces[i].left(pieces[i].indexOf(f.kHtmlTableEnd));
        Table rows;
        for (auto r = rowExp.globalMatch(body); r.hasNext();) {
            QStringList cells;
            for (auto c = cellExp.globalMatch(r.next().captured(1)); c.hasNext();)
                cells << c.next().captured(1);
            rows << cells;
        }
        // QMap sorts by title, so keys() comes in alphabetical order whatever the order on the
        // page. Of two tables with the same title the later one replaces the earlier.
        tables.insert(title.hasMatch() ? title.captured(1) : QString(), rows);
    }
    return tables;
}

// A program of the PDF tools; the test fails naming the package when it is missing.
QString runTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        ADD_FAILURE() << program.toStdString() << " is missing: install "
                      << (program == "qpdf" ? "qpdf" : "poppler-utils") << " (scripts/setup)";
        return QString();
    }
    QProcess process;
    process.start(path, arguments);
    EXPECT_TRUE(process.waitForFinished(testsupport::scaled(60000))) << program.toStdString();
    if (exitCode)
        *exitCode = process.exitCode();
    // Output and error text come back together, so a caller can show the tool's complaint in its
    // own failure message.
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

struct RoutePrintTest : editortest::EditorTest
{
    RoutesEditModel* editor = nullptr;
    RoutesListModel* list = nullptr;
    // A model of the test's own and not the one the GUI holds, so a test can end it while the core
    // goes on.
    std::unique_ptr<RoutePrintModel> print;
    // Bound to the model in print; a test that makes a new model has to make a new spy as well.
    std::unique_ptr<QSignalSpy> info;
    QTemporaryDir media;

    void SetUp() override
    {
        EditorTest::SetUp();
        editor = korvel::ecs::lookup::guiRoot()->routesEditModel();
        list = korvel::ecs::lookup::guiRoot()->routesListModel();
        ASSERT_TRUE(editor && list);
        editor->initialize();
        QDir(media.path()).mkpath("USB");
        // The print model finds its media through the list model, so media index 0 means this
        // folder and any other index is out of range.
        list->setMediaDirs({media.path() + "/USB"});
        print = std::make_unique<RoutePrintModel>();
        print->setPrinterSource([] { return QVector<PrinterEntry>(); });
        // 9 December 2026, 14:05:30 local time.
        print->setClock([] { return QDateTime(QDate(2026, 12, 9), QTime(14, 5, 30), Qt::LocalTime); });
        info = std::make_unique<QSignalSpy>(print.get(), &RoutePrintModel::showInfo);
        // Nautical miles, cables and knots; the headings and numbers expected by the tests start
        // from these.
        setUnits(0, 0, 1);
    }
    void TearDown() override
    {
        // A test may have ended the model itself. Otherwise its job is waited for, so that the
        // reset below does not cut into a running print.
        if (print) {
            EXPECT_TRUE(routetest::waitUntil([this] { return !print->isPrinting(); }, 60000));
        }
        // Documents are made in Qt's global pool; that work has to be over before the core goes.
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(testsupport::scaled(10000)));
        print.reset();
        // The editor belongs to the core's GUI, so its edit is closed while the core still runs.
        if (editor && editor->isEditing())
            editor->btnCancelEditRouteClicked();
        EditorTest::TearDown();
    }

    void setUnits(int distance, int smallDistance, int speed)
    {
        // For the distance 0 is NM and 1 is km, for the small distance 0 is cables and 1 is
        // metres, for the speed 0 is km/h and 1 is knots.
        auto* ecs = env.app->GetSettings()->ecsSettings();
        ecs->setSetting(EcsSettings::UNITS_DISTANCE, distance, false);
        ecs->setSetting(EcsSettings::UNITS_SMALL_DISTANCE, smallDistance, false);
        ecs->setSetting(EcsSettings::UNITS_VESSEL_SPEED, speed, false);
    }
    // Opens an edit of the route in the GUI root's editor.
    void edit(std::shared_ptr<Route> route)
    {
        ASSERT_TRUE(store->addRoute(route));
        editor->setEditRoute(route);
        // Waits for both, because an editor that has not started yet may be idle as well, and
        // isBusy alone would end the wait too early.
        ASSERT_TRUE(routetest::waitUntil([this] { return editor->isEditing() && !editor->isBusy(); }));
    }
    // Waits for the document of the request just made.
    QString documentOf(const std::function<void()>& request)
    {
        // Made before the request runs, so a document that arrives within the call is counted and
        // wait is not left waiting for a second one.
        QSignalSpy changed(print.get(), &RoutePrintModel::documentChanged);
        request();
        EXPECT_TRUE(changed.count() > 0 || changed.wait(testsupport::scaled(20000)));
        return print->document();
    }
    QString routeDocument()
    {
        return documentOf([this] { print->prepareRouteToPrint(); });
    }
    QString lastInfo() const { return info->isEmpty() ? QString() : info->last().first().toString(); }
    // Prints and waits for the job's message.
    QString printed()
    {
        // A message of an earlier job would otherwise be taken for this one's.
        info->clear();
        print->onPrintClicked();
        // Printing must have ended and a message must have come. A click refused at once, for
        // instance for a bad media index, passes too, since it leaves its message without starting
        // a job.
        EXPECT_TRUE(routetest::waitUntil([this] { return !print->isPrinting() && !info->isEmpty(); }, 60000));
        return lastInfo();
    }
    // Hidden files are listed too, so that a leftover of an unfinished write under a dotted name
    // would show.
    QStringList mediumFiles() const { return QDir(media.path() + "/USB").entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(RoutePrintTest, DefaultsSettersAndCleanup)
{
    EXPECT_EQ(print->printerIndex(), 0);
    EXPECT_EQ(print->orientation(), 0);
    EXPECT_FALSE(print->getIsRoutePrint());
    EXPECT_FALSE(print->getIsOnlyNamed());
    EXPECT_EQ(print->document(), "");
    EXPECT_EQ(print->prevMode(), -1);
    EXPECT_EQ(print->mediaIndex(), -1);
    EXPECT_FALSE(print->isPrinting());
    EXPECT_EQ(print->generation(), 0u);
    // The columns run from 0 to 13. An index outside that range reads as false, and setting it
    // changes nothing.
    for (int i = 0; i < 14; ++i)
        EXPECT_TRUE(print->getColumnInclude(i)) << i;
    EXPECT_FALSE(print->getColumnInclude(14));
    EXPECT_FALSE(print->getColumnInclude(-1));
    print->setColumnInclude(14, true);
    EXPECT_FALSE(print->getColumnInclude(14));

    // Setters signal a change only; the document always.
    QSignalSpy prev(print.get(), &RoutePrintModel::prevModeChanged);
    QSignalSpy doc(print.get(), &RoutePrintModel::documentChanged);
    print->setPrevMode(1);
    print->setPrevMode(1);
    print->setDocument("x");
    print->setDocument("x");
    EXPECT_EQ(prev.count(), 1);
    EXPECT_EQ(doc.count(), 2);

    // The printer list: "Save to PDF", then the source's printers once asked.
    QSignalSpy lists(print.get(), &RoutePrintModel::printerListChanged);
    print->setPrinterSource([] { return QVector<PrinterEntry>{{"Bridge printer", {}}}; });
    EXPECT_TRUE(print->initialize());
    // The first call answers with what is known and starts the query. Its result comes with
    // printerListChanged, after which the second call has both entries.
    EXPECT_EQ(print->getPrinterList(), QStringList({"Save to PDF"}));
    ASSERT_TRUE(lists.count() == 1 || lists.wait(testsupport::scaled(10000)));
    EXPECT_EQ(print->getPrinterList(), QStringList({"Save to PDF", "Bridge printer"}));
    EXPECT_EQ(lists.count(), 1);
    EXPECT_EQ(lastInfo(), "List of print devices has updated");

    edit(editortest::straightRoute(L"r", 2));
    print->setColumnInclude(3, false);
    print->setIsOnlyNamed(true);
    print->setMediaIndex(0);
    print->onPrinterChanged(1);
    routeDocument();
    // 1 is landscape, chosen for the wide waypoint table of a route; the route list prints upright
    // with 0.
    EXPECT_EQ(print->orientation(), 1);
    const quint64 generation = print->generation();
    print->cleanup();
    EXPECT_EQ(print->prevMode(), -1);
    EXPECT_EQ(print->mediaIndex(), -1);
    EXPECT_FALSE(print->getIsRoutePrint());
    EXPECT_FALSE(print->getIsOnlyNamed());
    EXPECT_EQ(print->documentName(), "");
    EXPECT_EQ(print->orientation(), 0);
    EXPECT_TRUE(print->getColumnInclude(3));
    // cleanup leaves the formatter's empty page and not an empty string. It keeps the chosen
    // printer and is not counted as a document request, so the generation stays as it was.
    EXPECT_EQ(print->document(), HTMLFormatter().document());
    EXPECT_EQ(print->printerIndex(), 1);
    EXPECT_EQ(print->generation(), generation);
}

TEST_F(RoutePrintTest, FreeTextFunctions)
{
    EXPECT_EQ(secondsToString(86400 + 3600 + 61), "1d 1h 1m");
    // Seconds are cut off and not rounded: 3725 s is 1 h 2 min 5 s and prints without the 5, just
    // as 59 s prints as zero minutes.
    EXPECT_EQ(secondsToString(3600 + 125), "0d 1h 2m");
    EXPECT_EQ(secondsToString(-1), kNoStay);
    EXPECT_EQ(secondsToString(59), "0d 0h 0m");
    Waypoint wp;
    // The index counts from 0 and the printed number from 1, so index 2 without a name is "WP 3".
    EXPECT_EQ(waypointName(wp, 2), "WP 3");
    wp.name = L"Buoy";
    EXPECT_EQ(waypointName(wp, 2), "Buoy");

    EXPECT_EQ(routeColumns(), QStringList({"Name", "Author", "Modified", "Version", "ETD", "Length(NM)"}));
    setUnits(1, 0, 0);
    EXPECT_EQ(routeColumns().last(), "Length(km)");
    EXPECT_EQ(print->getRouteColumnList(),
              QStringList({"Name", "Latitude", "Longitude", "Turn radius(cbl)", "XTD PORT(cbl)", "XTD STB(cbl)",
                           "Speed(km/h)", "Leg geometry", "Leg distance(km)", "Leg direction (°)", "Stream",
                           "Stay time", "ETA", "ETD"}));
    setUnits(0, 1, 1);
    const QStringList metres = print->getRouteColumnList();
    EXPECT_EQ(metres[3], "Turn radius(m)");
    EXPECT_EQ(metres[6], "Speed(kn)");
    EXPECT_EQ(metres[8], "Leg distance(NM)");

    Route route = routetest::fullRoute();
    const QStringList info = routeInfo(route);
    EXPECT_EQ(info[0], QString::fromStdWString(route.name));
    EXPECT_EQ(info[2], localTime(route.changedTime));
    EXPECT_EQ(info[3], "7");
    EXPECT_EQ(info[4], localTime(route.etd));
    // The expected length is the sum of both legs from the positions, in metres and divided by
    // 1852, as the column's unit is NM here.
    const double metresLong = route.waypoints[0].position.distanceTo(route.waypoints[1].position) +
                              route.waypoints[1].position.distanceTo(route.waypoints[2].position);
    EXPECT_EQ(info[5], QString::number(metresLong / 1852.0, 'f', 3));
    route.changedTime = 0;
    route.etd = 0;
    route.waypoints.resize(1);
    // mid(2) skips the name and the author. A change time of 0 prints "N/D" and a departure of 0
    // the empty time pattern; one waypoint has no leg, so the length is 0.000.
    EXPECT_EQ(routeInfo(route).mid(2), QStringList({"N/D", "7", kNoTime, "0.000"}));
}

TEST_F(RoutePrintTest, RouteDocumentTablesFromTheRouteUnderEdit)
{
    auto route = std::make_shared<Route>(routetest::fullRoute(L"full"));
    // With a departure set, the schedule has times to print; without one the ETA and ETD cells
    // would have nothing to compare.
    route->etd = 1765280000;
    edit(route);
    const Route& edited = *editor->editableRoute();
    // Copied by value, so the expected times stay put even if the editor works out its schedule
    // again while the document is made.
    const std::vector<WaypointSchedule> schedule = *editor->routeWaypointSchedule();
    ASSERT_EQ(schedule.size(), 3u);

    const auto tables = tablesOf(routeDocument());
    EXPECT_TRUE(print->getIsRoutePrint());
    EXPECT_EQ(print->orientation(), 1);
    // In the sorted order of the map, not in the order of the page.
    ASSERT_EQ(tables.keys(), QStringList({"Description", "Events", "Route waypoints"}));
    EXPECT_TRUE(print->document().contains("ROUTE INFORMATION"));

    // Every route text escaped.
    const Table description = tables["Description"];
    ASSERT_EQ(description.size(), 2);
    EXPECT_EQ(description[1][0], QString::fromStdWString(edited.name).toHtmlEscaped());
    EXPECT_EQ(description[1][1], QString::fromStdWString(edited.author).toHtmlEscaped());

    const Table waypoints = tables["Route waypoints"];
    // The header row and one row for each of the three waypoints.
    ASSERT_EQ(waypoints.size(), 4);
    EXPECT_EQ(waypoints[0].size(), 14);
    const Waypoint& w0 = edited.waypoints[0];
    const QStringList first = waypoints[1];
    EXPECT_EQ(first[0], QString::fromStdWString(w0.name).toHtmlEscaped());
    EXPECT_EQ(first[1], latToStr(w0.position.latitude()));
    EXPECT_EQ(first[2], lonToStr(w0.position.longitude()));
    // The route holds nautical miles and the page shows cables, ten to the mile: a radius of 0.05
    // prints as 0.50.
    EXPECT_EQ(first[3], QString::number(w0.turnRadius * 10, 'f', 2));
    EXPECT_EQ(first[5], QString::number(w0.xtdStarboard * 10, 'f', 2));
    EXPECT_EQ(first[6], QString::number(w0.plannedSpeed, 'f', 2));
    const double leg = w0.position.distanceTo(edited.waypoints[1].position) / 1852.0;
    EXPECT_EQ(first[8], QString::number(leg, 'f', 2));
    EXPECT_EQ(first[9], QString::number(w0.position.azimuthTo(edited.waypoints[1].position), 'f', 1));
    // There is neither a stay nor an arrival before the departure, so columns 11 and 12 show the
    // empty patterns and the schedule begins with column 13.
    EXPECT_EQ(first[11], kNoStay);
    EXPECT_EQ(first[12], kNoTime);
    EXPECT_EQ(first[13], localTime(schedule[0].etd));
    const QStringList middle = waypoints[2];
    EXPECT_EQ(middle[0], "WP 2");
    EXPECT_EQ(middle[11], secondsToString(edited.waypoints[1].stayTime));
    EXPECT_EQ(middle[12], localTime(schedule[1].eta));
    EXPECT_EQ(middle[13], localTime(schedule[1].etd));
    const QStringList last = waypoints[3];
    // No leg follows the last waypoint, so its distance and direction are zeros and not empty
    // cells.
    EXPECT_EQ(last.mid(8, 2), QStringList({"0.00", "0.0"}));
    EXPECT_EQ(last[11], kNoStay);
    EXPECT_EQ(last[12], localTime(schedule[2].eta));
    EXPECT_EQ(last[13], kNoTime);
    for (int n = 0; n < 3; ++n) {
        const Waypoint& wp = edited.waypoints[size_t(n)];
        // 0 prints as RL and 1 as GC; any other value leaves the cell empty.
        EXPECT_EQ(waypoints[n + 1][7], wp.legGeometry == 0 ? "RL" : wp.legGeometry == 1 ? "GC" : "") << n;
        EXPECT_EQ(waypoints[n + 1][10], wp.isStreamUp ? "↓" : "↑") << n;
    }

    // The event of the unnamed waypoint, its row titled with that row's first text.
    const Table events = tables["Events"];
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0],
              QStringList({"&nbsp;", "Latitude", "Longitude", "Description", "Warning distance(NM)", "Warning time"}));
    const RouteEventMark& mark = edited.waypoints[1].eventMarks[0];
    EXPECT_EQ(
        events[1],
        QStringList({QStringLiteral("WP 2"), latToStr(mark.position.latitude()), lonToStr(mark.position.longitude()),
                     QString::fromStdWString(mark.description).toHtmlEscaped(),
                     QString::number(mark.warningDistance, 'f', 2), QString::number(mark.warningTime)}));

    // Other units.
    setUnits(1, 1, 0);
    // The units are read when a document is made, so the same edit gives new numbers and headings
    // without a change to the route.
    const auto metric = tablesOf(routeDocument());
    const QStringList firstMetric = metric["Route waypoints"][1];
    // Metres are printed with one decimal where cables have two: 0.05 NM is 92.6 m or 0.50 cables.
    EXPECT_EQ(firstMetric[3], QString::number(w0.turnRadius * 1852.0, 'f', 1));
    EXPECT_EQ(firstMetric[6], QString::number(w0.plannedSpeed * 1.852, 'f', 2));
    EXPECT_EQ(firstMetric[8], QString::number(leg * 1.852, 'f', 2));
    EXPECT_EQ(metric["Events"][1][4], QString::number(mark.warningDistance * 1.852, 'f', 2));
    EXPECT_EQ(metric["Description"][0][5], "Length(km)");
}

TEST_F(RoutePrintTest, SwitchesShapeTheWaypointAndEventTables)
{
    auto route = std::make_shared<Route>(routetest::fullRoute(L"switches"));
    // The event marks are now on the unnamed second waypoint and on the named third one, so the
    // switch for named waypoints has one event to drop and one to keep.
    route->waypoints[2].eventMarks = route->waypoints[1].eventMarks;
    edit(route);

    print->setIsOnlyNamed(true);
    auto tables = tablesOf(routeDocument());
    // The header and the two named waypoints; the second one, printed as "WP 2" otherwise, is left
    // out.
    ASSERT_EQ(tables["Route waypoints"].size(), 3);
    EXPECT_NE(tables["Route waypoints"][2][0], "WP 2");
    ASSERT_EQ(tables["Events"].size(), 2);
    EXPECT_EQ(tables["Events"][1][0], tables["Route waypoints"][2][0]);

    // Every column off: an empty table; the event rows have empty titles.
    print->setIsOnlyNamed(false);
    for (int i = 0; i < 14; ++i)
        print->setColumnInclude(i, false);
    const QString html = routeDocument();
    tables = tablesOf(html);
    EXPECT_TRUE(tables["Route waypoints"].isEmpty());
    // The table's start is followed directly by its end: with all columns off there are no rows at
    // all, not rows without cells.
    EXPECT_TRUE(html.contains("Route waypoints</p>" + HTMLFormatter().kHtmlTableBeg + "</table>"));
    ASSERT_EQ(tables["Events"].size(), 3);
    EXPECT_EQ(tables["Events"][1][0], "");

    // Some columns: kept in their order.
    for (int i : {0, 6, 13})
        print->setColumnInclude(i, true);
    tables = tablesOf(routeDocument());
    EXPECT_EQ(tables["Route waypoints"][0], QStringList({"Name", "Speed(kn)", "ETD"}));
}

TEST_F(RoutePrintTest, OneWaypointRouteAndTheLatestRequestWins)
{
    auto single = editortest::straightRoute(L"single", 1);
    single->waypoints[0].stayTime = 600;
    edit(single);
    const auto tables = tablesOf(routeDocument());
    // One waypoint is first and last at once: no leg follows, nothing is arrived at or departed
    // from, and the stay of 600 s is not printed.
    const QStringList row = tables["Route waypoints"][1];
    EXPECT_EQ(row.mid(8, 2), QStringList({"0.00", "0.0"}));
    EXPECT_EQ(row.mid(11), QStringList({kNoStay, kNoTime, kNoTime}));
    EXPECT_EQ(tables["Description"][1][5], "0.000");

    // Two quick requests: only the second one's document is kept.
    ASSERT_TRUE(store->addRoute(editortest::straightRoute(L"listed", 2)));
    QSignalSpy changed(print.get(), &RoutePrintModel::documentChanged);
    print->prepareRouteToPrint();
    const QString list = documentOf([this] { print->prepareRouteListToPrint(); });
    // The first request's work may end after the second's. Once the pool is empty and its events
    // have run, a count of 1 shows that the older result was dropped and not just late.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(testsupport::scaled(10000)));
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(list.contains("ROUTE LIST"));
    // The file name's beginning; the date and time are added when it is printed.
    EXPECT_EQ(print->documentName(), "Route_list_");
}

TEST_F(RoutePrintTest, RouteListDocumentAndMissingPieces)
{
    // An empty store makes no document.
    print->prepareRouteListToPrint();
    // A signal that must not come cannot be waited for. The pool is emptied and the waiting events
    // are run instead, after which a document would have arrived.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(testsupport::scaled(10000)));
    QCoreApplication::processEvents();
    EXPECT_EQ(print->document(), "");
    EXPECT_TRUE(env.logged("collection is nullptr", 4));

    auto a = editortest::straightRoute(L"a", 3);
    a->name = L"<b>&Co";
    a->author = L"Mate";
    auto b = editortest::straightRoute(L"b", 1);
    ASSERT_TRUE(store->addRoute(a));
    ASSERT_TRUE(store->addRoute(b));
    print->setPrevMode(0);
    const QString html = documentOf([this] { print->prepareRouteListToPrint(); });
    // The list's table has no title, so tablesOf files it under the empty string.
    const Table rows = tablesOf(html)[""];
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], routeColumns());
    EXPECT_EQ(rows[1][0], "&lt;b&gt;&amp;Co");
    EXPECT_EQ(rows[2][5], "0.000");
    EXPECT_EQ(print->orientation(), 0);
    EXPECT_FALSE(print->getIsRoutePrint());

    // Nothing under edit: nothing happens.
    const quint64 generation = print->generation();
    print->prepareRouteToPrint();
    // The request is counted even with nothing under edit, but the list's document and the route
    // flag stay as they were.
    EXPECT_EQ(print->generation(), generation + 1);
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(testsupport::scaled(10000)));
    QCoreApplication::processEvents();
    EXPECT_EQ(print->document(), html);
    EXPECT_FALSE(print->getIsRoutePrint());
}

TEST(RoutePrintWithoutGui, MissingPiecesAreReported)
{
    // initializeCore is not called, so there is neither a GUI nor a route store, and each entry
    // point of the model has to cope with that on its own.
    testsupport::HostEnv env;
    RoutePrintModel print;
    QSignalSpy info(&print, &RoutePrintModel::showInfo);
    print.prepareRouteToPrint();
    EXPECT_EQ(info.last().first().toString(), "User interface not available");
    EXPECT_TRUE(env.logged("GUI is nullptr"));
    print.onPrintClicked();
    EXPECT_EQ(info.last().first().toString(), "Print failure: user interface not available");
    print.prepareRouteListToPrint();
    EXPECT_TRUE(env.logged("routes is nullptr"));
    EXPECT_EQ(print.document(), "");
    EXPECT_FALSE(print.isPrinting());
}

struct RoutePdfTest : RoutePrintTest
{
    // A printer that prints the PDF it is handed into the file `out`.
    static PrinterEntry::Print intoFile(const QString& out)
    {
        // The path is captured by value, because the model keeps the function and calls it on
        // another thread after this one has returned. An empty answer means success, any other
        // text is the reason of the failure.
        return [out](const QByteArray& pdf, const QString&) {
            QFile file(out);
            return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size() ? QString() : file.errorString();
        };
    }
    QString pdfPages(const QString& path, bool landscape)
    {
        // Gives an empty string when the page is A4 and turned as asked, otherwise a text saying
        // what is wrong, so a comparison with "" prints the reason. Of 842 x 595 pts the width is
        // larger, which makes the page landscape.
        const QString out = runTool("pdfinfo", {path});
        const auto size = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts \(A4\))").match(out);
        if (!size.hasMatch())
            return "not A4: " + out;
        const bool wide = size.captured(1).toDouble() > size.captured(2).toDouble();
        return wide == landscape ? QString() : "orientation: " + out;
    }
    void expectValidPdf(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(file.read(5), "%PDF-");
        // Starts at -1 because runTool leaves it alone when the tool is missing; the check for 0
        // then fails as well.
        int code = -1;
        const QString out = runTool("qpdf", {"--check", path}, &code);
        EXPECT_EQ(code, 0) << out.toStdString();
    }
};

TEST_F(RoutePdfTest, RouteAndRouteListSavedOnTheMedium)
{
    auto route = editortest::straightRoute(L"sea", 3);
    route->name = L"Sea Trial";
    route->version = 4;
    route->waypoints[1].name = L"Skarholm";
    edit(route);
    // Three columns, so that no text of them is broken across lines.
    for (int i = 3; i < 14; ++i)
        print->setColumnInclude(i, false);
    routeDocument();
    print->setMediaIndex(0);
    EXPECT_EQ(printed(), "Document sent to media");
    // The route's name with its space replaced, its version 4, then the date and time of the fixed
    // clock.
    const QString file = media.path() + "/USB/Sea_Trial_4_09.12.26_14-05-30";
    EXPECT_EQ(mediumFiles(), QStringList{"Sea_Trial_4_09.12.26_14-05-30"});
    expectValidPdf(file);
    EXPECT_EQ(pdfPages(file, true), "");
    // The dash sends the text to standard output, where runTool reads it, so no further file
    // appears on the medium.
    const QString text = runTool("pdftotext", {file, "-"});
    for (const char* expected : {"ROUTE INFORMATION", "Sea Trial", "Skarholm"})
        EXPECT_TRUE(text.contains(expected)) << expected << " in " << text.toStdString();

    ASSERT_TRUE(store->addRoute(editortest::straightRoute(L"other", 2)));
    print->cleanup();
    documentOf([this] { print->prepareRouteListToPrint(); });
    // cleanup has set the media index back to -1, so the medium has to be chosen again before the
    // next print.
    print->setMediaIndex(0);
    EXPECT_EQ(printed(), "Document sent to media");
    const QString listFile = media.path() + "/USB/Route_list_09.12.26_14-05-30";
    expectValidPdf(listFile);
    EXPECT_EQ(pdfPages(listFile, false), "");
    EXPECT_TRUE(runTool("pdftotext", {listFile, "-"}).contains("ROUTE LIST"));
}

TEST_F(RoutePdfTest, RouteTextsPrintLiterallyAndNamesStayOnTheMedium)
{
    auto route = editortest::straightRoute(L"odd", 2);
    route->name = L"<b>&Co a/b";
    route->version = 1;
    route->waypoints[0].name = L"<Quay>&\"1\"";
    edit(route);
    for (int i = 1; i < 14; ++i)
        print->setColumnInclude(i, false);
    routeDocument();
    print->setMediaIndex(0);
    EXPECT_EQ(printed(), "Document sent to media");
    // The angle brackets, the space and the slash become underscores and the ampersand stays. A
    // slash kept in the name would point into a folder "a" that does not exist on the medium.
    const QString name = "_b_&Co_a_b_1_09.12.26_14-05-30";
    ASSERT_EQ(mediumFiles(), QStringList{name});
    // The texts are escaped in the HTML, so the painted page shows their brackets and quotes as
    // typed and does not take them for markup.
    const QString text = runTool("pdftotext", {media.path() + "/USB/" + name, "-"});
    EXPECT_TRUE(text.contains("<b>&Co a/b")) << text.toStdString();
    EXPECT_TRUE(text.contains("<Quay>&\"1\"")) << text.toStdString();
}

TEST_F(RoutePdfTest, FailuresOfTheMediumLeaveNoFile)
{
    // Forty waypoints give a document whose PDF is larger than the 2000 bytes allowed below, so
    // the write is cut off part of the way.
    edit(editortest::straightRoute(L"fail", 40));
    routeDocument();
    // No medium has been chosen yet, so the index is still -1. There is one medium, which makes
    // index 1 just as wrong further down.
    EXPECT_EQ(printed(), "Print failure: incorrect media index");
    EXPECT_TRUE(env.logged("bad index", 4));
    print->setMediaIndex(1);
    EXPECT_EQ(printed(), "Print failure: incorrect media index");
    print->setMediaIndex(0);

    rlimit limit{};
    // Kept so that the first case can put the limit back; it applies to the whole test process.
    getrlimit(RLIMIT_FSIZE, &limit);
    const QString usb = media.path() + "/USB";
    struct Case
    {
        const char* what;
        std::function<void()> arrange, restore;
    };
    const Case cases[] = {
        {"a full medium",
         [&] {
             // A write beyond the limit raises SIGXFSZ, which by default ends the process. With
             // the signal ignored the write fails with an error instead, as it would on a full
             // medium.
             std::signal(SIGXFSZ, SIG_IGN);
             // Only the soft limit is lowered. A process without privileges could not raise the
             // hard one again, and the restore would fail.
             const rlimit small{2000, limit.rlim_max};
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] { setrlimit(RLIMIT_FSIZE, &limit); }},
        {"a file where the medium's directory belongs",
         [&] {
             // The folder has to go first, as a file cannot be created under the name of an
             // existing directory.
             QDir(usb).removeRecursively();
             QFile(usb).open(QIODevice::WriteOnly);
         },
         [&] {
             // The other way round: mkpath cannot make the folder while a file holds its name.
             QFile::remove(usb);
             QDir().mkpath(usb);
         }},
        {"a vanished medium", [&] { QDir(usb).removeRecursively(); }, [&] { QDir().mkpath(usb); }},
    };
    for (const Case& c : cases) {
        c.arrange();
        const QString message = printed();
        // Put right before anything is checked: the limit would also strike files the test itself
        // writes, and the folder must exist again to be listed.
        c.restore();
        EXPECT_EQ(message, "Print failure: cannot write file") << c.what;
        EXPECT_TRUE(mediumFiles().isEmpty()) << c.what << ": " << mediumFiles().join(", ").toStdString();
    }
    // The same model prints again after three failures, so none of them has left it stuck.
    EXPECT_EQ(printed(), "Document sent to media");
}

TEST_F(RoutePdfTest, AnInjectedPrinterPrints)
{
    const QString out = media.path() + "/printer.pdf";
    // The model keeps the printer functions until TearDown, when the locals of this test are gone;
    // hence the shared pointer here and the path captured by value.
    auto titles = std::make_shared<QStringList>();
    print->setPrinterSource([out, titles] {
        const PrinterEntry::Print printer = intoFile(out);
        return QVector<PrinterEntry>{
            {"Bridge printer",
             [printer, titles](const QByteArray& pdf, const QString& title) {
                 *titles << title;
                 return printer(pdf, title);
             }},
            {"Jammed printer", [](const QByteArray&, const QString&) { return QStringLiteral("paper jam"); }}};
    });
    print->initialize();
    QSignalSpy lists(print.get(), &RoutePrintModel::printerListChanged);
    print->updatePrinterLists();
    ASSERT_TRUE(lists.count() == 1 || lists.wait(testsupport::scaled(10000)));
    edit(editortest::straightRoute(L"p", 2));
    routeDocument();
    // Index 0 is "Save to PDF" and the two printers are 1 and 2, so 3 is one past the end.
    print->onPrinterChanged(3);
    info->clear();
    // Called directly because a click without a valid printer gives no message, and printed()
    // would wait for one until its time ran out.
    print->onPrintClicked();
    EXPECT_FALSE(print->isPrinting());
    EXPECT_TRUE(info->isEmpty());

    print->onPrinterChanged(2);
    EXPECT_EQ(printed(), "Print failure: printer not available");
    // The printer's own words go to the log, while the user gets a general message.
    EXPECT_TRUE(env.logged("not taken: paper jam", 4));

    print->onPrinterChanged(1);
    EXPECT_EQ(printed(), "Print job has formed");
    // The printer receives as title the name a file would have had: the route's name, its version
    // 0 and the clock's time.
    EXPECT_EQ(*titles, QStringList{"Straight_0_09.12.26_14-05-30"});
    expectValidPdf(out);
    EXPECT_EQ(pdfPages(out, true), "");
    EXPECT_TRUE(runTool("pdftotext", {out, "-"}).contains("ROUTE INFORMATION"));
}

// The print server may take minutes to answer, or never answer: the start asks it nothing, the
// list is asked off the window's thread when the page first shows it (answered at once with what
// is known), and a print to a printer makes and points its printer off it too. Qt loads its print
// support at the first use without a guard: the list and the printer are used on one thread.
TEST_F(RoutePdfTest, ThePrintServerIsAskedNothingAtTheStartNorOnTheWindowsThread)
{
    const QString out = media.path() + "/printer.pdf";
    // The test's thread, which also makes the model and so plays the part of the window's thread.
    QThread* const window = QThread::currentThread();
    // Counted on one thread and read on another, hence atomic; shared because the model keeps the
    // function beyond this test's body.
    auto asked = std::make_shared<std::atomic<int>>(0);
    auto onWindow = std::make_shared<std::atomic<int>>(0);
    auto listedOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    auto printedOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    print->setPrinterSource([out, window, asked, onWindow, listedOn, printedOn] {
        ++*asked;
        *onWindow += QThread::currentThread() == window ? 1 : 0;
        *listedOn = QThread::currentThread();
        return QVector<PrinterEntry>{
            {"Bridge printer", [out, window, onWindow, printedOn](const QByteArray& pdf, const QString& title) {
                 *onWindow += QThread::currentThread() == window ? 1 : 0;
                 *printedOn = QThread::currentThread();
                 return intoFile(out)(pdf, title);
             }}};
    });
    print->initialize();
    EXPECT_EQ(*asked, 0) << "the start asks the print server nothing";
    QSignalSpy lists(print.get(), &RoutePrintModel::printerListChanged);
    EXPECT_EQ(print->getPrinterList(), QStringList({"Save to PDF"})) << "answered at once";
    ASSERT_TRUE(lists.count() == 1 || lists.wait(testsupport::scaled(10000)));
    EXPECT_EQ(print->getPrinterList(), QStringList({"Save to PDF", "Bridge printer"}));
    // The second reading of the list was served from what is known and did not ask again.
    EXPECT_EQ(*asked, 1);
    edit(editortest::straightRoute(L"p", 2));
    routeDocument();
    print->onPrinterChanged(1);
    EXPECT_EQ(printed(), "Print job has formed");
    expectValidPdf(out);
    EXPECT_EQ(*onWindow, 0) << "the print server asked on the window's thread";
    // Equal pointers mean that one thread did both; the zero above shows that it is not the
    // window's.
    EXPECT_EQ(listedOn->load(), printedOn->load()) << "the print support used from two threads";
}

// The application ends while a printer's job waits for its print server, which answers after
// that (a program of its own, print_after_end): the job paints nothing then, as painting uses the
// application's fonts, which went with it; the printer gets the document painted before.
TEST_F(RoutePdfTest, APrintServerAnsweringAfterTheApplicationsEndFindsNothingToPaint)
{
    const QString out = media.path() + "/printer.pdf";
    QProcess program;
    // Puts the error output into what readAll returns, so a failed check below shows the program's
    // own complaint.
    program.setProcessChannelMode(QProcess::MergedChannels);
    // The thread left behind at the end is never deleted, as the application that would has gone.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Appended to the options already set, since an insert replaces the variable's whole value.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ECS_PRINT_AFTER_END), {media.filePath(QStringLiteral("cups.sock")), out});
    ASSERT_TRUE(program.waitForFinished(testsupport::scaled(60000)));
    const std::string output = QString::fromLocal8Bit(program.readAll()).toStdString();
    // waitForFinished also returns true after a crash, so the way of ending is checked apart from
    // the exit code.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(program.exitCode(), 0) << output;
    EXPECT_NE(output.find("printed"), std::string::npos) << output;
    expectValidPdf(out);
    EXPECT_TRUE(runTool("pdftotext", {out, "-"}).contains("Skarholm light"));
}

// A medium whose writes hang: the writer's step waits until the case lets go, or ten seconds.
struct HeldMedium
{
    std::mutex mutex;
    std::condition_variable letGo;
    // Set by the writer's thread when it reaches its write step. This flag and free are guarded by
    // mutex.
    bool held = false;
    bool free = false;

    AtomicWriter::Fault fault()
    {
        // The function captures this, so the object has to outlive any write that may still call
        // it.
        return [this](AtomicWriter::Step step, const QString&) {
            // An empty answer means no fault. The other steps pass at once, and after the release
            // the write itself goes on as usual.
            if (step != AtomicWriter::Step::Write)
                return QString();
            std::unique_lock<std::mutex> lock(mutex);
            held = true;
            // The predicate covers a release that came before the wait began, as well as waking
            // without a reason. The time limit keeps a test that failed early from leaving the
            // thread stuck.
            letGo.wait_for(lock, std::chrono::milliseconds(testsupport::scaled(10000)), [this] { return free; });
            return QString();
        };
    }
    bool isHeld()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return held;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Changed under the lock, so the writer cannot test it and fall asleep between the change
        // and the notification.
        free = true;
        letGo.notify_all();
    }
};

// Work held by an outside party holds neither the model's end nor the application's, whose end
// waits for Qt's global pool without a bound. A PDF still saves while the printer list hangs, and
// one held past the model's end lands whole.
TEST_F(RoutePdfTest, HeldWorkHoldsNeitherTheModelsEndNorTheApplications)
{
    edit(editortest::straightRoute(L"held", 20));
    const QString usb = media.path() + "/USB/";
    const QString pdf = usb + "Straight_0_09.12.26_14-05-30";
    HeldMedium medium;
    // Each case ends its model, so each needs a new one with its own clock and spy. No printer
    // source is set here, unlike in SetUp, so the model turns to the print server, which is the
    // hanging one.
    const auto newModel = [this] {
        print = std::make_unique<RoutePrintModel>();
        print->setClock([] { return QDateTime(QDate(2026, 12, 9), QTime(14, 5, 30), Qt::LocalTime); });
        info = std::make_unique<QSignalSpy>(print.get(), &RoutePrintModel::showInfo);
        print->initialize();
        routeDocument();
    };
    struct Case
    {
        const char* what;
        std::function<void()> hold;
        // Tells the loop which party to watch: the print server when true, the medium when false.
        bool byServer;
    };
    const Case cases[] = {
        {"the printer list from a print server that never answers",
         [&] {
             // This call starts the query that will hang, and the save that follows has to finish
             // beside it.
             EXPECT_EQ(print->getPrinterList(), QStringList{"Save to PDF"});
             // Saving onto a medium needs no print server.
             print->setMediaIndex(0);
             EXPECT_EQ(printed(), "Document sent to media");
             expectValidPdf(pdf);
             // The last case writes under the same name, so this file has to go, or the final wait
             // would take it for that one.
             QFile::remove(pdf);
         },
         true},
        {"a printer's job on that server",
         [&] {
             print->setPrinterSource(
                 [] { return QVector<PrinterEntry>{RoutePrintModel::systemPrinter("Bridge printer")}; });
             QSignalSpy lists(print.get(), &RoutePrintModel::printerListChanged);
             print->updatePrinterLists();
             ASSERT_TRUE(lists.count() == 1 || lists.wait(testsupport::scaled(10000)));
             print->onPrinterChanged(1);
             // Not through printed(), as the job gets no answer and so no message would come.
             print->onPrintClicked();
         },
         true},
        {"a PDF's job on a medium that holds its write",
         [&] {
             // Set before the click, so the job meets it at its first write.
             print->writer().setFault(medium.fault());
             print->setMediaIndex(0);
             print->onPrintClicked();
         },
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made before the model, so that its first question already goes to this server; the
        // number gives each case a socket path of its own.
        testsupport::HungPrintServer server(media.filePath(QStringLiteral("cups%1.sock").arg(n++)));
        newModel();
        c.hold();
        // The model's end proves something only once the work is really held; without this wait it
        // might come before the job had reached the server or the medium.
        ASSERT_TRUE(testsupport::waitFor([&] { return c.byServer ? server.asked() : medium.isHeld(); }, 10000));
        QElapsedTimer ending;
        ending.start();
        print.reset();
        // Well below the ten seconds for which the medium holds its write, so an end that sat the
        // hold out would fail here.
        EXPECT_LT(ending.elapsed(), 5000) << "the model's end waited";
        // Asked with a limit, because an application's end would wait for this pool without one;
        // work still held there would keep the program from closing.
        EXPECT_TRUE(korvel::ecs::waitForPool(*QThreadPool::globalInstance(), testsupport::scaled(1000)))
            << "the application's end would wait";
    }
    // Released only now, after the model's end has been measured with the write still held.
    medium.release();
    // The PDF left behind at the model's end is written whole.
    ASSERT_TRUE(testsupport::waitFor([&] { return mediumFiles() == QStringList{QFileInfo(pdf).fileName()}; }, 20000))
        << mediumFiles().join(", ").toStdString();
    expectValidPdf(pdf);
    // What was left behind ends once let go of.
    EXPECT_TRUE(testsupport::waitFor(
        [] {
            // The left-behind threads are known by their names. They have to end before this test
            // returns, as the writer's thread uses medium, which is a local here.
            const QStringList names = testsupport::threadNames();
            return !names.contains("Print support") && !names.contains("Print to PDF") &&
                   !names.contains("PDF to medium");
        },
        20000))
        << testsupport::threadNames().join(", ").toStdString();
    // And its object is deleted once the loop hears of its end.
    QCoreApplication::processEvents();
}

// The job's thread ends before the model goes; its report is then dropped. A PDF being painted is
// finished first however long it takes (painting uses the application's fonts, which go with the
// application): a long route outlasts the bound the end keeps for the print server and the medium.
TEST_F(RoutePdfTest, ConcurrentJobAndTheModelsEnd)
{
    edit(editortest::straightRoute(L"end", 800));
    routeDocument();
    print->setMediaIndex(0);
    QSignalSpy printing(print.get(), &RoutePrintModel::isPrintingChanged);
    // Called directly and not through printed(), so that the test goes on while the job runs.
    print->onPrintClicked();
    EXPECT_TRUE(print->isPrinting());
    // A second click while printing is ignored.
    print->onPrintClicked();
    EXPECT_TRUE(env.logged("print job already in progress", 3));
    // One signal for the start; the refused click adds none, and the job's end is not heard
    // because no events have run since.
    EXPECT_EQ(printing.count(), 1);
    QElapsedTimer ending;
    ending.start();
    print.reset();
    // Printed for information and not checked against a limit, since the painting time depends on
    // the machine.
    std::printf("[ figures  ] the model's end took %lld ms\n", static_cast<long long>(ending.elapsed()));
    // Written when the end returns: the painting was done before it.
    EXPECT_EQ(mediumFiles(), QStringList{"Straight_0_09.12.26_14-05-30"}) << "painting left running";
}

}  // namespace
