#pragma once
// The on-screen messages: transient ones with a lifetime in seconds, of which the newest is
// shown, and permanent status texts kept under a key until removed, all shown in key order; a
// permanent one may wait for the officer's answer.
#include <functional>

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVector>

namespace korvel::ecs::gui {

struct ShowingMessage
{
    QString text;
    quint64 arrivalTick = 0;
    qint32 lifetime = 0;
};

class MessagesModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList permanentMessagesList READ permanentMessagesList WRITE setPermanentMessagesList NOTIFY
                   permanentMessagesListChanged)
    // Beside each line of the list, the answers it waits for (an empty list for none).
    Q_PROPERTY(QVariantList permanentAnswers READ permanentAnswers NOTIFY permanentMessagesListChanged)
public:
    explicit MessagesModel(QObject* parent = nullptr);

    QStringList permanentMessagesList() const { return m_permanentList; }
    void setPermanentMessagesList(const QStringList& list);

    // What is stored, for the callers' checks.
    Q_INVOKABLE int messageCount() const { return m_messages.size(); }
    Q_INVOKABLE QString newestMessage() const { return m_messages.isEmpty() ? QString() : m_messages.last().text; }
    // The transient messages and their texts, oldest first.
    const QVector<ShowingMessage>& messages() const { return m_messages; }
    QStringList messageTexts() const;
    quint64 tickCount() const { return m_ticks; }
    bool timerRunning() const { return m_timer.isActive(); }
    int timerRemainingMs() const { return m_timer.remainingTime(); }
    bool hasPermanentMessage(const QString& key) const { return m_permanent.contains(key); }
    QString permanentMessage(const QString& key) const { return m_permanent.value(key); }
    QVariantList permanentAnswers() const;
    QStringList answersOf(const QString& key) const { return m_questions.value(key).answers; }

public slots:
    void addMessage(const QString& message, int live_time_seconds = 15);
    void removeNewestMessage();
    void addPermanentMessage(const QString& key, const QString& message);
    void removePermanentMessage(const QString& key);
    void addQuestion(const QString& key, const QString& message, const QStringList& answers, QObject* context,
                     std::function<void(int)> answered);
    // The officer's answer to the line at `row` of the list: the line goes, then its owner hears it.
    void answer(int row, int answer);
    // The timer's tick, once a second while transient messages exist; tests call it directly.
    void checkMessageTimeout();

signals:
    void showMessage(const QString& message);
    // Seconds the newest transient message has been shown.
    void messageTimeChanged(int seconds);
    void permanentMessagesListChanged();

private:
    void messagesChanged();
    void refreshPermanentList();

    QVector<ShowingMessage> m_messages;
    struct Question
    {
        QStringList answers;
        QPointer<QObject> context;
        std::function<void(int)> answered;
    };

    QMap<QString, QString> m_permanent;
    QMap<QString, Question> m_questions;
    QStringList m_permanentList;
    QTimer m_timer;
    quint64 m_ticks = 0;
};

}  // namespace korvel::ecs::gui
