// The sensors settings page model over the sensor manager stand-in: the sorted list and its
// operations, the editor of one sensor, the sentence monitors and the misclosures.
#include <gtest/gtest.h>

#include <syslog.h>

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QQmlApplicationEngine>
#include <QSignalSpy>
#include <QTranslator>

#include <GeographicLib/Geodesic.hpp>

#include <atomic>
#include <chrono>
#include <thread>

#include "SceneFBO.h"
#include "SensorRoadFixture.h"
#include "chart/TolvekWindow.h"
#include "common/HostFixture.h"
#include "core/utils/SystemLog.h"
#include "sensors/SensorsListModel.h"
#include "settings/SensorSettings.h"
#include "settings/Settings.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using korvel::ecs::gui::SensorCallback;
using korvel::ecs::gui::SensorsListModel;
using korvel::ecs::settings::SensorSettings;
using namespace korvel::sensors;
using road_test::RoadEnv;

namespace {

// Prefix of the page addresses the tests expect: an editor's file name is added to it, or
// DevicesList.qml when no sensor is being edited.
const QString kPages = QStringLiteral("qrc:/common/qml/Settings/DeviceSettingsPage/");

// Starts from testsupport::sensor() and always sets the priority, but the name only when one is
// given. Otherwise the helper's own name stays, which is why sensor p1 is later expected to read
// "name-p1".
SensorConfig config(const std::string& id, SensorType type, uint64_t priority = 0, const std::string& name = {})
{
    SensorConfig c = testsupport::sensor(id, type);
    c.priority = priority;
    if (!name.empty())
        c.name = name;
    return c;
}

// System-log lines written while it lives.
struct SystemLogLines
{
    // Pairs of syslog priority and text in the order written. Declared before the sink, so it is
    // destroyed after it and the sink's lambda cannot write to a dead vector.
    std::vector<std::pair<int, std::string>> lines;
    // The lambda holds this, so the object has to stay where it was built; a copy or a moved
    // object would still fill the lines of the first one.
    korvel::ecs::systemLog::ScopedSink sink{
        [this](int priority, const std::string& line) { lines.emplace_back(priority, line); }};
};

// A core bound to the stand-ins (the GUI root's own page model left alone) and a model of the page.
struct PageEnv : RoadEnv
{
    // Null until start() runs. As a member of the derived struct it is destroyed before the
    // RoadEnv part, so the model can still stop its trace on the way out.
    std::unique_ptr<SensorsListModel> model;

    explicit PageEnv(Build build = Core) : RoadEnv(build) {}

    // The configs go to the manager before the model exists, because initialize() reads them. A
    // second call replaces the model, and a reference returned by an earlier call is then
    // dangling; read env.model instead.
    SensorsListModel& start(std::vector<SensorConfig> configs)
    {
        sensorManager->setConfigs(std::move(configs));
        model = std::make_unique<SensorsListModel>();
        model->initialize();
        // Drops the calls made by setting up, so that operations() and callCount() begin with the
        // test's own first action. Tests that compare the whole call list depend on this.
        sensorManager->clearCalls();
        return *model;
    }
    // The texts one role gives, in row order. Values pass through toString(), so numbers are
    // compared as text: priorities 1 and 2 come back as "1" and "2".
    QStringList column(int role) const
    {
        QStringList values;
        for (int row = 0; row < model->rowCount(); ++row)
            values << model->data(model->index(row), role).toString();
        return values;
    }
    // One text per recorded call, the operation and its arguments joined by a space. A call
    // without arguments keeps the trailing space, hence the expected "getSensorConfigs " further
    // down.
    std::vector<std::string> operations() const
    {
        std::vector<std::string> names;
        for (const auto& call : sensorManager->calls())
            names.push_back(call.operation + " " + call.arguments);
        return names;
    }
    // Looks in the manager's configs, not in the model's rows, so it tells what the host really
    // took. An unknown id records a failure and returns a default config; the test goes on from
    // there.
    SensorConfig stored(const std::string& id) const
    {
        for (const auto& c : sensorManager->configs())
            if (c.id == id)
                return c;
        ADD_FAILURE() << "no sensor " << id;
        return {};
    }
};

// --- The list ------------------------------------------------------------------------------

TEST(SensorsListModelTest, ListIsSortedByTypeThenPriorityWithTheRolesOfThePage)
{
    PageEnv env;
    // The full priority is 7 * 2^32 + 5 = 30064771077. Its low 32 bits are 5, the number the
    // priority role is expected to show.
    SensorConfig big = config("p3", SensorType::Position, (uint64_t(7) << 32) + 5, "GPS big");
    // Given out of order on purpose. The type counts before the priority, so h1 ends last although
    // its priority 0 is the lowest of the four.
    auto& model = env.start({config("h1", SensorType::Heading, 0), config("p2", SensorType::Position, 2), big,
                             config("p1", SensorType::Position, 1)});
    // In Fatal mode a broken model rule aborts the run. The tester stays attached to the end of
    // the test, so it also watches the rows being replaced by readSensors().
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto roles = model.roleNames();
    // The role numbers are written out instead of taken from the enum, so that reordering the enum
    // shows up here. 257 is Qt::UserRole + 1, and the names are what QML delegates use to reach
    // the values.
    EXPECT_EQ(roles.value(257), "typeRole");
    EXPECT_EQ(roles.value(258), "nameRole");
    EXPECT_EQ(roles.value(259), "priorityRole");
    EXPECT_EQ(roles.value(260), "infoRole");
    EXPECT_EQ(roles.value(261), "enabledRole");
    EXPECT_EQ(roles.value(262), "idRole");

    EXPECT_EQ(env.column(262), (QStringList{"p1", "p2", "p3", "h1"}));
    // The priority shows its low 32 bits; the sort took all 64.
    EXPECT_EQ(env.column(259), (QStringList{"1", "2", "5", "0"}));
    EXPECT_EQ(model.data(model.index(0), 257).toUInt(), 0u);
    EXPECT_EQ(model.data(model.index(3), 257).toUInt(), 1u);
    EXPECT_EQ(model.data(model.index(0), 258).toString(), "name-p1");
    EXPECT_TRUE(model.data(model.index(0), 261).toBool());
    // Row 4 is one past the four rows and role 263 one past the last role; both have to give an
    // invalid QVariant, not a default value.
    EXPECT_FALSE(model.data(model.index(4), 258).isValid());
    EXPECT_FALSE(model.data(model.index(0), 263).isValid());

    // A copy: the caller's list outlives a re-read.
    const auto before = model.getSensors();
    // Changes the host's list only. The spy is made after it, so the one signal counted below
    // belongs to readSensors().
    env.sensorManager->setConfigs({config("e1", SensorType::Echo)});
    QSignalSpy changed(&model, &SensorsListModel::sensorsListChanged);
    model.readSensors();
    EXPECT_EQ(changed.count(), 1);
    // An ASSERT because before[3] is read next; with fewer entries that would run past the end of
    // the vector.
    ASSERT_EQ(before.size(), 4u);
    EXPECT_EQ(before[3].id, "h1");
    EXPECT_EQ(model.getSpecificSensors(SensorType::Echo).size(), 1u);
}

// The interface kind decides which parts the text has. TCP clients, UDP senders and 61162-450 show
// address and port, TCP servers and UDP receivers the port alone, and a kind without a text of its
// own shows only whether the connection is established.
TEST(SensorsListModelTest, InfoTextTellsTheInterface)
{
    struct Case
    {
        // A plain int, so that 7 can be tried too, a kind that is not among the ports the editor
        // offers (0 to 5 and 100).
        int kind;
        std::string address;
        uint16_t port;
        // Changes the text for kind 7 only; the other rows give their full text with the
        // connection down.
        bool connected;
        const char* text;
    };
    // The last row guards against chained QString::arg() calls. With a pattern like "IP: %1 |
    // Port: %2", putting in the address "%2" first would leave two %2 marks, and the port 1 would
    // then replace both.
    const Case cases[] = {
        {PortTcpClient, "10.0.0.5", 4001, false, "TCP client | IP: 10.0.0.5 | Port: 4001"},
        {PortIec61162_450, "239.192.0.4", 60004, false, "61162-450 | IP: 239.192.0.4 | Port: 60004"},
        {PortTcpServer, "", 5000, false, "TCP server | Port: 5000"},
        {PortUdpReceive, "", 10110, false, "UDP receive | Port: 10110"},
        {PortUdpSend, "10.0.0.9", 10111, false, "UDP send | IP: 10.0.0.9 | Port: 10111"},
        {PortNone, "", 0, false, "No port"},
        {7, "", 0, true, "Established"},
        {7, "", 0, false, "Not established"},
        // An address is shown as it is, placeholders and all.
        {PortTcpClient, "%2", 1, false, "TCP client | IP: %2 | Port: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PageEnv env;
        SensorConfig s = config("s", SensorType::Position);
        s.portType = c.kind;
        s.address = c.address;
        s.port = c.port;
        // The same id is given to setPortConnected(), which is how the sensor and its connection
        // state are brought together.
        s.connectionId = "conn-s";
        env.sensorManager->setPortConnected("conn-s", c.connected);
        auto& model = env.start({s});
        EXPECT_EQ(model.data(model.index(0), SensorsListModel::InfoRole).toString(), c.text);
    }

    PageEnv env;
    SensorConfig com = config("c", SensorType::Position);
    com.portType = PortCom;
    com.address = "/dev/ttyS0";
    com.baudRate = 4800;
    com.dataBits = 8;
    auto& model = env.start({com});
    EXPECT_EQ(model.data(model.index(0), SensorsListModel::InfoRole).toString(),
              "COM port | Mode: 232 | TTY-Port: /dev/ttyS0 | Speed: 4800 | Bits: 8 | Parity: None | Stop bits: 1");
    // Parity, stop bits and mode are codes, not amounts: stop bits 1 reads "1.5", parity 2 reads
    // "Even" and mode 3 reads "485_4W". Left alone, as in the first half, they read "1", "None"
    // and "232".
    com.parity = 2;
    com.stopBits = 1;
    com.serialMode = 3;
    env.start({com});
    // Read through env.model, because the second start() destroyed the model that the reference
    // above points to.
    EXPECT_EQ(env.model->data(env.model->index(0), SensorsListModel::InfoRole).toString(),
              "COM port | Mode: 485_4W | TTY-Port: /dev/ttyS0 | Speed: 4800 | Bits: 8 | Parity: Even | Stop bits: 1.5");
}

TEST(SensorsListModelTest, TypeTextsAndGroups)
{
    // No environment is built: the type texts and the group names come from the model alone,
    // without a sensor manager.
    SensorsListModel model;
    const std::pair<int, const char*> texts[] = {
        {0, "Position"},      {1, "Heading"},       {2, "AIS"},
        {3, "Echo"},          {4, "ARPA"},          {5, "BAM"},
        {6, "Speed Log"},     {7, "BNWAS"},         {8, "Pelorus"},
        {9, "Unknown type"},  {10, "Unknown type"}, {11, "VDR"},
        {12, "Routes"},       {13, "DSC Radio"},    {14, "NAVTEX"},
        {15, "Weather"},      {16, "Unknown type"}, {17, "SFI Transmitter"},
        {18, "Unknown type"}, {-1, "Unknown type"},
    };
    for (const auto& [type, text] : texts)
        EXPECT_EQ(model.getSensorTypeText(type), text) << type;
    {
        // The names come from the catalogue's QObject context.
        struct Catalogue : QTranslator
        {
            // A translator with no loaded catalogue calls itself empty, and installTranslator()
            // then returns false. Answering false here keeps the ASSERT below from failing.
            bool isEmpty() const override { return false; }
            // Wraps only texts asked for in the "QObject" context. For another context the null
            // string means "no translation", so the plain source text would come back and the
            // angle brackets would not appear.
            QString translate(const char* context, const char* source, const char*, int) const override
            {
                return QByteArray(context) == "QObject" ? QStringLiteral("<%1>").arg(source) : QString();
            }
        } catalogue;
        ASSERT_TRUE(QCoreApplication::installTranslator(&catalogue));
        EXPECT_EQ(model.getSensorTypeText(1), "<Heading>");
        EXPECT_EQ(model.getSensorTypeText(99), "<Unknown type>");
        // Taken out again so that the checks which follow see the untranslated names.
        QCoreApplication::removeTranslator(&catalogue);
    }
    const QStringList groups = model.getTransmissionGroups();
    // An ASSERT because first(), at(20) and last() need a filled list. The position in this list
    // also sets a group's endpoint, so inserting a name shifts the address and port of the groups
    // after it.
    ASSERT_EQ(groups.size(), 39);
    EXPECT_EQ(groups.first(), "MISC");
    EXPECT_EQ(groups.at(20), "NETA");
    EXPECT_EQ(groups.last(), "RRUDP5");
    EXPECT_TRUE(model.getRegularTalkers().isEmpty());
    EXPECT_FALSE(model.deleteTalker(0));
}

TEST(SensorsListModelTest, AddingOffersTheNamedTypesAndKeepsSingleInstances)
{
    PageEnv env;
    auto& model = env.start({config("p1", SensorType::Position)});
    // The host offers three types, but 9 has no text and is left out of the offered list. Index 1
    // therefore means VDR; counted in the host's own list it would be type 9.
    env.sensorManager->setAvailableDeviceTypes({SensorType::Position, static_cast<SensorType>(9), SensorType::Vdr});
    EXPECT_EQ(model.getAvailableDevices(), (QStringList{"Position", "VDR"}));
    EXPECT_TRUE(model.canAddSpecificDevice(0));
    EXPECT_TRUE(model.canAddSpecificDevice(1));

    QSignalSpy changed(&model, &SensorsListModel::sensorsListChanged);
    // The index goes into the list getAvailableDevices() gives. The new sensor takes the type's
    // text as its name and appears through a re-read, which sends the one signal.
    model.addDevice(1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(env.logged("ADDED SENSOR: VDR", 0));
    ASSERT_EQ(model.getSpecificSensors(SensorType::Vdr).size(), 1u);
    EXPECT_EQ(model.getSpecificSensors(SensorType::Vdr)[0].name, "VDR");
    EXPECT_FALSE(model.canAddSpecificDevice(1)) << "one VDR only";
    model.addDevice(0);
    EXPECT_TRUE(model.canAddSpecificDevice(0)) << "any number of position sensors";
    EXPECT_EQ(model.getSpecificSensors(SensorType::Position).size(), 2u);

    // Indices outside the offered list do nothing.
    env.sensorManager->clearCalls();
    // Below the range, the first index past the two offered types (still inside the host's list of
    // three), and one far beyond.
    for (int index : {-1, 2, 1000}) {
        EXPECT_FALSE(model.canAddSpecificDevice(index));
        model.addDevice(index);
    }
    EXPECT_EQ(env.sensorManager->callCount("addSensor"), 0u);

    // A refused add re-reads nothing.
    env.sensorManager->refuse("addSensor");
    // The successful adds above have already signalled, so the spy is emptied before the refused
    // one is counted.
    changed.clear();
    model.addDevice(0);
    EXPECT_EQ(changed.count(), 0);
}

TEST(SensorsListModelTest, DeletingSwitchesTheSensorOffFirst)
{
    PageEnv env;
    auto& model = env.start({config("p1", SensorType::Position), config("h1", SensorType::Heading)});
    QSignalSpy changed(&model, &SensorsListModel::sensorsListChanged);
    // Refuses the removal of h1 only. Switching it off is a separate changeSensor call made before
    // and still goes through, so the two steps can be told apart.
    env.sensorManager->refuse("removeSensor", "h1");
    model.deleteSensor(1);
    // No getSensorConfigs follows: after a failed removal the list is not read again, and the
    // sensor stays on the host, switched off.
    EXPECT_EQ(env.operations(), (std::vector<std::string>{"changeSensor h1", "removeSensor h1"}));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(env.stored("h1").active) << "the host had it switched off";

    env.sensorManager->clearCalls();
    model.deleteSensor(0);
    // The removal was accepted, so the third call is the re-read that takes the row out of the
    // list.
    EXPECT_EQ(env.operations(), (std::vector<std::string>{"changeSensor p1", "removeSensor p1", "getSensorConfigs "}));
    EXPECT_TRUE(env.logged("sensor removed: p1", 0));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(env.column(SensorsListModel::IdRole), QStringList{"h1"});

    env.sensorManager->clearCalls();
    // One sensor is left, so row 1 is just past the end. Neither index may reach the host, not
    // even with the call that switches a sensor off.
    model.deleteSensor(1);
    model.deleteSensor(-1);
    EXPECT_TRUE(env.operations().empty());
}

TEST(SensorsListModelTest, SwitchingTellsTheSystemLogOrRollsBack)
{
    struct Case
    {
        const char* id;
        const char* name;
        // The state before the switch. Each case starts from it, so the expected state after
        // switchSensor() is its opposite.
        bool active;
        const char* line;
    };
    // The second sensor has an empty name, and the system-log line then shows its id in the quotes
    // instead.
    const Case cases[] = {
        {"gps1", "GPS 1", false, "SNS-CHN - Sensor 'GPS 1' enabled"},
        {"gps2", "", true, "SNS-CHN - Sensor 'gps2' disabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        PageEnv env;
        SensorConfig s = config(c.id, SensorType::Position);
        // Set directly, because config() leaves out an empty name and the helper's own would stay;
        // the fallback to the id would then not be reached.
        s.name = c.name;
        s.active = c.active;
        auto& model = env.start({s});
        // Installed after start(), so only lines written by the switching below are collected.
        SystemLogLines log;
        QSignalSpy switched(&model, &SensorsListModel::sensorSwithed);
        QSignalSpy data(&model, &SensorsListModel::dataChanged);
        model.switchSensor(0);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], std::make_pair(int(LOG_NOTICE), std::string(c.line)));
        EXPECT_EQ(switched.count(), 1);
        EXPECT_EQ(data.count(), 1);
        EXPECT_EQ(env.stored(c.id).active, !c.active);
        EXPECT_EQ(model.data(model.index(0), SensorsListModel::EnabledRole).toBool(), !c.active);

        // Refused: nothing told, and the row keeps the host's state.
        env.sensorManager->refuse("changeSensor");
        model.switchSensor(0);
        EXPECT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(switched.count(), 1);
        EXPECT_EQ(model.data(model.index(0), SensorsListModel::EnabledRole).toBool(), !c.active);
        // Asks for the state the case began with, which is a real change after the switch above.
        // Since the host refuses it, the row has to stay as it is and no signal may follow.
        model.setSensorActive(0, c.active);
        EXPECT_EQ(model.data(model.index(0), SensorsListModel::EnabledRole).toBool(), !c.active);
        EXPECT_EQ(switched.count(), 1);

        env.sensorManager->clearRefusals();
        // With the refusal lifted the same request goes through and brings the sensor back to its
        // first state. It signals like a switch but writes no system-log line.
        model.setSensorActive(0, c.active);
        EXPECT_EQ(env.stored(c.id).active, c.active);
        EXPECT_EQ(switched.count(), 2);
        EXPECT_EQ(log.lines.size(), 1u) << "only the switch is told";
        // Rows outside the one-row list: neither the toggle nor the direct setting may signal.
        model.switchSensor(5);
        model.setSensorActive(-1, true);
        EXPECT_EQ(switched.count(), 2);
    }
}

TEST(SensorsListModelTest, PriorityGoesToEverySensorOfTheId)
{
    PageEnv env;
    auto& model = env.start({config("p1", SensorType::Position, 4), config("p2", SensorType::Position, 5)});
    QSignalSpy listChanged(&model, &SensorsListModel::sensorsListChanged);
    // A negative priority is dropped before the host is asked. The priority is unsigned with 64
    // bits, so -1 would otherwise turn into 2^64 - 1, the very last place.
    model.setSensorPriority("p2", -1);
    EXPECT_EQ(env.sensorManager->callCount("changeSensor"), 0u);
    // p2 goes from 5 to 1, below p1's 4, yet the rows keep their places. The value changes in the
    // row itself, without the re-read that would sort the list, so sensorsListChanged stays
    // silent.
    model.setSensorPriority("p2", 1);
    EXPECT_EQ(env.stored("p2").priority, 1u);
    EXPECT_EQ(env.column(SensorsListModel::PriorityRole), (QStringList{"4", "1"})) << "not sorted again";
    // Only p1 is refused. The row keeps 4 instead of 9, so the list does not show a priority the
    // host has not taken.
    env.sensorManager->refuse("changeSensor", "p1");
    model.setSensorPriority("p1", 9);
    EXPECT_TRUE(env.logged("Can't change sensor prior;", 4));
    EXPECT_EQ(env.column(SensorsListModel::PriorityRole), (QStringList{"4", "1"}));
    EXPECT_EQ(listChanged.count(), 0);
}

TEST(SensorsListModelTest, WithoutSensorManagerTheListDoesNothing)
{
    // An environment without a sensor manager. The calls below have to return without a signal or
    // a row, and setting a priority also logs the reason.
    testsupport::HostEnv bare(false);
    SensorsListModel model;
    QSignalSpy changed(&model, &SensorsListModel::sensorsListChanged);
    model.initialize();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(model.getAvailableDevices().isEmpty());
    model.addDevice(0);
    model.switchSensor(0);
    model.deleteSensor(0);
    EXPECT_EQ(model.rowCount(), 0);
    model.setSensorPriority("p1", 3);
    EXPECT_TRUE(bare.logged("SensorManager is nullptr", 4));
}

// --- The editor ----------------------------------------------------------------------------

TEST(SensorEditorTest, EditorPageFollowsTheTypeAndTracesTheSensor)
{
    // Types 9, 16 and 18 all lack a text in the list, but only 16 and 18 lack an editor; 9 opens
    // the general sensor page.
    struct Case
    {
        int type;
        const char* page;  // nullptr: no editor
    };
    const Case cases[] = {
        {0, "Sensor.qml"},       {9, "Sensor.qml"},          {15, "Sensor.qml"}, {11, "VdrSensor.qml"},
        {12, "RouteSensor.qml"}, {17, "SfiTransmitter.qml"}, {16, nullptr},      {18, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        PageEnv env;
        auto& model = env.start({config("s", static_cast<SensorType>(c.type))});
        QSignalSpy page(&model, &SensorsListModel::settingsPageChanged);
        model.editDevice(0);
        if (!c.page) {
            // A type without an editor leaves everything as it was: the list page, no edited row
            // and no trace started on the host.
            EXPECT_TRUE(env.logged("Bad sensor type", 0));
            EXPECT_EQ(model.settingsPage(), kPages + "DevicesList.qml");
            EXPECT_EQ(model.editIndex(), -1);
            EXPECT_EQ(env.sensorManager->traceCallbackCount(), 0u);
            continue;
        }
        EXPECT_EQ(model.settingsPage(), kPages + c.page);
        EXPECT_EQ(page.count(), 1);
        EXPECT_EQ(model.editIndex(), 0);
        // Opening the editor makes exactly one call to the host, which starts the trace that feeds
        // the monitors.
        EXPECT_EQ(env.operations(), std::vector<std::string>{"startTrace s"});
        // Index -1 means leaving the editor: the list page comes back and the trace ends with it.
        model.editDevice(-1);
        EXPECT_EQ(model.settingsPage(), kPages + "DevicesList.qml");
        EXPECT_EQ(model.editIndex(), -1);
        EXPECT_EQ(env.sensorManager->traceCallbackCount(), 0u);
    }
}

TEST(SensorEditorTest, LeavingEmptiesTheMonitorsQuietlyAndWorksWithoutManager)
{
    PageEnv env;
    auto& model = env.start({config("a", SensorType::Position), config("b", SensorType::Heading)});
    model.editDevice(0);
    // Delivers one line to the traced sensor, so the monitor has something that must be gone once
    // another sensor is opened.
    env.sensorManager->traceOnce();
    EXPECT_EQ(model.getFormatedMonitor().size(), 1);
    model.setEditSensorTalkers({"GP;t"});

    // Another sensor: the first one's trace ends.
    model.editDevice(1);
    // The old trace is stopped before the new one starts. In the other order lines of both sensors
    // could land in the same monitor.
    EXPECT_EQ(env.operations(), (std::vector<std::string>{"startTrace a", "stopTrace a", "startTrace b"}));
    EXPECT_EQ(env.sensorManager->traceCallbackCount(), 1u);
    EXPECT_TRUE(model.getFormatedMonitor().isEmpty());
    model.editDevice(1);
    EXPECT_EQ(env.sensorManager->traceCallbackCount(), 1u) << "the same sensor is traced once";
    // Puts lines into the monitors again; otherwise the checks after editCancel() would pass on
    // monitors that were empty already.
    env.sensorManager->traceOnce();

    QSignalSpy formated(&model, &SensorsListModel::monitorFormatedChanged);
    QSignalSpy talkers(&model, &SensorsListModel::editSensorTalkersChanged);
    model.editDevice(7);  // no such row
    EXPECT_EQ(model.editIndex(), 1);
    // Leaving empties the three monitors without monitorFormatedChanged, while the talker list
    // does send its change signal, once.
    model.editCancel();
    EXPECT_TRUE(model.getFormatedMonitor().isEmpty());
    EXPECT_TRUE(model.getRawMonitor().isEmpty());
    EXPECT_TRUE(model.getSortMonitor().isEmpty());
    EXPECT_EQ(formated.count(), 0);
    EXPECT_EQ(talkers.count(), 1);
    EXPECT_TRUE(model.editSensorTalkers().isEmpty());
    EXPECT_EQ(env.sensorManager->traceCallbackCount(), 0u);

    // The manager gone while editing: Back still leaves.
    model.editDevice(0);
    // Takes the manager away while row 0 is edited. Opening another sensor needs the manager and
    // is refused, so the index stays 0; leaving has to work without it, or the user would be stuck
    // on the page.
    env.app->setSensorManager({});
    model.editDevice(1);
    EXPECT_EQ(model.editIndex(), 0) << "no manager, no other editor";
    model.editDevice(-1);
    EXPECT_EQ(model.editIndex(), -1);
    EXPECT_EQ(model.settingsPage(), kPages + "DevicesList.qml");
}

TEST(SensorEditorTest, ReReadFollowsTheEditedSensorOrLeaves)
{
    PageEnv env;
    auto& model = env.start({config("p1", SensorType::Position, 1), config("p2", SensorType::Position, 2)});
    model.editDevice(0);
    // The whole map is read, one key changed and everything handed back. Keys left out are not all
    // neutral: without PortType the sensor is stored with no interface.
    auto params = model.getEditableSensorParameters();
    params["Priority"] = 5;  // now sorted after p2
    ASSERT_TRUE(model.setEditableSensorParameters(params));
    // p1, now with priority 5, moves behind p2 with 2, from row 0 to row 1. The edited sensor is
    // found again after the re-read by which sensor it is; keeping row 0 would put p2 into the
    // editor.
    EXPECT_EQ(model.editIndex(), 1);
    EXPECT_EQ(model.getEditableSensorParameters().value("Name").toString(), "name-p1");
    EXPECT_EQ(model.settingsPage(), kPages + "Sensor.qml");

    // The edited p1 is gone from the host. The next re-read cannot find it, so the model goes back
    // to the list and ends the trace.
    env.sensorManager->setConfigs({config("p2", SensorType::Position)});
    model.readSensors();
    EXPECT_EQ(model.editIndex(), -1);
    EXPECT_EQ(model.settingsPage(), kPages + "DevicesList.qml");
    EXPECT_EQ(env.sensorManager->traceCallbackCount(), 0u);
}

TEST(SensorEditorTest, ParametersOfASerialSensor)
{
    PageEnv env;
    // The priority is 2^32 + 3 = 4294967299. The editor shows the low 32 bits, 3, and saving the
    // map back stores 3.
    SensorConfig s = config("g", SensorType::Position, (uint64_t(1) << 32) + 3, "GPS");
    // The host keeps milliseconds, the page whole seconds: 2500 ms is shown as 2, and saving that
    // 2 stores 2000 ms.
    s.timeoutMs = 2500;
    s.portType = PortCom;
    s.address = "/dev/ttyUSB0";
    s.baudRate = 38400;
    s.dataBits = 7;
    s.parity = 1;
    s.stopBits = 2;
    s.serialMode = 1;
    s.meiVersion = 5;
    s.posX = 12.5f;
    s.talkers = {"GP", "GN"};
    s.listenAddress = "0.0.0.0";
    // The address matches the first of the two network interfaces set below. That one is listed as
    // "ON;4;..." with its instance number, while the second, which has no entry here, becomes
    // "OFF;0;...".
    s.sfiInstances = {{"00:1a:2b:3c:4d:5e", 4}};
    env.sensorManager->setNetworkInterfaces({{"00:1a:2b:3c:4d:5e", "192.168.1.10"}, {"aa:bb:cc:dd:ee:ff", "10.1.1.1"}});
    env.sensorManager->setSerialPorts({"/dev/ttyS0", "/dev/ttyUSB0"});
    auto& model = env.start({s});
    // The map describes the sensor being edited, so it is empty until editDevice() has chosen one.
    EXPECT_TRUE(model.getEditableSensorParameters().isEmpty()) << "nothing edited";
    model.editDevice(0);
    const QVariantMap p = model.getEditableSensorParameters();
    EXPECT_EQ(p.value("Name").toString(), "GPS");
    EXPECT_EQ(p.value("Type").toString(), "Position");
    EXPECT_EQ(p.value("Priority").toInt(), 3);
    EXPECT_EQ(p.value("Timeout").toUInt(), 2u);
    EXPECT_FLOAT_EQ(p.value("PosX").toFloat(), 12.5f);
    EXPECT_EQ(p.value("MEIVersion").toInt(), 0);
    // For a serial sensor the address field holds the device path, so it is given as Path, and IP
    // falls back to the local address.
    EXPECT_EQ(p.value("IP").toString(), "127.0.0.1");
    EXPECT_EQ(p.value("Path").toString(), "/dev/ttyUSB0");
    EXPECT_EQ(p.value("TTYs").toStringList(), (QStringList{"/dev/ttyS0", "/dev/ttyUSB0"}));
    EXPECT_EQ(p.value("BaudRate").toUInt(), 38400u);
    EXPECT_EQ(p.value("Bits").toUInt(), 7u);
    EXPECT_EQ(p.value("Parity").toInt(), 1);
    EXPECT_EQ(p.value("StopBits").toInt(), 2);
    EXPECT_EQ(p.value("Mode").toInt(), 1);
    EXPECT_EQ(p.value("AvailablePorts").value<QVector<int>>(), (QVector<int>{0, 1, 2, 3, 4, 5, 100}));
    EXPECT_EQ(p.value("AvailableIpInterfaces").toStringList(), (QStringList{"192.168.1.10", "10.1.1.1"}));
    EXPECT_EQ(p.value("SfiCollisionDetectionConfig").toStringList(),
              (QStringList{"ON;4;00:1a:2b:3c:4d:5e (192.168.1.10)", "OFF;0;aa:bb:cc:dd:ee:ff (10.1.1.1)"}));
    EXPECT_EQ(p.value("TransmissionGroups").toStringList().size(), 39);
    EXPECT_EQ(p.value("ListenAddress").toString(), "0.0.0.0");
    EXPECT_EQ(p.value("TrGroupName").toString(), "Manual");
    EXPECT_TRUE(p.value("isPosition").toBool());
    EXPECT_EQ(p.value("Talkers").toString(), "GP,GN");
    EXPECT_FALSE(p.value("is_ins").toBool());
    // The VDR keys belong to VDR sensors only; a position sensor's map must not carry them.
    EXPECT_FALSE(p.contains("VDR_SFI"));

    // Saving the seconds back gives whole seconds.
    ASSERT_TRUE(model.setEditableSensorParameters(p));
    EXPECT_EQ(env.stored("g").timeoutMs, 2000u);
    EXPECT_EQ(env.stored("g").priority, 3u);
    EXPECT_EQ(env.stored("g").dataBits, 7u);
}

TEST(SensorEditorTest, GroupNameOfTheEndpoint)
{
    struct Case
    {
        int kind;
        std::string address;
        uint16_t port;
        const char* group;
        const char* ip;
    };
    // The stand-in's default endpoint is 239.192.0.1:60001, group n sends to 239.192.0.(n+1):60001+n.
    const Case cases[] = {
        {PortIec61162_450, "239.192.0.1", 60001, "Defaults", "127.0.0.1"},
        {PortIec61162_450, "239.192.0.4", 60004, "NAVD", "127.0.0.1"},
        {PortIec61162_450, "239.192.0.4", 60005, "Manual", "127.0.0.1"},
        {PortUdpSend, "10.0.0.2", 6000, "Manual", "10.0.0.2"},
        {PortTcpClient, "10.0.0.3", 4000, "Manual", "10.0.0.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        PageEnv env;
        SensorConfig s = config("s", SensorType::Heading);
        s.portType = c.kind;
        s.address = c.address;
        s.port = c.port;
        auto& model = env.start({s});
        model.editDevice(0);
        const QVariantMap p = model.getEditableSensorParameters();
        // The group name is worked out from the stored endpoint when the map is read.
        EXPECT_EQ(p.value("TrGroupName").toString(), c.group);
        // IP carries the sensor's own address only for the client and the sender; a 61162-450
        // sensor shows the local address there and its group address under UdpSenderIP.
        EXPECT_EQ(p.value("IP").toString(), c.ip);
        EXPECT_EQ(p.value("UdpSenderIP").toString(), QString::fromStdString(c.address));
        EXPECT_EQ(p.value("Port").toInt(), c.port);
    }
}

TEST(SensorEditorTest, PresetsOfTheTransmissionGroups)
{
    PageEnv env;
    auto& model = env.start({config("s", SensorType::Heading)});
    // The answer when no preset applies. Success tells it from a real preset, so a caller has to
    // look at that key before using the address and port.
    const QVariantMap start{{"Ip", "127.0.0.1"}, {"Port", 2002}, {"Success", false}};
    EXPECT_EQ(model.getSpecifiedIpAndPort("Standart"), start) << "nothing edited";
    EXPECT_TRUE(env.logged("", 4));
    model.editDevice(0);
    // "Standart" is the name that stands for the default endpoint, and it has to be spelled this
    // way to match.
    EXPECT_EQ(model.getSpecifiedIpAndPort("Standart"),
              (QVariantMap{{"Ip", "239.192.0.1"}, {"Port", 60001}, {"Success", true}}));
    EXPECT_EQ(model.getSpecifiedIpAndPort("NAVD"),
              (QVariantMap{{"Ip", "239.192.0.4"}, {"Port", 60004}, {"Success", true}}));
    // The last of the 39 groups has index 38, which gives 239.192.0.(38+1) and port 60001 + 38 =
    // 60039.
    EXPECT_EQ(model.getSpecifiedIpAndPort("RRUDP5"),
              (QVariantMap{{"Ip", "239.192.0.39"}, {"Port", 60039}, {"Success", true}}));
    // An unknown name and "Manual" are treated alike: neither has an endpoint, so the starting
    // values come back with Success false.
    EXPECT_EQ(model.getSpecifiedIpAndPort("Nowhere"), start);
    EXPECT_EQ(model.getSpecifiedIpAndPort("Manual"), start);
}

TEST(SensorEditorTest, PortLessSensorHasNoInterfaceKeys)
{
    PageEnv env;
    SensorConfig s = config("e", SensorType::Echo);
    // Kind 0 is an interface in its own right, not the lack of one: Port is in the map. The sensor
    // put in below, with its kind left as the helper makes it, has none of the interface keys.
    s.portType = 0;
    s.address = "10.0.0.1";
    s.port = 4000;
    auto& model = env.start({s});
    model.editDevice(0);
    QVariantMap p = model.getEditableSensorParameters();
    EXPECT_TRUE(p.contains("Port"));
    env.sensorManager->setConfigs({config("e", SensorType::Echo)});
    // The id is still "e", so the editor stays open across the re-read and the next map describes
    // the new config.
    model.readSensors();
    p = model.getEditableSensorParameters();
    for (const char* key : {"IP", "Port", "AvailablePorts", "TTYs", "Path", "TrGroupName", "isPosition",
                            "SfiCollisionDetectionConfig", "UdpSenderIP"})
        EXPECT_FALSE(p.contains(key)) << key;
    EXPECT_TRUE(p.contains("Talkers"));
    EXPECT_TRUE(p.contains("is_ins"));

    // A map without the interface kind stores none.
    env.sensorManager->setConfigs({s});
    model.readSensors();
    // Only the name is given, yet the kind changes from 0 to PortNone. A caller that wants to keep
    // the interface has to send PortType along; the address, whose key is absent, stays as it was.
    ASSERT_TRUE(model.setEditableSensorParameters({{"Name", "Echo 1"}}));
    EXPECT_EQ(env.stored("e").portType, PortNone);
    EXPECT_EQ(env.stored("e").name, "Echo 1");
    EXPECT_EQ(env.stored("e").address, "10.0.0.1") << "fields no key names stay";
}

// The whole map is checked before anything goes to the host. One bad value therefore leaves the
// sensor as it was, including the good values beside it, such as the new name in the serial cases.
TEST(SensorEditorTest, RefusedValuesAbandonTheWholeChange)
{
    struct Case
    {
        QVariantMap params;
        const char* error;
    };
    // A map that would be accepted, from which the serial cases spoil one or two values. Baud rate
    // and data bits are given as text here, so numbers in text form have to be read as well.
    const QVariantMap serial{{"PortType", PortCom}, {"Path", "/dev/ttyS1"}, {"BaudRate", "9600"}, {"Bits", "8"},
                             {"Parity", 0},         {"StopBits", 0},        {"Mode", 0},          {"Name", "New"}};
    // Takes the map by value, so the base map stays as it is and calls can be nested to change
    // several keys.
    const auto with = [](QVariantMap map, const char* key, const QVariant& value) {
        map.insert(key, value);
        return map;
    };
    // Several values lie just past a limit: priority 10000 after 9999, timeout 3601 after 3600.
    // Timeout 4294968 s is there for the step to milliseconds: 4294968000 in 32 bits wraps to 704
    // ms, so the check has to come before the multiplication. Port 70000 cut to 16 bits would
    // likewise turn into 4464, and "80a" may not pass as 80.
    const Case cases[] = {
        {with(serial, "Bits", "9"), "invalid character_size value"},
        {with(serial, "Bits", 4), "invalid character_size value"},
        {with(serial, "Parity", 3), "invalid parity value"},
        {with(serial, "StopBits", 3), "invalid stop_bits value"},
        // The first bad serial value is the one told.
        {with(with(serial, "Bits", 9), "Parity", 7), "invalid character_size value"},
        {with(serial, "BaudRate", "fast"), "invalid baud rate value"},
        {with(serial, "Priority", -1), "invalid priority value"},
        {with(serial, "Priority", 10000), "invalid priority value"},
        {with(serial, "Timeout", 3601), "invalid timeout value"},
        {with(serial, "Timeout", 4294968), "invalid timeout value"},
        {with(serial, "PosX", 500.1), "invalid position value"},
        {{{"PortType", PortTcpClient}, {"TcpIP", "10.0.0.1"}, {"TcpPort", 70000}}, "invalid port value"},
        {{{"PortType", PortUdpReceive}, {"UdpReceiverPort", -1}}, "invalid port value"},
        {{{"PortType", PortTcpServer}, {"TcpSrvPort", "80a"}}, "invalid port value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        PageEnv env;
        auto& model = env.start({config("g", SensorType::Position, 1, "GPS")});
        model.editDevice(0);
        QSignalSpy changed(&model, &SensorsListModel::sensorParametersChanged);
        EXPECT_FALSE(model.setEditableSensorParameters(c.params));
        EXPECT_EQ(model.editError(), c.error);
        EXPECT_TRUE(env.logged(c.error, 4));
        // Not one change reached the host, so the refusal comes from the model's own check and not
        // from the manager.
        EXPECT_EQ(env.sensorManager->callCount("changeSensor"), 0u);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(env.stored("g").name, "GPS");
    }

    // The edges themselves are taken: the editor's, from the one table.
    PageEnv env;
    auto& model = env.start({config("g", SensorType::Position, 1, "GPS")});
    model.editDevice(0);
    // The largest timeout, 3600 s, is stored as 3600000 ms. Five data bits and priority 9999 are
    // edges too: 4 and 10000 were refused above.
    ASSERT_TRUE(
        model.setEditableSensorParameters(with(with(with(serial, "Bits", 5), "Timeout", 3600), "Priority", 9999)));
    // An accepted change empties the error text, so a message from an earlier attempt does not
    // linger.
    EXPECT_EQ(model.editError(), "");
    EXPECT_EQ(env.stored("g").timeoutMs, 3600000u);
    EXPECT_EQ(env.stored("g").priority, 9999u);
    EXPECT_EQ(env.stored("g").dataBits, 5u);
    ASSERT_TRUE(
        model.setEditableSensorParameters({{"PortType", PortTcpClient}, {"TcpIP", "10.0.0.1"}, {"TcpPort", 65535}}));
    EXPECT_EQ(env.stored("g").port, 65535);
    EXPECT_EQ(env.stored("g").address, "10.0.0.1");
}

TEST(SensorEditorTest, HostRefusalOrNoManagerReturnsFalse)
{
    PageEnv env;
    auto& model = env.start({config("g", SensorType::Position, 1, "GPS")});
    EXPECT_FALSE(model.setEditableSensorParameters({{"Name", "x"}})) << "nothing edited";
    model.editDevice(0);
    QSignalSpy changed(&model, &SensorsListModel::sensorParametersChanged);
    QSignalSpy listChanged(&model, &SensorsListModel::sensorsListChanged);
    // The values are sound this time and the host itself says no. The model has to return false
    // with some error text and send neither signal, as nothing has changed.
    env.sensorManager->refuse("changeSensor");
    EXPECT_FALSE(model.setEditableSensorParameters({{"Name", "x"}}));
    EXPECT_FALSE(model.editError().isEmpty());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(listChanged.count(), 0);
    env.sensorManager->clearRefusals();
    // Once accepted, the change signals twice over: the parameters of the edited sensor, and the
    // list, which is read again.
    EXPECT_TRUE(model.setEditableSensorParameters({{"Name", "x"}, {"DataRecording", true}}));
    EXPECT_EQ(model.editError(), "");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(listChanged.count(), 1);
    EXPECT_TRUE(env.stored("g").dataRecording);
    EXPECT_TRUE(env.stored("g").rsta == false);

    env.app->setSensorManager({});
    EXPECT_FALSE(model.setEditableSensorParameters({{"Name", "y"}}));
    EXPECT_TRUE(env.logged("SensorManager is nullptr", 4));
}

// A VDR sensor is kept in two places, its device and channel in the host's config and the VDR_
// values in the settings store. The store is written only after the host has accepted, so the two
// cannot drift apart.
TEST(SensorEditorTest, VdrSettingsAreWrittenOnlyWithTheAcceptedChange)
{
    PageEnv env;
    SensorSettings* vdr = env.app->GetSettings()->sensorSettings();
    vdr->setSetting(SensorSettings::VDR_SFI, "VR0042", false);
    auto& model = env.start({config("v", SensorType::Vdr, 0, "VDR")});
    model.editDevice(0);
    QVariantMap p = model.getEditableSensorParameters();
    EXPECT_EQ(p.value("VDR_SFI").toString(), "VR0042");
    EXPECT_EQ(p.value("VDR_IMAGE_FORMAT").toInt(), vdr->getSetting(SensorSettings::VDR_IMAGE_FORMAT).toInt());

    p["VDR_SFI"] = "VR0007";
    p["VDR_START_SHIFT"] = 12;
    p["Device"] = 3;
    p["Chanel"] = 4;
    p["Name"] = "renamed";
    // The map is sound, so the false comes from the host, and the settings must still hold the old
    // SFI.
    env.sensorManager->refuse("changeSensor");
    EXPECT_FALSE(model.setEditableSensorParameters(p));
    EXPECT_EQ(vdr->getSetting(SensorSettings::VDR_SFI).toString(), "VR0042") << "nothing half-applied";

    p["Chanel"] = 256;
    // With the refusal lifted, the next false comes from the check of the channel, which the error
    // text confirms.
    env.sensorManager->clearRefusals();
    EXPECT_FALSE(model.setEditableSensorParameters(p));
    EXPECT_EQ(model.editError(), "invalid channel value");
    p["Chanel"] = 4;
    ASSERT_TRUE(model.setEditableSensorParameters(p));
    EXPECT_EQ(vdr->getSetting(SensorSettings::VDR_SFI).toString(), "VR0007");
    EXPECT_EQ(vdr->getSetting(SensorSettings::VDR_START_SHIFT).toInt(), 12);
    const SensorConfig stored = env.stored("v");
    EXPECT_EQ(stored.device, 3);
    EXPECT_EQ(stored.channel, 4);
    EXPECT_EQ(stored.name, "VDR") << "a VDR keeps its name";
}

// The VDR values as the page sends them, held to the rows the next start holds the file to: one
// a row refuses changes nothing and says which and why.
TEST(SensorEditorTest, VdrValuesTheirRowsRefuseAreRefusedWithTheReason)
{
    PageEnv env;
    SensorSettings* vdr = env.app->GetSettings()->sensorSettings();
    auto& model = env.start({config("v", SensorType::Vdr, 0, "VDR")});
    model.editDevice(0);
    // The map exactly as the model gives it. Each case spoils one value of a copy, and the last
    // line of the test saves it untouched, so the failures come from the spoiled value.
    const QVariantMap sound = model.getEditableSensorParameters();
    const struct
    {
        const char* key;
        QVariant value;
        // Only the beginning of the message is compared, since the reason may run on after it.
        const char* told;
    } cases[] = {
        {"VDR_ACTIVE_INTERVAL", 16, "VDR screenshot interval 16 s: it is outside 1 s to 15 s"},
        {"VDR_ACTIVE_INTERVAL", 3600, "VDR screenshot interval 3600 s"},
        {"VDR_ACTIVE_INTERVAL", 0, "VDR screenshot interval 0 s"},
        {"VDR_START_SHIFT", 15, "VDR start shift 15 s"},
        {"VDR_SFI", "VR07", "VDR SFI \"VR07\": it is not of the form the page takes"},
        {"VDR_IMAGE_FORMAT", 4, "VDR image format 4: it is none of 1, 2, 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QVariantMap p = sound;
        p[c.key] = c.value;
        // A good change beside the bad value: it must not reach the host either.
        p["Device"] = 9;
        EXPECT_FALSE(model.setEditableSensorParameters(p));
        EXPECT_TRUE(model.editError().startsWith(c.told)) << model.editError().toStdString();
        // 15 and VR0001 are the built-in values, so the settings store was not touched by the
        // refused map.
        EXPECT_EQ(vdr->getSetting(SensorSettings::VDR_ACTIVE_INTERVAL).toInt(), 15);
        EXPECT_EQ(vdr->getSetting(SensorSettings::VDR_SFI).toString(), "VR0001");
        EXPECT_NE(env.stored("v").device, 9) << "nothing reached the host";
    }
    ASSERT_TRUE(model.setEditableSensorParameters(sound)) << model.editError().toStdString();
}

TEST(SensorEditorTest, VdrKeysFallBackToTheBuiltInDefaults)
{
    PageEnv env(RoadEnv::Bare);  // no settings store
    auto& model = env.start({config("v", SensorType::Vdr)});
    model.editDevice(0);
    const QVariantMap p = model.getEditableSensorParameters();
    // Without a store the reads fall back to fixed values: format 1, VR0001, 15 s between pictures
    // and a start shift of 8 s. The page gets complete VDR keys either way.
    EXPECT_EQ(p.value("VDR_IMAGE_FORMAT"), QVariant(1));
    EXPECT_EQ(p.value("VDR_SFI"), QVariant("VR0001"));
    EXPECT_EQ(p.value("VDR_ACTIVE_INTERVAL"), QVariant(15));
    EXPECT_EQ(p.value("VDR_START_SHIFT"), QVariant(8));
}

TEST(SensorEditorTest, SentenceListAndInsMode)
{
    PageEnv env;
    SensorConfig s = config("g", SensorType::Position);
    s.sentences = {{"GLL", true}, {"NSR", false}};
    // The supported names are given unsorted, and the editor's list comes back by name with the
    // sensor's own flags merged in. VTG, which the sensor does not have, is added switched off.
    env.sensorManager->setSupportedSentences(SensorType::Position, {"VTG", "GLL", "NSR"});
    auto& model = env.start({s});
    model.editDevice(0);
    const QVariantMap p = model.getEditableSensorParameters();
    EXPECT_TRUE(p.value("is_ins").toBool());
    // An entry reads name;enabled;checksum with t or f. The starred NSR entry carries INS mode: it
    // is on here, so is_ins is true.
    EXPECT_EQ(model.editSensorSentences(), (QStringList{"GLL;t;t", "NSR*;t;f", "VTG;f;f"}));
    EXPECT_TRUE(model.insEnabled());

    // Off: the list before INS mode.
    model.setInsEnabled(false);
    EXPECT_EQ(model.editSensorSentences(), (QStringList{"GLL;t;t", "NSR*;f;f", "VTG;f;f"}));

    // A list with NSR* off means INS mode is off. HDT is on, which gives the switch below
    // something to turn off and later restore.
    model.setEditSensorSentences({"GLL;t;t", "HDT;t;f", "NSR*;f;f"});
    EXPECT_FALSE(model.insEnabled());
    QSignalSpy changed(&model, &SensorsListModel::editSensorSentencesChanged);
    // INS mode turns NSR* on and HDT off and leaves GLL alone. The list as it was has to be
    // remembered, because HDT's flags can no longer be told from the new one.
    model.setInsEnabled(true);
    EXPECT_EQ(model.editSensorSentences(), (QStringList{"GLL;t;t", "HDT;f;f", "NSR*;t;f"}));
    // Setting the mode it already has does nothing: a second pass must not store the INS list as
    // the one to go back to, and the signal count stays 1.
    model.setInsEnabled(true);
    EXPECT_EQ(changed.count(), 1);
    // Going back restores the remembered list, with HDT on again.
    model.setInsEnabled(false);
    EXPECT_EQ(model.editSensorSentences(), (QStringList{"GLL;t;t", "HDT;t;f", "NSR*;f;f"}));
}

TEST(SensorEditorTest, SentenceSwitchesEditTheNamedEntryOnly)
{
    struct Case
    {
        const char* sentence;
        bool enabled;
        bool crc;
        QStringList after;
    };
    // The last entry is named "t" like a flag. A search through the whole text would hit the flags
    // of other entries, so the name field has to be matched on its own and in full.
    const QStringList list{"GGA;t;f", "HDT;t;t", "NSR*;f;f", "t;f;f"};
    const Case cases[] = {
        {"HDT", false, true, {"GGA;t;f", "HDT;f;f", "NSR*;f;f", "t;f;f"}},
        {"GGA", true, true, {"GGA;t;t", "HDT;t;t", "NSR*;f;f", "t;f;f"}},
        // Parts of names, the flags and the bare formatter of the starred name match nothing.
        {"GG", true, true, list},
        {"NSR", true, false, list},
        {"NSR*", true, false, {"GGA;t;f", "HDT;t;t", "NSR*;t;f", "t;f;f"}},
        {"t", true, true, {"GGA;t;f", "HDT;t;t", "NSR*;f;f", "t;t;t"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        SensorsListModel model;
        model.setEditSensorSentences(list);
        QSignalSpy changed(&model, &SensorsListModel::editSensorSentencesChanged);
        // The last argument decides whether the change is signalled. Switching a sentence off also
        // clears its checksum flag: HDT with enabled false and checksum true becomes "HDT;f;f".
        model.setSentenceEnabled(c.sentence, c.enabled, c.crc, true);
        EXPECT_EQ(model.editSensorSentences(), c.after);
        EXPECT_EQ(changed.count(), 1) << "told also when nothing matched";
        model.setSentenceEnabled(c.sentence, c.enabled, c.crc, false);
        EXPECT_EQ(changed.count(), 1);
    }
}

TEST(SensorEditorTest, SentencesAndTalkersAreStoredFromTheLists)
{
    PageEnv env;
    env.sensorManager->setSupportedSentences(SensorType::Position, {"GGA", "GLL", "NSR", "RMC"});
    auto& model = env.start({config("g", SensorType::Position)});
    model.editDevice(0);
    model.getEditableSensorParameters();
    // Entries that are off are not stored, and one with too few fields is skipped. The star is cut
    // from NSR*, and a flag that is neither t nor f, as in RMC, counts as on, which leaves GGA,
    // NSR and RMC.
    model.setEditSensorSentences({"GGA;t;t", "GLL;f;t", "NSR*;t;f", "RMC;x;f", "bad;t"});
    // The text is split at the commas and only two-letter talkers are kept, in their order: XYZ
    // and the empty piece fall out, leaving GP, GN and II.
    ASSERT_TRUE(model.setEditableSensorParameters({{"Talkers", "GP,GN,XYZ,,II"}}));
    const SensorConfig stored = env.stored("g");
    EXPECT_EQ(stored.talkers, (std::vector<std::string>{"GP", "GN", "II"}));
    ASSERT_EQ(stored.sentences.size(), 3u);
    EXPECT_EQ(stored.sentences[0].name, "GGA");
    EXPECT_TRUE(stored.sentences[0].crc);
    EXPECT_EQ(stored.sentences[1].name, "NSR");
    EXPECT_FALSE(stored.sentences[1].crc);
    EXPECT_EQ(stored.sentences[2].name, "RMC");

    // A key with an empty text clears the talkers; that differs from leaving the key out, which
    // keeps a field as stored.
    ASSERT_TRUE(model.setEditableSensorParameters({{"Talkers", ""}}));
    EXPECT_TRUE(env.stored("g").talkers.empty());
}

TEST(SensorEditorTest, TalkerListSwitchesAndMoves)
{
    SensorsListModel model;
    // GP is the beginning of GPS, so a match by prefix would switch the wrong entry.
    model.setEditSensorTalkers({"GP;t", "GPS;t", "GN;f"});
    QSignalSpy changed(&model, &SensorsListModel::editSensorTalkersChanged);
    model.setTalkerEnabled("GPS", false);
    model.setTalkerEnabled("GN", true);
    // No talker is named "G", so the list stays the same, but the call still signals; that makes
    // the three counted below.
    model.setTalkerEnabled("G", false);
    EXPECT_EQ(model.editSensorTalkers(), (QStringList{"GP;t", "GPS;f", "GN;t"}));
    EXPECT_EQ(changed.count(), 3);

    struct Move
    {
        int index;
        bool increase;
        int result;
        QStringList after;
    };
    // The moves run one after another on the same list, so each expected list is the start of the
    // next. Raising moves an entry towards the front, and the result is its new index. At either
    // end it stays put, and an index outside the list is handed back unchanged.
    const Move moves[] = {
        {2, true, 1, {"GP;t", "GN;t", "GPS;f"}},   {0, true, 0, {"GP;t", "GN;t", "GPS;f"}},
        {2, false, 2, {"GP;t", "GN;t", "GPS;f"}},  {0, false, 1, {"GN;t", "GP;t", "GPS;f"}},
        {-1, true, -1, {"GN;t", "GP;t", "GPS;f"}}, {3, false, 3, {"GN;t", "GP;t", "GPS;f"}},
        {7, true, 7, {"GN;t", "GP;t", "GPS;f"}},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.index);
        EXPECT_EQ(model.changeTalkerPriority(m.index, m.increase), m.result);
        EXPECT_EQ(model.editSensorTalkers(), m.after);
    }
}

TEST(SensorEditorTest, SfiTransmitterInstancesFromTheInterfaceEntries)
{
    PageEnv env;
    SensorConfig s = config("sfi", SensorType::SfiTransmitter, 0, "SFI out");
    // This entry is not in the map saved below and is gone afterwards: the stored instances are
    // replaced, not added to.
    s.sfiInstances = {{"11:11:11:11:11:11", 9}};
    auto& model = env.start({s});
    model.editDevice(0);
    // An entry reads state;instance;address (IP). Only entries that are ON and have an address are
    // stored, with the IP part cut off. An instance that is not a number becomes 0, so "ON;x;..."
    // is kept while "ON;1" is dropped.
    ASSERT_TRUE(model.setEditableSensorParameters(
        {{"PortType", PortIec61162_450},
         {"Name", "ignored"},
         {"SfiCollisionDetectionConfig",
          QStringList{"ON;3;00:11:22:33:44:55 (192.168.1.5)", "OFF;0;aa:bb:cc:dd:ee:ff (10.0.0.1)",
                      "ON;x;66:77:88:99:aa:bb (10.0.0.2)", "ON;1"}}}));
    const SensorConfig stored = env.stored("sfi");
    ASSERT_EQ(stored.sfiInstances.size(), 2u);
    EXPECT_EQ(stored.sfiInstances[0].address, "00:11:22:33:44:55");
    EXPECT_EQ(stored.sfiInstances[0].instance, 3);
    EXPECT_EQ(stored.sfiInstances[1].address, "66:77:88:99:aa:bb");
    EXPECT_EQ(stored.sfiInstances[1].instance, 0);
    EXPECT_EQ(stored.name, "SFI out");
}

// --- Monitors ------------------------------------------------------------------------------

TEST(SensorMonitorTest, TracesAreEscaped)
{
    // Space (0x20) and ~ (0x7E) are the ends of the printable range and stay as they are; 0x1F,
    // 0x7F and 0xB0 just outside or beyond it become \x and two hex digits. The explicit length
    // keeps the zero byte in "a\0b", which would otherwise end the string after the a.
    const std::pair<std::string, QString> cases[] = {
        {"$GPGLL,5300.97,N,00259.98,W,125926,A*28\r\n", "$GPGLL,5300.97,N,00259.98,W,125926,A*28\\x0D\\x0A"},
        {std::string("\xB0\x7F\x1F ~", 5), "\\xB0\\x7F\\x1F ~"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"", ""},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(SensorCallback::escape(bytes.data(), bytes.size()), text);

    SensorsListModel model;
    // Lines handed to the callback are in the monitors when the call returns, so the test can read
    // them without an event loop.
    auto callback = model.traceCallback();
    callback->formatedTrace("$HEHDT,90.0,T*2B\r\n");
    callback->rawTrace({'\x02', 'A', '\r'});
    EXPECT_EQ(model.getFormatedMonitor(), QStringList{"$HEHDT,90.0,T*2B\\x0D\\x0A"});
    EXPECT_EQ(model.getRawMonitor(), QStringList{"\\x02A\\x0D"});
}

TEST(SensorMonitorTest, MonitorsKeepTheLast128Lines)
{
    SensorsListModel model;
    QSignalSpy raw(&model, &SensorsListModel::monitorRawChanged);
    // One line more than a monitor holds: the oldest, "1", falls out and "2" becomes the first.
    // Each append signals, the one that drops a line included.
    for (int i = 1; i <= 129; ++i)
        model.appendToRawMonitor(QString::number(i));
    const QStringList lines = model.getRawMonitor();
    ASSERT_EQ(lines.size(), 128);
    EXPECT_EQ(lines.first(), "2");
    EXPECT_EQ(lines.last(), "129");
    EXPECT_EQ(raw.count(), 129);
    EXPECT_TRUE(model.getFormatedMonitor().isEmpty());
}

TEST(SensorMonitorTest, SortedTraceInKeyOrderWithLocalTimes)
{
    SensorsListModel model;
    QSignalSpy sorted(&model, &SensorsListModel::monitorSortChanged);
    // Builds the time from local time, as the monitor shows it, so the test holds in any time
    // zone. The added 999 ms show that seconds are cut and not rounded: 23:59:59.999 has to stay
    // 23:59:59.
    const auto at = [](int h, int m, int s) {
        const qint64 secs = QDateTime(QDate(2024, 5, 1), QTime(h, m, s), Qt::LocalTime).toSecsSinceEpoch();
        return std::chrono::system_clock::time_point(std::chrono::seconds(secs) + std::chrono::milliseconds(999));
    };
    // The entries are given as B, A and come out as A, B. The order follows the key and not the
    // time, since 23:59:59 stands before 12:00:05.
    const ISensorTraceCallback::SortedTrace trace{{"B", {at(12, 0, 5), "$GPRMC\r"}}, {"A", {at(23, 59, 59), "$GPGGA"}}};
    model.traceCallback()->sortedTrace(trace);
    EXPECT_EQ(model.getSortMonitor(), (QStringList{"23:59:59 $GPGGA", "12:00:05 $GPRMC\\x0D"}));
    model.traceCallback()->sortedTrace(trace);
    EXPECT_EQ(sorted.count(), 1) << "the same table again changes nothing";
    // An empty table is a change like another: it clears the monitor and signals.
    model.traceCallback()->sortedTrace({});
    EXPECT_TRUE(model.getSortMonitor().isEmpty());
    EXPECT_EQ(sorted.count(), 2);
}

TEST(SensorMonitorTest, ChangeSignalsComeAfterTheLockIsReleased)
{
    SensorsListModel model;
    QStringList seen;
    // A receiver on the same thread reads at once; under the lock it would wait forever.
    QObject::connect(&model, &SensorsListModel::monitorFormatedChanged, [&] { seen = model.getFormatedMonitor(); });
    QObject::connect(&model, &SensorsListModel::monitorSortChanged, [&] { seen = model.getSortMonitor(); });
    model.appendToFormatedMonitor("one");
    EXPECT_EQ(seen, QStringList{"one"});
    model.setToSortMonitor({"two"});
    EXPECT_EQ(seen, QStringList{"two"});
}

TEST(SensorMonitorTest, ALateHostCallAfterTheModelIsGoneIsHarmless)
{
    PageEnv env;
    env.start({config("g", SensorType::Position)});
    env.model->editDevice(0);
    // A shared copy taken while the model lives; it keeps the callback object alive after the
    // model has been destroyed.
    const auto callback = env.model->traceCallback();
    env.model.reset();
    EXPECT_EQ(env.sensorManager->traceCallbackCount(), 0u) << "the model stops its trace";
    // The host still holds the callback.
    callback->formatedTrace("$GPGGA");
    // The formatted, raw and sorted entry points each have to cope with the model being gone; a
    // callback that kept a plain pointer to it would reach into freed memory.
    callback->rawTrace({'x'});
    callback->sortedTrace({{"A", {std::chrono::system_clock::now(), "$GPGGA"}}});
}

TEST(SensorMonitorConcurrentTest, HostThreadsFillTheMonitorsWhileThePageReads)
{
    PageEnv env;
    env.sensorManager->setTraceLine("g", "$GPGGA,094736,5251.0094,N,00518.8172,E,1,12,0.60,-4,M,46.8,M,,*4B\r\n");
    env.start({config("g", SensorType::Position)});
    env.model->editDevice(0);
    // Atomic because the lambda below has no receiver object: it runs directly on the host thread
    // that emits the signal, while the test thread reads the count.
    std::atomic<int> delivered{0};
    QObject::connect(env.model.get(), &SensorsListModel::monitorRawChanged, [&] { ++delivered; });
    env.sensorManager->startTraceDriver(std::chrono::milliseconds(0));
    // A second host thread with its own calls.
    std::atomic<bool> stop{false};
    const auto callback = env.model->traceCallback();
    // Until join() the test uses EXPECT and no ASSERT: an early return would destroy a thread that
    // is still joinable, and that ends the program through std::terminate.
    std::thread other([&] {
        while (!stop)
            callback->formatedTrace("$HEHDT,90.0,T*2B");
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    int reads = 0;
    while (std::chrono::steady_clock::now() < until) {
        // The limit has to hold at whatever moment the page reads, not only once the host has gone
        // quiet.
        EXPECT_LE(env.model->getFormatedMonitor().size(), 128);
        EXPECT_LE(env.model->getRawMonitor().size(), 128);
        env.model->getSortMonitor();
        // Leaving and opening the editor again while the host traces.
        if (++reads % 50 == 0) {
            // Stops and restarts the trace while callbacks are running, so emptying the monitors
            // competes with lines arriving from two threads.
            env.model->editCancel();
            env.model->editDevice(0);
        }
    }
    // Shows that lines really came in during the loop; without them the size checks above would
    // pass on empty monitors.
    EXPECT_GT(delivered.load(), 0);
    // The model goes while both threads still call.
    env.model.reset();
    // Gives both threads time to call on after the model has been destroyed, before they are
    // stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    other.join();
    env.sensorManager->stopTraceDriver();
    EXPECT_EQ(env.sensorManager->traceCallbackCount(), 0u);
}

// --- Misclosures ---------------------------------------------------------------------------

// A core whose main window holds only the "main" scene.
struct MisclosureEnv : PageEnv
{
    // Set by the constructor and possibly still null after it, so a test has to ASSERT it before
    // calling shown(), which follows the pointer without a check.
    sim::SceneFBO* main = nullptr;

    MisclosureEnv() : PageEnv(Bare)
    {
        main = initializeWithMainScene();
        // Drops what was logged while the scene was set up, so that only the test's own lines can
        // be found.
        logger->clear();
    }
    // Has three states: an empty optional as long as the parameter has not been set, then true
    // while the misclosure is shown and false once it has been hidden.
    std::optional<QVariant> shown() const { return main->fakeScene()->portrayalParameter(1011); }
    // Read back from the engine's ship 1, so it tells where the symbol really stands and not what
    // the model remembers.
    QGeoCoordinate symbol() const
    {
        QGeoCoordinate at;
        engineShip(1)->position(at);
        return at;
    }
};

// The starting point is always 54.0, 3.0, so a test chooses only the other end. It is written to
// both latitude/longitude and toLat/toLon, which therefore agree.
SensorDataDifferenceEvent positionMisclosure(const std::string& id, double toLat, double toLon)
{
    auto difference = std::make_shared<PositionDifference>();
    difference->fromLat = 54.0;
    difference->fromLon = 3.0;
    difference->latitude = toLat;
    difference->longitude = toLon;
    difference->toLat = toLat;
    difference->toLon = toLon;
    return {int(SensorDatatype::GnssLatLon), difference, id};
}

// For differences that carry a single number. The datatype is None, so heading and log speed can
// be told apart only by the difference object itself.
template<class T> SensorDataDifferenceEvent valueMisclosure(const std::string& id, double value)
{
    auto difference = std::make_shared<T>();
    difference->value = value;
    return {int(SensorDatatype::None), difference, id};
}

// A kind for which the model has no values to report; the signal then carries an empty list.
class EchoDifference : public SensorDataDifference
{
public:
    SensorType kind() const override { return SensorType::Echo; }
};

// An event is held back when its sensor is the active source for that kind of data. For a standby
// source the signal carries its id and the values: one number for heading or log, and for a
// position latitude, longitude, bearing and distance in that order.
TEST(SensorMisclosureTest, StandbySourcesAreReportedTheActiveOnesNot)
{
    double metres = 0, bearing = 0, back = 0;
    // The expected distance in metres and bearing in degrees on the WGS84 ellipsoid, worked out
    // apart from the engine the model uses. The azimuth at the far end is filled in too but not
    // compared.
    GeographicLib::Geodesic::WGS84().Inverse(54.0, 3.0, 54.01, 3.02, metres, bearing, back);
    struct Case
    {
        const char* name;
        SensorDataDifferenceEvent event;
        bool signal;
        QVariantList values;
    };
    const Case cases[] = {
        {"active heading", valueMisclosure<HeadingDifference>("h1", 1.5), false, {}},
        {"standby heading", valueMisclosure<HeadingDifference>("h2", 1.5), true, {1.5}},
        {"active log", valueMisclosure<SpeedTroughWaterDifference>("l1", 0.3), false, {}},
        {"standby log", valueMisclosure<SpeedTroughWaterDifference>("l2", 0.3), true, {0.3}},
        {"active position", positionMisclosure("p1", 54.01, 3.02), false, {}},
        {"standby position", positionMisclosure("p2", 54.01, 3.02), true, {54.01, 3.02, bearing, metres}},
        {"no difference", {int(SensorDatatype::GnssLatLon), nullptr, "p2"}, true, {}},
        {"other kind", {int(SensorDatatype::EchoDepth), std::make_shared<EchoDifference>(), "e2"}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageEnv env;
        // One active source per kind; p1, h1 and l1 are therefore kept quiet, while p2, h2, l2 and
        // e2 are reported.
        env.sensorManager->setActiveSensorId(SensorType::Heading, SensorDatatype::CompassHeading, "h1");
        env.sensorManager->setActiveSensorId(SensorType::SpeedLog, SensorDatatype::Stw, "l1");
        env.sensorManager->setActiveSensorId(SensorType::Position, SensorDatatype::GnssLatLon, "p1");
        auto& model = env.start({});
        QSignalSpy spy(&model, &SensorsListModel::sensorDiscrepancyChanged);
        model.setDiscrepansy(c.event);
        // An ASSERT because at(0) is read next, which needs one recorded signal.
        ASSERT_EQ(spy.count(), c.signal ? 1 : 0);
        if (!c.signal)
            continue;
        EXPECT_EQ(spy.at(0).at(0).toString(), QString::fromStdString(c.event.sensorId));
        const QVariantList values = spy.at(0).at(1).toList();
        ASSERT_EQ(values.size(), c.values.size());
        for (int i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i].toDouble(), c.values[i].toDouble(), 1e-6) << i;
    }

    // Without the engine a position has no bearing and distance.
    PageEnv env;
    // Takes the engine away. The signal still comes, but its list is two values long instead of
    // four, so a receiver has to check the length before it reads bearing and distance.
    env.app->setSdkManager({});
    auto& model = env.start({});
    QSignalSpy spy(&model, &SensorsListModel::sensorDiscrepancyChanged);
    model.setDiscrepansy(positionMisclosure("p2", 54.01, 3.02));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toList(), (QVariantList{54.01, 3.02}));
}

TEST(SensorMisclosureTest, WithoutSensorManagerTheEventIsDropped)
{
    testsupport::HostEnv bare(false);
    SensorsListModel model;
    QSignalSpy spy(&model, &SensorsListModel::sensorDiscrepancyChanged);
    // Without the manager there is no telling active from standby sources, so the event is logged
    // and not passed on.
    model.setDiscrepansy(positionMisclosure("p2", 54.01, 3.02));
    EXPECT_TRUE(bare.logged("sensor manager is nullptr", 4));
    EXPECT_EQ(spy.count(), 0);
}

TEST(SensorMisclosureTest, TheChosenSourceIsShownAndFollowed)
{
    MisclosureEnv env;
    ASSERT_TRUE(env.main);
    auto& model = env.start({});
    QSignalSpy chosen(&model, &SensorsListModel::showDiscrepancySensorIdChanged);

    // No misclosure of that source yet: announced, nothing on the chart.
    model.setShowDiscrepancySensorId("p2");
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_FALSE(env.shown().has_value());

    // Moves the symbol at once, because p2 was chosen before its first misclosure came; the choice
    // is kept until there is something to show.
    model.setDiscrepansy(positionMisclosure("p2", 54.02, 3.05));
    EXPECT_EQ(env.symbol(), QGeoCoordinate(54.02, 3.05)) << "the symbol follows the chosen source";
    model.setDiscrepansy(positionMisclosure("p3", 55.0, 4.0));
    EXPECT_EQ(env.symbol(), QGeoCoordinate(54.02, 3.05)) << "other sources move nothing";

    // The misclosure of p3 was remembered although it was not chosen at the time. Choosing it now
    // shows the symbol and centres the chart on 55.0, 4.0 without waiting for a new event.
    model.setShowDiscrepancySensorId("p3");
    EXPECT_EQ(env.shown(), QVariant(true));
    QGeoCoordinate centre;
    ASSERT_TRUE(env.main->fakeScene()->getCenter(centre));
    EXPECT_NEAR(centre.latitude(), 55.0, 1e-9);
    EXPECT_NEAR(centre.longitude(), 4.0, 1e-9);
    EXPECT_EQ(env.symbol(), QGeoCoordinate(55.0, 4.0));
    // Choosing the same source again signals nothing, so the count stays at 2.
    model.setShowDiscrepancySensorId("p3");
    EXPECT_EQ(chosen.count(), 2);

    // An empty id chooses no source: the symbol is hidden and stops following. It keeps its last
    // place, which the misclosure of p3 after this must not change.
    model.setShowDiscrepancySensorId("");
    EXPECT_EQ(env.shown(), QVariant(false));
    EXPECT_EQ(chosen.count(), 3);
    model.setDiscrepansy(positionMisclosure("p3", 56.0, 5.0));
    EXPECT_EQ(env.symbol(), QGeoCoordinate(55.0, 4.0)) << "none chosen";
}

TEST(SensorMisclosureTest, WithoutTheMainSceneTheChoiceIsStillKept)
{
    // This environment has no main scene. The chart part is skipped with a log line, but the
    // choice is stored and signalled all the same, so the page stays in step with the model.
    PageEnv env;
    auto& model = env.start({});
    QSignalSpy chosen(&model, &SensorsListModel::showDiscrepancySensorIdChanged);
    model.setShowDiscrepancySensorId("p2");
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(model.showDiscrepancySensorId(), "p2");
    EXPECT_TRUE(env.logged("main scene is nullptr", 4));
}

}  // namespace
