#pragma once
// NetworkManager's answers without waiting for them: the GUI thread never blocks on the daemon.
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>

namespace korvel::ecs::gui {

// Runs `done` with the answered reply on the context's thread, later (never inside this call);
// not at all when the context is gone first.
template<class Reply, class Done> void whenAnswered(QObject* context, const Reply& reply, Done done)
{
    auto* watcher = new QDBusPendingCallWatcher(reply, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, done]() mutable {
        const Reply answered = *watcher;
        watcher->deleteLater();
        done(answered);
    });
}

// NetworkManager's text of a failed reply.
inline QString replyError(const QDBusPendingCall& reply)
{
    return reply.error().message().isEmpty() ? reply.error().name() : reply.error().message();
}

}  // namespace korvel::ecs::gui
