// Geodesy of the engine root and the sub-managers' scene binding.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeSDKScene.h"
#include "FakeSdkManager.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using sim::FakeSdkManager;

// Each direct call is checked by feeding its result to the matching inverse call, so the pair must
// agree with each other. The few absolute values asserted pin the unit to nautical miles and the
// bearings to degrees from north.
TEST(SdkGeodesy, GreatCircleAndRhumbLineInNauticalMiles)
{
    FakeSdkManager sdk;
    double distance = 0, azimuth1 = 0, azimuth2 = 0;
    // One minute of latitude at 45° is close to 1 NM; the way back is south.
    ASSERT_TRUE(sdk.inverseGreatCircle(distance, azimuth1, azimuth2, 45.0, 3.0, 45.0 + 1.0 / 60, 3.0));
    EXPECT_NEAR(distance, 1.0, 0.002);
    EXPECT_NEAR(azimuth1, 0.0, 1e-9);
    // The second azimuth is the bearing from the end point back to the start, not the course on
    // arrival, hence 180 for a leg due north.
    EXPECT_NEAR(azimuth2, 180.0, 1e-9);
    // Westward: bearings stay in [0, 360).
    ASSERT_TRUE(sdk.inverseGreatCircle(distance, azimuth1, azimuth2, 54.5, 3.0, 54.5, 2.9));
    EXPECT_GT(azimuth1, 269.0);
    EXPECT_LT(azimuth1, 360.0);
    // Meridians converge, so the two bearings are not exactly opposite: 0.1° of longitude at 54.5°
    // N turns them by about 0.1 * sin(54.5°) = 0.08°, which the tolerance of 0.1 has to let
    // through.
    EXPECT_NEAR(azimuth2, std::fmod(azimuth1 + 180.0, 360.0), 0.1);

    double lat = 0, lon = 0;
    ASSERT_TRUE(sdk.directGreatCircle(lat, lon, 54.5, 3.0, 90.0, 10.0));
    ASSERT_TRUE(sdk.inverseGreatCircle(distance, azimuth1, azimuth2, 54.5, 3.0, lat, lon));
    EXPECT_NEAR(distance, 10.0, 1e-9);
    EXPECT_NEAR(azimuth1, 90.0, 1e-9);
    // Negative distances are accepted: the other way.
    ASSERT_TRUE(sdk.directGreatCircle(lat, lon, 54.5, 3.0, 90.0, -10.0));
    // Bearing 90 with -10 NM ends west of the start, as bearing 270 with +10 would.
    EXPECT_LT(lon, 3.0);

    double course = 0, reverse = 0;
    ASSERT_TRUE(sdk.directRhumbLine(lat, lon, 54.5, 3.0, 45.0, 20.0));
    ASSERT_TRUE(sdk.inverseRhumbLine(distance, course, reverse, 54.5, 3.0, lat, lon));
    EXPECT_NEAR(distance, 20.0, 1e-6);
    EXPECT_NEAR(course, 45.0, 1e-9);
    // A rhumb line keeps one bearing all the way, so its reverse is exactly 45 + 180 = 225, unlike
    // the great circle above.
    EXPECT_NEAR(reverse, 225.0, 1e-9);
}

TEST(SdkGeodesy, BadLatitudesAndInjectedFailuresLeaveOutputsAlone)
{
    FakeSdkManager sdk;
    // Marker values handed to all six refused calls below. They are compared before the last
    // directGreatCircle, which succeeds and may write to a and b.
    double a = 7, b = 8, c = 9;
    EXPECT_FALSE(sdk.inverseGreatCircle(a, b, c, qQNaN(), 0, 1, 1));
    EXPECT_FALSE(sdk.inverseGreatCircle(a, b, c, 0, 0, 91, 1));
    EXPECT_FALSE(sdk.inverseRhumbLine(a, b, c, -90.5, 0, 1, 1));
    EXPECT_FALSE(sdk.directGreatCircle(a, b, 95, 0, 0, 1));
    EXPECT_FALSE(sdk.directRhumbLine(a, b, qQNaN(), 0, 0, 1));
    // Failures are switched on by method name, so directGreatCircle still answers afterwards.
    sdk.setGeodesyFailing("inverseGreatCircle", true);
    EXPECT_FALSE(sdk.inverseGreatCircle(a, b, c, 0, 0, 1, 1));
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(c, 9);
    EXPECT_TRUE(sdk.directGreatCircle(a, b, 0, 0, 0, 1));
    EXPECT_EQ(sdk.getPresentationLibraryEdition(), "4.0.0");
}

TEST(SdkManagers, SetScenesIsJournalledWithSceneNamesAndGivesScenesTheChartData)
{
    FakeSdkManager sdk;
    auto main = std::make_shared<sim::FakeSDKScene>();
    main->setName("main");
    // A scene list may hold null. The journal writes such an entry as "-", while the own-ship
    // manager records only the number of entries, null included.
    std::vector<ISDKScene*> both{main.get(), nullptr};
    std::vector<ISDKScene*> mainOnly{main.get()};
    auto store = std::make_shared<sim::ChartStore>();
    sdk.fakeSencManager().setChartStore(store);
    sdk.sencManager()->setScenes(both);
    sdk.userObjectsManager()->setScenes(both);
    sdk.ownShipManager()->setScenes(both);
    sdk.routesManager()->setScenes(mainOnly);
    sdk.aisManager()->setScenes(mainOnly);
    sdk.arpaManager()->setScenes(mainOnly);
    sdk.radarManager()->setScenes(mainOnly);
    EXPECT_EQ(sdk.journal().texts(), (QStringList{
                                         "ISencManager::setScenes(\"main\", \"-\")",
                                         "IUserObjectsManager::setScenes(\"main\", \"-\")",
                                         "IOwnShipManager::setScenes(2)",
                                         "IRoutesManager::setScenes(\"main\")",
                                         "IAisManager::setScenes(\"main\")",
                                         "IArpaManager::setScenes(\"main\")",
                                         "IRadarOverlayManager::setScenes(\"main\")",
                                     }));
    EXPECT_EQ(main->chartStore(), store);

    // Starts with one null entry, so the empty result proves that the call discards what the
    // vector held. No datasets is a success; only the injected failure returns false.
    std::vector<std::shared_ptr<IChartDataSet>> datasets{nullptr};
    ASSERT_TRUE(sdk.sencManager()->getDatasets(datasets));
    EXPECT_TRUE(datasets.empty());
    sdk.fakeSencManager().setDatasetsFail(true);
    EXPECT_FALSE(sdk.sencManager()->getDatasets(datasets));

    sdk.aisManager()->addSentences({"!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26"});
    sdk.arpaManager()->addSentences("radar1", {"$RATTM,01,2.5,45.0,T,10.0,90.0,T,1.0,5.0,N,T1,T,,100000.00,A*00"});
    EXPECT_EQ(sdk.journal().entries("IAisManager::addSentences").size(), 1u);
    EXPECT_EQ(sdk.journal().entries("IArpaManager::addSentences").at(0).args.at(0), "radar1");
}
