// The removable-media page's model against the platform's removable-media service, mocked by
// platform/sim/dbus/velmora.py on the private system bus: the list follows the service coming
// and going and its "changed"; mount requests carry exactly what the service expects.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "FakeLogger.h"
#include "common/PrivateBus.h"
#include "common/TestSupport.h"
#include "core/Log.h"
#include "system/MediaDevicesModel.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::MediaDevicesModel;

const QString kVelmora = QStringLiteral("com.korvel.Velmora");
const QString kManager = QStringLiteral("com.korvel.Velmora.Manager");
constexpr int kMediaWaitMs = 20000;

TEST(MediaDevicesCapacityTest, MegabytesUpTo1024ThenGigabytesWithTwoDecimals)
{
    for (const auto& [megabytes, text] : {std::pair{512, "512 MB"}, std::pair{1024, "1024 MB"},
                                          std::pair{1025, "1.00 GB"}, std::pair{1536, "1.50 GB"}}) {
        EXPECT_EQ(MediaDevicesModel::capacityText(megabytes), text) << megabytes;
    }
}

TEST(MediaDevicesCapacityTest, DevicesDecodeFromTheMapOrNotAtAll)
{
    velmora::MediaDeviceInfo::registerMetaType();
    velmora::MediaDevices devices;
    devices.insert("sdb1", {true, false, "/media/usb", "Maker", "Prod", "SN", 1536});
    EXPECT_EQ(MediaDevicesModel::decodeDevices(QVariant::fromValue(devices)).size(), 1);
    EXPECT_TRUE(MediaDevicesModel::decodeDevices(QVariant("a string")).isEmpty());
    EXPECT_TRUE(MediaDevicesModel::decodeDevices(QVariant()).isEmpty());
    EXPECT_EQ(QMetaType::type("MediaDevice"), qMetaTypeId<velmora::MediaDeviceInfo>());
    EXPECT_EQ(QMetaType::type("velmora::MediaDevices"), qMetaTypeId<velmora::MediaDevices>());
}

class MediaDevicesModelTest : public testsupport::BusTest
{
protected:
    void startService()
    {
        const QJsonObject devices{{"sdb1", QJsonArray{false, false, "", "Maker", "Stick", "SN1", 1536}},
                                  {"mmcblk0p1", QJsonArray{true, false, "/media/card", "Cards", "Card", "SN2", 512}}};
        sim::MockService mock = sim::platformTemplate("velmora", kVelmora);
        mock.arguments << "-p"
                       << QString::fromUtf8(QJsonDocument(QJsonObject{{"devices", devices},
                                                                      {"points", QJsonObject{{"sdb1", "/media/usb0"}}}})
                                                .toJson(QJsonDocument::Compact));
        startMock(mock);
    }
    QStringList column(int role) const
    {
        QStringList values;
        for (int row = 0; row < model->rowCount(); ++row)
            values << model->data(model->index(row, 0), role).toString();
        return values;
    }
    std::vector<QVariantList> calls(const char* method) const { return m_bus->methodCalls(kVelmora, "/", method); }
    // The calls of a method once `count` have come (nothing waits for them to be made).
    std::vector<QVariantList> callsOnce(const char* method, size_t count) const
    {
        (void)testsupport::waitFor([&] { return calls(method).size() >= count; }, kMediaWaitMs);
        return calls(method);
    }

    std::unique_ptr<MediaDevicesModel> model;
};

TEST_F(MediaDevicesModelTest, TheListFollowsTheServiceAndItsChanges)
{
    const auto logger = std::make_shared<sim::FakeLogger>();
    korvel::logger::LOG::setLogger(logger);
    model = std::make_unique<MediaDevicesModel>();
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model->rowCount(), 0);
    model->switchMountDevice(0);  // no service: nothing
    model->refresh();
    ASSERT_TRUE(settleModuleBus());

    // The service comes after the model: the list fills with no one asking, and a service that
    // had not started yet is nothing to warn of.
    startService();
    ASSERT_TRUE(testsupport::waitFor([&] { return model->rowCount() == 2; }, kMediaWaitMs));
    for (const auto& line : logger->lines())
        EXPECT_LT(line.severity, korvel::logger::Warning) << line.text;
    korvel::logger::LOG::setLogger({});
    EXPECT_EQ(column(MediaDevicesModel::NameRole), QStringList({"mmcblk0p1", "sdb1"}));
    EXPECT_EQ(column(MediaDevicesModel::CapacityRole), QStringList({"512 MB", "1.50 GB"}));
    EXPECT_EQ(column(MediaDevicesModel::PointRole), QStringList({"/media/card", ""}));
    EXPECT_EQ(column(MediaDevicesModel::ManufacturerRole), QStringList({"Cards", "Maker"}));
    EXPECT_EQ(column(MediaDevicesModel::ProductRole), QStringList({"Card", "Stick"}));
    EXPECT_EQ(column(MediaDevicesModel::SerialRole), QStringList({"SN2", "SN1"}));
    EXPECT_TRUE(model->data(model->index(0, 0), MediaDevicesModel::MountedRole).toBool());
    for (int role : {256, 300})
        EXPECT_FALSE(model->data(model->index(0, 0), role).isValid()) << role;

    for (int index : {-1, 2})
        model->switchMountDevice(index);
    QTest::qWait(100);
    EXPECT_TRUE(calls("mount").empty());
    EXPECT_TRUE(calls("umount").empty());

    // Mounting the stick: two strings go out, and the service's "changed" brings the new state.
    model->switchMountDevice(1);
    ASSERT_EQ(callsOnce("mount", 1).size(), 1u);
    EXPECT_EQ(calls("mount")[0], (QVariantList{"sdb1", ""}));
    ASSERT_TRUE(testsupport::waitFor([&] { return column(MediaDevicesModel::PointRole).value(1) == "/media/usb0"; },
                                     kMediaWaitMs));
    model->switchMountDevice(0);
    ASSERT_EQ(callsOnce("umount", 1).size(), 1u);
    EXPECT_EQ(calls("umount")[0], QVariantList{"mmcblk0p1"});

    model->umountAll();
    model->mountAll();
    EXPECT_EQ(callsOnce("unmountTempory", 1).size(), 1u);
    EXPECT_EQ(callsOnce("mountAll", 1).size(), 1u);

    // A value of another type reads as no media.
    ASSERT_TRUE(m_bus->setProperty(kVelmora, "/", kManager, "devices", QString("broken")));
    ASSERT_TRUE(m_bus->emitSignal(kVelmora, "/", kManager, "changed", ""));
    ASSERT_TRUE(testsupport::waitFor([&] { return model->rowCount() == 0; }, kMediaWaitMs));

    // The service leaves and comes back.
    ASSERT_TRUE(m_bus->stopMock(kVelmora));
    model->refresh();
    QTest::qWait(100);
    EXPECT_EQ(model->rowCount(), 0);
    startService();
    ASSERT_TRUE(testsupport::waitFor([&] { return model->rowCount() == 2; }, kMediaWaitMs));
}

// A service that hangs when the model starts: not available (not "no media") once its read goes
// unanswered, and the list comes by itself once it answers again, no Refresh pressed.
TEST_F(MediaDevicesModelTest, AHungServiceIsNotAvailableUntilItAnswers)
{
    startService();
    ASSERT_TRUE(m_bus->pauseMock(kVelmora, true));
    model = std::make_unique<MediaDevicesModel>();
    model->setCallTimeout(300);
    model->setRetryInterval(200);
    QSignalSpy unanswered(model.get(), &QAbstractItemModel::modelReset);
    model->refresh();
    // Its first read left unanswered, and the one made again after it too.
    ASSERT_TRUE(testsupport::waitFor([&] { return unanswered.count() >= 2; }, kMediaWaitMs));
    EXPECT_FALSE(model->available());
    EXPECT_EQ(model->rowCount(), 0);

    ASSERT_TRUE(m_bus->pauseMock(kVelmora, false));
    ASSERT_TRUE(testsupport::waitFor([&] { return model->rowCount() == 2; }, kMediaWaitMs));
    EXPECT_TRUE(model->available());

    // Gone from the bus: not available again.
    ASSERT_TRUE(m_bus->stopMock(kVelmora));
    ASSERT_TRUE(testsupport::waitFor([&] { return !model->available() && model->rowCount() == 0; }, kMediaWaitMs));
}

}  // namespace
