// The on-screen messages: the newest transient message is shown and ages tick by tick until its
// lifetime is over; permanent texts are published in key order. Ticks are driven directly.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "shell/MessagesModel.h"

namespace {

using korvel::ecs::gui::MessagesModel;

struct MessagesFixture : ::testing::Test
{
    MessagesModel model;
    QSignalSpy shown{&model, &MessagesModel::showMessage};
    QSignalSpy ages{&model, &MessagesModel::messageTimeChanged};

    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            model.checkMessageTimeout();
    }
    QString lastShown() const { return shown.isEmpty() ? QString("<none>") : shown.last().at(0).toString(); }
    QList<int> agesSeen() const
    {
        QList<int> seen;
        for (const auto& args : ages)
            seen << args.at(0).toInt();
        return seen;
    }
};

TEST_F(MessagesFixture, DefaultLifetimeCountsToFourteenAndEndsAtTheFifteenthTick)
{
    model.addMessage("Added event");
    EXPECT_EQ(lastShown(), "Added event");
    EXPECT_TRUE(model.timerRunning());
    tick(14);
    QList<int> expected;
    for (int i = 1; i <= 14; ++i)
        expected << i;
    EXPECT_EQ(agesSeen(), expected);
    EXPECT_EQ(model.messageCount(), 1);
    tick();
    EXPECT_EQ(model.messageCount(), 0);
    EXPECT_EQ(lastShown(), "");
    EXPECT_EQ(ages.count(), 14);  // no age once nothing is left
    EXPECT_FALSE(model.timerRunning());
    EXPECT_EQ(model.tickCount(), 0u);
}

TEST_F(MessagesFixture, TheOlderMessageReturnsWithItsOwnAge)
{
    model.addMessage("A", 15);
    tick();
    model.addMessage("B", 5);
    EXPECT_EQ(lastShown(), "B");
    tick(4);
    EXPECT_EQ(agesSeen().last(), 4);  // B's age
    tick();
    EXPECT_EQ(lastShown(), "A");
    EXPECT_EQ(agesSeen().last(), 6);  // A came one tick before B
}

TEST_F(MessagesFixture, ClosingTheShownMessageShowsTheOneBefore)
{
    model.addMessage("A", 15);
    model.addMessage("B", 15);
    tick(2);
    model.removeNewestMessage();
    EXPECT_EQ(lastShown(), "A");
    tick();
    EXPECT_EQ(agesSeen().last(), 3);
    model.removeNewestMessage();
    EXPECT_EQ(lastShown(), "");
    EXPECT_FALSE(model.timerRunning());
    // Nothing left: closing again does nothing.
    const int before = shown.count();
    model.removeNewestMessage();
    EXPECT_EQ(shown.count(), before);
}

TEST_F(MessagesFixture, LifetimeZeroEndsAtTheFirstTickANegativeOneNever)
{
    model.addMessage("stays", -1);
    model.addMessage("gone", 0);
    tick();
    EXPECT_EQ(lastShown(), "stays");
    tick(100000);
    EXPECT_EQ(model.messageCount(), 1);
    EXPECT_EQ(agesSeen().last(), 100001);
    model.removeNewestMessage();
    EXPECT_EQ(lastShown(), "");
}

TEST_F(MessagesFixture, EveryNewMessageRestartsTheTimer)
{
    model.addMessage("A", 2);
    EXPECT_TRUE(model.timerRunning());
    QTest::qWait(500);
    QElapsedTimer sinceB;
    sinceB.start();
    model.addMessage("B", 2);
    const int afterB = model.timerRemainingMs();
    // The next tick comes a second after B, not half a second after A. Measured against the
    // time the check itself took, so a busy machine cannot fail it; a coarse timer may shorten
    // the interval by 5 %.
    EXPECT_GE(afterB, 1000 - 50 - 1 - int(sinceB.elapsed()));
}

TEST(MessagesModelTest, PermanentTextsAreListedInKeyOrder)
{
    MessagesModel model;
    QSignalSpy changed(&model, &MessagesModel::permanentMessagesListChanged);
    model.addPermanentMessage("b", "second by key");
    model.addPermanentMessage("a", "first by key");
    EXPECT_EQ(model.permanentMessagesList(), (QStringList{"first by key", "second by key"}));
    model.addPermanentMessage("b", "replaced");
    EXPECT_EQ(model.permanentMessagesList(), (QStringList{"first by key", "replaced"}));
    EXPECT_EQ(changed.count(), 3);

    // Unchanged lists are not published again.
    model.addPermanentMessage("b", "replaced");
    model.removePermanentMessage("unknown");
    EXPECT_EQ(changed.count(), 3);

    // Upper case sorts before lower case (UTF-16 code units).
    model.addPermanentMessage("Z", "upper");
    EXPECT_EQ(model.permanentMessagesList().first(), "upper");
    model.removePermanentMessage("Z");
    model.removePermanentMessage("a");
    EXPECT_EQ(model.permanentMessagesList(), QStringList{"replaced"});
    EXPECT_FALSE(model.hasPermanentMessage("a"));
    EXPECT_EQ(model.permanentMessage("b"), "replaced");

    // A list written from QML is published but leaves the keys; the next change replaces it.
    model.setPermanentMessagesList({"from QML"});
    EXPECT_EQ(model.permanentMessagesList(), QStringList{"from QML"});
    model.addPermanentMessage("c", "third");
    EXPECT_EQ(model.permanentMessagesList(), (QStringList{"replaced", "third"}));
}

// A line that waits for the officer: its answers stand beside it, in the list's order; an answer
// takes the line away before its owner hears it, once; a line removed by its key, or one whose
// owner is gone, calls nobody.
TEST(MessagesModelTest, AQuestionStaysUntilAnsweredAndItsOwnerHearsTheAnswerOnce)
{
    MessagesModel model;
    QObject owner;
    QList<int> heard;
    model.addPermanentMessage("a", "plain");
    model.addQuestion("b", "lost", {"Activate", "Seen"}, &owner, [&](int answer) {
        heard << answer;
        // The owner may tell again under the same key.
        model.addPermanentMessage("b", "told again");
    });
    EXPECT_EQ(model.permanentMessagesList(), (QStringList{"plain", "lost"}));
    EXPECT_EQ(model.permanentAnswers(), (QVariantList{QStringList(), QStringList{"Activate", "Seen"}}));

    model.answer(0, 0);  // the plain line has no answers
    model.answer(1, 2);  // nor the question a third
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(model.permanentMessagesList().size(), 2);

    model.answer(1, 1);
    EXPECT_EQ(heard, QList<int>{1});
    EXPECT_EQ(model.permanentMessage("b"), "told again");
    EXPECT_TRUE(model.answersOf("b").isEmpty());
    model.answer(1, 1);
    EXPECT_EQ(heard, QList<int>{1});

    model.addQuestion("c", "removed", {"Seen"}, &owner, [&](int answer) { heard << answer; });
    model.removePermanentMessage("c");
    model.answer(2, 0);
    {
        QObject gone;
        model.addQuestion("d", "owner gone", {"Seen"}, &gone, [&](int answer) { heard << answer; });
    }
    model.answer(2, 0);
    EXPECT_FALSE(model.hasPermanentMessage("d"));
    EXPECT_EQ(heard, QList<int>{1});
}

}  // namespace
