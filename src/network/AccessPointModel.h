#pragma once
// The Wi-Fi devices of the console, in arrival order, each with its state, the network it is
// connected to and the access points it sees; scanning, connecting (also to a hidden network)
// and disconnecting. Access points are the library's cached objects. Main thread.
#include <mutex>

#include <QAbstractListModel>

#include <NetworkManagerQt/AccessPoint>
#include <NetworkManagerQt/Connection>
#include <NetworkManagerQt/WirelessDevice>

namespace korvel::ecs::gui {

class AccessPointModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { NameRole = Qt::UserRole + 1, StateRole, ConnectedRole, ActiveApRole, ApPointsRole };

    explicit AccessPointModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void initialize();
    NetworkManager::WirelessDevice::Ptr getDevice(int row) const;
    NetworkManager::WirelessDevice::Ptr getDevice(const QString& interfaceName) const;
    int getDeviceIndex(const NetworkManager::WirelessDevice* device) const;
    int getDeviceIndex(const NetworkManager::AccessPoint* accessPoint) const;

public slots:
    void scanNetwork();
    void connectAp(const QString& interface, const QString& ssid, QString password, bool security, bool hidden);
    void disconnectDevice(int index);

signals:
    // The page's password dialog; the model itself never asks for it.
    void showPassDialog();

private slots:
    void onAccessPointAppeared(const QString& uni);
    void onAccessPointDisappeared(const QString& uni);
    void onActiveAccessPointChanged(const QString& uni);
    void onSignalStrengthChanged(int strength);
    void onSsidChanged(const QString& ssid);

private:
    void onDeviceAdded(const QString& uni);
    void onDeviceRemoved(const QString& uni);
    void onNewDevice(const NetworkManager::WirelessDevice::Ptr& device);
    void onNewAP(const NetworkManager::AccessPoint::Ptr& accessPoint);
    void announce(int row, const QVector<int>& rowRoles, const QVector<int>& allRoles);
    void removeProfile(const NetworkManager::Connection::Ptr& connection);

    mutable std::mutex m_mutex;
    QList<NetworkManager::WirelessDevice::Ptr> m_devices;
};

}  // namespace korvel::ecs::gui
