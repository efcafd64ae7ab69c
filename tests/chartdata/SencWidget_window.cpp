// The chart-data widget under Xvfb with the real models over the demo medium: the SA certificate
// installed from its page, the demo exchange set installed, an update of the harbour cell shown
// on the chart and the page left, the base offered for no rejection, a refused and a done
// rejection, the journal (texts from the medium as plain text) and the short report. Screenshots of each page go to
// $ECS_SCREENSHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "ChartDataFixture.h"
#include "FakeSDKScene.h"
#include "FakeMasterRole.h"
#include "chartdata/SencWidgetModel.h"
#include "common/ControlStub.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "shell/CommonModel.h"
#include "shell/TableViewManager.h"

ECS_STARTS_THREADS;

namespace {

using namespace chartdatatest;
using korvel::ecs::gui::SencWidgetModel;

bool copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

// The first visible item of that name in the window; null when there is none.
QQuickItem* sencWidgetItem(QQuickWindow& window, const QString& name)
{
    for (QQuickItem* item : testsupport::quickItems(window.contentItem(), name))
        if (item->isVisible())
            return item;
    return nullptr;
}

// The tree index of a cell of a dataset, invalid when it is not there.
QModelIndex cellIndex(SencTreeModel* tree, const QString& dataset, const QString& cell)
{
    for (int d = 0; d < tree->rowCount(); ++d) {
        const QModelIndex set = tree->index(d, 0);
        if (tree->getNameByIndex(set) != dataset)
            continue;
        for (int c = 0; c < tree->rowCount(set); ++c) {
            if (tree->getNameByIndex(tree->index(c, 0, set)) == cell)
                return tree->index(c, 0, set);
        }
    }
    return {};
}

}  // namespace

TEST(SencWidgetWindow, CertificateSetRejectionJournalAndReport)
{
    const QString demo = testsupport::sourceDir() + "/data/exchange/skarvel";
    if (!QFileInfo::exists(demo + "/IHO.CRT"))
        GTEST_SKIP() << "no demo exchange set in " << demo.toStdString();
    qputenv("QSG_RENDER_LOOP", "basic");
    testsupport::takeQtWarnings();
    ChartDataEnv env;
    ASSERT_TRUE(copyTree(demo, env.media + "/USB/skarvel"));
    SencWidgetModel model;
    FakeMasterRole role;
    korvel::ecs::gui::CommonModel common;
    korvel::ecs::gui::TableViewManager tables;
    QQmlEngine engine;
    testsupport::installControlStub(engine, nullptr, testsupport::sourceDir());
    QQmlContext* context = engine.rootContext();
    context->setContextProperty("SencModel", &model);
    context->setContextProperty("SACertsModel", model.GetSACertsModel());
    context->setContextProperty("SencTreeModel", model.GetSencTreeModel());
    context->setContextProperty("JournalModel", model.GetJournalTable());
    context->setContextProperty("SencUpdateListModel", model.GetSencUpdateListModel());
    context->setContextProperty("UpdateRecordsModel", model.GetSencUpdateListModel()->getUpdateRecordsModel());
    context->setContextProperty("MasterSlaveHandler", &role);
    context->setContextProperty("CommonModel", &common);
    context->setContextProperty("TableViewManager", &tables);
    QQuickWindow window;
    window.resize(1400, 800);
    QQmlComponent component(&engine, QUrl("qrc:/common/qml/SencWidget/SencWidget.qml"));
    std::unique_ptr<QQuickItem> widget(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(widget) << component.errorString().toStdString();
    widget->setParentItem(window.contentItem());
    widget->setSize(QSizeF(1400, 800));
    window.show();
    ASSERT_TRUE(testsupport::waitExposed(&window));
    auto page = [&] { return widget->property("page").value<QObject*>(); };
    auto shot = [&](const char* name) { EXPECT_TRUE(testsupport::screenshotIfAsked(&window, name)); };

    // The certificate from the medium, installed from its page.
    widget->setProperty("mode", 3);
    QObject* found = nullptr;
    ASSERT_TRUE(waitFor([&] {
        found = page() ? page()->property("found").value<QObject*>() : nullptr;
        return !model.isSearching() && found && found->property("count").toInt() == 1;
    }));
    page()->setProperty("selected", 0);
    QMetaObject::invokeMethod(widget->findChild<QObject*>("installButton"), "clicked");
    std::vector<SACertificate> certificates;
    ASSERT_TRUE(env.senc().getCertificates(certificates));
    ASSERT_EQ(certificates.size(), 1u);
    EXPECT_EQ(certificates[0].name, L"IHO");
    EXPECT_TRUE(certificates[0].isIHO);
    EXPECT_EQ(model.GetSACertsModel()->certsInstalledList().size(), 1);
    shot("senc-certificate");

    // The exchange set, then the harbour cell's history with its last update rejected.
    widget->setProperty("mode", 0);
    ASSERT_TRUE(model.installCharts(env.media + "/USB/skarvel/ENC_ROOT", "Skarvel"));
    ASSERT_TRUE(waitFor([&] { return !model.isInstalling(); }));
    model.loadDatasets();
    const QModelIndex harbour = cellIndex(model.GetSencTreeModel(), "Skarvel", "ZZ6SKV01");
    ASSERT_TRUE(harbour.isValid());
    model.prepareDatasetUpdateHistory(harbour);
    widget->setProperty("mode", 6);
    auto* updates = model.GetSencUpdateListModel();
    ASSERT_EQ(updates->rowCount(), 3);
    shot("senc-update-history");
    QMetaObject::invokeMethod(page(), "openMode", Q_ARG(int, 7));
    updates->showUpdate(2);
    auto* records = updates->getUpdateRecordsModel();
    EXPECT_EQ(records->rowCount(), 1);
    shot("senc-update-records");

    // "Show on chart" hides the cell under the update's highlight; the bottom panel turning to
    // another page hides this one, and the cell is drawn again.
    auto main = std::make_shared<sim::FakeSDKScene>();
    main->setName("main");
    env.senc().setScenes({main.get(), nullptr});
    const auto harbourShown = [&] {
        const TreeNode* node =
            model.GetSencTreeModel()->getNodeByIndex(cellIndex(model.GetSencTreeModel(), "Skarvel", "ZZ6SKV01"));
        return node && node->cellPtr() && node->cellPtr()->isVisible();
    };
    QQuickItem* show = sencWidgetItem(window, "showButton");
    ASSERT_TRUE(show);
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(show));
    ASSERT_TRUE(records->isHighlighted());
    EXPECT_FALSE(harbourShown());
    widget->setVisible(false);
    EXPECT_FALSE(records->isHighlighted());
    EXPECT_TRUE(harbourShown());
    widget->setVisible(true);
    env.senc().setScenes({});

    // The base edition is no update: its row offers no rejection. A rejection the engine refuses
    // says so and leaves the history open; the next is done.
    widget->setProperty("mode", 6);
    ASSERT_TRUE(waitFor([&] { return sencWidgetItem(window, "rejectButton2") != nullptr; }));
    ASSERT_TRUE(testsupport::waitFrames(&window));  // laid out where the clicks land
    EXPECT_EQ(sencWidgetItem(window, "rejectButton0"), nullptr);
    EXPECT_NE(sencWidgetItem(window, "rejectButton1"), nullptr);
    QObject* rejectDialog = widget->findChild<QObject*>("rejectDialog");
    ASSERT_TRUE(rejectDialog);
    env.senc().setFailing("rejectUpdate", true);
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier,
                      testsupport::centreOf(sencWidgetItem(window, "rejectButton2")));
    QMetaObject::invokeMethod(rejectDialog, "apply");
    EXPECT_EQ(widget->property("mode").toInt(), 6);
    EXPECT_EQ(widget->findChild<QObject*>("sencInfoLine")->property("text").toString(),
              "The update could not be rejected.");
    env.senc().setFailing("rejectUpdate", false);
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier,
                      testsupport::centreOf(sencWidgetItem(window, "rejectButton2")));
    QMetaObject::invokeMethod(rejectDialog, "apply");
    EXPECT_EQ(widget->property("mode").toInt(), 0);
    EXPECT_EQ(env.journalLines(), QStringList{"Dataset Skarvel Cell ZZ6SKV01 Update 2 rejected"});

    // The journal from 1 January: the certificate, the set and the rejection, and a line naming
    // what a medium held, shown as it is.
    LogRecordEncInstall hostile;
    // Now: after the certificate, however fast the run, and inside the page's range, which ends
    // at the second its page opens, rounded up.
    hostile.time = QDateTime::currentMSecsSinceEpoch();
    hostile.text = R"({"results":["<b>bold</b>/X.000: refused"]})";
    uint64_t id = 0;
    ASSERT_TRUE(env.logbook->addEncInstall(hostile, id));
    widget->setProperty("mode", 4);
    auto* journal = model.GetJournalTable();
    ASSERT_TRUE(waitFor([&] { return !journal->isBusy() && journal->rowCount() > 0; }));
    QStringList lines;
    for (int row = 0; row < journal->rowCount(); ++row)
        lines << journal->data(journal->index(row), korvel::ecs::gui::JournalTable::ResultRole).toString();
    EXPECT_TRUE(lines.contains("Dataset Skarvel Cell ZZ6SKV01 Update 2 rejected")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.first().startsWith("SA Certificate IHO start: ")) << lines.first().toStdString();
    ASSERT_TRUE(waitFor([&] {
        const auto shown = testsupport::quickItems(window.contentItem(), QStringLiteral("journalLine"));
        return std::any_of(shown.begin(), shown.end(), [](QQuickItem* line) {
            return line->property("text").toString() == "<b>bold</b>/X.000: refused" &&
                   line->property("textFormat").toInt() == Qt::PlainText;
        });
    }));
    emit model.showInfo("<!-- a name from a medium");
    QObject* infoText = widget->findChild<QObject*>("sencInfoLine")->findChild<QObject*>("infoText");
    ASSERT_TRUE(infoText);
    EXPECT_EQ(infoText->property("textFormat").toInt(), Qt::PlainText);
    shot("senc-journal");

    // The short report, as the widget's report button asks for it.
    widget->setProperty("mode", 0);
    QMetaObject::invokeMethod(widget->findChild<QObject*>("reportButton"), "clicked");
    EXPECT_EQ(widget->property("mode").toInt(), 5);
    ASSERT_TRUE(waitFor([&] { return !model.isReportLoading(); }));
    EXPECT_FALSE(model.isReportFull());
    EXPECT_TRUE(page()->property("html").toString().contains("<table"));
    shot("senc-report");

    widget.reset();
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}
