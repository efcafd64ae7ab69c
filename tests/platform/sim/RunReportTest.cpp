/*
 * Checks how a run is turned into report JSON. The alert tests drive a fake alert manager through
 * raise, rectify, acknowledge and preload calls, then compare alertsSection with an exact array,
 * so the order of the entries counts as well as their content. The other tests cover when a report
 * asks its section callbacks for values, and how dead reckoning state reads without a manager,
 * with a fresh one and with one that has been set.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "FakeAlertsManager.h"
#include "FakeSensorManager.h"
#include "RunRecord.h"
#include "RunReport.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace korvel::bam;

QJsonObject entry(int id, const char* text, int raised, const char* state)
{
    return {{"id", id}, {"text", text}, {"raised", raised}, {"state", state}};
}

TEST(RunReportTest, AlertsHaveOneEntryPerKeyWithRaisesAndEndState)
{
    sim::FakeAlertsManager alerts;
    const auto key = [&](const char* title, int id) { return alerts.createKey("", title, id); };
    const auto raise = [&](const sim::FakeAlertsManager::Key& k, int priority, const wchar_t* text) {
        alerts.raise(k, priority, CategoryB, L"short", text, L"translated");
    };

    const auto twice = key("Twice", 1);
    // Both raises use one key, so they must fold into one entry with raised 2 and the text of the
    // later call.
    raise(twice, Warning, L"first text");
    raise(twice, Warning, L"last text");
    const auto gone = key("Gone", 2);
    raise(gone, Caution, L"gone");
    alerts.rectify(gone);
    const auto seen = key("Seen", 3);
    // The escalation target gets a key of its own, id 4, but is never raised here, so the expected
    // list has no entry for it.
    alerts.raiseWithEscalation(seen, Warning, CategoryB, L"short", L"seen", L"translated", 0, 60000,
                               key("Escalated", 4));
    alerts.acknowledge(seen);
    const auto back = key("Back", 5);
    // Rectified without an acknowledgement, this Alarm stays listed as rectifiedunacknowledged,
    // while the Caution above, treated the same way, ends as removed.
    raise(back, Alarm, L"back");
    alerts.rectify(back);
    key("Never raised", 6);
    alerts.rectify(key("Never raised", 6));
    // Same id, another title: another key.
    raise(key("Other title", 1), Warning, L"other");
    // Standing before the run; the run never raised it.
    alerts.preload("Stale", 7, Warning, Silenced);

    const QJsonArray expected{
        entry(1, "last text", 2, "unacknowledged"), entry(2, "gone", 1, "removed"),
        entry(3, "seen", 1, "acknowledged"),        entry(5, "back", 1, "rectifiedunacknowledged"),
        entry(1, "other", 1, "unacknowledged"),     entry(7, "", 0, "silenced"),
    };
    EXPECT_EQ(sim::alertsSection(alerts).toArray(), expected)
        << QJsonDocument(sim::alertsSection(alerts).toArray()).toJson().toStdString();
}

// A long run: the alert manager's journal keeps only its newest calls, the report still counts
// every raise of the run.
TEST(RunReportTest, RaisesAreCountedOverARunLongerThanTheJournal)
{
    sim::FakeAlertsManager alerts;
    const auto key = alerts.createKey("", "Often", 1);
    // Ten more raises than the capacity force the journal to discard calls, so a count taken from
    // the journal would come out too low.
    const int raises = static_cast<int>(sim::kRunRecordCapacity) + 10;
    for (int i = 0; i < raises; ++i)
        alerts.raise(key, Warning, CategoryB, L"short", i + 1 == raises ? L"last" : L"text", L"translated");
    EXPECT_LE(alerts.journal().size(), sim::kRunRecordCapacity);
    EXPECT_EQ(alerts.journal().back().description, L"last");
    EXPECT_EQ(sim::alertsSection(alerts).toArray(), QJsonArray{entry(1, "last", raises, "unacknowledged")});
}

TEST(RunReportTest, SectionsAreAskedWhenCollected)
{
    int ended = 0;
    sim::RunReport report;
    // The lambda holds a reference: ended is 0 when the section is added and 3 when collect()
    // runs, so a result of 3 proves the late call.
    report.add("ended", [&ended] { return ended; });
    report.add("list", [] { return QJsonArray{"a", "b"}; });
    ended = 3;
    EXPECT_EQ(report.collect(), (QJsonObject{{"ended", 3}, {"list", QJsonArray{"a", "b"}}}));
}

TEST(RunReportTest, DeadReckoningAsTheSensorManagerEndsIt)
{
    EXPECT_EQ(sim::deadReckoningSection(nullptr), QJsonObject{});
    sim::FakeSensorManager manager;
    // An unset drift timer is present as JSON null, not left out and not 0.
    EXPECT_EQ(
        sim::deadReckoningSection(&manager),
        (QJsonObject{{"active", false}, {"manualPosition", false}, {"drift", false}, {"driftTimer", QJsonValue()}}));
    manager.setManualPosition({54.5, 3.0, true});
    manager.setDrift({true, 1.0, 90.0, 0.5});
    manager.setDriftTimer(-600);
    EXPECT_EQ(sim::deadReckoningSection(&manager),
              (QJsonObject{{"active", true}, {"manualPosition", true}, {"drift", true}, {"driftTimer", -600}}));
}

}  // namespace
