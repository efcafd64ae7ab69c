#pragma once
// A small client of the system power service UPower: follows the service on the system bus,
// initialises itself whenever the service is there, keeps one UPowerDevice per device the
// service reports and announces devices as they come and go. It reads nothing by itself: the
// caller runs `update` (on-battery, lid closed) and the devices' `update`. Main thread.
//
// No call waits for the service: each is answered later (`updated`, `deviceAdded`), so a
// service that hangs never holds up the GUI thread. A service that stops answering counts as
// not available until it answers again.
#include <QDBusObjectPath>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTimer>

#include "system/SystemBusInterface.h"
#include "system/SystemBusService.h"
#include "system/power/UPowerDevice.h"

class UPower : public QObject
{
    Q_OBJECT
public:
    static constexpr char kService[] = "org.freedesktop.UPower";
    static constexpr char kPath[] = "/org/freedesktop/UPower";
    static constexpr char kInterface[] = "org.freedesktop.UPower";
    static constexpr char kDeviceInterface[] = "org.freedesktop.UPower.Device";
    // While the service reports no version it is not ready; init is tried again after this.
    static constexpr int kRetryMs = 2000;
    // The application's system bus is up (one is asked for when not).
    static bool busConnected();

    explicit UPower(QObject* parent = nullptr);

    // Initialised, and the service answered the last request.
    bool available() const { return m_available && m_answering; }
    bool onBattery() const { return m_onBattery; }
    bool isLid() const { return m_lidPresent; }
    bool lidIsClosed() const { return m_lidClosed; }
    QString version() const { return m_version; }
    QList<UPowerDevice*> devices() const { return m_devices.values(); }
    // Requests of the client and its devices not answered yet.
    int pendingReads() const;

    void setAvailable(bool available) { m_available = available; }
    void setIsLid(bool present) { m_lidPresent = present; }
    void setVersion(const QString& version) { m_version = version; }

    // Test seams: the bound of each call and the wait before init is tried again.
    void setCallTimeout(int ms) { m_callTimeoutMs = ms; }
    void setRetryInterval(int ms) { m_retry.setInterval(ms); }

public slots:
    void start();
    void stop();
    // Asks for OnBattery and LidIsClosed again while available (one request at a time);
    // `updated` follows the answer. Returns whether the client is available.
    bool update();

signals:
    void deviceAdded(UPowerDevice* device);
    // The device object is released after this signal.
    void deviceRemoved(UPowerDevice* device);
    // The answer of `update` came (or its failure).
    void updated();

private slots:
    void onServiceRegistered();
    void onServiceUnregistered();
    void onDeviceAdded(const QDBusObjectPath& deviceObjectPath);
    void onDeviceRemoved(const QDBusObjectPath& deviceObjectPath);

private:
    void init();
    void deinit();
    void loadDevices(int generation);
    void registerTypes() {}
    void dropInterface();
    // Announces the devices read so far, in the order they were listed, and ends an init
    // whose devices are all announced.
    void announceReady();

    bool m_available = false;
    bool m_answering = true;
    bool m_onBattery = false;
    bool m_lidPresent = false;
    bool m_lidClosed = false;
    QString m_version;
    korvel::ecs::SystemBusInterface* m_interface = nullptr;
    korvel::ecs::SystemBusService* m_watcher = nullptr;
    // By object path; in path order.
    QMap<QString, UPowerDevice*> m_devices;
    // Devices made and not announced yet, in the order they are to be announced.
    QList<UPowerDevice*> m_waiting;
    QTimer m_retry;
    // Counts inits and deinits: an answer meant for an earlier one is dropped.
    int m_generation = 0;
    bool m_initializing = false;
    bool m_enumerated = false;
    int m_callTimeoutMs = korvel::ecs::SystemBusInterface::kDefaultTimeoutMs;
};
