#include "targets/AisMessagesModel.h"

#include <QDateTime>

namespace korvel::ecs::gui {

AisMessagesModel::AisMessagesModel(QObject* parent) : RowListModel({"mmsi", "text", "time", "unread"}, parent)
{
    m_refresh.setInterval(1000);
    connect(&m_refresh, &QTimer::timeout, this, &AisMessagesModel::recount);
}

void AisMessagesModel::initialize()
{
    // LATER(AIS text messages): the stored messages; the count follows the rows from here on.
    recount();
    m_refresh.start();
}

void AisMessagesModel::addMessage(unsigned int mmsi, const QString& text, const QDateTime& time, bool unread)
{
    insertRowAt(rows().size(), {{"mmsi", mmsi}, {"text", text}, {"time", time}, {"unread", unread}});
    recount();
}

bool AisMessagesModel::atonsMessageRead(unsigned int mmsi)
{
    bool hadUnread = false;
    for (int i = 0; i < rows().size(); ++i) {
        QVariantMap row = rows().at(i);
        if (row.value("mmsi").toUInt() != mmsi || !row.value("unread").toBool())
            continue;
        row.insert("unread", false);
        updateRow(i, row);
        hadUnread = true;
    }
    recount();
    return hadUnread;
}

void AisMessagesModel::recount()
{
    int unread = 0;
    for (const auto& row : rows())
        unread += row.value("unread").toBool() ? 1 : 0;
    if (unread == m_unread)
        return;
    m_unread = unread;
    emit unreadCountChanged();
}

void AisMessagesProxyModel::initialize(AisMessagesModel* source)
{
    setSourceModel(source);
    if (!source)
        return;
    setSortRole(source->roleOf("time"));
    setDynamicSortFilter(true);
    sort(0, Qt::DescendingOrder);
}

}  // namespace korvel::ecs::gui
