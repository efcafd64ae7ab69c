#pragma once
// The network devices NetworkManager knows, by device type (wired, Wi-Fi, then the others), with
// their state and IPv4 configuration; a device can be switched off or brought up with one of its
// profiles. After every change the host's sensor manager gets the list of active wired and Wi-Fi
// interfaces (hardware address, IPv4 address). The devices come from the shared NetworkManager
// state, read without waiting: until NetworkManager answers, and its devices have been read, the
// list is empty and `available` false, so that the page shows either devices or that the service
// is not available. Main thread.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractListModel>
#include <QStringList>

#include "system/NetworkManagerState.h"

namespace korvel::sensors {
class ISensorManager;
}

namespace korvel::ecs::gui {

class NetworkDevicesModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
public:
    enum Roles { TypeRole = Qt::UserRole + 1, InterfaceRole, Ip4Role, GateRole, DnsRole, StateRole };
    using Interfaces = std::vector<std::pair<std::string, std::string>>;
    using Device = NetworkManagerState::Device;
    // Where the sensor manager comes from (the core's, by default); empty: no report.
    using SensorManagerSource = std::function<std::shared_ptr<sensors::ISensorManager>()>;

    explicit NetworkDevicesModel(QObject* parent = nullptr);
    NetworkDevicesModel(SensorManagerSource sensorManager, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Starts following NetworkManager; the rows come as it answers.
    void initialize();
    // NetworkManager has answered (and not left a read unanswered since), and the rows are there:
    // some, or those of every device it listed.
    bool available() const;
    std::optional<Device> getDevice(int row) const;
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

signals:
    void availableChanged();

private slots:
    void interfaceChangesNotify() const;

private:
    void onDeviceAdded(const QString& path);
    void onDeviceRemoved(const QString& path);
    void refreshAll();
    QString pathAt(int row) const;
    // Tells a change of `available`.
    void followAvailable();

    const SensorManagerSource m_sensorManager;
    std::shared_ptr<NetworkManagerState> m_state;
    // The rows: device paths by type.
    QStringList m_paths;
    mutable std::mutex m_mutex;
    bool m_available = false;
};

}  // namespace korvel::ecs::gui
