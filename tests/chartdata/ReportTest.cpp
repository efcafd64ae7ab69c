// The chart data report: built on the pool one at a time, held and announced on the GUI thread
// before the busy flag falls, served with its style block, and printed to a PDF that replaces an
// older one only when it was printed whole.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "ChartDataFixture.h"
#include "chartdata/SencWidgetModel.h"
#include "common/HungListener.h"
#include "common/ScopedZone.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace chartdatatest;
using korvel::ecs::gui::SencWidgetModel;

const QString kStyle = "<head><style type=\"text/css\">::-webkit-scrollbar {width: 24px;}::-webkit-scrollbar-track "
                       "{-webkit-box-shadow: inset 0 0 6px rgba(0,0,0,0.3);border-radius: 0px;background-color: "
                       "#F8F8F8;}::-webkit-scrollbar-thumb {height: 24px;background-color: #0A4649;border-radius: "
                       "0px;}</style></head>";

// Asks for a report and waits until the flag has fallen.
bool requested(SencWidgetModel& model, bool full)
{
    model.btnReportClicked(full);
    return waitFor([&] { return !model.isReportLoading(); });
}

TEST(ReportTest, TheStyleBlockFollowsTheFirstHtmlTag)
{
    ChartDataEnv env;
    SencWidgetModel model;
    EXPECT_EQ(model.addReportCss("<p>no document</p>"), "<p>no document</p>");
    EXPECT_EQ(model.addReportCss("<HTML><body></body></HTML>"), "<HTML><body></body></HTML>");
    EXPECT_EQ(model.addReportCss("<html><body>x</body></html>"), "<html>" + kStyle + "<body>x</body></html>");
    EXPECT_EQ(model.getReportHtml(), "");
}

TEST(ReportTest, AReportIsHeldAndAnnouncedBeforeTheFlagFalls)
{
    ChartDataEnv env;
    SencWidgetModel model;
    QStringList seen;
    QObject::connect(&model, &SencWidgetModel::reportReceived, [&](bool ok) {
        seen << QStringLiteral("%1 %2 %3").arg(ok).arg(model.isReportLoading()).arg(model.isReportFull());
    });
    ASSERT_TRUE(requested(model, true));
    ASSERT_TRUE(requested(model, false));
    EXPECT_EQ(seen, (QStringList{"1 1 1", "1 1 0"}));
    EXPECT_TRUE(model.getReportHtml().startsWith("<html>" + kStyle + "<body>"));
    const auto calls = env.sdk->journal().entries("ISencManager::buildReport");
    ASSERT_EQ(calls.size(), 2u);
    // The seven datasets that come with the console are left out.
    EXPECT_EQ(calls[0].args, (QVariantList{0, 7}));
    EXPECT_EQ(calls[1].args, (QVariantList{1, 7}));

    // A failed build is announced as such; no engine: nothing announced, the flag falls.
    env.senc().setFailing("buildReport", true);
    ASSERT_TRUE(requested(model, true));
    EXPECT_TRUE(seen.last().startsWith("0 1")) << seen.last().toStdString();
    env.sdk->setSencManagerPresent(false);
    ASSERT_TRUE(requested(model, true));
    EXPECT_EQ(seen.size(), 3);
    EXPECT_TRUE(env.logged("senc manager nullptr"));
}

TEST(ReportTest, AClickWhileLoadingStartsNothing)
{
    ChartDataEnv env;
    SencWidgetModel model;
    auto gate = std::make_shared<sim::Gate>();
    env.senc().setGate("buildReport", gate);
    QSignalSpy received(&model, &SencWidgetModel::reportReceived);
    model.btnReportClicked(true);
    EXPECT_TRUE(model.isReportLoading());
    ASSERT_TRUE(gate->waitHeld());
    model.btnReportClicked(false);
    gate->open();
    ASSERT_TRUE(waitFor([&] { return !model.isReportLoading(); }));
    EXPECT_EQ(received.count(), 1);
    EXPECT_EQ(env.sdk->journal().entries("ISencManager::buildReport").size(), 1u);
    EXPECT_TRUE(model.isReportFull());
}

TEST(ReportTest, ExportPrintsANewPdfOrKeepsTheOldOne)
{
    testsupport::ScopedZone zone("Europe/Berlin");
    ChartDataEnv env;
    SencWidgetModel model;
    const qint64 created = QDateTime(QDate(2026, 12, 9), QTime(14, 5), Qt::LocalTime).toMSecsSinceEpoch();
    env.senc().setClock([created] { return created; });
    ASSERT_TRUE(requested(model, true));
    const QString target = env.media + "/senc_report_14_05_09_12_26_full.pdf";
    EXPECT_EQ(model.reportFileName(env.media), target);

    QSignalSpy info(&model, &SencWidgetModel::showInfo);
    {
        // The export runs on the window's thread: it asks no print server, which may never answer.
        QTemporaryDir dir;
        testsupport::HungPrintServer server(dir.filePath("print_server"));
        model.exportReport(env.media);
        EXPECT_FALSE(server.asked()) << "the export asked the print server";
    }
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info.takeFirst().at(0).toString(), "Export completed.");
    QFile pdf(target);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    pdf.close();

    // An older file of that name stays when the printer fails or the directory is no directory.
    QFile older(target);
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("older");
    older.close();
    model.setPdfPrinter([](const QString&, const QString&) { return false; });
    model.exportReport(env.media);
    model.exportReport(target);
    EXPECT_EQ(info.count(), 2);
    for (const auto& args : info)
        EXPECT_EQ(args.at(0).toString(), "Export failed.");
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), "older");
    EXPECT_EQ(QDir(env.media).entryList(QDir::Files | QDir::Hidden).filter("senc_report").size(), 1);
}

}  // namespace
