#pragma once
// The message column of the main window: transient messages that expire after their live time
// and permanent messages kept under a key until removed.
#include <QPair>
#include <QStringList>
#include <QTimer>

#include <functional>

#include "core/RowListModel.h"

namespace korvel::ecs::gui {

class MessagesModel : public RowListModel
{
    Q_OBJECT
    Q_PROPERTY(QStringList permanentMessages READ permanentMessages NOTIFY permanentMessagesChanged)
public:
    explicit MessagesModel(QObject* parent = nullptr);

    Q_INVOKABLE void addMessage(const QString& text, int seconds);
    Q_INVOKABLE void addPermanentMessage(const QString& key, const QString& text);
    Q_INVOKABLE void removePermanentMessage(const QString& key);

    QStringList permanentMessages() const;
    bool hasPermanentMessage(const QString& key) const;
    QString permanentMessage(const QString& key) const;

    // Milliseconds of a monotonic clock; tests replace it and call removeExpired().
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    void removeExpired();

signals:
    void permanentMessagesChanged();

private:
    int permanentIndex(const QString& key) const;
    std::function<qint64()> m_clock;
    QVector<QPair<QString, QString>> m_permanent;
    QTimer m_expiry;
};

}  // namespace korvel::ecs::gui
