#include "network/NetworkDevicesModel.h"

#include <QNetworkInterface>

namespace korvel::ecs::gui {

NetworkDevicesModel::NetworkDevicesModel(QObject* parent)
    : RowListModel({"name", "hardwareAddress", "addresses", "isUp"}, parent)
{
    m_timer.setInterval(5000);
    connect(&m_timer, &QTimer::timeout, this, &NetworkDevicesModel::refresh);
}

void NetworkDevicesModel::initialize()
{
    refresh();
    m_timer.start();
}

void NetworkDevicesModel::refresh()
{
    QVector<QVariantMap> list;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (iface.type() == QNetworkInterface::Loopback)
            continue;
        QStringList addresses;
        for (const auto& entry : iface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses << entry.ip().toString();
        list.append({{"name", iface.humanReadableName()},
                     {"hardwareAddress", iface.hardwareAddress()},
                     {"addresses", addresses},
                     {"isUp", bool(iface.flags() & QNetworkInterface::IsUp)}});
    }
    if (list != rows())
        setRows(list);
}

}  // namespace korvel::ecs::gui
