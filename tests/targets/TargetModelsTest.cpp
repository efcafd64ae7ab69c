// Radar settings and radar recording.
#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSignalSpy>

#include "CallJournal.h"
#include "common/ViewModelFixture.h"
#include "core/Lookup.h"
#include "targets/RadarRecordModel.h"
#include "targets/RadarSensorSettingsModel.h"

namespace {

using namespace korvel::ecs::gui;
using namespace viewmodels_test;

// Checks the radar settings model and the radar recording model through their getters and signals,
// and the overlay switch also through the simulated SDK's call journal. Settings are kept per
// radar index, with -1 for the global ones, and a report or change is passed as index, parameter
// and value. This helper builds such a map with two named radars. An invalid variant leaves its
// global key out, whereas a null variant of type Int counts as valid and is stored, which lets the
// cases tell a missing value from a null one.
RadarSensorSettingsModel::SettingsMap radarMap(QVariant current, QVariant overlay)
{
    RadarSensorSettingsModel::SettingsMap all;
    QMap<QString, QVariant> global;
    if (current.isValid())
        global.insert("RadarCurrentId", current);
    if (overlay.isValid())
        global.insert("OverlayOn", overlay);
    all.insert(-1, global);
    all.insert(0, {{"DisplayedName", "Radar A"}});
    all.insert(1, {{"DisplayedName", "Radar B"}});
    return all;
}

TEST(RadarSensorSettingsModelTest, SettingsMapChoosesTheRadarAndTheOverlay)
{
    struct Case
    {
        const char* what;
        QVariant current;
        QVariant overlay;
        int radar;
        bool layerOn;
    };
    // The null case matters because a null Int variant converts to 0, which is a real radar here;
    // the model has to answer -1 instead. In the last case radar 0 is truly chosen.
    const Case cases[] = {
        {"radar 1, overlay on", 1, true, 1, true},
        {"no current radar", QVariant(), true, -1, true},
        {"null current radar", QVariant(QVariant::Int), false, -1, false},
        {"overlay missing", 0, QVariant(), 0, false},
    };
    for (const Case& c : cases) {
        // A new environment and model for each case, so the signal counts start at zero and no
        // overlay state carries over.
        HostEnv env;
        RadarSensorSettingsModel model;
        QSignalSpy list(&model, &RadarSensorSettingsModel::radarsListChanged);
        QSignalSpy saved(&model, &RadarSensorSettingsModel::settingSaved);
        model.setSettingsMap(radarMap(c.current, c.overlay));
        EXPECT_EQ(model.currentRadarIndex(), c.radar) << c.what;
        EXPECT_EQ(model.isRadarLayerOn(), c.layerOn) << c.what;
        EXPECT_EQ(list.count(), 1) << c.what;
        // Only a switched overlay is reported as saved, with the global radar index.
        ASSERT_EQ(saved.count(), c.layerOn ? 1 : 0) << c.what;
        // The assertion above has made sure that the one entry exists before it is indexed.
        if (c.layerOn) {
            EXPECT_EQ(saved[0][0].toInt(), -1);
            EXPECT_EQ(saved[0][1].toInt(), int(RadarSettings::OverlayOn));
            // The plain number is checked beside the enum, so renumbering the enum fails here even
            // though the line above would still pass.
            EXPECT_EQ(saved[0][1].toInt(), 1002);
        }
        EXPECT_EQ(model.settingsMap().value(1).value("DisplayedName").toString(), "Radar B") << c.what;
    }
}

TEST(RadarSensorSettingsModelTest, OverlaySwitchReachesTheRadarManagerOnChangeOnly)
{
    HostEnv env;
    RadarSensorSettingsModel model;
    model.setIsRadarLayerOn(true);
    // The same value again must not lead to a second call: the journal holds one entry after both
    // lines.
    model.setIsRadarLayerOn(true);
    const auto calls = env.sdk->journal().entries("IRadarOverlayManager::setParameter");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (QVariantList{-1, 1002, true}));
    model.setIsRadarLayerOn(false);
    // The journal adds up over the test: one call for switching on, one for switching off.
    EXPECT_EQ(env.sdk->journal().entries("IRadarOverlayManager::setParameter").size(), 2u);
}

TEST(RadarSensorSettingsModelTest, HostReportsAndConfirmations)
{
    RadarSensorSettingsModel model;
    QSignalSpy info(&model, &RadarSensorSettingsModel::infoChanged);
    QSignalSpy saved(&model, &RadarSensorSettingsModel::settingSaved);

    model.setInfo({-1, 5, 1});  // no radar index: dropped
    // A report from the host is stored and announced by infoChanged, but it must not count as a
    // saved setting, so the other spy stays at 0.
    model.setInfo({0, 5, 42});
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info[0][2].toInt(), 42);
    EXPECT_EQ(model.setting(0, 5).toInt(), 42);
    EXPECT_EQ(saved.count(), 0);

    model.setRadarSetting({1, 7, QString("long")});
    model.setRadarSetting({1, 7, QString("long")});  // unchanged: no second report
    // Three calls give two signals, so saved[1] belongs to this one.
    model.setRadarSetting({1, 7, QString("short")});
    ASSERT_EQ(saved.count(), 2);
    EXPECT_EQ(saved[1][2].toString(), "short");

    model.setSetting(2, RadarSettings::RadarCurrentId, 2);
    // The count runs on from the 2 above, so setSetting has added exactly one signal.
    EXPECT_EQ(saved.count(), 3);
    EXPECT_EQ(model.setting(2, RadarSettings::RadarCurrentId).toInt(), 2);
}

TEST(RadarRecordModelTest, RecordingRunsTheRefreshUntilStopped)
{
    HostEnv env;
    RadarRecordModel model;
    QSignalSpy spy(&model, &RadarRecordModel::isRecordingChanged);
    model.recordingStarted("/var/radar/rec-001.bin");
    EXPECT_TRUE(model.isRecording());
    EXPECT_EQ(model.recordPath(), "/var/radar/rec-001.bin");
    // The timer is to run only while a recording does, so it is checked after the start and again
    // after the stop.
    EXPECT_TRUE(model.refreshTimer()->isActive());
    model.recordingStopped();
    EXPECT_FALSE(model.isRecording());
    EXPECT_FALSE(model.refreshTimer()->isActive());
    // One signal for the start and one for the stop.
    EXPECT_EQ(spy.count(), 2);
}

}  // namespace
