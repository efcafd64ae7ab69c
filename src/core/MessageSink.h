#pragma once
// Where the module's on-screen messages go. The GUI root implements it; every call is safe from
// any thread (one made off the main thread is queued to it).
#include <functional>

#include <QObject>
#include <QString>
#include <QStringList>

namespace korvel::ecs {

class IMessageSink
{
public:
    static constexpr int kDefaultLiveTimeSeconds = 15;

    // A transient message, shown for that many seconds.
    virtual void addMessage(const QString& message, int liveTimeSeconds) = 0;
    // A line kept until it is removed by its key; a second line with the same key replaces it.
    virtual void addPermanentMessage(const QString& key, const QString& message) = 0;
    virtual void removePermanentMessage(const QString& key) = 0;
    // A standing line the officer answers with one of `answers`, each a button beside it: what
    // the console lost is told until he acts. It goes when answered (then `answered` runs once on
    // the main thread with the answer's index, while `context` lives) or when removed by its key.
    virtual void addQuestion(const QString& key, const QString& message, const QStringList& answers, QObject* context,
                             std::function<void(int answer)> answered) = 0;

protected:
    ~IMessageSink() = default;
};

}  // namespace korvel::ecs
