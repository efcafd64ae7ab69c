// Every file the console reads, found by the reader itself: a start and a walk of every page
// record each path read; then, at every one of them, a file of 1 GiB, a named pipe and a link to
// /dev/zero in turn, and the console started again and walked to the pages that read them. Each
// is refused unread and told (the console's own kept aside), the start goes on, and no pipe is
// waited on; a read that would never end fails the case by the guard, not by the suite's kill.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "FakeApplicationSettings.h"
#include "FakeLogBook.h"
#include "SceneFBO.h"
#include "common/FakePrograms.h"
#include "common/HostFixture.h"
#include "common/HostileFiles.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/utils/FileReader.h"
#include "core/utils/SystemPaths.h"
#include "gui/GuiBase.h"
#include "gui/PageOpener.h"
#include "shell/SettingsPageNames.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::FileRead;
using testsupport::Hostile;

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
        const korvel::ecs::FileKind* kind;
        FileRead::Outcome outcome;
        QString keptAs;
        QString page;  // open when it was read
    };

    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        ASSERT_TRUE(m_root.isValid());
        m_paths = std::make_unique<sim::FakeApplicationSettings>(m_root.path() + "/host");
        korvel::ecs::SystemPaths system = korvel::ecs::SystemPaths::under(m_root.path() + "/system");
        system.volumeTool = m_fakes.write({"paudio-volume", 0, "50\n"});
        m_system = std::make_unique<korvel::ecs::ScopedSystemPaths>(system);
        seedPlatformFiles(system);
        m_listener = korvel::ecs::listenToFileReads([this](const FileRead& read) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reads.push_back({read.path, read.kind, read.outcome, read.keptAs, m_page});
        });
        testsupport::takeQtWarnings();
    }
    void TearDown() override
    {
        stop();
        korvel::ecs::stopListening(m_listener);
        testsupport::takeQtWarnings();
    }

    // What the platform installs and the console reads: a manual, a licence text, a shortcut set,
    // a delivered display preset.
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
        QFile::copy(source + "/data/help/operator guide/meta.json", system.shortcutsDir + "/Bridge.kbd");
        const QString presets = QString::fromStdString(m_paths->getApplicationPaths().sharedDataDir) + "/presets/";
        QDir().mkpath(presets);
        QFile::copy(":/common/defaults_settings/chart.json", presets + "Standard.json");
    }

    // The module started as the plug-in starts it, its main window drawn.
    void start()
    {
        m_env = std::make_unique<testsupport::HostEnv>();
        m_env->paths.setApplicationPaths(m_paths->getApplicationPaths());
        m_env->app->setLogBook(m_book);
        setPage("start");
        // As initializeCore, with what the start logs kept.
        m_env->app->Initialize(korvel::ecs::App::Zintra_VARUVO, m_env->paths.getApplicationPaths());
        m_gui = m_env->app->GetGui();
        ASSERT_NE(m_gui, nullptr);
        QSignalSpy ready(m_gui, &korvel::ecs::gui::GuiBase::scenesReady);
        ASSERT_TRUE(ready.count() > 0 || ready.wait(testsupport::scaled(20000))) << "the start went on";
        ASSERT_TRUE(testsupport::waitExposed(window()));
    }
    void stop()
    {
        m_env.reset();
        m_gui = nullptr;
    }
    QQuickWindow* window() const { return m_gui->getQuickWindow(0); }
    void setPage(const QString& page)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_page = page;
    }
    // The pages named (all when empty), each opened as the host opens it.
    void walk(const std::set<QString>& only = {})
    {
        QQuickItem* panel = testsupport::quickItems(window()->contentItem(), "basement").value(0);
        ASSERT_NE(panel, nullptr);
        const auto wanted = [&only](const QString& page) { return only.empty() || only.count(page) > 0; };
        for (const char* name : korvel::ecs::gui::kPanelPageNames) {
            if (std::string_view(name) == "Settings" || !wanted(name))
                continue;
            setPage(name);
            testsupport::openPanelPage(window(), m_gui, panel, name);
        }
        setPage("Settings");
        QObject* settings = testsupport::openPanelPage(window(), m_gui, panel, "Settings");
        ASSERT_NE(settings, nullptr);
        for (const char* name : korvel::ecs::gui::kSettingsPageNames) {
            const QString page = QStringLiteral("Settings/") + name;
            if (!wanted(page))
                continue;
            setPage(page);
            testsupport::openSettingsPage(window(), settings, name);
        }
        setPage("end");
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

    QTemporaryDir m_root;
    std::unique_ptr<sim::FakeApplicationSettings> m_paths;
    testsupport::FakePrograms m_fakes;
    std::unique_ptr<korvel::ecs::ScopedSystemPaths> m_system;
    std::shared_ptr<sim::FakeLogBook> m_book = std::make_shared<sim::FakeLogBook>();
    std::unique_ptr<testsupport::HostEnv> m_env;
    korvel::ecs::gui::GuiBase* m_gui = nullptr;
    int m_listener = 0;
    std::mutex m_mutex;
    std::vector<Read> m_reads;
    QString m_page;
};

TEST_F(EveryFileRead, AFileTooLargeAPipeOrADeviceAtAnyOfThemIsRefusedAndToldAndTheStartGoesOn)
{
    // The files of a sound console, found by reading them; each with the first page that read it.
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(walk());
    stop();
    std::map<QString, Read> files;
    for (const Read& read : takeReads()) {
        // Built in, or outside this console's folders: nothing to plant there.
        if (read.path.startsWith(':') || !read.path.startsWith(m_root.path() + "/"))
            continue;
        files.emplace(read.path, read);
    }
    QStringList found;
    for (const auto& [path, read] : files)
        found << QString::fromLatin1(read.kind->name) + " " + path.mid(m_root.path().size()) + " (" + read.page + ")";
    std::printf("files the console reads:\n  %s\n", qPrintable(found.join("\n  ")));
    // Every kind of the console's own settings is among them, as a check of the finding itself.
    EXPECT_GE(files.size(), 12u) << found.join("\n").toStdString();

    for (const Hostile hostile : {Hostile::TooLarge, Hostile::Pipe, Hostile::EndlessDevice}) {
        SCOPED_TRACE(testsupport::hostileName(hostile));
        testsupport::PipeWatch pipes;
        std::set<QString> pages;
        for (const auto& [path, read] : files) {
            ASSERT_TRUE(plantHostile(path, hostile)) << path.toStdString();
            pipes.watch(path);
            pages.insert(read.page);
        }
        {
            const StartGuard guard(testsupport::hostileName(hostile), testsupport::scaled(120000));
            ASSERT_NO_FATAL_FAILURE(start());
            ASSERT_NO_FATAL_FAILURE(walk(pages));
        }
        std::map<QString, std::vector<Read>> readsOf;
        for (const Read& read : takeReads())
            readsOf[read.path].push_back(read);
        QStringList wrong;
        for (const auto& [path, sound] : files) {
            const QString where = path.mid(m_root.path().size());
            // Once kept aside, what the console reads there is the file it wrote itself since.
            for (const Read& read : readsOf[path]) {
                if (read.outcome == FileRead::Outcome::Read)
                    wrong << where + ": read";
                else if (read.outcome == FileRead::Outcome::Refused && read.kind->own && read.keptAs.isEmpty())
                    wrong << where + ": refused, not kept aside";
                else if (read.outcome == FileRead::Outcome::Refused && !toldInTheLog(path))
                    wrong << where + ": refused, not told";
                if (read.outcome != FileRead::Outcome::Refused || !read.keptAs.isEmpty())
                    break;
            }
        }
        EXPECT_EQ(wrong.join("\n").toStdString(), "");
        EXPECT_EQ(pipes.opened().join("\n").toStdString(), "") << "pipes opened to be read";
        stop();
        // Whatever was kept aside goes, so that the next kind lands where the console reads.
        for (const auto& [path, read] : files) {
            const QFileInfo dir(QFileInfo(path).absolutePath());
            for (const QFileInfo& aside :
                 QDir(dir.absoluteFilePath())
                     .entryInfoList({"*" + QFileInfo(path).fileName() + ".*-*"},
                                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                QFile::remove(aside.absoluteFilePath());
        }
    }
}

}  // namespace
