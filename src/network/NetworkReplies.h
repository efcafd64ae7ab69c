#pragma once
// What the network models send NetworkManager and read of its answers, which come later on the
// main thread.
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariant>

namespace korvel::ecs::gui {

inline QVariant objectPathValue(const QString& path)
{
    return QVariant::fromValue(QDBusObjectPath(path));
}

inline bool answered(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

// "ok" or "error", as the log lines tell an answer.
inline const char* outcomeText(bool ok)
{
    return ok ? "ok" : "error";
}

inline const char* outcomeText(const QDBusMessage& reply)
{
    return outcomeText(answered(reply));
}

// NetworkManager's text of a failed reply.
inline QString replyError(const QDBusMessage& reply)
{
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

}  // namespace korvel::ecs::gui
