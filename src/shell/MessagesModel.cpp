#include "shell/MessagesModel.h"

#include <algorithm>

namespace korvel::ecs::gui {

MessagesModel::MessagesModel(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &MessagesModel::checkMessageTimeout);
}

void MessagesModel::addMessage(const QString& message, int live_time_seconds)
{
    m_messages.append({message, m_ticks, live_time_seconds});
    emit showMessage(message);
    // Every new message starts the period over.
    m_timer.start();
}

void MessagesModel::checkMessageTimeout()
{
    ++m_ticks;
    const int before = m_messages.size();
    // The age is unsigned and the lifetime widened with its sign: a negative lifetime is a huge
    // unsigned number, so such a message never ends by itself.
    const auto expired = [this](const ShowingMessage& m) {
        return m_ticks - m.arrivalTick >= static_cast<quint64>(static_cast<qint64>(m.lifetime));
    };
    m_messages.erase(std::remove_if(m_messages.begin(), m_messages.end(), expired), m_messages.end());
    if (m_messages.size() != before)
        messagesChanged();
    if (!m_messages.isEmpty())
        emit messageTimeChanged(static_cast<qint32>(m_ticks - m_messages.last().arrivalTick));
}

void MessagesModel::messagesChanged()
{
    if (!m_messages.isEmpty()) {
        emit showMessage(m_messages.last().text);
        return;
    }
    emit showMessage(QString());
    m_timer.stop();
    m_ticks = 0;
}

void MessagesModel::removeNewestMessage()
{
    // The close button exists only while a message is shown; without one there is nothing to do.
    if (m_messages.isEmpty())
        return;
    m_messages.removeLast();
    messagesChanged();
}

QStringList MessagesModel::messageTexts() const
{
    QStringList texts;
    for (const ShowingMessage& m : m_messages)
        texts << m.text;
    return texts;
}

// The checks repeat their lines on every datum: an unchanged line costs one lookup.
void MessagesModel::addPermanentMessage(const QString& key, const QString& message)
{
    if (m_questions.remove(key) > 0)
        emit permanentMessagesListChanged();
    const auto it = m_permanent.constFind(key);
    if (it != m_permanent.constEnd() && *it == message)
        return;
    m_permanent.insert(key, message);
    refreshPermanentList();
}

void MessagesModel::removePermanentMessage(const QString& key)
{
    m_questions.remove(key);
    if (m_permanent.remove(key) == 0)
        return;
    refreshPermanentList();
}

void MessagesModel::addQuestion(const QString& key, const QString& message, const QStringList& answers,
                                QObject* context, std::function<void(int)> answered)
{
    const bool same = m_permanent.value(key) == message && m_questions.value(key).answers == answers;
    m_permanent.insert(key, message);
    m_questions.insert(key, {answers, context, std::move(answered)});
    if (same)
        return;
    refreshPermanentList();
    // The same text with other answers leaves the list of texts as it was.
    emit permanentMessagesListChanged();
}

void MessagesModel::answer(int row, int answer)
{
    const QStringList keys = m_permanent.keys();
    if (row < 0 || row >= keys.size())
        return;
    const QString key = keys[row];
    const auto it = m_questions.find(key);
    if (it == m_questions.end() || answer < 0 || answer >= it->answers.size())
        return;
    const Question question = *it;
    m_questions.erase(it);
    m_permanent.remove(key);
    refreshPermanentList();
    // Last: the owner may put up another line under the same key.
    if (question.context && question.answered)
        question.answered(answer);
}

QVariantList MessagesModel::permanentAnswers() const
{
    QVariantList answers;
    for (auto it = m_permanent.cbegin(); it != m_permanent.cend(); ++it)
        answers << QVariant(m_questions.value(it.key()).answers);
    return answers;
}

void MessagesModel::refreshPermanentList()
{
    setPermanentMessagesList(m_permanent.values());
}

void MessagesModel::setPermanentMessagesList(const QStringList& list)
{
    if (list == m_permanentList)
        return;
    m_permanentList = list;
    emit permanentMessagesListChanged();
}

}  // namespace korvel::ecs::gui
