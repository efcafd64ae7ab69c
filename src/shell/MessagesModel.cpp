#include "shell/MessagesModel.h"

#include <QElapsedTimer>

namespace korvel::ecs::gui {

namespace {
qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}
}  // namespace

MessagesModel::MessagesModel(QObject* parent) : RowListModel({"message", "expiresAt"}, parent), m_clock(monotonicMs)
{
    m_expiry.setInterval(250);
    connect(&m_expiry, &QTimer::timeout, this, &MessagesModel::removeExpired);
}

void MessagesModel::addMessage(const QString& text, int seconds)
{
    if (text.isEmpty() || seconds <= 0)
        return;
    insertRowAt(rows().size(), {{"message", text}, {"expiresAt", m_clock() + qint64(seconds) * 1000}});
    if (!m_expiry.isActive())
        m_expiry.start();
}

void MessagesModel::removeExpired()
{
    const qint64 now = m_clock();
    for (int i = rows().size() - 1; i >= 0; --i)
        if (rows().at(i).value("expiresAt").toLongLong() <= now)
            removeRowAt(i);
    if (rows().isEmpty())
        m_expiry.stop();
}

void MessagesModel::addPermanentMessage(const QString& key, const QString& text)
{
    const int i = permanentIndex(key);
    if (i >= 0 && m_permanent.at(i).second == text)
        return;
    if (i < 0)
        m_permanent.append({key, text});
    else
        m_permanent[i].second = text;
    emit permanentMessagesChanged();
}

void MessagesModel::removePermanentMessage(const QString& key)
{
    const int i = permanentIndex(key);
    if (i < 0)
        return;
    m_permanent.remove(i);
    emit permanentMessagesChanged();
}

QStringList MessagesModel::permanentMessages() const
{
    QStringList texts;
    for (const auto& entry : m_permanent)
        texts << entry.second;
    return texts;
}

bool MessagesModel::hasPermanentMessage(const QString& key) const
{
    return permanentIndex(key) >= 0;
}

QString MessagesModel::permanentMessage(const QString& key) const
{
    const int i = permanentIndex(key);
    return i < 0 ? QString() : m_permanent.at(i).second;
}

int MessagesModel::permanentIndex(const QString& key) const
{
    for (int i = 0; i < m_permanent.size(); ++i)
        if (m_permanent.at(i).first == key)
            return i;
    return -1;
}

}  // namespace korvel::ecs::gui
