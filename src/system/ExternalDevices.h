#pragma once
// The console's own hardware and the devices around it, as Qt properties and signals: battery and
// power (through the UPower client, polled once a second), the console buttons, the update check
// (the maintenance tool), Wi-Fi (NetworkManager), the external network connections other parts
// report open, and which sensor kinds are available to the side pages. Main thread.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "system/MaintenanceTool.h"

class UPower;
class UPowerDevice;

namespace korvel::ecs {
class NetworkManagerState;
}

namespace korvel::ecs::devices {

class ExternalDevices : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isCompasAvailable READ isCompasAvailable WRITE setIsCompasAvailable NOTIFY isCompasAvailableChanged)
    Q_PROPERTY(bool isAisAvailable READ isAisAvailable WRITE setIsAisAvailable NOTIFY isAisAvailableChanged)
    Q_PROPERTY(bool isEchoAvailable READ isEchoAvailable WRITE setIsEchoAvailable NOTIFY isEchoAvailableChanged)
    Q_PROPERTY(bool isArpaAvailable READ isArpaAvailable WRITE setIsArpaAvailable NOTIFY isArpaAvailableChanged)
    Q_PROPERTY(bool isUswStationAvailable READ isUswStationAvailable WRITE setIsUswStationAvailable NOTIFY
                   isUswStationAvailableChanged)
    Q_PROPERTY(bool isWeatherDeviceAvailable READ isWeatherDeviceAvailable WRITE setIsWeatherDeviceAvailable NOTIFY
                   isWeatherDeviceAvailableChanged)
    Q_PROPERTY(bool isWifiExist READ isWifiExist WRITE setIsWifiExist NOTIFY isWifiExistChanged)
    Q_PROPERTY(bool isWifiEnabled READ isWifiEnabled WRITE setIsWifiEnabled NOTIFY isWifiEnabledChanged)
    Q_PROPERTY(bool isWifiConnected READ isWifiConnected WRITE setIsWifiConnected NOTIFY isWifiConnectedChanged)
    Q_PROPERTY(QString wifiInfo READ wifiInfo WRITE setWifiInfo NOTIFY wifiInfoChanged)
public:
    // Allowed range of a palette's display brightness and one button step.
    static constexpr double kMinBright = 0.2;
    static constexpr double kMaxBright = 2.0;
    static constexpr double kBrightStep = 0.1;
    static constexpr int kPowerPollMs = 1000;

    explicit ExternalDevices(QObject* parent = nullptr);

    // Power control, Wi-Fi watching, then the sensor check and its triggers.
    bool initialize();
    void startPowerControl();
    void initializeWifiWatching();
    void onReceivedSignalFromExternalButton(const QString& name);
    void setNetworkingEnabled(bool enabled) const;
    void setWirelessEnabled(bool enabled) const;
    bool checkWifiDeviceExistence() const;
    // The SSID of the first active Wi-Fi connection in `info` (empty while its profile is not read
    // yet); false (and "Not connected") when there is none.
    bool checkWifiDeviceConnection(QString& info) const;

    Q_INVOKABLE QVariantMap getBatteryInfoQML() const;
    // Runs the maintenance tool's update check; its end comes as checkUpdatesFinished. One at a
    // time: a request while a check runs is answered by that check.
    Q_INVOKABLE void checkUpdates();

    bool isCompasAvailable() const { return m_compas; }
    bool isAisAvailable() const { return m_ais; }
    bool isEchoAvailable() const { return m_echo; }
    bool isArpaAvailable() const { return m_arpa; }
    bool isUswStationAvailable() const { return m_usw; }
    bool isWeatherDeviceAvailable() const { return m_weather; }
    bool isWifiExist() const { return m_wifiExist; }
    bool isWifiEnabled() const { return m_wifiEnabled; }
    bool isWifiConnected() const { return m_wifiConnected; }
    QString wifiInfo() const { return m_wifiInfo; }
    // Names of the external connections reported open, in the order of opening.
    Q_INVOKABLE QStringList openConnections() const { return m_openConnections; }

    // Test seams: the power client (null before power control starts), the poll's interval and
    // the runner of the maintenance tool.
    UPower* power() const { return m_power; }
    void setPowerPollInterval(int ms) { m_pollTimer.setInterval(ms); }
    MaintenanceTool& maintenanceTool() { return m_maintenance; }

    // Battery time as "hh. mm.": whole hours (two digits or more) and minutes.
    static QString formatDuration(quint64 seconds);

public slots:
    // Works out from the sensor list (and, on a slave, from what the master supplies) which
    // devices the side pages may offer.
    void checkSensors();
    void externalConnectionOpened(const QString& source);
    void externalConnectionClosed(const QString& source);
    // One tick of the power poll.
    void pollPower();

    void setIsCompasAvailable(bool value);
    void setIsAisAvailable(bool value);
    void setIsEchoAvailable(bool value);
    void setIsArpaAvailable(bool value);
    void setIsUswStationAvailable(bool value);
    void setIsWeatherDeviceAvailable(bool value);
    void setIsWifiExist(bool value);
    void setIsWifiEnabled(bool value);
    void setIsWifiConnected(bool value);
    void setWifiInfo(const QString& value);

signals:
    void isCompasAvailableChanged(bool isCompasAvailable);
    void isAisAvailableChanged(bool isAisAvailable);
    void isEchoAvailableChanged(bool isEchoAvailable);
    void isArpaAvailableChanged(bool isArpaAvailable);
    void isUswStationAvailableChanged(bool isUswStationAvailable);
    void isWeatherDeviceAvailableChanged(bool isWeatherDeviceAvailable);
    void isWifiExistChanged(bool isWifiExist);
    void isWifiEnabledChanged(bool isWifiEnabled);
    void isWifiConnectedChanged(bool isWifiConnected);
    void wifiInfoChanged(QString wifiInfo);
    void batteryInfoChanged();
    void checkUpdatesFinished(int exitCode, int exitStatus);
    void externalNetworkConnectionOpened(QString source);
    void externalNetworkConnectionClosed(QString source);

private slots:
    void onNetworkDeviceAction(const QString& uni);
    void onNetworkConnectionAction(const QString& path);

private:
    void changeBright(double delta);
    // Shows what the power service answered last: the battery text and its signal.
    void showPower();
    void onDeviceAdded(UPowerDevice* device);
    void onDeviceRemoved(UPowerDevice* device);
    // Sends the switches asked for once the module's system bus connection is up.
    void applySwitches() const;

    bool m_compas = false;
    bool m_ais = false;
    bool m_echo = false;
    bool m_arpa = false;
    bool m_usw = false;
    bool m_weather = false;
    bool m_wifiExist = false;
    bool m_wifiEnabled = false;
    bool m_wifiConnected = false;
    QString m_wifiInfo;
    QStringList m_openConnections;

    // Wi-Fi counts as enabled while both of its switches are on.
    std::shared_ptr<NetworkManagerState> m_network;
    // Switches asked for and not sent yet: the bus was not there (the latest wins).
    mutable std::optional<bool> m_networking;
    mutable std::optional<bool> m_wireless;

    QTimer m_pollTimer;
    bool m_serviceAvailable = false;
    bool m_onBattery = false;
    QString m_batteryText;
    int m_batteryState = 0;
    int m_percentage = 0;
    UPower* m_power = nullptr;
    UPowerDevice* m_battery = nullptr;

    MaintenanceTool m_maintenance;
    bool m_checkingUpdates = false;
};

}  // namespace korvel::ecs::devices
