// The four fixed radar rows and what a change sends to the radar component.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <utility>

#include "common/HostFixture.h"
#include "targets/RadarListModel.h"
#include "common/TestSupport.h"

// Checks a list model whose edits go two ways: into its own row, announced by dataChanged, and out
// through the dispatcher as event 48. The payload nests row, parameter number and value. Rows and
// roles outside the list are refused, and an edit that cannot be posted is not kept either, so the
// list and the radar component do not drift apart.
ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::RadarListModel;
using testsupport::HostEnv;
using Sent = std::pair<int, std::pair<int, QVariant>>;

TEST(RadarListModelTest, FourFixedRowsWithTheirRoles)
{
    HostEnv env;
    RadarListModel model;
    ASSERT_EQ(model.rowCount(), 4);
    const char* names[] = {"Furuno", "Bridgemaster", "Furuno2", "Bridgemaster2"};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(model.index(row).data(RadarListModel::nameRole).toString(), names[row]);
        EXPECT_EQ(model.index(row).data(RadarListModel::isRliRole), QVariant(false));
        EXPECT_EQ(model.index(row).data(RadarListModel::powerRole), QVariant(0));
    }
    EXPECT_FALSE(model.index(0).data(Qt::DisplayRole).isValid());
    const auto roles = model.roleNames();
    // Roles run without a gap from 257 to 267, which makes 11. The parameter table below is
    // indexed by role minus 257, so its order must follow the roles.
    ASSERT_EQ(roles.size(), 11);
    EXPECT_EQ(roles.value(257), "nameRole");
    EXPECT_EQ(roles.value(262), "wavesRole");
    EXPECT_EQ(roles.value(264), "rainRole");
    EXPECT_EQ(roles.value(267), "opacityRole");
    // Each role's parameter, by number: the radar component knows no names.
    const int parameters[] = {1025, 1002, 1037, 1032, 1033, 1035, 1036, 1034, 1030, 1031, 1029};
    for (int role = 257; role <= 267; ++role)
        EXPECT_EQ(RadarListModel::parameterOf(role), parameters[role - 257]) << role;
}

TEST(RadarListModelTest, AChangeIsKeptAndSentAsGiven)
{
    HostEnv env;
    RadarListModel model;
    QSignalSpy changed(&model, &RadarListModel::dataChanged);

    ASSERT_TRUE(model.setData(model.index(1), QString("Aft radar"), RadarListModel::nameRole));
    // The row turns the text "7" into the number 7, but the event carries the text as it was
    // given.
    ASSERT_TRUE(model.setData(model.index(0), QString("7"), RadarListModel::powerRole));
    EXPECT_EQ(model.index(1).data(RadarListModel::nameRole), QVariant("Aft radar"));
    EXPECT_EQ(model.index(0).data(RadarListModel::powerRole), QVariant(7));

    const auto posted = env.dispatcher->posted(48);
    ASSERT_EQ(posted.size(), 2u);
    // The cast succeeds for the exact payload type alone, so a changed nesting of the pairs gives
    // null here.
    const auto* name = std::any_cast<Sent>(&posted[0].payload);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(*name, (Sent{1, {1025, QString("Aft radar")}}));
    const auto* gain = std::any_cast<Sent>(&posted[1].payload);
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(*gain, (Sent{0, {1032, QString("7")}}));
    EXPECT_EQ(posted[1].identity.number, 0);
    EXPECT_EQ(posted[1].identity.sender, "");

    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].toModelIndex(), model.index(1));
    EXPECT_EQ(changed[0][1].toModelIndex(), model.index(1));
    EXPECT_EQ(changed[0][2].value<QVector<int>>(), QVector<int>{RadarListModel::nameRole});

    // Refused: a role outside the rows', a row outside the list.
    for (int role : {256, 268})
        EXPECT_FALSE(model.setData(model.index(0), 1, role)) << role;
    EXPECT_FALSE(model.setData(model.index(4), 1, RadarListModel::powerRole));
    // The count is still two, so the refused edits posted nothing.
    EXPECT_EQ(env.dispatcher->posted(48).size(), 2u);
}

TEST(RadarListModelTest, WithoutADispatcherNothingChanges)
{
    // Passing false leaves the environment without a dispatcher. The edit must fail and the old
    // value 0 must stay.
    HostEnv env(false);
    RadarListModel model;
    EXPECT_FALSE(model.setData(model.index(2), 9, RadarListModel::powerRole));
    EXPECT_EQ(model.index(2).data(RadarListModel::powerRole), QVariant(0));
}

}  // namespace
