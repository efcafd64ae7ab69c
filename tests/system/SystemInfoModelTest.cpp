// The system information page: the station's SFI between the data server's talker, the host's
// sensor manager, the bridge and the node's file; the volume tool; media and library edition.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "common/FakePrograms.h"
#include "common/ViewModelFixture.h"
#include "core/utils/AtomicWriter.h"
#include "core/utils/SystemPaths.h"
#include "sensors/DataServer.h"
#include "system/SystemInfoModel.h"
#include "common/TestSupport.h"

// Checks how SystemInfoModel joins the data server's two-letter talker and the sensor manager's
// four-digit number into the station's SFI, and where a change to either part goes. The fixture
// moves the system paths under a temporary directory and starts a host core holding EI0001; its
// tests then call a setter and compare the sensor manager, the posted events and the file. They
// call initialize() first, since that writes the first file and starts the following of the
// server's talker. The stand-alone tests set up only the surroundings they need, for a host with
// parts absent, for change signals, media and the volume tool.
ECS_STARTS_THREADS;

namespace {

using korvel::ecs::AtomicWriter;
using korvel::ecs::ScopedSystemPaths;
using korvel::ecs::SystemPaths;
using korvel::ecs::gui::SystemInfoModel;
using testsupport::HostEnv;

// Event type by which nodeInfoSent() picks the node information out of everything the dispatcher
// has recorded.
constexpr int kBridgeEvent = 61;

// The model is a member, so it is constructed before SetUp() sets the talker and the SFI. What the
// tests see is therefore read after construction, at initialize() or at the call itself.
class SystemInfoModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        env.initializeCore();
        server = env.app->GetDataServer();
        // A fatal failure in SetUp() keeps gtest from running the test body, so the tests use the
        // server pointer without checking it again.
        ASSERT_NE(server, nullptr);
        server->talker = "EI";
        env.sensorManager->setSfi("EI0001");
    }

    QString sfiFile() const { return SystemPaths::current().sfiFile; }
    // The marker "<missing>" keeps a file that cannot be opened apart from one that is there but
    // empty, and shows up readably in a failed comparison.
    QByteArray fileContent() const
    {
        QFile file(sfiFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // The count covers everything posted so far, initialize() included, so tests take it just
    // before the call under test and compare the difference.
    size_t nodeInfoSent() const { return env.dispatcher->posted(kBridgeEvent).size(); }

    // Declaration order matters: m_paths is initialised from m_root's path. Destruction runs the
    // other way, so the model and the host are gone before the paths and the directory go.
    QTemporaryDir m_root;
    ScopedSystemPaths m_paths{SystemPaths::under(m_root.path())};
    HostEnv env;
    korvel::ecs::DataServer* server = nullptr;
    SystemInfoModel model;
};

TEST_F(SystemInfoModelTest, InitializeNamesTheApplicationAndWritesTheSfiFile)
{
    // Proves the starting state: with no directory yet, the file found below can only come from
    // initialize() making the directory as well.
    ASSERT_FALSE(QDir(QFileInfo(sfiFile()).path()).exists());
    QSignalSpy name(&model, &SystemInfoModel::applicationNameChanged);
    QSignalSpy serverTalker(server, &korvel::ecs::DataServer::talkerChanged);
    QSignalSpy talker(&model, &SystemInfoModel::sfiTalkerChanged);
    model.initialize();

    EXPECT_EQ(model.applicationName(),
              QCoreApplication::applicationName() + " " + QCoreApplication::applicationVersion());
    EXPECT_EQ(name.count(), 1);
    EXPECT_EQ(model.getSfiNumber(), "0001");
    EXPECT_TRUE(env.logged("sfi: EI0001", 0));
    EXPECT_EQ(fileContent(), "EI0001") << "the node450 directory is made";
    EXPECT_EQ(serverTalker.count(), 1) << "the talker is told again at start";
    EXPECT_EQ(talker.count(), 0) << "the model follows the talker from then on";
    EXPECT_EQ(env.sensorManager->getSfi(), "EI0001");

    // The number is changed behind the model's back, after initialize(). The getter must take it
    // from the sensor manager at each call; a copy kept from the start would still give "0001".
    env.sensorManager->setSfi("12");
    EXPECT_EQ(model.getSfiNumber(), "12") << "a short SFI is given whole";
}

TEST_F(SystemInfoModelTest, ANewNumberGoesToTheSensorManagerTheBridgeAndTheFile)
{
    // The server says EC while the sensor manager still holds EI0001. The expected EC0042 thus
    // shows that the talker comes from the server and not from the first two letters of the old
    // SFI.
    server->talker = "EC";
    model.initialize();
    QSignalSpy changed(&model, &SystemInfoModel::sfiChanged);
    const size_t sent = nodeInfoSent();
    model.setSfiNumber("0042");
    EXPECT_EQ(env.sensorManager->getSfi(), "EC0042");
    EXPECT_EQ(fileContent(), "EC0042");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(nodeInfoSent(), sent + 1);
}

// The page calls setSfiNumber at every keystroke: partial or foreign entries change nothing.
TEST_F(SystemInfoModelTest, OnlyFourAsciiDigitsAreAnSfiNumber)
{
    model.initialize();
    QSignalSpy changed(&model, &SystemInfoModel::sfiChanged);
    const size_t sent = nodeInfoSent();
    // "12" is an entry half typed. The Arabic-Indic and the full-width entries are four digits
    // each by Unicode, so a check that accepts any Unicode digit would let them through; "-001"
    // has the right length and would even convert to a number.
    for (const char* bad : {"12", "12345", "00a1", "٠١٢٣", "", "    ", "-001", "１２３４"}) {
        model.setSfiNumber(QString::fromUtf8(bad));
        EXPECT_EQ(env.sensorManager->getSfi(), "EI0001") << bad;
        EXPECT_EQ(fileContent(), "EI0001") << bad;
    }
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(nodeInfoSent(), sent);
}

// The last four characters of EI0001 are kept and the new talker is put before them, giving
// EC0001. One call makes one talkerChanged on the model, one sfiChanged and one posted event.
TEST_F(SystemInfoModelTest, ANewTalkerCarriesTheNumberOver)
{
    model.initialize();
    QSignalSpy talker(&model, &SystemInfoModel::sfiTalkerChanged);
    QSignalSpy changed(&model, &SystemInfoModel::sfiChanged);
    const size_t sent = nodeInfoSent();
    model.setSfiTalker("EC");
    EXPECT_EQ(server->talker, "EC");
    EXPECT_EQ(env.sensorManager->getSfi(), "EC0001");
    EXPECT_EQ(fileContent(), "EC0001");
    ASSERT_EQ(talker.count(), 1);
    EXPECT_EQ(talker.at(0).at(0).toString(), "EC");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(nodeInfoSent(), sent + 1);

    // A talker the data server takes from elsewhere is followed too.
    server->talker = "II";
    // The signal is emitted by hand because the line above only assigns the field. The model's own
    // signal count then goes from 1 to 2.
    emit server->talkerChanged();
    EXPECT_EQ(env.sensorManager->getSfi(), "II0001");
    EXPECT_EQ(fileContent(), "II0001");
    EXPECT_EQ(talker.count(), 2);
}

// The data server puts its talker on every sentence: only two capital letters are taken.
TEST_F(SystemInfoModelTest, OnlyTwoCapitalLettersAreATalker)
{
    model.initialize();
    QSignalSpy talker(&model, &SystemInfoModel::sfiTalkerChanged);
    for (const char* bad : {"", "E", "eI", "E1", "EIX", "É1", "$E"}) {
        // Cleared on every pass, so that each refused entry has to log its own message and cannot
        // pass on the one before.
        env.logger->clear();
        model.setSfiTalker(QString::fromUtf8(bad));
        EXPECT_EQ(server->talker, "EI") << bad;
        EXPECT_TRUE(env.logged("talker", 4)) << bad;
        EXPECT_EQ(env.sensorManager->getSfi(), "EI0001") << bad;
        EXPECT_EQ(fileContent(), "EI0001") << bad;
    }
    EXPECT_EQ(talker.count(), 0);
}

TEST_F(SystemInfoModelTest, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    model.initialize();
    // The fault is set only after initialize(), whose write has to succeed to leave EI0001 as the
    // old content. Failing at the commit step means the new content never replaces it.
    model.writer().setFault(AtomicWriter::failAt(AtomicWriter::Step::Commit));
    model.setSfiNumber("0042");
    EXPECT_EQ(env.sensorManager->getSfi(), "EI0042") << "what the caller did stays done";
    EXPECT_EQ(fileContent(), "EI0001");
    EXPECT_TRUE(env.logged("cannot save the SFI to its file: ", 4));
}

// Without a server the talker falls back to EI and the setter changes nothing; without a sensor
// manager the number is empty. The file is then EI followed by nothing, and initialize() still
// writes it.
TEST(SystemInfoModelAloneTest, WithoutDataServerOrSensorManager)
{
    QTemporaryDir root;
    ScopedSystemPaths paths(SystemPaths::under(root.path()));
    HostEnv env(true, false);
    env.app->setSensorManager({});
    SystemInfoModel model;
    EXPECT_EQ(model.sfiTalker(), "EI");
    EXPECT_EQ(model.getSfiNumber(), "");
    QSignalSpy talker(&model, &SystemInfoModel::sfiTalkerChanged);
    QSignalSpy changed(&model, &SystemInfoModel::sfiChanged);
    model.setSfiTalker("EC");
    model.setSfiNumber("0042");
    model.initialize();
    EXPECT_EQ(model.sfiTalker(), "EI");
    EXPECT_EQ(talker.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    QFile file(SystemPaths::current().sfiFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "EI") << "the file holds the talker only";
    EXPECT_EQ(model.getPresLib(), "") << "no chart engine";
}

// No host is set up here, so these setters must work without one. Setting true, true, false makes
// two changes and two signals; the repeated name makes one.
TEST(SystemInfoModelAloneTest, FlagsAndNamesAnnounceOnlyChanges)
{
    SystemInfoModel model;
    QSignalSpy exporting(&model, &SystemInfoModel::isExportingChanged);
    QSignalSpy name(&model, &SystemInfoModel::applicationNameChanged);
    model.setIsExporting(true);
    model.setIsExporting(true);
    model.setIsExporting(false);
    model.setApplicationName("ECS 1.0");
    model.setApplicationName("ECS 1.0");
    EXPECT_EQ(exporting.count(), 2);
    EXPECT_EQ(name.count(), 1);
}

TEST(SystemInfoModelAloneTest, MediaLibraryEditionAndHelp)
{
    QTemporaryDir root;
    ScopedSystemPaths paths(SystemPaths::under(root.path()));
    HostEnv env;
    env.sdk->setPresentationLibraryEdition("PresLib 4.0 ed. 3");
    const QString media = SystemPaths::current().mediaRoot;
    // The directory name has a space in it, and getMedia() must give it back as one full path,
    // unsplit and unescaped.
    ASSERT_TRUE(QDir().mkpath(media + "/usb 1"));
    SystemInfoModel model;
    EXPECT_EQ(model.getMedia(), QStringList{media + "/usb 1"});
    EXPECT_EQ(model.getPresLib(), "PresLib 4.0 ed. 3");
    EXPECT_EQ(model.getHelpJsURL(), "file://" + SystemPaths::current().helpDir + "/index.html");
}

TEST(SystemInfoModelAloneTest, VolumeThroughTheTool)
{
    QTemporaryDir root;
    SystemPaths moved = SystemPaths::under(root.path());
    testsupport::FakePrograms fakes;
    // The tool's path has to be changed before ScopedSystemPaths takes the set into use on the
    // next line.
    moved.volumeTool = fakes.dir() + "/paudio-volume";
    ScopedSystemPaths paths(moved);
    HostEnv env;
    SystemInfoModel model;

    // The output is trimmed and must then be a number as a whole: "  40 " reads 40, but "75%"
    // reads 0. The exit code does not count, as the last row shows: the tool exits with 1 and its
    // 75 is still taken.
    const struct
    {
        QByteArray output;
        int exitCode;
        int level;
    } reads[] = {{"75\n", 0, 75}, {"  40 \n", 0, 40}, {"75%", 0, 0}, {"", 0, 0}, {"loud", 0, 0}, {"75\n", 1, 75}};
    for (const auto& r : reads) {
        fakes.write({"paudio-volume", r.exitCode, r.output});
        EXPECT_EQ(model.getVolumeLevel(), r.level) << r.output.constData();
    }
    // The reads above were runs of the same program; without clearing them the single run of the
    // setter could not be counted.
    fakes.clearRuns("paudio-volume");
    model.setVolumeLevel(75);
    const auto runs = fakes.runs("paudio-volume");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments, QStringList{"75"});

    // A tool that hangs is stopped at the limit; a missing one reads 0.
    fakes.write({"paudio-volume", 0, "50\n", 5000});
    // The fake takes 5000 ms to answer and the limit is 200 ms, so the read gives up and returns
    // 0, not the 50 the tool would have printed.
    model.setVolumeTimeLimit(200);
    EXPECT_EQ(model.getVolumeLevel(), 0);
    EXPECT_TRUE(env.logged("volume tool still running", 4));
    QFile::remove(moved.volumeTool);
    EXPECT_EQ(model.getVolumeLevel(), 0);
    // Nothing is checked after this call: it is enough that setting the level returns when the
    // tool is gone.
    model.setVolumeLevel(10);
}

}  // namespace
