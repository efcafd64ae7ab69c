// Every file the console reads, found by the reader itself: two starts with a walk of every page
// and the officer's acts that leave a file behind (a column widened, a display preset stored, the
// service password set, a route received from another station, a shortcut set exported and
// imported, a settings set saved and activated, the demo wreck's text and picture looked at, a
// backup made and exported, a radar record exported) record each path read, copies' sources too,
// and every kind of the reader's registry must be among them. Then, at every path, a file larger
// than its kinds may be, a named pipe and a link to an endless device in turn, and the console started
// again and walked to what reads them. Each is refused unread and told (the console's own kept
// aside), the start goes on, no pipe is waited on, and no kind larger than the GUI thread may
// hold is read there; a read that would never end fails the case by the guard, not by the
// suite's kill.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "FakeApplicationSettings.h"
#include "FakeLogBook.h"
#include "SceneFBO.h"
#include "chart/TolvekWindow.h"
#include "chartdata/ObjInfoTableModel.h"
#include "chartdata/ObjInfoTreeModel.h"
#include "common/FakePrograms.h"
#include "common/HostFixture.h"
#include "common/HostileFiles.h"
#include "common/QuickItems.h"
#include "common/RouteFixture.h"
#include "common/TestSupport.h"
#include "core/utils/FileReader.h"
#include "core/utils/SystemPaths.h"
#include "gui/GuiBase.h"
#include "gui/PageOpener.h"
#include "planning/RouteTransferModel.h"
#include "plugin/Gui.h"
#include "shell/SettingsPageNames.h"
#include "system/Backup.h"
#include "system/BackupModel.h"
#include "targets/RadarRecordModel.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::FileKind;
using korvel::ecs::FileRead;
using testsupport::Hostile;

constexpr qint64 kEveryFileReadGiB = qint64(1) << 30;
const char* const kEveryFileReadPassword = "Watch=2024a";

// Ends the process with the reason when a start with the planted files has not ended in time or
// has grown past a bound: a read without end holds the thread it runs on for good.
class StartGuard
{
public:
    StartGuard(const std::string& what, int ms) : m_thread([this, what, ms] { watch(what, ms); }) {}
    ~StartGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_all();
        m_thread.join();
    }

private:
    static long residentKb()
    {
        long pages = 0;
        long resident = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
                resident = 0;
            std::fclose(statm);
        }
        return resident * (sysconf(_SC_PAGESIZE) / 1024);
    }
    void watch(const std::string& what, int ms)
    {
        const long start = residentKb();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_done) {
            const bool late = std::chrono::steady_clock::now() > deadline;
            const bool grown = residentKb() - start > 2L * 1024 * 1024;
            if (late || grown) {
                std::fprintf(stderr, "EveryFileRead: %s %s: a read that does not end\n", what.c_str(),
                             late ? "did not end in time" : "grew by more than 2 GiB");
                std::fflush(stderr);
                std::_Exit(1);
            }
            m_ended.wait_for(lock, std::chrono::milliseconds(testsupport::scaled(100)));
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread;
};

class EveryFileRead : public ::testing::Test
{
protected:
    struct Read
    {
        QString path;
        const FileKind* kind;
        FileRead::Outcome outcome;
        bool cut;
        bool opened;  // asked by openFile, for its caller to stream: not read whole
        qint64 bytes;
        QString keptAs;
        QString step;  // under way when it was read
        bool onGuiThread;
    };
    // Which walk it is: each opens the pages, then does the officer's acts.
    enum class Walk {
        Making,  // the officer's day: what each act leaves behind is made
        Again,  // a later start: the acts only look at what they made
        Hostile  // as Again, over the files planted
    };
    struct Act
    {
        const char* name;
        // Leaves the file behind (null when using it does); `use` reads it, in every walk.
        void (EveryFileRead::*make)();
        void (EveryFileRead::*use)(Walk walk);
    };
    static const std::vector<Act>& acts();

    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        korvel::ecs::gui::registerTolvekWindowQmlType();
        ASSERT_TRUE(m_root.isValid());
        m_paths = std::make_unique<sim::FakeApplicationSettings>(m_root.path() + "/host");
        korvel::ecs::SystemPaths system = korvel::ecs::SystemPaths::under(m_root.path() + "/system");
        system.volumeTool = m_fakes.write({"paudio-volume", 0, "50\n"});
        m_system = std::make_unique<korvel::ecs::ScopedSystemPaths>(system);
        seedPlatformFiles(system);
        m_listener = korvel::ecs::listenToFileReads([this](const FileRead& read) {
            const bool gui = QThread::currentThread() == QCoreApplication::instance()->thread();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reads.push_back({read.path, read.kind, read.outcome, read.cut, read.opened,
                               static_cast<qint64>(read.data.size()), read.keptAs, m_step, gui});
        });
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_fakes.dir()) + ":" + m_path);
        testsupport::takeQtWarnings();
    }
    void TearDown() override
    {
        stop();
        korvel::ecs::stopListening(m_listener);
        qputenv("PATH", m_path);
        testsupport::takeQtWarnings();
    }

    // What the platform installs and the console reads: a manual, a licence text, a delivered
    // display preset, the chart data of the demo charts (whose wreck names a text and a picture),
    // the chart engine's folders a backup keeps, and PostgreSQL's dump program for the routes.
    void seedPlatformFiles(const korvel::ecs::SystemPaths& system)
    {
        const QString source = testsupport::sourceDir();
        const QString manual = system.helpDir + "/operator guide/";
        QDir().mkpath(manual);
        for (const char* name : {"meta.json", "index.html"})
            QFile::copy(source + "/data/help/operator guide/" + name, manual + name);
        const QString licences = system.licensesRoot + QGuiApplication::applicationDisplayName() + "/";
        QDir().mkpath(licences);
        QFile::copy(source + "/data/licenses/end-user-licence.txt",
                    licences + QString::fromUtf8("00Лицензия конечного пользователя"));
        QDir().mkpath(system.shortcutsDir);
        const QString presets = QString::fromStdString(m_paths->getApplicationPaths().sharedDataDir) + "/presets/";
        QDir().mkpath(presets);
        QFile::copy(":/common/defaults_settings/chart.json", presets + "Standard.json");
        const QString demo = source + "/data/charts/enc_storage/Demo";
        QDir().mkpath(chartsRoot() + "/enc_storage/Demo");
        for (const QString& name : QDir(demo).entryList(QDir::Files))
            QFile::copy(demo + "/" + name, chartsRoot() + "/enc_storage/Demo/" + name);
        const QString engine = system.chartEngineDataDir;
        for (const char* dir : {"geodatabase", "enc_storage", "mariner_objects", "manual_updates"})
            QDir().mkpath(engine + "/" + dir);
        QFile catalogue(engine + "/geodatabase/catalogue.json");
        if (catalogue.open(QIODevice::WriteOnly))
            catalogue.write("{\"cells\": []}\n");
        QDir().mkpath(QString::fromStdString(m_paths->getApplicationPaths().dataDir) + "/Users");
        QDir().mkpath(system.mediaRoot + "/usb0");
        // "-f FILE" gets a dump of the routes, as the program writes it.
        QFile dump(m_fakes.dir() + "/pg_dump");
        if (dump.open(QIODevice::WriteOnly))
            dump.write("#!/bin/sh\nwhile [ $# -gt 0 ]; do\n  [ \"$1\" = -f ] && printf 'PGDMP routes\\n' > \"$2\"\n"
                       "  shift\ndone\nexit 0\n");
        dump.close();
        dump.setPermissions(dump.permissions() | QFile::ExeOwner);
    }
    QString chartsRoot() const { return m_root.path() + "/charts"; }

    // The module started as the plug-in starts it, over the demo charts, its main window drawn.
    void start()
    {
        m_env = std::make_unique<testsupport::HostEnv>();
        m_env->paths.setApplicationPaths(m_paths->getApplicationPaths());
        m_env->app->setLogBook(m_book);
        m_env->sdk->fakeSencManager().setDataRoot(chartsRoot());
        setStep("start");
        // As initializeCore, with what the start logs kept.
        m_env->app->Initialize(korvel::ecs::App::Zintra_VARUVO, m_env->paths.getApplicationPaths());
        m_gui = m_env->app->GetGui();
        ASSERT_NE(m_gui, nullptr);
        QSignalSpy ready(m_gui, &korvel::ecs::gui::GuiBase::scenesReady);
        ASSERT_TRUE(ready.count() > 0 || ready.wait(testsupport::scaled(20000))) << "the start went on";
        ASSERT_TRUE(testsupport::waitExposed(window()));
        // The licence agreement the start shows, closed as the officer closes it.
        if (QQuickItem* licence = testsupport::quickItems(window()->contentItem(), "licenseWindow").value(0))
            QMetaObject::invokeMethod(licence, "close");
    }
    void stop()
    {
        m_env.reset();
        m_gui = nullptr;
    }
    QQuickWindow* window() const { return m_gui->getQuickWindow(0); }
    void setStep(const QString& step)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_step = step;
    }
    QQuickItem* panel() const { return testsupport::quickItems(window()->contentItem(), "basement").value(0); }
    // The bottom panel's page, opened unless it is shown already (its menu entry would close it).
    QObject* panelPage(const char* name)
    {
        QQuickItem* basement = panel();
        if (!basement->property("opened").toBool() || basement->property("currentName").toString() != name)
            return testsupport::openPanelPage(window(), m_gui, basement, name);
        QVariant loader;
        QMetaObject::invokeMethod(basement, "page", Q_RETURN_ARG(QVariant, loader), Q_ARG(QVariant, QVariant(name)));
        return loader.value<QObject*>() ? loader.value<QObject*>()->property("item").value<QObject*>() : nullptr;
    }
    QQuickItem* settingsPage(const char* name)
    {
        QObject* settings = panelPage("Settings");
        return settings ? testsupport::openSettingsPage(window(), settings, name) : nullptr;
    }
    // The steps named (all when empty): each page opened as the host opens it, then each act.
    void walk(Walk how, const std::set<QString>& only = {})
    {
        ASSERT_NE(panel(), nullptr);
        const auto wanted = [&only](const QString& step) { return only.empty() || only.count(step) > 0; };
        for (const char* name : korvel::ecs::gui::kPanelPageNames) {
            if (std::string_view(name) == "Settings" || !wanted(name))
                continue;
            setStep(name);
            testsupport::openPanelPage(window(), m_gui, panel(), name);
        }
        setStep("Settings");
        QObject* settings = panelPage("Settings");
        ASSERT_NE(settings, nullptr);
        for (const char* name : korvel::ecs::gui::kSettingsPageNames) {
            const QString page = QStringLiteral("Settings/") + name;
            if (!wanted(page))
                continue;
            setStep(page);
            testsupport::openSettingsPage(window(), settings, name);
        }
        for (const Act& act : acts()) {
            if (!wanted(act.name))
                continue;
            setStep(act.name);
            if (how == Walk::Making && act.make) {
                ASSERT_NO_FATAL_FAILURE((this->*act.make)());
            }
            ASSERT_NO_FATAL_FAILURE((this->*act.use)(how));
        }
        setStep("end");
    }

    // --- The officer's acts

    // A column of the markers table made wider, as its header's edge dragged does.
    void widenAColumn()
    {
        ASSERT_NE(panelPage("Markers"), nullptr);
        QQuickItem* table = testsupport::quickItems(window()->contentItem(), "MarkersTable").value(0);
        ASSERT_NE(table, nullptr);
        QVariant column;
        ASSERT_TRUE(QMetaObject::invokeMethod(table, "getColumn", Q_RETURN_ARG(QVariant, column), Q_ARG(QVariant, 0)));
        QObject* first = column.value<QObject*>();
        ASSERT_NE(first, nullptr);
        first->setProperty("width", first->property("width").toReal() + 25);
    }
    // Column widths are read by the tables of the pages: nothing more to do.
    void noMore(Walk) {}

    // "Save as..." on the chart objects page, then the preset chosen.
    void storeAPreset()
    {
        QQuickItem* page = settingsPage("ChartObjects");
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(QMetaObject::invokeMethod(page, "saveAs", Q_ARG(QVariant, QStringLiteral("Watch"))));
        ASSERT_TRUE(page->property("presets").toStringList().contains("Watch"));
    }
    void chooseThePreset(Walk how)
    {
        QQuickItem* page = settingsPage("ChartObjects");
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(QMetaObject::invokeMethod(page, "presetChosen", Q_ARG(QVariant, QStringLiteral("Watch"))));
        if (how != Walk::Hostile) {
            EXPECT_EQ(page->property("currentPreset").toString(), "Watch");
        }
    }

    // The service password changed on the information page, then given to unlock.
    QQuickItem* serviceAccess()
    {
        QQuickItem* page = settingsPage("Information");
        return page ? testsupport::quickItems(page, "serviceAccess").value(0) : nullptr;
    }
    void setThePassword()
    {
        QQuickItem* access = serviceAccess();
        ASSERT_NE(access, nullptr);
        for (const char* field : {"newPassword", "confirmPassword"})
            testsupport::quickItems(access, field).value(0)->setProperty("text", kEveryFileReadPassword);
        ASSERT_TRUE(QMetaObject::invokeMethod(access, "changePassword"));
    }
    void giveThePassword(Walk how)
    {
        QQuickItem* access = serviceAccess();
        ASSERT_NE(access, nullptr);
        testsupport::quickItems(access, "currentPassword").value(0)->setProperty("text", kEveryFileReadPassword);
        ASSERT_TRUE(QMetaObject::invokeMethod(access, "checkCurrent"));
        if (how != Walk::Hostile) {
            EXPECT_EQ(access->property("currentCheck").toInt(), 1);
        }
    }

    // A route from another station: its file laid in the platform's inbox (unless something
    // stands there already), its arrival and its information sentence handed to the module as the
    // plug-in's intake hands them.
    QString inboxRoute() const { return m_root.path() + "/station/inbox/Sound.rtz"; }
    void receiveARoute(Walk how)
    {
        auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(m_env->app->GetGui());
        ASSERT_NE(gui, nullptr);
        korvel::ecs::gui::RouteTransferModel* transfer = gui->routeTransferModel();
        ASSERT_NE(transfer, nullptr);
        m_env->sensorManager->setConfigs({testsupport::sensor("routes-1", korvel::sensors::SensorType(12))});
        const QFileInfo inbox(inboxRoute());
        if (!inbox.exists() && !inbox.isSymLink()) {
            QDir().mkpath(inbox.absolutePath());
            Route sound = routetest::fullRoute(L"sound");
            sound.name = L"Sound";
            ASSERT_TRUE(m_env->routesDb->writeTransferFile(sound, inbox.absolutePath(), false));
        }
        const uint32_t block = ++m_block;
        korvel::sensors::SensorBinaryDataEvent file;
        file.path = inboxRoute().toStdString();
        file.properties[korvel::sensors::MEIProperty::MimeType] = std::string("application/xml");
        file.properties[korvel::sensors::MEIProperty::SenderSfi] = std::string("EI0002");
        file.properties[korvel::sensors::MEIProperty::BlockNumber] = block;
        transfer->addNewReceivedRoute(file);
        auto rrt = std::make_shared<korvel::sensors::RouteSentenceRRT>();
        rrt->routeName = "Sound";
        rrt->routeVersion = "1";
        rrt->routeStatus = 'A';
        rrt->properties[korvel::sensors::MEIProperty::SenderSfi] = std::string("EI0002");
        rrt->properties[korvel::sensors::MEIProperty::BlockId] = "N" + std::to_string(block);
        korvel::sensors::SensorDataEvent sentence;
        sentence.dataType = korvel::sensors::SensorDatatype::Rrt;
        sentence.data = rrt;
        transfer->readRrtSentention(sentence);
        if (how != Walk::Hostile) {
            ASSERT_FALSE(transfer->receivedRoutes().empty());
            EXPECT_EQ(transfer->receivedRoutes()[0].TransferStatus, 0) << "received and read";
        }
    }

    // A shortcut set exported on the shortcuts page, then imported from the list it offers.
    void exportTheShortcuts()
    {
        QQuickItem* page = settingsPage("Shortcuts");
        ASSERT_NE(page, nullptr);
        QObject* model = page->property("model").value<QObject*>();
        ASSERT_NE(model, nullptr);
        bool exported = false;
        ASSERT_TRUE(QMetaObject::invokeMethod(model, "exportShortcuts", Q_RETURN_ARG(bool, exported),
                                              Q_ARG(QString, QString()), Q_ARG(QString, QStringLiteral("Bridge"))));
        ASSERT_TRUE(exported);
    }
    void importTheShortcuts(Walk how)
    {
        QQuickItem* page = settingsPage("Shortcuts");
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(QMetaObject::invokeMethod(page, "openImport"));
        // "Bridge" chosen in the list of sets offered, then "Import".
        const QStringList names = page->property("setNames").toStringList();
        const int chosen = names.indexOf("Bridge");
        bool imported = false;
        if (chosen >= 0) {
            const QString path = page->property("setPaths").toStringList().value(chosen);
            QObject* model = page->property("model").value<QObject*>();
            ASSERT_TRUE(QMetaObject::invokeMethod(model, "importShortcuts", Q_RETURN_ARG(bool, imported),
                                                  Q_ARG(QString, path)));
        }
        if (QObject* dialog = testsupport::quickItems(window()->contentItem(), "importDialog").value(0))
            QMetaObject::invokeMethod(dialog, "close");
        if (how != Walk::Hostile) {
            EXPECT_TRUE(imported) << "offered: " << names.join(", ").toStdString();
        }
    }

    // A settings set saved on the settings management page, then activated.
    void saveASet()
    {
        QQuickItem* page = settingsPage("SettingsManage");
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(QMetaObject::invokeMethod(page, "saveNewSet", Q_ARG(QVariant, QStringLiteral("Passage"))));
        ASSERT_TRUE(page->property("sets").toStringList().contains("Passage"));
    }
    void activateTheSet(Walk how)
    {
        QQuickItem* page = settingsPage("SettingsManage");
        ASSERT_NE(page, nullptr);
        auto* settings = m_env->app->GetSettings();
        ASSERT_NE(settings, nullptr);
        bool activated = false;
        ASSERT_TRUE(QMetaObject::invokeMethod(settings, "loadSettings", Q_RETURN_ARG(bool, activated),
                                              Q_ARG(QString, QStringLiteral("Passage"))));
        if (how != Walk::Hostile) {
            EXPECT_TRUE(activated);
        }
    }

    // The object inspector on the demo wreck, then its text and its picture in the extended view.
    void lookAtTheWreck(Walk how)
    {
        auto* chart = qobject_cast<korvel::ecs::gui::TolvekWindow*>(window());
        auto* main = qobject_cast<sim::SceneFBO*>(m_gui->getScene(QStringLiteral("main"), 0));
        auto* tree = m_gui->viewModel<korvel::ecs::gui::ObjInfoTreeModel>("ObjectTreeModel");
        auto* table = m_gui->viewModel<korvel::ecs::gui::ObjInfoTableModel>("ObjectTableModel");
        ASSERT_TRUE(chart && main && tree && table);
        QPointF wreck;
        for (const auto& cell : m_env->sdk->fakeSencManager().chartStore()->cellsByScale())
            for (const auto& object : cell->features)
                if (object->acronym == "WRECKS")
                    wreck = object->geometry.bounds.center();
        ASSERT_FALSE(wreck.isNull()) << "no wreck in the demo charts";
        // The chart whole, the bottom panel closed over it.
        QMetaObject::invokeMethod(panel(), "close");
        main->fakeScene()->setCenter(QGeoCoordinate(wreck.y(), wreck.x()));
        main->fakeScene()->setScale(10000);
        ASSERT_TRUE(chart->activateState(korvel::ecs::gui::StateType::ObjectInspector));
        QSignalSpy opened(tree, &korvel::ecs::gui::ObjInfoTreeModel::openObjectInfo);
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(main));
        ASSERT_TRUE(opened.count() > 0 || opened.wait(testsupport::scaled(20000)));
        QModelIndex row;
        const QModelIndex objects = tree->getObjectsNodeIndex();
        for (int r = 0; r < tree->rowCount(objects); ++r)
            if (tree->index(r, 0, objects).data(korvel::ecs::gui::ObjInfoTreeModel::NameRole).toString() == "WRECKS")
                row = tree->index(r, 0, objects);
        ASSERT_TRUE(row.isValid());
        for (const char* attribute : {"TXTDSC", "PICREP"}) {
            table->setMode(0);
            tree->extendedInfoClicked(row);
            int index = -1;
            for (int r = 0; r < table->rowCount(); ++r)
                if (table->index(r, 0).data(korvel::ecs::gui::ObjInfoTableModel::NameRole).toString() == attribute)
                    index = r;
            ASSERT_GE(index, 0) << attribute;
            table->showAtt(index);
            if (how != Walk::Hostile) {
                EXPECT_NE(table->mode(), 0) << attribute << " shown";
            }
        }
        table->setMode(0);
        chart->deactivateState();
    }

    // "Make a backup" on the backup page, until the service says how it ended.
    void makeABackup(Walk how)
    {
        ASSERT_NE(settingsPage("Backup"), nullptr);
        auto* model = m_gui->viewModel<korvel::ecs::gui::BackupModel>("BackupModel");
        ASSERT_NE(model, nullptr);
        QSignalSpy status(model, &korvel::ecs::gui::BackupModel::backupStatusChangedSignal);
        model->makeBackup();
        const auto ended = [&] {
            for (const QList<QVariant>& arguments : status)
                if (arguments.value(0).toInt() != korvel::ecs::Backup::Started)
                    return arguments.value(0).toInt();
            return -1;
        };
        ASSERT_TRUE(testsupport::waitFor([&] { return ended() >= 0; }, 60000)) << "the backup ended";
        if (how != Walk::Hostile) {
            EXPECT_EQ(ended(), korvel::ecs::Backup::Succeeded);
        }
    }

    // The first backup made, exported on the backup page to the stick, as found by its search
    // (a copy of an earlier walk taken off the stick first).
    QString stick() const { return korvel::ecs::SystemPaths::current().mediaRoot + "/usb0"; }
    void exportTheBackup(Walk how)
    {
        ASSERT_NE(settingsPage("Backup"), nullptr);
        auto* model = m_gui->viewModel<korvel::ecs::gui::BackupModel>("BackupModel");
        ASSERT_NE(model, nullptr);
        if (m_exportedBackup.isEmpty()) {
            const QDir backups(QString::fromStdString(m_paths->getApplicationPaths().dataDir) + "/" +
                               QString::fromStdString(korvel::ecs::Backup::kDataBackupsDirName));
            m_exportedBackup = backups.filePath(backups.entryList({"*.tar"}, QDir::Files, QDir::Name).value(0));
        }
        QFile::remove(stick() + "/" + QFileInfo(m_exportedBackup).fileName());
        QSignalSpy searched(model, &korvel::ecs::gui::BackupModel::searchStatusChangedSignal);
        // Refused while the page's own search runs: its end is waited for then.
        model->startSearchBackupOnMedia();
        ASSERT_TRUE(testsupport::waitFor([&] { return !searched.isEmpty(); }, 20000)) << "the search ended";
        int row = -1;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data(korvel::ecs::gui::BackupModel::FileRole).toString() == m_exportedBackup)
                row = r;
        // A pipe or a device is no file the search offers.
        if (how == Walk::Hostile && row < 0)
            return;
        ASSERT_GE(row, 0) << "found: " << m_exportedBackup.toStdString();
        QSignalSpy exported(model, &korvel::ecs::gui::BackupModel::exportStatusChangedSignal);
        ASSERT_TRUE(model->exportBackup(row, stick()));
        ASSERT_TRUE(testsupport::waitFor([&] { return !exported.isEmpty(); }, 60000)) << "the export ended";
        if (how != Walk::Hostile) {
            EXPECT_EQ(exported.first().value(0).toInt(), korvel::ecs::Backup::Succeeded)
                << model->exportError().toStdString();
        }
    }

    // A radar recording the host left, exported on the recordings page to the stick.
    QString radarRecord() const
    {
        return QString::fromStdString(m_paths->getApplicationPaths().dataDir) + "/RadarRecords/watch.db";
    }
    void recordTheRadar()
    {
        QDir().mkpath(QFileInfo(radarRecord()).absolutePath());
        QFile record(radarRecord());
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        record.write(QByteArray(4096, 'r'));
    }
    void exportTheRecord(Walk how)
    {
        auto* model = m_gui->viewModel<korvel::ecs::gui::RadarRecordModel>("RadarRecordModel");
        ASSERT_NE(model, nullptr);
        model->refresh();
        int row = -1;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r).data(korvel::ecs::gui::RadarRecordModel::NameRole).toString() == "watch.db")
                row = r;
        // A pipe or a device is no file the list offers.
        if (how == Walk::Hostile && row < 0)
            return;
        ASSERT_GE(row, 0);
        model->setSelection(row, true);
        QFile::remove(stick() + "/RadarRecords/watch.db");
        QSignalSpy texts(model, &korvel::ecs::gui::RadarRecordModel::exportProcessChanged);
        model->exportSelected(stick());
        ASSERT_TRUE(testsupport::waitFor([&] { return !texts.isEmpty(); }, 60000)) << "the export ended";
        if (how != Walk::Hostile) {
            EXPECT_EQ(texts.first().value(0).toString(), "Export completed successfully.");
        }
    }

    std::vector<Read> takeReads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Read> reads;
        reads.swap(m_reads);
        return reads;
    }
    bool toldInTheLog(const QString& path) const
    {
        for (const auto& line : m_env->logger->lines())
            if (static_cast<int>(line.severity) >= static_cast<int>(korvel::logger::Warning) &&
                QString::fromStdString(line.text).contains(path))
                return true;
        return false;
    }
    // The console's own working files, made and read within one operation (a backup's copies):
    // nothing stands there between one start and the next.
    bool workingFile(const QString& path) const
    {
        return path.startsWith(QDir::cleanPath(korvel::ecs::SystemPaths::current().tempDir) + "/");
    }

    QTemporaryDir m_root;
    std::unique_ptr<sim::FakeApplicationSettings> m_paths;
    testsupport::FakePrograms m_fakes;
    std::unique_ptr<korvel::ecs::ScopedSystemPaths> m_system;
    std::shared_ptr<sim::FakeLogBook> m_book = std::make_shared<sim::FakeLogBook>();
    std::unique_ptr<testsupport::HostEnv> m_env;
    korvel::ecs::gui::GuiBase* m_gui = nullptr;
    QByteArray m_path;
    int m_listener = 0;
    uint32_t m_block = 0;
    std::mutex m_mutex;
    std::vector<Read> m_reads;
    QString m_step;
    QString m_exportedBackup;
};

const std::vector<EveryFileRead::Act>& EveryFileRead::acts()
{
    static const std::vector<Act> all{
        {"widen a column", &EveryFileRead::widenAColumn, &EveryFileRead::noMore},
        {"store a display preset", &EveryFileRead::storeAPreset, &EveryFileRead::chooseThePreset},
        {"set the service password", &EveryFileRead::setThePassword, &EveryFileRead::giveThePassword},
        {"receive a route", nullptr, &EveryFileRead::receiveARoute},
        {"import a shortcut set", &EveryFileRead::exportTheShortcuts, &EveryFileRead::importTheShortcuts},
        {"activate a settings set", &EveryFileRead::saveASet, &EveryFileRead::activateTheSet},
        {"look at the wreck", nullptr, &EveryFileRead::lookAtTheWreck},
        {"make a backup", nullptr, &EveryFileRead::makeABackup},
        {"export the backup", nullptr, &EveryFileRead::exportTheBackup},
        {"export a radar record", &EveryFileRead::recordTheRadar, &EveryFileRead::exportTheRecord},
    };
    return all;
}

TEST_F(EveryFileRead, AFileTooLargeAPipeOrADeviceAtAnyOfThemIsRefusedAndToldAndTheStartGoesOn)
{
    // The files of a sound console, found by reading them: the officer's day, then a start over
    // what it left. Each with its kinds and the steps that read it.
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(walk(Walk::Making));
    stop();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(walk(Walk::Again));
    stop();
    const std::vector<Read> sound = takeReads();
    struct File
    {
        std::set<const FileKind*> kinds;
        std::set<QString> steps;
    };
    std::map<QString, File> files;
    std::set<const FileKind*> met;
    QStringList wrongKind;
    for (const Read& read : sound) {
        met.insert(read.kind);
        if (std::find(korvel::ecs::fileKinds().begin(), korvel::ecs::fileKinds().end(), read.kind) ==
            korvel::ecs::fileKinds().end())
            wrongKind << QString::fromLatin1(read.kind->name) + " " + read.path;
        // Built in, outside this console's folders or its own working files: nothing to plant.
        if (read.path.startsWith(':') || !read.path.startsWith(m_root.path() + "/") || workingFile(read.path))
            continue;
        files[read.path].kinds.insert(read.kind);
        files[read.path].steps.insert(read.step);
    }
    EXPECT_EQ(wrongKind.join("\n").toStdString(), "") << "kinds outside the registry";
    QStringList found;
    for (const auto& [path, file] : files) {
        QStringList kinds, steps;
        for (const FileKind* kind : file.kinds)
            kinds << QString::fromLatin1(kind->name);
        for (const QString& step : file.steps)
            steps << step;
        kinds.sort();
        found << kinds.join(", ") + " " + path.mid(m_root.path().size()) + " (" + steps.join(", ") + ")";
    }
    std::printf("files the console reads:\n  %s\n", qPrintable(found.join("\n  ")));
    std::fflush(stdout);
    // Every kind the reader knows is read somewhere in the walk: a kind no read meets has a
    // reader no hostile file reaches.
    QStringList unmet;
    for (const FileKind* kind : korvel::ecs::fileKinds())
        if (met.count(kind) == 0)
            unmet << QString::fromLatin1(kind->name);
    EXPECT_EQ(unmet.join(", ").toStdString(), "") << "kinds no read of the walk met";

    std::vector<Read> all = sound;
    for (const Hostile hostile : {Hostile::TooLarge, Hostile::Pipe, Hostile::EndlessDevice}) {
        const std::string what =
            hostile == Hostile::TooLarge ? "a file larger than its kinds may be" : testsupport::hostileName(hostile);
        SCOPED_TRACE(what);
        testsupport::PipeWatch pipes;
        std::set<QString> steps;
        for (const auto& [path, file] : files) {
            // Larger than any of its kinds may be, and than the GiB the issue met.
            qint64 size = kEveryFileReadGiB;
            for (const FileKind* kind : file.kinds)
                size = std::max(size, kind->limit + 1);
            ASSERT_TRUE(testsupport::plantHostile(path, hostile, size)) << path.toStdString();
            pipes.watch(path);
            steps.insert(file.steps.begin(), file.steps.end());
        }
        {
            const StartGuard guard(what, testsupport::scaled(240000));
            ASSERT_NO_FATAL_FAILURE(start());
            ASSERT_NO_FATAL_FAILURE(walk(Walk::Hostile, steps));
        }
        const std::vector<Read> reads = takeReads();
        all.insert(all.end(), reads.begin(), reads.end());
        std::map<QString, std::vector<Read>> readsOf;
        for (const Read& read : reads)
            readsOf[read.path].push_back(read);
        QStringList wrong;
        for (const auto& [path, file] : files) {
            const QString where = path.mid(m_root.path().size());
            // A file too large stands where its reader looks: the walk must reach it. A pipe or a
            // device may be passed over before it is read (a list that offers only files).
            if (hostile == Hostile::TooLarge && readsOf[path].empty())
                wrong << where + ": not reached";
            // Once kept aside, what the console reads there is the file it wrote itself since.
            for (const Read& read : readsOf[path]) {
                const bool inPart = read.kind->cut && read.cut && read.bytes <= read.kind->limit;
                if (read.outcome == FileRead::Outcome::Read && !inPart)
                    wrong << where + ": read as a " + read.kind->name + " (" + read.step + ")";
                else if (read.outcome == FileRead::Outcome::Refused && read.kind->own && read.keptAs.isEmpty())
                    wrong << where + ": refused, not kept aside";
                else if (read.outcome == FileRead::Outcome::Refused && !toldInTheLog(path))
                    wrong << where + ": refused, not told (" + read.step + ")";
                if (read.outcome != FileRead::Outcome::Refused || !read.keptAs.isEmpty())
                    break;
            }
        }
        EXPECT_EQ(wrong.join("\n").toStdString(), "");
        EXPECT_EQ(pipes.opened().join("\n").toStdString(), "") << "pipes opened to be read";
        stop();
        // Whatever was kept aside goes, so that the next kind lands where the console reads.
        for (const auto& [path, file] : files) {
            const QFileInfo dir(QFileInfo(path).absolutePath());
            for (const QFileInfo& aside :
                 QDir(dir.absoluteFilePath())
                     .entryInfoList({"*" + QFileInfo(path).fileName() + ".*-*"},
                                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                QFile::remove(aside.absoluteFilePath());
        }
    }

    // No kind larger than the GUI thread may hold is read there, in any of the starts.
    std::map<QString, std::set<QString>> threads;
    for (const Read& read : all)
        threads[QString::fromLatin1(read.kind->name) + " (" + QString::number(read.kind->limit) + " bytes)"].insert(
            read.opened        ? "opened to stream"
            : read.onGuiThread ? "GUI thread"
                               : "worker");
    QStringList where;
    for (const auto& [kind, on] : threads)
        where << kind + ": " + QStringList(on.begin(), on.end()).join(", ");
    std::printf("kinds, and where they are read:\n  %s\n", qPrintable(where.join("\n  ")));
    QStringList held;
    for (const Read& read : all)
        if (read.onGuiThread && !read.opened && read.kind->limit > korvel::ecs::kMostReadOnGuiThread)
            held << QString::fromLatin1(read.kind->name) + " " + read.path.mid(m_root.path().size()) + " (" +
                        read.step + ")";
    held.removeDuplicates();
    EXPECT_EQ(held.join("\n").toStdString(), "") << "large kinds read on the GUI thread";
}

}  // namespace
