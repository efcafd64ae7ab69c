// Information widgets: NAVTEX and water levels.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/ViewModelFixture.h"
#include "widgets/NavtexModel.h"
#include "widgets/WaterpostsModel.h"

namespace {

using namespace korvel::ecs::gui;
using namespace korvel::sensors;
using namespace viewmodels_test;

// The headers are read again from the store in a single model reset, however many messages there
// are. The codes are looked up by content, so the test does not depend on the order of the rows.
TEST(NavtexModelTest, RefreshReloadsTheHeadersOfTheStore)
{
    HostEnv env;
    NavtexModel model;
    EXPECT_TRUE(model.initialize());
    for (int number : {3, 4}) {
        korvel::NavtexMessage m;
        m.header.number = number;
        m.header.code = "NA0" + std::to_string(number);
        m.header.unread = true;
        env.navtex->addMessage(m);
    }
    // Attached after the messages were added, so only the reset made by `refreshHeaders` is
    // counted.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.refreshHeaders();
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(model.rowCount(), 2);
    QStringList codes;
    for (const auto& row : model.rows())
        codes << row.value("code").toString();
    EXPECT_TRUE(codes.contains("NA03"));
    EXPECT_TRUE(codes.contains("NA04"));
}

TEST(NavtexModelTest, WithoutTheStoreTheListStays)
{
    // The false argument builds the environment without a NAVTEX store, so refreshing logs the
    // lack and returns.
    HostEnv env(false);
    NavtexModel model;
    model.refreshHeaders();
    EXPECT_TRUE(env.logged("navtex is nullptr"));
    EXPECT_EQ(model.rowCount(), 0);
}

// The model is used without any host environment. Marks are stored under their post's id even
// though no post is selected.
TEST(WaterpostsModelTest, RepliesOfTheWaterLevelSourceAreKept)
{
    WaterpostsModel model;
    QSignalSpy status(&model, &WaterpostsModel::connectionStatusUpdated);
    QSignalSpy networking(&model, &WaterpostsModel::networkingStatusUpdated);
    model.setCredentials({"10.0.0.5", "user", "secret"});
    model.setPosts({{L"p1", L"Pier", 59.9, 10.7, 2.0}});
    WaterMarkInfo marks;
    marks.postId = L"p1";
    marks.marks = {{100, 1.25}, {200, 1.5}};
    model.setWaterMarks(marks);
    model.connectionStatusChanged(Status::Connected);
    // The same status a second time must not signal again, which is why one update is expected
    // below.
    model.connectionStatusChanged(Status::Connected);
    model.networkingStatusChanged(true);

    EXPECT_EQ(model.credentials().login, "user");
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rows().at(0).value("name").toString(), "Pier");
    ASSERT_EQ(model.waterMarks().count(L"p1"), 1u);
    EXPECT_EQ(model.waterMarks().at(L"p1").marks.size(), 2u);
    EXPECT_EQ(model.connectionStatus(), int(Status::Connected));
    EXPECT_EQ(status.count(), 1);
    EXPECT_TRUE(model.isNetworking());
    EXPECT_EQ(networking.count(), 1);
}

}  // namespace
