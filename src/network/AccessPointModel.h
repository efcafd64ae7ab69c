#pragma once
// The Wi-Fi devices of the console, in arrival order, each with its state, the network it is
// connected to and the access points it sees; scanning, connecting (also to a hidden network)
// and disconnecting. The devices and access points come from the shared NetworkManager state,
// read without waiting; requests are answered later. Main thread.
#include <memory>
#include <mutex>
#include <optional>

#include <QAbstractListModel>

#include "system/NetworkManagerState.h"

namespace korvel::ecs::gui {

class AccessPointModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
public:
    enum Roles { NameRole = Qt::UserRole + 1, StateRole, ConnectedRole, ActiveApRole, ApPointsRole };
    using Device = NetworkManagerState::Device;

    explicit AccessPointModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Follows NetworkManager's Wi-Fi devices from now on; they come as it answers.
    void initialize();
    // NetworkManager has answered (and not left a read unanswered since).
    bool available() const { return m_state && m_state->available(); }
    std::optional<Device> getDevice(int row) const;
    std::optional<Device> getDevice(const QString& interfaceName) const;

public slots:
    void scanNetwork();
    void connectAp(const QString& interface, const QString& ssid, QString password, bool security, bool hidden);
    void disconnectDevice(int index);

signals:
    // The page's password dialog; the model itself never asks for it.
    void showPassDialog();
    void availableChanged();

private:
    void onDeviceAdded(const QString& path);
    void onDeviceRemoved(const QString& path);
    int rowOf(const QString& path) const;
    void announce(int row, const QVector<int>& rowRoles, const QVector<int>& allRoles);
    void requestScan(const QString& path) const;
    void removeProfile(const QString& path, const QString& name);

    std::shared_ptr<NetworkManagerState> m_state;
    mutable std::mutex m_mutex;
    // The rows: Wi-Fi device paths.
    QStringList m_paths;
};

}  // namespace korvel::ecs::gui
