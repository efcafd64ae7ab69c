#pragma once
#include <QDateTime>
#include <QSortFilterProxyModel>
#include <QTimer>

#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// AIS text messages, with an unread mark per message.
class AisMessagesModel : public RowListModel
{
    Q_OBJECT
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadCountChanged)
public:
    explicit AisMessagesModel(QObject* parent = nullptr);
    void initialize();

    // The messages of `mmsi` were read elsewhere; true when some were unread.
    bool atonsMessageRead(unsigned int mmsi);
    void addMessage(unsigned int mmsi, const QString& text, const QDateTime& time, bool unread = true);
    int unreadCount() const { return m_unread; }
    QTimer* refreshTimer() { return &m_refresh; }

signals:
    void unreadCountChanged();

private:
    void recount();
    int m_unread = 0;
    QTimer m_refresh;
};

// The messages newest first.
class AisMessagesProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit AisMessagesProxyModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
    void initialize(AisMessagesModel* source);
};

}  // namespace korvel::ecs::gui
