#pragma once
#include <QObject>
#include <QString>

namespace korvel::ecs::devices {

// Console hardware (power button, brightness buttons, Wi-Fi) and which devices are connected.
class ExternalDevices : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isCompasAvailable READ isCompasAvailable WRITE setIsCompasAvailable
                   NOTIFY isCompasAvailableChanged)
    Q_PROPERTY(bool isAisAvailable READ isAisAvailable WRITE setIsAisAvailable
                   NOTIFY isAisAvailableChanged)
    Q_PROPERTY(bool isEchoAvailable READ isEchoAvailable WRITE setIsEchoAvailable
                   NOTIFY isEchoAvailableChanged)
    Q_PROPERTY(bool isArpaAvailable READ isArpaAvailable WRITE setIsArpaAvailable
                   NOTIFY isArpaAvailableChanged)
    Q_PROPERTY(bool isUswStationAvailable READ isUswStationAvailable WRITE setIsUswStationAvailable
                   NOTIFY isUswStationAvailableChanged)
    Q_PROPERTY(bool isWeatherDeviceAvailable READ isWeatherDeviceAvailable
                   WRITE setIsWeatherDeviceAvailable NOTIFY isWeatherDeviceAvailableChanged)
public:
    // Allowed range of a palette's display brightness and one button step.
    static constexpr double kMinBright = 0.2;
    static constexpr double kMaxBright = 2.0;
    static constexpr double kBrightStep = 0.1;

    explicit ExternalDevices(QObject* parent = nullptr);

    void initialize();
    void onReceivedSignalFromExternalButton(const QString& button);
    void setWirelessEnabled(bool enabled) const;

    bool isCompasAvailable() const { return m_compas; }
    bool isAisAvailable() const { return m_ais; }
    bool isEchoAvailable() const { return m_echo; }
    bool isArpaAvailable() const { return m_arpa; }
    bool isUswStationAvailable() const { return m_usw; }
    bool isWeatherDeviceAvailable() const { return m_weather; }

public slots:
    // Works out from the sensor list (and, on a slave, from what the master supplies) which
    // devices the side pages may offer.
    void checkSensors();

    void setIsCompasAvailable(bool value);
    void setIsAisAvailable(bool value);
    void setIsEchoAvailable(bool value);
    void setIsArpaAvailable(bool value);
    void setIsUswStationAvailable(bool value);
    void setIsWeatherDeviceAvailable(bool value);

signals:
    void isCompasAvailableChanged(bool isCompasAvailable);
    void isAisAvailableChanged(bool isAisAvailable);
    void isEchoAvailableChanged(bool isEchoAvailable);
    void isArpaAvailableChanged(bool isArpaAvailable);
    void isUswStationAvailableChanged(bool isUswStationAvailable);
    void isWeatherDeviceAvailableChanged(bool isWeatherDeviceAvailable);

private:
    void changeBright(double delta);

    bool m_compas = false;
    bool m_ais = false;
    bool m_echo = false;
    bool m_arpa = false;
    bool m_usw = false;
    bool m_weather = false;
};

}  // namespace korvel::ecs::devices
