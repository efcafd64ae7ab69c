// The chart-data widget's pages loaded offscreen with the real models: each mode shows its
// page, the collection tree and the scan list fill from the engine and the media, the install
// buttons follow the workstation role, and no page warns.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include "ChartDataFixture.h"
#include "Gate.h"
#include "FakeMasterRole.h"
#include "chartdata/SencWidgetModel.h"
#include "common/ControlStub.h"
#include "common/TestSupport.h"
#include "shell/CommonModel.h"
#include "shell/TableViewManager.h"

// Each test starts by installing a one-cell dataset into a fresh environment, then creates the
// widget's QML over real models and steers it through properties, emitted signals and button
// clicks. Objects are looked up by their object name and checked through their QML properties, so
// no window is needed. Scans and installations finish in the background, so the tests poll for
// them before checking results. Teardown destroys the widget and fails the test on a Qt warning
// raised along the way.
ECS_STARTS_THREADS;

namespace {

using namespace chartdatatest;
using namespace exchangeset;
using korvel::ecs::gui::SencWidgetModel;

class SencWidgetPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Discards warnings left by earlier tests, so that the check in TearDown counts only those
        // of this one.
        testsupport::takeQtWarnings();
        // The same folder serves twice: it is the source of the installation below and the one set
        // the install page later finds on the medium.
        ASSERT_TRUE(writeSet(env.media + "/USB/ENC_ROOT", {{"ZZ1AAAA1.000", bytes(baseCell("ZZ1AAAA1"))}}));
        ChartInstallationResults results;
        ASSERT_TRUE(env.senc().installChartData((env.media + "/USB/ENC_ROOT").toStdWString(), L"Test", results));
        testsupport::installControlStub(engine, nullptr, testsupport::sourceDir());
        QQmlContext* context = engine.rootContext();
        // The names must be set before create(), because bindings run during creation and an
        // unknown name would raise a warning that fails TearDown.
        context->setContextProperty("SencModel", &model);
        context->setContextProperty("SencTreeModel", model.GetSencTreeModel());
        context->setContextProperty("SencUpdateListModel", model.GetSencUpdateListModel());
        context->setContextProperty("MasterSlaveHandler", &role);
        context->setContextProperty("CommonModel", &common);
        context->setContextProperty("TableViewManager", &tables);
        QQmlComponent component(&engine, QUrl("qrc:/common/qml/SencWidget/SencWidget.qml"));
        widget.reset(qobject_cast<QQuickItem*>(component.create()));
        // A failed load gives null, and the cast passes it on. The assertion then skips the test
        // body, though TearDown still runs.
        ASSERT_TRUE(widget) << component.errorString().toStdString();
        widget->setSize(QSizeF(1200, 700));
    }
    void TearDown() override
    {
        // Destroyed before the check, so that warnings raised while the bindings go down are
        // counted as well.
        widget.reset();
        EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty()) << testsupport::takeQtWarnings().join("\n").toStdString();
    }

    // Read afresh on each call, since a change of mode can put another page in the property.
    QObject* page() const { return widget->property("page").value<QObject*>(); }
    QObject* child(const char* name) const { return widget->findChild<QObject*>(name); }
    QString title() const { return child("sencTitle")->property("text").toString(); }

    // Members are destroyed in reverse order: the widget and the engine go first, so no QML object
    // outlives the models and the environment it reads from.
    ChartDataEnv env;
    SencWidgetModel model;
    FakeMasterRole role;
    korvel::ecs::gui::CommonModel common;
    korvel::ecs::gui::TableViewManager tables;
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> widget;
};

TEST_F(SencWidgetPages, TheCollectionShowsTheInstalledDatasetsAndFollowsTheRole)
{
    EXPECT_EQ(title(), "Charts collection");
    QObject* tree = child("ChartCollectionTree");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->property("model").value<QObject*>(), model.GetSencTreeModel());
    EXPECT_EQ(model.GetSencTreeModel()->rowCount(), 1);  // loaded when the page came up
    EXPECT_FALSE(child("deleteButton")->property("enabled").toBool());  // nothing selected
    EXPECT_TRUE(child("installChartButton")->property("enabled").toBool());
    EXPECT_TRUE(child("journalButton")->property("enabled").toBool());
    // The role changes while the page is up, so the buttons must follow through their bindings.
    // The journal stays open to both roles.
    role.setMaster(false);
    EXPECT_FALSE(child("installChartButton")->property("enabled").toBool());
    EXPECT_FALSE(child("installCertificateButton")->property("enabled").toBool());
    EXPECT_TRUE(child("journalButton")->property("enabled").toBool());
}

TEST_F(SencWidgetPages, TheInstallPageScansTheMediaAndListsWhatItFound)
{
    widget->setProperty("mode", 1);
    EXPECT_EQ(title(), "Install ENC");
    ASSERT_NE(page(), nullptr);
    // The page appears at once but the scan runs on. The result list is fetched anew at each poll
    // because it may still be null, and its count reaches 1 for the single set written in SetUp.
    ASSERT_TRUE(waitFor([&] {
        return !model.isSearching() && page()->property("found").value<QObject*>() &&
               page()->property("found").value<QObject*>()->property("count").toInt() == 1;
    }));
    // Finding a set is not enough: the button stays disabled until a row is selected.
    EXPECT_FALSE(child("installButton")->property("enabled").toBool());
    page()->setProperty("selected", 0);
    EXPECT_TRUE(child("installButton")->property("enabled").toBool());
    EXPECT_EQ(child("searchButton")->property("text").toString(), "Find Charts");
    // Emits the button's signal by name, which runs its QML handler without a mouse event.
    QMetaObject::invokeMethod(child("backButton"), "clicked");
    EXPECT_EQ(widget->property("mode").toInt(), 0);
}

TEST_F(SencWidgetPages, TheOtherModesShowTheirTitlesAndTheInformationLineShowsResults)
{
    // The inner index is the first dataset and the outer one its first cell, ZZ1AAAA1. Modes 6 and
    // 7 take their title from this cell, so it is prepared before the loop.
    model.prepareDatasetUpdateHistory(model.GetSencTreeModel()->index(0, 0, model.GetSencTreeModel()->index(0, 0)));
    struct Case
    {
        int mode;
        const char* title;
    };
    for (const Case& c : {Case{3, "Install certificate"}, Case{4, "Installation logbook"},
                          Case{5, "ENC Update Status Report"}, Case{6, "ZZ1AAAA1"}, Case{7, "ZZ1AAAA1"}}) {
        widget->setProperty("mode", c.mode);
        EXPECT_EQ(title(), c.title) << c.mode;
        EXPECT_NE(page(), nullptr);
    }
    QObject* info = child("sencInfoLine");
    // Emitted by the test itself, so the line is checked without a real installation. The failed
    // report below must then replace this text.
    emit model.showInfo("The installation was successful.");
    EXPECT_EQ(info->property("text").toString(), "The installation was successful.");
    EXPECT_TRUE(info->property("visible").toBool());
    emit model.reportReceived(false);
    EXPECT_EQ(info->property("text").toString(), "The report could not be compiled.");
}

// While charts install the engine takes no other change: the certificate page offers no
// installation that would hold the window until the charts are in.
TEST_F(SencWidgetPages, NoCertificateIsInstalledWhileChartsInstall)
{
    // An empty file is enough, as the page only has to list it and nothing here installs it.
    QFile certificate(env.media + "/USB/IHO.CRT");
    ASSERT_TRUE(certificate.open(QIODevice::WriteOnly));
    certificate.close();
    widget->setProperty("mode", 3);
    ASSERT_TRUE(waitFor([&] {
        return !model.isSearching() && page()->property("found").value<QObject*>() &&
               page()->property("found").value<QObject*>()->property("count").toInt() == 1;
    }));
    page()->setProperty("selected", 0);
    QObject* install = child("installButton");
    EXPECT_TRUE(install->property("enabled").toBool());
    // The gate holds the engine inside installChartData, so the installing state lasts until the
    // test has looked at the button. It is set before the installation starts, and waitHeld()
    // confirms that the call has arrived.
    auto gate = std::make_shared<sim::Gate>();
    env.senc().setGate("installChartData", gate);
    ASSERT_TRUE(model.installCharts(env.media + "/USB/ENC_ROOT", "Other"));
    ASSERT_TRUE(gate->waitHeld());
    EXPECT_FALSE(install->property("enabled").toBool());
    // Must come before the wait below, since the installation cannot end while the gate is held.
    gate->open();
    ASSERT_TRUE(waitFor([&] { return !model.isInstalling(); }));
    EXPECT_TRUE(install->property("enabled").toBool());
}

}  // namespace
