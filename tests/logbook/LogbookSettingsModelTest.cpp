// The settings snapshots in pages of twenty over the SQLite stand-in: the rows as the settings
// store writes them, the texts of each row, the paging and its signals (on the GUI thread), the
// tooltips through the real tooltip controller, and the page kept when the logbook is away.
#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QThread>

#include "LogbookFixture.h"
#include "logbook/LogbookSettingsModel.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace logbook_test {
namespace {

using korvel::ecs::gui::LogbookSettingsModel;
using SettingsM = LogbookSettingsModel;

// The model is a member, so it starts each test unrefreshed, with no snapshots and zero pages.
class SettingsTable : public LogbookFixture
{
protected:
    // Snapshots at 1 s, 2 s, ... (the time tells them apart), alternating start-up and change.
    void write(int count, int64_t first = 1000)
    {
        for (int i = 0; i < count; ++i) {
            uint64_t id = 0;
            if (i % 2 == 0) {
                auto r = std::make_unique<LogRecordSettingsActual>();
                r->time = first + i * 1000;
                ASSERT_TRUE(book->writeSettingsActual(std::move(r), id));
            } else {
                auto r = std::make_unique<LogRecordSettingsChanged>();
                r->time = first + i * 1000;
                ASSERT_TRUE(book->writeSettingsChanged(std::move(r), id));
            }
        }
    }
    // The model index stays in column 0; the wanted column is added to the role. Column 0 is the
    // setting's title and column 1 the first snapshot of the page shown.
    QVariant cell(int row, int column) const { return model.data(model.index(row, 0), SettingsM::kTitleRole + column); }

    LogbookSettingsModel model;
};

TEST_F(SettingsTable, BeforeAnyRefreshOnlyTheTitles)
{
    EXPECT_EQ(model.rowCount(), 43);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0) << "no children under a valid parent";
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.roleNames(), (QHash<int, QByteArray>{{256, "value0"}}));
    EXPECT_EQ(model.getColumnTitle(0), "Defined settings");
    EXPECT_EQ(model.getColumnTitle(1), "") << "beyond the page";
    EXPECT_EQ(cell(0, 0).toString(), "Reason for recording");
    EXPECT_EQ(cell(2, 0).toString(), "Drought by CWL");
    EXPECT_EQ(cell(42, 0).toString(), "CATZOC");
    EXPECT_FALSE(cell(0, 1).isValid());
    // Row 43 is one past the end, so index() gives an invalid index and data() must answer with an
    // empty variant. A role that is not a column role gets the same answer.
    EXPECT_FALSE(model.data(model.index(43, 0), 256).isValid());
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DisplayRole).isValid());
    EXPECT_EQ(model.currPageNumb(), 0);
    EXPECT_EQ(model.totalPages(), 0);
}

TEST_F(SettingsTable, PagesOfTwenty)
{
    const struct
    {
        int snapshots, pages, lastPageColumns;
    } cases[] = {{20, 1, 21}, {21, 2, 2}, {41, 3, 2}};
    int written = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.snapshots);
        // Adds just the difference to the earlier cases: going from 20 to 21 writes one snapshot
        // at 21000 ms.
        write(c.snapshots - written, 1000 + written * 1000);
        written = c.snapshots;
        // Watches the model's resets through the refresh and the page change, and aborts the test
        // if the model breaks Qt's item model rules.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy resets(&model, &SettingsM::resetTable);
        ASSERT_TRUE(refreshAll(model));
        EXPECT_EQ(model.totalPages(), c.pages);
        // The previous case may have left the model on a later page; a refresh always starts again
        // at page 0.
        EXPECT_EQ(model.currPageNumb(), 0);
        EXPECT_EQ(model.columnCount(), std::min(c.snapshots, 20) + 1);
        EXPECT_EQ(resets.count(), 2) << "page 0 shown, then the refresh's end";
        EXPECT_EQ(model.roleNames().size(), model.columnCount());
        EXPECT_EQ(model.roleNames().value(256 + 20 * (c.snapshots >= 20)), c.snapshots >= 20 ? "value20" : "value0");

        model.setCurrPageNumb(c.pages - 1);
        EXPECT_EQ(model.columnCount(), c.lastPageColumns);
        // The last page's first column is snapshot 20 (p - 1), in list order.
        const int64_t firstTime = 1000 + int64_t(20 * (c.pages - 1)) * 1000;
        EXPECT_EQ(model.getColumnTitle(1),
                  QDateTime::fromMSecsSinceEpoch(firstTime).toString("dd.MM.yyyy\r\nhh:mm:ss"));
        EXPECT_EQ(model.getColumnTitle(c.lastPageColumns), "") << "beyond the page";
        EXPECT_FALSE(cell(0, c.lastPageColumns).isValid()) << "a role beyond the page";
    }
}

TEST_F(SettingsTable, PageChoiceSignals)
{
    write(25);
    ASSERT_TRUE(refreshAll(model));
    QSignalSpy page(&model, &SettingsM::currPageNumbChanged);
    QSignalSpy resets(&model, &SettingsM::resetTable);
    // With 25 snapshots there are two pages, so -1 and 2 lie just outside the valid numbers 0 and
    // 1 and must change nothing, not even by a signal.
    for (int refused : {-1, 2}) {
        model.setCurrPageNumb(refused);
        EXPECT_EQ(page.count(), 0) << refused;
        EXPECT_EQ(resets.count(), 0) << refused;
    }
    model.setCurrPageNumb(0);  // the page shown: rebuilt and told again
    EXPECT_EQ(page.count(), 1);
    EXPECT_EQ(resets.count(), 1);
    model.setCurrPageNumb(1);
    EXPECT_EQ(page.takeLast().at(0).toInt(), 1);
    // The second page holds the remaining 5 snapshots, plus the title column.
    EXPECT_EQ(model.columnCount(), 6);

    QSignalSpy total(&model, &SettingsM::totalPagesChanged);
    // Two is already the total after the refresh, so this call must stay silent, unlike choosing
    // the current page again.
    model.setTotalPages(2);
    EXPECT_EQ(total.count(), 0) << "only a change is told";
    model.setTotalPages(3);
    EXPECT_EQ(total.count(), 1);
}

TEST_F(SettingsTable, PagingRunsOnTheGuiThreadAtTheRefreshsEnd)
{
    write(3);
    std::vector<bool> onGui;
    // Connected without a receiver object, the lambda runs directly in the thread that emits the
    // signal, so it records where the emission happened.
    const auto record = [&] { onGui.push_back(QThread::currentThread() == QCoreApplication::instance()->thread()); };
    QObject::connect(&model, &SettingsM::totalPagesChanged, record);
    QObject::connect(&model, &SettingsM::currPageNumbChanged, record);
    QObject::connect(&model, &SettingsM::resetTable, record);
    QObject::connect(&model, &QAbstractItemModel::modelReset, record);
    ASSERT_TRUE(refreshAll(model));
    // all_of() is true for an empty list, so the test first makes sure that signals were recorded
    // at all.
    ASSERT_GE(onGui.size(), 4u);
    EXPECT_TRUE(std::all_of(onGui.begin(), onGui.end(), [](bool b) { return b; }));
}

TEST_F(SettingsTable, AnEmptyWindowLeavesNothingOfTheLastQuery)
{
    write(3);
    ASSERT_TRUE(refreshAll(model));
    ASSERT_EQ(model.columnCount(), 4);
    QSignalSpy page(&model, &SettingsM::currPageNumbChanged);
    QSignalSpy resets(&model, &SettingsM::resetTable);
    // The snapshots lie at 1 to 3 seconds, well before the window of 100 to 200 seconds, so the
    // query succeeds and finds nothing. That empties the table, whereas a logbook that cannot be
    // read leaves it as it was.
    model.refresh("100", "200", 0);
    ASSERT_TRUE(idle(model));
    EXPECT_EQ(model.totalPages(), 0);
    EXPECT_EQ(model.currPageNumb(), 0);
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.getColumnTitle(0), "Defined settings");
    // The page number is 0 before and after, yet it is told once because page 0 is rebuilt.
    EXPECT_EQ(page.count(), 1);
    EXPECT_EQ(resets.count(), 2);
}

TEST_F(SettingsTable, MissingOrClosedLogbookKeepsTheSnapshots)
{
    write(22);
    ASSERT_TRUE(refreshAll(model));
    // Starts from the second page, so that the return to page 0 after a failed refresh can be
    // seen.
    model.setCurrPageNumb(1);
    for (const Away& c : awayCases("Logbook database is not open")) {
        SCOPED_TRACE(c.what);
        c.spoil();
        // Cleared after the logbook is taken away, so the expected line must come from the refresh
        // itself.
        env.logger->clear();
        ASSERT_TRUE(refreshAll(model));
        EXPECT_TRUE(env.logged(c.logged));
        EXPECT_EQ(model.snapshotCount(), 22);
        EXPECT_EQ(model.totalPages(), 2);
        EXPECT_EQ(model.currPageNumb(), 0) << "page 0 again";
        EXPECT_EQ(model.columnCount(), 21);
    }
}

TEST_F(SettingsTable, RowTexts)
{
    // One record with nearly every field set and one with odd or missing values; a field that was
    // never set, or whose value has no text, must read "--".
    LogRecordSettingsActual full;
    full.time = 1000;
    full.currentDraught = 3;
    full.draughtByCwl = 2.96;
    full.permissibleDistance = 500;
    full.hazardDetectionDistance = 1.852;
    full.hazardDetectionTime = 90;
    full.targetActivationDistance = 11.1;
    // A filled list comes back as a string list, an empty one as an empty text; "--" is kept for a
    // list that was not set.
    full.excludedDisplayGroups = std::vector<std::string>{"Wrecks", "Soundings"};
    full.addedDisplayGroups = std::vector<std::string>{};
    full.scale = 25000;
    full.orientation = 1;
    full.trueMotion = false;
    full.activatedRoute = "Skarvel in";
    full.palette = 2;
    full.sound = true;
    full.radarImage = false;
    full.ais = true;
    full.conditionalTime = true;
    full.riverMode = 3;
    full.scaminEnabled = false;
    full.verticalDimension = 21.04;
    full.rmsInputMode = 'm';
    full.catzocInputMode = 'a';
    full.catzoc = 2;
    LogRecordSettingsChanged odd;
    odd.time = 2000;
    odd.hazardDetectionTime = 600;
    // Orientation 7 and palette -1 have no name, so they must show "--" and not a neighbouring
    // one.
    odd.orientation = 7;
    odd.palette = -1;
    odd.trueMotion = true;
    odd.riverMode = 0;
    odd.rmsInputMode = 'a';
    odd.catzocInputMode = 'm';
    odd.catzoc = 5.26;
    // A CATZOC value is shown only together with its input mode. This record has both and reads
    // "5.3 m"; the next one has the value alone and reads "--".
    LogRecordSettingsActual catzocAlone;
    catzocAlone.time = 3000;
    catzocAlone.catzoc = 4;
    uint64_t id = 0;
    ASSERT_TRUE(book->writeSettingsActual(std::make_unique<LogRecordSettingsActual>(full), id));
    ASSERT_TRUE(book->writeSettingsChanged(std::make_unique<LogRecordSettingsChanged>(odd), id));
    ASSERT_TRUE(book->writeSettingsActual(std::make_unique<LogRecordSettingsActual>(catzocAlone), id));
    ASSERT_TRUE(refreshAll(model));
    ASSERT_EQ(model.columnCount(), 4);

    // Lengths are rounded to one decimal, so 2.96 gives "3.0 m" and 1.852 gives "1.9 km". Times
    // are stored in seconds and shown in minutes, with a decimal only where needed: 90 gives "1.5
    // min", 600 gives "10 min".
    const struct
    {
        int row;
        const char *full, *odd;
    } cases[] = {
        {0, "At startup", "Changed"},
        {1, "3.0 m", "--"},
        {2, "3.0 m", "--"},
        {3, "--", "--"},
        {7, "500.0 m", "--"},
        {8, "1.9 km", "--"},
        {9, "1.5 min", "10 min"},
        {10, "11.1 km", "--"},
        {12, "", "--"},
        {13, "25000", "--"},
        {14, "CRSstb", "--"},
        {15, "Relative", "True"},
        {16, "Skarvel in", "--"},
        {17, "Night", "--"},
        {18, "On", "--"},
        {19, "Off", "--"},
        {20, "On", "--"},
        {21, "Conditional", "--"},
        {22, "Sea", "River"},
        {23, "Off", "--"},
        {39, "21.0 m", "--"},
        {40, "Manual", "Auto"},
        {41, "Auto", "Manual Input"},
        {42, "2.0 m", "5.3 m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cell(c.row, 1).toString(), c.full) << "row " << c.row;
        EXPECT_EQ(cell(c.row, 2).toString(), c.odd) << "row " << c.row;
    }
    EXPECT_EQ(cell(11, 1).toStringList(), (QStringList{"Wrecks", "Soundings"}));
    EXPECT_EQ(cell(11, 2).toString(), "--");
    EXPECT_EQ(cell(42, 3).toString(), "--") << "a CATZOC value without its input mode";
}

TEST_F(SettingsTable, TooltipsFromTheTooltipController)
{
    // Tooltips depend on the row alone, so no refresh is needed. Several explanations are joined
    // by " | ", a row without one gives an empty text, and so do -1 and 43, the numbers just
    // outside the table.
    const struct
    {
        int row;
        const char* text;
    } cases[] = {{10, "Radar | AIS"},
                 {9, ""},
                 {19, "Radar information"},
                 {20, "AIS"},
                 {23, "SCAMIN"},
                 {28, "GNSS"},
                 {35, "Radar"},
                 {36, ""},
                 {40, "Root mean square"},
                 {41, "Accuracy"},
                 {42, "Root mean square | Accuracy"},
                 {-1, ""},
                 {43, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(model.getTooltip(c.row), c.text) << c.row;
}

TEST_F(SettingsTable, SnapshotsOfTheSettingsStore)
{
    auto* settings = env.app->GetSettings();
    // The planned logging writes the start-up snapshot, which must come before the draught
    // changes; onSettingsChanged() then writes the second with the new value.
    settings->onPlannedSettingsLogging();
    settings->vesselSettings()->setSetting(korvel::ecs::settings::VesselSettings::VESSEL_DRAUGHT_CURRENT, 7.3);
    settings->onSettingsChanged();
    ASSERT_TRUE(refreshAll(model));
    // Title and two snapshots: setting the draught does not add a snapshot of its own.
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(cell(0, 1).toString(), "At startup");
    EXPECT_EQ(cell(0, 2).toString(), "Changed");
    EXPECT_EQ(cell(1, 2).toString(), "7.3 m");
    EXPECT_EQ(cell(7, 2).toString(), "--") << "no voyage";
    EXPECT_EQ(cell(18, 2).toString(), "On");
}

}  // namespace
}  // namespace logbook_test
