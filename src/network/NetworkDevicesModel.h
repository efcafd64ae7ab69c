#pragma once
// The network devices NetworkManager knows, by device type (wired, Wi-Fi, then the others), with
// their state and IPv4 configuration; a device can be switched off or brought up with one of its
// profiles. After every change the host's sensor manager gets the list of active wired and Wi-Fi
// interfaces (hardware address, IPv4 address). Main thread.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractListModel>
#include <QStringList>

#include <NetworkManagerQt/Device>
#include <NetworkManagerQt/Manager>

namespace korvel::sensors {
class ISensorManager;
}

namespace korvel::ecs::gui {

class NetworkDevicesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { TypeRole = Qt::UserRole + 1, InterfaceRole, Ip4Role, GateRole, DnsRole, StateRole };
    using Interfaces = std::vector<std::pair<std::string, std::string>>;
    // Where the sensor manager comes from (the core's, by default); empty: no report.
    using SensorManagerSource = std::function<std::shared_ptr<sensors::ISensorManager>()>;

    explicit NetworkDevicesModel(QObject* parent = nullptr);
    NetworkDevicesModel(SensorManagerSource sensorManager, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void initialize();
    NetworkManager::Device::Ptr getDevice(int row) const;
    // Sorted by hardware address, one address each.
    Interfaces getActiveInterfaces() const;
    // The device state's text; "" for a number that is no state.
    static QString stateText(int state);
    // Its untranslated source, null for a number that is no state.
    static const char* stateSource(int state);

public slots:
    QStringList getConnections(int index);
    void offDevice(int index);
    void onEthernetDevice(int index, const QString& connName);

private slots:
    void interfaceChangesNotify() const;
    void onDeviceChanged();

private:
    void onDeviceAdded(const QString& uni);
    void onDeviceRemoved(const QString& uni);
    void onStatusChanged(NetworkManager::Status status);
    void connectDeviceSignals(const NetworkManager::Device::Ptr& device);
    void refreshAll();

    const SensorManagerSource m_sensorManager;
    QList<NetworkManager::Device::Ptr> m_devices;
    mutable std::mutex m_mutex;
};

}  // namespace korvel::ecs::gui
