// The print preview page on a real (virtual) display: the officer saves the route list onto a
// medium with the page's "Save", the medium chosen in its dialog. A medium may hold links at the
// names the PDF is written under; the PDF lands on the medium itself, never through them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "common/RouteFixture.h"
#include "common/StubWindow.h"
#include "common/TestSupport.h"
#include "core/utils/SystemPaths.h"
#include "planning/EditorFixture.h"
#include "planning/RoutePrintModel.h"
#include "planning/RoutesListModel.h"
#include "plugin/Gui.h"
#include "routes/Routes.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::PrinterEntry;
using korvel::ecs::gui::RoutePrintModel;

class RoutePrintPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        env.initializeCore();
        // The page has a window of its own.
        for (QObject* root : env.app->getEngine()->rootObjects())
            delete root;
        testsupport::takeQtWarnings();
        auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(env.app->GetGui());
        ASSERT_TRUE(gui);
        gui->routesListModel()->initialize();
        printer = gui->viewModel<RoutePrintModel>("PrintController");
        ASSERT_TRUE(printer);
        printer->setPrinterSource([] { return QVector<PrinterEntry>(); });
        // 9 December 2026, 14:05:30 local time: the names the PDF is written under are known.
        printer->setClock([] { return QDateTime(QDate(2026, 12, 9), QTime(14, 5, 30), Qt::LocalTime); });
        printer->initialize();
        korvel::ecs::SystemPaths paths = korvel::ecs::SystemPaths::current();
        paths.mediaRoot = media.path();
        redirected = std::make_unique<korvel::ecs::ScopedSystemPaths>(paths);
        ASSERT_TRUE(QDir(media.path()).mkpath("USB"));
    }
    void TearDown() override
    {
        if (printer) {
            EXPECT_TRUE(routetest::waitUntil([this] { return !printer->isPrinting(); }, 60000));
        }
        m_window.reset();
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
    }

    QQuickItem* showPage()
    {
        QString error;
        m_window = testsupport::stubWindow(*env.app->getEngine(), "import \"qrc:/common/qml/Routes\"",
                                           "RoutePrintPage { objectName: \"page\"; anchors.fill: parent }", {1100, 700},
                                           &error);
        EXPECT_TRUE(m_window) << error.toStdString();
        return m_window ? m_window->findChild<QQuickItem*>("page") : nullptr;
    }
    QQuickItem* find(const QString& name) const
    {
        const auto found = testsupport::quickItems(m_window->contentItem(), name);
        return found.isEmpty() ? nullptr : found.first();
    }
    void click(QQuickItem* target)
    {
        ASSERT_TRUE(target);
        ASSERT_TRUE(testsupport::waitFor([target] { return target->isVisible() && target->isEnabled(); }, 5000))
            << target->objectName().toStdString();
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, testsupport::centreOf(target));
    }

    testsupport::HostEnv env;
    RoutePrintModel* printer = nullptr;
    QTemporaryDir media;
    std::unique_ptr<korvel::ecs::ScopedSystemPaths> redirected;
    std::unique_ptr<QQuickWindow> m_window;
};

// Links on the medium at the hidden name the PDF was once written under and at its final name,
// both to files of the console: "Save" leaves those files as they were and puts the whole PDF on
// the medium in the link's place.
TEST_F(RoutePrintPageTest, SavingOntoAMediumNeverWritesThroughItsLinks)
{
    ASSERT_TRUE(env.app->GetRoutes()->addRoute(editortest::straightRoute(L"listed", 2)));
    QSignalSpy documents(printer, &RoutePrintModel::documentChanged);
    printer->setPrevMode(0);
    printer->prepareRouteListToPrint();
    ASSERT_TRUE(documents.count() > 0 || documents.wait(testsupport::scaled(20000)));

    QTemporaryDir console;
    const QByteArray kept = "a file of the console\n";
    const QString usb = media.path() + "/USB/";
    const QString name = "Route_list_09.12.26_14-05-30";
    for (const QString& target : {QString("hidden.conf"), QString("final.conf")}) {
        QFile file(console.filePath(target));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kept);
    }
    ASSERT_TRUE(QFile::link(console.filePath("hidden.conf"), usb + "." + name + ".part"));
    ASSERT_TRUE(QFile::link(console.filePath("final.conf"), usb + name));

    ASSERT_TRUE(showPage());
    QQuickItem* save = find("print");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->property("text").toString(), "Save");
    click(save);
    QQuickItem* dialog = find("mediaDialog");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(testsupport::waitFor([dialog] { return dialog->isVisible(); }, 5000));
    click(find("listItem0"));
    click(testsupport::quickItems(dialog, "applyButton").value(0));
    QQuickItem* info = find("info");
    ASSERT_TRUE(info);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return !printer->isPrinting() && info->property("text").toString() == "Document sent to media"; }, 60000))
        << info->property("text").toString().toStdString();

    for (const QString& target : {QString("hidden.conf"), QString("final.conf")}) {
        QFile file(console.filePath(target));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), kept) << target.toStdString() << " was written through a link";
    }
    const QFileInfo saved(usb + name);
    EXPECT_FALSE(saved.isSymLink());
    QFile pdf(saved.filePath());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray data = pdf.readAll();
    EXPECT_TRUE(data.startsWith("%PDF-"));
    EXPECT_TRUE(data.trimmed().endsWith("%%EOF"));
    // Nothing else left beside them.
    EXPECT_EQ(QDir(usb).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              QStringList({"." + name + ".part", name}));
    EXPECT_TRUE(QFileInfo(usb + "." + name + ".part").isSymLink());
}

}  // namespace
