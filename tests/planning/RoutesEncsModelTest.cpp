// The ENC cells along a route over the engine stand-in's coverage search, its border layer and
// geodesy: the table's values, the search and its refusals, borders, centring and the CSV export.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <csignal>
#include <sys/resource.h>

#include "ChartData.h"
#include "FakeLayers.h"
#include "FakeSencManager.h"
#include "planning/EditorFixture.h"
#include "planning/RoutesEncsModel.h"
#include "common/TestSupport.h"

// Drives the ENC table through its public calls against fake cells, a fake scene and a scripted
// engine, then reads back rows, signals, log lines and CSV bytes. The base fixture fills a chart
// store with two datasets that share a cell and gives the model a route; the derived one adds a
// temporary directory, a fixed clock and a finished search. Searches and exports go on after the
// call returns, so tests wait for the model to stop being busy before they look at results. Cells
// are held by shared pointer: a changed attribute reaches the existing rows without a new search.
ECS_STARTS_THREADS;

namespace {

using korvel::ecs::AtomicWriter;
using korvel::ecs::gui::RoutesEncsModel;
using Roles = RoutesEncsModel::Roles;
using CellPtr = std::shared_ptr<sim::FakeChartCell>;

// Update dates: 1 June 2024 and 2 February 2025, noon UTC.
constexpr qint64 kJune2024Ms = 1717243200000;
constexpr qint64 kFeb2025Ms = 1738497600000;

// Formats in local time. Both constants lie at noon UTC, so the calendar day is the same in any
// zone less than twelve hours from UTC.
QString day(qint64 ms, const char* format = "dd.MM.yyyy")
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(format);
}

// A cell of 0.2° × 0.4° whose south-west corner is at (south, west).
CellPtr makeCell(const QString& name, const QString& dataset, double south = 54.4, double west = 2.8)
{
    // Position, edition and update number go in twice, as plain fields and as attributes. Tests of
    // missing values touch the attributes alone: centring stops working without CA_EastLongitude
    // although the east field is still set. The default cell spans 54.4 to 54.6 north and 2.8 to
    // 3.2 east.
    auto cell = std::make_shared<sim::FakeChartCell>();
    cell->name = name;
    cell->dataset = dataset;
    cell->south = south;
    cell->west = west;
    cell->north = south + 0.2;
    cell->east = west + 0.4;
    cell->edition = 3;
    cell->update = 2;
    auto& a = cell->attributes;
    a.setValue(CA_Edition, 3u);
    a.setValue(CA_UpdateNumber, 2u);
    a.setValue(CA_UpdateDate, qulonglong(kJune2024Ms));
    a.setValue(CA_SouthLatitude, cell->south);
    a.setValue(CA_WestLongitude, cell->west);
    a.setValue(CA_NorthLatitude, cell->north);
    a.setValue(CA_EastLongitude, cell->east);
    a.setValue(CA_Information, QStringLiteral("General chart"));
    a.setValue(CA_Official, true);
    return cell;
}

// A ";"-separated file with quoted fields (RFC 4180 with ";"), one list per record.
QList<QStringList> readCsv(const QByteArray& bytes)
{
    // Walks the text once, with a flag for being inside quotes. Separators and line feeds inside
    // quotes belong to the field, so "x;""y""" is the single field x;"y".
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // The doubled quote is looked for before the closing one; in the other order its first
            // half would end the field. The extra increment skips the second half.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            record << field;
            field.clear();
        } else if (c == '\n') {
            // A record counts once its line feed is read, so a last line without one would be
            // lost. The list takes a copy, which is why the record can be cleared and used again.
            records << (record << field);
            record.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return records;
}

// A border layer that refuses every change.
class RefusingBorderLayer : public sim::FakeLayer, public ICellBoundaryLayer
{
public:
    using FakeLayer::FakeLayer;
    bool showCellBoundaries(const std::vector<IChartCellSP>&) override { return false; }
    bool hideCellBoundaries(const std::vector<IChartCellSP>&) override { return false; }
    bool isCellBoundaryShown(const IChartCellSP&) override { return false; }
};

// Holds the model and three fake cells. Members are built before SetUp runs, so the model has no
// route until SetUp gives it one. The scene pointer is borrowed from the chart item.
struct RoutesEncsTest : editortest::EditorTest
{
    std::unique_ptr<RoutesEncsModel> model = std::make_unique<RoutesEncsModel>();
    sim::FakeSDKScene* scene = nullptr;
    // Dataset "A": cells A1 and S; dataset "B": S again (the same cell) and B1.
    CellPtr a1 = makeCell("ZZ4AAA01", "A"), shared = makeCell("ZZ4SSS01", "A", 54.45, 3.0),
            b1 = makeCell("ZZ4BBB01", "B", 54.3, 2.9);

    void SetUp() override
    {
        // The base comes first because env and its chart item are used from here on. The log is
        // cleared at the very end, so that lines written during setup cannot satisfy or spoil a
        // test's log checks.
        EditorTest::SetUp();
        auto* item = env.item("main");
        ASSERT_TRUE(item);
        scene = item->fakeScene();
        if (!scene->getLayer(RoutesEncsModel::kBorderLayer))
            scene->addCustomLayer(RoutesEncsModel::kBorderLayer);
        setStore({{"A", {a1, shared}}, {"B", {shared, b1}}});
        auto route = editortest::straightRoute(L"r1", 3);
        route->name = L"North Leg 2";
        model->setRoute(route);
        env.logger->clear();
    }
    void TearDown() override
    {
        // A search or export still running is waited for before the model goes, and the model goes
        // before the base takes down the surroundings it works with.
        idle();
        model.reset();
        EditorTest::TearDown();
    }

    // Replaces the whole chart store but keeps the cell pointers as given, so a test can go on
    // changing a cell that a dataset holds. Rows already in the model stay until a search
    // succeeds.
    void setStore(const std::vector<std::pair<QString, std::vector<CellPtr>>>& sets)
    {
        std::vector<std::shared_ptr<sim::FakeChartDataSet>> datasets;
        for (const auto& [name, cells] : sets) {
            auto set = std::make_shared<sim::FakeChartDataSet>();
            set->name = name;
            set->cells = cells;
            datasets.push_back(set);
        }
        env.sdk->fakeSencManager().setChartStore(std::make_shared<sim::ChartStore>(datasets));
    }
    sim::FakeCellBoundaryLayer* layer() const
    {
        return dynamic_cast<sim::FakeCellBoundaryLayer*>(scene->getLayer(RoutesEncsModel::kBorderLayer));
    }
    void idle()
    {
        // A timeout fails the test but returns from this helper alone, so the caller's next steps,
        // such as restoring a limit, still run. A model already destroyed counts as idle.
        ASSERT_TRUE(routetest::waitUntil([this] { return !model || !model->isBusy(); }, 20000));
    }
    // The date is in seconds; the default is 1 January 2025, 00:00 UTC.
    void search(qulonglong secs = 1735689600)
    {
        model->findCharts(secs);
        idle();
    }
    QVariant cell(int row, int role) const { return model->data(model->index(row, 0), role); }
    QStringList names() const
    {
        QStringList out;
        for (int row = 0; row < model->rowCount(); ++row)
            out << cell(row, Roles::NameRole).toString();
        return out;
    }
    // Gives an empty string when no message came, so that a missing one shows as a failed
    // comparison and not as a read past the end of the spy.
    static QString lastInfo(const QSignalSpy& spy) { return spy.isEmpty() ? QString() : spy.last().first().toString(); }
};

TEST_F(RoutesEncsTest, SearchListsEachCellOnceWithItsValues)
{
    QSignalSpy busy(model.get(), &RoutesEncsModel::isBusyChanged);
    EXPECT_EQ(model->routeName(), "North Leg 2");
    EXPECT_EQ(model->columnCount(), 12);
    search();
    EXPECT_EQ(busy.count(), 2);
    // The shared cell keeps its first place.
    EXPECT_EQ(names(), QStringList({"ZZ4AAA01", "ZZ4SSS01", "ZZ4BBB01"}));
    EXPECT_EQ(model->searchDate(), 1735689600u);
    EXPECT_EQ(cell(2, Roles::DsNameRole).toString(), "B");
    EXPECT_EQ(cell(0, Roles::EditionRole).toInt(), 3);
    EXPECT_EQ(cell(0, Roles::UpdateRole).toInt(), 2);
    EXPECT_EQ(cell(0, Roles::LastUpdateRole).toString(), day(kJune2024Ms));
    EXPECT_EQ(cell(0, Roles::InfoRole).toString(), "General chart");
    EXPECT_EQ(cell(0, Roles::OfficialRole), QVariant(true));
    EXPECT_EQ(cell(0, Roles::CoverRole), QVariant(false));
    const auto roles = model->roleNames();
    // Ties the numbers to the names: 257 is Qt::UserRole + 1, and 261 is a gap in the sequence
    // that has neither a name nor a value.
    EXPECT_EQ(roles.value(257), "nameRole");
    EXPECT_EQ(roles.value(263), "updateRole");
    EXPECT_EQ(roles.value(267), "actualRole");
    EXPECT_FALSE(roles.contains(261));
}

TEST_F(RoutesEncsTest, CellValuesWhenAttributesOrStatusAreMissing)
{
    // Sets the date against which the status is judged. The calls of setCells below replace the
    // rows but not that date.
    search();
    const qint64 at = 1735689600000;  // the search date in ms
    struct Case
    {
        const char* what;
        std::function<void(sim::FakeChartCell&)> change;
        int role;
        QVariant expected;
    };
    // The cell has edition 3, update 2; a publication is given as edition, update and time in ms.
    // A case changes a new cell, makes it the one row and reads one role.
    const Case cases[] = {
        {"no publications: status unknown", [](sim::FakeChartCell&) {}, Roles::ActualRole, "n/d"},
        {"up to date",
         [](sim::FakeChartCell& c) {
             c.publications = {{3, 2, at - 1}};
         },
         Roles::ActualRole, "Up to date"},
        {"newer update published",
         [](sim::FakeChartCell& c) {
             c.publications = {{3, 5, at - 1}};
         },
         Roles::ActualRole, "Outdated"},
        {"published after the date",
         [](sim::FakeChartCell& c) {
             // Edition 4 appears 1 ms after the search date and so does not count: judged by that
             // date, update 2 of edition 3 is still current.
             c.publications = {{3, 2, 0}, {4, 0, at + 1}};
         },
         Roles::ActualRole, "Up to date"},
        {"withdrawn", [](sim::FakeChartCell& c) { c.withdrawnDateMs = at; }, Roles::ActualRole, "Withdraw"},
        {"update 0: no date", [](sim::FakeChartCell& c) { c.attributes.setValue(CA_UpdateNumber, 0u); },
         Roles::LastUpdateRole, "n/d"},
        {"no update date", [](sim::FakeChartCell& c) { c.attributes.remove(CA_UpdateDate); }, Roles::LastUpdateRole,
         "n/d"},
        {"official flag unreadable", [](sim::FakeChartCell& c) { c.attributes.remove(CA_Official); },
         Roles::OfficialRole, "n/d"},
        {"edition read throws", [](sim::FakeChartCell& c) { c.attributes.setThrows(CA_Edition); }, Roles::EditionRole,
         "n/d"},
        {"every read throws", [](sim::FakeChartCell& c) { c.attributes.setThrowOnEveryRead(true); }, Roles::InfoRole,
         "n/d"},
        {"a role without value", [](sim::FakeChartCell&) {}, Qt::DisplayRole, QVariant()},
        {"role 261", [](sim::FakeChartCell&) {}, 261, QVariant()},
    };
    for (const Case& c : cases) {
        auto one = makeCell("ZZ4ONE01", "A");
        c.change(*one);
        model->setCells({one});
        EXPECT_EQ(cell(0, c.role), c.expected) << c.what;
    }
    // Outside the table and an empty cell pointer.
    EXPECT_FALSE(cell(1, Roles::NameRole).isValid());
    EXPECT_FALSE(model->data(QModelIndex(), Roles::NameRole).isValid());
    model->setCells({nullptr});
    EXPECT_FALSE(cell(0, Roles::NameRole).isValid());
}

TEST_F(RoutesEncsTest, RefusedAndFailedSearches)
{
    search();
    QSignalSpy info(model.get(), &RoutesEncsModel::showInfo);

    // A failed search keeps the rows; its date is taken all the same.
    engine.setFailing("getRouteCoverageDatasets", true);
    search(1741132800);
    engine.setFailing("getRouteCoverageDatasets", false);
    EXPECT_TRUE(env.logged("getRouteCoverageDatasets failed", 4));
    EXPECT_EQ(lastInfo(info), "Failed to find charts. See logs for details.");
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->searchDate(), 1741132800u);
    EXPECT_FALSE(model->isBusy());

    // No cell along the route: the same message.
    setStore({{"Far", {makeCell("ZZ4FAR01", "Far", 10.0, 10.0)}}});
    info.clear();
    search();
    EXPECT_EQ(info.count(), 1);
    EXPECT_EQ(model->rowCount(), 3);

    // While busy a second request only logs.
    model->findCharts(1);
    // The first call makes the model busy before it returns, so this one and the export are
    // refused on the spot. The search date ends as 1, not 2, which shows that a refused call does
    // not replace the date of the running search.
    model->findCharts(2);
    model->exportEncs(QDir::tempPath());
    EXPECT_TRUE(env.logged("findCharts already in progress", 3));
    EXPECT_TRUE(env.logged("exportEncs already in progress", 3));
    idle();
    EXPECT_EQ(model->searchDate(), 1u);

    // No route chosen: the officer is told so, no error line.
    model->setRoute(nullptr);
    env.logger->clear();
    info.clear();
    model->findCharts(5);
    EXPECT_FALSE(model->isBusy());
    EXPECT_EQ(lastInfo(info), "Choose a route in the list first.");
    EXPECT_FALSE(env.logged("", 4));
    EXPECT_EQ(model->routeName(), "");
}

TEST_F(RoutesEncsTest, BordersFollowTheRowsAndTheLayersAnswer)
{
    search();
    auto* frames = layer();
    ASSERT_TRUE(frames);
    QSignalSpy changed(model.get(), &RoutesEncsModel::dataChanged);
    model->showCellBorder(1, true);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model->index(1, 9));
    EXPECT_EQ(changed[0][1].toModelIndex(), model->index(1, 9));
    EXPECT_EQ(changed[0][2].value<QVector<int>>(), QVector<int>{Roles::CoverRole});
    EXPECT_EQ(cell(1, Roles::CoverRole), QVariant(true));
    EXPECT_EQ(cell(0, Roles::CoverRole), QVariant(false));

    // With three rows, 3 is the first index past the end and -1 lies before the start; both are
    // logged and neither is announced as a change.
    model->showCellBorder(3, true);
    model->showCellBorder(-1, false);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(env.logged("bad index", 3));

    // A new search leaves the drawn border; the cell listed again shows it at once.
    setStore({{"B", {b1, shared}}});
    search();
    EXPECT_EQ(names(), QStringList({"ZZ4BBB01", "ZZ4SSS01"}));
    EXPECT_EQ(cell(1, Roles::CoverRole), QVariant(true));
    EXPECT_EQ(frames->shown.size(), 1u);

    // A second border, so that clear has two to take down: the one kept over the search and this
    // new one.
    model->showCellBorder(0, true);
    model->clear();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_TRUE(frames->shown.empty());
    EXPECT_EQ(model->routeName(), "North Leg 2");

    // A layer answering false announces nothing.
    scene->setLayer(RoutesEncsModel::kBorderLayer,
                    std::make_unique<RefusingBorderLayer>(RoutesEncsModel::kBorderLayer, env.sdk->journal()));
    // A new model looks for the layer after the swap, so its request reaches the refusing one. A
    // route and cells are enough to ask for a border; no search is needed.
    RoutesEncsModel fresh;
    fresh.setRoute(model->route());
    fresh.setCells({a1});
    QSignalSpy none(&fresh, &RoutesEncsModel::dataChanged);
    fresh.showCellBorder(0, true);
    EXPECT_EQ(none.count(), 0);
}

TEST_F(RoutesEncsTest, TheBorderLayerIsSoughtUntilFound)
{
    // With the layer gone the request is logged and dropped. The same model finds the layer once
    // it exists, so a failed lookup is not remembered. The dropped request is not made up for
    // later: one border is drawn, not two.
    scene->removeLayer(RoutesEncsModel::kBorderLayer);
    model->setCells({a1});
    model->showCellBorder(0, true);
    EXPECT_TRUE(env.logged("layer nullptr", 3));
    scene->addCustomLayer(RoutesEncsModel::kBorderLayer);
    model->setCells({a1, b1});
    model->showCellBorder(1, true);
    EXPECT_EQ(layer()->shown.size(), 1u);
}

TEST_F(RoutesEncsTest, CentringGoesToTheMiddleOfTheCell)
{
    // b1 spans 54.3 to 54.5 north and 2.9 to 3.3 east, so its middle is 54.4, 3.1. The middle of
    // a1 is 54.5, 3.0, far enough away for a wrong row to fail the tolerance of 0.01.
    model->setCells({a1, b1});
    model->centerCell(1);
    QGeoCoordinate centre;
    ASSERT_TRUE(scene->getCenter(centre));
    EXPECT_NEAR(centre.latitude(), 54.4, 0.01);
    EXPECT_NEAR(centre.longitude(), 3.1, 0.01);

    // Outside the table, or a corner missing: the chart stays.
    b1->attributes.remove(CA_EastLongitude);
    // Row 1 is the cell that lost a corner; 2 and -1 lie outside the two rows. The view starts at
    // 10, 10 in each round, so that a move would show.
    for (int row : {1, 2, -1}) {
        scene->setCenter(QGeoCoordinate(10, 10));
        model->centerCell(row);
        ASSERT_TRUE(scene->getCenter(centre));
        EXPECT_EQ(centre, QGeoCoordinate(10, 10)) << row;
    }
}

// Adds what an export needs: a directory as the medium, a set clock for the date in the file name,
// and rows from a finished search. The search date, 5 March 2025 at 00:00 UTC, goes into the CSV's
// last heading and does not depend on the clock.
struct EncsExportTest : RoutesEncsTest
{
    QTemporaryDir medium;
    QSignalSpy* info = nullptr;
    std::unique_ptr<QSignalSpy> spy;

    void SetUp() override
    {
        RoutesEncsTest::SetUp();
        ASSERT_TRUE(medium.isValid());
        // 5 March 2025, 10:00 local.
        model->setClock([] { return QDateTime(QDate(2025, 3, 5), QTime(10, 0), Qt::LocalTime); });
        spy = std::make_unique<QSignalSpy>(model.get(), &RoutesEncsModel::showInfo);
        search(1741132800);
    }
    QString exported(const QString& dir)
    {
        model->exportEncs(dir);
        idle();
        return lastInfo(*spy);
    }
    QString file() const { return medium.path() + "/Encs_North_Leg_2_05_03_2025.csv"; }
    QByteArray content() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(EncsExportTest, CsvHoldsEveryReadableCellQuotedWhereNeeded)
{
    // Texts that would shift the columns, an update 0 and an unreadable official flag.
    a1->attributes.setValue(CA_Information, QStringLiteral("Bay; \"north\" part\nsecond line, Ø"));
    a1->attributes.setValue(CA_UpdateNumber, 0u);
    a1->attributes.setValue(CA_UpdateDate, qulonglong(kFeb2025Ms));
    // The missing official flag keeps b1 out of the CSV, whereas a missing information text leaves
    // an empty field and keeps the row. That makes three records: the header, a1 and shared.
    b1->attributes.remove(CA_Official);
    shared->attributes.remove(CA_Information);
    shared->attributes.setValue(CA_Official, false);

    EXPECT_EQ(exported(medium.path()), "Report has been successfully exported.");
    const QByteArray bytes = content();
    ASSERT_FALSE(bytes.isEmpty()) << QDir(medium.path()).entryList().join(",").toStdString();
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("\n"));
    const auto records = readCsv(bytes);
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0],
              QStringList({"SET", "NAME", "EDITION No", "UPDATE No", " UPDATE DATE", " EDITION", "INFORMATION",
                           "In " + QDateTime::fromSecsSinceEpoch(1741132800).toString("dd_MM_yyyy")}));
    // For update 0 the CSV writes the stored date, while the table shows n/d for the same cell.
    // The last field is n/d because the cell has no publications.
    EXPECT_EQ(records[1], QStringList({"A", "ZZ4AAA01", "3", "0", day(kFeb2025Ms), "Official",
                                       "Bay; \"north\" part\nsecond line, Ø", "n/d"}));
    EXPECT_EQ(records[2], QStringList({"A", "ZZ4SSS01", "3", "2", day(kJune2024Ms), "Unofficial", "", "n/d"}));
    // The table still lists the cell the CSV leaves out, and shows no date for update 0.
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(cell(0, Roles::LastUpdateRole).toString(), "n/d");

    // The same day overwrites.
    a1->attributes.setValue(CA_Information, QStringLiteral("changed"));
    EXPECT_EQ(exported(medium.path()), "Report has been successfully exported.");
    EXPECT_EQ(readCsv(content())[1][6], "changed");
    EXPECT_EQ(QDir(medium.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(EncsExportTest, RouteNamesStayInsideTheMedium)
{
    EXPECT_EQ(RoutesEncsModel::csvFileName("North Leg 2", QDate(2025, 3, 5)), "Encs_North_Leg_2_05_03_2025.csv");
    EXPECT_EQ(RoutesEncsModel::csvFileName("a/b\\c:d*e?f\"g<h>i|j\tk", QDate(2025, 3, 5)),
              "Encs_a_b_c_d_e_f_g_h_i_j_k_05_03_2025.csv");
    // The route object is shared with the model, so the new name counts at the next export. The
    // dots stay but the slashes go, so the name cannot lead out of the directory.
    model->route()->name = L"../a/b";
    EXPECT_EQ(exported(medium.path()), "Report has been successfully exported.");
    EXPECT_EQ(QDir(medium.path()).entryList(QDir::Files), QStringList{"Encs_.._a_b_05_03_2025.csv"});
}

// A medium may hold a link at the name of the day's export: the CSV replaces the link, and the
// file it leads to, or would make, outside the medium is left alone.
TEST_F(EncsExportTest, ALinkAtTheFileNameIsReplacedNotWrittenThrough)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    QFile victim(outside.path() + "/victim.conf");
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("system");
    victim.close();
    // The first target exists and must keep its text; the second does not, and writing through the
    // link would create it.
    for (const QString& target : {victim.fileName(), outside.path() + "/made.conf"}) {
        SCOPED_TRACE(target.toStdString());
        // Frees the name, since QFile::link does not replace an existing file. In the second round
        // this removes the CSV of the first.
        QFile::remove(file());
        ASSERT_TRUE(QFile::link(target, file()));
        EXPECT_EQ(exported(medium.path()), "Report has been successfully exported.");
        EXPECT_FALSE(QFileInfo(file()).isSymLink());
        EXPECT_TRUE(content().startsWith("SET;NAME;"));
        ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
        EXPECT_EQ(victim.readAll(), "system");
        victim.close();
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"victim.conf"});
    }
}

TEST_F(EncsExportTest, FailuresAreReportedAndKeepTheOlderFile)
{
    EXPECT_EQ(exported(medium.path()), "Report has been successfully exported.");
    // The yardstick for the cases below: a failed export must leave exactly these bytes in place.
    const QByteArray before = content();
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    struct Case
    {
        const char* what;
        QString dir;
        std::function<void()> arrange, restore;
        QString expected;
    };
    const QString notADir = medium.path() + "/plain-file";
    // Creates an empty file inside the medium, which is why two files are counted after each case.
    QFile(notADir).open(QIODevice::WriteOnly);
    const Case cases[] = {
        {"a write fails", medium.path(),
         [&] { model->writer().setFault(AtomicWriter::failAt(AtomicWriter::Step::Write)); },
         [&] { model->writer().setFault({}); }, "An error occurred while exporting: cannot write file."},
        {"the commit fails", medium.path(),
         [&] { model->writer().setFault(AtomicWriter::failAt(AtomicWriter::Step::Commit)); },
         [&] { model->writer().setFault({}); }, "An error occurred while exporting: cannot write file."},
        {"a full medium", medium.path(),
         [&] {
             // Writing past the limit raises SIGXFSZ, which by default ends the process; with the
             // signal ignored, the write fails with an error that can be reported.
             std::signal(SIGXFSZ, SIG_IGN);
             // A soft limit of 100 bytes. The hard limit stays as it was, because a process
             // without privileges could not raise it again.
             const rlimit small{100, limit.rlim_max};
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] { setrlimit(RLIMIT_FSIZE, &limit); }, "An error occurred while exporting: cannot write file."},
        {"a file where the directory belongs", notADir, [] {}, [] {},
         "An error occurred while exporting: cannot open file."},
        {"a vanished medium", medium.path() + "/gone", [] {}, [] {},
         "An error occurred while exporting: cannot open file."},
    };
    for (const Case& c : cases) {
        // 400 letters push the CSV past the 100 byte limit and make it differ from the older file,
        // so an overwrite would be seen.
        a1->attributes.setValue(CA_Information, QString(400, 'x'));
        c.arrange();
        const QString message = exported(c.dir);
        // Restored before the checks, so that neither a writer fault nor the process-wide file
        // size limit touches what follows.
        c.restore();
        EXPECT_EQ(message, c.expected) << c.what;
        EXPECT_FALSE(model->isBusy());
        EXPECT_EQ(content(), before) << c.what;
        EXPECT_EQ(QDir(medium.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << c.what;
    }

    model->clear();
    // Without this the message of the last failed export would still be there. With no rows the
    // answer comes at once, so there is nothing to wait for.
    spy->clear();
    model->exportEncs(medium.path());
    EXPECT_FALSE(model->isBusy());
    EXPECT_EQ(lastInfo(*spy), "No cells to export.");
}

}  // namespace
